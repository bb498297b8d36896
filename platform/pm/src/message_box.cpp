#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <array>

#include "host/dialog.h"
#include "host/display.h"
#include "pm/desktop.h"
#include "queues.h"

namespace pm {
namespace {

constexpr u32 kButtonsMask = 0x000F;
constexpr u32 kIconMask = 0x00F0;
constexpr u32 kHelpButton = 8;

constexpr int kSpacing = 14;
constexpr int kLineLength = 64;  // in characters of average width
// The title bar's icon and three buttons, each about as wide as the bar is high, and room between
// them and the caption.
constexpr int kTitleBarControls = 5;

struct ButtonSet {
  u32 id;
  std::array<u32, 3> buttons;  // 0 for none
  u32 escape;                  // the answer of Esc and of closing; 0 when they do nothing
};
constexpr ButtonSet kButtonSets[] = {
    {MB_OK, {MBID_OK}, MBID_OK},
    {MB_OKCANCEL, {MBID_OK, MBID_CANCEL}, MBID_CANCEL},
    {MB_ABORTRETRYIGNORE, {MBID_ABORT, MBID_RETRY, MBID_IGNORE}, 0},
    {MB_YESNO, {MBID_YES, MBID_NO}, 0},
};

constexpr StringResource kLabels[] = {
    {MBID_OK, "~OK"},       {MBID_CANCEL, "~Cancel"}, {MBID_ABORT, "~Abort"},
    {MBID_RETRY, "~Retry"}, {MBID_IGNORE, "~Ignore"}, {MBID_YES, "~Yes"},
    {MBID_NO, "~No"},       {kHelpButton, "~Help"},
};

struct Icon {
  u32 id;
  QStyle::StandardPixmap picture;
};
constexpr Icon kIcons[] = {
    {MB_QUERY, QStyle::SP_MessageBoxQuestion},
    {MB_WARNING, QStyle::SP_MessageBoxWarning},
    {MB_INFORMATION, QStyle::SP_MessageBoxInformation},
    {MB_ERROR, QStyle::SP_MessageBoxCritical},
};

QLabel* make_picture(const Icon& icon) {
  auto* label = new QLabel;
  const int size = label->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
  label->setPixmap(label->style()->standardIcon(icon.picture).pixmap(size));
  return label;
}

QLabel* make_text(QString text) {
  auto* label = new QLabel;
  label->setObjectName("text");
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setText(text.replace("\r\n", "\n").replace('\r', '\n'));

  const QFontMetrics font = label->fontMetrics();
  const int widest = kLineLength * font.averageCharWidth();
  if (label->minimumSizeHint().width() > widest) {
    // A long path has no blank to break at, so it gets some without width.
    label->setText(text.replace(QRegularExpression(R"((\S{20}))"), "\\1\u200B"));
  }
  label->setFixedWidth(std::min(font.size(0, text).width() + 1, widest));
  label->setFixedHeight(label->heightForWidth(label->width()));
  return label;
}

// What the title bar needs to show the whole caption: the window manager cuts one that is wider
// than its window. Titles are commonly bold.
int title_bar_width(const QWidget& box, const QString& caption) {
  QFont font = box.font();
  font.setBold(true);
  const int controls = kTitleBarControls * box.style()->pixelMetric(QStyle::PM_TitleBarHeight);
  return QFontMetrics(font).horizontalAdvance(caption) + controls;
}

class MessageBox : public host::Dialog {
 public:
  MessageBox(HWND owner, const ButtonSet& set, const QString& text, const QString& caption,
             u32 help_id, u32 style)
      : Dialog(owner), help_id_(help_id), escape_(set.escape) {
    setObjectName("message box");
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowCloseButtonHint, escape_ != 0);

    auto* message = new QHBoxLayout;
    if (const Icon* icon = find_resource<Icon>(kIcons, style & kIconMask)) {
      message->addWidget(make_picture(*icon), 0, Qt::AlignTop);
    }
    message->addWidget(make_text(text));
    message->addStretch();

    auto* rows = new QVBoxLayout(this);
    rows->setSizeConstraint(QLayout::SetFixedSize);
    rows->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    rows->setSpacing(kSpacing);
    rows->addLayout(message);
    rows->addLayout(make_buttons(set, style));
    // A short text does not make the box narrower than its caption.
    rows->addItem(new QSpacerItem(title_bar_width(*this, caption) - 2 * kSpacing, 0));
  }

  u32 ask() {
    const Frame* above = owner();
    QRect canvas({}, sizeHint());
    canvas.moveCenter((above != nullptr ? above->geometry() : screen()->geometry()).center());
    place_on_screen(canvas);
    run();
    return answer_;
  }

  MRESULT procedure(const QMSG& message) override {
    if (message.msg == WM_COMMAND) {
      choose(SHORT1FROMMP(message.mp1));
    } else if (message.msg == WM_CLOSE && escape_ != 0) {
      choose(escape_);
    }
    return Dialog::procedure(message);
  }

  bool take_key(const QKeyEvent& key) override {
    if (key.key() != Qt::Key_F1) return Dialog::take_key(key);
    ask_for_help();
    return true;
  }

 private:
  QLayout* make_buttons(const ButtonSet& set, u32 style) {
    auto* row = new QHBoxLayout;
    row->setSpacing(kSpacing / 2);
    row->addStretch();
    const auto add = [&](u32 id) {
      auto* button = new host::Button(*this, id);
      button->set_label(find_resource<StringResource>(kLabels, id)->text);
      button->set_preferred(id == set.buttons[(style & MB_DEFBUTTON2) != 0 ? 1 : 0]);
      add_control(*button, false, true);
      row->addWidget(button);
    };
    for (const u32 id : set.buttons) {
      if (id != 0) add(id);
    }
    if ((style & MB_HELP) != 0) add(kHelpButton);
    return row;
  }

  void choose(u32 button) {
    if (button == kHelpButton) {
      ask_for_help();
    } else {
      answer_ = button;
      end();
    }
  }

  void ask_for_help() {
    Frame* top = owner();
    while (const auto* dialog = dynamic_cast<Dialog*>(top)) top = dialog->owner();
    if (top != nullptr) top->send(HM_HELPSUBITEM_NOT_FOUND, help_id_);
  }

  u32 help_id_;
  u32 escape_;
  u32 answer_ = MBID_ERROR;
};

}  // namespace
}  // namespace pm

u32 WinMessageBox(HWND /*parent*/, HWND owner, const char* text, const char* caption, u32 help_id,
                  u32 style) {
  const auto* set = find_resource<pm::ButtonSet>(pm::kButtonSets, style & pm::kButtonsMask);
  if (set == nullptr || !host::on_display_thread() || pm::this_queue() == 0) {
    WinSetLastError(set == nullptr ? u32{PMERR_INVALID_PARM} : u32{PMERR_NO_DISPLAY});
    return MBID_ERROR;
  }
  pm::MessageBox box(owner, *set, host::to_qstring(text), host::to_qstring(caption), help_id,
                     style);
  return box.ask();
}
