/*
 * Checks how definitions of databases travel between callers, the list in shared memory and the
 * user profile. The tests change them through cdm_dbname or put records straight into the profile,
 * then restart the only user, since the profile is read when the first user arrives. The later
 * tests run helper processes that hold the profile's write lock, read, write or get killed, and
 * they use messages and files to put those steps in order. A lock on the profile must be held
 * before a change starts, and released before the change can be waited for.
 */
#include <sqlite3.h>

#include <thread>

#include "fixture.h"

namespace {

constexpr const char* kList = "KVX_CDM_DATABASES";

class Definitions : public testing::Test, public User {
 protected:
  // The code, the length on return and what was written to the buffer.
  std::tuple<CDM_RC, u32, std::string> ask(u32 id, u32 action, u32 room = 1000) const {
    // The first mark left in the buffer tells where the written part ends, so the records used
    // here must not contain that character. The room may not exceed the 1000 bytes.
    std::string buffer(1000, '#');
    const CDM_RC rc = cdm_dbname(handle, id, action, buffer.data(), &room);
    return {rc, room, buffer.substr(0, buffer.find('#'))};
  }

  std::string definition(u32 id) const { return std::get<std::string>(ask(id, CDM_READ)); }

  // Goes past the library, so a running user does not see the record until restart().
  static void store(const char* key, const std::string& value) {
    ASSERT_EQ(oss_set_profile_data(kList, key, value.size(), value.data()), OSS_RC_OK);
  }

  static std::string stored(const char* key) {
    std::string value(2000, '\0');
    u32 length = value.size();
    const bool found = oss_query_profile_data(kList, key, &length, value.data()) == OSS_RC_OK;
    // A key that is not there gives an empty string.
    return value.substr(0, found ? length : 0);
  }

