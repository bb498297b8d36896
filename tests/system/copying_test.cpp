// The copy dialog, and everything that can interrupt the copying.

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cp/files.h"
#include "system/fixture.h"

namespace {

// Keeps whoever opens a file waiting, so that a test can act in the middle of the copying.
class HeldFile {
 public:
  explicit HeldFile(const fs::path& path) : file_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    // Opening the leased file makes the kernel send SIGIO to the holder, which by default would
    // end the test.
    std::signal(SIGIO, SIG_IGN);
    // A write lease is granted only while nobody else has the file open. It makes another
    // process's open block until the lease is given up or the kernel's lease-break time runs out.
    EXPECT_EQ(fcntl(file_, F_SETLEASE, F_WRLCK), 0);
  }
  ~HeldFile() { release(); }

  void await_reader() const {
    // Once an open is waiting, F_GETLEASE reports the type that the lease must change to, no
    // longer F_WRLCK.
    ASSERT_TRUE(support::eventually([this] { return fcntl(file_, F_GETLEASE) != F_WRLCK; }));
  }
  // Closing drops the lease and lets the waiting open go on. After the exchange a second call,
  // such as the destructor's, only tries to close -1.
  void release() { close(std::exchange(file_, -1)); }

 private:
  int file_;
};

// Holds one thread of another process still, as a window thread stands while it is busy elsewhere;
// the process's other threads run on.
class StoppedThread {
 public:
  explicit StoppedThread(int thread) : thread_(thread) {
    int status = 0;
    // PTRACE_SEIZE attaches without stopping, so the interrupt must follow, and waitpid returns
    // once the thread stands still.
    EXPECT_EQ(ptrace(PTRACE_SEIZE, thread, 0, 0), 0);
    EXPECT_EQ(ptrace(PTRACE_INTERRUPT, thread, 0, 0), 0);
    EXPECT_EQ(waitpid(thread, &status, __WALL), thread);
  }
  ~StoppedThread() { ptrace(PTRACE_DETACH, thread_, 0, 0); }
  StoppedThread(const StoppedThread&) = delete;
  StoppedThread& operator=(const StoppedThread&) = delete;

 private:
  int thread_;
};

class Copying : public System {
 protected:
  static constexpr char kCopyAll[] = "COPY $SOURCE\\DATA\\*.* C:\\ORV\\ 1";

  Copying() {
    // Each file holds its own name, so copied() shows which ones arrived: "AB" means that C did
    // not.
    for (const char* name : {"A", "B", "C"}) write_file(source() / "DATA" / name, name);
    held_.emplace(source() / "DATA" / "B");
  }

  // Presses Install, and gives the copy dialog once the copying has come to a halt at file B.
  Window copy_up_to_b(Installer& installer) {
    installer.install();
    held_->await_reader();
    return dialog("Copy Progress");
  }

  static std::string copied() {
    return read_file("ORV/A") + read_file("ORV/B") + read_file("ORV/C");
  }

  // Filled in the constructor's body, since B must be written and closed before it can be leased.
  std::optional<HeldFile> held_;
};

TEST_F(Copying, StopInstallEndsTheRunAfterThePresentFile) {
  Installer installer = start({kCopyAll});
  copy_up_to_b(installer).press("alt+s");
  installer.box(2075).answer("alt+n");
  // After the first answer, no, the dialog is still there, and closing it asks the same question.
  const Window progress = dialog("Copy Progress").press("alt+F4");
  installer.box(2075).answer("alt+y");
  progress.await_end();
  // B was already being opened, so it is still copied, and the run stops before C.
  held_->release();
  installer.box(2069).answer("Return");
  EXPECT_EQ(installer.wait(), 1);
  EXPECT_EQ(copied(), "AB");
}

TEST_F(Copying, TheFilesAreCopiedWhileTheWindowsCannotKeepUp) {
  Installer installer = start({kCopyAll});
  copy_up_to_b(installer);
  {
    const StoppedThread windows(installer.pid());  // the main thread runs the windows
    held_->release();
    EXPECT_TRUE(support::eventually([] { return copied() == "ABC"; }));
  }
  // Every byte reaches the dialog once the window thread goes on.
  for (int bytes = 0; bytes < 3;) {
    // The three one-byte files may be reported together or apart, so the counts are added up to 3.
    // The number starts at the fifth character.
    bytes += std::stoi(installer.await_trace("Bytes copied").substr(4));
  }
  installer.box(2082).answer("Return");
  EXPECT_EQ(installer.wait(), 0);
}

