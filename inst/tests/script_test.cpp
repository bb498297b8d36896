// The script's syntax, its variables, and how a run ends.

#include "installer.h"
#include "script/command_table.h"
#include "script/loader.h"
#include "script/parameters.h"

namespace {

using testing::ElementsAre;

class Script : public Installer {
 protected:
  // What a command receives for a string written like this; nothing when it is refused.
  static std::optional<std::string> parameter(const std::string& written) {
    // WRITE_OS2INI stores its last parameter in the profile, where it can be read back. c_str()
    // cuts the stored NUL off.
    if (run("WRITE_OS2INI A K " + written) == INST_OK) return profile("A", "K")->c_str();
    EXPECT_THAT(user.take_requests(), ElementsAre("box 1511"));
    return std::nullopt;
  }
};

TEST_F(Script, ReadsQuotedAndBareStrings) {
  EXPECT_EQ(parameter("one two"), "one");
  // Tabs and other blanks before the string are skipped, and what follows the closing quote is
  // ignored.
  EXPECT_EQ(parameter("\t\v\f\"one two\"three"), "one two");
  // Inside a bare string a quote and a comment sign are ordinary characters.
  EXPECT_EQ(parameter("a\"b/*"), "a\"b/*");
  for (const char* bad : {"", "\"\"", "\"open"}) EXPECT_EQ(parameter(bad), std::nullopt) << bad;

  // A line feed without a carriage return does not end the string but becomes part of it.
  EXPECT_EQ(parse_command("WRITE_OS2INI A K bare\n"), INST_OK);
  EXPECT_EQ(profile("A", "K"), with_nul("bare\n"));
}

TEST_F(Script, ReadsIntegers) {
  // A sign after a digit ends the number, so 1-2 gives 1. Nothing at all counts as 0, but a line
  // end in its place is refused. 4294967297 is 2^32 + 1, which would wrap round to 1 in 32 bits.
  const std::pair<const char*, std::optional<i32>> cases[] = {
      {"70000\r\n", 70000}, {"-5 x", -5}, {"1-2", 1}, {"+-", 0},          {"", 0},
      {"3\n", {}},          {"\r\n", {}}, {"3x", {}}, {"4294967297", {}},
  };
  for (const auto& [written, value] : cases) {
    SCOPED_TRACE(written);
    // Calls parse_command itself, since run would add a line end to each case.
    EXPECT_EQ(parse_command(std::string("QUERY_SOURCE_DEST C:\\X ") + written),
              value ? INST_OK : INST_BAD_INTEGER);
    EXPECT_THAT(user.take_requests(), ElementsAre(value ? "dialog 700" : "box 1511"));
    EXPECT_TRUE(!value || glb_space_needed_k == *value);
  }
}

TEST_F(Script, ReadsVersions) {
  EXPECT_EQ(run("INSTALL P 01/02/03"), INST_OK);
  for (const std::string bad : {"1.2.3", "1/2", "1/2/", "1//3", "1/2/3x", "1/2/3/4", ""}) {
    EXPECT_EQ(run("INSTALL P " + bad), INST_BAD_VERSION) << bad;
  }
  // The text is stored as written, zeros included, and the refused versions have not replaced it.
  EXPECT_EQ(profile("KVX_VERSION", "P"), with_nul("01/02/03"));
}

TEST_F(Script, MatchesCommandsByPrefixAndCase) {
  EXPECT_EQ(run("install a 1/1/1"), INST_OK);
  EXPECT_EQ(run("INSTALLED b 1/1/1 more"), INST_OK);
  // The command in small letters was passed over without an error, while INSTALLED was taken for
  // INSTALL.
  EXPECT_FALSE(profile("KVX_VERSION", "a"));
  EXPECT_TRUE(profile("KVX_VERSION", "b"));

  // CONFIG is a prefix of this name too, but the more specific command must win. The flag shows
  // which one ran.
  EXPECT_EQ(run("CONFIG_VSMS $DEST"), INST_OK);
  EXPECT_FALSE(glb_config_sys_changes);
  EXPECT_EQ(run("CONFIGURE $DEST"), INST_OK);
  EXPECT_TRUE(glb_config_sys_changes);
}

TEST_F(Script, ReplacesVariablesUpToTheFirstUnknownOne) {
  // A name ends where it matches, so $DESTINY is $DEST followed by INY.
  EXPECT_EQ(parameter("$BOOT:;$SOURCE;$DESTINY"), "C:;C:\\SOURCE;C:\\ORVINY");
  // $X is unknown, and after it even $DEST stays as it is.
  EXPECT_EQ(parameter("$BOOT$X$DEST"), "C$X$DEST");
  EXPECT_EQ(parameter("$dest"), "$dest");
}

TEST_F(Script, AssignsVariables) {
  // The text before the assignment is dropped, and the command receives the new value.
  EXPECT_EQ(parameter("dropped$DEST=D:\\APPS"), "D:\\APPS");
  // The right side is replaced with the old value before the variable changes.
  EXPECT_EQ(parameter("$DEST=$DEST\\SUB"), "D:\\APPS\\SUB");
  EXPECT_EQ(glb_target_dir, "D:\\APPS\\SUB");
}

TEST_F(Script, TakesADollarInADirectoryForACharacter) {
  glb_target_dir = "C:\\$DEST $(x)";
  // Text that was put in for a variable is not searched again, so a $DEST inside a directory's
  // name stays.
  EXPECT_EQ(parameter("$DEST;$BOOT"), "C:\\$DEST $(x);C");
}

TEST_F(Script, RefusesWhatDoesNotFit) {
  glb_target_dir = std::string(254, 'D');
  // 254 characters and one more fit; with two more, 256, the string is refused. A refused
  // assignment leaves its variable unchanged, and a drive takes one letter.
  EXPECT_EQ(parameter("$DEST1"), glb_target_dir + "1");
  for (const char* bad : {"$DEST12", "$SOURCE=$DEST12", "$BOOT=DE"}) {
    EXPECT_EQ(parameter(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(glb_boot_drive, "C");
  EXPECT_EQ(glb_source_dir, "C:\\SOURCE");
}

TEST_F(Script, SkipsCommentsWhateverTheirLength) {
  std::string long_comment = "/*";
  // The comment fills 254 characters, the most a command may have, and CHECK_PROGRAM Q follows on
  // the same line. A reader that cut lines at that length would run it.
  long_comment.resize(254, '-');
  EXPECT_EQ(run_script(" \t\r\n\n  /* PERSONAL\r\n" + long_comment +
                       "CHECK_PROGRAM Q 1/1/1\r\nCHECK_PROGRAM P 1/1/1\r\n\x1a\r\nPERSONAL\r\n"),
            FINISHED_SCRIPT);
  EXPECT_THAT(user.requests, ElementsAre("box 2004|P|1/1/1"));
  // Blank lines and comments count, and the \x1a on the sixth line ends the script before
  // PERSONAL.
  EXPECT_EQ(glb_line_number, 5);
  EXPECT_EQ(run_script(""), FINISHED_SCRIPT);
}

TEST_F(Script, RunsNothingOfALineTooLongToRunWhole) {
  // The words in front take 17 characters, so the line has exactly 254 without its line end.
  const std::string fits = "WRITE_OS2INI A K " + std::string(254 - 17, 'k');
  EXPECT_EQ(run_script(fits + "\r\n" + fits + "\n" + fits), FINISHED_SCRIPT);
  EXPECT_EQ(profile("A", "K"), with_nul(std::string(237, 'k')));

  // Both lines have 255 characters, one too many: 17 + 238 and 18 + 231 + 6. Cut short they would
  // still be valid commands, with a wrong value or driver name.
  const std::string too_long[] = {
      "WRITE_OS2INI A L " + std::string(238, 'l'),
      "DEVICED DEVICE=C:\\" + std::string(231, 'D') + "\\X.SYS",
  };
  for (const std::string& line : too_long) {
    SCOPED_TRACE(line.substr(0, 12));
    user.take_requests();
    // The line before has taken effect, and the one after is not reached.
    EXPECT_EQ(run_script("INSTALL P 1/1/1\r\n" + line + "\r\nINSTALL Q 1/1/1\r\n"), USER_QUIT);
    EXPECT_THAT(user.requests, ElementsAre("box 1511"));
    EXPECT_EQ(glb_line_number, 2);
  }
  EXPECT_TRUE(profile("KVX_VERSION", "P"));
  EXPECT_FALSE(profile("KVX_VERSION", "Q"));
  EXPECT_FALSE(profile("A", "L"));
  EXPECT_FALSE(glb_config_sys_changes);
}

TEST_F(Script, EndsWithoutItsFile) {
  EXPECT_EQ(run_script(), USER_QUIT);
  EXPECT_THAT(user.requests, ElementsAre("box 1502"));
}

TEST_F(Script, KeepsTheCopyDialogUpOnlyWhileCopying) {
  EXPECT_EQ(run_script("COPY C:\\NONE C:\\ 1\r\nIF_CLEAN_COPY C:\\NONE C:\\ 1\r\nPERSONAL\r\n"
                       "COPY C:\\NONE C:\\ 1\r\nSHELL \"\"\r\nPERSONAL\r\n"),
            USER_QUIT);
  // The two copies share one dialog, which closes before PERSONAL opens its own. The empty title
  // of SHELL is refused while the parameters are read, so that box comes before the dialog is
  // closed.
  EXPECT_THAT(user.requests, ElementsAre("copy dialog", "end copy", "dialog 709", "copy dialog",
                                         "box 1511", "end copy"));
}

TEST_F(Script, GoesNoFurtherOnceTheUserHasStopped) {
  user.answers = {kPersonalStopped};
  EXPECT_EQ(run_script("PERSONAL\r\nINSTALL P 1/1/1\r\n"), USER_QUIT);

  // The user stops while a dialog is open, and then while the copy dialog closes before INSTALL.
  // Either way the next command must not run.
  for (const std::string moment : {"dialog 709", "end copy"}) {
    glb_user_quit = false;
    user.during = [&](const std::string& request) { glb_user_quit = request == moment; };
    EXPECT_EQ(run_script("PERSONAL\r\nCOPY C:\\NONE C:\\ 1\r\nINSTALL P 1/1/1\r\n"), USER_QUIT);
    EXPECT_EQ(user.requests.back(), moment);
  }
  EXPECT_FALSE(profile("KVX_VERSION", "P"));
}

}  // namespace
