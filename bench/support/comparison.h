// What a benchmark program reports.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

// One line of the report: a benchmark's figure beside its peer's from the same run.
//
// A figure is the real time of one iteration or, when the benchmark sets a counter, that counter,
// whose name is then the unit. It is the median of five repetitions.
struct Comparison {
  std::string title;
  std::string ours;  // the name of a benchmark, with its arguments as in read/1000
  std::string peer;  // likewise; when empty, `limit` bounds our figure itself
  double limit;      // the highest ratio that meets the aim; infinity for a line shown without one
};

// Each program defines its lines.
std::vector<Comparison> comparisons();

}  // namespace bench
