/*
 * Checks how dialogs, message boxes and the help window share focus, keys and closing. Each test
 * lists the user's steps before it calls Show, which blocks until the dialog ends. A step may open
 * a further box or dialog, and the next steps then run inside that inner loop. What the handlers
 * saw is read from the logs of the form and the main window, mostly after Show has returned.
 */
#include <QScreen>
#include <QTextBrowser>

#include "fixture.h"
#include "kit/help.h"
#include "support/sandbox.h"

namespace kit {
namespace {

using Dialogs = Kit;

// Returns only when the box is answered or its loop is ended from outside.
u32 ask(const Window& owner) {
  return WinMessageBox(HWND_DESKTOP, owner.Handle(), "Sure?", "Box", 0, MB_YESNO);
}

std::vector<u32> focus_after(std::initializer_list<Qt::Key> keys) {
  std::vector<u32> ids;
  for (const Qt::Key key : keys) {
    press(key);
    ids.push_back(focused_id());
  }
  return ids;
}

TEST_F(Dialogs, TabVisitsTheTabStopsAndArrowsReachTheRestOfTheirGroup) {
  Form form(main_, kForm);
  const User user{[&] {
    EXPECT_EQ(focused_id(), kName);
    const Qt::Key tab = Qt::Key_Tab;
    // The tab stops follow the order of the template and wrap from kChoices to kOk; Backtab wraps
    // the other way.
    EXPECT_THAT(focus_after({tab, tab, tab, tab, tab, Qt::Key_Backtab}),
                ElementsAre(kNotes, kList, kChoices, kOk, kName, kOk));
    // Arrows stay in the group that starts at kOk. The last Up wraps to kHelp, passing over the
    // hidden button, the frame and the label.
    EXPECT_THAT(focus_after({Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up, Qt::Key_Up}),
                ElementsAre(kStop, kHelp, kStop, kOk, kHelp));
    // From kStop, which is no tab stop, Backtab goes to kOk in the same group.
    EXPECT_THAT(focus_after({tab, Qt::Key_Backtab, Qt::Key_Right, Qt::Key_Backtab}),
                ElementsAre(kName, kOk, kStop, kOk));
    // The mnemonic belongs to the label, which hands the focus to the field after it.
    press('n', Qt::AltModifier);
    EXPECT_EQ(focused_id(), kName);
    press(Qt::Key_Escape);
  }};
  form.Show();
  EXPECT_THAT(form.log, ElementsAre("close"));
  EXPECT_EQ(form.Result(), 0);
}

// The default button among them looks default with the focus and without it, so only a mark of
// the focus tells the two apart.
TEST_F(Dialogs, EveryKindOfControlShowsThatItHasTheFocus) {
  Form form(main_, kForm);
  const User user{[&] {
    const auto picture = [](u32 id) { return control(id).grab().toImage(); };
    for (const u32 id : {kOk, kStop, kName, kNotes, kList, kChoices}) {
      // Moves the focus to the frame, which is not among the controls compared, for a picture
      // without it.
      Control(form, kBar).SetFocus();
      const QImage without = picture(id);
      Control(form, id).SetFocus();
      EXPECT_NE(picture(id), without) << "control " << id;
    }
    form.EndDlg(0);
  }};
  form.Show();
}

TEST_F(Dialogs, EnterAndMnemonicsPressButtonsWhereverTheFocusIs) {
  Form form(main_, kForm);
  PushButton ok(form, kOk);
  Control(form, kBar).SetFocus();
  const User user{[&] {
    EXPECT_EQ(focused_id(), kBar);
    for (const u32 id : {kBar, kName, kList, kStop}) {
      Control(form, id).SetFocus();
      // A focused push button takes over as default, so on kStop Return logs "click 2" and OK is
      // no longer the default.
      EXPECT_EQ(ok.IsDefault(), id != kStop);
      press(Qt::Key_Return);
      press('s', Qt::AltModifier);
      // Only the hidden button has this mnemonic, so nothing is logged for it.
      press('g', Qt::AltModifier);
      EXPECT_THAT(form.take_log(), ElementsAre(id == kStop ? "click 2" : "click 1", "click 2"));
    }
    Control(form, kBar).SetFocus();
    // With OK disabled, neither Return nor its mnemonic clicks anything. Help still works by mouse
    // but leaves the focus on kBar.
    ok.Disable();
    press(Qt::Key_Return);
    press('o', Qt::AltModifier);
    click(control(kHelp));
    EXPECT_THAT(form.log, ElementsAre("click 3"));
    EXPECT_EQ(focused_id(), kBar);
    form.EndDlg(7);
  }};
  form.Show();
  EXPECT_EQ(form.Result(), 7);
}

TEST_F(Dialogs, BlockTheirOwnersAndGiveTheKeyboardBack) {
  const PushButton button(main_, 9, {20, 10}, {80, 30}, "Go");
  Form form(main_, kForm);
  form.on_click = [&] {
    if (ask(form) == MBID_YES) form.EndDlg(kStop);
  };
  const User user{
      [] { click(control(kStop)); },
      [&] {
        // While the box is open, clicks on both windows behind it and requests to close them must
        // have no effect, hence the empty log of the main window.
        click(*widget_of(main_).findChild<QWidget*>("9"));
        click(*widget_of(form).findChild<QWidget*>("1"));
        support::close(main_.Handle());
        support::close(form.Handle());
      },
      [] { press('n'); },
      [] {
        EXPECT_EQ(active_window(), "100");
        // The answer "no" left the form open with the focus still on kStop, so Return clicks it
        // and asks again.
        press(Qt::Key_Return);
      },
      [] { press('y'); },
  };
  form.Show();
  // Lets the activation of the main window arrive before it is checked.
  QApplication::processEvents();
  EXPECT_EQ(active_window(), "main");
  EXPECT_THAT(main_.log, ElementsAre());
  EXPECT_THAT(form.log, ElementsAre("click 2", "click 2"));
  EXPECT_EQ(form.Result(), kStop);
}

TEST_F(Dialogs, EndedUnderABoxGoAtOnceAndQuitEndsEveryLoop) {
  Form form(main_, kForm);
  Form next(main_, kForm);
  // The box gets no answer: App::Quit ends its loop, and the call reports MBID_ERROR.
  form.on_click = [&] { EXPECT_EQ(ask(form), MBID_ERROR); };
  const User user{
      [&] {
        // The form logs the request to close but stays open.
        form.may_close = false;
        support::close(form.Handle());
        WinPostMsg(form.Handle(), WM_USER + 800, 0, 0);
      },
      [] { press(Qt::Key_Return); },
      [&] {
        // Ends the form while its box is open: the form is hidden at once, but its Show cannot
        // return before the box's loop does.
        form.EndDlg(5);
        EXPECT_FALSE(widget_of(form).isVisible());
      },
      [&] {
        EXPECT_EQ(active_window(), "message box");
        // With the form gone, the box belongs to the main window.
        EXPECT_EQ(QApplication::focusWindow()->transientParent(), widget_of(main_).windowHandle());
        EXPECT_EQ(focused_id(), MBID_YES);
        // Starts a third loop inside the other two; the Quit in the next step has to end all
        // three.
        next.Show();
      },
      [&] {
        EXPECT_EQ(QApplication::activeWindow(), &widget_of(next));
        App::Quit();
      },
  };
  form.Show();
  EXPECT_THAT(form.log, ElementsAre("close", "message 4896", "click 1"));
  EXPECT_EQ(form.Result(), 5);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Dialogs, PassCallsForHelpUpToTheMainWindow) {
  Form form(main_, kForm);
  const User user{
      [] { press(Qt::Key_F1); },
      [&] { ask(form); },
      [] {
        press(Qt::Key_F1);
        press('y');
      },
      [&] { form.EndDlg(0); },
  };
  form.Show();
  // Help for the form carries the id of its focused field, 7. Help for the box arrives as a
  // message of its own.
  EXPECT_THAT(main_.log, ElementsAre("help 7", "message 559"));
}

TEST_F(Dialogs, LeaveTheHelpWindowUsable) {
  support::write_file("One.hlp", "Title\r\n# First {1 2}\r\nä\r\n## More\r\n# Other {3}\r\nno");
  support::write_file("TWO.HLP", "# Fourth {4}\nlast");
  // One missing file in the list is enough for an error, though the other is found despite its
  // different case.
  EXPECT_TRUE(HelpDisplay("ONE.HLP MISSING.HLP").Error());
  HelpDisplay help("ONE.HLP C:\\TWO.HLP");
  // The topics must have been read already, since the file is gone before they are shown.
  std::filesystem::remove("One.hlp");
  EXPECT_FALSE(help.Error());
  main_.EnableHelp(help);
  WinSendMsg(help.Handle(), HM_SET_HELP_WINDOW_TITLE, reinterpret_cast<MPARAM>("Some Help"), 0);

  const auto page = [] {
    return QApplication::activeWindow()->findChild<QTextBrowser*>()->toPlainText().toStdString();
  };
  Form form(main_, kForm);
  const User user{
      [&] { EXPECT_TRUE(help.Show(2)); },
      [&] {
        EXPECT_EQ(QApplication::activeWindow()->windowTitle(), "Some Help");
        EXPECT_FALSE(help.Show(5));
        // A failed Show keeps the page. The topic runs to the next heading with one #, so "More"
        // belongs to it and "Other" doesn't.
        EXPECT_EQ(page(), "First\nä\nMore");
        EXPECT_TRUE(help.Show(4));
        EXPECT_EQ(page(), "Fourth\nlast");
        press(Qt::Key_Escape);
      },
      [] {
        // Closing the help window gives the keyboard back to the form.
        EXPECT_EQ(active_window(), "100");
        press(Qt::Key_Escape);
      },
  };
  form.Show();
}

TEST_F(Dialogs, StayOnTheScreenAndHaveRoomForThreeLinesInTwentyThreeUnits) {
  constexpr DialogItem kItems[] = {{kLabel, ItemKind::kText, {9, 9}, {99, 23}, "1\n2\n3"}};
  // The position lies far off the screen, so the dialog has to be moved back to fit.
  DialogWindow dialog(main_.Handle(), {kForm, "Far", {900, 900}, {120, 40}, kItems});
  const User user{[&] {
    const QWidget& frame = widget_of(dialog);
    EXPECT_TRUE(frame.screen()->geometry().contains(frame.frameGeometry()));
    // At 8 units a line, three lines would need 24, yet the item has 23.
    EXPECT_GE(control(kLabel).height(), control(kLabel).sizeHint().height());
    dialog.EndDlg(0);
  }};
  dialog.Show();
}

}  // namespace
}  // namespace kit
