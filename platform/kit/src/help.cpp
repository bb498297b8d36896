/*
 * Shows help panels, written in Markdown, in one window of its own. HelpDisplay reads its files
 * when it is constructed; Show then finds a panel by id and hands it to the window, which builds
 * its page for the first one. Messages tell the window its title and which window it serves. The
 * served window gives the help its icon and, when no modal dialog is open, the place to stand
 * beside.
 */
#include "kit/help.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <algorithm>
#include <sstream>

#include "dialog_units.h"
#include "help_file.h"
#include "host/display.h"
#include "host/frame.h"

namespace kit {
namespace {

// In dialog units.
constexpr Dimension kFirstSize{210, 230};
constexpr Dimension kNarrowSize{130, 230};

constexpr int kGap = 8;
constexpr int kPageMargin = 12;

// It has no owner, so no dialog blocks it.
class HelpWindow : public host::Frame {
 public:
  HelpWindow() : Frame(Qt::Window) {
    setObjectName("help");
    setWindowTitle("Help");
  }

  void show_panel(const QString& markdown) {
    const bool first = page_ == nullptr;
    if (first) set_up();
    // An open modal dialog comes before the served window. With neither, the help window is not
    // moved.
    const QWidget* asking = QApplication::activeModalWidget();
    if (asking == nullptr) asking = find(served_);
    // Where the user has put it, it stays as long as it hides nothing.
    if (asking != nullptr && (first || geometry().intersects(asking->geometry()))) {
      stand_beside(*asking);
    }

    page_->document()->setMarkdown(
        markdown, {QTextDocument::MarkdownDialectGitHub, QTextDocument::MarkdownNoHTML});
    page_->moveCursor(QTextCursor::Start);
    // show() alone would leave a minimized window minimized. Only this bit is cleared, so a
    // maximized window stays so.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
  }

  MRESULT procedure(const QMSG& message) override {
    if (message.msg == HM_SET_HELP_WINDOW_TITLE) {
      setWindowTitle(host::to_qstring(reinterpret_cast<const char*>(message.mp1)));
    } else if (message.msg == HM_SET_ACTIVE_WINDOW) {
      served_ = static_cast<HWND>(message.mp1);
    } else if (message.msg == WM_CLOSE) {
      withdraw(served_);
    }
    // Messages handled above go on to the frame as well.
    return Frame::procedure(message);
  }

  bool take_key(const QKeyEvent& key) override {
    if (key.key() != Qt::Key_Escape) return false;
    // Esc takes the way of any other close, so that withdraw is called for it too.
    send(WM_CLOSE);
    return true;
  }

 private:
  // Put off until the first panel is shown, which it mostly never is.
  void set_up() {
    page_ = new QTextBrowser(this);
    page_->setFrameStyle(QFrame::NoFrame);
    // Otherwise a click on a link would make the browser load its target in place of the panel.
    page_->setOpenLinks(false);
    page_->document()->setDocumentMargin(kPageMargin);
    page_->setFocus();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(page_);

    const Dimension size = DialogUnits(font()).to_pels(kFirstSize);
    resize(size.width, size.height);
    if (const Frame* served = find(served_)) setWindowIcon(served->windowIcon());
  }

  // On the side that has more room, and narrower than usual if that is little.
  void stand_beside(const QWidget& other) {
    const QRect outline = other.frameGeometry();
    const QRect desktop = other.screen()->availableGeometry();
    const int left = outline.left() - desktop.left();
    const int right = desktop.right() - outline.right();
    const DialogUnits units(font());
    // The larger free side less a gap at both ends, held between the narrow and the usual width.
    // At 2 pels a unit these are 260 and 420. Beside a window that covers 100 to 599 of a desktop
    // 1000 pels wide, the right side has 400 free, which gives 384.
    const int wide = std::clamp(std::max(left, right) - 2 * kGap, units.to_pels(kNarrowSize).width,
                                units.to_pels(kFirstSize).width);

    QRect canvas(0, 0, wide, height());
    canvas.moveCenter(outline.center());
    // moveCenter has set the height at which it stands; this changes only the horizontal place.
    // Equal room on both sides chooses the right.
    canvas.moveLeft(left > right ? outline.left() - kGap - wide : outline.right() + kGap);
    place_on_screen(canvas);
  }

  QTextBrowser* page_ = nullptr;
  HWND served_ = 0;
};

}  // namespace

struct HelpDisplay::Native {
  HelpWindow window;
  Panels panels;
  bool error = false;
};

HelpDisplay::HelpDisplay(const std::string& files) : native_(std::make_unique<Native>()) {
  std::istringstream names(files);
  // White space separates the names, so a name cannot contain any. A file that fails sets the
  // error, but the others are still read.
  for (std::string name; names >> name;) {
    if (!read_help_file(name, native_->panels)) native_->error = true;
  }
}

HelpDisplay::~HelpDisplay() = default;

bool HelpDisplay::Error() const { return native_->error; }

HWND HelpDisplay::Handle() const { return native_->window.handle(); }

bool HelpDisplay::Show(u32 panel) {
  const auto found = native_->panels.find(panel);
  if (found == native_->panels.end()) return false;
  native_->window.show_panel(found->second);
  return true;
}

}  // namespace kit
