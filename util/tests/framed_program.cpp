#include "framed_program.h"

#include <QAbstractButton>
#include <map>

#include "kit/app.h"
#include "kit/window.h"
#include "support/process.h"
#include "support/user.h"

namespace {

const support::Channel test(support::Process::kChannel);

HWND open_frame(u32 controls);
std::map<HWND, std::unique_ptr<kit::TopAppWindow>> frames;

class Frame : public kit::TopAppWindow {
 public:
  MRESULT Dispatch(const kit::Event& event) override {
    if (event.message == WM_SYSCOMMAND || event.message == WM_USER - 1) ++commands_;
    if (event.message < kOpenFrame) return TopAppWindow::Dispatch(event);
    QApplication::processEvents();
    test.send(obey(event));
    return 0;
  }

 private:
  u64 obey(const kit::Event& order) {
    const QWidget& frame = *host::Frame::find(Handle());
    QList<QAbstractButton*> markers = frame.findChildren<QAbstractButton*>();
    markers.removeIf([](const QWidget* each) { return each->visibleRegion().isEmpty(); });

    switch (order.message) {
      case kOpenFrame: return open_frame(order.mp1);
      case kCountMarkers: return markers.size();
      case kMarkerIsOnTheRight:
        return markers.at(0)->mapTo(&frame, QPoint()).x() > frame.width() / 2;
      case kCountCommands: return commands_;
      case kClickMarker: support::click(*markers.at(0)); return 0;
      case kClickClose: support::close(Handle()); return 0;
      case kHang: test.send(); return test.receive();
      default: return frames.erase(Handle());
    }
  }

  u32 commands_ = 0;
};

HWND open_frame(u32 controls) {
  auto frame = std::make_unique<Frame>();
  frame->EnableFrameControls(controls);
  frame->Show();
  const HWND handle = frame->Handle();
  frames[handle] = std::move(frame);
  return handle;
}

class Program : public kit::App {
 public:
  using App::App;

  void Start() override {
    test.send(open_frame(kit::FCF_SYSMENU | kit::FCF_SIZEBORDER | kit::FCF_MINBUTTON |
                         kit::FCF_MAXBUTTON));
    Exec();
    frames.clear();
  }
};

}  // namespace

int main() {
  const support::MessageQueue queue;
  Program(queue.anchor, queue.queue, {}).Start();
}
