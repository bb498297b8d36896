/*
 * Starts a child that opens a file, becomes another user, locks the file in three ways and reports
 * 1 or 0, which the constructor waits for.
 */
#include "support/reader_locks.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace support {
namespace {

constexpr uid_t kOtherUser = 65534;
constexpr const char* kFileVariable = "SUPPORT_READER_FILE";

bool lock_range(int file, int command) {
  // Zero start and length cover the whole file however it grows, and F_OFD_SETLK demands a zero
  // l_pid.
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(file, command, &lock) == 0;
}

PIECE(locks_as_a_reader) {
  const int file = open(std::getenv(kFileVariable), O_RDONLY | O_CLOEXEC);
  const int second = open(std::getenv(kFileVariable), O_RDONLY | O_CLOEXEC);
  // The user id goes last, since setgroups and setgid need root. On failure nothing is sent, and
  // the constructor's receive throws.
  if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) return;
  const bool exclusive = flock(file, LOCK_EX | LOCK_NB) == 0;
  const bool shared = lock_range(file, F_OFD_SETLK);
  const bool by_process = lock_range(second, F_SETLK);
  parent.send(exclusive && shared && by_process ? 1 : 0);
  // Blocks with the locks held until the parent kills this process.
  parent.receive();
}

Process started_on(const std::filesystem::path& file) {
  setenv(kFileVariable, file.c_str(), 1);
  return Process(locks_as_a_reader);
}

}  // namespace

ReaderLocks::ReaderLocks(const std::filesystem::path& file) : holder_(started_on(file)) {
  holds_ = holder_.receive() == 1;
}

}  // namespace support
