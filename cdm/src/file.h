// Reading and writing a stream by offset.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"
#include "diagnostics.h"

namespace cdm {

struct CloseStream {
  void operator()(std::FILE* stream) const { oss_fclose(stream); }
};

using Stream = std::unique_ptr<std::FILE, CloseStream>;

// A view of an open stream, for the length of one operation during which nobody else changes the
// file. Whatever cannot be read or written in full fails with the code given.
class File {
 public:
  // A stream that this library opened needs no vouching for.
  enum class Opener { kCaller, kThisLibrary };

  explicit File(std::FILE* stream, CDM_RC failure = CDM_FAILED, Opener opener = Opener::kCaller)
      : stream_(stream), failure_(failure), vouched_for_(opener == Opener::kThisLibrary) {}

  u32 size();

  void read(u32 offset, std::span<char> into);

  // Streams are unbuffered, and the probes of a search close in on one place. So small records are
  // taken from a window on the file, which costs no more to fill than one record.
  template <typename Record>
  Record peek(u32 offset) {
    static_assert(sizeof(Record) <= kWindowSize / 2);
    Record record;
    read_through_window(offset, room_of(record));
    return record;
  }

  // The same, from the window if it holds the record, else read by itself: for records too far
  // apart for one window to serve the next.
  template <typename Record>
  Record fetch(u32 offset) {
    Record record;
    if (in_window(offset, sizeof record)) {
      read_through_window(offset, room_of(record));
    } else {
      read(offset, room_of(record));
    }
    return record;
  }

  // A search that has closed in on so few bytes reads them all at once, for the probes to come.
  // False when they are too many, and the window does not hold them.
  bool read_ahead(u32 offset, u32 length);

  // The bytes that it overwrites are kept, for a failed change to put back: those given, those in
  // the window, or else those read first.
  void write(u32 offset, std::string_view bytes, std::string_view old = {});
  // The ranges may overlap. A shortage of memory only slows it down, and goes to the log given.
  void move(u32 from, u32 to, u32 count, const Log& log = kHeapLog);
  void cut(u32 length);

  // Runs a change. When it fails, the file gets its old bytes and length back before the failure is
  // passed on. What was cut off is not kept, so a cut must be the change's last step.
  template <typename Change>
  void all_or_nothing(Change change) {
    size_before_ = size();
    overwritten_.clear();
    try {
      change();
    } catch (const Failure&) {
      take_back();
      throw;
    }
  }

 private:
  static constexpr u32 kWindowSize = 4096;
  static constexpr u32 kWidestWindow = 32768;

  bool get(u32 offset, std::span<char> into);
  bool put(u32 offset, std::string_view bytes);
  bool in_window(u32 offset, std::size_t length) const;
  void read_through_window(u32 offset, std::span<char> into);
  void fill_window(u32 start, u32 length);
  void move_back(u32 from, u32 to, u32 count);
  void take_back();

  std::FILE* stream_;
  CDM_RC failure_;
  // The first transfer on a caller's stream goes through the stream's calls, which refuse a stream
  // that is not one of this system's; the others read and write its file by offset, a host call
  // each.
  bool vouched_for_;
  std::optional<u32> size_;

  // What puts back one step of a change: `count` bytes moved back from `from` to `to`, then
  // `bytes` written at `offset`. A move whose ranges overlap keeps only the old bytes that the
  // move back cannot bring.
  struct Undo {
    u32 offset;
    std::string bytes;
    u32 from = 0;
    u32 to = 0;
    u32 count = 0;
  };

  // The file as the last change found it: its length, and what puts back its old bytes.
  u32 size_before_ = 0;
  std::vector<Undo> overwritten_;

  u32 window_start_ = 0;
  u32 window_end_ = 0;
  std::vector<char> window_;
};

}  // namespace cdm
