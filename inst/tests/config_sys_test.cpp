// The edits of CONFIG.SYS.

#include <sys/resource.h>

#include <csignal>

#include "config/machine.h"
#include "installer.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;
using support::write_file;
using testing::ElementsAre;

// One case: the text CONFIG.SYS starts with, and what CONFIG.ORV must hold once the command has
// run.
struct Edit {
  std::string before;
  std::string after;
};

class ConfigSys : public Installer {
 protected:
  // Each pair is checked for three things: the edited text goes to CONFIG.ORV, CONFIG.SYS itself
  // keeps its bytes, and the flag is set whenever the two texts differ. When they are equal the
  // flag may have either value, so a test that cares checks it afterwards.
  static void expect_edits(const std::string& command, const std::vector<Edit>& edits) {
    for (const auto& [before, after] : edits) {
      SCOPED_TRACE(before.substr(0, 80));
      write_file("CONFIG.SYS", before);
      // With the flag set a command goes on from CONFIG.ORV, so without this reset the second pair
      // would edit the result of the first instead of its own text.
      glb_config_sys_changes = false;
      EXPECT_EQ(run(command), INST_OK);
      EXPECT_EQ(read_file("CONFIG.ORV"), after);
      EXPECT_EQ(read_file("CONFIG.SYS"), before);
      EXPECT_TRUE(glb_config_sys_changes || before == after);
    }
  }

  static void choose_tablet(i32 index, i32 port, i32 mca) {
    // The handler outlives this call, so it captures the three numbers by value. It writes the
    // user's choice back through mp2, from which the command reads it after the dialog.
    user.in_dialog = [=](const void* mp2) {
      auto* tablet = static_cast<device_info*>(const_cast<void*>(mp2));
      EXPECT_STREQ(tablet->default_port, "1");
      *tablet = {index, port, mca};
    };
  }
};

TEST_F(ConfigSys, AddsTheDirectoryToEveryLibpathThatLacksIt) {
  const std::string long_path = "LIBPATH=" + std::string(5000, 'x');
  // The length is given because the text holds a NUL, at which a plain C string would end. The
  // line must come through byte for byte, with its \x1a in the middle.
  const std::string odd_line("REM \0\r\x1a\xff\n", 9);
  const std::string listed = "LIBPATH=C:\\ORV\nLIBPATH = A; C:\\ORV ;B\r\nLIBPATH=A;C:\\ORV";
  // Whole entries are compared, so C:\ORV2 and C:\ORV\X do not count as C:\ORV, while blanks round
  // an entry do no harm. Lower-case libpath is left alone. A \x1a that opens a line ends the text
  // there; one at the end of a line goes when that line is edited and stays when it is not.
  expect_edits("CONFIG $DEST",
               {
                   {"LIBPATH=A\r\n\t LIBPATH=B;\r\nlibpath=C\r\n",
                    "LIBPATH=A;C:\\ORV\r\n\t LIBPATH=B;;C:\\ORV\r\nlibpath=C\r\n"},
                   {"LIBPATH=C:\\ORV2;C:\\ORV\\X\r\n", "LIBPATH=C:\\ORV2;C:\\ORV\\X;C:\\ORV\r\n"},
                   {listed, listed},
                   {odd_line + "LIBPATH=A\nLAST", odd_line + "LIBPATH=A;C:\\ORV\r\nLAST"},
                   {long_path, long_path + ";C:\\ORV\r\n"},
                   {"LIBPATH=A\x1a", "LIBPATH=A;C:\\ORV\r\n"},
                   {"LAST\x1a", "LAST\x1a"},
                   {"A\r\n\x1aLIBPATH=A\r\n", "A\r\n"},
               });
}

TEST_F(ConfigSys, AppendsADeviceOnALineOfItsOwn) {
  const std::string line = "DEVICE=C:\\ORV\\X.SYS /A $DEST\r\n";
  // An unfinished last line is first given \r\n, and a closing \x1a is dropped, so that the device
  // never joins the text before it. Just two words after the driver are written, the second with
  // its $DEST unreplaced.
  expect_edits("DEVICED DEVICE=$DEST\\X.SYS /A $DEST /IGNORED", {{"", line},
                                                                 {"A\n", "A\n" + line},
                                                                 {"A", "A\r\n" + line},
                                                                 {"A\x1a", "A\r\n" + line},
                                                                 {line, line}});
  // The last pair already held the line, yet the flag is set: an identical line counts as
  // replaced, and without a question.
  EXPECT_TRUE(glb_config_sys_changes);
  EXPECT_THAT(user.requests, ElementsAre());
}

TEST_F(ConfigSys, AsksBeforeReplacingEachLineOfTheDevice) {
  // The driver's name is found anywhere in a line, even behind REM, so the first answer spares the
  // remark and the second replaces the real line.
  user.answers = {QMB_NO, QMB_YES};
  expect_edits("DEVICED X.SYS /NEW",
               {{"REM X.SYS\r\nX.SYS /OLD\nB", "REM X.SYS\r\nX.SYS /NEW\r\nB"}});
  EXPECT_THAT(user.requests, ElementsAre("box 2045|REM X.SYS\r\n|X.SYS /NEW\r\n",
                                         "box 2045|X.SYS /OLD\n|X.SYS /NEW\r\n"));
}

