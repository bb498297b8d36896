/*
 * Gives a main window its place, outline and closing behaviour on top of a Qt frame. Callers state
 * position and size for the whole outline, with y counted upwards from the bottom of the screen,
 * while Qt's geometry leaves the outline out and counts downwards. The setters therefore measure
 * the present outline and apply only the difference to Qt's geometry. Frame controls are to be
 * enabled before Show, which reads them to decide whether the user may resize the window.
 */
#include <QApplication>
#include <QScreen>
#include <algorithm>

#include "app_resources.h"
#include "dialog_units.h"
#include "host/display.h"
#include "kit/app.h"
#include "kit/help.h"
#include "native.h"

namespace kit {
namespace {

using TopFrame = NativeFrame<host::Frame>;

// CustomizeWindowHint turns off Qt's default buttons, so a window has just those it enables.
constexpr Qt::WindowFlags kBareFrame = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
constexpr Dimension kFirstSize{370, 230};  // in dialog units

struct FrameControl {
  u32 control;
  Qt::WindowFlags hints;
};
constexpr FrameControl kFrameControls[] = {
    {FCF_SYSMENU, Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint},
    {FCF_MINBUTTON, Qt::WindowMinimizeButtonHint},
    {FCF_MAXBUTTON, Qt::WindowMaximizeButtonHint},
};

// Hidden top windows do not count, nor do visible widgets of other types.
bool any_top_window_is_up() {
  const QWidgetList all = QApplication::topLevelWidgets();
  return std::any_of(all.begin(), all.end(), [](const QWidget* each) {
    return each->isVisible() && dynamic_cast<const TopFrame*>(each) != nullptr;
  });
}

}  // namespace

TopAppWindow::TopAppWindow() : Window(std::make_unique<TopFrame>(kBareFrame)) {
  host::Frame& frame = native().frame;
  const Dimension size = DialogUnits(frame.font()).to_pels(kFirstSize);
  const QRect screen = frame.screen()->availableGeometry();
  QRect canvas({}, QSize(size.width, size.height).boundedTo(screen.size()));
  canvas.moveCenter(screen.center());
  frame.place_on_screen(canvas);
}

MRESULT TopAppWindow::Default(const Event& event) {
  if (event.message != WM_CLOSE) return Window::Default(event);
  // Hiding comes first, or this window would count as still up and the program would not quit.
  Hide();
  if (!any_top_window_is_up()) App::Quit();
  return 0;
}

void TopAppWindow::EnableFrameControls(u32 controls) {
  // Controls add up over several calls. FCF_SIZEBORDER has no Qt hint in the table and is only
  // remembered for Show.
  frame_controls_ |= controls;
  host::Frame& frame = native().frame;
  const QRect canvas = frame.geometry();
  for (const auto& [control, hints] : kFrameControls) {
    // Qt hides a widget whose flags change, so a window already on the screen would vanish here.
    if ((controls & control) != 0) frame.setWindowFlags(frame.windowFlags() | hints);
  }
  frame.setGeometry(canvas);  // new flags make Qt take the place for the outline's
}

void TopAppWindow::EnableHelp(HelpDisplay& help) {
  WinSendMsg(help.Handle(), HM_SET_ACTIVE_WINDOW, Handle(), 0);
}

void TopAppWindow::SetIcon(u32 image_id) {
  if (const ImageResource* icon = find_resource(app_resources().images, image_id)) {
    native().frame.setWindowIcon(host::to_pixmap(*icon));
  }
}

void TopAppWindow::SetAccel(u32 table_id) {
  const AcceleratorTable* table = find_resource(app_resources().accelerators, table_id);
  // An unknown id takes the accelerators away, whereas SetIcon keeps the old icon.
  native().accelerators = table != nullptr ? table->keys : std::span<const Accelerator>();
}

Point TopAppWindow::GetPosition() const {
  const QRect outline = native().frame.frameGeometry();
  // Both bottoms are the last row inside, so they subtract evenly: on a screen 1080 high, an
  // outline at top 100 with height 200 gives 1079 - 299 = 780.
  return {outline.left(), native().frame.screen()->virtualGeometry().bottom() - outline.bottom()};
}

Dimension TopAppWindow::GetSize() const {
  const QSize outline = native().frame.frameSize();
  return {outline.width(), outline.height()};
}

void TopAppWindow::ChangePosition(Point position) {
  host::Frame& frame = native().frame;
  const Point now = GetPosition();
  frame.setGeometry(frame.geometry().translated(position.x - now.x, now.y - position.y));
}

void TopAppWindow::ChangeSize(Dimension size) {
  host::Frame& frame = native().frame;
  const Dimension now = GetSize();
  // The lower left corner stays put: growing from 200 to 230 high moves the top by -30.
  const QRect canvas =
      frame.geometry().adjusted(0, now.height - size.height, size.width - now.width, 0);
  // A fixed size would hold setGeometry to the old measure, so it has to move first.
  if (frame.minimumSize() == frame.maximumSize()) frame.setFixedSize(canvas.size());
  frame.setGeometry(canvas);
}

bool TopAppWindow::IsMinimized() const { return native().frame.isMinimized(); }

void TopAppWindow::Show() {
  host::Frame& frame = native().frame;
  if ((frame_controls_ & FCF_SIZEBORDER) == 0) frame.setFixedSize(frame.size());
  frame.show();
  frame.activateWindow();
}

}  // namespace kit
