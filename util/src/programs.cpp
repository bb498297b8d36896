#include "cp/programs.h"

#include <string>

#include "heap_text.h"
#include "kvxtrace.h"
#include "kvxutil/services.h"

namespace {

constexpr Tracer kTrace("utfunc.obj");

// The program's name and the argument text, each with its NUL.
std::string argument_block(const char* program, const char* const* arguments) {
  std::string block = std::string(program) + '\0';
  for (; arguments && *arguments; ++arguments) block.append(*arguments).push_back(' ');
  return block + '\0';
}

}  // namespace

i32 co_start_program(const char* program, const char* parameters, PID* process) {
  const auto call = kTrace.enter();
  const APIRET rc = DosStartSession({.PgmName = program, .PgmInputs = parameters}, process);
  if (rc == NO_ERROR || rc == ERROR_SMG_START_IN_BACKGROUND) return 0;

  kTrace.error().text("failed to start", program);
  kTrace.error().value("rc =", rc);
  return -1;
}

u32 co_exec_asynch(const char* program, const char* const* arguments) {
  const auto call = kTrace.enter();
  const util::HeapText block(argument_block(program, arguments));
  if (block.result() != 0) {
    kTrace.error().note("Memory allocation failed");
    return CO_EXEC_NO_MEMORY;
  }

  RESULTCODES codes{};
  const APIRET rc = DosExecPgm(EXEC_ASYNC, program, block.get(), nullptr, &codes);
  if (rc == NO_ERROR) return CO_EXEC_OK;

  kTrace.error().value("rc =", rc);
  return CO_EXEC_FAILED;
}
