// The data manager against SQLite, each with the same promise: no journal on disk, no sync.
//
// STANDARD opens and closes its file around each call, and so does its peer. SMALL keeps its
// database in memory for the whole cycle, and its peer keeps its connection and statement open.

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>

#include "base/text.h"
#include "comparison.h"
#include "kvxcdm.h"

namespace {

// One fixed subkey for both sides, so lookups differ in the key alone.
constexpr const char* kSubkey = "DESCRIPTION";
// The exact size of every stored value, and so also the least room that a caller's buffer must
// have. The peer copies this many bytes whatever the row holds.
constexpr u32 kValueSize = 200;

// So many keys are added to a database before it is put back as it was.
constexpr int kNewKeys = 100;

// Unlike assert, this evaluates its argument in every build, so the calls themselves can stand
// inside it.
void require(bool done) {
  if (!done) throw std::runtime_error("a database call failed");
}

// The zero padding makes byte order agree with number order up to 999,999: 42 becomes "key000042",
// which sorts before "key000100".
std::string key_of(i64 number) { return text::format("key%06ld", number); }

// These sort behind all the others.
std::string new_key_of(i64 number) { return text::format("new%06ld", number); }

class Ours {
 public:
  // Takes a handle and an id of its own, then opens the database for writing under both. Reads and
  // writes name the same pair again.
  Ours(const std::string& file, const std::string& module) : id_(next_id_++) {
    require(cdm_initialise(&handle_) == CDM_OK);
    std::string dbinfo;
    // Each field is packed as a 4-byte length and then its bytes, and the length counts the
    // closing NUL. "SMALL" gives 6 and six bytes, ten in all; the empty last field still gives
    // length 1 and a lone NUL.
    for (const std::string& field : {file, module, std::string()}) {
      const u32 length = field.size() + 1;
      dbinfo.append(reinterpret_cast<const char*>(&length), sizeof length)
          .append(field.c_str(), length);
    }
    u32 length = dbinfo.size();
    require(cdm_dbname(handle_, id_, CDM_WRITE, dbinfo.data(), &length) == CDM_OK);
  }

  // The length goes in as the room in the buffer. It is set afresh for each call because the
  // pointer lets the callee change it.
  void read(const std::string& key, char* value) const {
    u32 length = kValueSize;
    require(cdm_read(handle_, id_, key.c_str(), kSubkey, CDM_DATA, value, &length) == CDM_OK);
  }

  // Passes the whole fixed size, so a NUL inside the value does not shorten it.
  void write(const std::string& key, const char* value) const {
    require(cdm_write(handle_, id_, key.c_str(), kSubkey, value, kValueSize) == CDM_OK);
  }

 private:
  // Shared by Standard and Small, since both derive from this class: the first store made gets 1,
  // the next 2, whatever their kinds.
  static inline u32 next_id_ = 1;
  u32 id_;
  CDM_HANDLE handle_ = 0;
};

// The name becomes the start of the file name in Filled, so it must differ between stores, or two
// of them would share a file.
struct Standard : Ours {
  static constexpr const char* kName = "standard";
  explicit Standard(const std::string& file) : Ours(file, "STANDARD") {}
};

struct Small : Ours {
  static constexpr const char* kName = "small";
  explicit Small(const std::string& file) : Ours(file, "SMALL") {}
};

// Without a rowid the rows live in the primary key's own tree, so a lookup by key and subkey needs
// one descent, not an index search followed by a table search.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS data (key, subkey, value, PRIMARY KEY (key, subkey)) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM data WHERE key = ? AND subkey = ?";
// One statement serves the filling, the replacing and the adding, because a row with the same key
// and subkey gives way to the new one.
constexpr const char* kInsert = "INSERT OR REPLACE INTO data VALUES (?, ?, ?)";

// Both settings belong to the connection and not to the file, so they have to be made at each
// opening. Peer therefore pays for them in every call, OpenPeer once.
sqlite3* open_database(const std::string& file) {
  sqlite3* database = nullptr;
  require(sqlite3_open(file.c_str(), &database) == SQLITE_OK);
  for (const char* sql : {"PRAGMA journal_mode = memory", "PRAGMA synchronous = off"}) {
    require(sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK);
  }
  return database;
}

// Parameters count from 1, result columns from 0. SQLITE_STATIC makes SQLite keep the pointers
// without copying, so the key has to live until the step is done; the caller's reference sees to
// that.
void select_value(sqlite3_stmt* select, const std::string& key, char* value) {
  sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(select, 2, kSubkey, -1, SQLITE_STATIC);
  // A missing key gives SQLITE_DONE here and so throws: reads must ask for keys that were written.
  require(sqlite3_step(select) == SQLITE_ROW);
  // The blob belongs to the statement and is lost at the reset, so it is copied out first.
  std::copy_n(static_cast<const char*>(sqlite3_column_blob(select, 0)), kValueSize, value);
  // A stepped statement refuses new bindings until it is reset. OpenPeer uses the same one again
  // at its next read, so this step may not be dropped.
  sqlite3_reset(select);
}

void insert_value(sqlite3* database, sqlite3_stmt* insert, const std::string& key,
                  const char* value) {
  sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(insert, 2, kSubkey, -1, SQLITE_STATIC);
  sqlite3_bind_blob(insert, 3, value, kValueSize, SQLITE_STATIC);
  // The explicit transaction takes the commit out of the step, so that its result is checked on
  // its own.
  require(sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK);
  require(sqlite3_step(insert) == SQLITE_DONE);
  require(sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK);
  sqlite3_reset(insert);
}

// Opens and closes its file around each call, as STANDARD does.
class Peer {
 public:
  static constexpr const char* kName = "peer";

