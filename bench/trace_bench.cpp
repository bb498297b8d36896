// The trace in file mode beside a loop that opens, appends and closes a file for each line, both
// from several writer processes at once into one file.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/text.h"
#include "comparison.h"
#include "kvxoss.h"
#include "support/process.h"
#include "support/sandbox.h"

namespace {

// So many lines are written in a round, shared among the writers.
constexpr int kLinesInRound = 12'000;
constexpr int kRounds = 3;

constexpr const char* kTraceFile = "KVXTRACE.LOG";
constexpr const char* kPeerFile = "PEER.LOG";
// Every line carries it once, so that the lines can be counted.
constexpr const char* kMark = "k[Name]";

enum Side : u64 { kTrace, kPeer };

using Microseconds = std::chrono::duration<double, std::micro>;

void must(bool done, const char* what) {
  if (!done) throw std::runtime_error(what);
}

void trace_lines(int lines) {
  for (int line = 0; line < lines; ++line) {
    must(oss_log_trace(OSS_TRACE_CDM, "cdmbench.c", line, "cdm_write (id=%d,action=%s,%s sk[%s])",
                       1, "write", kMark, "Value") == OSS_RC_OK,
         "trace line");
  }
}

// A line of the same length as the trace's, with the same sort of prefix.
void append_lines(int lines) {
  for (int line = 0; line < lines; ++line) {
    const std::string text = text::format(
        "01-01-2027 18:00:00 %4d    1 %12s cdm_write (id=%d,action=%s,%s sk[%s])\r\n", getpid(),
        text::format("cdmbench%d", line).c_str(), 1, "write", kMark, "Value");
    const int file = open(kPeerFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    must(file >= 0 && write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
             close(file) == 0,
         "append");
  }
}

// Gets its side and its share of lines, says it is ready, writes on the word and says it is done.
PIECE(writer) {
  const Side side = static_cast<Side>(parent.receive());
  const int lines = static_cast<int>(parent.receive());
  if (side == kTrace) must(oss_init() == OSS_RC_OK, "attach");
  parent.send();
  parent.receive();
  side == kTrace ? trace_lines(lines) : append_lines(lines);
  parent.send();
}

std::size_t lines_in(const char* file) {
  const std::string text = support::read_file(file);
  std::size_t count = 0;
  for (std::size_t at = text.find(kMark); at != std::string::npos; at = text.find(kMark, at + 1)) {
    ++count;
  }
  return count;
}

// The time of one line, from the word to go to the last writer's end; writers start untimed.
Microseconds time_round(Side side, int writers) {
  const char* const file = side == kTrace ? kTraceFile : kPeerFile;
  std::remove(file);
  const int share = kLinesInRound / writers;
  std::vector<std::unique_ptr<support::Process>> processes;
  for (int count = 0; count < writers; ++count) {
    processes.push_back(std::make_unique<support::Process>(writer));
    processes.back()->send(side);
    processes.back()->send(share);
  }
  for (const auto& process : processes) process->receive();
  const auto start = std::chrono::steady_clock::now();
  for (const auto& process : processes) process->send();
  for (const auto& process : processes) process->receive();
  const Microseconds elapsed = std::chrono::steady_clock::now() - start;
  for (const auto& process : processes) must(process->wait() == 0, "writer");
  must(lines_in(file) == static_cast<std::size_t>(share * writers), "lines lost");
  return elapsed / (share * writers);
}

void start_tracing() {
  static const bool started = [] {
    setenv("KVX_TRACE", "CDM", 1);
    return oss_init() == OSS_RC_OK;
  }();
  must(started, "attach");
}

// Both sides are timed for each figure, in alternate rounds; `ours` says which one it reports.
void time_beside_peer(benchmark::State& state, bool ours) {
  start_tracing();
  const int writers = static_cast<int>(state.range(0));
  for ([[maybe_unused]] auto _ : state) {
    Microseconds trace = Microseconds::max();
    Microseconds peer = Microseconds::max();
    for (int round = 0; round < kRounds; ++round) {
      trace = std::min(trace, time_round(kTrace, writers));
      peer = std::min(peer, time_round(kPeer, writers));
    }
    state.counters["us"] = (ours ? trace : peer).count();
  }
}

void trace(benchmark::State& state) { time_beside_peer(state, true); }
BENCHMARK(trace)->Arg(1)->Arg(5)->Arg(20)->Iterations(1);

void open_append_close(benchmark::State& state) { time_beside_peer(state, false); }
BENCHMARK(open_append_close)->Arg(1)->Arg(5)->Arg(20)->Iterations(1);

}  // namespace

std::vector<bench::Comparison> bench::comparisons() {
  std::vector<bench::Comparison> lines;
  for (const int writers : {1, 5, 20}) {
    lines.push_back({text::format("Trace line, %d writer%s, against open-append-close", writers,
                                  writers == 1 ? "" : "s"),
                     text::format("trace/%d", writers),
                     text::format("open_append_close/%d", writers), 2});
  }
  return lines;
}
