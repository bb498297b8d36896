#include "kvxutil/shared_memory.h"

#include "cp/memory.h"

namespace {

BOOL outcome(APIRET rc, void** out) {
  if (rc != NO_ERROR) *out = nullptr;
  return rc == NO_ERROR;
}

}  // namespace

BOOL co_allocshrmem(const char* name, u32 size, void** out) {
  return outcome(DosAllocSharedMem(out, name, size), out);
}

BOOL co_getshrmem(const char* name, void** out) {
  return outcome(DosGetNamedSharedMem(out, name), out);
}

BOOL co_allocgetshrmem(const char* name, u32 size, void** out) {
  for (;;) {
    const APIRET created = DosAllocSharedMem(out, name, size);
    if (created != ERROR_ALREADY_EXISTS) return outcome(created, out);

    // Its last user may free the object between the two calls.
    const APIRET opened = DosGetNamedSharedMem(out, name);
    if (opened != ERROR_FILE_NOT_FOUND) return outcome(opened, out);
  }
}

BOOL co_allocgivmem(PID process, u32 size, void** out, void** second_out) {
  if (co_allocshrmem(nullptr, size, out) && process != 0 &&
      DosGiveSharedMem(*out, process) != NO_ERROR) {
    DosFreeMem(*out);
    *out = nullptr;
  }
  if (second_out) *second_out = *out;
  return *out != nullptr;
}

APIRET co_ungivemem(void* base) { return DosFreeMem(base); }

APIRET co_unsharemem(void* base) { return co_ungivemem(base); }
