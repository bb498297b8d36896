// KVXCMAN, a tiny program for the sample's desktop objects to point at. With /SETUP it only records
// its directory, which the next installation then proposes as its target.

#include "cp/programs.h"
#include "cp/semaphores.h"
#include "pm/desktop.h"
#include "profile/profile.h"

namespace {

bool record_directory() {
  const std::string program = cp::program_path();
  const std::string directory = program.substr(0, program.rfind('\\'));
  return PrfWriteProfileData(HINI_USERPROFILE, "KVX_GENERAL", "DIRECTORY", directory.c_str(),
                             directory.size() + 1);
}

bool greet() {
  // The installer does not start while this mutex exists.
  HMTX running = 0;
  DosCreateMutexSem("\\SEM32\\KVXCAPI", &running, true);

  const HAB anchor = WinInitialize(0);
  const HMQ queue = WinCreateMsgQueue(anchor, 0);
  if (queue == 0) return false;
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "The sample installation works.",
                "Orvanel/2 Call Manager", 0, MB_OK | MB_INFORMATION | MB_MOVEABLE);
  WinDestroyMsgQueue(queue);
  return WinTerminate(anchor);
}

}  // namespace

int main(int argc, char** argv) {
  const bool setup = cp::program_arguments(argc, argv) == std::vector<std::string>{"/SETUP"};
  return (setup ? record_directory() : greet()) ? 0 : 1;
}