  // Works as a new cycle only if this is the last user: the shared list is then discarded, and the
  // next initialise loads it from the profile.
  void restart() {
    EXPECT_EQ(terminate(), CDM_OK);
    initialise();
  }
};

// In order: too short for a length field; the last NUL cut off from 24 bytes; a length that makes
// 4 + 0xFFFFFFFC wrap to 0 in 32 bits; a path of 4 bytes without its NUL; then a path, a module
// and a title that are one character beyond the greatest lengths of 260, 12 and 300.
const std::vector<std::string> kBadRecords = {
    "\1\0"s,
    dbinfo("A.DB", "SMALL").substr(0, 23),
    little_endian(0xFFFFFFFC, 4) + dbinfo("A.DB", "SMALL"),
    little_endian(4, 4) + "A.DB" + dbinfo("SMALL", "title"),
    dbinfo(std::string(261, 'p'), "SMALL"),
    dbinfo("A.DB", std::string(13, 'm')),
    dbinfo("A.DB", "SMALL", std::string(301, 't')),
};

TEST_F(Definitions, AreStoredAsGivenAndComeBackInTheNextCycle) {
  const std::string padded = dbinfo("A.DB", "STANDARD\0"s, "Book" + std::string(700, '\0'));
  const std::string longest = dbinfo(std::string(260, 'p'), "TWELVELETTER", std::string(300, 't'));
  EXPECT_EQ(define(0, padded), CDM_OK);
  EXPECT_EQ(define(511, dbinfo("OLD.DB", "SMALL")), CDM_OK);
  EXPECT_EQ(define(511, longest), CDM_OK);
  EXPECT_EQ(define(3, longest), CDM_OK);
  EXPECT_EQ(undefine(3), CDM_OK);
  // The profile keeps the padding byte for byte, while a definition read after the restart has
  // each field cut at its first NUL.
  EXPECT_EQ(stored("0"), padded);

  restart();
  EXPECT_EQ(definition(0), dbinfo("A.DB", "STANDARD", "Book"));
  EXPECT_EQ(definition(511), longest);
  // Shows that the earlier removal reached the profile as well as the list in memory.
  EXPECT_EQ(undefine(3), CDM_BAD_DATABASE);
  EXPECT_EQ(define(512, longest), CDM_BAD_DATABASE);
  EXPECT_EQ(std::get<0>(ask(0, CDM_KEYS)), CDM_BAD_ACTION);
}

TEST_F(Definitions, ShortBuffersGetWhatFits) {
  const auto ids = [](u32 first, u32 second) {
    return little_endian(first, 4) + little_endian(second, 4);
  };
  EXPECT_EQ(ask(0, CDM_DATABASES), std::tuple(CDM_OK, 4, little_endian(0, 4)));
  const std::string record = dbinfo("A.DB", "SMALL");
  define(300, record);
  define(2, record);

  // Ids come in ascending order, whatever the order of definition, and a zero of four bytes closes
  // the list. With room for 11 bytes only whole ids are given, so the length is 8.
  EXPECT_EQ(ask(0, CDM_DATABASES), std::tuple(CDM_OK, 12, ids(2, 300) + little_endian(0, 4)));
  EXPECT_EQ(ask(0, CDM_DATABASES, 11), std::tuple(CDM_BUFFER_OVERFLOW, 8, ids(2, 300)));
  EXPECT_EQ(ask(0, CDM_DATABASES | CDM_LENGTH, 0), std::tuple(CDM_OK, 12, ""));
  // A record, unlike the list, is cut at the byte, and the length on return is what was written.
  // Only CDM_LENGTH tells the full size.
  EXPECT_EQ(ask(2, CDM_READ, 6), std::tuple(CDM_BUFFER_OVERFLOW, 6, record.substr(0, 6)));
  EXPECT_EQ(ask(2, CDM_READ | CDM_LENGTH, 0), std::tuple(CDM_OK, record.size(), ""));
}

TEST_F(Definitions, DamagedRecordsAreRefusedFromCallersAndPassedOverInTheProfile) {
  const std::string good = dbinfo("GOOD.DB", "SMALL");
  define(1, good);
  for (const std::string& bad : kBadRecords) EXPECT_EQ(define(1, bad), CDM_FAILED);
  EXPECT_EQ(definition(1), good);

  u32 id = 100;
  for (const std::string& bad : kBadRecords) store(std::to_string(id++).c_str(), bad);
  // Keys that are not a number to their last character are passed over, even 600x, whose number
  // would be out of range. The key 0x10 counts as 16, so the list holds 1, 16 and the closing
  // zero.
  for (const char* junk : {"junk", "600x", "-1x", "1 "}) store(junk, good);
  store("0x10", good);
  restart();
  EXPECT_EQ(std::get<std::string>(ask(0, CDM_DATABASES)), "\1\0\0\0\x10\0\0\0\0\0\0\0"s);
  EXPECT_THAT(error_log(), HasSubstr("KVX1450"));
}

TEST_F(Definitions, ChangesReachEveryKeyThatNamesTheId) {
  const std::string old = dbinfo("OLD.DB", "SMALL");
  // The first two keys are 16 in hexadecimal and octal, and 00 is another spelling of 0. If a
  // change reached just one spelling, the old record would come back after the restart.
  for (const char* key : {"0x10", "020", "00", "1"}) store(key, old);
  restart();
  EXPECT_EQ(undefine(16), CDM_OK);
  EXPECT_EQ(define(0, dbinfo("NEW.DB", "SMALL")), CDM_OK);

  restart();
  EXPECT_EQ(undefine(16), CDM_BAD_DATABASE);
  EXPECT_EQ(definition(0), dbinfo("NEW.DB", "SMALL"));
  EXPECT_EQ(definition(1), old);
}

TEST_F(Definitions, IdOutOfRangeInTheProfileFailsTheFirstUserAndLeavesNothingBehind) {
  // Keeps OSS in use by this process after the last cdm_terminate, for the calls that follow it.
  ASSERT_EQ(oss_init(), OSS_RC_OK);
  use("SMALL");
  store("600", dbinfo("A.DB", "SMALL"));
  EXPECT_EQ(User().probe(CDM_KEYS), CDM_OK) << "only the first user reads the profile";
  terminate();

  CDM_HANDLE none = 0;
  EXPECT_EQ(cdm_initialise(&none), CDM_FAILED);
  EXPECT_THAT(error_log(), HasSubstr("KVX1482"));
  u32 address = 0;
  // The failed start must have given up its hold on the global data, or the name would still be
  // found.
  EXPECT_EQ(oss_query_named_variable("CDM_GLOBAL_DATA", &address), OSS_RC_VARIABLE_NOT_FOUND);

  oss_delete_profile_data(kList, "600");
  initialise();
  oss_term();
}

TEST_F(Definitions, StayAsTheyWereWhenTheProfileCannotBeWritten) {
  const std::string old = dbinfo("OLD.DB", "SMALL");
  define(1, old);
  {
    // No file can grow under this limit, so the profile refuses the change and the list in memory
    // has to stay in step with it.
    const DiskLimit limit(0);
    EXPECT_EQ(define(1, dbinfo("NEW.DB", "SMALL")), CDM_FAILED);
    EXPECT_EQ(define(2, old), CDM_FAILED);
    EXPECT_EQ(undefine(1), CDM_FAILED);
  }
  EXPECT_EQ(definition(1), old);
  EXPECT_EQ(stored("1"), old);
  EXPECT_EQ(undefine(2), CDM_BAD_DATABASE);
}

// Holds the user profile's write lock, as any process of the user may, until it is told to let go.
PIECE(holds_the_profile) {
  sqlite3* profile = nullptr;
  EXPECT_EQ(sqlite3_open((support::root() / "user.ini").c_str(), &profile), SQLITE_OK);
  // Takes the write lock at once, where a plain BEGIN would wait for the first write. Sending
  // comes afterwards, so the parent knows that the lock is held.
  EXPECT_EQ(sqlite3_exec(profile, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  parent.send();
  parent.receive();
  // Closing ends the open transaction and with it the lock.
  sqlite3_close(profile);
}

PIECE(reads_another_database) {
  const User user;
  write_file("READ.OUT", user.read(CDM_DATA, "k", "s"));
}

PIECE(writes_the_database_being_changed) {
  const User user;
  // Sent before the write, because the write itself is expected to block until the change is over.
  parent.send();
  EXPECT_EQ(cdm_write(user.handle, 2, "k", "during", "v", 1), CDM_OK);
}

PIECE(changes_a_definition) { User().define(2, dbinfo("NEW.DB", "SMALL")); }

class ProfileHeld : public Definitions {
 protected:
  // The holder starts last, as the definitions above it need the write lock themselves. Database 3
  // is written so that its image has something to flush when a later change begins.
  ProfileHeld() {
    define(2, dbinfo("OLD.DB", "SMALL"));
    define(3, dbinfo("FLUSHED.DB", "SMALL"));
    use("STANDARD");
    EXPECT_EQ(write("k", "s", "value"), CDM_OK);
    EXPECT_EQ(cdm_write(handle, 3, "k", "s", "flushed", 7), CDM_OK);
    holder.emplace(holds_the_profile);
    holder->receive();
  }

  // A change of a definition writes the images back before it writes the profile.
  static bool change_has_begun() { return text::contains(read_file("FLUSHED.DB"), "flushed"); }

  std::optional<support::Process> holder;
};

TEST_F(ProfileHeld, ChangeThatWaitsForItHoldsUpOnlyItsOwnId) {
  CDM_RC changed = 0;
  std::jthread change([&] { changed = define(2, dbinfo("NEW.DB", "SMALL")); });
  // From here the change is waiting for the profile, and what follows happens in the middle of it.
  ASSERT_TRUE(support::eventually(change_has_begun));

  support::Process reader(reads_another_database);
  support::Process writer(writes_the_database_being_changed);
  // Polls for the file while the profile is still held: a reader that was blocked would fail here.
  EXPECT_TRUE(support::eventually([] { return read_file("READ.OUT") == "value"; }));
  writer.receive();
  holder->send();
  EXPECT_EQ(holder->wait(), 0);
  // The result may be read only after the join.
  change.join();
  EXPECT_EQ(changed, CDM_OK);
  EXPECT_EQ(reader.wait(), 0);
  EXPECT_EQ(writer.wait(), 0);

  // The write that came during the change waited for it, and went to the new database.
  EXPECT_EQ(stored("2"), dbinfo("NEW.DB", "SMALL"));
  u32 length = 0;
  EXPECT_EQ(cdm_read(handle, 2, "k", "during", CDM_DATA | CDM_LENGTH, nullptr, &length), CDM_OK);
  // Ends the last user, which writes the image of database 2 to its file.
  terminate();
  EXPECT_THAT(read_file("NEW.DB"), HasSubstr("during"));
  EXPECT_THAT(read_file("OLD.DB"), testing::Not(HasSubstr("during")));
}

TEST_F(ProfileHeld, ChangeKilledWhileItWaitsLeavesTheOldDefinitionInUse) {
  support::Process changer(changes_a_definition);
  ASSERT_TRUE(support::eventually(change_has_begun));
  changer.kill();
  holder->send();
  EXPECT_EQ(holder->wait(), 0);
  // A killed process must not keep the id reserved, or this write would wait without end.
  EXPECT_EQ(cdm_write(handle, 2, "k", "after", "v", 1), CDM_OK);
  EXPECT_EQ(definition(2), dbinfo("OLD.DB", "SMALL"));
  EXPECT_EQ(define(2, dbinfo("NEW.DB", "SMALL")), CDM_OK);
  terminate();
  // This write came before the second, successful change, so it belongs to the old file.
  EXPECT_THAT(read_file("OLD.DB"), HasSubstr("after"));
}

}  // namespace
