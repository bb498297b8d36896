/*
 * Opens message boxes, answers them with real keys, clicks and close requests, and checks the
 * returned id, the text shown and the size. WinMessageBox returns when the box is answered, so a
 * User is created before the call and its steps run in the box's own loop. Steps left over fail
 * the test when the User is destroyed.
 */
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include "pm/desktop.h"
#include "support/user.h"

namespace {

using support::press;
using support::User;

class MessageBoxes : public testing::Test {
 protected:
  static u32 ask(u32 style, const char* text = "text") {
    return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, "caption", 0, style);
  }

  // Must exist before a User does, whose constructor already posts a message to its own window.
  support::MessageQueue queue_;
};

TEST_F(MessageBoxes, AreAnsweredByKeyboard) {
  // Escape gives OK when that is the sole button and cancel when there is such a button. Elsewhere
  // it does nothing, and the next keys answer. With abort, retry and ignore, Right moves from
  // abort to retry, while Left wraps round to ignore.
  const struct {
    u32 style;
    u32 answer;
    std::vector<QKeyCombination> keys;
  } cases[] = {
      {MB_OK | MB_ERROR, MBID_OK, {Qt::Key_Escape}},
      {MB_OKCANCEL, MBID_OK, {Qt::Key_Return}},
      {MB_OKCANCEL, MBID_CANCEL, {Qt::Key_Escape}},
      {MB_OKCANCEL | MB_DEFBUTTON2, MBID_CANCEL, {Qt::Key_Enter}},
      {MB_YESNO | MB_QUERY, MBID_YES, {Qt::Key_Escape, Qt::Key_Y}},
      {MB_YESNO, MBID_NO, {Qt::Key_Tab, Qt::Key_Return}},
      {MB_YESNO | MB_HELP, MBID_NO, {Qt::ALT | Qt::Key_H, Qt::ALT | Qt::Key_N}},
      {MB_ABORTRETRYIGNORE, MBID_RETRY, {Qt::Key_Escape, Qt::Key_Right, Qt::Key_Space}},
      {MB_ABORTRETRYIGNORE, MBID_IGNORE, {Qt::Key_Left, Qt::Key_Return}},
  };
  for (const auto& each : cases) {
    const User user{[&] {
      for (const QKeyCombination key : each.keys) press(key.key(), key.keyboardModifiers());
    }};
    EXPECT_EQ(ask(each.style), each.answer) << "case " << &each - cases;
  }
}

TEST_F(MessageBoxes, CloseOnlyWhenThatMeansSomething) {
  const auto close = [] { QApplication::activeWindow()->close(); };
  const User first{close};
  EXPECT_EQ(ask(MB_OKCANCEL), MBID_CANCEL);
  // The close request leaves a yes/no box open, as neither answer means cancel, so a second step
  // has to click no.
  const User second{close, [] { support::click(support::control(MBID_NO)); }};
  EXPECT_EQ(ask(MB_YESNO), MBID_NO);
}

TEST_F(MessageBoxes, ShowTheirTextAsItIsAndFitTheScreenWithALongPath) {
  // Markup and the ampersand must appear unchanged, byte 84 as ä and each \r as a line break. The
  // 250 letters have no space at which to wrap.
  const std::string text = "<b>A&B~\x84</b>\r\rC:\\" + std::string(250, 'W');
  const User user{[] {
    const QWidget* box = QApplication::activeWindow();
    const auto* label = box->findChild<QLabel*>("text");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->text().startsWith("<b>A&B~ä</b>\n\nC:\\WWW"));
    // The space that the wrapped text takes at the label's real width; if it were larger, the end
    // of the path would be cut off.
    const QRect needed = label->fontMetrics().boundingRect(
        label->rect(), Qt::TextWordWrap | Qt::AlignTop, label->text());
    EXPECT_TRUE(label->rect().contains(needed));
    EXPECT_TRUE(box->screen()->geometry().contains(box->frameGeometry()));
    press(Qt::Key_Return);
  }};
  EXPECT_EQ(ask(MB_OK | MB_WARNING, text.c_str()), MBID_OK);
}

TEST_F(MessageBoxes, AreAtLeastAsWideAsTheirCaption) {
  for (const char* caption : {"Orvanel/2 Installation", "A much longer caption of a message box"}) {
    const User user{[caption] {
      const QWidget* box = QApplication::activeWindow();
      QFont bold = box->font();
      bold.setBold(true);
      const int title_bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
      // The caption, and at least the icon and the close button beside it.
      EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(caption) + 2 * title_bar)
          << caption;
      press(Qt::Key_Return);
    }};
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "You must supply a name.", caption, 0,
                            MB_OK | MB_INFORMATION),
              MBID_OK);
  }
}

}  // namespace
