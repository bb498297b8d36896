/*
 * Exercises the profile calls through their public interface, on real files in a sandbox root. The
 * helpers write, erase and read wrap the calls for the user profile, and the tests build on them.
 * Each PIECE is the body of a second process that a test starts through support::Process,
 * exchanging messages with it to fix the order of events. Between them the tests cover exact
 * bytes, the two profiles together, concurrent and interrupted writers, files that fail, and who
 * may read what is made.
 */
#include "profile/profile.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <deque>
#include <thread>

#include "base/text.h"
#include "cp/processes.h"
#include "cp/semaphores.h"
#include "support/file_size_limit.h"
#include "support/process.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// data() is not null even for an empty string, so this stores an empty value and never deletes.
bool write(const char* application, const char* key, const std::string& value) {
  return PrfWriteProfileData(HINI_USERPROFILE, application, key, value.data(), value.size());
}

bool erase(const char* application, const char* key) {
  return PrfWriteProfileData(HINI_USERPROFILE, application, key, nullptr, 0);
}

// Asks for the size, then for the data, and expects both calls to agree. When the first fails, its
// last error is left for the test to look at.
std::optional<std::string> read(const char* application, const char* key,
                                HINI profile = HINI_USERPROFILE) {
  u32 size = 0;
  if (!PrfQueryProfileSize(profile, application, key, &size)) return std::nullopt;
  std::string value(size, 'x');
  EXPECT_TRUE(PrfQueryProfileData(profile, application, key, value.data(), &size));
  EXPECT_EQ(size, value.size());
  return value;
}

TEST(Profile, StoresListsAndDeletesByteStrings) {
  EXPECT_TRUE(write("APP", "key", "first"));
  // Replaces the value just written. The s suffix keeps the NUL inside the literal, which makes
  // three bytes.
  EXPECT_TRUE(write("APP", "key", "a\0\xFF"s));
  EXPECT_TRUE(write("APP", "KEY", ""));
  // A quote would end an SQL string if names were pasted into the statement, and \x81 alone is not
  // valid UTF-8. Both must come back unchanged.
  EXPECT_TRUE(write("'\x81", "key", "other"));
  EXPECT_EQ(read("APP", "key"), "a\0\xFF"s);
  EXPECT_EQ(read("APP", "KEY"), "");
  EXPECT_EQ(read("APP", nullptr), "KEY\0key\0\0"s);
  EXPECT_EQ(read(nullptr, nullptr), "'\x81\0APP\0\0"s);

  // One byte less than the three that are stored.
  char small[2];
  u32 size = sizeof small;
  EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "APP", "key", small, &size));
  EXPECT_EQ(WinGetLastError(), PMERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(WinGetLastError(), 0);
  EXPECT_FALSE(write("APP", "", "would end the list"));

  EXPECT_TRUE(erase("APP", "key"));
  // The entry is already gone, and deleting nothing counts as a failure.
  EXPECT_FALSE(erase("APP", "key"));
  EXPECT_EQ(WinGetLastError(), PMERR_NOT_IN_IDX);
  // "KEY" is still there, so the application exists until this call.
  EXPECT_TRUE(erase("APP", nullptr));
  EXPECT_EQ(read("APP", nullptr), std::nullopt);
  EXPECT_EQ(WinGetLastError(), PMERR_NOT_IN_IDX);
  EXPECT_EQ(read("'\x81", "key"), "other");
}

TEST(Profile, TheUsersEntriesHideTheSystems) {
  EXPECT_EQ(read("PM_SPOOLER", "QUEUE"), std::nullopt);
  EXPECT_EQ(read("PM_SPOOLER", "QUEUE", HINI_PROFILE), "PDF;\0"s);
  EXPECT_TRUE(write("PM_SPOOLER", "QUEUE", "OTHER;"));
  // A size of 4 leaves room for three bytes before the NUL.
  EXPECT_EQ(PrfQueryProfileString(HINI_PROFILE, "PM_SPOOLER", "QUEUE", "", 4), "OTH");
  // The stored value ends in a NUL of its own, which the string form drops. The user's entry does
  // not show through here.
  EXPECT_EQ(PrfQueryProfileString(HINI_SYSTEMPROFILE, "PM_SPOOLER", "QUEUE", "", 9), "PDF;");
  EXPECT_EQ(PrfQueryProfileString(HINI_PROFILE, "PM_SPOOLER", "NONE", "fallback", 9), "fallback");
}

constexpr int kKeysPerThread = 50;

// The process id, thread and count make every key unique, so a lost write shows as a missing key.
PIECE(writes_from_two_threads) {
  const u64 process = parent.receive();
  const auto write_keys = [&](int thread) {
    for (int count = 0; count < kKeysPerThread; ++count) {
      const std::string key = text::format("%lu.%d.%d", process, thread, count);
      EXPECT_TRUE(write("APP", key.c_str(), key));
      EXPECT_EQ(read("APP", key.c_str()), key);
    }
  };
  // The destructor joins this thread, so both sets are written before the piece ends.
  const std::jthread other(write_keys, 1);
  write_keys(2);
}