TEST_F(Copying, TheScriptDoesNotPassTheCopyingWhileTheUserIsAskedToStop) {
  Installer installer = start({kCopyAll, "PERSONAL"});
  copy_up_to_b(installer).press("alt+s");
  const Window question = installer.box(2075);
  held_->release();
  // The answer waits for this trace, so that the request arrives while the question is still open.
  installer.await_trace("Request held back");
  question.answer("alt+y");
  installer.box(2069).answer("Return");
  EXPECT_EQ(installer.wait(), 1);
}

TEST_F(Copying, AClosedDialogComesBackForTheNextDiskette) {
  write_file(drive_c() / "DISK2" / "KVXINST.NUM", " 2 of 2");
  write_file(drive_c() / "DISK2" / "D", "D");
  driver::write_source(source(), {kCopyAll, "COPY $SOURCE\\D C:\\ORV\\ 2"});
  driver::insert_diskette(source());
  Installer installer(kvxinst(), source());

  copy_up_to_b(installer).answer("alt+c");
  held_->release();
  const Window prompt = installer.diskette_prompt(2);
  driver::insert_diskette(drive_c() / "DISK2");
  prompt.answer("Return");
  installer.box(2082).answer("Return");
  EXPECT_EQ(installer.wait(), 0);
  EXPECT_EQ(copied() + read_file("ORV/D"), "ABCD");
}

TEST_F(Copying, StopInstallEndsTheWaitForADiskette) {
  // The file is asked for on diskette 2, so the prompt comes before anything is copied, and the
  // lease on B plays no part.
  Installer installer = start({"SOURCE_TYPE DISKETTE", "COPY $SOURCE\\DATA\\A C:\\ORV\\ 2"});
  installer.install();
  installer.diskette_prompt(2).press("alt+s");
  installer.box(2075).answer("alt+y");
  EXPECT_EQ(installer.wait(), 1);
  EXPECT_EQ(copied(), "");
}

TEST_F(Copying, ClosingTheMainWindowLetsThePresentFileFinish) {
  Installer installer = start({kCopyAll, "PERSONAL"});
  copy_up_to_b(installer).answer("alt+c");
  driver::main_window().answer("alt+F4");
  installer.await_trace("Waiting for the script thread");
  // The trace shows that closing has begun while B is held. B then completes, and C is not
  // started.
  held_->release();
  EXPECT_EQ(installer.wait(), 1);
  EXPECT_EQ(copied(), "AB");
}

TEST_F(Copying, TheRunAfterAKilledOneInstalls) {
  Installer killed = start({kCopyAll});
  const Window progress = copy_up_to_b(killed);
  killed.kill();
  progress.await_end();
  // Without this the second run would halt at B too.
  held_->release();

  Installer installer(kvxinst(), source());
  installer.install();
  installer.box(2082).answer("Return");
  EXPECT_EQ(installer.wait(), 0);
  EXPECT_EQ(copied(), "ABC");
}

TEST_F(Copying, AFileInUseIsRetriedAndAFailedOneIgnored) {
  held_->release();
  // A folder in the place of file B makes its copying fail, while A fails only until its stream is
  // closed.
  fs::create_directories("ORV/B");
  std::FILE* in_use = nullptr;
  ASSERT_EQ(cp::open_stream("C:\\ORV\\A", "wb", &in_use), NO_ERROR);
  Installer installer = start({kCopyAll});
  installer.install();

  const Window box = installer.box(2074);
  std::fclose(in_use);
  box.answer("alt+r");
  installer.box(2006).answer("alt+i");
  installer.box(2085).answer("Return");
  EXPECT_EQ(installer.wait(), 1);
  EXPECT_EQ(read_file("ORV/A") + read_file("ORV/C"), "AC");
}

}  // namespace
