#include <gmock/gmock.h>
#include <sys/resource.h>

#include <thread>

#include "attached.h"
#include "base/text.h"
#include "profile/profile.h"
#include "support/process.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLinesPerPage = 63;

fs::path spool() { return support::root() / "spool"; }

// Each page ends in a form feed.
std::string text_of(const char* job, const char* option = "-raw") {
  return support::run({"pdftotext", option, spool() / job, "-"}).output;
}

class Printing : public Attached {
 protected:
  void SetUp() override {
    Attached::SetUp();
    ASSERT_EQ(co_print_open_dc(&device_, &printer_), 0U);
  }

  u32 start(const char* name) { return co_print_startdoc(device_, &space_, name); }
  u32 print(std::string_view run) { return co_print_data(device_, space_, run.data(), run.size()); }
  u32 end() { return co_print_enddoc(device_, space_); }

  void end_lines(int count) {
    for (int line = 0; line < count; ++line) EXPECT_EQ(co_print_crlf(device_), 0U);
  }

  CO_PRINT_INFO printer_{};
  HDC device_ = 0;
  HPS space_ = 0;
};

TEST_F(Printing, ThreePagesComeBackWithEachLineOnItsPage) {
  std::string expected;
  std::thread([&] {
    ASSERT_EQ(start("Report"), 0U);
    for (int line = 1; line <= 2 * kLinesPerPage + 5; ++line) {
      EXPECT_EQ(print("Caf\x82 office\tli"), 0U);
      EXPECT_EQ(print(text::format("ne %d", line)), 0U);
      end_lines(1);
      expected += text::format("Café office line %d\n", line);
      if (line % kLinesPerPage == 0) expected += '\f';
    }
    EXPECT_TRUE(fs::is_empty(spool()));
    EXPECT_EQ(end(), 0U);
  }).join();

  EXPECT_EQ(co_print_close_dc(device_), 0U);
  EXPECT_EQ(text_of("Report.pdf"), expected + '\f');
}

TEST_F(Printing, JobEndsWithItsLastUsedPageAndOverwritesNoOther) {
  const struct {
    int lines_ended;
    const char* rest;
    const char* file;
    const char* text;
  } jobs[] = {
      {kLinesPerPage, "", "_..-x.pdf", "first\n\f"},
      {kLinesPerPage, "unended", "_..-x (2).pdf", "first\n\funended\n\f"},
      {2 * kLinesPerPage, "third", "_..-x (3).pdf", "first\n\f\fthird\n\f"},
  };
  for (const auto& job : jobs) {
    ASSERT_EQ(start("../x"), 0U);
    print("first");
    end_lines(job.lines_ended);
    print(job.rest);
    EXPECT_EQ(end(), 0U);
  }
  for (const auto& job : jobs) EXPECT_EQ(text_of(job.file), job.text);
}

TEST_F(Printing, FullLineRunsFromMarginToMarginWhateverItsLetters) {
  i32 width = 0;
  ASSERT_EQ(co_print_chars_per_line(device_, &width), 0U);
  EXPECT_EQ(width, 72);
  ASSERT_EQ(start(nullptr), 0U);
  for (const char letter : {'i', 'W'}) {
    print(std::string(width - 2, letter) + " |");
    end_lines(1);
  }
  ASSERT_EQ(end(), 0U);

  // In points: a margin of 36 and 71 cells of 7.2.
  EXPECT_THAT(text_of("Document.pdf", "-bbox"),
              testing::ContainsRegex(R"((xMin="547\.[0-4][^>]*>\|<.*){2})"));
}

TEST_F(Printing, RecordRemembersTheQueueThatANewOneCannotFind) {
  EXPECT_STREQ(printer_.queue_name, "PDF");
  EXPECT_STREQ(printer_.driver_name, "PDFWRITE");
  for (const char* entry : {static_cast<const char*>(nullptr), "LPT9;"}) {
    ASSERT_TRUE(PrfWriteProfileData(HINI_SYSTEMPROFILE, "PM_SPOOLER", "QUEUE", entry, 6));
    CO_PRINT_INFO fresh{};
    EXPECT_EQ(co_print_open_dc(&device_, &fresh), CO_PRINT_FAILED);
    EXPECT_EQ(fresh.set_up, 0U);
    EXPECT_EQ(co_print_open_dc(&device_, &printer_), 0U);
  }
  EXPECT_THAT(trace(), testing::HasSubstr("  ERROR 2.SPLQUERYQUEUE I4 2150"));
  EXPECT_EQ(co_release_mem(printer_.driver_data), 0);
}

TEST_F(Printing, PageTooSmallForALineFailsTheStart) {
  printer_.driver_data->cy = 99;
  ASSERT_EQ(co_print_open_dc(&device_, &printer_), 0U);
  EXPECT_EQ(start("Tiny"), CO_PRINT_FAILED);
  EXPECT_EQ(print("text"), CO_PRINT_FAILED);
  EXPECT_EQ(co_print_close_dc(device_), 0U);

  EXPECT_EQ(start("Closed"), CO_PRINT_FAILED);
  EXPECT_EQ(space_, 0U);
  EXPECT_EQ(co_print_close_dc(device_), CO_PRINT_FAILED);
}

TEST_F(Printing, JobThatFailsOrIsDroppedLeavesNoFile) {
  ASSERT_EQ(start("Dropped"), 0U);
  print("text");
  EXPECT_EQ(co_print_close_dc(device_), 0U);
  EXPECT_EQ(end(), CO_PRINT_FAILED);
  ASSERT_TRUE(fs::remove(spool()));

  support::write_file(spool(), "not a folder");
  ASSERT_EQ(co_print_open_dc(&device_, &printer_), 0U);
  ASSERT_EQ(start("Unwritable"), 0U);
  EXPECT_EQ(end(), CO_PRINT_FAILED);

  fs::remove(spool());
  fs::create_directory(spool());
  ASSERT_EQ(start("Too large"), 0U);
  print("text");
  const rlimit small = {1000, RLIM_INFINITY};
  std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_EQ(end(), CO_PRINT_FAILED);
  EXPECT_TRUE(fs::is_empty(spool()));
}

}  // namespace
