/*
 * Starts child processes and talks to them over a socket pair. The constructor keeps one end and
 * gives the child the other as descriptor kChannel; numbers travel through it as eight raw bytes.
 * For a piece, the child is the running program again: run_piece looks up the name from its
 * command line in a map that Piece objects fill as they are constructed.
 */
#include "support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <stdexcept>

#include "base/text.h"
#include "support/sandbox.h"

namespace support {
namespace {

constexpr std::string_view kPieceOption = "--piece";

// A function-local static exists from its first use, so Piece objects in several source files can
// register whatever their order of initialisation.
auto& pieces() {
  static std::map<std::string, void (*)(const Channel&)> by_name;
  return by_name;
}

}  // namespace

void Channel::send(u64 number) const { ::send(descriptor_, &number, sizeof number, MSG_NOSIGNAL); }

u64 Channel::receive() const {
  u64 number = 0;
  if (TEMP_FAILURE_RETRY(recv(descriptor_, &number, sizeof number, MSG_WAITALL)) != sizeof number) {
    throw std::runtime_error("the other process has ended");
  }
  return number;
}

Piece::Piece(const char* piece_name, void (*body)(const Channel&)) : name(piece_name) {
  if (!pieces().emplace(name, body).second) throw std::logic_error(std::string("twice: ") + name);
}

bool run_piece(int argc, char** argv) {
  if (argc != 3 || argv[1] != kPieceOption) return false;
  // The channel came through exec without this flag. Setting it keeps programs that the piece
  // starts from holding the channel open after the piece ends.
  fcntl(Process::kChannel, F_SETFD, FD_CLOEXEC);
  pieces().at(argv[2])(Channel(Process::kChannel));
  return true;
}

Process::Process(const Piece& piece, const std::filesystem::path& output)
    : Process(
          {std::filesystem::read_symlink("/proc/self/exe"), std::string(kPieceOption), piece.name},
          output) {}

Process::Process(const std::vector<std::string>& command, const std::filesystem::path& output)
    : Channel(-1) {
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  int ends[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
  descriptor_ = ends[0];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], kChannel);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  const int error = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // If this copy stayed open, receive would not notice that the child has ended.
  close(ends[1]);
  if (error != 0) throw std::system_error(error, std::generic_category(), command[0]);
}

Process::~Process() {
  kill();
  close(descriptor_);
}

int Process::wait() {
  // A child can be reaped only once, so the result is kept. SIGKILL gives 128 + 9 = 137.
  if (result_ < 0) {
    int status = 0;
    TEMP_FAILURE_RETRY(waitpid(pid_, &status, 0));
    result_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return result_;
}

int Process::kill(int signal) {
  // Once the child is reaped, its pid may belong to another process, so no signal is sent.
  if (result_ < 0) ::kill(pid_, signal);
  return wait();
}

Outcome run(const std::vector<std::string>& command) {
  static std::atomic<int> runs;
  const std::filesystem::path output = root() / text::format("output-%d-%d", getpid(), runs++);
  // Braces evaluate from left to right, so the program has ended before its output is read.
  Outcome outcome{Process(command, output).wait(), read_file(output)};
  std::filesystem::remove(output);
  return outcome;
}

}  // namespace support