  // Creates the table through the same open-and-close path as the later calls, so the file is
  // complete and closed when the constructor returns.
  explicit Peer(std::string file) : file_(std::move(file)) {
    run(kCreate,
        [](sqlite3*, sqlite3_stmt* create) { require(sqlite3_step(create) == SQLITE_DONE); });
  }

  void read(const std::string& key, char* value) const {
    run(kSelect, [&](sqlite3*, sqlite3_stmt* select) { select_value(select, key, value); });
  }

  void write(const std::string& key, const char* value) const {
    run(kInsert, [&](sqlite3* database, sqlite3_stmt* insert) {
      insert_value(database, insert, key, value);
    });
  }

 private:
  // The whole life of a connection in one call: open, prepare, use, finalize, close. Opening and
  // compiling the SQL thus count in each timed read or write.
  template <typename Use>
  void run(const char* sql, Use use) const {
    sqlite3* database = open_database(file_);
    sqlite3_stmt* statement = nullptr;
    require(sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK);
    use(database, statement);
    // Must come before the close, which sqlite3_close refuses while a statement is still alive.
    sqlite3_finalize(statement);
    sqlite3_close(database);
  }

  std::string file_;
};

// Keeps its connection and statements, as SMALL keeps its database in memory.
class OpenPeer {
 public:
  static constexpr const char* kName = "open_peer";

  explicit OpenPeer(const std::string& file) : database_(open_database(file)) {
    // The table has to exist before the two statements are prepared, because SQLite checks names
    // against the schema as it compiles.
    require(sqlite3_exec(database_, kCreate, nullptr, nullptr, nullptr) == SQLITE_OK);
    require(sqlite3_prepare_v2(database_, kSelect, -1, &select_, nullptr) == SQLITE_OK);
    require(sqlite3_prepare_v2(database_, kInsert, -1, &insert_, nullptr) == SQLITE_OK);
  }
  // The destructor finalizes and closes raw pointers, so a copy would release them twice.
  OpenPeer(const OpenPeer&) = delete;
  OpenPeer& operator=(const OpenPeer&) = delete;
  ~OpenPeer() {
    sqlite3_finalize(select_);
    sqlite3_finalize(insert_);
    sqlite3_close(database_);
  }

  void read(const std::string& key, char* value) const { select_value(select_, key, value); }
  void write(const std::string& key, const char* value) const {
    insert_value(database_, insert_, key, value);
  }

 private:
  sqlite3* database_;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

// A database of so many keys, filled at its first use.
template <typename Store>
struct Filled {
  // The value is still all zeros while the keys are written, so each row starts as 200 zero bytes.
  explicit Filled(i64 keys)
      : file(text::format("%s%ld.db", Store::kName, keys)), store(file), count(keys) {
    for (i64 number = 0; number < count; ++number) store.write(key_of(number), value);
  }

  // One map for each Store type, so read, replace and add share the database of a given size and
  // it is filled once, however often the library calls them. Map nodes do not move, so the
  // reference stays good when other sizes are added.
  static Filled& with(i64 count) {
    static std::map<i64, Filled> made;
    return made.try_emplace(count, count).first->second;
  }

