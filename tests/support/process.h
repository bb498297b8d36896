// Other real processes: any program, or a piece of the running test or benchmark.
//
//   PIECE(holds_lock) {                      TEST(Locks, PassBetweenProcesses) {
//     const u32 lock = parent.receive();       support::Process other(holds_lock);
//     EXPECT_EQ(take(lock), 0);                other.send(lock);
//     parent.send();                           other.receive();
//   }                                          EXPECT_EQ(other.wait(), 0);
//                                            }
#pragma once

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "base/types.h"

namespace support {

// Carries numbers between a piece and the process that started it.
class Channel {
 public:
  explicit Channel(int descriptor) : descriptor_(descriptor) {}

  void send(u64 number = 0) const;
  void send(const void* address) const { send(reinterpret_cast<u64>(address)); }

  // Throws when the other process has ended.
  u64 receive() const;
  template <typename T>
  T* receive_address() const {
    return reinterpret_cast<T*>(receive());
  }

 protected:
  int descriptor_;
};

struct Piece {
  Piece(const char* piece_name, void (*body)(const Channel&));
  const char* name;
};

#define PIECE(name)                                 \
  void name##_body(const support::Channel& parent); \
  const support::Piece name(#name, name##_body);    \
  void name##_body([[maybe_unused]] const support::Channel& parent)

// Runs the piece that the command line names, if it names one.
bool run_piece(int argc, char** argv);

// A child with the caller's environment. One that still runs is killed on destruction.
class Process : public Channel {
 public:
  // With an `output` file, that receives its standard output and error.
  explicit Process(const Piece& piece, const std::filesystem::path& output = {});
  explicit Process(const std::vector<std::string>& command,
                   const std::filesystem::path& output = {});
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  int pid() const { return pid_; }

  // Its exit code, or 128 plus the signal that ended it. A piece ends with 1 when a check failed.
  int wait();
  // Sends the signal and waits.
  int kill(int signal = SIGKILL);

  // The descriptor of the channel in the child.
  static constexpr int kChannel = 3;
  int channel() const { return descriptor_; }

 private:
  int pid_ = 0;
  int result_ = -1;
};

struct Outcome {
  int exit_code;
  std::string output;
};

// Runs a program to its end.
Outcome run(const std::vector<std::string>& command);

}  // namespace support
