// From messages to handlers.

#include <utility>

#include "kit/window.h"

namespace kit {

// Default sets handed_on_ for a key or a list's event, so the flag shows afterwards whether the
// handler called it.
template <typename Handler>
bool EventContext::keeps_event(Handler handler) {
  // A handler may run a loop, in which further events arrive.
  const bool outer = std::exchange(handed_on_, false);
  handler();
  // Reads this event's flag and puts the outer event's back in one step, so that a nested event
  // cannot change the answer for the one around it.
  return !std::exchange(handed_on_, outer);
}

MRESULT EventContext::Dispatch(const Event& event) {
  const u32 id = SHORT1FROMMP(event.mp1);
  switch (event.message) {
    case WM_CHAR: return keeps_event([&] { KeyDown(event); });
    case WM_CONTROL:
      // The low half of mp1 is the list's id and the high half the notification. Each notification
      // but LN_ENTER counts as a selection.
      return keeps_event(
          [&] { SHORT2FROMMP(event.mp1) == LN_ENTER ? ListBoxClk(id) : ListBoxSel(id); });
    case WM_COMMAND: event.mp2 == CMDSRC_ACCELERATOR ? MenuCommand(id) : ButtonClick(id); return 0;
    case WM_HELP: HelpRequest(event); return 0;
    case WM_SIZE: ReSize({SHORT1FROMMP(event.mp2), SHORT2FROMMP(event.mp2)}); return 0;
    case WM_PAINT: Expose(); return 0;
    case WM_CLOSE: return QueryClose() ? Default(event) : 0;
    default: return Default(event);
  }
}

MRESULT EventContext::Default(const Event& event) {
  if (event.message == WM_CHAR || event.message == WM_CONTROL) handed_on_ = true;
  return 0;
}

void EventContext::KeyDown(const Event& event) { Default(event); }

void EventContext::ReSize(Dimension /*canvas*/) {}

void EventContext::Expose() {}

bool EventContext::QueryClose() { return true; }

void EventContext::MenuCommand(u32 /*command*/) {}

void EventContext::ButtonClick(u32 /*id*/) {}

// Reaching Default makes Dispatch give FALSE, which leaves Enter free for the default button.
void EventContext::ListBoxClk(u32 id) { Default({WM_CONTROL, MPFROM2SHORT(id, LN_ENTER), 0}); }

void EventContext::ListBoxSel(u32 /*id*/) {}

void EventContext::HelpRequest(const Event& event) { Default(event); }

}  // namespace kit
