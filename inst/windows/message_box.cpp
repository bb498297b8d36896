#include "windows/message_box.h"

#include <utility>

#include "base/text.h"
#include "characters.h"
#include "config/support_modules.h"
#include "globals.h"
#include "kit/app.h"
#include "kvxtrace.h"
#include "resources/resources.h"
#include "windows/main_window.h"
#include "windows/pointer.h"
#include "windows/state.h"

namespace {

constexpr Tracer kTrace("inevnt.obj");
constexpr Tracer kBoxTrace("utmbox.obj");

constexpr std::size_t kMaxText = 511;

constexpr std::pair<u32, QmbResult> kResults[] = {
    {MBID_ABORT, QMB_ABORT}, {MBID_CANCEL, QMB_CANCEL}, {MBID_IGNORE, QMB_IGNORE},
    {MBID_NO, QMB_NO},       {MBID_OK, QMB_OK},         {MBID_RETRY, QMB_RETRY},
    {MBID_YES, QMB_YES},
};

// Long inserts are cut rather than the text, whose end says what the buttons do.
std::string with_inserts(const std::string& pattern) {
  const std::size_t room = kMaxText - text::format(pattern.c_str(), "", "").size();
  const bool has_second = pattern.find("%s") != pattern.rfind("%s");
  const std::string first =
      cut(glb_msg_arg1, room - (has_second ? std::min(glb_msg_arg2.size(), room / 2) : 0));
  const std::string second = cut(glb_msg_arg2, room - first.size());
  return text::format(pattern.c_str(), first.c_str(), second.c_str());
}

}  // namespace

QMB::QMB(std::string caption, std::string text, const kit::Window& owner, u16 help_id)
    : owner_(owner.Handle()),
      text_(std::move(text)),
      caption_(std::move(caption)),
      help_id_(help_id) {
  const auto call = kBoxTrace.enter("QMB::Constructor");
}

QMB::~QMB() { const auto call = kBoxTrace.enter("QMB::Destructor"); }

void QMB::SetType(u32 style) {
  const auto call = kBoxTrace.enter("QMB::SetType");
  style_ = style;
}

QmbResult QMB::Show() {
  const auto call = kBoxTrace.enter("QMB::Show");
  style_ |= MB_MOVEABLE;
  if (help_id_ != 0) style_ |= MB_HELP;
  const u32 pressed =
      WinMessageBox(HWND_DESKTOP, owner_, text_.c_str(), caption_.c_str(), help_id_, style_);
  for (const auto& [button, result] : kResults) {
    if (button == pressed) return result;
  }
  return static_cast<QmbResult>(pressed);
}

QmbResult INC::inc_message_box(u32 id, const kit::Window& owner) {
  const auto call = kTrace.enter("INC::inc_message_box");
  kTrace.value("  Message ID", id);
  box_help_panel_ = id;

  const Message* message = find_resource(message_table(), id);
  QMB box(kit::ResString(IDS_CAPTION), message ? with_inserts(message->text) : kit::ResString(id),
          owner, 0);
  box.SetType(message ? message->style : MB_OK | MB_QUERY);

  const bool was_working = !glb_dialog_up;
  show_arrow_pointer();
  const QmbResult result = box.Show();
  if (was_working) show_wait_pointer();

  box_help_panel_ = 0;
  return result;
}

QmbResult do_pop_up(u32 id, const kit::Window& owner) {
  const auto call = kTrace.enter();
  return glb_mbox_result = glb_main_window->inc_message_box(id, owner);
}

void show_module_system_error() {
  kit::MessBox(kit::ResString(IDS_MODULE_ERROR_CAPTION), kit::ResString(IDS_MODULE_ERROR),
               MB_OK | MB_WARNING);
}
