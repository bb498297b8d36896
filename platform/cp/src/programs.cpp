// Starts programs.

#include "cp/programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/scope_exit.h"
#include "drives.h"
#include "file_use.h"
#include "host/arguments.h"
#include "host/root.h"
#include "host_errors.h"
#include "search_path.h"
#include "thread_control.h"

namespace {

using Texts = std::vector<std::string>;

// The one descriptor that a child gets beside the standard three: its own file, which keeps that in
// use for just as long as the child lives.
constexpr int kOwnFile = 3;

// Sets death by a signal apart in the result: signal 9 gives 128 + 9 = 137.
constexpr u32 kEndedBySignal = 128;

// The two pointers are only borrowed, so the caller's text must outlive the call that starts the
// program.
struct Start {
  const char* program;
  Texts arguments;  // in UTF-8
  const char* environment = nullptr;
  bool own_session = false;
  bool silent = false;
  bool detached = false;  // from the caller's folder too
};

// The name is compared with its '=', so that setting "A=1" replaces "A=0" but leaves "AB=0" alone.
// An entry must contain a '=': without one the name would be empty and match every entry.
void set_entry(const std::string& entry, Texts* environment) {
  const std::string name = entry.substr(0, entry.find('=') + 1);
  std::erase_if(*environment, [&](const std::string& other) { return other.starts_with(name); });
  environment->push_back(entry);
}

// Without a block the child gets a copy of the caller's environment. A block is a row of strings
// ended by an empty one: "A=1\0B=2\0\0" gives two entries. The two entries set last replace those
// of the same name from either source.
Texts child_environment(const char* block, const cp::Inheritance& inheritance) {
  Texts environment;
  if (block == nullptr) {
    for (char** at = environ; at != nullptr && *at != nullptr; ++at) environment.emplace_back(*at);
  } else {
    for (; *block != '\0'; block += std::strlen(block) + 1) {
      environment.push_back(host::to_utf8(block));
    }
  }
  set_entry("KVX_ROOT=" + host::root().native(), &environment);
  set_entry(inheritance.environment_entry, &environment);
  return environment;
}

// The pointers lead into the strings themselves, so the texts must neither change nor go away
// while the result is in use. The null at the end is what posix_spawn stops at.
std::vector<char*> pointers_to(Texts& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Returns the host's error number, or 0.
int spawn(const Start& start, const std::string& path, int own_file, pid_t* child) {
  const cp::Inheritance inheritance = cp::inheritance(start.detached);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const ScopeExit free_actions([&] { posix_spawn_file_actions_destroy(&actions); });
  posix_spawn_file_actions_addchdir_np(&actions, inheritance.host_directory.c_str());
  // The actions run in the order they are added. The copy must be made before everything above it
  // is closed, as own_file itself is usually among those.
  posix_spawn_file_actions_adddup2(&actions, own_file, kOwnFile);
  posix_spawn_file_actions_addclosefrom_np(&actions, kOwnFile + 1);
  for (int standard = STDIN_FILENO; start.silent && standard <= STDERR_FILENO; ++standard) {
    posix_spawn_file_actions_addopen(&actions, standard, "/dev/null", O_RDWR, 0);
  }

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  const ScopeExit free_attributes([&] { posix_spawnattr_destroy(&attributes); });
  sigset_t none;
  sigemptyset(&none);
  // The child would otherwise start with the signals blocked that the calling thread has blocked.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | (start.own_session ? POSIX_SPAWN_SETSID : 0));

  Texts command = start.arguments;
  command.insert(command.begin(), path);
  Texts environment = child_environment(start.environment, inheritance);
  // Both pointer arrays are temporaries that last until posix_spawn has returned, while command
  // and environment own the text. The error comes back as the result, not in errno.
  return posix_spawn(child, path.c_str(), &actions, &attributes, pointers_to(command).data(),
                     pointers_to(environment).data());
}

// The file is opened before the child starts and closed here on return, by which time the child
// has its own copy as kOwnFile.
APIRET start_program(const Start& start, PID* process) {
  std::string path;
  if (const APIRET rc =
          cp::search_file(start.program, ".EXE", cp::SearchOrder::kSystemFirstSafeCurrent, &path)) {
    return rc;
  }
  cp::Descriptor file;
  struct stat status;
  if (const APIRET rc = cp::open_in_use(path, O_RDONLY, &file, &status)) return rc;

  pid_t child = 0;
  if (const int error = spawn(start, path, file.get(), &child)) return cp::from_errno(error);
  *process = child;
  return NO_ERROR;
}

// Takes only a child of this process. A signal that interrupts the wait just starts it again, and
// on failure *result is left as it was.
APIRET wait_for(PID process, u32* result) {
  int status = 0;
  while (waitpid(static_cast<pid_t>(process), &status, 0) < 0) {
    if (errno != EINTR) return cp::from_errno(errno);
  }
  *result = WIFSIGNALED(status) ? kEndedBySignal + WTERMSIG(status) : WEXITSTATUS(status);
  return NO_ERROR;
}

APIRET run_to_end(const Start& start, RESULTCODES* codes) {
  if (const APIRET rc = start_program(start, &codes->process)) return rc;
  return wait_for(codes->process, &codes->result);
}

void* reap(void* process) {
  u32 result = 0;
  wait_for(reinterpret_cast<std::uintptr_t>(process), &result);
  return nullptr;
}

// A thread waits for the child, which would otherwise stay a zombie.
APIRET run_beside(const Start& start, PID* process) {
  if (const APIRET rc = start_program(start, process)) return rc;
  cp::start_helper(reap, reinterpret_cast<void*>(static_cast<std::uintptr_t>(*process)));
  return NO_ERROR;
}

}  // namespace

// Blanks part arguments except between quotes, and the quotes themselves are dropped. So a "b c"d
// "" gives three arguments: a, b cd and an empty one. A quote that is never closed runs to the end
// of the text.
Texts host::split_arguments(const char* text) {
  Texts arguments;
  bool quoted = false;
  bool within_argument = false;
  for (const char byte : host::to_utf8(text != nullptr ? text : "")) {
    if (!quoted && (byte == ' ' || byte == '\t')) {
      within_argument = false;
      continue;
    }
    // Opens an argument at its first byte, even if that is a quote, which is how "" comes to count
    // as an empty argument.
    if (!std::exchange(within_argument, true)) arguments.emplace_back();
    if (byte == '"') {
      quoted = !quoted;
    } else {
      arguments.back() += byte;
    }
  }
  return arguments;
}

APIRET DosExecPgm(ExecMode mode, const char* program, const char* arguments,
                  const char* environment, RESULTCODES* codes) {
  if (codes == nullptr) return ERROR_INVALID_PARAMETER;
  *codes = {};
  // The arguments are two strings in a row, the program's name and then the rest: from "prog\0-x
  // 1\0" the text is "-x 1". Both need their closing zero.
  const char* text = arguments != nullptr ? arguments + std::strlen(arguments) + 1 : nullptr;
  const Start start{.program = program,
                    .arguments = host::split_arguments(text),
                    .environment = environment,
                    .own_session = mode == EXEC_BACKGROUND,
                    .silent = mode == EXEC_BACKGROUND,
                    .detached = mode == EXEC_BACKGROUND};
  // Only EXEC_SYNC waits and fills in the result; in the other modes it stays 0.
  return mode == EXEC_SYNC ? run_to_end(start, codes) : run_beside(start, &codes->process);
}

APIRET DosStartSession(const STARTDATA& start, PID* process) {
  if (process == nullptr) return ERROR_INVALID_PARAMETER;
  return run_beside({.program = start.PgmName,
                     .arguments = host::split_arguments(start.PgmInputs),
                     .own_session = true},
                    process);
}

namespace cp {

APIRET run_program(const std::string& program, const Texts& arguments, u32* result) {
  // The arguments are separate already, so they are not split again, and blanks or quotes in them
  // reach the program unchanged.
  Start start{program.c_str()};
  for (const std::string& argument : arguments) start.arguments.push_back(host::to_utf8(argument));
  RESULTCODES codes{};
  const APIRET rc = run_to_end(start, &codes);
  *result = codes.result;
  return rc;
}

std::string program_path() { return host::to_drive_path("/proc/self/exe").value_or(""); }

Texts program_arguments(int argc, char** argv) {
  Texts arguments;
  // Starts behind the program's own name. An argument that cannot be converted becomes an empty
  // one, so that the others keep their places.
  for (int at = 1; at < argc; ++at) arguments.push_back(host::from_utf8(argv[at]).value_or(""));
  return arguments;
}

}  // namespace cp
