// The data manager against SQLite, which likewise opens and closes its file around each call.

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>

#include "base/text.h"
#include "comparison.h"
#include "kvxcdm.h"

namespace {

constexpr const char* kSubkey = "DESCRIPTION";
constexpr u32 kValueSize = 200;

// So many keys are added to a database before it is put back as it was.
constexpr int kNewKeys = 100;

void require(bool done) {
  if (!done) throw std::runtime_error("a database call failed");
}

// Scattered, so that new keys do not simply go to the end.
std::string key_of(i64 number) {
  return text::format("key %08x", static_cast<u32>(number * 2654435761));
}

class Ours {
 public:
  Ours(const std::string& file, const std::string& module) : id_(next_id_++) {
    require(cdm_initialise(&handle_) == CDM_OK);
    std::string dbinfo;
    for (const std::string& field : {file, module, std::string()}) {
      const u32 length = field.size() + 1;
      dbinfo.append(reinterpret_cast<const char*>(&length), sizeof length)
          .append(field.c_str(), length);
    }
    u32 length = dbinfo.size();
    require(cdm_dbname(handle_, id_, CDM_WRITE, dbinfo.data(), &length) == CDM_OK);
  }

  void read(const std::string& key, char* value) const {
    u32 length = kValueSize;
    require(cdm_read(handle_, id_, key.c_str(), kSubkey, CDM_DATA, value, &length) == CDM_OK);
  }

  void write(const std::string& key, const char* value) const {
    require(cdm_write(handle_, id_, key.c_str(), kSubkey, value, kValueSize) == CDM_OK);
  }

 private:
  static inline u32 next_id_ = 1;
  u32 id_;
  CDM_HANDLE handle_ = 0;
};

struct Standard : Ours {
  static constexpr const char* kName = "standard";
  explicit Standard(const std::string& file) : Ours(file, "STANDARD") {}
};

struct Small : Ours {
  static constexpr const char* kName = "small";
  explicit Small(const std::string& file) : Ours(file, "SMALL") {}
};

class Peer {
 public:
  static constexpr const char* kName = "peer";

  explicit Peer(std::string file) : file_(std::move(file)) {
    run("CREATE TABLE data (key, subkey, value, PRIMARY KEY (key, subkey)) WITHOUT ROWID",
        [](sqlite3_stmt* create) { require(sqlite3_step(create) == SQLITE_DONE); });
  }

  void read(const std::string& key, char* value) const {
    run("SELECT value FROM data WHERE key = ? AND subkey = ?", [&](sqlite3_stmt* select) {
      bind_names(select, key);
      require(sqlite3_step(select) == SQLITE_ROW);
      std::copy_n(static_cast<const char*>(sqlite3_column_blob(select, 0)), kValueSize, value);
    });
  }

  void write(const std::string& key, const char* value) const {
    run("INSERT OR REPLACE INTO data VALUES (?, ?, ?)", [&](sqlite3_stmt* insert) {
      bind_names(insert, key);
      sqlite3_bind_blob(insert, 3, value, kValueSize, SQLITE_STATIC);
      require(sqlite3_step(insert) == SQLITE_DONE);
    });
  }

 private:
  static void bind_names(sqlite3_stmt* statement, const std::string& key) {
    sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, kSubkey, -1, SQLITE_STATIC);
  }

  template <typename Use>
  void run(const char* sql, Use use) const {
    sqlite3* database = nullptr;
    sqlite3_stmt* statement = nullptr;
    require(sqlite3_open(file_.c_str(), &database) == SQLITE_OK);
    sqlite3_exec(database, "PRAGMA synchronous = off", nullptr, nullptr, nullptr);
    require(sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK);
    use(statement);
    sqlite3_finalize(statement);
    sqlite3_close(database);
  }

  std::string file_;
};

// A database of so many keys, filled at its first use.
template <typename Store>
struct Filled {
  explicit Filled(i64 count) : file(text::format("%s%ld.db", Store::kName, count)), store(file) {
    for (i64 number = 0; number < count; ++number) {
      store.write(keys.emplace_back(key_of(number)), value);
    }
  }

  static Filled& with(i64 count) {
    static std::map<i64, Filled> made;
    return made.try_emplace(count, count).first->second;
  }

  const std::string& any_key() { return keys[random() % keys.size()]; }

  std::string file;
  Store store;
  std::vector<std::string> keys;
  std::minstd_rand random;
  char value[kValueSize] = {};
};

template <typename Store>
void read(benchmark::State& state) {
  auto& filled = Filled<Store>::with(state.range());
  for ([[maybe_unused]] auto turn : state) filled.store.read(filled.any_key(), filled.value);
}

template <typename Store>
void replace(benchmark::State& state) {
  auto& filled = Filled<Store>::with(state.range());
  u64 version = 0;
  for ([[maybe_unused]] auto turn : state) {
    std::snprintf(filled.value, kValueSize, "%lu", ++version);  // SQLite skips what is unchanged
    filled.store.write(filled.any_key(), filled.value);
  }
}

template <typename Store>
void add(benchmark::State& state) {
  auto& filled = Filled<Store>::with(state.range());
  while (state.KeepRunningBatch(kNewKeys)) {
    state.PauseTiming();
    std::filesystem::copy_file(filled.file, "saved.db");
    state.ResumeTiming();
    for (int i = 0; i < kNewKeys; ++i) filled.store.write(key_of(state.range() + i), filled.value);
    state.PauseTiming();
    std::filesystem::remove(filled.file);
    std::filesystem::rename("saved.db", filled.file);
    state.ResumeTiming();
  }
}

BENCHMARK(read<Standard>)->Arg(1000)->Arg(10000);
BENCHMARK(read<Small>)->Arg(256);
BENCHMARK(read<Peer>)->Arg(1000)->Arg(256);
BENCHMARK(replace<Standard>)->Arg(1000);
BENCHMARK(replace<Peer>)->Arg(1000);
BENCHMARK(add<Standard>)->Arg(1000);
BENCHMARK(add<Peer>)->Arg(1000);

}  // namespace

std::vector<bench::Comparison> bench::comparisons() {
  return {
      {"STANDARD read, 1,000 keys", "read<Standard>/1000", "read<Peer>/1000", 0.8},
      {"STANDARD write that replaces", "replace<Standard>/1000", "replace<Peer>/1000", 1.0},
      {"STANDARD write of a new key", "add<Standard>/1000", "add<Peer>/1000", 1.5},
      {"STANDARD read, 10,000 keys against 1,000", "read<Standard>/10000", "read<Standard>/1000",
       1.5},
      {"SMALL read, 256 keys", "read<Small>/256", "read<Peer>/256", 0.05},
  };
}
