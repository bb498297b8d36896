// Address books: STANDARD databases with ids from 256, whose title is the book's name.
//
// An entry is a key. Its subkey DESCRIPTION holds the entry's data, and each other subkey the
// information for one communications type. What those bytes mean is the caller's business.
#pragma once

#include <span>
#include <string>

#include "kvxcdm.h"
#include "kvxutil.h"

enum AdbResult : u32 {
  ADB_OK = 0,
  ADB_BUFFER_TOO_SMALL = 100,  // the length holds the size needed
  ADB_FAILED = 101,
  ADB_BAD_BOOK = 102,
  ADB_ENTRY_EXISTS = 103,
  ADB_ENTRY_NOT_FOUND = 104,
  ADB_NO_SUCH_ENTRY = 105,  // the same, from read_entry, read_comms_info and write_comms_info
  ADB_NO_CURRENT_BOOK = 106,
  ADB_FILE_ERROR = 107,
  ADB_NO_FREE_ID = 108,
  ADB_NO_TYPE_TO_READ = 109,
  ADB_NO_TYPE_TO_DELETE = 110,
  ADB_BAD_FILE_NAME = 111,
  ADB_NOT_A_DATABASE = 113,
  ADB_NO_MEMORY = 114,
};

struct book_item {
  CO_LIST_ITEM links;
  u32 id;
  char file_name[256];
  char book_name[34];  // a longer name is cut, and has no NUL
};

// For one thread at a time. A `length` holds the buffer's size on entry and the answer's on return;
// a list holds names with their NULs, closed by an empty name.
class ADB {
 public:
  static constexpr u32 kEntryBufferSize = 2000;

  // *ok tells whether the data manager could be attached.
  explicit ADB(bool* ok);
  ADB(const ADB&) = delete;
  ADB& operator=(const ADB&) = delete;
  ~ADB();

  // ---- Books.

  // Defines a book on a new or an existing database file, and makes it the current one.
  AdbResult create_book(u32* id, const std::string& name, const std::string& path);
  // Forgets the definition; the file stays.
  AdbResult destroy_book(u32 id);
  // Adds a book_item from the pool for each book, ordered by name. Gives an AdbResult or a CDM_RC.
  u32 list_books(CO_POOL* pool, CO_LIST* list) const;
  // Counts the books whose name begins with R.
  AdbResult num_dbs(u32* count) const;
  AdbResult set_curr_books(u32 id);
  AdbResult get_curr_book(u32* id, std::string* name) const;
  AdbResult get_book_file(u32 id, std::string* path) const;

  // ---- The entries of the current book.

  AdbResult list_names(u32* length, char* buffer) const;
  AdbResult read_entry(const std::string& name, std::span<char, kEntryBufferSize> buffer) const;
  // Stores 324 bytes when the name begins with P, else 1,960; zeros make up for shorter data.
  AdbResult write_entry(const std::string& name, std::span<const char> data, bool overwrite) const;
  AdbResult delete_entry(const std::string& name) const;

  // Lists the entry's communications types, which DESCRIPTION is not one of.
  AdbResult query_comms_types(const std::string& name, u32* length, char* buffer) const;
  AdbResult read_comms_info(const std::string& name, const std::string& type, u32* length,
                            char* buffer) const;
  AdbResult write_comms_info(const std::string& name, const std::string& type,
                             std::span<const char> data) const;
  AdbResult delete_comms_types(const std::string& name, const std::string& type) const;

  // Lists the installed communications modules; it needs no current book.
  AdbResult query_lsm_names(u32* length, char* buffer) const;

 private:
  CDM_RC open_book(u32 id) const;

  CDM_HANDLE cdm_handle_ = 0;
  bool attached_ = false;
  u32 current_book_ = 0;  // 0 for none
};
