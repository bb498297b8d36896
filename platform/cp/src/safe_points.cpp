#include "safe_points.h"

#include <link.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/text.h"
#include "futex.h"

namespace cp {
namespace {

// The sanitizers are among them because they bring their own malloc. The kernel's shared object
// is among them because the others read the clock through it with a lock held, as the sanitizers'
// malloc does when it decides whether to give memory back.
constexpr std::string_view kRuntimeLibraries[] = {"/libc.so",    "/ld-linux",    "/libgcc_s.so",
                                                  "/libasan.so", "/libubsan.so", "linux-vdso.so"};

struct Code {
  std::atomic<std::uintptr_t> start;
  std::atomic<std::uintptr_t> end;

  bool holds(std::uintptr_t address) const { return start <= address && address < end; }
};

constinit Code runtime_code[std::size(kRuntimeLibraries)];

int note_library(dl_phdr_info* library, std::size_t /*size*/, void* /*unused*/) {
  for (std::size_t i = 0; i < std::size(kRuntimeLibraries); ++i) {
    if (!text::contains(library->dlpi_name, kRuntimeLibraries[i])) continue;
    for (const auto& segment : std::span(library->dlpi_phdr, library->dlpi_phnum)) {
      if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
      runtime_code[i].start = library->dlpi_addr + segment.p_vaddr;
      runtime_code[i].end = runtime_code[i].start + segment.p_memsz;
    }
  }
  return 0;
}

struct Registers {
  std::uintptr_t counter;
  i64 result;
  bool may_restart;  // whether a system call at `counter` has been entered before
};

#if defined(__x86_64__)
constexpr u8 kSystemCall[] = {0x0F, 0x05};

Registers registers_of(const mcontext_t& machine) {
  const greg_t* all = machine.gregs;
  return {static_cast<std::uintptr_t>(all[REG_RIP]), all[REG_RAX],
          all[REG_RCX] == all[REG_RIP] + greg_t{sizeof kSystemCall}};
}
#elif defined(__aarch64__)
constexpr u8 kSystemCall[] = {0x01, 0x00, 0x00, 0xD4};

Registers registers_of(const mcontext_t& machine) {
  return {machine.pc, static_cast<i64>(machine.regs[0]), true};
}
#endif

bool is_system_call(std::uintptr_t address) {
  return std::memcmp(reinterpret_cast<const void*>(address), kSystemCall, sizeof kSystemCall) == 0;
}

}  // namespace

void locate_runtime_libraries() { dl_iterate_phdr(note_library, nullptr); }

bool is_safe_point(const ucontext_t& interrupted) {
  // The context is stale then. The thread is in one of the sanitizer's functions, which is safe
  // unless the C library itself called it, as it does for a stream's first buffer.
  if (kSignalsAreHeldBack) return true;
  const Registers at = registers_of(interrupted.uc_mcontext);
  const auto holds_it = [&](const Code& code) { return code.holds(at.counter); };
  if (std::none_of(std::begin(runtime_code), std::end(runtime_code), holds_it)) return true;
  return (at.may_restart && is_system_call(at.counter)) ||
         (at.result == -EINTR && is_system_call(at.counter - sizeof kSystemCall));
}

}  // namespace cp
