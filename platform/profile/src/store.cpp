#include "store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/scope_exit.h"
#include "host/root.h"

namespace profile {
namespace {

// How long another process may keep a call waiting, in milliseconds.
constexpr int kPatience = 60'000;

// With a write-ahead log readers never wait, and a write needs no flush to leave the file sound: a
// power cut can only lose the latest ones. A short log is quick to read when a process starts.
constexpr const char* kSettings =
    "PRAGMA synchronous = NORMAL; PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 200";

constexpr const char* kSchema =
    "CREATE TABLE entries(application BLOB, key BLOB, value BLOB NOT NULL,"
    "                     PRIMARY KEY(application, key)) WITHOUT ROWID";

int execute(sqlite3* database, const char* sql) {
  return sqlite3_exec(database, sql, nullptr, nullptr, nullptr);
}

// SQLite does not wait by itself when two processes turn a new file's log on at once.
bool apply_settings(sqlite3* database) {
  int result = execute(database, kSettings);
  for (int waited = 0; result == SQLITE_BUSY && waited < kPatience; waited += sqlite3_sleep(1)) {
    result = execute(database, kSettings);
  }
  return result == SQLITE_OK;
}

// SQLite makes the files that it keeps beside the profile with the profile's mode, but takes those
// that a killed process left as they are: a version that made the profile readable to others made
// them so too.
void keep_side_files_private(const std::filesystem::path& profile) {
  constexpr mode_t kPrivateFile = S_IRUSR | S_IWUSR;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const int file =
        open((profile.native() + suffix).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) continue;
    struct stat status {};
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
        (status.st_mode & ~S_IFMT) != kPrivateFile) {
      fchmod(file, kPrivateFile);
    }
    close(file);
  }
}

bool has_schema(sqlite3* database) {
  return execute(database, "SELECT 1 FROM entries LIMIT 0") == SQLITE_OK;
}

}  // namespace

void Store::Closer::operator()(sqlite3* database) const { sqlite3_close(database); }

// A file that was deleted would take writes that nobody ever reads.
bool Store::is_open() const {
  int moved = 0;
  return database_ &&
         sqlite3_file_control(database_.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) ==
             SQLITE_OK &&
         moved == 0;
}

bool Store::open() {
  database_.reset();
  if (host::root().empty()) return false;
  // Made here, so that it is the user's alone, and so are the files that SQLite makes beside it.
  const std::filesystem::path path = host::root() / file_name_;
  const int file = host::open_private(path, O_RDWR);
  if (file < 0) return false;
  close(file);
  keep_side_files_private(path);
  sqlite3* database = nullptr;
  const int opened =
      sqlite3_open_v2(path.c_str(), &database,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
  database_.reset(database);
  if (opened != SQLITE_OK || !set_up()) database_.reset();
  return database_ != nullptr;
}

bool Store::set_up() {
  sqlite3* database = database_.get();
  sqlite3_busy_timeout(database, kPatience);
  if (!apply_settings(database)) return false;
  if (has_schema(database)) return true;

  if (execute(database, "BEGIN IMMEDIATE") != SQLITE_OK) return false;
  const bool made = has_schema(database) || (execute(database, kSchema) == SQLITE_OK &&
                                             execute(database, first_entries_) == SQLITE_OK);
  return made && execute(database, "COMMIT") == SQLITE_OK;
}

std::optional<Store::Rows> Store::run(const char* sql,
                                      std::initializer_list<std::string_view> parameters) {
  if (!is_open() && !open()) return std::nullopt;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database_.get(), sql, -1, &statement, nullptr) != SQLITE_OK) {
    return std::nullopt;
  }
  const ScopeExit finalize([&] { sqlite3_finalize(statement); });

  int position = 0;
  for (const std::string_view bytes : parameters) {
    if (sqlite3_bind_blob64(statement, ++position, bytes.data(), bytes.size(), SQLITE_STATIC) !=
        SQLITE_OK) {
      return std::nullopt;
    }
  }

  Rows rows;
  int result = SQLITE_OK;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
    rows.emplace_back(bytes, bytes + sqlite3_column_bytes(statement, 0));
  }
  if (result != SQLITE_DONE) return std::nullopt;
  return rows;
}

}  // namespace profile
