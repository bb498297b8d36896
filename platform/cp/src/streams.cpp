// Standard streams on drive paths, in binary and in text mode.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/text.h"
#include "cp/files.h"
#include "drives.h"
#include "file_status.h"
#include "file_use.h"
#include "host_errors.h"
#include "plain_files.h"

namespace cp {
namespace {

struct Access {
  std::string_view mode;
  int flags;
};

constexpr Access kAccesses[] = {
    {"r", O_RDONLY},
    {"r+", O_RDWR},
    {"w", O_WRONLY | O_CREAT | O_TRUNC},
    {"w+", O_RDWR | O_CREAT | O_TRUNC},
    {"a", O_WRONLY | O_CREAT | O_APPEND},
    {"a+", O_RDWR | O_CREAT | O_APPEND},
};

// Null for a mode that means nothing.
const Access* access_of(std::string mode) {
  std::erase_if(mode, [](char letter) { return letter == 'b' || letter == 't'; });
  const Access* access = std::ranges::find(kAccesses, mode, &Access::mode);
  return access != std::end(kAccesses) ? access : nullptr;
}

// The cookie of a text stream is its descriptor.
int descriptor_of(void* cookie) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
}

ssize_t read_text(void* cookie, char* buffer, std::size_t size) {
  const int file = descriptor_of(cookie);
  const ssize_t count = read(file, buffer, size);
  if (count <= 0) return count;

  ssize_t kept = 0;
  for (ssize_t at = 0; at < count; ++at) {
    if (buffer[at] != '\r' || at + 1 == count || buffer[at + 1] != '\n')
      buffer[kept++] = buffer[at];
  }
  // A CR LF may straddle two reads.
  char next = '\0';
  if (buffer[kept - 1] == '\r' && read(file, &next, 1) == 1) {
    if (next == '\n') {
      buffer[kept - 1] = '\n';
    } else if (lseek(file, -1, SEEK_CUR) < 0) {
      return -1;
    }
  }
  return kept;
}

ssize_t write_text(void* cookie, const char* buffer, std::size_t size) {
  std::string bytes;
  for (const char byte : std::string_view(buffer, size)) {
    if (byte == '\n') bytes += '\r';
    bytes += byte;
  }
  return write_all(descriptor_of(cookie), bytes) == NO_ERROR ? static_cast<ssize_t>(size) : 0;
}

int seek_text(void* cookie, off64_t* position, int origin) {
  *position = lseek(descriptor_of(cookie), *position, origin);
  return *position < 0 ? -1 : 0;
}

int close_text(void* cookie) { return close(descriptor_of(cookie)); }

// Its descriptor reads too, as a mark of use needs one that does, but the stream does not.
ssize_t refuse_read(void*, char*, std::size_t) {
  errno = EBADF;
  return -1;
}

ssize_t write_bytes(void* cookie, const char* buffer, std::size_t size) {
  return write_all(descriptor_of(cookie), {buffer, size}) == NO_ERROR ? static_cast<ssize_t>(size)
                                                                      : 0;
}

std::FILE* cookie_stream(int file, const char* mode, bool text, bool writes_only) {
  const cookie_io_functions_t functions{writes_only ? refuse_read : read_text,
                                        text ? write_text : write_bytes, seek_text, close_text};
  std::FILE* stream =
      fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(file)), mode, functions);
  if (stream == nullptr) return nullptr;
  // Makes fileno answer as it does for a binary stream.
  stream->_fileno = file;
  // A buffer would count a line end as one byte, and positions would be wrong.
  if (text) std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

// Most paths are spelt as the host spells them, and a name that the host has as it is spelt is the
// one that a search without regard to case would answer. So the file is opened by the path as it is
// spelt, and searched for only when the host cannot open that; nothing is created before the
// search.
APIRET open_as_located(const char* path, int flags, Descriptor* file, struct stat* status) {
  FullPath full;
  if (const APIRET rc = parse_path(path, &full)) return rc;
  if (const std::string spelt = host_path_as_spelt(full); !spelt.empty()) {
    if (const auto rc = open_in_use_if_there(spelt, flags & ~O_CREAT, file, status)) return *rc;
  }
  HostFile found;
  const APIRET located = locate(full, &found);
  const bool creating = located == ERROR_FILE_NOT_FOUND && (flags & O_CREAT) != 0;
  if (located != NO_ERROR && !creating) return located;
  return open_in_use(found.path, flags, file, status);
}

