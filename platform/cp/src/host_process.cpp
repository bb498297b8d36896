#include "host_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace cp {
namespace {

// A key is the start time, in clock ticks since the boot, above the process id.
constexpr int kIdBits = 22;

struct Status {
  char state;
  unsigned long long start_time;
};

// Takes no memory from the heap, whose lock a stopped thread may hold.
std::optional<Status> status_of(u32 id) {
  char line[1024] = {};
  std::snprintf(line, sizeof line, "/proc/%u/task/%u/stat", id, id);
  const Descriptor file(open(line, O_RDONLY | O_CLOEXEC));
  if (!file || read(file.get(), line, sizeof line - 1) <= 0) return std::nullopt;

  constexpr int kFieldsFromStateToStartTime = 19;
  const char* field = std::strrchr(line, ')');  // the name before it may hold anything
  if (field == nullptr) return std::nullopt;
  field += 2;
  const char state = *field;
  for (int i = 0; i < kFieldsFromStateToStartTime; ++i) field += std::strcspn(field, " ") + 1;
  return Status{state, std::strtoull(field, nullptr, 10)};
}

}  // namespace

ProcessKey process_key(PID process) {
  const std::optional<Status> status = status_of(process);
  return status ? status->start_time << kIdBits | process : kNoProcess;
}

PID process_id(ProcessKey process) { return process & ((1U << kIdBits) - 1); }

Descriptor end_notice(ProcessKey process) {
  errno = 0;
  Descriptor notice(static_cast<int>(syscall(SYS_pidfd_open, process_id(process), 0)));
  return notice && process_key(process_id(process)) == process ? std::move(notice) : Descriptor();
}

bool process_runs(ProcessKey process) {
  const Descriptor notice = end_notice(process);
  // Lacking the means to ask is no proof of death.
  if (!notice) return errno == EMFILE || errno == ENFILE || errno == ENOMEM;
  pollfd ended{notice.get(), POLLIN};
  return poll(&ended, 1, 0) <= 0;
}

std::vector<u32> host_threads() {
  std::vector<u32> ids;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* task = readdir(tasks)) {
      if (const u32 id = std::strtoul(task->d_name, nullptr, 10)) ids.push_back(id);
    }
    closedir(tasks);
  }
  return ids;
}

bool thread_is_active(u32 host_id) {
  const std::optional<Status> status = status_of(host_id);
  return status && (status->state == 'R' || status->state == 'D');
}

}  // namespace cp
