// An application with a main window and one dialog template, whose windows log their events.
#pragma once

#include "base/text.h"
#include "kit/app.h"
#include "kit/controls.h"
#include "support/user.h"

namespace kit {

using support::active_window;
using support::click;
using support::control;
using support::focused_id;
using support::press;
using support::type;
using support::User;
using testing::ElementsAre;

enum : u32 { kForm = 100, kKeys };
// The logs show these as numbers counted from kOk = 1, so "select 9" is kList and "help 7" is
// kName. A new id in the middle would change the expected texts.
enum : u32 { kOk = 1, kStop, kHelp, kHidden, kBar, kLabel, kName, kNotes, kList, kChoices };

// The order matters: it is the order of the Tab key, and a group runs from one WS_GROUP to the
// next, here from kOk to kLabel and from kName to the end.
constexpr DialogItem kFormItems[] = {
    {kOk, ItemKind::kButton, {10, 5}, {60, 13}, "~OK", BS_DEFAULT | WS_GROUP | WS_TABSTOP},
    {kStop, ItemKind::kButton, {80, 5}, {60, 13}, "~Stop & Go"},
    {kHelp, ItemKind::kButton, {150, 5}, {60, 13}, "Help", BS_NOPOINTERFOCUS},
    {kHidden, ItemKind::kButton, {220, 5}, {60, 13}, "~Gone", WS_HIDDEN},
    {kBar, ItemKind::kFrame, {10, 25}, {155, 12}},
    {kLabel, ItemKind::kText, {10, 45}, {60, 8}, "~Name"},
    {kName, ItemKind::kEntryField, {80, 45}, {120, 8}, "first", WS_GROUP | WS_TABSTOP},
    {kNotes, ItemKind::kMultiLineEdit, {10, 60}, {80, 40}, "", WS_TABSTOP},
    {kList, ItemKind::kListBox, {100, 60}, {80, 40}, "", WS_TABSTOP},
    {kChoices, ItemKind::kListBox, {190, 60}, {80, 40}, "", LS_MULTIPLESEL | WS_TABSTOP},
};
constexpr DialogTemplate kDialogs[] = {{kForm, "Form", {40, 20}, {290, 110}, kFormItems}};

// They take effect only after SetAccel(kKeys).
constexpr Accelerator kAccelerators[] = {{VK_TAB, AF_VIRTUALKEY, 51},
                                         {VK_BACKTAB, AF_VIRTUALKEY | AF_SHIFT, 52},
                                         {VK_NEWLINE, AF_VIRTUALKEY, 53},
                                         {'i', AF_CHAR | AF_ALT, 54}};
constexpr AcceleratorTable kTables[] = {{kKeys, kAccelerators}};

// Goes between a window class and a test, and records the handlers' calls in the order they come.
template <typename Base>
class Logging : public Base {
 public:
  using Base::Base;

  MRESULT Dispatch(const Event& event) override {
    // Lower numbers, the ordinary system messages, stay out of the log but are dispatched all the
    // same.
    if (event.message >= HM_MSG_FIRST) note("message", event.message);
    return Base::Dispatch(event);
  }
  void ButtonClick(u32 id) override {
    note("click", id);
    if (on_click) on_click();
  }
  bool QueryClose() override {
    log.emplace_back("close");
    // With may_close false the request is logged and refused.
    return may_close;
  }
  void MenuCommand(u32 command) override { note("command", command); }
  void ListBoxSel(u32 id) override { note("select", id); }

  void note(const char* what, u32 number) { log.push_back(text::format("%s %u", what, number)); }
  // Empties the log, so a loop can check each round by itself.
  std::vector<std::string> take_log() { return std::exchange(log, {}); }

  std::vector<std::string> log;
  std::function<void()> on_click;
  bool may_close = true;
};

using Form = Logging<DialogWindow>;

class MainWindow : public Logging<TopAppWindow> {
 public:
  // The first parameter is the id of the control that had the focus, or 0.
  void HelpRequest(const Event& event) override { note("help", event.mp1); }
};

inline QWidget& widget_of(const Window& window) { return *host::Frame::find(window.Handle()); }

// MessageQueue must stay ahead of App among the bases, because App's constructor takes the anchor
// and queue from it. The main window, a member, comes after both.
class Kit : public testing::Test, support::MessageQueue, public App {
 protected:
  Kit() : App(MessageQueue::anchor, queue, {.dialogs = kDialogs, .accelerators = kTables}) {
    // The name that active_window() reports in the tests.
    widget_of(main_).setObjectName("main");
    main_.Show();
  }
  void Start() override {}

  MainWindow main_;
};

}  // namespace kit
