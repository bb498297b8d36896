#include "gate.h"

#include <atomic>

#include "cp/threads.h"
#include "failures.h"
#include "oss_protocol.h"

namespace oss {
namespace {

constexpr Module kModule("ossinit.c");

constexpr u32 kFirstVisitPause = 500;

// Whoever should open the gate may have been killed. Going on is safe: a cycle ends under the
// system lock, and the next holder of that clears away what is left.
constexpr u32 kLongestWait = 500;

constexpr u32 kClearingPause = 5;
constexpr int kClearingTries = 200;

// False when there is no gate.
template <typename Action>
bool at_gate(Action action) {
  HEV hevOSSgate = 0;
  if (DosOpenEventSem(kGateName, &hevOSSgate) != NO_ERROR) return false;
  action(hevOSSgate);
  DosCloseEventSem(hevOSSgate);
  return true;
}

}  // namespace

void pass_gate() {
  static std::atomic<bool> visited;
  if (!visited) DosSleep(kFirstVisitPause);
  visited = true;
  at_gate([](HEV hevOSSgate) { DosWaitEventSem(hevOSSgate, kLongestWait); });
}

void shut_gate() {
  at_gate([](HEV hevOSSgate) { kModule.note(SYS(DosResetEventSem(hevOSSgate))); });
}

void clear_old_gate() {
  for (int tries = 0; tries < kClearingTries && at_gate(DosPostEventSem); ++tries) {
    DosSleep(kClearingPause);
  }
}

}  // namespace oss
