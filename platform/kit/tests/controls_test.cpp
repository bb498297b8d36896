/*
 * Checks entry fields, lists and drawing by typing and clicking in a form on the screen. Each test
 * compares what the control holds with the form's log, which shows which events reached the
 * program's handlers. Controls are mostly set up before the form is shown, and the input runs
 * while Show is waiting.
 */
#include <QClipboard>
#include <QListWidget>

#include "fixture.h"
#include "support/sandbox.h"

namespace kit {
namespace {

class Controls : public Kit {
 protected:
  // The user's steps must be in place first, since Show returns only after the dialog has ended.
  // The second step ends it once the actions are done.
  void in_form(const std::function<void()>& actions) {
    const User user{actions, [this] { form_.EndDlg(0); }};
    form_.Show();
  }

  Form form_{main_, kForm};
};

void paste(const QString& text) {
  QApplication::clipboard()->setText(text);
  press('v', Qt::ControlModifier);
}

QPoint place_of_line(u32 id, int index) {
  const auto& list = control<QListWidget>(id);
  return list.visualItemRect(list.item(index)).center();
}

TEST_F(Controls, AnEntryFieldKeepsToItsLimitAndTheCodePage) {
  SingleLineEdit name(form_, kName);
  name.SetTextLimit(4);
  // The limit also cuts text that is already there: "first" loses its last letter.
  EXPECT_EQ(name.GetText(), "firs");
  in_form([&] {
    type("ä€os");
    // Typing replaces the old text. The euro sign has no place in the code page and is dropped,
    // while ä becomes one byte.
    EXPECT_EQ(name.GetText(), "\x84os");
    press(Qt::Key_Home);
    paste("中XYZ\n");
    type("?");
    // Three of four bytes are taken, so only X fits from the paste; 中 is dropped, and ? finds no
    // room.
    EXPECT_EQ(name.GetText(), "X\x84os");
    // Selects the first two characters, X and ä, which the next key replaces.
    name.Select(2);
    type("!");
    EXPECT_EQ(name.GetText(), "!os");
    name.SetText("longer");
    name.Select(99);
    EXPECT_EQ(name.GetText(), "long");
    press(Qt::Key_Delete);
    EXPECT_EQ(name.GetText(), "");
  });
  EXPECT_THAT(form_.log, ElementsAre());
}

// "a", a line end and "b" take 4 bytes of 7. The first Return makes 6, the second would need 8 and
// is refused, and x fills the last byte, so y is refused too.
TEST_F(Controls, AMultiLineFieldCountsTwoBytesForALineEnd) {
  MultiLineEdit notes(form_, kNotes);
  notes.SetTextLimit(7);
  notes.SetText("a\r\nb");
  notes.SetFocus();
  in_form([&] {
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    EXPECT_EQ(notes.GetText(), "\r\na\r\nb");
    type("€xy");
    EXPECT_EQ(notes.GetText(), "\r\nxa\r\nb");
    // More undos than edits: they stop at the text set by the program.
    for (int edit = 0; edit < 5; ++edit) press('z', Qt::ControlModifier);
    EXPECT_EQ(notes.GetText(), "a\r\nb");
  });
  EXPECT_THAT(form_.log, ElementsAre());
}

struct DoubleByteMachine {
  DoubleByteMachine() { support::write_file(support::root() / "machine.conf", "codepage=932\n"); }
};
// The base that writes the configuration comes first, so the code page is set before the
// application starts.
class DoubleByteControls : DoubleByteMachine, public Controls {};

TEST_F(DoubleByteControls, ALimitNeverCutsACharacterInTwo) {
  SingleLineEdit name(form_, kName);
  name.SetTextLimit(5);
  in_form([] { type("表\\表表"); });
  // 表 takes two bytes, the second equal to a backslash. The first three characters make 2 + 1 + 2
  // = 5, so the last 表 is refused; a limit of 4 then removes a whole 表 and leaves 3 bytes.
  EXPECT_EQ(name.GetText(), "\x95\\\\\x95\\");
  name.SetTextLimit(4);
  EXPECT_EQ(name.GetText(), "\x95\\\\");
}

TEST_F(Controls, AListSortsAndReportsOnlyWhatTheUserSelects) {
  ListBox list(form_, kList);
  list.SetStdStyle(ListBox::kSortAscending);
  EXPECT_EQ(list.GetCurrentIndex(), ListBox::kNone);
  for (const char* line : {"Token", "async", "NetBIOS"}) list.AddString(line);
  list.ChangeCurrentIndex(1);
  list.DelString(1);
  // The list is now "async", "Token"; sorting overrules the requested position 0.
  EXPECT_EQ(list.AddString("NetBIOS (on)", 0), 1);
  list.ChangeCurrentIndex(1);
  list.SetFocus();
  in_form([&] {
    EXPECT_EQ(list.GetCurrentString(), "NetBIOS (on)");
    press(Qt::Key_Down);
    EXPECT_EQ(list.GetCurrentString(), "Token");
  });
  // One entry, for the Down key; the program's own changes left none.
  EXPECT_THAT(form_.log, ElementsAre("select 9"));
}

TEST_F(Controls, LinesOfAMultipleListAreToggled) {
  MultiSelListBox choices(form_, kChoices);
  for (const char* line : {"c", "b", "a"}) choices.AddString(line);
  in_form([&] {
    click(control(kChoices), place_of_line(kChoices, 2));
    press(Qt::Key_Up);
    press(Qt::Key_Space);
    EXPECT_THAT(choices.GetSelection(), ElementsAre(1, 2));
    choices.ClearSelection();
    // Select also makes row 0 current, so the next Space takes it out of the selection again.
    choices.Select(0);
    EXPECT_THAT(choices.GetSelection(), ElementsAre(0));
    press(Qt::Key_Space);
    EXPECT_THAT(choices.GetSelection(), ElementsAre());
  });
  // The click and the two Spaces report; Up only moves the current row.
  EXPECT_THAT(form_.log, ElementsAre("select 10", "select 10", "select 10"));
}

TEST_F(Controls, AControlWindowTakesKeysBeforeItsList) {
  struct ListForm : Form {
    using Form::Form;
    void ListBoxClk(u32 id) override { note("enter", id); }
  } form(main_, kForm);
  struct KeepsKeypadEnter : ControlWindow {
    using ControlWindow::ControlWindow;
    void KeyDown(const Event& event) override {
      // Leaving out Default marks the key as taken, so the list never sees the keypad's Enter.
      if (SHORT2FROMMP(event.mp2) != VK_ENTER) Default(event);
    }
  };
  ListBox list(form, kList);
  const KeepsKeypadEnter window(list);
  for (const char* line : {"a", "b"}) list.AddString(line);
  list.ChangeCurrentIndex(0);
  list.SetFocus();
  const User user{[&] {
    for (const Qt::Key key : {Qt::Key_Enter, Qt::Key_Down, Qt::Key_Return, Qt::Key_F1}) press(key);
    QTest::mouseDClick(QApplication::focusWindow(), Qt::LeftButton, {},
                       control(kList).mapToParent(place_of_line(kList, 0)));
    press(Qt::Key_Escape);
  }};
  form.Show();
  // Down selects and Return enters; the double click does both. Since ListBoxClk handles Return,
  // the default button is not pressed.
  EXPECT_THAT(form.log, ElementsAre("select 9", "enter 9", "select 9", "enter 9", "close"));
  EXPECT_THAT(main_.log, ElementsAre("help 9"));
}

TEST_F(Controls, ABarDrawnFromAFramesPositionFillsItExactly) {
  in_form([this] {
    const Control frame(form_, kBar);
    const auto [x, y] = frame.GetPosition();
    const auto [width, height] = frame.GetSize();
    const auto picture = [this] {
      return widget_of(form_).grab(control(kBar).geometry()).toImage();
    };
    const QImage empty = picture();
    RectangleObject bar{{x - 3, y - 3}, {width - 2, height - 2}};
    form_.Draw(bar);
    const QImage full = picture();
    const QColor colour = QApplication::palette().color(QPalette::Highlight);
    EXPECT_EQ(full.pixelColor(1, 1), colour);
    // A bar of width - 2 that starts in column 1 ends in column width - 2, leaving one pel of
    // border on either side.
    EXPECT_EQ(full.pixelColor(width - 2, height - 2), colour);
    bar.operation = RasterOp::kBackground;
    form_.Draw(bar);
    EXPECT_EQ(picture(), empty);
  });
}

}  // namespace
}  // namespace kit