APIRET open_file(const char* path, int flags, Descriptor* file) {
  // The file is emptied only once it is known that it may be written.
  struct stat status {};
  if (const APIRET rc = open_as_located(path, flags & ~O_TRUNC, file, &status)) return rc;
  if (status.st_size == 0) return NO_ERROR;
  if ((flags & O_TRUNC) != 0 && ftruncate(file->get(), 0) != 0) return from_errno(errno);
  if ((flags & O_APPEND) != 0 && lseek(file->get(), 0, SEEK_END) < 0) return from_errno(errno);
  return NO_ERROR;
}

APIRET make_stream(const char* path, const char* mode, bool plain, std::FILE** stream) {
  if (stream == nullptr) return ERROR_INVALID_PARAMETER;
  *stream = nullptr;
  const Access* access = mode != nullptr ? access_of(mode) : nullptr;
  if (access == nullptr) return ERROR_INVALID_PARAMETER;

  Descriptor file;
  const APIRET opened =
      plain ? open_plain_file(path, access->flags, &file) : open_file(path, access->flags, &file);
  if (opened != NO_ERROR) return opened;
  const bool text = !text::contains(mode, "b");
  const bool writes_only = (access->flags & O_ACCMODE) == O_WRONLY;
  *stream = text || writes_only ? cookie_stream(file.get(), access->mode.data(), text, writes_only)
                                : fdopen(file.get(), access->mode.data());
  if (*stream == nullptr) return from_errno(errno);
  file.release();
  return NO_ERROR;
}

// Repeats a transfer of the bytes from `done` on until all are through; one that moves nothing
// fails with that error.
template <typename Transfer>
bool transfer_all(std::size_t size, int error_for_none, Transfer transfer) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t count = transfer(done);
    if (count == 0) errno = error_for_none;
    if (count > 0) {
      done += count;
    } else if (count == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

APIRET open_stream(const char* path, const char* mode, std::FILE** stream) {
  const APIRET rc = make_stream(path, mode, false, stream);
  if (rc != NO_ERROR) errno = to_errno(rc);
  return rc;
}

APIRET open_plain_stream(const char* path, const char* mode, std::FILE** stream) {
  const APIRET rc = make_stream(path, mode, true, stream);
  if (rc != NO_ERROR) errno = to_errno(rc);
  return rc;
}

bool read_at(std::FILE* stream, i64 offset, std::span<char> into) {
  if (stream == nullptr || offset < 0) return false;
  return transfer_all(into.size(), 0, [&, file = fileno(stream)](std::size_t done) {
    return pread(file, into.data() + done, into.size() - done, offset + done);
  });
}

bool write_at(std::FILE* stream, i64 offset, std::string_view bytes) {
  if (stream == nullptr || offset < 0) return false;
  return transfer_all(bytes.size(), EIO, [&, file = fileno(stream)](std::size_t done) {
    return pwrite(file, bytes.data() + done, bytes.size() - done, offset + done);
  });
}

int set_stream_length(std::FILE* stream, i64 length) {
  if (stream == nullptr || std::fflush(stream) != 0) return -1;
  return ftruncate(fileno(stream), length);
}

i64 stream_length(std::FILE* stream) {
  struct stat status {};
  if (stream == nullptr || std::fflush(stream) != 0 ||
      describe(fileno(stream), Times::kNotAsked, &status) != 0) {
    return -1;
  }
  return status.st_size;
}

i64 file_size_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      !std::in_range<i64>(limit.rlim_cur)) {
    return std::numeric_limits<i64>::max();
  }
  return static_cast<i64>(limit.rlim_cur);
}

}  // namespace cp
