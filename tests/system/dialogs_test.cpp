// What the dialogs accept and refuse.

#include "pm/messages.h"
#include "system/fixture.h"

namespace {

using Dialogs = System;

// Clears the field first, so the proposal or a refused text does not stay in front of the new one;
// an empty `directory` leaves the field blank. It uses press and not answer because a refused
// target leaves the dialog open, so the caller has to wait for what follows.
void enter_target(const std::string& directory) {
  dialog("Target Directory").press("ctrl+a BackSpace").type(directory).press("Return");
}

TEST_F(Dialogs, TheTargetIsCheckedUntilItIsUsable) {
  write_file("BLOCKED/WORK", "a file where a directory is needed");
  driver::write_source(source(), {"QUERY_SOURCE_DEST C:\\ORV 70000"});
  driver::insert_diskette(source());
  Installer installer(kvxinst(), source());
  installer.install();
  EXPECT_EQ(installer.await_trace("Disk space needed I4 "), "70000");

  const std::pair<std::string, u32> refused[] = {
      {"", 2010},
      {"ORV", 2011},
      {"C:ORV", 2011},
      {"C:\\CONFIG.SYS", 2011},
      {"C:\\CONFIG.SYS\\ORV\\", 2011},
      {"C:/CONFIG.SYS/ORV", 2011},
      {"C:\\CONFIG.SYS/ORV", 2011},
      {"C:\\A*B", 2011},
      {"C:\\ORV\\A?B\\C", 2011},
      {"C:\\ORV:X", 2011},
      {"C:\\" + std::string(236, 'X'), 2011},
      {"C:\\A;B", 2011},
      {"a:\\", 2097},
      {"Q:\\ORV", 2003},
      {"C:\\BLOCKED", 2007},
  };
  for (const auto& [directory, message] : refused) {
    enter_target(directory);
    installer.box(message).answer("Return");
  }
  enter_target("c:\\My Programs\\Orv\\");
  installer.box(2082).answer("Return");
  EXPECT_EQ(installer.wait(), 0);
  EXPECT_TRUE(fs::is_directory("My Programs/Orv/WORK"));
  EXPECT_TRUE(fs::is_directory("My Programs/Orv/FILES"));
  EXPECT_FALSE(fs::exists("ORV"));
  // The installer's current directory is C:\SOURCE, so a relative ORV that was accepted would have
  // turned up here.
  EXPECT_FALSE(fs::exists("SOURCE/ORV"));
}

// It would name two directories on the LIBPATH, neither of them the target.
TEST_F(Dialogs, ATargetWithASemicolonIsRefusedAlsoAsTheProposal) {
  Installer installer =
      start({"QUERY_SOURCE_DEST C:\\A;B 1", "COPY $SOURCE\\KVXINST.SCR $DEST\\ 1", "CONFIG $DEST"});
  const std::string config_sys = read_file("CONFIG.SYS");
  installer.install();
  dialog("Target Directory").press("Return");
  installer.box(2011).answer("Return");
  EXPECT_FALSE(fs::exists("A;B"));

  // The refused text is selected, so what is typed replaces it.
  dialog("Target Directory").type("C:\\ORV").answer("Return");
  dialog("CONFIG.SYS Update").answer("alt+n");
  installer.box(2081).answer("Return");
  EXPECT_EQ(installer.wait(), 0);
  EXPECT_FALSE(fs::exists("A;B"));
  EXPECT_TRUE(fs::exists("ORV/KVXINST.SCR"));
  EXPECT_EQ(read_file("CONFIG.SYS"), config_sys);
  // With the update declined by alt+n, CONFIG.SYS keeps its text and the proposed one goes to
  // CONFIG.ORV. There the new target follows a semicolon, as one more entry of a list.
  EXPECT_THAT(read_file("CONFIG.ORV"), HasSubstr(";C:\\ORV\r\n"));
}

TEST_F(Dialogs, TooLittleSpaceIsAWarning) {
  // The shift turns bytes into units of 1024, the measure in which the script's 2000000000 is
  // compared. A disk with some 2.05 million million bytes free would satisfy the script, and the
  // warning would not come.
  if (fs::space(".").available >> 10 >= 2'000'000'000) GTEST_SKIP() << "the disk is too large";
  // A database that is not empty makes C:\OLD an earlier installation, for which the box is 2002
  // and not the 2099 that C:\NEW gets.
  write_file("OLD/WORK/KVXCONF.DB", "not empty");
  Installer installer = start({"QUERY_SOURCE_DEST C:\\ORV 2000000000"});
  installer.install();
  enter_target("C:\\NEW");
  installer.box(2099).answer("Escape");
  enter_target("C:\\OLD");
  installer.box(2002).answer("Return");
  installer.box(2082).answer("Return");
  EXPECT_EQ(installer.wait(), 0);
  EXPECT_FALSE(fs::exists("NEW"));
}

TEST_F(Dialogs, ThePersonalDialogWantsAUsableNameAndAsksBeforeItStops) {
  Installer installer = start({"PERSONAL"});
  installer.install();
  dialog("Personal Configuration").press("Return");
  installer.box(4100).answer("Return");
  // DEFAULT gets the same box as an empty name. The sample tests read the chosen person's name
  // from database 2 under that very key.
  dialog("Personal Configuration").type("DEFAULT").press("Return");
  installer.box(4100).answer("Return");
  dialog("Personal Configuration").press("alt+F4");
  installer.box(2075).answer("alt+y");
  EXPECT_EQ(installer.wait(), 1);
}

TEST_F(Dialogs, TabPassesOverTheButtonsWithoutATabStop) {
  Installer installer = start({"QUERY_SOURCE_DEST C:\\ORV 1", "PERSONAL"});
  installer.install();
  dialog("Target Directory").answer("Return");
  // Round the five fields and Continue, and back to the name.
  dialog("Personal Configuration").press("Tab Tab Tab Tab Tab Tab").type("Ada").answer("Return");
  // An empty name would have brought up 4100, so this box shows that the six tabs led back to the
  // name field.
  installer.box(2082).answer("Return");
  EXPECT_EQ(installer.wait(), 0);
}

// The buttons without a tab stop are reached by the arrows from the first of their group.
TEST_F(Dialogs, ArrowKeysReachStopInstallAndHelp) {
  Installer installer = start({"QUERY_SOURCE_DEST C:\\ORV 1", "PERSONAL"});
  installer.install();
  dialog("Target Directory").press("Tab Right Return");
  installer.box(2075).answer("alt+n");
  // No Tab this time: the focus is still on Stop Install after its question was answered with no,
  // and Help is one step further. Two steps left then lead back to Continue.
  dialog("Target Directory").press("Right Return");
  Window("Install Help").answer("Escape");
  dialog("Target Directory").press("Left Left").answer("Return");

  // Its Stop Install has no mnemonic.
  dialog("Personal Configuration").press("shift+Tab Right Return");
  installer.box(2075).answer("alt+n");
  dialog("Personal Configuration").press("Right Return");
  Window("Install Help").answer("Escape");
  dialog("Personal Configuration").press("Left Return");
  installer.box(2075).answer("alt+y");
  EXPECT_EQ(installer.wait(), 1);
}

TEST_F(Dialogs, OneTabletAndAPortOfThisMachineAreChosenByMouse) {
  write_file(support::root() / "machine.conf", "bus = mca\n");
  Installer installer = start({"TABLET DEVICE=C:\\ORV 4"});
  const std::string config_sys = read_file("CONFIG.SYS");
  installer.install();

  // The first line, the second, and Continue.
  dialog("Device Configuration").click(500, 620).click(500, 568).click(150, 75);
  installer.box(2044).answer("Return");
  // Without its digit the port field is empty, which gives 2043, while the port offered at first
  // gave 2044. Port 3 is accepted here, but refused in the next test, which writes no
  // machine.conf.
  dialog("Device Configuration").press("BackSpace Return");
  installer.box(2043).answer("Return");
  dialog("Device Configuration").type("3").answer("Return");
  dialog("CONFIG.SYS Update").click(360, 130).await_end();  // No
  installer.box(2081).answer("Return");

  EXPECT_EQ(installer.wait(), 0);
  EXPECT_THAT(read_file("CONFIG.ORV"), HasSubstr("DEVICE=C:\\ORV\\KVXZ9302.SYS /COM=3\r\n"));
  EXPECT_EQ(read_file("CONFIG.SYS"), config_sys);
}

TEST_F(Dialogs, AnotherProcessMayAskForThePortDialogAndStartTheInstallation) {
  Installer installer = start({});
  const HWND window = std::stoul(installer.await_trace("Main window I4 "));
  // Called for its wait alone: the messages are posted once the window is up and has the focus.
  driver::main_window();

  // A number that the window does not know is traced and otherwise ignored; the two that follow
  // open the port dialog and start the installation. The script is empty, so the latter goes
  // straight to the closing box.
  ASSERT_TRUE(WinPostMsg(window, WM_USER + 703, 0, 0));
  installer.await_trace("WM_USER message not handled");
  ASSERT_TRUE(WinPostMsg(window, WM_USER + 708, 0, 0));
  dialog("Comport Number").type("3").press("Return");
  installer.box(2044).answer("Return");
  dialog("Comport Number").type("2").answer("Return");
  EXPECT_EQ(installer.await_trace("Comport number I4 "), "2");

  ASSERT_TRUE(WinPostMsg(window, WM_USER + 718, 0, 0));
  installer.box(2082).answer("Return");
  EXPECT_EQ(installer.wait(), 0);
}

TEST_F(Dialogs, ConfigSysIsNotReplacedWithoutABackup) {
  // A directory of this name stands in the way of the backup file, so the installer has to report
  // 2105 and leave CONFIG.SYS as it is.
  fs::create_directory("CONFIG.QBK");
  Installer installer = start({"CONFIG C:\\ORV"});
  const std::string config_sys = read_file("CONFIG.SYS");
  installer.install();
  dialog("CONFIG.SYS Update").answer("Return");
  installer.box(2105).answer("Return");
  installer.box(2081).answer("Return");
  EXPECT_EQ(installer.wait(), 0);
  EXPECT_EQ(read_file("CONFIG.SYS"), config_sys);
}

}  // namespace
