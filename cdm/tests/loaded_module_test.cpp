#include "fixture.h"

namespace {

class LoadedModule : public testing::Test, public User {
 protected:
  static void install(const char* library, const std::string& name) {
    std::filesystem::remove(name + ".DLL");
    std::filesystem::copy_file(library, name + ".DLL");
  }

  static bool loaded(const std::string& name) {
    return text::contains(read_file("/proc/self/maps"), "/" + name + ".DLL");
  }
};

TEST_F(LoadedModule, GetsEachCallBetweenAnOpenAndACloseUntilTheLastTerminate) {
  install(DIARY_DSM, "DIARY");
  use("DIARY");
  EXPECT_FALSE(loaded("DIARY"));
  EXPECT_EQ(User().write("k", "s", "value"), CDM_OK);
  EXPECT_TRUE(loaded("DIARY"));
  EXPECT_EQ(probe(CDM_DATA, "k", "t"), CDM_KEY_NOT_FOUND);
  EXPECT_EQ(remove("k", "u"), CDM_OK);
  EXPECT_EQ(read_file(kFile),
            "open 7 0, write k s value, close\n"
            "open 7 8000, read k t 8002, close\n"
            "open 7 0, delete k u 0, close\n");

  define(8, dbinfo("NOWHERE\\8.DB", "DIARY"));
  define(9, dbinfo("9.DB", "DIARY"));
  u32 length = 0;
  EXPECT_EQ(cdm_write(handle, 8, "k", "s", "", 0), CDM_BAD_FILE);
  EXPECT_EQ(cdm_write(handle, 9, "k", "s", "", 0), CDM_FILE_ERROR);
  EXPECT_EQ(cdm_read(handle, 9, "k", "s", CDM_DATA, nullptr, &length), CDM_KEY_NOT_FOUND);

  terminate();
  EXPECT_FALSE(loaded("DIARY"));
}

TEST_F(LoadedModule, ThatIsMissingOrIncompleteIsTriedAgain) {
  use("small");  // not the built-in module: case counts
  EXPECT_EQ(write("k", "s", "v"), CDM_FAILED);
  EXPECT_THAT(error_log(), HasSubstr("KVX1481"));
  install(PARTIAL_DSM, "small");
  EXPECT_EQ(write("k", "s", "v"), CDM_FAILED);
  EXPECT_FALSE(loaded("small"));
  install(DIARY_DSM, "small");
  EXPECT_EQ(write("k", "s", "v"), CDM_OK);
}

TEST_F(LoadedModule, TableHoldsEighteen) {
  for (int number = 1; number <= 19; ++number) {
    const std::string name = text::format("DIARY%d", number);
    install(DIARY_DSM, name);
    use(name);
    EXPECT_EQ(write("k", "s", "v"), number <= 18 ? CDM_OK : CDM_FAILED);
  }
}

}  // namespace
