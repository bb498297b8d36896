/*
 * Checks how programs are started and modules loaded: the arguments, environment and directories
 * they get, which files a bare name may stand for, and how long a file counts as in use. Most
 * programs are small shell scripts that write what they saw to a file OUT, which the test reads
 * back, and the modules are copies of a library from the build folder. DosCopy onto an existing
 * file serves as the probe for use: it gives ERROR_SHARING_VIOLATION while the file runs or is
 * loaded and NO_ERROR afterwards.
 */
#include "cp/programs.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <csignal>

#include "cp/files.h"
#include "host/root.h"
#include "support/reader_locks.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;
using support::write_file;

// The owner's right to execute is what sets a program apart from a file made by write_file, which
// is refused with ERROR_ACCESS_DENIED.
void write_program(const fs::path& path, const std::string& content) {
  write_file(path, content);
  fs::permissions(path, fs::perms::owner_all);
}

void write_script(const fs::path& path, const std::string& commands) {
  write_program(path, "#!/bin/sh\n" + commands + "\n");
}

fs::path test_module() { return support::build_dir() / "platform/cp/libcp_test_module.so"; }

TEST(Programs, GetTheirArgumentsAsTheyAreAndGiveTheirResult) {
  // Each argument is printed in its own brackets, so that wrong splits and empty arguments show.
  write_script("Show.exe", R"(printf '[%s]' "$@" > OUT; exit 7)");
  RESULTCODES codes;
  // The block holds the program's name, a NUL and then the command line. Spaces split, quotes join
  // and vanish, so "b c"d is one argument, and "" is an empty one. $(x); arrives as text because
  // no shell reads the line, and byte 0x81 arrives as ü in UTF-8.
  ASSERT_EQ(DosExecPgm(EXEC_SYNC, "SHOW", "SHOW\0 a  \"b c\"d \"\" $(x);\x81 ", nullptr, &codes),
            NO_ERROR);
  EXPECT_EQ(codes.result, 7);
  EXPECT_EQ(read_file("OUT"), "[a][b cd][][$(x);ü]");

  u32 result = 0;
  // Here the arguments are given one by one, so nothing is split and quotes and stars are kept.
  ASSERT_EQ(cp::run_program("c:\\show.exe", {"a \"b\"", "*"}, &result), NO_ERROR);
  EXPECT_EQ(read_file("OUT"), "[a \"b\"][*]");

  write_script("DIES.EXE", "kill -9 $$");
  ASSERT_EQ(cp::run_program("DIES", {}, &result), NO_ERROR);
  // A program that a signal ended gives 128 plus its number, here 128 + 9 = 137.
  EXPECT_EQ(result, 128 + SIGKILL);
}

TEST(Programs, ThatCannotStartAreReportedAtOnce) {
  // A sound script that lacks the right to execute; JUNK.EXE has the right, but the host cannot
  // run what it holds.
  write_file("DATA.EXE", "#!/bin/sh\n");
  write_program("JUNK.EXE", "junk");
  const std::pair<const char*, APIRET> cases[] = {{"MISSING", ERROR_FILE_NOT_FOUND},
                                                  {"NO\\SUCH", ERROR_PATH_NOT_FOUND},
                                                  {"DATA", ERROR_ACCESS_DENIED},
                                                  {"JUNK", ERROR_BAD_EXE_FORMAT}};
  for (const auto& [name, expected] : cases) {
    RESULTCODES codes;
    // A background program is not waited for, so a failed start has to come back from this very
    // call.
    EXPECT_EQ(DosExecPgm(EXEC_BACKGROUND, name, nullptr, nullptr, &codes), expected) << name;
  }
}

