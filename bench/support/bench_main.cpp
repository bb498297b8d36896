/*
 * Runs the benchmarks linked into the program and prints one line for each comparison. While the
 * library runs, the reporter stores the medians under the benchmarks' names; the names in
 * bench::comparisons() are looked up there afterwards, so printing has to follow the run. A
 * missing figure turns the exit status to 1, whereas a missed aim is printed and leaves it alone.
 */
#include <cmath>
#include <cstdio>
#include <map>

#include "base/text.h"
#include "comparison.h"
#include "support/process.h"
#include "support/sandbox.h"

namespace {

struct Figure {
  double value;
  std::string unit;

  std::string shown() const { return text::format("%.3f %s", value, unit.c_str()); }
};

class Collector : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& /*context*/) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) std::fprintf(stderr, "%s\n", run.error_message.c_str());
      if (run.aggregate_name != "median") continue;
      const benchmark::BenchmarkName& name = run.run_name;
      // Built from the function's name and arguments alone, as in small_write_back/100, so that
      // suffixes such as /manual_time or /iterations:1 stay out of the names that comparisons use.
      figures_[name.function_name + (name.args.empty() ? "" : "/" + name.args)] = figure_of(run);
    }
  }

  // False when a figure is missing.
  bool print(const bench::Comparison& line) const {
    const bool has_peer = !line.peer.empty();
    if (!figures_.contains(line.ours) || (has_peer && !figures_.contains(line.peer))) {
      std::printf("%-64s not measured\n", line.title.c_str());
      return false;
    }
    const Figure& ours = figures_.at(line.ours);
    // Units are not compared, so both sides must report in the same one. 3 us against a peer's 2
    // us gives 1.50, which meets a limit of 2.
    const double judged = has_peer ? ours.value / figures_.at(line.peer).value : ours.value;
    const std::string beside =
        has_peer ? text::format("peer %14s %6.2fx", figures_.at(line.peer).shown().c_str(), judged)
                 : "";
    const std::string aim =
        std::isinf(line.limit)
            ? "no aim"
            : text::format("at most %-5g %s", line.limit, judged <= line.limit ? "met" : "MISSED");
    std::printf("%-64s %14s  %-27s  %s\n", line.title.c_str(), ours.shown().c_str(), beside.c_str(),
                aim.c_str());
    return true;
  }

 private:
  static Figure figure_of(const Run& run) {
    if (!run.counters.empty()) return {run.counters.begin()->second, run.counters.begin()->first};
    return {run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit)};
  }

  std::map<std::string, Figure> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  if (support::run_piece(argc, argv)) return 0;

  return support::run_in_sandbox([&] {
    std::string options[] = {"--benchmark_repetitions=5", "--benchmark_min_time=0.2",
                             "--benchmark_enable_random_interleaving=true"};
    std::vector<char*> arguments(argv, argv + argc);
    // Each option goes in right behind the program's name, ahead of the user's own arguments,
    // which therefore win when they set the same flag.
    for (std::string& option : options) arguments.insert(arguments.begin() + 1, option.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::SetDefaultTimeUnit(benchmark::kMicrosecond);

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    bool complete = true;
    // With &=, print runs even after a missing figure, so the remaining lines still appear.
    for (const bench::Comparison& line : bench::comparisons()) complete &= collector.print(line);
    return complete ? 0 : 1;
  });
}
