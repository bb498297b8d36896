/*
 * Posts and sends messages within a thread, between threads and between processes, and checks
 * their order, their answers and what happens when a queue is full or a window or process goes.
 * Further tests cover a missing display and double-byte characters. A Receiver runs a function as
 * its window procedure, and a PIECE is the body of a child process, which swaps window handles
 * with its test. The queue is declared before the windows, because a window gets no handle without
 * one.
 */
#include "pm/messages.h"

#include <QTimer>
#include <future>
#include <thread>

#include "host/dialog.h"
#include "pm/desktop.h"
#include "support/process.h"
#include "support/sandbox.h"
#include "support/user.h"

namespace {

using support::MessageQueue;
using testing::ElementsAre;

class Receiver : public host::Window {
 public:
  explicit Receiver(std::function<MRESULT(const QMSG&)> handler) : handler_(std::move(handler)) {}
  MRESULT procedure(const QMSG& message) override { return handler_(message); }

 private:
  std::function<MRESULT(const QMSG&)> handler_;
};

MRESULT ignore(const QMSG& /*message*/) { return 0; }

PIECE(posts_twice) {
  const auto window = static_cast<HWND>(parent.receive());
  EXPECT_TRUE(WinPostMsg(window, WM_USER, 2, ~MPARAM{0}));
  // The receiver answers mp1 + 1, hence 4. All bits of mp2 are set to show that none is lost on
  // the way.
  EXPECT_EQ(WinSendMsg(window, WM_USER, 3, ~MPARAM{0}), 4);
  EXPECT_TRUE(WinPostMsg(window, WM_CLOSE, 0, 0));
}

TEST(Messages, ArriveInsideAModalLoopFromAnotherThreadAndAnotherProcess) {
  const MessageQueue queue;
  support::Process other(posts_twice);
  host::Dialog dialog(HWND_DESKTOP);
  std::vector<MPARAM> received;
  Receiver receiver([&](const QMSG& message) {
    EXPECT_TRUE(dialog.isVisible());
    if (message.msg == WM_CLOSE) {
      dialog.end();
    } else {
      EXPECT_EQ(message.mp2, ~MPARAM{0});
      received.push_back(message.mp1);
      if (message.mp1 == 1) other.send(message.hwnd);
    }
    return message.mp1 + 1;
  });
  std::jthread poster;
  // Fires once the dialog's loop runs, so the first message arrives inside it. That message passes
  // the handle to the child, which posts 2, sends 3 and posts WM_CLOSE to end the dialog.
  QTimer::singleShot(0, [&] {
    poster = std::jthread([&] { WinPostMsg(receiver.handle(), WM_USER, 1, ~MPARAM{0}); });
  });
  dialog.run();
  // The order is open, since the sent 3 may overtake the posted 2.
  EXPECT_THAT(received, testing::UnorderedElementsAre(1, 2, 3));
  EXPECT_EQ(other.wait(), 0);
}

TEST(Messages, NoWakeUpIsLostInManyRoundTrips) {
  const MessageQueue queue;
  Receiver receiver([](const QMSG& message) { return message.mp1; });
  // Each send waits for its answer, so a single lost wake-up would hang the test. Declared after
  // the receiver, the thread is joined before that window goes.
  const std::jthread sender([window = receiver.handle()] {
    for (MPARAM n = 1; n <= 2000; ++n) EXPECT_EQ(WinSendMsg(window, WM_USER, n, 0), n);
    WinPostMsg(window, WM_QUIT, 0, 0);
  });
  host::Loop().run();
}

TEST(Messages, AFullQueueRefusesAndAnEndedLoopLeavesTheRestInOrder) {
  const MessageQueue queue(3);
  host::Loop first;
  host::Loop second;
  std::vector<MPARAM> received;
  const Receiver receiver([&](const QMSG& message) {
    received.push_back(message.mp1);
    (message.mp1 == 4 ? second : first).end();
    return 0;
  });
  for (const MPARAM n : {1, 2, 3}) EXPECT_TRUE(WinPostMsg(receiver.handle(), WM_USER, n, 0));
  EXPECT_FALSE(WinPostMsg(receiver.handle(), WM_USER, 4, 0));
  EXPECT_EQ(WinGetLastError(), PMERR_QUEUE_FULL);

  // Message 1 ends the first loop and leaves 2 and 3 queued, which makes room for 4. In the second
  // loop, 2 and 3 end the first one again, without effect, and 4 ends the second.
  first.run();
  EXPECT_THAT(received, ElementsAre(1));
  EXPECT_TRUE(WinPostMsg(receiver.handle(), WM_USER, 4, 0));
  second.run();
  EXPECT_THAT(received, ElementsAre(1, 2, 3, 4));
}

TEST(Messages, AQueueThatIsNeverEmptyStillLetsInputIn) {
  const MessageQueue queue;
  const Receiver receiver(
      [](const QMSG& message) { return WinPostMsg(message.hwnd, WM_USER, 0, 0); });
  WinPostMsg(receiver.handle(), WM_USER, 0, 0);
  // The handler posts a new message for each one it gets, so this timer fires only if the loop
  // turns to other events between messages. Otherwise the test hangs.
  QTimer::singleShot(0, host::quit_loops);
  host::Loop().run();
}

TEST(Messages, AStaleHandleNamesNoNewerWindow) {
  const MessageQueue queue;
  // The temporary window is gone after this statement, and the next may take its slot with a new
  // serial number. An answer of 1 below would betray a mix-up.
  const HWND stale = Receiver(ignore).handle();
  const Receiver newer([](const QMSG&) { return 1; });
  for (const HWND window : {stale, HWND{0}, HWND_DESKTOP}) {
    EXPECT_FALSE(WinPostMsg(window, WM_USER, 0, 0));
    EXPECT_EQ(WinGetLastError(), PMERR_INVALID_HWND);
    EXPECT_EQ(WinSendMsg(window, WM_USER, 0, 0), 0);
  }
}

// Answers with one more than the window in mp1 does, and dies of WM_CLOSE.
PIECE(asks_back) {
  const MessageQueue queue;
  const Receiver receiver([](const QMSG& message) {
    // No destructor runs, so the window and queue stay registered and the sender has to notice the
    // death of the process.
    if (message.msg == WM_CLOSE) raise(SIGKILL);
    return WinSendMsg(static_cast<HWND>(message.mp1), WM_USER, 0, 0) + 1;
  });
  parent.send(receiver.handle());
  host::Loop().run();
}

TEST(Messages, ASenderServesWhatIsSentToItAndOutlivesTheReceiver) {
  const MessageQueue queue;
  const Receiver own([](const QMSG&) { return 41; });
  support::Process other(asks_back);
  const auto window = static_cast<HWND>(other.receive());
  // The child sends to own before it answers, and this thread serves that while it waits: 41 + 1 =
  // 42.
  EXPECT_EQ(WinSendMsg(window, WM_USER, own.handle(), 0), 42);

  EXPECT_EQ(WinSendMsg(window, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(other.wait(), 128 + SIGKILL);
  EXPECT_FALSE(WinPostMsg(window, WM_USER, 0, 0));
}

TEST(Messages, ASenderIsReleasedWhenTheWindowGoes) {
  const MessageQueue queue;
  std::future<MRESULT> answer;
  std::optional<Receiver> receiver([&](const QMSG&) {
    // Still serving the message, but the sender does not wait for that.
    auto& waiting = answer;
    // Wakes the sender, which gets 0 and not the 1 returned below. The closure goes with the
    // receiver, so nothing it captured may be used from here on.
    receiver.reset();
    EXPECT_EQ(waiting.get(), 0);
    host::quit_loops();
    return 1;
  });
  answer = std::async(std::launch::async, WinSendMsg, receiver->handle(), WM_USER, 0, 0);
  host::Loop().run();
}

PIECE(wants_windows) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageQueue().queue, 0);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "text", "caption", 0, MB_OK), MBID_ERROR);
  // The pattern covers the whole output, so two failed calls may print just one line between them.
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::MatchesRegex("[^\n]*: cannot open the display\n"));
}

