// The launcher, the main window, and the ways in which the installer refuses to run.

#include "cp/semaphores.h"
#include "support/reader_locks.h"
#include "system/fixture.h"

namespace {

using StartUp = System;

TEST_F(StartUp, KeysMoveTheEmphasisAndEnterPressesItsButton) {
  Installer installer = start({});
  // shift+Tab takes the emphasis to Help; from there Tab and Right lead to Cancel, as the trace
  // confirms.
  driver::main_window().press("shift+Tab Return");
  Window("Install Help").answer("Escape");
  driver::main_window().press("Tab Right Return");
  installer.await_trace("User pressed the CANCEL button");
  EXPECT_EQ(installer.wait(), 1);
}

TEST_F(StartUp, AWindowMadeTooSmallSnapsBack) {
  Installer installer = start({});
  const Window window = driver::main_window();
  // Kept to show that the window regains its height without moving its upper edge. `area` asks the
  // X server at each call, so one Window serves for before and after.
  const int top = window.area().top;
  support::run({"xdotool", "windowsize", window.id(), "100", "100"});
  installer.await_trace("Less than min canvas height");
  EXPECT_TRUE(support::eventually([&] { return window.area().height > 300; }));
  EXPECT_EQ(window.area().top, top);
  window.press("Escape");
  EXPECT_EQ(installer.wait(), 1);
}

TEST_F(StartUp, ASecondInstallerEndsAndTheFirstGoesOn) {
  Installer first = start({});
  // The first installer must be up before the second starts, or it would be open which of them is
  // refused.
  driver::main_window();
  Installer second(kvxinst(), source());
  second.box(2070).answer("Return");
  EXPECT_EQ(second.wait(), 1);

  // Both installers write to one trace file, so the first one's reader meets the second one's
  // message too. It has to be read past here, or the next box call would take 2070 for its own and
  // throw.
  first.await_trace("Message ID I4 2070");
  first.install();
  first.box(2082).answer("Return");
  EXPECT_EQ(first.wait(), 0);
}

TEST_F(StartUp, ItDoesNotRunBesideTheProduct) {
  HMTX product = 0;
  // The test itself holds the semaphore and so plays the running product.
  ASSERT_EQ(DosCreateMutexSem("\\SEM32\\KVXCAPI", &product, true), NO_ERROR);
  Installer installer = start({});
  installer.box(2073).answer("Return");
  EXPECT_EQ(installer.wait(), 1);
}

TEST_F(StartUp, MissingHelpIsOnlyReportedButAMissingScriptEndsTheRun) {
  // Starts in the root of C:, where there is neither a script nor help. Box 1506 lets the run go
  // on, 1502 ends it with 1.
  Installer installer(kvxinst(), drive_c());
  installer.box(1506).answer("Return");
  installer.install();
  installer.box(1502).answer("Return");
  EXPECT_EQ(installer.wait(), 1);
}

TEST_F(StartUp, ABadScriptLineEndsTheRunAndItsBoxHasHelp) {
  Installer installer = start({"COPY a b many"});
  installer.install();
  const Window box = installer.box(1511);
  box.press("F1");
  EXPECT_EQ(installer.await_trace("Panel identifier I4 "), "1511");
  const Window help("Install Help");
  const Window::Area page = help.area();
  const Window::Area message = box.area();
  // Help and message must stand side by side with a gap between them. A page from 0 to 400 passes
  // beside a message that begins at 401, not at 400.
  EXPECT_TRUE(page.left + page.width < message.left || message.left + message.width < page.left);
  help.answer("Escape");
  // box cannot find the message a second time, because its trace line has been read; the caption
  // and the kind of window do.
  Window("Orvanel/2 Installation", Window::kOwned).answer("Return");
  EXPECT_EQ(installer.wait(), 1);
}

TEST_F(StartUp, TheHelpFilesCopiedFromADisketteGoHoweverTheInstallerEnds) {
  driver::write_source(source(), {});
  // Makes C:\SOURCE drive A: as well, so that the installer finds itself started from a diskette.
  driver::insert_diskette(source());
  // Zero stands for no signal, and the installer is then closed with Escape. The signals end it
  // with 128 + 2 = 130 and 128 + 15 = 143.
  for (const int signal : {SIGINT, SIGTERM, 0}) {
    Installer installer(kvxinst(), source());
    driver::main_window();
    EXPECT_TRUE(fs::exists("KVXINST.HLP") && fs::exists("KVXLSM.HLP")) << signal;
    if (signal == 0) {
      driver::main_window().press("Escape");
      EXPECT_EQ(installer.wait(), 1);
    } else {
      EXPECT_EQ(installer.kill(signal), 128 + signal);
    }
    EXPECT_FALSE(fs::exists("KVXINST.HLP") || fs::exists("KVXLSM.HLP")) << signal;
  }
}

TEST_F(StartUp, ASourceDirectoryTooLongForItsVariableIsRefusedAndTraced) {
  // Directories of 254 and of 256 characters, for a buffer of 256 bytes.
  const std::pair<std::size_t, std::string> cases[] = {
      {125, "Source dir too long for $SOURCE, characters I4 257"},
      {127, "Failed to query current directory, rc I4 111"},
  };
  for (const auto& [length, reason] : cases) {
    const fs::path folder = drive_c() / std::string(128, 'S') / std::string(length, 'T');
    driver::write_source(folder, {});
    Installer installer(kvxinst(), folder);
    // An empty rest means that the line ends right after the number.
    EXPECT_EQ(installer.await_trace(reason), "");
    installer.box(2077).answer("Return");
    EXPECT_EQ(installer.wait(), 1);
  }
}

TEST_F(StartUp, AMissingServerIsShownAndLogged) {
  fs::copy(media() / "disk1", source());
  fs::remove(source() / "KVXOSSP.EXE");
  support::Process installer({"env", "-C", source(), source() / "KVXINST.EXE"});
  Window("Orvanel/2 Installation", Window::kOwned).answer("Return");
  EXPECT_EQ(installer.wait(), 1);
  // The log is looked for in the folder that was the program's current directory.
  EXPECT_THAT(read_file(source() / "KVXERROR.LOG"), HasSubstr("KVX1052"));
}

TEST_F(StartUp, TheLauncherSaysWhenTheInstallerIsMissing) {
  fs::copy(media() / "disk1", source());
  fs::remove(source() / "KVXINST.EXE");
  support::Process launcher({source() / "INSTALL.EXE"});
  Window("Orvanel/2 Installation").answer("Return");
  EXPECT_EQ(launcher.wait(), ERROR_FILE_NOT_FOUND);
}

TEST_F(StartUp, TheLauncherStartsAnInstallerThatAnotherUserLocks) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can become another user";
  fs::copy(media() / "disk1", source());
  const support::ReaderLocks locks(source() / "KVXINST.EXE");
  // Without the lock the start would succeed anyway and the test would prove nothing.
  ASSERT_TRUE(locks.holds());
  Installer installer(source() / "INSTALL.EXE", source());
  driver::main_window().press("Escape");
  // This is the launcher's own exit code: Escape ends the installer with 1 in the tests above, yet
  // 0 comes back here.
  EXPECT_EQ(installer.wait(), 0);
}

// A plain TEST without the System fixture, so no display is set up. The variable is removed as
// well, since a platform named there could take the place of a display.
TEST(WithoutADisplay, BothProgramsSaySoInOneLine) {
  for (const auto& [program, code] : {std::pair{"INSTALL.EXE", 31}, {"KVXINST.EXE", 255}}) {
    const support::Outcome outcome =
        support::run({"env", "-u", "QT_QPA_PLATFORM", support::build_dir() / "bin" / program});
    EXPECT_EQ(outcome.exit_code, code);
    EXPECT_EQ(std::ranges::count(outcome.output, '\n'), 1) << outcome.output;
  }
}

}  // namespace
