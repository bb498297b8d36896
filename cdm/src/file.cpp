#include "file.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <utility>

#include "cp/files.h"

namespace cdm {
namespace {

// What a move makes do with when memory is short.
constexpr u32 kSmallPiece = 1024;
// The largest buffer that a thread keeps for its next move.
constexpr u32 kLargestKept = 4 << 20;

// The buffer of one move. The bytes that a move carries are the mover's alone, so it is the
// process's own memory: the shared heap holds what processes share, and a large move would leave
// them short. A thread keeps its buffer for the next move, unless it is larger than kLargestKept,
// grown to a power of two so that moves a little longer each time still find it large enough.
class MoveBuffer {
 public:
  explicit MoveBuffer(u32 size) {
    Kept& kept = kept_buffer();
    if (kept.in_use) {  // by another move of the thread
      own_.reset(new (std::nothrow) char[size]);
      if (own_) bytes_ = {own_.get(), size};
      return;
    }
    if (size > kept.size) {
      const u32 wanted = size <= kLargestKept ? std::bit_ceil(size) : size;
      kept.bytes.reset();
      kept.bytes.reset(new (std::nothrow) char[wanted]);
      kept.size = kept.bytes ? wanted : 0;
    }
    if (!kept.bytes) return;
    bytes_ = {kept.bytes.get(), size};
    kept.in_use = uses_kept_ = true;
  }
  MoveBuffer(const MoveBuffer&) = delete;
  MoveBuffer& operator=(const MoveBuffer&) = delete;
  ~MoveBuffer() {
    if (!uses_kept_) return;
    Kept& kept = kept_buffer();
    kept.in_use = false;
    if (kept.size > kLargestKept) {
      kept.bytes.reset();
      kept.size = 0;
    }
  }

  // Empty when memory is short.
  std::span<char> bytes() const { return bytes_; }

 private:
  struct Kept {
    std::unique_ptr<char[]> bytes;
    u32 size = 0;
    bool in_use = false;
  };

  static Kept& kept_buffer() {
    thread_local Kept kept;
    return kept;
  }

