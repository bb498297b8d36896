// The books themselves; address_book_entries.cpp works on their contents.

#include "config/address_book.h"

#include <algorithm>
#include <cstddef>

#include "base/scope_exit.h"
#include "base/text.h"
#include "config/records.h"
#include "kvxtrace.h"
#include "text_file.h"

namespace {

constexpr Tracer kTrace("coadbc.obj");

// The last id is listed as a book, but never given to a new one.
constexpr u32 kFirstBook = 256;
constexpr u32 kLastBook = CDM_MAX_DATABASES - 1;

// In a book's definition the name has a second NUL.
constexpr std::string_view kStorageModule{"STANDARD\0", 9};

AdbResult fail(const char* reason, AdbResult result) {
  kTrace.error().note(reason);
  return result;
}

// Whether the file can be opened or created. It is left as it was found.
bool is_usable_file(const std::string& path) {
  std::FILE* stream = nullptr;
  const OSS_RC rc = oss_fopen(&stream, path.c_str(), "rb");
  if (rc == OSS_RC_OK) {
    oss_fclose(stream);
    return true;
  }
  if (open_file(path, "ab") == nullptr) return false;
  if (rc == OSS_RC_FILE_NOT_AVAILABLE) {
    kTrace.note("Created it, so deleting...");
    oss_fremove(path.c_str());
  }
  return true;
}

std::optional<u32> lowest_free_id(const std::vector<u32>& taken) {
  for (u32 id = kFirstBook; id < kLastBook; ++id) {
    if (!std::binary_search(taken.begin(), taken.end(), id)) return id;
  }
  return std::nullopt;
}

}  // namespace

ADB::ADB(bool* ok) {
  const auto call = kTrace.enter("ADB::CONSTRUCTOR");
  attached_ = cdm_initialise(&cdm_handle_) == CDM_OK;
  if (!attached_) kTrace.error().note("CDM init failed");
  *ok = attached_;
}

ADB::~ADB() {
  const auto call = kTrace.enter("ADB::DESTRUCTOR");
  if (attached_) cdm_terminate(cdm_handle_);
}

// Any read makes the data manager check the file, or create it when it is missing.
CDM_RC ADB::open_book(u32 id) const {
  u32 length = 0;
  return cdm_read(cdm_handle_, id, nullptr, nullptr, CDM_KEYS | CDM_LENGTH, nullptr, &length);
}

AdbResult ADB::create_book(u32* id, const std::string& name, const std::string& path) {
  const auto call = kTrace.enter("ADB::create_book");
  if (!is_usable_file(path)) return fail("Duff file name", ADB_BAD_FILE_NAME);
  const std::optional<std::vector<u32>> taken = defined_databases(cdm_handle_);
  if (!taken) return fail("CDM error ", ADB_FAILED);
  const std::optional<u32> new_id = lowest_free_id(*taken);
  if (!new_id) return fail("No space in CDM", ADB_NO_FREE_ID);

  const std::string record = Definition{path, std::string(kStorageModule), name}.record();
  kTrace.hex("Handle", cdm_handle_);
  kTrace.value("Id", *new_id);
  kTrace.buffer("Definition", record.data(), record.size());
  if (write_definition(cdm_handle_, *new_id, record) != CDM_OK) {
    return fail("CDM write failed", ADB_FAILED);
  }

  const CDM_RC rc = open_book(*new_id);
  if (rc == CDM_BAD_FILE) {
    destroy_book(*new_id);
    return fail("DB file invalid format", ADB_NOT_A_DATABASE);
  }
  if (rc != CDM_OK) return fail("CDM read back failed", ADB_FAILED);
  kTrace.value("Got good ID", *new_id);
  *id = current_book_ = *new_id;
  return ADB_OK;
}

AdbResult ADB::destroy_book(u32 id) {
  const auto call = kTrace.enter("ADB::destroy_book");
  if (delete_definition(cdm_handle_, id) != CDM_OK) {
    return fail("Failed to delete book", ADB_FAILED);
  }
  if (id == current_book_) current_book_ = 0;
  return ADB_OK;
}

u32 ADB::list_books(CO_POOL* pool, CO_LIST* list) const {
  const auto call = kTrace.enter("ADB::list_books");
  const std::optional<std::vector<u32>> ids = defined_databases(cdm_handle_);
  if (!ids) return fail("Couldn't get any IDs", ADB_FAILED);

  for (const u32 id : *ids) {
    if (id < kFirstBook || id > kLastBook) {
      kTrace.value("ID out of range ", id);
      continue;
    }
    Definition definition;
    if (const CDM_RC rc = read_definition(cdm_handle_, id, &definition); rc != CDM_OK) {
      kTrace.error().value("Failed to read definition, rc", rc);
      return rc;
    }
    auto* item = static_cast<book_item*>(pool_get_item(pool));
    if (item == nullptr) return fail("emptied pool of members", ADB_NO_MEMORY);
    item->id = id;
    text::copy(item->file_name, definition.path);
    definition.title.copy(item->book_name, sizeof item->book_name);
    list_ordered_add(list, &item->links, offsetof(book_item, book_name), sizeof item->book_name,
                     TRUE);
  }
  return ADB_OK;
}

AdbResult ADB::num_dbs(u32* count) const {
  const auto call = kTrace.enter("ADB::num_dbs");
  *count = 0;
  CO_LIST books{};
  CO_POOL pool{};
  pool_initialise(&pool, kLastBook - kFirstBook, sizeof(book_item));
  const ScopeExit release([&pool] { pool_terminate_flag(&pool); });
  if (list_books(&pool, &books) != ADB_OK) return fail("listing books, cdm", ADB_FAILED);

  for (const CO_LIST_ITEM* item = books.first; item != nullptr; item = item->next) {
    if (reinterpret_cast<const book_item*>(item)->book_name[0] == 'R') ++*count;
  }
  kTrace.value("Total number found ", *count);
  return ADB_OK;
}

AdbResult ADB::set_curr_books(u32 id) {
  const auto call = kTrace.enter("ADB::set_curr_books");
  if (open_book(id) != CDM_OK) return fail("Duff book id", ADB_BAD_BOOK);
  current_book_ = id;
  return ADB_OK;
}

AdbResult ADB::get_curr_book(u32* id, std::string* name) const {
  const auto call = kTrace.enter("ADB::get_curr_book");
  if (current_book_ == 0) return fail("No current book", ADB_NO_CURRENT_BOOK);
  Definition definition;
  if (read_definition(cdm_handle_, current_book_, &definition) != CDM_OK) {
    return fail("Failed to extract book name...", ADB_FAILED);
  }
  *id = current_book_;
  *name = definition.title;
  return ADB_OK;
}

AdbResult ADB::get_book_file(u32 id, std::string* path) const {
  const auto call = kTrace.enter("ADB::get_book_file");
  Definition definition;
  if (read_definition(cdm_handle_, id, &definition) != CDM_OK) {
    return fail("Failed to extract book file", ADB_FAILED);
  }
  *path = definition.path;
  return ADB_OK;
}
