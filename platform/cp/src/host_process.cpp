#include "host_process.h"

#include <dirent.h>
#include <fcntl.h>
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
  u64 threads;
  ProcessKey key;
};

// Of a process or a thread. When there is none, errno tells why.
std::optional<Status> status_of(u32 id) {
  char line[1024] = {};
  std::snprintf(line, sizeof line, "/proc/%u/task/%u/stat", id, id);
  const Descriptor file(open(line, O_RDONLY | O_CLOEXEC));
  if (!file || read(file.get(), line, sizeof line - 1) <= 0) return std::nullopt;

  // Fields count from 1. The second is a name in brackets, which may hold anything.
  const auto field = [&](int number) {
    const char* at = std::strrchr(line, ')');
    for (int i = 2; i < number; ++i) at += std::strcspn(at, " ") + 1;
    return at;
  };
  constexpr int kState = 3, kThreads = 20, kStartTime = 22;
  return Status{*field(kState), std::strtoull(field(kThreads), nullptr, 10),
                std::strtoull(field(kStartTime), nullptr, 10) << kIdBits | id};
}

}  // namespace

ProcessKey process_key(PID process) {
  const std::optional<Status> status = status_of(process);
  return status ? status->key : kNoProcess;
}

PID process_id(ProcessKey process) { return process & ((1U << kIdBits) - 1); }

Descriptor end_notice(ProcessKey process) {
  Descriptor notice(static_cast<int>(syscall(SYS_pidfd_open, process_id(process), 0)));
  return notice && process_key(process_id(process)) == process ? std::move(notice) : Descriptor();
}

bool process_runs(ProcessKey process) {
  const std::optional<Status> status = status_of(process_id(process));
  if (!status) return errno != ENOENT && errno != ESRCH;  // failing to ask is no proof of death
  const bool first_thread_ended = status->state == 'Z' || status->state == 'X';
  return status->key == process && (!first_thread_ended || status->threads > 1);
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