  std::unique_ptr<char[]> own_;
  std::span<char> bytes_;
  bool uses_kept_ = false;
};

// Calls `step` with the offset and length of each piece of a move of so many bytes, in an order in
// which no piece overwrites bytes that are still to move: upwards, the top goes first.
template <typename Step>
void in_pieces(u32 from, u32 to, u32 count, u32 piece, Step step) {
  for (u32 done = 0; done < count;) {
    const u32 length = std::min(piece, count - done);
    step(to > from ? count - done - length : done, length);
    done += length;
  }
}

}  // namespace

u32 File::size() {
  if (!size_) {
    const i64 end = cp::stream_length(stream_);
    if (end < 0 || !std::in_range<i32>(end)) fail(failure_, "file length unknown");
    size_ = static_cast<u32>(end);
  }
  return *size_;
}

void File::read(u32 offset, std::span<char> into) {
  if (!into.empty() && !get(offset, into)) fail(failure_, "read failed");
}

void File::read_through_window(u32 offset, std::span<char> into) {
  const u64 end = u64{offset} + into.size();
  if (offset < window_start_ || end > window_end_) {
    if (end > size()) fail(failure_, "file too short");
    const u32 start = offset - std::min(offset, kWindowSize / 2);
    fill_window(start, std::min(kWindowSize, size() - start));
  }
  std::copy_n(&window_[offset - window_start_], into.size(), into.begin());
}

bool File::read_ahead(u32 offset, u32 length) {
  if (in_window(offset, length)) return true;
  if (length > kWidestWindow || u64{offset} + length > size()) return false;
  fill_window(offset, length);
  return true;
}

void File::fill_window(u32 start, u32 length) {
  window_end_ = 0;
  if (window_.size() < length) window_.resize(length <= kWindowSize ? kWindowSize : kWidestWindow);
  read(start, std::span(window_).first(length));
  window_start_ = start;
  window_end_ = start + length;
}

void File::write(u32 offset, std::string_view bytes, std::string_view old) {
  if (bytes.empty()) return;
  if (offset < size_before_) {
    const std::size_t length = std::min<std::size_t>(bytes.size(), size_before_ - offset);
    if (old.size() >= length) {
      overwritten_.push_back({offset, std::string(old.substr(0, length))});
    } else if (in_window(offset, length)) {
      overwritten_.push_back({offset, std::string(&window_[offset - window_start_], length)});
    } else {
      std::string kept(length, '\0');
      read(offset, kept);
      overwritten_.push_back({offset, std::move(kept)});
    }
  }
  if (!put(offset, bytes)) fail(failure_, "write failed");
}

bool File::in_window(u32 offset, std::size_t length) const {
  return offset >= window_start_ && offset + length <= window_end_;
}

void File::move(u32 from, u32 to, u32 count, const Log& log) {
  if (count == 0) return;
  // Ranges that overlap within the file as the change found it are read once, together. Undone,
  // the move goes back, and only the old bytes that the moved ones covered and the move back
  // does not bring are kept: those below the moved bytes when they went down, else above them.
  const u32 low = std::min(from, to);
  const u32 distance = std::max(from, to) - low;
  const u64 high = u64{low} + distance + count;
  if (distance < count && high <= size_before_) {
    const u32 span = high - low;
    const MoveBuffer buffer(span);
    if (const std::span<char> both = buffer.bytes(); !both.empty()) {
      read(low, both);
      const u32 uncovered = to < from ? to : from + count;
      Undo undo{uncovered, std::string(both.data() + (uncovered - low), distance), to, from, count};
      if (!put(to, {both.data() + (from - low), count})) {
        overwritten_.push_back({to, std::string(both.data() + (to - low), count)});
        fail(failure_, "write failed");
      }
      overwritten_.push_back(std::move(undo));
      return;
    }
  }
  char small[kSmallPiece];
  const MoveBuffer whole(count);
  if (whole.bytes().empty()) log.error(Message::kSmallerBuffers);
  const std::span<char> buffer = !whole.bytes().empty() ? whole.bytes() : small;
  in_pieces(from, to, count, buffer.size(), [&](u32 at, u32 length) {
    read(from + at, buffer.first(length));
    write(to + at, {buffer.data(), length});
  });
}

// Puts the bytes of a move back, as far as it can: a failure here does not stop the other steps
// of taking a change back.
void File::move_back(u32 from, u32 to, u32 count) {
  char small[kSmallPiece];
  const MoveBuffer whole(count);
  const std::span<char> buffer = !whole.bytes().empty() ? whole.bytes() : small;
  in_pieces(from, to, count, buffer.size(), [&](u32 at, u32 length) {
    if (get(from + at, buffer.first(length))) put(to + at, {buffer.data(), length});
  });
}

void File::cut(u32 length) {
  window_end_ = 0;
  if (oss_fchsize(stream_, static_cast<i32>(length)) != 0) fail(failure_, "oss_fchsize failed");
  size_ = length;
}

bool File::get(u32 offset, std::span<char> into) {
  if (vouched_for_) return cp::read_at(stream_, offset, into);
  u32 count = 0;
  vouched_for_ = oss_fseek(stream_, static_cast<i32>(offset), SEEK_SET) == OSS_RC_OK &&
                 oss_fread(into.data(), 1, into.size(), stream_, &count) == OSS_RC_OK;
  return vouched_for_;
}

// The window keeps what the file holds.
bool File::put(u32 offset, std::string_view bytes) {
  u32 count = 0;
  const bool written =
      vouched_for_ ? cp::write_at(stream_, offset, bytes)
                   : oss_fseek(stream_, static_cast<i32>(offset), SEEK_SET) == OSS_RC_OK &&
                         oss_fwrite(bytes.data(), 1, bytes.size(), stream_, &count) == OSS_RC_OK;
  vouched_for_ |= written;
  if (!written) {
    window_end_ = 0;
    size_.reset();
    return false;
  }
  const u64 end = u64{offset} + bytes.size();
  if (offset < window_end_ && end > window_start_) {
    const u32 from = std::max(offset, window_start_);
    const u32 to = static_cast<u32>(std::min<u64>(end, window_end_));
    std::copy_n(&bytes[from - offset], to - from, &window_[from - window_start_]);
  }
  if (size_) size_ = std::max(*size_, static_cast<u32>(end));
  return true;
}

// A step that fails here does not stop the others: it may only have met the same obstacle as the
// write that it undoes, which then changed nothing beyond that point either.
void File::take_back() {
  window_end_ = 0;
  if (size_ != size_before_) oss_fchsize(stream_, static_cast<i32>(size_before_));
  size_.reset();
  std::for_each(overwritten_.rbegin(), overwritten_.rend(), [&](const Undo& undo) {
    if (undo.count != 0) move_back(undo.from, undo.to, undo.count);
    put(undo.offset, undo.bytes);
  });
}

}  // namespace cdm
