/*
 * Runs a helper program for one request, with one in-memory file as its standard input and another
 * as its standard output. ask() fills the input before run() starts the child, and reads the
 * answer only after run() has seen the child exit.
 */
#include "agent.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/scope_exit.h"

namespace pm::agent {
namespace {

std::filesystem::path program_path() {
  Dl_info library{};
  // Looking up an address inside this library gives the library's own path, whatever program
  // loaded it.
  dladdr(reinterpret_cast<void*>(&program_path), &library);
  return std::filesystem::path(library.dli_fname).replace_filename(kProgram);
}

// What the agent leaves running must keep none of the caller's files open.
bool run(const char* request, int input, int output) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  const ScopeExit destroy([&] { posix_spawn_file_actions_destroy(&files); });
  posix_spawn_file_actions_adddup2(&files, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&files, output, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // File actions run in the order they were added, so this must follow the two dup2 steps, which
  // still need the original descriptors.
  posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);

  std::string program = program_path();
  char* const arguments[] = {program.data(), const_cast<char*>(request), nullptr};
  pid_t process = 0;
  if (posix_spawn(&process, program.c_str(), &files, nullptr, arguments, environ) != 0) {
    return false;
  }
  int status = -1;
  while (waitpid(process, &status, 0) < 0 && errno == EINTR) continue;
  // Zero means a normal exit with code 0; a signal, another code or a failed wait, which leaves
  // -1, counts as failure.
  return status == 0;
}

}  // namespace

// Files in memory, unlike pipes, never make one side wait for the other.
std::optional<std::string> ask(const char* request, std::string_view input) {
  const int in = memfd_create("input", MFD_CLOEXEC);
  const int out = memfd_create("answer", MFD_CLOEXEC);
  const ScopeExit close_both([&] {
    close(in);
    close(out);
  });
  // pwrite leaves the file offset at 0. The child shares that offset through its duplicate, so it
  // reads the input from the start.
  if (pwrite(in, input.data(), input.size(), 0) != std::ssize(input) || !run(request, in, out)) {
    return std::nullopt;
  }
  std::string answer(lseek(out, 0, SEEK_END), '\0');
  if (pread(out, answer.data(), answer.size(), 0) != std::ssize(answer)) return std::nullopt;
  return answer;
}

}  // namespace pm::agent
