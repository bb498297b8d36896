#include "kit/help.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <sstream>

#include "dialog_units.h"
#include "help_file.h"
#include "host/display.h"
#include "host/frame.h"

namespace kit {
namespace {

constexpr Dimension kFirstSize{210, 230};  // in dialog units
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
    if (page_ == nullptr) set_up();
    page_->document()->setMarkdown(
        markdown, {QTextDocument::MarkdownDialectGitHub, QTextDocument::MarkdownNoHTML});
    page_->moveCursor(QTextCursor::Start);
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
    return Frame::procedure(message);
  }

  bool take_key(const QKeyEvent& key) override {
    if (key.key() != Qt::Key_Escape) return false;
    send(WM_CLOSE);
    return true;
  }

 private:
  // Put off until the first panel is shown, which it mostly never is.
  void set_up() {
    page_ = new QTextBrowser(this);
    page_->setFrameStyle(QFrame::NoFrame);
    page_->setOpenLinks(false);
    page_->document()->setDocumentMargin(kPageMargin);
    page_->setFocus();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(page_);

    const Dimension size = DialogUnits(font()).to_pels(kFirstSize);
    QRect canvas(0, 0, size.width, size.height);
    canvas.moveCenter(screen()->geometry().center());
    if (const Frame* served = find(served_)) {
      setWindowIcon(served->windowIcon());
      canvas.moveTo(served->frameGeometry().right() + kGap, served->geometry().top());
    }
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
