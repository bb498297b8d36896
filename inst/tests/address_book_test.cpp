/*
 * Tests the address books through ADB: defining and destroying books, listing them, and keeping
 * entries and communications information in them. The fixture opens a new ADB for each test on top
 * of the Installer fixture, and the tests check both the returned codes and what is left in the
 * profile and on disk. Calls that fill a buffer share buffer_ and length_, so the result of one
 * call lasts only until the next.
 */
#include "config/address_book.h"

#include <array>

#include "base/text.h"
#include "config/databases.h"
#include "config/records.h"
#include "installer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ElementsAre;
using testing::Optional;

class AddressBook : public Installer {
 protected:
  void SetUp() override {
    // The base fixture comes first, because the ADB is opened in the environment that it sets up.
    Installer::SetUp();
    bool ok = false;
    adb_.emplace(&ok);
    ASSERT_TRUE(ok);
  }

  void TearDown() override {
    // Closes the ADB while the base fixture's environment still stands, in the reverse order of
    // SetUp().
    adb_.reset();
    Installer::TearDown();
  }

  AdbResult create(const std::string& name, const std::string& path = "C:\\BOOK.DB") {
    return adb_->create_book(&id_, name, path);
  }

  // Offers the buffer, or part of it, to a call.
  u32* room(u32 size = ADB::kEntryBufferSize) { return &(length_ = size); }
  std::vector<std::string_view> listed() const { return text::names_in(buffer_); }

  // Optional, so that it can be built in SetUp() and not together with the fixture object.
  std::optional<ADB> adb_;
  u32 id_ = 0;
  u32 length_ = 0;
  std::array<char, ADB::kEntryBufferSize> buffer_{};
};

TEST_F(AddressBook, IsDefinedAndBecomesCurrentUntilDestroyed) {
  ASSERT_EQ(create("Home"), ADB_OK);
  // Each field is a four-byte length, low byte first, and then the text with its NUL: C:\BOOK.DB
  // has 10 characters, so its length is 0x0B, and Home gives 5. The s suffix keeps the NULs inside
  // the expected string.
  EXPECT_EQ(profile("KVX_CDM_DATABASES", "256"),
            "\x0B\0\0\0C:\\BOOK.DB\0\x0A\0\0\0STANDARD\0\0\x05\0\0\0Home\0"s);
  std::string name;
  std::string path;
  EXPECT_EQ(adb_->get_curr_book(&id_, &name), ADB_OK);
  EXPECT_EQ(adb_->get_book_file(id_, &path), ADB_OK);
  EXPECT_EQ(name + path, "HomeC:\\BOOK.DB");

  EXPECT_EQ(adb_->destroy_book(256), ADB_OK);
  EXPECT_EQ(adb_->destroy_book(256), ADB_FAILED);
  EXPECT_EQ(adb_->set_curr_books(256), ADB_BAD_BOOK);
  EXPECT_EQ(adb_->get_curr_book(&id_, &name), ADB_NO_CURRENT_BOOK);
  EXPECT_EQ(adb_->write_entry("A", "a", true), ADB_NO_CURRENT_BOOK);
  // Destroying a book removes its definition but leaves its file.
  EXPECT_TRUE(fs::exists("BOOK.DB"));
}

TEST_F(AddressBook, TakesTheLowestFreeIdButNeverTheLast) {
  // Takes 254 of the 255 ids from 256 to 510, so 301 is the only gap for the next book. After that
  // 511 is still unused, yet the create must fail.
  for (u32 id = 256; id <= 510; ++id) {
    if (id != 301) define(id, "C:\\X.DB");
  }
  EXPECT_EQ(create("Fits"), ADB_OK);
  EXPECT_EQ(id_, 301);
  EXPECT_EQ(create("Too many", "C:\\PROBE.DB"), ADB_NO_FREE_ID);
  // The refusal has to come before the file is created, or a stray database would be left behind.
  EXPECT_FALSE(fs::exists("PROBE.DB"));
}

TEST_F(AddressBook, LeavesAFileThatItCannotUseAlone) {
  support::write_file("TEXT", "This is no database.");
  EXPECT_EQ(create("A", "C:\\TEXT"), ADB_NOT_A_DATABASE);
  EXPECT_EQ(create("A", "C:\\NO\\BOOK.DB"), ADB_BAD_FILE_NAME);
  // Neither failure may leave a definition behind.
  EXPECT_THAT(defined_databases(glb_cdm_handle), Optional(ElementsAre()));

  // Unless the tests run as root, this file can be appended to but not read.
  fs::permissions("TEXT", fs::perms::owner_write);
  EXPECT_NE(create("A", "C:\\TEXT"), ADB_OK);
  EXPECT_TRUE(fs::exists("TEXT"));
}

