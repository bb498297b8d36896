/*
 * Formats text, gathers it into lines for each thread, and sends the finished lines to the queue
 * of a debug console, if there is one. printf32_print feeds the characters to the LineBuffer of
 * the calling thread; once that reports a finished line, printf32_flush_line sends it in a shared
 * block. An unfinished line waits in its buffer until a later print by the same thread completes
 * it. The buffers need no lock, since a thread uses only the one under its own id.
 */
#include "debug_console.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <ctime>
#include <string_view>
#include <utility>

#include "base/scope_exit.h"
#include "base/text.h"
#include "cp/memory.h"
#include "cp/queues.h"

namespace oss {
namespace {

constexpr char kConsoleQueueName[] = R"(\QUEUES\PRINTF32)";

constexpr u32 kColumns = 101;
constexpr u32 kTabWidth = 5;

enum Failure : i32 {
  kCannotOpen = -1,
  kNoBlock = -2,
  kCannotGive = -3,
  kCannotWrite = -4,
  kCannotFree = -5,
  kCannotFormat = -1000,  // added to the formatter's result
};

// The line that a thread is putting together, as on a simple terminal.
class LineBuffer {
 public:
  // Tells whether the line is finished.
  bool take(char c) {
    switch (c) {
      case '\n':
      case '\f': return true;
      case '\a': bell_ = true; break;
      case '\b': column_ = std::max(column_, 2U) - 1; break;
      case '\t':
        // Moves on to the next multiple of 5: column 3 goes to 5, and 5 to 10. From column 100 the
        // limit makes it 101, which finishes the line.
        column_ = std::min(column_ - column_ % kTabWidth + kTabWidth, kColumns);
        extend_to(column_);
        break;
      // Only the column goes back. The text stays until it is overwritten, so "abc", a return and
      // "X" show Xbc.
      case '\r': column_ = 0; break;
      case '\v': break;
      default: extend_to(column_ + 1); text_[column_++] = c;
    }
    return column_ == kColumns;
  }

  std::string_view text() const { return {text_.data(), length_}; }
  bool bell() const { return bell_; }

 private:
  void extend_to(u32 length) {
    while (length_ < length) text_[length_++] = ' ';
  }

  u32 column_ = 0;
  u32 length_ = 0;
  bool bell_ = false;
  std::array<char, kColumns> text_{};
};

// By thread id. A thread with a higher one prints nothing.
constinit std::array<LineBuffer, 55> line_buffers;

struct Console {
  HQUEUE queue = 0;
  PID owner = 0;
};

i32 printf32_flush_line(const LineBuffer& line, const Console& console, PID self) {
  const u32 size = line.text().size() + 1;
  void* block = nullptr;
  if (DosAllocSharedMem(&block, nullptr, size) != NO_ERROR) return kNoBlock;
  // The block is freed on each early return below, until the queue has taken the element.
  ScopeExit free_block([=] { DosFreeMem(block); });
  text::copy({static_cast<char*>(block), size}, line.text());

  const bool elsewhere = console.owner != self;
  if (elsewhere && DosGiveSharedMem(block, console.owner) != NO_ERROR) return kCannotGive;
  const QueueElement element{static_cast<u32>(std::time(nullptr)), line.bell() ? -size : size,
                             block};
  if (DosWriteQueue(console.queue, element) != NO_ERROR) return kCannotWrite;
  free_block.dismiss();
  // A console in another process has been given the block, so this process lets go of it. A
  // console in this process still has to read the block, and frees it itself.
  return elsewhere && DosFreeMem(block) != NO_ERROR ? kCannotFree : 0;
}

}  // namespace

i32 printf32_print(const char* format, ...) {
  Console console;
  if (const APIRET code = DosOpenQueue(&console.owner, &console.queue, kConsoleQueueName)) {
    return code == ERROR_QUE_NAME_NOT_EXIST ? 0 : kCannotOpen;
  }
  TID thread = 0;
  PID self = 0;
  DosGetInfoBlocks(&thread, &self);
  if (thread >= line_buffers.size()) return 0;

  char formatted[kLongestPrint + 1];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(formatted, sizeof formatted, format, arguments);
  va_end(arguments);
  if (length < 0) return length + kCannotFormat;

  LineBuffer& line = line_buffers[thread];
  const std::string_view characters = formatted;
  for (const char c : characters) {
    if (!line.take(c)) continue;
    // The buffer is emptied before the line is sent, so a line that fails is lost, not repeated,
    // and the rest of the text is dropped with it.
    if (const i32 failure = printf32_flush_line(std::exchange(line, {}), console, self)) {
      return failure;
    }
  }
  return static_cast<i32>(characters.size());
}

}  // namespace oss
