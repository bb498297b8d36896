#include "descriptor.h"

#include <cerrno>

#include "host_errors.h"

namespace cp {

APIRET write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno != EINTR) return from_errno(errno);
    if (written > 0) bytes.remove_prefix(written);
  }
  return NO_ERROR;
}

}  // namespace cp
