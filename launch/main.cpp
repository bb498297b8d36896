// INSTALL, the launcher: makes its own directory current, runs the installer and waits for it. The
// exit code says only whether the installer could be started.

#include "base/text.h"
#include "cp/files.h"
#include "cp/programs.h"
#include "pm/desktop.h"
#include "resources/resources.h"

namespace {

constexpr char kInstaller[] = "KVXINST.EXE";
constexpr char kArgumentBlock[] = "KVXINST.EXE\0";
constexpr u32 kBoxId = 1;

APIRET enter_directory_of(std::string program) {
  if (program.size() >= 2 && program[1] == ':') {
    if (const APIRET rc = DosSetDefaultDisk(text::upper(program[0]) - 'A' + 1)) return rc;
    program.erase(0, 2);
  }
  const std::size_t backslash = program.rfind('\\');
  if (backslash == std::string::npos || backslash == 0) return NO_ERROR;
  return DosSetCurrentDir(program.substr(0, backslash).c_str());
}

APIRET run_installer() {
  const bool has_mouse = WinQuerySysValue(HWND_DESKTOP, SV_MOUSEPRESENT) != 0;
  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT));
  if (!has_mouse) WinShowPointer(HWND_DESKTOP, true);

  RESULTCODES codes{};
  const APIRET rc = DosExecPgm(EXEC_SYNC, kInstaller, kArgumentBlock, nullptr, &codes);

  if (!has_mouse) WinShowPointer(HWND_DESKTOP, false);
  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW));
  return rc;
}

APIRET launch() {
  if (const APIRET rc = enter_directory_of(cp::program_path())) return rc;
  const APIRET rc = run_installer();
  if (rc != NO_ERROR) {
    WinSetProgramIcon(kIcon);
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, kCannotStart.text, kTitle.text, kBoxId,
                  MB_OK | MB_ERROR | MB_MOVEABLE);
  }
  return rc;
}

}  // namespace

int main() {
  const HAB anchor = WinInitialize(0);
  const HMQ queue = WinCreateMsgQueue(anchor, 0);
  if (queue == 0) return ERROR_GEN_FAILURE;

  const APIRET rc = launch();

  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
  return static_cast<int>(rc);
}