TEST_F(AddressBook, ListsBooksByName) {
  // Id 0 is defined as a database but must not appear among the books.
  define(0, "C:\\ZERO.DB");
  const std::string long_name(40, 'R');
  for (const std::string& name : {"remote"s, long_name, "Local"s, "R"s}) create(name);

  CO_POOL pool{};
  CO_LIST list{};
  pool_initialise(&pool, 2, sizeof(book_item));
  EXPECT_EQ(adb_->list_books(&pool, &list), ADB_OK);
  Texts books;
  for (const CO_LIST_ITEM* item = list.first; item != nullptr; item = item->next) {
    const auto* book = reinterpret_cast<const book_item*>(item);
    books.push_back(std::to_string(book->id).append(text::in_field(book->book_name)));
  }
  pool_terminate_flag(&pool);
  // The ids show the order of creation, from 256 for remote to 259 for R. The order is by
  // character code, with capitals first; if case were ignored, remote would come before the long
  // name. That name is cut from 40 characters to 34.
  EXPECT_THAT(books, ElementsAre("258Local", "259R", "257" + long_name.substr(0, 34), "256remote"));

  u32 count = 0;
  EXPECT_EQ(adb_->num_dbs(&count), ADB_OK);
  // Five databases are defined, but the four books share C:\BOOK.DB, so with C:\ZERO.DB there are
  // two files.
  EXPECT_EQ(count, 2);
}

TEST_F(AddressBook, KeepsEntriesOfFixedSizes) {
  create("Home");
  EXPECT_EQ(adb_->write_entry("Pat", "first", false), ADB_OK);
  // With false as the last argument an existing entry is kept, as the read of "first" below
  // confirms. Names differ by case, so pat is a new entry.
  EXPECT_EQ(adb_->write_entry("Pat", "second", false), ADB_ENTRY_EXISTS);
  EXPECT_EQ(adb_->write_entry("pat", std::string(3000, 'x'), true), ADB_OK);
  EXPECT_EQ(record(id_, "Pat", "DESCRIPTION")->size(), 324);
  // 3000 characters do not fit the larger record size, so the text is cut, and the write still
  // succeeds.
  EXPECT_EQ(record(id_, "pat", "DESCRIPTION")->size(), 1960);
  EXPECT_EQ(adb_->read_entry("Pat", buffer_), ADB_OK);
  EXPECT_STREQ(buffer_.data(), "first");

  EXPECT_EQ(adb_->list_names(room(3), buffer_.data()), ADB_BUFFER_TOO_SMALL);
  // length_ is passed on as the failed call left it, which shows that the call stored the size it
  // needs.
  EXPECT_EQ(adb_->list_names(&length_, buffer_.data()), ADB_OK);
  EXPECT_THAT(listed(), testing::UnorderedElementsAre("Pat", "pat"));

  EXPECT_EQ(adb_->delete_entry("Pat"), ADB_OK);
  EXPECT_EQ(adb_->delete_entry("Pat"), ADB_ENTRY_NOT_FOUND);
  EXPECT_EQ(adb_->read_entry("Pat", buffer_), ADB_NO_SUCH_ENTRY);

  support::write_file("BOOK.DB", "This is no database.");
  EXPECT_EQ(adb_->write_entry("Pat", "third", true), ADB_NOT_A_DATABASE);
  EXPECT_EQ(adb_->list_names(room(), buffer_.data()), ADB_FAILED);
  // A failed listing must also report that it filled nothing.
  EXPECT_EQ(length_, 0);
}

TEST_F(AddressBook, KeepsInformationForEachCommunicationsType) {
  create("Home");
  adb_->write_entry("Pat", "data", true);
  EXPECT_EQ(adb_->write_comms_info("Pat", "LAN", "node"), ADB_OK);
  // Four bytes would hold LAN and its NUL, but the list needs more than that.
  EXPECT_EQ(adb_->query_comms_types("Pat", room(4), buffer_.data()), ADB_BUFFER_TOO_SMALL);
  EXPECT_EQ(adb_->query_comms_types("Pat", &length_, buffer_.data()), ADB_OK);
  EXPECT_THAT(listed(), ElementsAre("LAN"));
  EXPECT_EQ(adb_->read_comms_info("Pat", "LAN", room(), buffer_.data()), ADB_OK);
  EXPECT_STREQ(buffer_.data(), "node");

  EXPECT_EQ(adb_->delete_comms_types("Pat", "LAN"), ADB_OK);
  EXPECT_EQ(adb_->delete_comms_types("Pat", "LAN"), ADB_NO_TYPE_TO_DELETE);
  EXPECT_EQ(adb_->read_comms_info("Pat", "LAN", room(), buffer_.data()), ADB_NO_TYPE_TO_READ);
  EXPECT_EQ(adb_->query_comms_types("Sam", room(), buffer_.data()), ADB_ENTRY_NOT_FOUND);
}

TEST_F(AddressBook, ListsTheCommunicationsModules) {
  // Fills the buffer with text, so that the empty list expected below can only come from the call
  // itself, even though it fails.
  buffer_.fill('x');
  EXPECT_EQ(adb_->query_lsm_names(room(), buffer_.data()), ADB_FAILED);
  EXPECT_THAT(listed(), ElementsAre());
  std::string name = "kvxlsm1";
  write_dll_name(name, kLinkModule);
  EXPECT_EQ(adb_->query_lsm_names(room(), buffer_.data()), ADB_OK);
  // The name was written in lower case and is listed in capitals.
  EXPECT_THAT(listed(), ElementsAre("KVXLSM1"));
}

}  // namespace
