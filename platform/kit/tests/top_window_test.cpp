#include "fixture.h"

namespace kit {
namespace {

using TopWindow = Kit;

TEST_F(TopWindow, AcceleratorsComeBeforeItsButtonsAndClosingEndsTheLoop) {
  PushButton first(main_, 1, {20, 10}, {80, 30}, "~Install");
  PushButton second(main_, 2, {120, 10}, {80, 30}, "Help");
  first.SetFocus();
  main_.SetAccel(kKeys);
  const User user{[&] {
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Space}) press(key);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press('i', Qt::AltModifier);
    press('i');
    click(control(2));
    EXPECT_EQ(focused_id(), 1);
    first.Disable();
    second.Disable();
    press(Qt::Key_Return);
    press(Qt::Key_F1);
    support::close(main_.Handle());
  }};
  Exec();
  EXPECT_THAT(main_.log, ElementsAre("command 51", "command 53", "click 1", "command 52",
                                     "command 54", "click 2", "command 53", "help 0", "close"));
}

TEST_F(TopWindow, CountsYUpwardsAndIsDrawnAnewAtANewSize) {
  struct Drawing : TopAppWindow {
    void ReSize(Dimension size) override { canvas = size; }
    void Expose() override { Draw(RectangleObject{{0, CanvasRect().height - 5}, {5, 5}}); }
    Dimension canvas;
  } window;
  const PushButton button(window, 1, {20, 10}, {80, 30}, "Go");
  window.EnableFrameControls(FCF_SIZEBORDER);
  window.Show();
  QWidget& frame = widget_of(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

  const QRect before = frame.geometry();
  const Point position = window.GetPosition();
  const Dimension size = window.GetSize();
  window.ChangePosition({position.x, position.y - 50});
  window.ChangeSize({size.width + 20, size.height + 50});
  QApplication::processEvents();
  EXPECT_EQ(frame.geometry(), before.adjusted(0, 0, 20, 50));
  EXPECT_EQ(window.canvas, (Dimension{before.width() + 20, before.height() + 50}));
  EXPECT_EQ(control(1).geometry(), QRect(20, frame.height() - 40, 80, 30));

  const QImage picture = frame.grab().toImage();
  EXPECT_EQ(picture.pixelColor(4, 4), frame.palette().color(QPalette::Highlight));
  EXPECT_EQ(picture.pixelColor(4, 5), frame.palette().color(QPalette::Window));
}

}  // namespace
}  // namespace kit
