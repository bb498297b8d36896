// KVXINST, the installer.

#include <new>

#include "globals.h"
#include "kit/app.h"
#include "kvxtrace.h"
#include "kvxutil.h"
#include "requests.h"
#include "resources/resources.h"
#include "windows/main_window.h"
#include "windows/state.h"

namespace {

constexpr Tracer kTrace("inapp.obj");

constexpr int kNoWindows = -1;

class App : public kit::App {
 public:
  using kit::App::App;

  void Start() override {
    const auto call = kTrace.enter("App::Start");
    const OSS_RC rc = oss_init();
    if (rc != OSS_RC_OK) kTrace.error().hex("oss init failed, rc", rc);

    u32 lead_bytes[256];
    co_init_dbcs(anchor(), lead_bytes, &glb_dbcs, &glb_country, &glb_hab);

    run_main_window(rc == OSS_RC_OK);
    oss_term();
  }

 private:
  void run_main_window(bool ok) {
    INC window(ok);
    if (ok) Exec();
  }
};

void on_out_of_memory() {
  std::set_new_handler(nullptr);
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Out of memory", "CommonView Error", 0,
                MB_OK | MB_WARNING);
  WinPostMsg(glb_main_hwnd, WM_QUIT, 0, 0);
}

void run_application(HAB anchor, HMQ queue) {
  std::set_new_handler(on_out_of_memory);
  try {
    App(anchor, queue, installer_resources()).Start();
  } catch (const std::bad_alloc&) {
    glb_install_status = kNotInstalled;
  }
}

}  // namespace

int main() {
  const HAB anchor = WinInitialize(0);
  if (anchor == 0) return kNoWindows;
  const HMQ queue = WinCreateMsgQueue(anchor, 0);
  if (queue == 0) return kNoWindows;

  run_application(anchor, queue);

  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
  return glb_install_status;
}
