// Code page 932, in which the second byte of a character may equal a backslash, a caret or a
// letter.

#include "config/databases.h"
#include "config/module_list.h"
#include "installer.h"
#include "kvxutil.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;
using support::write_file;
using testing::AllOf;
using testing::HasSubstr;

// The second bytes are 0x5C, 0x5E and 0x6E. Code that goes byte by byte would take them for a path
// separator, an escape and a small letter n.
const std::string kLikeBackslash = "\x95\\";  // 表
const std::string kLikeCaret = "\x83^";       // タ
const std::string kLikeLetter = "\x83n";      // ハ

class DoubleByte : public Installer {
 protected:
  void SetUp() override {
    // The country and code page must be in place before the base class starts the libraries.
    write_file(support::root() / "machine.conf", "country=81\ncodepage=932\n");
    Installer::SetUp();
    u32 lead_bytes[CO_LEAD_BYTE_ENTRIES];
    co_init_dbcs(0, lead_bytes, &glb_dbcs, &glb_country, &glb_hab);
  }
};

TEST_F(DoubleByte, NamesOfFilesAndDirectoriesStayWhole) {
  // Files are named in UTF-8 on disk and in code page 932 in commands, so finding them also proves
  // the conversion.
  write_file("SOURCE/表.TXT", "a");
  fs::create_directory("表");
  glb_target_dir = "C:\\" + kLikeBackslash;
  EXPECT_EQ(run("COPY $SOURCE\\" + kLikeBackslash + ".* $DEST 1"), INST_OK);
  EXPECT_EQ(read_file("表/表.TXT"), "a");

  ASSERT_EQ(support::run({KVX_CMAKE, "-E", "env", "LC_ALL=C.UTF-8", KVX_CMAKE, "-E", "tar", "cf",
                          "A.ZIP", "--format=zip", "表/表.TXT"})
                .exit_code,
            0);
  EXPECT_EQ(run("UNPACK C:\\A.ZIP $DEST\\" + kLikeBackslash + "\\ 1"), INST_OK);
  // The target is 表, the command adds 表, and the archive holds 表/表.TXT, which makes three
  // directories and the file.
  EXPECT_EQ(read_file("表/表/表/表.TXT"), "a");
}

TEST_F(DoubleByte, TitlesAndSettingsStayWhole) {
  fs::create_directory("タ;タ");
  // The bytes ^; in the middle look like an escaped semicolon, but the caret belongs to the
  // character and the semicolon still needs its escape.
  glb_target_dir = "C:\\" + kLikeCaret + ';' + kLikeCaret;
  // Read by bytes, the end of this title would be \n and turn into a line break.
  run("SHELL " + kLikeBackslash + "n");
  run("PROGRAM C:\\T.EXE " + kLikeCaret + "^ PARAMETERS=" + kLikeCaret);
  EXPECT_THAT(read_file(support::root() / "desktop/表n/タ^.desktop"),
              AllOf(HasSubstr("/T.EXE\" \"タ\"\n"), HasSubstr("/タ;タ\n")));
}

TEST_F(DoubleByte, AModuleListLineEndsInAWholeCharacter) {
  const std::string text(253, 't');
  // The description is 253 + 2 + 2 = 257 bytes long. A limit of 254 would split the first
  // character and 256 the second, so each is left out whole. With 259, two bytes remain for the
  // start of the suffix.
  const config_element element{.description = text + kLikeLetter + kLikeLetter};
  EXPECT_EQ(cfg_list_line(element, false, "", 254), text);
  EXPECT_EQ(cfg_list_line(element, false, "", 256), text + kLikeLetter);
  EXPECT_EQ(cfg_list_line(element, true, " (enabled)", 259), element.description + " (");
}

TEST_F(DoubleByte, OnlyLettersOfAModuleNameBecomeCapitals) {
  // If its second byte were raised from n to N, the last character would become a different one.
  std::string name = "kvxlsm" + kLikeLetter;
  EXPECT_EQ(write_dll_name(name, kLinkModule), INST_OK);
  EXPECT_EQ(name, "KVXLSM" + kLikeLetter);
}

}  // namespace
