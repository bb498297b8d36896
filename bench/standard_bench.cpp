// STANDARD changes that users make, against SQLite, in fresh files and in aged ones.
//
// Both open and close their file around each call; SQLite runs each change in a transaction, with
// no journal on disk and no sync. A change that must shift the root table is also set beside its
// floor: the plain reads and writes of the bytes that it must move, and of the index.
//
// Aged: each key's one value was written at 200 bytes, and then 30% of them were replaced by
// shorter ones, so that many blocks carry slack.

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>

#include "base/text.h"
#include "comparison.h"
#include "kvxcdm.h"

namespace {

constexpr const char* kSubkey = "DESCRIPTION";
constexpr const char* kOtherSubkey = "EXTRA";  // sorts behind kSubkey
constexpr u32 kValueSize = 200;
constexpr u32 kLongerSize = 400;
constexpr u32 kAgedShare = 30;  // percent of values made shorter
// Changes to a copy of the file before it is put back. The files are made with full root tables,
// which grow by 100 entries: a batch of as many new keys meets one growth, as often as users do.
constexpr int kBatch = 100;
constexpr u32 kEntrySize = 66;  // of a key in the root table
constexpr u32 kHeaderSize = 17;
constexpr u32 kIndexEntrySize = 9;

void require(bool done) {
  if (!done) throw std::runtime_error("a database call failed");
}

std::string key_of(i64 number) { return text::format("key%06ld", number); }

const char* value_bytes() {
  static const std::string value(kLongerSize, 'v');
  return value.data();
}

class Standard {
 public:
  static constexpr const char* kName = "standard";

  explicit Standard(const std::string& file) : id_(next_id_++) {
    require(cdm_initialise(&handle_) == CDM_OK);
    std::string dbinfo;
    for (const std::string& field : {file, std::string("STANDARD"), std::string()}) {
      const u32 length = field.size() + 1;
      dbinfo.append(reinterpret_cast<const char*>(&length), sizeof length)
          .append(field.c_str(), length);
    }
    u32 length = dbinfo.size();
    require(cdm_dbname(handle_, id_, CDM_WRITE, dbinfo.data(), &length) == CDM_OK);
  }

  void write(const std::string& key, const char* subkey, u32 length) const {
    require(cdm_write(handle_, id_, key.c_str(), subkey, value_bytes(), length) == CDM_OK);
  }

  void remove(const std::string& key, const char* subkey = nullptr) const {
    const u32 action = subkey != nullptr ? CDM_SUBKEY : CDM_KEY;
    require(cdm_delete(handle_, id_, key.c_str(), subkey, action) == CDM_OK);
  }

 private:
  static inline u32 next_id_ = 1;
  u32 id_;
  CDM_HANDLE handle_ = 0;
};

class Peer {
 public:
  static constexpr const char* kName = "peer";

  explicit Peer(std::string file) : file_(std::move(file)) {
    run("CREATE TABLE IF NOT EXISTS data (key, subkey, value, PRIMARY KEY (key, subkey)) "
        "WITHOUT ROWID",
        [](sqlite3_stmt*) {});
  }

  void write(const std::string& key, const char* subkey, u32 length) const {
    run("INSERT OR REPLACE INTO data VALUES (?, ?, ?)", [&](sqlite3_stmt* insert) {
      sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, subkey, -1, SQLITE_STATIC);
      sqlite3_bind_blob(insert, 3, value_bytes(), static_cast<int>(length), SQLITE_STATIC);
    });
  }

