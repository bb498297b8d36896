// Starting programs and loading libraries.
//
// A program starts from an argument vector, never through a shell, in its parent's root and current
// directories; a detached one starts in the root of the boot drive. A bare program name is looked
// for beside this layer's libraries and then in the current directory, and so is a bare library
// name, though only where no other user could have put the file or could change the way to it. A
// name without an extension gets .EXE or .DLL. A file that runs or is loaded is
// in use to DosCopy.
#pragma once

#include <string>
#include <vector>

#include "cp/errors.h"

enum ExecMode : u32 {
  EXEC_SYNC,        // wait until it has ended
  EXEC_ASYNC,       // let it run beside the caller
  EXEC_BACKGROUND,  // detach it from the caller's session, terminal and folder
};

struct RESULTCODES {
  PID process;
  u32 result;  // EXEC_SYNC only: its exit code, or 128 plus the signal that ended it
};

// `arguments` is null, or the program's name, a NUL, the argument text and a NUL; the text is split
// at blanks outside double quotes. `environment` is null for the caller's, or NAME=value entries,
// each with its NUL, closed by an empty one.
APIRET DosExecPgm(ExecMode mode, const char* program, const char* arguments,
                  const char* environment, RESULTCODES* codes);

// Starts an independent foreground session that inherits the caller's environment.
struct STARTDATA {
  const char* PgmName;
  const char* PgmInputs;  // the argument text, or null
};
APIRET DosStartSession(const STARTDATA& start, PID* process);

// `name` is a module name or a path. Loads are counted.
APIRET DosLoadModule(const char* name, HMODULE* module);
APIRET DosFreeModule(HMODULE module);
APIRET DosQueryProcAddr(HMODULE module, const char* name, void** address);
// The handle of a library that is in the process already (else ERROR_MOD_NOT_FOUND).
APIRET DosQueryModuleHandle(const char* name, HMODULE* module);

namespace cp {

// Runs a program to its end with exactly these arguments, whatever characters they hold.
APIRET run_program(const std::string& program, const std::vector<std::string>& arguments,
                   u32* result);

// The full drive path of the running program's own file; empty when no drive path names it.
std::string program_path();

// The arguments that main received, behind the program's name, in the code page. One that the code
// page cannot hold is empty.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace cp
