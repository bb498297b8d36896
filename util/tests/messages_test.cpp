#include <chrono>
#include <future>

#include "attached.h"
#include "inbox.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr MPARAM kWide = 0x123456789A;

TEST(Messages, OnlyTheSecondParameterArrivesWhole) {
  const support::MessageQueue queue;
  Inbox inbox;
  EXPECT_EQ(co_send_message(inbox.handle(), 0x10000 + WM_USER, 0x10002, kWide), 2);
  EXPECT_TRUE(co_post_message(inbox.handle(), 0x10000 + WM_USER, 0x10001, kWide));
  EXPECT_THAT(inbox.take(),
              ElementsAre(IsMessage(WM_USER, 2, kWide), IsMessage(WM_USER, 1, kWide)));

  EXPECT_EQ(co_send_message(0, WM_USER, 0, 0), 1);
  EXPECT_FALSE(co_post_message(0, WM_USER, 0, 0));
}

struct FullQueue : Attached {
  void SetUp() override {
    Attached::SetUp();
    ASSERT_TRUE(WinPostMsg(inbox.handle(), WM_QUIT, 0, 0));
    ASSERT_TRUE(WinPostMsg(inbox.handle(), WM_QUIT, 0, 0));
  }

  support::MessageQueue queue{2};
  Inbox inbox;
};

TEST_F(FullQueue, APostWaitsForRoom) {
  auto posted = std::async(std::launch::async, co_post_message, inbox.handle(), WM_USER, 1, 2);
  ASSERT_TRUE(
      support::eventually([] { return trace().find("co_post_message") != std::string::npos; }));
  host::Loop().run();
  host::Loop().run();
  EXPECT_TRUE(posted.get());
  EXPECT_THAT(inbox.take(), ElementsAre(IsMessage(WM_USER, 1, 2)));
  EXPECT_EQ(error_log(), "");
}

TEST_F(FullQueue, APostGivesUpAfterFiveSecondsAndIsLogged) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(co_post_message(inbox.handle(), 0x10000 + WM_USER, 1, 7));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 5s);

  EXPECT_THAT(trace(), HasSubstr("  ERROR Post_message() failed I4 4096"));
  EXPECT_THAT(error_log(),
              testing::ContainsRegex("KVX2050: \\(utfunc[0-9]+\\).*RC1=" +
                                     std::to_string(inbox.handle()) + ",.*RC2=4096,.*Code=7,"));
}

}  // namespace