  void remove(const std::string& key, const char* subkey = nullptr) const {
    if (subkey == nullptr) {
      run("DELETE FROM data WHERE key = ?", [&](sqlite3_stmt* remove) {
        sqlite3_bind_text(remove, 1, key.c_str(), -1, SQLITE_STATIC);
      });
    } else {
      run("DELETE FROM data WHERE key = ? AND subkey = ?", [&](sqlite3_stmt* remove) {
        sqlite3_bind_text(remove, 1, key.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(remove, 2, subkey, -1, SQLITE_STATIC);
      });
    }
  }

 private:
  // Opens, binds, steps in a transaction and closes.
  template <typename Bind>
  void run(const char* sql, Bind bind) const {
    sqlite3* database = nullptr;
    require(sqlite3_open(file_.c_str(), &database) == SQLITE_OK);
    for (const char* pragma : {"PRAGMA journal_mode = memory", "PRAGMA synchronous = off"}) {
      require(sqlite3_exec(database, pragma, nullptr, nullptr, nullptr) == SQLITE_OK);
    }
    sqlite3_stmt* statement = nullptr;
    require(sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK);
    bind(statement);
    require(sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK);
    require(sqlite3_step(statement) == SQLITE_DONE);
    require(sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_finalize(statement);
    sqlite3_close(database);
  }

  std::string file_;
};

// A database of so many keys, made once, and the copy that a benchmark changes.
template <typename Store>
struct Made {
  Made(i64 keys, bool aged)
      : file(text::format("%s-%ld-%d.db", Store::kName, keys, aged)),
        work_file(text::format("%s-work.db", Store::kName)),
        count(keys) {
    {
      const Store store(file);
      for (i64 number = 0; number < count; ++number)
        store.write(key_of(number), kSubkey, kValueSize);
      std::minstd_rand random;
      for (i64 number = 0; aged && number < count; ++number) {
        if (random() % 100 < kAgedShare) {
          store.write(key_of(number), kSubkey, kValueSize - 1 - random() % (kValueSize / 2));
        }
      }
    }
    renew();
  }

  static Made& with(const benchmark::State& state) {
    static std::map<std::pair<i64, bool>, Made> made;
    const std::pair shape(state.range(0), state.range(1) != 0);
    return made.try_emplace(shape, shape.first, shape.second).first->second;
  }

  // The copy as the database was made.
  void renew() const {
    std::filesystem::copy_file(file, work_file, std::filesystem::copy_options::overwrite_existing);
  }

  std::string file;
  std::string work_file;
  i64 count;
  Store work{work_file};
};

// Runs batches of changes to the copy, each change given its number in the batch. `prepare`
// runs untimed before each batch.
template <typename Store, typename Prepare, typename Change>
void changes(benchmark::State& state, Prepare prepare, Change change) {
  const Made<Store>& made = Made<Store>::with(state);
  while (state.KeepRunningBatch(kBatch)) {
    state.PauseTiming();
    made.renew();
    for (int i = 0; i < kBatch; ++i) prepare(made, i);
    state.ResumeTiming();
    for (int i = 0; i < kBatch; ++i) change(made, i);
  }
}

template <typename Store>
i64 middle_number(const Made<Store>& made, int i) {
  return made.count / 2 + i;
}

template <typename Store>
i64 spread_number(const Made<Store>& made, int i) {
  return i * made.count / kBatch;
}

template <typename Store>
void nothing(const Made<Store>&, int) {}

template <typename Store>
void add_middle(benchmark::State& state) {
  changes<Store>(state, nothing<Store>, [](const Made<Store>& made, int i) {
    made.work.write(key_of(middle_number(made, i)) + "m", kSubkey, kValueSize);
  });
}

template <typename Store>
void add_last(benchmark::State& state) {
  changes<Store>(state, nothing<Store>, [](const Made<Store>& made, int i) {
    made.work.write(text::format("new%06d", i), kSubkey, kValueSize);
  });
}

template <typename Store>
void delete_key(benchmark::State& state) {
  changes<Store>(state, nothing<Store>, [](const Made<Store>& made, int i) {
    made.work.remove(key_of(middle_number(made, i)));
  });
}

template <typename Store>
void delete_subkey(benchmark::State& state) {
  changes<Store>(
      state,
      [](const Made<Store>& made, int i) {
        made.work.write(key_of(spread_number(made, i)), kOtherSubkey, kValueSize);
      },
      [](const Made<Store>& made, int i) {
        made.work.remove(key_of(spread_number(made, i)), kOtherSubkey);
      });
}

template <typename Store>
void lengthen(benchmark::State& state) {
  changes<Store>(state, nothing<Store>, [](const Made<Store>& made, int i) {
    made.work.write(key_of(spread_number(made, i)), kSubkey, kLongerSize);
  });
}

template <typename Store>
void replace(benchmark::State& state) {
  changes<Store>(state, nothing<Store>, [](const Made<Store>& made, int i) {
    made.work.write(key_of(spread_number(made, i)), kSubkey, kValueSize);
  });
}

u32 number_at(const char* bytes, int width) {
  u32 value = 0;
  for (int i = 0; i < width; ++i) value |= u32{static_cast<u8>(bytes[i])} << 8 * i;
  return value;
}

// The floor of a root shift: the index read, and the root's entries behind the place read and
// written one entry up or down, in a file opened and closed around each.
void shift_floor(benchmark::State& state, int direction) {
  const Made<Standard>& made = Made<Standard>::with(state);
  const int fd = open(made.file.c_str(), O_RDONLY);
  char header[kHeaderSize];
  require(pread(fd, header, sizeof header, 0) == sizeof header);
  const u32 index_size = number_at(header + 13, 2) * kIndexEntrySize;
  char root_entry[kIndexEntrySize];
  require(pread(fd, root_entry, sizeof root_entry,
                kHeaderSize + number_at(header + 15, 2) * kIndexEntrySize) == sizeof root_entry);
  close(fd);
  const u32 root = number_at(root_entry, 3) + 4;  // behind its count and capacity
  const u32 from = root + made.count / 2 * kEntrySize;
  const u32 length = (made.count - made.count / 2) * kEntrySize;
  std::string index(index_size, '\0');
  std::string moved(length, '\0');

  while (state.KeepRunningBatch(kBatch)) {
    state.PauseTiming();
    made.renew();
    state.ResumeTiming();
    for (int i = 0; i < kBatch; ++i) {
      const int work = open(made.work_file.c_str(), O_RDWR);
      require(pread(work, index.data(), index.size(), kHeaderSize) == index_size);
      require(pread(work, moved.data(), length, from) == length);
      require(pwrite(work, moved.data(), length, from + direction * kEntrySize) == length);
      close(work);
    }
  }
}

void add_middle_floor(benchmark::State& state) { shift_floor(state, 1); }
void delete_key_floor(benchmark::State& state) { shift_floor(state, -1); }

void shapes(benchmark::internal::Benchmark* benchmark) {
  for (const int aged : {0, 1}) {
    for (const int keys : {1000, 10000, 30000}) benchmark->Args({keys, aged});
  }
}

BENCHMARK(add_middle<Standard>)->Apply(shapes);
BENCHMARK(add_middle<Peer>)->Apply(shapes);
BENCHMARK(add_middle_floor)->Apply(shapes);
BENCHMARK(delete_key<Standard>)->Apply(shapes);
BENCHMARK(delete_key<Peer>)->Apply(shapes);
BENCHMARK(delete_key_floor)->Apply(shapes);
BENCHMARK(delete_subkey<Standard>)->Apply(shapes);
BENCHMARK(delete_subkey<Peer>)->Apply(shapes);
BENCHMARK(lengthen<Standard>)->Apply(shapes);
BENCHMARK(lengthen<Peer>)->Apply(shapes);
BENCHMARK(add_last<Standard>)->Apply(shapes);
BENCHMARK(add_last<Peer>)->Apply(shapes);
BENCHMARK(replace<Standard>)->Apply(shapes);
BENCHMARK(replace<Peer>)->Apply(shapes);

}  // namespace

std::vector<bench::Comparison> bench::comparisons() {
  std::vector<bench::Comparison> lines;
  const struct {
    const char* title;
    const char* benchmark;
    bool shifts_root;
  } kinds[] = {
      {"STANDARD new key in the middle", "add_middle", true},
      {"STANDARD delete of a key", "delete_key", true},
      {"STANDARD delete of a subkey", "delete_subkey", false},
      {"STANDARD longer value", "lengthen", false},
      {"STANDARD new key sorting last", "add_last", false},
      {"STANDARD replace, same length", "replace", false},
  };
  constexpr double kAgainstPeer = 1.5;
  constexpr double kAgainstFloor = 2.0;
  constexpr double kAgedAgainstFresh = 1.2;
  constexpr double kNoAim = std::numeric_limits<double>::infinity();
  for (const auto& kind : kinds) {
    for (const int aged : {0, 1}) {
      for (const auto& [keys, shown] :
           {std::pair(1000, "1,000"), {10000, "10,000"}, {30000, "30,000"}}) {
        const std::string title =
            text::format("%s, %s keys%s", kind.title, shown, aged != 0 ? ", aged" : "");
        const std::string args = text::format("/%d/%d", keys, aged);
        const std::string ours = text::format("%s<Standard>", kind.benchmark) + args;
        // The aims hold at the largest size; the smaller ones show how the cost grows.
        const bool aimed = keys == 30000;
        lines.push_back({title, ours, text::format("%s<Peer>", kind.benchmark) + args,
                         aimed && !kind.shifts_root ? kAgainstPeer : kNoAim});
        if (kind.shifts_root) {
          lines.push_back({title + ", against its floor", ours,
                           text::format("%s_floor", kind.benchmark) + args,
                           aimed ? kAgainstFloor : kNoAim});
        }
      }
    }
    lines.push_back({text::format("%s, 30,000 keys, aged against fresh", kind.title),
                     text::format("%s<Standard>/30000/1", kind.benchmark),
                     text::format("%s<Standard>/30000/0", kind.benchmark), kAgedAgainstFresh});
  }
  lines.push_back({"STANDARD replace, same length, 30,000 keys against 1,000",
                   "replace<Standard>/30000/0", "replace<Standard>/1000/0", 1.5});
  return lines;
}
