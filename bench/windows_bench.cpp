// What a worker pays for having the window thread draw its progress.

#include <QCoreApplication>
#include <semaphore>
#include <thread>

#include "comparison.h"
#include "kit/app.h"
#include "kit/window.h"

namespace {

class Program : public kit::App {
 public:
  explicit Program(HAB anchor) : App(anchor, WinCreateMsgQueue(anchor, 0), {}) {}
  ~Program() override { WinTerminate(anchor()); }
  void Start() override { Exec(); }
};

class Progress : public kit::TopAppWindow {
 public:
  MRESULT Dispatch(const kit::Event& event) override {
    if (event.message != WM_USER) return TopAppWindow::Dispatch(event);
    draw_bar();
    // Released after the drawing, so that the worker's wait covers it. The semaphore holds at most
    // one, so each post must be followed by an acquire before the next.
    drawn.release();
    return 0;
  }

  void draw_bar() { Draw(kit::RectangleObject{{20, 20}, {280, 20}}); }

  std::binary_semaphore drawn{0};
};

// Times `ask` on a thread of its own while this one runs the message loop.
template <typename Ask>
void time_requests(benchmark::State& state, Ask ask) {
  // Destruction runs backwards from here: the worker is joined, then the window goes, and only
  // then does the program terminate the anchor.
  Program program(WinInitialize(0));
  Progress window;
  window.Show();
  const std::jthread worker([&] {
    for ([[maybe_unused]] auto _ : state) ask(window);
    WinPostMsg(window.Handle(), WM_QUIT, 0, 0);
  });
  program.Start();
}

void post_and_draw(benchmark::State& state) {
  time_requests(state, [](Progress& window) {
    WinPostMsg(window.Handle(), WM_USER, 0, 0);
    window.drawn.acquire();
  });
}
// The worker spends its iterations mostly waiting, so its CPU time would leave out the drawing;
// wall time includes it.
BENCHMARK(post_and_draw)->UseRealTime();

void queued_call(benchmark::State& state) {
  time_requests(state, [](Progress& window) {
    // Blocks until the lambda has returned in the application object's thread, which keeps the
    // captured reference valid. Called from that same thread, it would deadlock.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { window.draw_bar(); }, Qt::BlockingQueuedConnection);
  });
}
BENCHMARK(queued_call)->UseRealTime();

}  // namespace

std::vector<bench::Comparison> bench::comparisons() {
  return {
      {"Progress drawn for another thread / Qt's queued call", "post_and_draw", "queued_call", 2}};
}
