// Unbuffered streams.

#include "cp/files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "base/text.h"
#include "failures.h"

namespace {

constexpr oss::Module kModule("ossfile.c");

// The streams that are open, so that a stale one is refused. There is no lock, which a thread that
// is ended could leave taken. A stream is looked for from a slot of its own, up to the first slot
// that was never taken; a stream that is closed leaves a mark behind, which keeps the search going
// and whose slot a later stream may take.
class OpenStreams {
 public:
  // A stream has at most one slot, or remove would leave a second entry behind. False means that
  // all 1024 slots are taken.
  bool add(std::FILE* stream) {
    if (contains(stream)) return true;
    for (std::size_t probe = 0; probe < kSlots; ++probe) {
      std::atomic<std::FILE*>& slot = slot_of(stream, probe);
      // A failed exchange loads the slot's present value into `held`, so the loop tries again
      // while the slot is still free and otherwise goes on to the next one.
      for (std::FILE* held = slot; held == nullptr || held == closed();) {
        if (slot.compare_exchange_strong(held, stream)) return true;
      }
    }
    return false;
  }

  bool remove(std::FILE* stream) {
    std::atomic<std::FILE*>* slot = find(stream);
    std::FILE* expected = stream;
    // Of two threads that close the same stream, the exchange lets only one succeed, so fclose is
    // called once. The mark, unlike null, does not end the search for streams further on.
    return slot != nullptr && slot->compare_exchange_strong(expected, closed());
  }

  bool contains(std::FILE* stream) { return find(stream) != nullptr; }

 private:
  static constexpr std::size_t kSlots = 1024;

  // Never the address of a stream.
  static std::FILE* closed() { return reinterpret_cast<std::FILE*>(&closed_mark); }

  std::atomic<std::FILE*>& slot_of(std::FILE* stream, std::size_t probe) {
    constexpr u64 kSpread = 0x9E3779B97F4A7C15;  // scatters neighbouring addresses
    // The product wraps at 64 bits, and the shift keeps its top 10, giving 0 to 1023. The shift
    // has to change along with kSlots. From home 1023 the next probe wraps round to slot 0.
    const u64 home = (reinterpret_cast<std::uintptr_t>(stream) >> 4) * kSpread >> 54;
    return slots_[(home + probe) % kSlots];
  }

  std::atomic<std::FILE*>* find(std::FILE* stream) {
    // Null would match a slot never taken, and the mark a closed one.
    if (stream == nullptr || stream == closed()) return nullptr;
    for (std::size_t probe = 0; probe < kSlots; ++probe) {
      std::atomic<std::FILE*>& slot = slot_of(stream, probe);
      const std::FILE* held = slot;
      if (held == stream) return &slot;
      // A slot never goes back to null, so a stream that was added cannot lie beyond this one.
      if (held == nullptr) return nullptr;
    }
    return nullptr;
  }

  static inline char closed_mark = 0;
  std::array<std::atomic<std::FILE*>, kSlots> slots_{};
};

// Initialised at compile time, so streams can be opened even from constructors that run before
// main.
constinit OpenStreams open_streams;

bool can_transfer(const void* bytes, u32 size, u32 count, std::FILE* stream, const u32* items) {
  // A null pointer is accepted only for a transfer of nothing. The callers then skip the library
  // call and set the number of items to 0.
  const bool has_bytes = bytes != nullptr || size == 0 || count == 0;
  return has_bytes && items != nullptr && open_streams.contains(stream);
}

}  // namespace

OSS_RC oss_fopen(std::FILE** out, const char* path, const char* mode) {
  // Cleared before the other checks, so that the caller finds null after every failure.
  if (out != nullptr) *out = nullptr;
  if (out == nullptr || path == nullptr || mode == nullptr) {
    return kModule.report(OSS_RC_INVALID_PARAMETER);
  }
  std::FILE* stream = nullptr;
  // Reset so that the trace does not show the errno of an earlier call.
  errno = 0;
  if (const APIRET code = cp::open_stream(path, mode, &stream)) {
    kModule.note(text::format("errno = %d.", errno));
    return kModule.report(code == ERROR_FILE_NOT_FOUND ? OSS_RC_FILE_NOT_AVAILABLE
                                                       : OSS_RC_FILE_OPEN_FAILED);
  }
  // An unlisted stream would be refused by all the other functions, so it is closed here instead
  // of being handed out.
  if (!open_streams.add(stream)) {
    std::fclose(stream);
    return kModule.report(OSS_RC_FILE_OPEN_FAILED);
  }
  // Must come before any other operation on the stream.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  *out = stream;
  return OSS_RC_OK;
}

OSS_RC oss_fseek(std::FILE* stream, i32 offset, i32 origin) {
  if (open_streams.contains(stream) && std::fseek(stream, offset, origin) == 0) return OSS_RC_OK;
  return kModule.report(OSS_RC_INVALID_PARAMETER);
}

OSS_RC oss_ftell(std::FILE* stream, i32* position) {
  if (position == nullptr || !open_streams.contains(stream)) {
    return kModule.report(OSS_RC_INVALID_PARAMETER);
  }
  const long at = std::ftell(stream);
  // A long may hold more than an i32: position 3000000000 is reported as an error, not cut down to
  // a wrong number.
  if (at < 0 || !std::in_range<i32>(at)) return kModule.report(OSS_RC_READ_ERROR);
  *position = static_cast<i32>(at);
  return OSS_RC_OK;
}

OSS_RC oss_fread(void* buffer, u32 size, u32 count, std::FILE* stream, u32* items_read) {
  if (!can_transfer(buffer, size, count, stream, items_read)) {
    return kModule.report(OSS_RC_INVALID_PARAMETER);
  }
  *items_read = buffer != nullptr ? std::fread(buffer, size, count, stream) : 0;
  if (*items_read == count) return OSS_RC_OK;
  // A short read still leaves its count in *items_read: with 3 of 5 items before the end, the
  // caller gets 3 and OSS_RC_END_OF_FILE.
  return kModule.report(std::feof(stream) != 0 ? OSS_RC_END_OF_FILE : OSS_RC_READ_ERROR);
}

OSS_RC oss_fwrite(const void* data, u32 size, u32 count, std::FILE* stream, u32* items_written) {
  if (!can_transfer(data, size, count, stream, items_written)) {
    return kModule.report(OSS_RC_INVALID_PARAMETER);
  }
  *items_written = data != nullptr ? std::fwrite(data, size, count, stream) : 0;
  return *items_written == count ? OSS_RC_OK : kModule.report(OSS_RC_WRITE_ERROR);
}

i32 oss_fchsize(std::FILE* stream, i32 length) {
  return open_streams.contains(stream) ? cp::set_stream_length(stream, length) : -1;
}

OSS_RC oss_fclose(std::FILE* stream) {
  // Struck off before fclose, because from then on another thread's open may get the same address,
  // and its entry would be removed instead.
  if (!open_streams.remove(stream)) return kModule.report(OSS_RC_INVALID_PARAMETER);
  return std::fclose(stream) == 0 ? OSS_RC_OK : kModule.report(OSS_RC_CLOSE_FAILED);
}

OSS_RC oss_fremove(const char* path) {
  if (path == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  return DosDelete(path) == NO_ERROR ? OSS_RC_OK : kModule.report(OSS_RC_REMOVE_FAILED);
}
