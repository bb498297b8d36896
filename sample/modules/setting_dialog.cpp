/*
 * Shows a dialog with one text field and answers text queries. The dialog works on the caller's
 * Setting by reference, so a new value is in place when edit_setting returns the button that ended
 * it. deliver does not depend on the dialog.
 */
#include "setting_dialog.h"

#include <utility>

#include "kit/controls.h"
#include "kvxmodule.h"

namespace {

using namespace kit;
using enum ItemKind;

// Starts at 10 to keep clear of the Choice values 1 to 3, which are item ids too.
enum : u32 { kLabel = 10, kValue, kCancelButton, kHelpButton };

constexpr DialogItem kItems[] = {
    {kLabel, kText, {10, 34}, {80, 8}},
    {kValue, kEntryField, {95, 34}, {163, 8}, "", WS_TABSTOP},
    {kEnable, kButton, {10, 5}, {46, 13}, "~Enable", BS_DEFAULT | WS_GROUP | WS_TABSTOP},
    {kDisable, kButton, {61, 5}, {46, 13}, "D~isable"},
    {kDelete, kButton, {112, 5}, {46, 13}, "~Delete"},
    {kCancelButton, kButton, {163, 5}, {46, 13}, "Cancel"},
    {kHelpButton, kButton, {214, 5}, {46, 13}, "Help", BS_NOPOINTERFOCUS},
};
constexpr DialogTemplate kLayout{1, "", {16, 30}, {270, 56}, kItems};

class SettingDialog : public DialogWindow {
 public:
  SettingDialog(HWND owner, Setting& setting)
      : DialogWindow(owner, kLayout), owner_(owner), setting_(setting) {
    SetCaption(setting.caption);
    label_.SetText(setting.label);
    value_.SetTextLimit(setting.max_length);
    value_.SetText(setting.value);
    delete_.Enable(setting.may_delete);
  }

  void ButtonClick(u32 id) override {
    if (id == kHelpButton) return show_help();
    if (id == kCancelButton) return EndDlg(kCancel);
    // Cancel and Help return earlier and leave the caller's value alone. The ids that remain are
    // Choice values, which edit_setting casts back.
    setting_.value = value_.GetText();
    EndDlg(static_cast<i32>(id));
  }

  void HelpRequest(const Event& /*event*/) override { show_help(); }

 private:
  void show_help() const {
    WinPostMsg(WinQueryOwner(owner_), LSM_VSM_HELP, 0, setting_.help_panel);
  }

  HWND owner_;
  Setting& setting_;
  FixedText label_{*this, kLabel};
  SingleLineEdit value_{*this, kValue};
  PushButton delete_{*this, kDelete};
};

}  // namespace

Choice edit_setting(HWND owner, Setting& setting) {
  SettingDialog dialog(owner, setting);
  dialog.Show();
  return static_cast<Choice>(dialog.Result());
}

u32 deliver(std::string_view answer, char* buffer, u32* length) {
  // The exchange stores the needed size and compares the old capacity, so a failed call still
  // tells the caller what to allocate. For the 15 characters of "Sample networks", a capacity of
  // 15 returns 1 and 16 is enough.
  if (std::exchange(*length, answer.size() + 1) <= answer.size()) return 1;
  buffer[answer.copy(buffer, answer.size())] = '\0';
  return 0;
}
