/*
 * Copies small test modules into the working directory under chosen names and drives them through
 * cdm calls, to check how a database's module is found, loaded, called and let go. One of them
 * appends a line to kFile for each open, call and close that reaches it, so the tests compare that
 * file to see what was passed on and what was answered before the module.
 */
#include "fixture.h"

namespace {

class LoadedModule : public testing::Test, public User {
 protected:
  static void install(const char* library, const std::string& name) {
    // copy_file reports an error when the target exists, so an earlier copy has to go first. The
    // tests that install twice under one name depend on this.
    std::filesystem::remove(name + ".DLL");
    std::filesystem::copy_file(library, name + ".DLL");
  }

  static bool loaded(const std::string& name) {
    // The slash and the suffix pin the whole file name: /DIARY1.DLL is not found in a path that
    // ends in /DIARY11.DLL.
    return text::contains(read_file("/proc/self/maps"), "/" + name + ".DLL");
  }
};

TEST_F(LoadedModule, GetsEachCallBetweenAnOpenAndACloseUntilTheLastTerminate) {
  install(DIARY_DSM, "DIARY");
  use("DIARY");
  EXPECT_FALSE(loaded("DIARY"));
  // This second user comes and goes within the line. The module stays loaded after it because the
  // fixture's own user is still attached, and only terminate() below lets it go.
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

// The module would end the process at a null name, so a missing name must be answered before it.
TEST_F(LoadedModule, IsNeverHandedAMissingName) {
  install(DIARY_DSM, "DIARY");
  use("DIARY");
  const auto read = [&](u32 action, const char* key, const char* subkey) {
    u32 length = 0;
    return cdm_read(handle, kDb, key, subkey, action, nullptr, &length);
  };
  const auto write = [&](const char* key, const char* subkey) {
    return cdm_write(handle, kDb, key, subkey, "v", 1);
  };
  const auto remove = [&](const char* key, const char* subkey, u32 action) {
    return cdm_delete(handle, kDb, key, subkey, action);
  };
  struct Case {
    const char* call;
    CDM_RC answer;
    CDM_RC expected;
  };
  // The calls run here, while the table is being filled. With both names null the key is answered
  // first, hence CDM_KEY_NOT_FOUND.
  const Case cases[] = {
      {"read data, null key", read(CDM_DATA, nullptr, "s"), CDM_KEY_NOT_FOUND},
      {"read data, null subkey", read(CDM_DATA, "k", nullptr), CDM_SUBKEY_NOT_FOUND},
      {"read data length, null names", read(CDM_DATA | CDM_LENGTH, nullptr, nullptr),
       CDM_KEY_NOT_FOUND},
      {"read subkeys, null key", read(CDM_SUBKEYS, nullptr, "s"), CDM_KEY_NOT_FOUND},
      {"write, null key", write(nullptr, "s"), CDM_KEY_NOT_FOUND},
      {"write, null subkey", write("k", nullptr), CDM_SUBKEY_NOT_FOUND},
      {"write, empty key", write("", "s"), CDM_KEY_NOT_FOUND},
      {"write, empty subkey", write("k", ""), CDM_SUBKEY_NOT_FOUND},
      {"delete subkey, null key", remove(nullptr, "s", CDM_SUBKEY), CDM_KEY_NOT_FOUND},
      {"delete subkey, null subkey", remove("k", nullptr, CDM_SUBKEY), CDM_SUBKEY_NOT_FOUND},
      {"delete key, null key", remove(nullptr, "s", CDM_KEY), CDM_KEY_NOT_FOUND},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected) << c.call;

  // Calls that need no name, or not that one, still reach the module.
  EXPECT_EQ(read(CDM_KEYS, nullptr, nullptr), CDM_KEY_NOT_FOUND);
  EXPECT_EQ(read(CDM_SUBKEYS, "k", nullptr), CDM_KEY_NOT_FOUND);
  EXPECT_EQ(remove("k", nullptr, CDM_KEY), CDM_OK);
  // The diary is compared whole, so a line from any of the eleven calls in the table would show up
  // here. A null key is written as a dash.
  EXPECT_EQ(read_file(kFile),
            "open 7 8000, read - 4, close\n"
            "open 7 8000, read k 3, close\n"
            "open 7 0, delete k 1, close\n");
}

TEST_F(LoadedModule, ThatIsMissingOrIncompleteIsTriedAgain) {
  use("small");  // not the built-in module: case counts
  EXPECT_EQ(write("k", "s", "v"), CDM_FAILED);
  EXPECT_THAT(error_log(), HasSubstr("KVX1481"));
  install(PARTIAL_DSM, "small");
  EXPECT_EQ(write("k", "s", "v"), CDM_FAILED);
  // The refused module must not stay mapped, or it could be used in place of the complete one
  // installed next under the same name.
  EXPECT_FALSE(loaded("small"));
  install(DIARY_DSM, "small");
  EXPECT_EQ(write("k", "s", "v"), CDM_OK);
}

TEST_F(LoadedModule, TableHoldsEighteen) {
  // One library under nineteen names counts as nineteen modules. Earlier ones keep their places
  // although the database has moved on to another, so number 18 still loads and number 19 is
  // refused.
  for (int number = 1; number <= 19; ++number) {
    const std::string name = text::format("DIARY%d", number);
    install(DIARY_DSM, name);
    use(name);
    EXPECT_EQ(write("k", "s", "v"), number <= 18 ? CDM_OK : CDM_FAILED);
  }
}

}  // namespace
