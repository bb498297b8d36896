#include <gmock/gmock.h>

#include <QClipboard>
#include <QGuiApplication>
#include <thread>

#include "base/text.h"
#include "cp/memory.h"
#include "kvxutil.h"
#include "pm/messages.h"
#include "support/display.h"
#include "support/sandbox.h"

namespace {

u32 put_text(const char* text, u16 type = CF_TEXT) {
  return co_put_clipboard(reinterpret_cast<std::uintptr_t>(text), type);
}

std::string pasted(const char* target = "UTF8_STRING") {
  return support::run({"xclip", "-selection", "clipboard", "-o", "-t", target}).output;
}

std::string offered() {
  return std::string(co_query_clipboard_text() ? "text" : "") +
         (co_query_clipboard_bitmap() ? "bitmap" : "");
}

PIECE(puts_shared_text) {
  void* memory = nullptr;
  ASSERT_TRUE(co_allocgivmem(0, 100, &memory, nullptr));
  text::copy({static_cast<char*>(memory), 100}, "Caf\x82\r\nau lait");
  EXPECT_EQ(put_text(static_cast<char*>(memory), 3), 0U);
  EXPECT_FALSE(cp::is_shared(memory, 1));
}

TEST(Clipboard, TextOutlivesItsProgramInTheHostsForm) {
  const support::Display display;
  EXPECT_EQ(offered(), "");
  ASSERT_EQ(support::Process(puts_shared_text).wait(), 0);
  EXPECT_EQ(pasted(), "Café\nau lait");
  EXPECT_EQ(offered(), "text");
}

TEST(Clipboard, EachPutReplacesWhatWasThereAndARefusedOneEmptiesIt) {
  const support::Display display;
  const u32 pels[] = {0x111213, 0x212223, 0x313233, 0x414243};
  const HBITMAP bitmap = GpiCreateBitmap(2, pels);
  ASSERT_EQ(co_put_clipboard(bitmap, CF_BITMAP), 0U);
  EXPECT_EQ(offered(), "bitmap");
  EXPECT_THAT(pasted("image/ppm"), testing::EndsWith("123ABC\x11\x12\x13!\"#"));

  ASSERT_EQ(put_text("text"), 0U);
  EXPECT_EQ(offered(), "text");

  EXPECT_EQ(co_put_clipboard(bitmap, CF_BITMAP), CO_CLIPBOARD_REFUSED);
  EXPECT_EQ(offered(), "");
  EXPECT_EQ(put_text(nullptr), CO_CLIPBOARD_REFUSED);
}

TEST(Clipboard, QueriesSeeWhatAnotherProgramOffers) {
  const support::Display display;
  support::write_file("data", "data");
  for (const auto& [target, seen] : {std::pair{"UTF8_STRING", "text"}, {"image/png", "bitmap"}}) {
    const support::Process other(
        {"xclip", "-quiet", "-selection", "clipboard", "-t", target, "data"},
        support::root() / "xclip.log");
    ASSERT_TRUE(support::eventually([wanted = target] {
      return pasted("TARGETS").find(std::string("\n") + wanted) != std::string::npos;
    }));
    EXPECT_EQ(offered(), seen);
  }
}

PIECE(copies_in_its_own_window) {
  std::thread([] { EXPECT_EQ(put_text("before any window"), 0U); }).join();
  ASSERT_NE(WinCreateMsgQueue(WinInitialize(0), 0), 0U);
  QGuiApplication::clipboard()->setText("copied");
  EXPECT_EQ(offered(), "text");
  EXPECT_EQ(put_text(nullptr), CO_CLIPBOARD_REFUSED);
  EXPECT_EQ(offered(), "");
}

TEST(Clipboard, WindowThreadDoesNotWaitForItself) {
  const support::Display display;
  EXPECT_EQ(support::Process(copies_in_its_own_window).wait(), 0);
}

PIECE(keeps_clipboard_open) {
  parent.send(WinOpenClipbrd());
  parent.receive();
}

TEST(Clipboard, AnotherProgramsHoldLastsUntilThatProgramEnds) {
  const support::Display display;
  ASSERT_EQ(put_text("before"), 0U);
  support::Process holder(keeps_clipboard_open);
  ASSERT_TRUE(holder.receive());

  EXPECT_EQ(put_text("during"), CO_CLIPBOARD_REFUSED);
  EXPECT_FALSE(WinCloseClipbrd());
  EXPECT_FALSE(co_query_clipboard_text());
  EXPECT_EQ(pasted(), "before");

  holder.kill();
  EXPECT_EQ(put_text("after"), 0U);
  EXPECT_EQ(pasted(), "after");
}

TEST(Clipboard, FailsCleanlyWithoutADisplay) {
  for (const char* display : {"", "/no/such/display:0"}) {
    setenv("DISPLAY", display, 1);
    EXPECT_EQ(put_text("text"), CO_CLIPBOARD_REFUSED);
    EXPECT_EQ(offered(), "");
  }
}

}  // namespace