TEST(Profile, LosesNothingWhenManyWriteToANewOneAtOnce) {
  constexpr int kProcesses = 6;
  std::deque<support::Process> writers;
  for (int count = 0; count < kProcesses; ++count) writers.emplace_back(writes_from_two_threads);
  // All the processes exist before the first is told to start, so that their first uses of the
  // profile overlap.
  for (const support::Process& writer : writers) writer.send(writer.pid());
  for (support::Process& writer : writers) EXPECT_EQ(writer.wait(), 0);
  const std::string keys = read("APP", nullptr).value_or("");
  // 6 processes with 2 threads and 50 keys each make 600.
  EXPECT_EQ(text::names_in(keys).size(), kProcesses * 2 * kKeysPerThread);
}

// The loop has no end of its own, so the signal is meant to land in the middle of a write. The
// exit list then writes through the same store from the interrupted process.
PIECE(writes_until_it_is_ended) {
  DosExitList(EXLST_ADD, [](u32) { write("APP", "last", "from the exit list"); });
  ASSERT_TRUE(write("APP", "busy", "first"));
  parent.send();
  for (int count = 0;; ++count) write("APP", "busy", std::to_string(count));
}

TEST(Profile, CanBeWrittenByAnExitListThatInterruptsAWrite) {
  // The signal falls at a different moment each time, so one round would prove little.
  for (int round = 0; round < 10; ++round) {
    support::Process writer(writes_until_it_is_ended);
    writer.receive();
    writer.kill(SIGTERM);
    EXPECT_EQ(read("APP", "last"), "from the exit list");
    // Otherwise the next round could find the "last" of this one.
    EXPECT_TRUE(erase("APP", nullptr));
  }
}

TEST(Profile, ReportsAFileThatCannotBeWrittenOrReadAndRecovers) {
  ASSERT_TRUE(write("APP", "key", "old"));
  {
    // The limit is half the size of the value, so the write cannot be completed. It is lifted at
    // the end of the block.
    const support::FileSizeLimit full_disk(50'000);
    EXPECT_FALSE(write("APP", "key", std::string(100'000, 'n')));
    EXPECT_EQ(WinGetLastError(), PMERR_INI_WRITE_FAIL);
  }
  EXPECT_EQ(read("APP", "key"), "old");

  const fs::path file = support::root() / "user.ini";
  // A directory in the file's place cannot be opened as a database, so reads and writes both fail
  // while it stands there.
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_FALSE(write("APP", "key", "new"));
  EXPECT_EQ(read("APP", "key"), std::nullopt);
  EXPECT_EQ(WinGetLastError(), PMERR_INVALID_INI_FILE);

  // With the name free again, the next call makes an empty profile. The old value is gone, but
  // writing works.
  fs::remove(file);
  EXPECT_EQ(read("APP", "key"), std::nullopt);
  EXPECT_TRUE(write("APP", "key", "new"));
}

// What the layer makes in the root holds the user's details, and a link there could lead it to
// another file of the user's.
TEST(Profile, AndTheOtherFilesOfTheRootAreTheUsersAloneAndNeverLinks) {
  // With this mask a file made with the usual mode would be readable to others, so privacy has to
  // come from the mode that the code asks for.
  umask(022);
  const fs::path victim = support::root() / "VICTIM";
  support::write_file(victim, std::string(100, 'v'));
  // The victim lies in the root too and has to pass the check of permissions below.
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  for (const char* name : {"arena", "system.ini"})
    fs::create_symlink(victim, support::root() / name);

  EXPECT_TRUE(write("APP", "key", "value"));
  // Opening refuses the link, so the system profile cannot be read at all.
  EXPECT_EQ(read("APP", "key", HINI_SYSTEMPROFILE), std::nullopt);
  HMTX mutex = 0;
  EXPECT_EQ(DosCreateMutexSem(nullptr, &mutex, false), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(support::read_file(victim), std::string(100, 'v'));
  for (const auto& entry : fs::directory_iterator(support::root())) {
    // is_regular_file follows links, so the links to the victim are left out by name of their own
    // type.
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    EXPECT_EQ(entry.status().permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << entry.path();
  }
  EXPECT_TRUE(fs::exists(support::root() / "user.ini"));
}

// Waits with the profile still open, until it is killed.
PIECE(writes_and_waits) {
  ASSERT_TRUE(write("APP", "key", "first"));
  parent.send();
  parent.receive();
}

// A process killed while it had the profile open leaves them, and a version that made the profile
// readable to others made them so too.
TEST(Profile, TakesOverSideFilesThatOthersCouldReadAsPrivate) {
  support::Process writer(writes_and_waits);
  writer.receive();
  // SQLite removes the side files when the last connection closes in order; a killed process
  // leaves them behind.
  writer.kill();
  const fs::path side_files[] = {support::root() / "user.ini-wal",
                                 support::root() / "user.ini-shm"};
  for (const fs::path& file : side_files) {
    ASSERT_TRUE(fs::exists(file)) << file;
    // Turns 0600 into 0644.
    fs::permissions(file, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  }
  // Opening the profile for this write is what narrows the modes again.
  EXPECT_TRUE(write("APP", "key", "value"));
  for (const fs::path& file : side_files) {
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << file;
  }
}

}  // namespace