TEST(Display, ItsLackIsToldInOneLine) {
  unsetenv("QT_QPA_PLATFORM");
  EXPECT_EQ(support::Process(wants_windows).wait(), 0);
  setenv("DISPLAY", "unix:59000", 1);
  setenv("WAYLAND_DISPLAY", "wayland-9", 1);
  EXPECT_EQ(support::Process(wants_windows).wait(), 0);
}

TEST(Characters, ASecondByteIsNotTakenForAFirstOrForABackslash) {
  support::write_file(support::root() / "machine.conf", "codepage=932\n");
  // In code page 932, 81 and 95 begin a character of two bytes. The characters start at 0, 1 and
  // 3, the second of them ends in a backslash byte, and the lone 81 at 5 counts as one byte.
  const char* text = "A\x81\x81\x95\\\x81";
  const std::vector<int> starts = {0, 1, 3, 5, 6};
  for (std::size_t n = 1; n < starts.size(); ++n) {
    EXPECT_EQ(WinNextChar(0, 0, 0, text + starts[n - 1]) - text, starts[n]);
    EXPECT_EQ(WinPrevChar(0, 0, 0, text, text + starts[n]) - text, starts[n - 1]);
  }
  // At either end of the text the pointer stays where it is.
  EXPECT_EQ(WinNextChar(0, 0, 0, text + 6), text + 6);
  EXPECT_EQ(WinPrevChar(0, 0, 0, text, text), text);
}

}  // namespace