TEST_F(ConfigSys, PutsTheTabletBeforeTheMouse) {
  const std::string tablet = "DEVICE=C:\\ORV\\KVXT5001.SYS /COM=2\r\n";
  const std::string old_tablet = "DEVICE=C:\\ORV\\KVXT5001.SYS /COM=1\r\n";
  const std::string mouse = "DEVICE=C:\\OS2\\MOUSE.SYS";
  const std::string done = tablet + mouse + " TYPE=TABMOU$\r\n";
  choose_tablet(2, 2, 0);
  // A tablet line in front of the mouse is replaced, not doubled, while one behind the mouse stays
  // and a new line is put in front. Without a mouse line the tablet's own line is replaced where
  // it stands.
  expect_edits("TABLET DEVICE=$DEST 1", {
                                            {mouse + "\r\n", done},
                                            {mouse + "\n", done},
                                            {mouse, done},
                                            {tablet + mouse + "\r\n", done},
                                            {old_tablet + mouse + "\r\n", done},
                                            {mouse + "\r\n" + old_tablet, done + old_tablet},
                                            {old_tablet, tablet},
                                            {done, done},
                                        });
  // The last pair was complete beforehand, and here, unlike with DEVICED, that leaves the flag
  // clear.
  EXPECT_FALSE(glb_config_sys_changes);

  choose_tablet(1, 3, 1);
  expect_edits("TABLET D 1", {{"D\\KVXZ9302.SYS", "D\\KVXZ9302.SYS /COM=3\r\n"}});
}

TEST_F(ConfigSys, GoesOnWithoutATabletThatHasNoPlace) {
  write_file("CONFIG.SYS", "A\r\n");
  choose_tablet(0, 1, 0);
  EXPECT_EQ(run("TABLET D 1"), INST_OK);
  // With neither a mouse line nor an older tablet line there is nowhere to put the driver. The
  // user is told, the script goes on, and the temporary file is gone.
  EXPECT_THAT(user.requests, ElementsAre("dialog 707", "box 2084"));
  EXPECT_FALSE(glb_install_errors || fs::exists("TEMP.ORV") || fs::exists("CONFIG.ORV"));
}

TEST_F(ConfigSys, WritesOnlyTheDevicesThatWereChosen) {
  // The first four answers serve the loop, where each command runs twice: declining the device is
  // INST_OK and stopping is INST_STOP. The fifth is for the scanner that is written at the end.
  user.answers = {kNoTablet, IDC_STOP, kNoScanner, IDC_STOP, kScannerChosen};
  for (const char* command : {"TABLET D 1", "SCANNER D"}) {
    EXPECT_EQ(run(command), INST_OK);
    EXPECT_EQ(run(command), INST_STOP);
  }
  EXPECT_FALSE(fs::exists("CONFIG.ORV"));
  expect_edits("SCANNER DEVICE=$DEST", {{"", "DEVICE=C:\\ORV\\KVXPTVN.SYS\r\n"}});
}

TEST_F(ConfigSys, AccumulatesTheEditsOfOneRun) {
  write_file("CONFIG.SYS", "LIBPATH=A\r\n");
  // The flag is still clear, so CONFIG.ORV from before is overwritten and not read. The second
  // command then builds on the first one's result.
  write_file("CONFIG.ORV", "from another run");
  run("CONFIG B");
  run("DEVICED X");
  EXPECT_EQ(read_file("CONFIG.ORV"), "LIBPATH=A;B\r\nX\r\n");
}

TEST_F(ConfigSys, ReportsFilesThatCannotBeOpened) {
  // A directory of this name keeps the file from being opened for writing.
  fs::create_directory("CONFIG.ORV");
  EXPECT_EQ(run("CONFIG B"), INST_CONTINUE);
  fs::remove("CONFIG.ORV");
  fs::remove("CONFIG.SYS");
  user.answers = {QMB_ABORT};
  EXPECT_EQ(run("DEVICED X"), INST_STOP);

  EXPECT_THAT(user.requests, ElementsAre("box 2019|CONFIG.ORV", "box 2008"));
  EXPECT_TRUE(glb_install_errors);
  EXPECT_FALSE(glb_config_sys_changes || fs::exists("TEMP.ORV") || fs::exists("CONFIG.ORV"));
}

TEST_F(ConfigSys, KeepsEarlierEditsWhenTheDiskIsFull) {
  run("CONFIG B");
  const std::string edited = read_file("CONFIG.ORV");

  // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the write fail with an error, much as on a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  // Two spare bytes let the earlier edits be copied but not the new line, so the failure comes in
  // the middle of the work. The hard limit is kept, so the soft one can be raised again.
  const rlimit full{edited.size() + 2, before.rlim_max};
  setrlimit(RLIMIT_FSIZE, &full);
  const InstStatus status = run("DEVICED DEVICE=X.SYS");
  // Restored before the checks, since the limit holds for every file this process writes.
  setrlimit(RLIMIT_FSIZE, &before);

  EXPECT_EQ(status, INST_CONTINUE);
  EXPECT_EQ(read_file("CONFIG.ORV"), edited);
  // The flag still stands for the first command's edit, which the failed one must not take back.
  EXPECT_TRUE(glb_config_sys_changes);
  EXPECT_FALSE(fs::exists("TEMP.ORV"));
}

TEST(Machine, TellsAMicroChannelBus) {
  write_file(support::root() / "machine.conf", "bus=mca\n");
  EXPECT_EQ(query_bus_type(), kMicroChannelBus);
}

}  // namespace
