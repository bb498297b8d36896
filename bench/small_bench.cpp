// SMALL beside a plain write of the same bytes: its writes, which change the image and keep the
// file long enough for it, and the write-back of the whole image that the system's last user makes.
//
// SMALL holds at most 256 keys, so the values of a database are spread over keys of up to 40
// subkeys each; the sizes count values.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "base/text.h"
#include "comparison.h"
#include "kvxdsm.h"

namespace {

constexpr u32 kValueSize = 200;
constexpr int kMostSubkeys = 40;
constexpr int kNameSize = 64;
constexpr int kHeadSize = kNameSize + 4;  // a name and a number in the file

void require(bool done) {
  if (!done) throw std::runtime_error("a call failed");
}

std::string key_of(int value) { return text::format("key%03d", value / kMostSubkeys); }
std::string subkey_of(int value) { return text::format("subkey%02d", value % kMostSubkeys); }

// A SMALL database of so many values, filled and written back at its first use.
class Database {
 public:
  explicit Database(int values)
      : file_(text::format("small%d.db", values)), count_(values), id_(next_id_++) {
    require(cdm_initialise(&handle_) == CDM_OK);
    std::string dbinfo;
    for (const std::string& field : {file_, std::string("SMALL"), std::string()}) {
      const u32 length = field.size() + 1;
      dbinfo.append(reinterpret_cast<const char*>(&length), sizeof length)
          .append(field.c_str(), length);
    }
    u32 length = dbinfo.size();
    require(cdm_dbname(handle_, id_, CDM_WRITE, dbinfo.data(), &length) == CDM_OK);
    for (int value = 0; value < count_; ++value) write(value);
    require(dsms_flush() == CDM_OK);
  }

  static Database& with(int values) {
    static std::map<int, Database> made;
    return made.try_emplace(values, values).first->second;
  }

  // Replaces a value by one of the same length.
  void write(int value) {
    std::snprintf(value_, sizeof value_, "%d.%lu", value, ++version_);
    require(cdm_write(handle_, id_, key_of(value).c_str(), subkey_of(value).c_str(), value_,
                      kValueSize) == CDM_OK);
  }

  int any_value() { return static_cast<int>(++turn_ * 7919 % count_); }
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  int count_;
  static inline u32 next_id_ = 1;
  u32 id_;
  CDM_HANDLE handle_ = 0;
  u64 version_ = 0;
  u64 turn_ = 0;
  char value_[kValueSize] = {};
};

// Opens, writes at the start and closes a file, as the peer of both.
class PlainFile {
 public:
  PlainFile(std::string file, std::string bytes)
      : file_(std::move(file)), bytes_(std::move(bytes)) {
    write();
  }

  void write() const {
    const int descriptor = open(file_.c_str(), O_WRONLY | O_CREAT, 0600);
    require(descriptor >= 0);
    require(pwrite(descriptor, bytes_.data(), bytes_.size(), 0) ==
            static_cast<ssize_t>(bytes_.size()));
    require(close(descriptor) == 0);
  }

 private:
  std::string file_;
  std::string bytes_;
};

template <typename Work>
double seconds_of(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void small_write(benchmark::State& state) {
  Database& database = Database::with(state.range());
  for ([[maybe_unused]] auto turn : state) database.write(database.any_value());
}

// A value with the head of its subkey, which is what a change of it changes in the file.
void plain_write_of_a_value(benchmark::State& state) {
  const PlainFile file("value.db", std::string(kHeadSize + kValueSize, 'v'));
  for ([[maybe_unused]] auto turn : state) file.write();
}

// Each round changes one value first, without the clock, so that there is an image to write. The
// images that other benchmarks changed are written before.
void small_write_back(benchmark::State& state) {
  Database& database = Database::with(state.range());
  require(dsms_flush() == CDM_OK);
  for ([[maybe_unused]] auto turn : state) {
    database.write(database.any_value());
    state.SetIterationTime(seconds_of([] { require(dsms_flush() == CDM_OK); }));
  }
}

// Writes the bytes that the database's file holds back into it: the same bytes into the same file,
// whose pages the kernel keeps as the database's changes left them.
void plain_write_of_the_image(benchmark::State& state) {
  const Database& database = Database::with(state.range());
  require(dsms_flush() == CDM_OK);
  std::string bytes(std::filesystem::file_size(database.file()), '\0');
  const int descriptor = open(database.file().c_str(), O_RDONLY);
  require(pread(descriptor, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
  close(descriptor);
  const PlainFile file(database.file(), std::move(bytes));
  for ([[maybe_unused]] auto turn : state) {
    state.SetIterationTime(seconds_of([&] { file.write(); }));
  }
}

BENCHMARK(small_write)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(plain_write_of_a_value)->Arg(0);
BENCHMARK(small_write_back)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime();
BENCHMARK(plain_write_of_the_image)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime();

}  // namespace

std::vector<bench::Comparison> bench::comparisons() {
  std::vector<bench::Comparison> lines;
  for (const auto& [values, shown] : {std::pair(100, "100"), {1000, "1,000"}, {10000, "10,000"}}) {
    lines.push_back({text::format("SMALL write, %s values, against a plain write of one", shown),
                     text::format("small_write/%d", values), "plain_write_of_a_value/0", 2.0});
  }
  for (const auto& [values, shown] : {std::pair(100, "100"), {1000, "1,000"}, {10000, "10,000"}}) {
    lines.push_back({text::format("SMALL write-back, %s values, against a plain write", shown),
                     text::format("small_write_back/%d", values),
                     text::format("plain_write_of_the_image/%d", values), 1.5});
  }
  return lines;
}