TEST(Programs, ADetachedOneInheritsOnlyTheRootAndIsInUseUntilItEnds) {
  write_file("SOURCE", "");
  fs::copy_file("/bin/sleep", "SLEEP.EXE");
  fs::create_directory("MEDIUM");
  // The program starts while MEDIUM is the current directory, to show below that it runs in the
  // top folder of its drive instead and does not hold on to MEDIUM.
  ASSERT_EQ(DosSetCurrentDir("MEDIUM"), NO_ERROR);
  // A copy of standard input, numbered 50 or higher, that a started program would inherit unless
  // it is closed on the way.
  const int stray = fcntl(STDIN_FILENO, F_DUPFD, 50);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  // A blocked signal stays blocked across a program start, so the SIGTERM below ends the child
  // only if the start clears the mask.
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);

  RESULTCODES codes;
  // The arguments are written as two literals because "\0600" would be read as the octal escape
  // \060 and a 0.
  ASSERT_EQ(DosExecPgm(EXEC_BACKGROUND, "C:\\SLEEP",
                       "SLEEP\0"
                       "600",
                       "MARK=1\0", &codes),
            NO_ERROR);
  ASSERT_EQ(DosSetCurrentDir("\\"), NO_ERROR);
  const pid_t child = static_cast<pid_t>(codes.process);
  const fs::path proc = "/proc/" + std::to_string(child);
  EXPECT_TRUE(support::eventually([&] { return !read_file(proc / "environ").empty(); }));
  EXPECT_EQ(read_file(proc / "environ"), std::string("MARK=1") + '\0' +
                                             "KVX_ROOT=" + host::root().native() + '\0' +
                                             "KVX_DIRECTORIES=C:\\" + '\0');
  EXPECT_TRUE(fs::equivalent(proc / "cwd", support::drive_c()));
  // The child leads a session of its own, so it is cut off from the starter's terminal.
  EXPECT_EQ(getsid(child), child);
  EXPECT_EQ(fs::read_symlink(proc / "fd/1"), "/dev/null");
  EXPECT_FALSE(fs::is_symlink(proc / "fd" / std::to_string(stray)));
  EXPECT_EQ(DosCopy("SOURCE", "SLEEP.EXE", DCPY_EXISTING), ERROR_SHARING_VIOLATION);

  kill(child, SIGTERM);
  // Signal 0 only asks whether the pid exists. That holds for an ended child until it has been
  // waited for, so this also shows that somebody does so.
  EXPECT_TRUE(support::eventually([&] { return kill(child, 0) != 0; }));
  EXPECT_EQ(DosCopy("SOURCE", "SLEEP.EXE", DCPY_EXISTING), NO_ERROR);
}

TEST(Programs, ASessionRunsBesideItsStarterWithItsEnvironment) {
  // The script stays until GO appears, so the test decides how long it runs. It writes its own
  // pid, which must be the one DosStartSession gives.
  write_script("RUN.EXE", R"(echo $$ "$2" $MARK > OUT; until [ -e GO ]; do sleep 0.01; done)");
  write_file("SOURCE", "");
  setenv("MARK", "inherited", 1);
  PID process = 0;
  ASSERT_EQ(DosStartSession({"C:\\RUN.EXE", "one two"}, &process), NO_ERROR);
  const std::string expected = std::to_string(process) + " two inherited\n";
  // The script runs beside the test, so OUT may still be missing or empty at the first look.
  EXPECT_TRUE(support::eventually([&] { return read_file("OUT") == expected; }));
  EXPECT_EQ(DosCopy("SOURCE", "RUN.EXE", DCPY_EXISTING), ERROR_SHARING_VIOLATION);
  write_file("GO", "");
}

TEST(Programs, StartInTheirParentsDirectoriesUnlessAShellHasMoved) {
  fs::create_directories("DISK/SUB");
  // A: leads to DISK itself, so A:\SUB and C:\DISK\SUB are one folder. The host's working
  // directory alone cannot tell which drive is current.
  fs::create_directory_symlink(fs::absolute("DISK"), support::root() / "drives/a");
  // The output goes to a fixed place below the root, since the scripts run in different
  // directories.
  const std::string where = "exec '" +
                            (support::build_dir() / "platform/cp/cp_test_where").native() +
                            "' > \"$KVX_ROOT/OUT\"";
  write_script("STAYS.EXE", where);
  // The cd happens in the shell, which knows nothing of drives, so the directories handed down no
  // longer fit when the program starts.
  write_script("MOVES.EXE", "cd ..\n" + where);
  ASSERT_EQ(DosSetCurrentDir("A:\\SUB"), NO_ERROR);
  ASSERT_EQ(DosSetCurrentDir("C:\\DISK\\SUB"), NO_ERROR);

  const auto seen_by = [](const char* program) {
    u32 result = 0;
    EXPECT_EQ(cp::run_program(program, {}, &result), NO_ERROR);
    return read_file(support::root() / "OUT");
  };
  // Drive 3 can only come from what the parent handed down, as the folder by itself would be taken
  // for A:.
  EXPECT_EQ(seen_by("C:\\STAYS"), "drive 3, A:SUB, C:DISK\\SUB");
  // The shell moved to DISK, so the directories are worked out anew: that is the top of A:, and C:
  // starts at its top as well.
  EXPECT_EQ(seen_by("C:\\MOVES"), "drive 1, A:, C:");
  fs::remove("DISK/SUB");
  // What was handed down still holds when the folder itself is gone.
  EXPECT_EQ(seen_by("C:\\STAYS"), "drive 3, A:SUB, C:DISK\\SUB");
}

