#include "attached.h"
#include "framed_program.h"
#include "inbox.h"
#include "kit/window.h"
#include "support/process.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

struct Mirroring : Attached {
  void SetUp() override {
    Attached::SetUp();
    ASSERT_EQ(FrmRegister(FRM_MARKER), NO_ERROR);
  }

  // Orders are posted, so the answer also says that all earlier posts have been handled.
  u64 order(HWND window, Order what, MPARAM detail = 0) const {
    EXPECT_TRUE(WinPostMsg(window, what, detail, 0));
    return program.receive();
  }

  // Gives the number of markers that the frame shows then.
  u64 mirror(HWND window, HWND notify) const {
    EXPECT_TRUE(FrmStartMirror(window, notify));
    return order(window, kCountMarkers);
  }

  // Gives the number of commands that have reached the frame then.
  u64 click_marker(HWND window) const {
    order(window, kClickMarker);
    return order(window, kCountCommands);
  }

  support::MessageQueue queue;
  Inbox watcher;
  Inbox rival;
  support::Process program{{support::build_dir() / "util/framed_program"}};
  const HWND frame = program.receive();
};

TEST_F(Mirroring, TheWatcherHearsOfTheMarkerOfCloseAndOfTheEnd) {
  ASSERT_EQ(mirror(frame, watcher.handle()), 1);
  EXPECT_TRUE(order(frame, kMarkerIsOnTheRight));
  EXPECT_EQ(click_marker(frame), 0);
  EXPECT_THAT(watcher.take(), ElementsAre(IsMessage(FRM_MARKER_CHOSEN, frame, 1)));

  order(frame, kClickClose);
  EXPECT_EQ(program.wait(), 0);
  EXPECT_THAT(watcher.take(),
              ElementsAre(IsMessage(FRM_FRAME_ENDING), IsMessage(FRM_FRAME_ENDING)));
  EXPECT_TRUE(FrmStopMirror(frame));
}

TEST_F(Mirroring, StoppingTakesTheMarkerAwayAndLeavesOtherFramesMirrored) {
  const HWND second = order(frame, kOpenFrame, kit::FCF_SYSMENU);
  mirror(frame, watcher.handle());
  ASSERT_EQ(mirror(second, rival.handle()), 1);
  EXPECT_FALSE(order(second, kMarkerIsOnTheRight));

  EXPECT_TRUE(FrmStopMirror(frame));
  EXPECT_FALSE(FrmStopMirror(frame));
  EXPECT_EQ(order(frame, kCountMarkers), 0);
  EXPECT_TRUE(FrmCheckMirror(frame, rival.handle()));
  click_marker(second);
  order(frame, kDestroy);
  EXPECT_THAT(rival.take(), ElementsAre(IsMessage(FRM_MARKER_CHOSEN, second, 1)));
  EXPECT_THAT(watcher.take(), IsEmpty());
}

TEST_F(Mirroring, StoppingAfterTheFramesEndStillReleasesTheHooks) {
  const HWND second = order(frame, kOpenFrame);
  mirror(second, watcher.handle());
  order(second, kDestroy);
  EXPECT_THAT(watcher.take(), ElementsAre(IsMessage(FRM_FRAME_ENDING)));
  EXPECT_TRUE(FrmStopMirror(second));

  // An input hook would swallow this registration.
  WinPostMsg(frame, WM_USER - 1, 1, watcher.handle());
  EXPECT_EQ(order(frame, kCountCommands), 1);
}

TEST_F(Mirroring, OneStopEndsAMirrorHoweverOftenItWasStarted) {
  for (const bool registered : {true, false}) {
    for (int start = 0; start < 2; ++start) {
      if (registered) {
        mirror(frame, watcher.handle());
      } else {
        EXPECT_TRUE(FrmStartMirror(frame, watcher.handle()));
      }
    }
    EXPECT_TRUE(FrmStopMirror(frame)) << registered;

    // A hook left behind would take this registration up.
    WinPostMsg(frame, WM_USER - 1, 1, watcher.handle());
    EXPECT_EQ(order(frame, kCountMarkers), 0) << registered;
    EXPECT_TRUE(FrmCheckMirror(frame, rival.handle())) << registered;
  }
}

TEST_F(Mirroring, AFrameWithAMarkerKeepsItsWatcherEvenBehindAFreedSlot) {
  const HWND earlier = order(frame, kOpenFrame);
  mirror(earlier, watcher.handle());
  mirror(frame, watcher.handle());
  FrmStopMirror(earlier);

  EXPECT_EQ(mirror(frame, rival.handle()), 1);
  EXPECT_TRUE(FrmCheckMirror(frame, watcher.handle()));
  EXPECT_FALSE(FrmCheckMirror(frame, rival.handle()));
  click_marker(frame);
  EXPECT_EQ(watcher.take().size(), 1);
}

TEST_F(Mirroring, AFrameWithoutAMarkerGoesToTheLastWatcher) {
  const HWND bare = order(frame, kOpenFrame);
  for (const auto& [window, mode] : {std::pair{bare, FRM_MARKER}, {frame, FRM_NO_MARKER}}) {
    FrmRegister(mode);
    EXPECT_EQ(mirror(window, watcher.handle()), 0);
    EXPECT_EQ(mirror(window, rival.handle()), 0);
    EXPECT_FALSE(FrmCheckMirror(window, watcher.handle()));
  }
}

TEST_F(Mirroring, StoppingDoesNotWaitForAFrameWithoutAMarker) {
  FrmRegister(FRM_NO_MARKER);
  mirror(frame, watcher.handle());
  order(frame, kHang);
  EXPECT_TRUE(FrmStopMirror(frame));
}

TEST_F(Mirroring, TheTableHoldsTwentyFrames) {
  for (int n = 0; n < 20; ++n) {
    EXPECT_EQ(mirror(order(frame, kOpenFrame, kit::FCF_MINBUTTON), watcher.handle()), 1);
  }
  EXPECT_EQ(mirror(frame, watcher.handle()), 0);
  EXPECT_THAT(trace(), HasSubstr("No free hwnd"));
  EXPECT_FALSE(FrmStopMirror(frame));
}

TEST_F(Mirroring, AProgramThatHasDiedNeitherHoldsUpNorStartsAMirror) {
  mirror(frame, watcher.handle());
  program.kill();
  EXPECT_TRUE(FrmStopMirror(frame));
  for (const HWND window : {frame, HWND{0}}) EXPECT_FALSE(FrmStartMirror(window, watcher.handle()));
  EXPECT_THAT(trace(), HasSubstr("  ERROR Input hook X4 "));
}

TEST_F(Mirroring, AFrameOutlivesItsWatcher) {
  mirror(frame, Inbox().handle());
  EXPECT_EQ(click_marker(frame), 0);
  EXPECT_THAT(trace(), HasSubstr("Post_message() failed I4 4096"));
}

}  // namespace
