#include <filesystem>
#include <sstream>

#include "attached.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

TEST(Library, ExportsOnlyItsOwnFunctions) {
  const support::Outcome listing =
      support::run({"nm", "--dynamic", "--defined-only", "--format=just-symbols",
                    support::build_dir() / "bin/KVXUTIL.DLL"});
  ASSERT_THAT(listing.output, HasSubstr("co_util_version"));
  std::istringstream names(listing.output);
  for (std::string name; names >> name;) {
    EXPECT_THAT(name, testing::ContainsRegex("^(co_|list_|pool_|gbm_|Frm)"));
  }
}

TEST(Strings, ABoundedCopyPadsButDoesNotTerminate) {
  char field[] = "......";
  co_strncpy(field, "abc", 5);
  EXPECT_EQ(std::string(field, 6), std::string("abc\0\0.", 6));
  co_strncpy(field, "uvwxyz", 2);
  co_strcat(field, "de");
  EXPECT_STREQ(field, "uvcde");
}

TEST(Characters, AreSingleBytesInTheDefaultCodePage) {
  EXPECT_THAT(init_dbcs(), testing::Each(0));
  EXPECT_EQ(co_get_nth_char("\x81\x40\x41", 1), 0x4000);
  EXPECT_EQ(co_get_nth_char("A", 9), 0);
}

TEST(Characters, AreDoubleBytesOnceTheProcessHasAsked) {
  configure_machine("codepage=932");
  EXPECT_EQ(co_get_nth_char("\x81\x40\x41", 0), 0x8100);

  const std::vector<u32> lead_bytes = init_dbcs();
  for (const int byte : {0x81, 0x9F, 0xE0, 0xFC}) EXPECT_EQ(lead_bytes[byte], 1) << byte;
  for (const int byte : {0x00, 0x80, 0xA0, 0xFD}) EXPECT_EQ(lead_bytes[byte], 0) << byte;
  EXPECT_EQ(co_get_nth_char("\x81\x40\x41", 0), 0x8140);
  EXPECT_EQ(co_get_nth_char("\x81\x40\x41", 1), 0x4100);
  EXPECT_EQ(co_get_nth_char("\x81", 1), 0);
}

struct Programs : Attached {
  void SetUp() override {
    Attached::SetUp();
    support::write_file("NOTE.EXE", "#!/bin/sh\necho \"$#:$*\" >note.tmp; mv note.tmp note\n");
    fs::permissions("NOTE.EXE", fs::perms::owner_all);
  }

  static std::string arguments_noted() {
    support::eventually([] { return fs::exists("note"); });
    std::string noted = support::read_file("note");
    fs::remove("note");
    return noted;
  }
};

TEST_F(Programs, StartWithTheirArguments) {
  const char* arguments[] = {"A", "BC", nullptr};
  EXPECT_EQ(co_exec_asynch("NOTE.EXE", arguments), CO_EXEC_OK);
  EXPECT_EQ(arguments_noted(), "2:A BC\n");
  EXPECT_EQ(co_exec_asynch("NOTE.EXE", &arguments[2]), CO_EXEC_OK);
  EXPECT_EQ(arguments_noted(), "0:\n");

  PID process = 0;
  EXPECT_EQ(co_start_program("NOTE.EXE", "one two", &process), 0);
  EXPECT_NE(process, 0);
  EXPECT_EQ(arguments_noted(), "2:one two\n");
}

TEST_F(Programs, FailuresAreTold) {
  const char* none[] = {nullptr};
  PID process = 0;
  EXPECT_EQ(co_start_program("NONE.EXE", nullptr, &process), -1);
  EXPECT_THAT(trace(), HasSubstr("  ERROR failed to start STR NONE.EXE"));
  EXPECT_EQ(co_exec_asynch("NONE.EXE", none), CO_EXEC_FAILED);
  exhaust_heap();
  EXPECT_EQ(co_exec_asynch("NOTE.EXE", none), CO_EXEC_NO_MEMORY);
}

using Services = Attached;

TEST_F(Services, HeapBlocksAreReleasedOnce) {
  void* block = nullptr;
  ASSERT_EQ(co_alloc_mem(&block, 10), 0);
  void* kept = block;
  EXPECT_EQ(co_alloc_mem(&kept, 1 << 30), -1);
  EXPECT_EQ(kept, block);
  EXPECT_EQ(co_release_mem(block), 0);
  EXPECT_EQ(co_release_mem(block), -1);
  EXPECT_THAT(trace(), HasSubstr("co_alloc_mem-> ENTER"));
}

}  // namespace
