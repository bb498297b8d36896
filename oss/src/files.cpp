// Unbuffered streams.

#include "cp/files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <utility>

#include "base/text.h"
#include "failures.h"

namespace {

constexpr oss::Module kModule("ossfile.c");

// The streams that are open, so that a stale one is refused. There is no lock, which a thread that
// is ended could leave taken.
class OpenStreams {
 public:
  bool add(std::FILE* stream) { return contains(stream) || replace(nullptr, stream); }
  bool remove(std::FILE* stream) { return stream != nullptr && replace(stream, nullptr); }
  bool contains(std::FILE* stream) const {
    return stream != nullptr && std::find(slots_.begin(), slots_.end(), stream) != slots_.end();
  }

 private:
  bool replace(std::FILE* old_stream, std::FILE* new_stream) {
    return std::ranges::any_of(slots_, [=](std::atomic<std::FILE*>& slot) {
      std::FILE* expected = old_stream;
      return slot == expected && slot.compare_exchange_strong(expected, new_stream);
    });
  }

  std::array<std::atomic<std::FILE*>, 1024> slots_{};
};

constinit OpenStreams open_streams;

bool can_transfer(const void* bytes, u32 size, u32 count, std::FILE* stream, const u32* items) {
  const bool has_bytes = bytes != nullptr || size == 0 || count == 0;
  return has_bytes && items != nullptr && open_streams.contains(stream);
}

}  // namespace

OSS_RC oss_fopen(std::FILE** out, const char* path, const char* mode) {
  if (out != nullptr) *out = nullptr;
  if (out == nullptr || path == nullptr || mode == nullptr) {
    return kModule.report(OSS_RC_INVALID_PARAMETER);
  }
  std::FILE* stream = nullptr;
  errno = 0;
  if (const APIRET code = cp::open_stream(path, mode, &stream)) {
    kModule.note(text::format("errno = %d.", errno));
    return kModule.report(code == ERROR_FILE_NOT_FOUND ? OSS_RC_FILE_NOT_AVAILABLE
                                                       : OSS_RC_FILE_OPEN_FAILED);
  }
  if (!open_streams.add(stream)) {
    std::fclose(stream);
    return kModule.report(OSS_RC_FILE_OPEN_FAILED);
  }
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
  if (!open_streams.remove(stream)) return kModule.report(OSS_RC_INVALID_PARAMETER);
  return std::fclose(stream) == 0 ? OSS_RC_OK : kModule.report(OSS_RC_CLOSE_FAILED);
}

OSS_RC oss_fremove(const char* path) {
  if (path == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  return DosDelete(path) == NO_ERROR ? OSS_RC_OK : kModule.report(OSS_RC_REMOVE_FAILED);
}