  // The remainder lies in 0 to count - 1, so the key is one that the constructor wrote. The count
  // must not be 0. The generator has its default seed, so both sides draw from the same sequence.
  std::string any_key() { return key_of(random() % count); }

  // Declared before the store because members are built in this order and the store opens this
  // file.
  std::string file;
  Store store;
  i64 count;
  std::minstd_rand random;
  char value[kValueSize] = {};
};

template <typename Store>
void read(benchmark::State& state) {
  auto& filled = Filled<Store>::with(state.range());
  // Drawing and formatting the key is timed too, alike for both sides.
  for ([[maybe_unused]] auto turn : state) filled.store.read(filled.any_key(), filled.value);
}

// By a value of the same length.
template <typename Store>
void replace(benchmark::State& state) {
  auto& filled = Filled<Store>::with(state.range());
  u64 version = 0;
  for ([[maybe_unused]] auto turn : state) {
    // Only the front of the buffer changes, for example to "7" and a NUL; the write still stores
    // all 200 bytes.
    std::snprintf(filled.value, kValueSize, "%lu", ++version);  // SQLite skips what is unchanged
    filled.store.write(filled.any_key(), filled.value);
  }
}

template <typename Store>
void add(benchmark::State& state) {
  auto& filled = Filled<Store>::with(state.range());
  // Counts 100 iterations for each turn, so the reported time is that of one key.
  while (state.KeepRunningBatch(kNewKeys)) {
    state.PauseTiming();
    // A plain file copy is a full copy here because Standard and Peer leave the file closed
    // between calls. A store that keeps its database open or in memory would not notice the file
    // being swapped. The copy fails if saved.db exists; the rename below clears it for the next
    // turn.
    std::filesystem::copy_file(filled.file, "saved.db");
    state.ResumeTiming();
    for (int i = 0; i < kNewKeys; ++i) filled.store.write(new_key_of(i), filled.value);
    state.PauseTiming();
    // Without putting the file back, the second turn would replace the 100 keys instead of adding
    // them, and the database would no longer have its stated size.
    std::filesystem::remove(filled.file);
    std::filesystem::rename("saved.db", filled.file);
    state.ResumeTiming();
  }
}

BENCHMARK(read<Standard>)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK(read<Peer>)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK(replace<Standard>)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK(replace<Peer>)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK(add<Standard>)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK(add<Peer>)->Arg(1000)->Arg(10000)->Arg(30000);
BENCHMARK(read<Small>)->Arg(256);
BENCHMARK(read<OpenPeer>)->Arg(256);

}  // namespace

// The strings must equal the names under which the benchmarks are registered, such as
// "read<Small>/256".
std::vector<bench::Comparison> bench::comparisons() {
  std::vector<bench::Comparison> lines;
  const struct {
    const char* title;
    const char* benchmark;
    double limit_for_few;
    double limit_for_many;
  } sweeps[] = {
      {"STANDARD read", "read", 0.8, 0.8},
      {"STANDARD replace, same length", "replace", 1.0, 1.0},
      {"STANDARD write of a new key", "add", 1.5, 2.0},
  };
  for (const auto& sweep : sweeps) {
    for (const auto& [keys, shown] :
         {std::pair(1000, "1,000"), {10000, "10,000"}, {30000, "30,000"}}) {
      // For the third sweep and 30,000 keys this pairs "add<Standard>/30000" with
      // "add<Peer>/30000" and takes the limit 2.0; at 1,000 keys the limit is 1.5.
      lines.push_back({text::format("%s, %s keys", sweep.title, shown),
                       text::format("%s<Standard>/%d", sweep.benchmark, keys),
                       text::format("%s<Peer>/%d", sweep.benchmark, keys),
                       keys == 1000 ? sweep.limit_for_few : sweep.limit_for_many});
    }
  }
  // The first two set STANDARD against itself at a smaller size, which shows how its cost grows
  // with the number of keys.
  lines.insert(lines.end(), {
                                {"STANDARD read, 10,000 keys against 1,000", "read<Standard>/10000",
                                 "read<Standard>/1000", 1.5},
                                {"STANDARD replace, 30,000 keys against 1,000",
                                 "replace<Standard>/30000", "replace<Standard>/1000", 1.5},
                                {"STANDARD new key, 30,000 keys, against SQLite",
                                 "add<Standard>/30000", "add<Peer>/30000", 2.0},
                                {"SMALL read, 256 keys, against an open SQLite", "read<Small>/256",
                                 "read<OpenPeer>/256", 1.0},
                            });
  return lines;
}
