// DosCopy beside cp.

#include <chrono>
#include <filesystem>

#include "comparison.h"
#include "cp/files.h"
#include "support/process.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSmallFile = 2'000;
constexpr std::size_t kLargeFile = 20'000'000;

// Reports the time for one file.
void copy(benchmark::State& state, void (*copy_all)(), std::size_t file_size) {
  const i64 count = state.range(0);
  for (i64 at = 0; at < count; ++at) {
    support::write_file("FROM/FILE" + std::to_string(at), std::string(file_size, 'x'));
  }
  // Gathers the copying time alone; making and removing TO stay outside it.
  std::chrono::duration<double, std::micro> spent{};
  for ([[maybe_unused]] auto _ : state) {
    fs::create_directory("TO");
    const auto start = std::chrono::steady_clock::now();
    copy_all();
    spent += std::chrono::steady_clock::now() - start;
    // A copy that left files out would otherwise pass for a fast one.
    if (std::distance(fs::directory_iterator("TO"), {}) != count) state.SkipWithError("incomplete");
    fs::remove_all("TO");
  }
  // Divides by the files copied: one second for 5,000 files gives 200 us.
  state.counters["us"] = spent.count() / static_cast<double>(count * state.iterations());
  fs::remove_all("FROM");
}

void with_dos_copy() {
  // Asks DosFindFirst for a new search handle, which the later calls then use.
  HDIR search = HDIR_CREATE;
  FILEFINDBUF3 found;
  for (APIRET rc = DosFindFirst("C:\\FROM\\*.*", &search, &found); rc == NO_ERROR;
       rc = DosFindNext(search, &found)) {
    // Keeps its own copy of the name, as the next find reuses the buffer.
    const std::string name = found.achName;
    DosCopy(("C:\\FROM\\" + name).c_str(), ("C:\\TO\\" + name).c_str(), DCPY_EXISTING);
  }
  DosFindClose(search);
}

// The "/." copies the contents of FROM; without it TO would hold one folder and the count would
// fail. The figure includes starting the process.
void with_cp() { support::run({"cp", "-r", "FROM/.", "TO"}); }

BENCHMARK_CAPTURE(copy, small, with_dos_copy, kSmallFile)->Arg(500)->Arg(5000)->Iterations(1);
BENCHMARK_CAPTURE(copy, small_cp, with_cp, kSmallFile)->Arg(5000)->Iterations(1);
BENCHMARK_CAPTURE(copy, large, with_dos_copy, kLargeFile)->Arg(10)->Iterations(1);
BENCHMARK_CAPTURE(copy, large_cp, with_cp, kLargeFile)->Arg(10)->Iterations(1);

}  // namespace

// The last line sets DosCopy against itself, to show whether the time for one file grows with the
// folder.
std::vector<bench::Comparison> bench::comparisons() {
  return {
      {"DosCopy of 200 MB, beside cp", "copy/large/10", "copy/large_cp/10", 1.3},
      {"DosCopy of 5,000 small files, beside cp", "copy/small/5000", "copy/small_cp/5000", 5},
      {"DosCopy of one of 5,000 files, beside one of 500", "copy/small/5000", "copy/small/500",
       1.5},
  };
}
