#include <ctime>
#include <filesystem>

#include "attached.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;
using support::write_file;

TEST(Directories, CountOnlyInTheDriveForm) {
  write_file("dir/sub/file", "");
  for (const char* path : {"C:\\", "C:\\DIR\\SUB"}) EXPECT_TRUE(co_isdir(path)) << path;
  for (const char* path : {"", "C", "C:", "DIR\\SUB", "\\DIR", "C:\\NONE", "C:\\DIR\\SUB\\FILE"}) {
    EXPECT_FALSE(co_isdir(path)) << path;
  }
}

TEST(Directories, OnlyLevelsBeforeABackslashAreMade) {
  EXPECT_TRUE(co_mkdir("C:\\NEW\\SUB\\LAST"));
  EXPECT_TRUE(co_mkdir("C:\\NEW\\SUB\\"));
  EXPECT_TRUE(fs::is_empty("NEW/SUB"));

  EXPECT_TRUE(co_mkdir("REL\\SUB\\"));
  EXPECT_FALSE(co_mkdir("REL\\SUB\\"));
  write_file("NEW/FILE", "");
  EXPECT_FALSE(co_mkdir("C:\\NEW\\FILE\\SUB\\"));
}

TEST(Directories, TheCurrentOneComesWithItsDrive) {
  char current[CO_CURR_DIR_SIZE];
  co_get_curr_dir(current);
  EXPECT_STREQ(current, "C:\\");
  fs::create_directories("A/B");
  DosSetCurrentDir("A\\B");
  co_get_curr_dir(current);
  EXPECT_STREQ(current, "C:\\A\\B");
}

TEST(Directories, ATrailByteIsNoBackslash) {
  configure_machine("country=81\ncodepage=932\n");
  init_dbcs();
  // 0x95 0x5C is the character 表.
  EXPECT_TRUE(co_mkdir("C:\\\x95\x5CX\\\x95\x5C"));
  EXPECT_TRUE(fs::is_empty("表X"));

  write_file("表X/表1", "four");
  EXPECT_EQ(co_directory_size("C:\\\x95\x5CX\\\x95\x5C*"), 4);
}

TEST(Searches, FindOnlyNormalFilesAndCloseThemselves) {
  write_file("d/a.txt", "");
  write_file("d/b.txt", "");
  fs::create_directories("d/sub.txt");
  HDIR search = HDIR_CREATE;
  EXPECT_STREQ(co_getfirst("D\\B*", &search), "b.txt");
  EXPECT_STREQ(co_getfirst("D\\*.TXT", &search), "a.txt");
  const HDIR open = search;
  EXPECT_STREQ(co_getnext(&search), "b.txt");
  EXPECT_EQ(co_getnext(&search), nullptr);
  EXPECT_NE(DosFindClose(open), NO_ERROR);
  EXPECT_EQ(co_getfirst("D\\SUB*", &search), nullptr);
}

TEST(Searches, SizesAddUpWhateverThePatternsForm) {
  const std::string long_name(200, 'd');
  for (const std::string& directory : {std::string("."), long_name}) {
    write_file(directory + "/a.dat", std::string(10, '\n'));
    write_file(directory + "/b.dat", std::string(20, 'x'));
  }
  for (const std::string& prefix : {"C:\\" + long_name + "\\", long_name + "/", {"C:"}, {}}) {
    EXPECT_EQ(co_directory_size((prefix + "*.DAT").c_str()), 30) << prefix;
  }
  EXPECT_EQ(co_directory_size("C:\\*.NIL"), 0);
}

TEST(Files, AnEmptyOneHasASizeAndAMissingOneHasNone) {
  write_file("empty", "");
  for (const auto& [name, result] : {std::pair{"EMPTY", CO_FILE_OK}, {"NONE", CO_FILE_FAILED}}) {
    u32 size = 9;
    EXPECT_EQ(co_file_size(&size, name), result);
    EXPECT_EQ(size, 0);
  }
}

PIECE(holds_target) {
  std::FILE* file = nullptr;
  ASSERT_EQ(oss_fopen(&file, "TARGET", "rb"), OSS_RC_OK);
  parent.send();
  parent.receive();
}

TEST(Files, ATargetThatAnotherProcessHoldsIsNotReplaced) {
  write_file("source", "new");
  write_file("target", "old");
  support::Process holder(holds_target);
  holder.receive();
  EXPECT_EQ(co_copy_file("TARGET", "SOURCE"), CO_FILE_IN_USE);
  EXPECT_EQ(read_file("target"), "old");

  holder.kill();
  EXPECT_EQ(co_copy_file("TARGET", "NONE"), CO_FILE_FAILED);
  EXPECT_EQ(co_copy_file("TARGET", "SOURCE"), CO_FILE_OK);
  EXPECT_EQ(read_file("target"), "new");
}

using DateTime = testing::TestWithParam<std::pair<std::string, std::string>>;

TEST_P(DateTime, IsLocalAndInTheCountrysForm) {
  configure_machine("country=" + GetParam().first);
  setenv("TZ", "EAST-2", 1);
  tzset();
  constexpr i32 kFifthOfMarch1994 = 762869229;
  char text[] = "_________________!";
  EXPECT_EQ(co_convert_time(text, kFifthOfMarch1994), GetParam().second + "!");

  const std::time_t before = std::time(nullptr);
  i32 now = 0;
  const std::string shown = co_get_date_time(text, &now);
  EXPECT_GE(now, before);
  EXPECT_EQ(shown, co_convert_time(text, now));
}

INSTANTIATE_TEST_SUITE_P(, DateTime,
                         testing::Values(std::pair{"1", "03-05-94 14:07:09"},
                                         std::pair{"41", "05.03.94 14.07.09"},
                                         std::pair{"81", "94/03/05 14:07:09"},
                                         std::pair{"9999", "03-05-94 14:07:09"}));

}  // namespace
