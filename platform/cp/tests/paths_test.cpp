/*
 * Checks how drive paths become host paths and back, what file searches return, and which folder a
 * process accepts as its root. The path tests call the code in the test process itself and compare
 * results that small helpers have turned into strings, with errors spelled as "error 3". The root
 * tests set environment variables and then start a child that runs one of the pieces below and
 * answers over send and receive. Tests that give folders to another user are skipped unless they
 * run as root.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>

#include "cp/files.h"
#include "host/root.h"
#include "support/process.h"
#include "support/reader_locks.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using support::drive_c;
using support::write_file;
using testing::ElementsAre;

// The name below C:\ that a drive path stands for, or the error.
std::string resolved(const std::string& drive_path) {
  // ERROR_FILE_NOT_FOUND still comes with a usable path, the place where a new file would go, so
  // it is marked and not treated as a failure: C:dir\New gives "new Dir/New", while a missing
  // folder on the way gives "error 3".
  fs::path path;
  const APIRET rc = host::to_host_path(drive_path, &path);
  if (rc != NO_ERROR && rc != ERROR_FILE_NOT_FOUND) return "error " + std::to_string(rc);
  return (rc == NO_ERROR ? "" : "new ") +
         path.lexically_relative(host::root() / "drives/c").native();
}

// Drive 0 stands for the current drive and 1 for A:. The name comes back without a drive letter or
// a leading backslash, so the top of a drive is an empty string.
std::string current_dir(u32 drive) {
  char buffer[CCHMAXPATH] = "";
  EXPECT_EQ(DosQueryCurrentDir(drive, buffer, sizeof buffer), NO_ERROR);
  return buffer;
}

// A search without a match ends with ERROR_NO_MORE_FILES just as one that has run out. It leaves
// no search open, though, which is why closing it must then fail with ERROR_INVALID_HANDLE.
std::vector<std::string> found(const char* pattern) {
  std::vector<std::string> names;
  HDIR search = HDIR_CREATE;
  FILEFINDBUF3 entry;
  APIRET rc = DosFindFirst(pattern, &search, &entry);
  for (; rc == NO_ERROR; rc = DosFindNext(search, &entry)) names.emplace_back(entry.achName);
  EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
  EXPECT_EQ(DosFindClose(search), names.empty() ? ERROR_INVALID_HANDLE : NO_ERROR);
  return names;
}

// The old link is removed, not the folder it leads to, so a diskette keeps its files. The new link
// needs an absolute target, since a relative one would be looked up from the drives folder.
void insert_diskette(const fs::path& folder) {
  fs::create_directories(folder);
  fs::remove(support::root() / "drives/a");
  fs::create_directory_symlink(fs::absolute(folder), support::root() / "drives/a");
}

// Waits for the parent's word so that several children reach host::root() together. The size it
// sends back would differ from the parent's if it had read a CONFIG.SYS that was only partly
// written.
PIECE(uses_root) {
  parent.receive();
  EXPECT_EQ(host::root(), fs::canonical(support::root()));
  parent.send(support::read_file("CONFIG.SYS").size());
}

TEST(Root, IsMadeWholeByProcessesThatStartAtOnceButNeverRestoresConfigSys) {
  // A deque leaves its elements in place as it grows, so a Process never has to be moved.
  std::deque<support::Process> users;
  for (int count = 0; count < 6; ++count) users.emplace_back(uses_root);
  for (const support::Process& user : users) user.send();
  for (support::Process& user : users) {
    const u64 size = user.receive();
    EXPECT_EQ(size, fs::file_size("CONFIG.SYS"));
    EXPECT_EQ(user.wait(), 0);
  }
  EXPECT_THAT(support::read_file("CONFIG.SYS"), testing::HasSubstr("\r\nLIBPATH="));

  // The two removals must end differently: the next call of host::root() makes the spool folder
  // again, but a CONFIG.SYS that was deleted stays deleted.
  fs::remove("CONFIG.SYS");
  fs::remove(support::root() / "spool");
  EXPECT_TRUE(fs::is_directory(host::root() / "spool"));
  EXPECT_FALSE(fs::exists("CONFIG.SYS"));
}

// An empty root is how host::root() tells that it found none it may use.
PIECE(reports_root) { parent.send(host::root().empty() ? 0 : 1); }

// Where a root is looked for: the variable, its value, and the folder that the root then is.
struct RootChoice {
  const char* variable;
  fs::path value;
  // The same as value for KVX_ROOT, but orvanel below XDG_DATA_HOME and .local/share/orvanel below
  // HOME.
  fs::path folder;
};

// Leaves only the variable of the choice to decide on the root of a child.
bool root_found_by(const RootChoice& choice) {
  // All three go first, or one left from an earlier choice could decide instead. The change is
  // made in the test process, whose children inherit it, and lasts after the call.
  for (const char* variable : {"KVX_ROOT", "XDG_DATA_HOME", "HOME"}) unsetenv(variable);
  setenv(choice.variable, choice.value.c_str(), 1);
  return support::Process(reports_root).receive() != 0;
}

// The mask drops the file type and keeps the permissions with the sticky and set-id bits. A folder
// that is not there gives 0, which matches no mode expected here.
mode_t mode_of(const fs::path& folder) {
  struct stat status {};
  stat(folder.c_str(), &status);
  return status.st_mode & 07777;
}

TEST(Root, OfAnotherUserIsNeitherUsedNorTouched) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  constexpr uid_t kOtherUser = 65534;
  const fs::path base = support::root() / "users";
  const RootChoice choices[] = {{"KVX_ROOT", base / "own", base / "own"},
                                {"XDG_DATA_HOME", base / "data", base / "data/orvanel"},
                                {"HOME", base / "home", base / "home/.local/share/orvanel"}};
  for (const RootChoice& choice : choices) {
    // Each folder is tried twice, first owned by the other user and then by this one, so that
    // nothing but the owner can explain the different answers.
    fs::create_directories(choice.folder);
    ASSERT_EQ(chown(choice.folder.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_FALSE(root_found_by(choice)) << choice.variable;
    // A refusal has to come before the first part is made, so the folder must still be empty.
    EXPECT_TRUE(fs::is_empty(choice.folder)) << choice.variable;

    ASSERT_EQ(chown(choice.folder.c_str(), geteuid(), getegid()), 0);
    EXPECT_TRUE(root_found_by(choice)) << choice.variable;
    EXPECT_TRUE(fs::is_directory(choice.folder / "drives/c")) << choice.variable;
  }
}

// Another user could swap a folder of theirs, and with it the root made in it.
TEST(Root, IsNotMadeInAFolderOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  constexpr uid_t kOtherUser = 65534;
  const fs::path home = support::root() / "users/home";
  fs::create_directories(home);
  // Only the home folder belongs to the other user; the root below it does not exist yet. The test
  // runs as root, which could make it there, so a refusal must come from looking at the owner.
  ASSERT_EQ(chown(home.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_FALSE(root_found_by({"HOME", home, home / ".local/share/orvanel"}));
  EXPECT_TRUE(fs::is_empty(home));
}

TEST(Root, ThatIsMadeIsPrivateButAFolderThatIsThereKeepsItsMode) {
  const fs::path base = support::root() / "users";
  fs::create_directories(base / "home");
  fs::permissions(base / "home", fs::perms(0755));
  // With this mask a folder made in the plain way would get 0755, so 0700 shows that the mode was
  // asked for. The child inherits the mask.
  umask(022);
  const RootChoice choices[] = {{"KVX_ROOT", base / "new/root", base / "new/root"},
                                {"HOME", base / "home", base / "home/.local/share/orvanel"}};
  for (const RootChoice& choice : choices) {
    EXPECT_TRUE(root_found_by(choice)) << choice.variable;
    // Climbs from the root to just below base. For HOME that is orvanel, share and .local, which
    // were made and are 0700, and then home, which was there and keeps 0755.
    for (fs::path folder = choice.folder; folder != base; folder = folder.parent_path()) {
      EXPECT_EQ(mode_of(folder), folder == base / "home" ? 0755 : 0700) << folder;
    }
  }
}

// Another user who could write a folder that the root holds could swap a drive in it.
TEST(Root, PartsThatAreMadeCanBeWrittenByNobodyElseWhateverTheMask) {
  const fs::path root = support::root() / "users/open";
  fs::create_directories(root);
  fs::permissions(root, fs::perms(0755));
  // A mask of 0 takes nothing away, so a folder asked for with 0777 would stay open to everyone.
  // The old mask returns once the child has answered.
  const mode_t mask = umask(0);
  EXPECT_TRUE(root_found_by({"KVX_ROOT", root, root}));
  umask(mask);
  for (const char* part : {"drives", "drives/c", "desktop", "startup", "spool"}) {
    EXPECT_EQ(mode_of(root / part), 0755) << part;
  }
}

// Whether a child takes `value` for its root, and what it says on standard error.
std::pair<bool, std::string> root_named(const fs::path& value, const fs::path& said) {
  // The child is this test program again, told by --piece which piece to run, with its standard
  // error going to the file `said`.
  setenv("KVX_ROOT", value.c_str(), 1);
  support::Process child({fs::read_symlink("/proc/self/exe"), "--piece", "reports_root"}, said);
  const bool found = child.receive() != 0;
  // The file is read only after the child has ended, so that the message in it is complete.
  child.wait();
  return {found, support::read_file(said)};
}

// The mode is set after the folder is made because creating it is subject to the mask. Only the
// last folder of the path gets the mode and owner. The path is returned so that a call can stand
// inside a larger expression.
fs::path folder_with(const fs::path& path, mode_t mode, uid_t owner = geteuid()) {
  fs::create_directories(path);
  chmod(path.c_str(), mode);
  chown(path.c_str(), owner, owner);
  return path;
}

// Another user could rename or replace a folder on the way after the check, and with it the root.
TEST(Root, IsUsedOnlyWhenNoOtherUserCanChangeTheWayToIt) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  constexpr uid_t kOtherUser = 65534;
  const fs::path base = support::root() / "ways";
  // A link to a good folder, but in a place where everyone may add names.
  fs::create_directory_symlink(folder_with(base / "kept", 0700),
                               folder_with(base / "sticky", 01777) / "link");
  folder_with(base / "mine", 0700);
  // The relative target is looked up from firm, so this link leads to base/mine.
  fs::create_directory_symlink("../mine", folder_with(base / "firm", 0755) / "link");
  // The link may be made before its target exists. It sits in a folder that only the user can
  // write, but what it leads to lies below another user's folder.
  fs::create_directory_symlink(base / "theirs/root", base / "firm/astray");
  // The user owns the root and the other user owns the folder above it, which is enough to rename
  // the root away. The outer folder changes hands last and the inner one keeps its owner.
  folder_with(base / "theirs/root", 0700);
  folder_with(base / "theirs", 0755, kOtherUser);
  folder_with(base / "sticky/theirs/root", 0700);
  folder_with(base / "sticky/theirs", 0755, kOtherUser);

  // The second value is part of the message a refusal must give, or null where the root is taken
  // in silence. sticky/new passes although everyone can write in sticky, because the sticky bit
  // keeps others from renaming or removing what the user owns there. sticky/own fails because
  // there the root itself is open to others, who could add names to it.
  const std::pair<fs::path, const char*> cases[] = {
      {base / "theirs/root", "belongs to another user"},
      {folder_with(base / "open", 0777) / "root", "can be written by other users"},
      {folder_with(base / "group", 0770) / "root", "can be written by other users"},
      {folder_with(base / "wide", 0777), "can be written by other users"},
      {folder_with(base / "sticky/own", 01777), "can be written by other users"},
      {base / "sticky/theirs/root", "belongs to another user"},
      {base / "sticky/link", "is a link in a folder that other users can write"},
      {base / "firm/astray", "belongs to another user"},
      {base / "sticky/new", nullptr},
      {folder_with(base / "firm/readable", 0755), nullptr},
      {base / "firm/link", nullptr},
  };
  for (const auto& [value, refusal] : cases) {
    const auto [found, said] = root_named(value, base / "said");
    EXPECT_EQ(found, refusal == nullptr) << value;
    if (refusal == nullptr) {
      EXPECT_EQ(said, "") << value;
      continue;
    }
    EXPECT_THAT(said, testing::HasSubstr(refusal)) << value;
    // One newline means that the refusal is told once, in a single line.
    EXPECT_EQ(std::ranges::count(said, '\n'), 1) << said;
  }
  // kept is where the refused sticky/link leads, so this also shows that nothing was made through
  // a link before it was judged.
  for (const char* untouched : {"kept", "wide", "theirs/root", "sticky/own"}) {
    EXPECT_FALSE(fs::exists(base / untouched / "drives")) << untouched;
  }
  EXPECT_TRUE(fs::exists(base / "mine/drives")) << "through a link in a folder of the user's";
}

// A user who may read the root could otherwise hold the lock of its first set-up for ever.
TEST(Root, IsSetUpWhileAnotherUserLocksWhatTheyMayRead) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can become another user";
  const fs::path folder = folder_with(support::root() / "readable", 0755);
  const support::ReaderLocks locks(folder);
  // Without this the test would also pass if the other user had got no lock at all.
  ASSERT_TRUE(locks.holds());
  EXPECT_TRUE(root_named(folder, support::root() / "said").first);
  // The file shows that the set-up was carried out and not just passed over.
  EXPECT_TRUE(fs::exists(folder / "drives/c/CONFIG.SYS"));
}

TEST(Paths, AreMatchedWithoutRegardToCaseAndStayOnTheirDrive) {
  // The three names test two things: case is ignored beyond ASCII, as byte 0x84 is ä and finds Ä,
  // and names that differ only in case can share a folder. An exact spelling then wins, so twin
  // gives twin, while Twin fits neither and gives TWIN.
  write_file("Dir/Äpfel.txt", "");
  write_file("Dir/twin", "");
  write_file("Dir/TWIN", "");
  const std::pair<std::string, std::string> cases[] = {
      {"c:\\DIR\\\x84PFEL.TXT", "Dir/Äpfel.txt"},
      {"dir/./twin", "Dir/twin"},
      {"dir\\Twin", "Dir/TWIN"},
      {"\\..\\..\\dir\\\\", "Dir"},
      {"C:dir\\New", "new Dir/New"},
      {"missing\\file", "error 3"},
      {"dir\\twin\\file", "error 3"},
      {"", "error 3"},
      {"Q:\\", "error 15"},
      {"1:\\", "error 15"},
      {"a\nb", "error 123"},
      {"a*b", "error 123"},
      {std::string(CCHMAXPATH, 'x'), "error 206"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(resolved(path), expected) << path;
}

TEST(Paths, EachFileHasOneFullName) {
  write_file("Dir/Same.db", "");
  write_file("Dir/twin", "");
  write_file("Dir/TWIN", "");
  fs::create_directory_symlink("Dir", "Link");
  // The full name takes its spelling from the disk and has links followed, so any way to write a
  // path gives one name. sub is dropped together with the .. after it although it does not exist.
  // Parts with no entry on the disk keep the spelling they were given.
  const std::pair<std::string, std::string> cases[] = {
      {"c:\\DIR\\SAME.DB", "C:\\Dir\\Same.db"}, {"dir/./sub/../same.DB", "C:\\Dir\\Same.db"},
      {"link\\same.db", "C:\\Dir\\Same.db"},    {"dir\\Twin", "C:\\Dir\\TWIN"},
      {"DIR\\New.db", "C:\\Dir\\New.db"},       {"missing\\file", "C:\\missing\\file"},
  };
  for (const auto& [path, expected] : cases) {
    char name[CCHMAXPATH] = "";
    const APIRET rc = DosQueryPathInfo(path.c_str(), FIL_QUERYFULLNAME, name, sizeof name);
    EXPECT_EQ(rc == NO_ERROR ? name : "error " + std::to_string(rc), expected) << path;
  }
  char small[14];  // one byte short of C:\Dir\Same.db with its NUL
  EXPECT_EQ(DosQueryPathInfo("dir\\same.db", FIL_QUERYFULLNAME, small, sizeof small),
            ERROR_BUFFER_OVERFLOW);
}

TEST(Paths, TrailBytesAreNeitherSeparatorsNorLetters) {
  // In code page 932 a character can take two bytes, and the second may look like ASCII: 表 is 95
  // 5C, which ends in the backslash, and ア is 83 41, which ends in the letter A.
  write_file(support::root() / "machine.conf", "codepage = 932\n");
  write_file("表/ア", "");
  EXPECT_EQ(resolved("C:\\\x95\x5C\\\x83\x41"), "表/ア");
  // 61 is a small a on its own, but here it is half of ヂ. Folding it to 41 would wrongly find ア.
  EXPECT_EQ(resolved("C:\\\x95\x5C\\\x83\x61"), "new 表/ヂ");
  // A first byte with no second is not a character, so the name is invalid.
  EXPECT_EQ(resolved("C:\\\x95"), "error 123");
  // The ? stands for one character, here two bytes long.
  EXPECT_THAT(found("\x95\x5C\\?"), ElementsAre("\x83\x41"));
  EXPECT_EQ(host::to_drive_path("表/ア"), "C:\\\x95\x5C\\\x83\x41");
  // ¥ has no bytes of its own in this code page; turning it into 5C would make it a separator.
  EXPECT_EQ(host::from_utf8("¥"), std::nullopt);
}

TEST(Paths, ALargeDirectoryFollowsChangesMadeBehindItsBack) {
  // The files are made, renamed and removed straight on the host, so no Dos call takes part in the
  // changes, and yet each lookup must give the present state.
  for (int count = 0; count < 200; ++count) write_file("BIG/F" + std::to_string(count), "");
  EXPECT_EQ(resolved("BIG\\late"), "new BIG/late");
  write_file("BIG/Late", "");
  EXPECT_EQ(resolved("BIG\\late"), "BIG/Late");
  fs::rename("BIG/Late", "BIG/Moved");
  EXPECT_EQ(resolved("BIG\\late"), "new BIG/late");
  EXPECT_EQ(resolved("BIG\\moved"), "BIG/Moved");

  // More new names than the host keeps reports of.
  for (int count = 0; count < 10'000; ++count) {
    // Each round ends with the names it began with, so 20,000 renames pass without a lasting
    // change before the next new file.
    fs::rename("BIG/F0", "BIG/G0");
    fs::rename("BIG/G0", "BIG/F0");
  }
  write_file("BIG/Last", "");
  EXPECT_EQ(resolved("BIG\\last"), "BIG/Last");

  // The folder that follows has the same name but is a new one, so nothing remembered of the old
  // one may answer for it.
  fs::remove_all("BIG");
  write_file("BIG/Other", "");
  EXPECT_EQ(resolved("BIG\\other"), "BIG/Other");
}

TEST(Paths, EachDriveKeepsItsDirectoryAlsoWhenTheDisketteChanges) {
  // Sub and SUB differ in case to show that a drive keeps its directory as a name, which is
  // matched anew on the next diskette.
  write_file("one/Sub/LABEL1", "");
  write_file("two/SUB/LABEL2", "");
  insert_diskette("one");
  // This folder is C:\one\Sub and also A:\Sub. The drive whose own folder is nearest is taken, so
  // the current drive becomes A:.
  fs::current_path("one/Sub");
  EXPECT_EQ(DosQueryCurrentDisk(), 1);
  EXPECT_EQ(current_dir(0), "Sub");
  EXPECT_THAT(found("*"), ElementsAre("LABEL1"));
  // The path starts from drive_c() because the working directory is now one/Sub, where a plain
  // "two" would not be found.
  insert_diskette(drive_c() / "two");
  EXPECT_THAT(found("*"), ElementsAre("LABEL2"));

  // Sets the directory of C: while A: stays the current drive, as the query below confirms.
  EXPECT_EQ(DosSetCurrentDir("C:two"), NO_ERROR);
  // LABEL2 exists in the current directory but is a file.
  EXPECT_EQ(DosSetCurrentDir("LABEL2"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosSetDefaultDisk(2), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosSetDefaultDisk(27), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosQueryCurrentDisk(), 1);
  EXPECT_EQ(DosSetDefaultDisk(3), NO_ERROR);
  EXPECT_EQ(current_dir(0), "two");
  EXPECT_EQ(current_dir(1), "Sub");
  // One byte short of "two" with its NUL.
  char small[3];
  EXPECT_EQ(DosQueryCurrentDir(0, small, sizeof small), ERROR_BUFFER_OVERFLOW);
  // The calls above changed only the directories kept for each drive; the host's working directory
  // is still one/Sub.
  EXPECT_EQ(fs::current_path().filename(), "Sub");

  // The folder is C:\two as well, but A: leads straight to it and is preferred. Z: stands for the
  // whole host file system, so it can name what lies on no other drive. A backslash inside a host
  // name cannot be told from a separator, so such a path has no drive name.
  EXPECT_EQ(host::to_drive_path(drive_c() / "two"), "A:\\");
  EXPECT_EQ(host::to_drive_path("/no/such"), "Z:\\no\\such");
  EXPECT_EQ(host::to_drive_path("/back\\slash"), std::nullopt);
}

TEST(Paths, FullNamesFollowTheCurrentDirectoriesAndNeedNoFile) {
  write_file("Dir/x", "");
  ASSERT_EQ(DosSetCurrentDir("dir"), NO_ERROR);
  // None of these needs to exist, not even a diskette for a:x. A path without a leading backslash
  // starts from the directory of its drive, and . and .. are worked out.
  const std::pair<std::string, std::string> cases[] = {{"new.log", "C:\\Dir\\new.log"},
                                                       {"..\\Up", "C:\\Up"},
                                                       {"\\a\\.\\b", "C:\\a\\b"},
                                                       {"a:x", "A:\\x"},
                                                       {"Z:\\etc", "Z:\\etc"}};
  for (const auto& [path, expected] : cases) {
    char full[CCHMAXPATH] = "";
    EXPECT_EQ(DosQueryPathInfo(path.c_str(), FIL_QUERYFULLNAME, full, sizeof full), NO_ERROR);
    EXPECT_EQ(full, expected) << path;
  }
  char small[8];
  EXPECT_EQ(DosQueryPathInfo("new.log", FIL_QUERYFULLNAME, small, sizeof small),
            ERROR_BUFFER_OVERFLOW);
  // The full name would not fit the 8 bytes either, so this shows that the name is judged before
  // the size.
  EXPECT_EQ(DosQueryPathInfo("a\nb", FIL_QUERYFULLNAME, small, sizeof small), ERROR_INVALID_NAME);
}

TEST(Search, GivesNormalFilesInAlphabeticalOrder) {
  // The last entry makes dir.dll a folder, which fits *.dll but must not be listed.
  for (const char* name : {"b.DLL", "A.dll", "C.dll.old", "readme", ".hidden", "dir.dll/x"}) {
    write_file(fs::path("D") / name, "");
  }
  fs::create_symlink("readme", "D/link");
  // b.DLL comes before C.dll.old, which an order by bytes would turn round. *.* also takes names
  // without a dot, but not .hidden, and a link to a file counts as a file.
  EXPECT_THAT(found("d\\*.*"), ElementsAre("A.dll", "b.DLL", "C.dll.old", "link", "readme"));
  EXPECT_THAT(found("d\\*.dll"), ElementsAre("A.dll", "b.DLL"));
  // A star may cover dots and there may be several: after "C." the first takes "d" and the second
  // "l.ol".
  EXPECT_THAT(found("d\\?.*l*d"), ElementsAre("C.dll.old"));
  EXPECT_THAT(found("d\\README"), ElementsAre("readme"));
  EXPECT_THAT(found("d\\dir*"), ElementsAre());

  HDIR search = HDIR_CREATE;
  FILEFINDBUF3 entry;
  // A search that fails to start leaves nothing open, so going on with it is refused.
  EXPECT_EQ(DosFindFirst("missing\\*", &search, &entry), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosFindNext(search, &entry), ERROR_INVALID_HANDLE);
}

}  // namespace