TEST(Modules, LoadByBareNameAreCountedAndShowOnlyTheirOwnEntryPoints) {
  fs::create_directory("LIB");
  fs::copy_file(test_module(), "LIB/kvxlsm1.dll");
  write_file("SOURCE", "");
  ASSERT_EQ(DosSetCurrentDir("LIB"), NO_ERROR);
  HMODULE module = 0;
  HMODULE again = 0;
  ASSERT_EQ(DosLoadModule("KVXLSM1", &module), NO_ERROR);
  // The same file by its path gives the same handle and raises the count to two. Asking for the
  // handle does not count, so one DosFreeModule leaves the module loaded and the second unloads
  // it.
  ASSERT_EQ(DosLoadModule("C:\\LIB\\KVXLSM1.DLL", &again), NO_ERROR);
  EXPECT_EQ(again, module);
  EXPECT_EQ(DosQueryModuleHandle("KVXLSM1", &again), NO_ERROR);
  EXPECT_EQ(again, module);
  EXPECT_EQ(DosFreeModule(module), NO_ERROR);

  void* address = nullptr;
  ASSERT_EQ(DosQueryProcAddr(module, "current_disk", &address), NO_ERROR);
  // The module answers 3, the drive of the test itself, so both work on the same state.
  EXPECT_EQ(reinterpret_cast<u32 (*)()>(address)(), 3);
  // malloc comes from a library that the module merely uses, so it must not pass for an entry
  // point of the module.
  EXPECT_EQ(DosQueryProcAddr(module, "malloc", &address), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(DosCopy("\\SOURCE", "KVXLSM1.DLL", DCPY_EXISTING), ERROR_SHARING_VIOLATION);

  EXPECT_EQ(DosFreeModule(module), NO_ERROR);
  EXPECT_EQ(DosFreeModule(module), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosQueryProcAddr(module, "current_disk", &address), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosQueryModuleHandle("KVXLSM1", &again), ERROR_MOD_NOT_FOUND);
  // The unloaded file is free to be replaced.
  EXPECT_EQ(DosCopy("\\SOURCE", "KVXLSM1.DLL", DCPY_EXISTING), NO_ERROR);

  // No file of this name was made here, and still it has a handle, the same by both calls.
  EXPECT_EQ(DosQueryModuleHandle("platcp", &module), NO_ERROR);
  EXPECT_EQ(DosLoadModule("platcp", &again), NO_ERROR);
  EXPECT_EQ(again, module);
}

// A library or program named without a path runs code as whoever loads or starts it, so it comes
// from the libraries' folder first, and from the current directory only when no other user could
// have put it there.
TEST(BareNames, NeverNameCodeThatAnotherUserCouldHavePut) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t kOtherUser = 65534;
  struct Folder {
    const char* name;
    mode_t folder_mode;
    mode_t file_mode;
    uid_t file_owner;
    // The result for the bare name only. A path says which file is meant, so it works from every
    // folder.
    APIRET expected;
    uid_t folder_owner = geteuid();  // who may replace or rename the file there
  };
  // MINE is the one folder where nobody else has a hand in it. The others differ from it in one
  // way each: who owns the file, who may write it, or who may add and replace names in the folder.
  // The refusal reads as if the file were not there.
  const Folder folders[] = {{"MINE", 0755, 0755, geteuid(), NO_ERROR},
                            {"SHARED", 01777, 0755, kOtherUser, ERROR_FILE_NOT_FOUND},
                            {"OPEN", 0777, 0755, geteuid(), ERROR_FILE_NOT_FOUND},
                            {"ANY", 0755, 0777, geteuid(), ERROR_FILE_NOT_FOUND},
                            {"THEIRS", 0755, 0755, kOtherUser, ERROR_FILE_NOT_FOUND},
                            {"LENT", 0755, 0755, geteuid(), ERROR_FILE_NOT_FOUND, kOtherUser}};
  for (const Folder& folder : folders) {
    fs::create_directory(folder.name);
    write_script(fs::path(folder.name) / "Peek.exe", "exit 3");
    for (const char* name : {"KVXLSM1.DLL", "platcp.dll", "Peek.exe"}) {
      const fs::path file = fs::path(folder.name) / name;
      // Peek.exe is already there as a script, so only the two libraries become copies of the
      // module.
      if (!fs::exists(file)) fs::copy_file(test_module(), file);
      ASSERT_EQ(chown(file.c_str(), folder.file_owner, folder.file_owner), 0);
      chmod(file.c_str(), folder.file_mode);
    }
    chmod(folder.name, folder.folder_mode);
    ASSERT_EQ(chown(folder.name, folder.folder_owner, folder.folder_owner), 0);
    ASSERT_EQ(DosSetCurrentDir(folder.name), NO_ERROR);

    HMODULE module = 0;
    void* address = nullptr;
    // No module is freed in this test, so from the second folder on the name must be refused
    // although a KVXLSM1 from an earlier folder is still loaded.
    EXPECT_EQ(DosLoadModule("kvxlsm1", &module), folder.expected) << folder.name;
    EXPECT_EQ(DosLoadModule("PLATCP", &module), NO_ERROR) << folder.name;
    // The platcp.dll in the folder is a copy of the test module and would have this entry point.
    // That it is missing shows that the file in the current directory was not taken, not even in
    // MINE.
    EXPECT_EQ(DosQueryProcAddr(module, "current_disk", &address), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(DosLoadModule((std::string("..\\") + folder.name + "\\KVXLSM1").c_str(), &module),
              NO_ERROR)
        << "by its path, from " << folder.name;
    RESULTCODES codes{};
    EXPECT_EQ(DosExecPgm(EXEC_SYNC, "PEEK", nullptr, nullptr, &codes), folder.expected)
        << folder.name;
    const std::string by_path = std::string("..\\") + folder.name + "\\PEEK";
    EXPECT_EQ(DosExecPgm(EXEC_SYNC, by_path.c_str(), nullptr, nullptr, &codes), NO_ERROR);
    EXPECT_EQ(codes.result, 3u) << "by its path, from " << folder.name;
    // The next folder is named relative to the one above.
    ASSERT_EQ(DosSetCurrentDir(".."), NO_ERROR);
  }
}

TEST(Modules, ThatAreMissingOrDamagedAreRefused) {
  write_file("TEXT.DLL", std::string(5000, 't'));
  // Starts as a real library but ends after 2000 bytes, so looking at the beginning of the file is
  // not enough to accept it.
  write_file("CUT.DLL", read_file(test_module()).substr(0, 2000));
  HMODULE module = 0;
  EXPECT_EQ(DosLoadModule("MISSING", &module), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosLoadModule("NO\\SUCH.DLL", &module), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosLoadModule("TEXT", &module), ERROR_BAD_EXE_FORMAT);
  EXPECT_EQ(DosLoadModule("CUT", &module), ERROR_BAD_EXE_FORMAT);
}

// A user who may only read a file can lock it, but that neither keeps others from using it nor
// makes it in use.
TEST(InUse, IsNotMarkedByAnotherUserWhoMayOnlyRead) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can become another user";
  write_file("DATA", "data");
  write_script("RUN.EXE", "exit 7");
  fs::copy_file(test_module(), "LOCKED.DLL");
  const support::ReaderLocks locks[] = {support::ReaderLocks("DATA"),
                                        support::ReaderLocks("RUN.EXE"),
                                        support::ReaderLocks("LOCKED.DLL")};
  // If a lock were missing, the rest would pass without showing anything.
  for (const support::ReaderLocks& held : locks) ASSERT_TRUE(held.holds());

  // Reading, changing and appending must all get past the other user's lock.
  for (const char* mode : {"rb", "r+b", "ab"}) {
    std::FILE* stream = nullptr;
    EXPECT_EQ(cp::open_stream("DATA", mode, &stream), NO_ERROR) << mode;
    if (stream != nullptr) std::fclose(stream);
  }
  EXPECT_EQ(DosCopy("DATA", "COPY", 0), NO_ERROR);
  RESULTCODES codes;
  EXPECT_EQ(DosExecPgm(EXEC_SYNC, "RUN", nullptr, nullptr, &codes), NO_ERROR);
  EXPECT_EQ(codes.result, 7);
  HMODULE module = 0;
  EXPECT_EQ(DosLoadModule("C:\\LOCKED", &module), NO_ERROR);
  EXPECT_EQ(DosFreeModule(module), NO_ERROR);

  // Replacing and deleting are what a file in use forbids, so these show that the locks do not
  // count as use.
  EXPECT_EQ(DosCopy("COPY", "DATA", DCPY_EXISTING), NO_ERROR);
  EXPECT_EQ(DosDelete("LOCKED.DLL"), NO_ERROR);
  std::FILE* own = nullptr;
  // The counterpart: a stream that this user opened through cp does make the file in use until it
  // is closed.
  ASSERT_EQ(cp::open_stream("RUN.EXE", "rb", &own), NO_ERROR);
  EXPECT_EQ(DosDelete("RUN.EXE"), ERROR_SHARING_VIOLATION) << "a use of the user's own counts";
  std::fclose(own);
}

}  // namespace
