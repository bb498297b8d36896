// The arena is a System V segment that is marked for removal as soon as it is made, so the kernel
// takes it away with its last process, however that ends. A file in the root holds its id.

#include "arena.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "base/scope_exit.h"
#include "descriptor.h"
#include "host/root.h"

namespace cp {
namespace {

constexpr std::size_t kSize = kArenaEnd - kArenaStart;

// Lies in the file and at the start of the arena. Segment ids are used again and roots may be
// copied, so the id alone proves nothing.
struct Identity {
  i64 segment;
  i64 made_at;
  u64 device;
  u64 inode;

  bool operator==(const Identity&) const = default;
};

void* start() { return reinterpret_cast<void*>(kArenaStart); }

bool attach(int segment) { return shmat(segment, start(), 0) == start(); }

// Another user's segment may have been given an id that this root's arena had: it is not joined,
// and a new arena is made in its stead.
bool is_own_segment(int segment) {
  struct shmid_ds status {};
  return shmctl(segment, IPC_STAT, &status) == 0 && status.shm_perm.uid == geteuid();
}

bool join(const Descriptor& file, const struct stat& status) {
  Identity expected{};
  if (pread(file.get(), &expected, sizeof expected, 0) != sizeof expected) return false;
  if (expected.device != status.st_dev || expected.inode != status.st_ino) return false;
  const int segment = static_cast<int>(expected.segment);
  if (!is_own_segment(segment) || !attach(segment)) return false;
  if (table_in<Identity>(Region::kHeader) == expected) return true;
  shmdt(start());
  return false;
}

bool make(const Descriptor& file, const struct stat& status, void (*initialise)()) {
  const int segment = shmget(IPC_PRIVATE, kSize, S_IRUSR | S_IWUSR | SHM_NORESERVE);
  if (segment < 0) return false;
  const bool attached = attach(segment);
  shmctl(segment, IPC_RMID, nullptr);
  if (!attached) return false;

  initialise();
  const Identity identity{segment, std::chrono::system_clock::now().time_since_epoch().count(),
                          status.st_dev, status.st_ino};
  table_in<Identity>(Region::kHeader) = identity;
  if (pwrite(file.get(), &identity, sizeof identity, 0) == sizeof identity) return true;
  shmdt(start());
  return false;
}

}  // namespace

bool map_arena(void (*initialise)()) {
  if (host::root().empty()) return false;
  const Descriptor file(host::open_private(host::root() / "arena", O_RDWR));
  struct stat status {};
  if (!file || fstat(file.get(), &status) != 0) return false;
  if (TEMP_FAILURE_RETRY(flock(file.get(), LOCK_EX)) != 0) return false;
  const ScopeExit unlock([&] { flock(file.get(), LOCK_UN); });  // a child may share the descriptor

  if (!join(file, status) && !make(file, status, initialise)) return false;
  madvise(start(), kSize, MADV_DONTDUMP);
  return true;
}

}  // namespace cp
