// Shared memory. Every object lies at the same address in every process of the root, below 2 GiB,
// starts zero-filled, and lives until the last process that has access frees it or ends. Pages
// are committed when first touched.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "cp/errors.h"

// `name` is of the form \SHAREMEM\..., or null. A name that is taken: ERROR_ALREADY_EXISTS.
APIRET DosAllocSharedMem(void** base, const char* name, u32 size);

// Get access by name (ERROR_FILE_NOT_FOUND) or by base (ERROR_INVALID_ADDRESS). Access is not
// counted: one DosFreeMem ends it.
APIRET DosGetNamedSharedMem(void** base, const char* name);
APIRET DosGetSharedMem(const void* base);

APIRET DosGiveSharedMem(const void* base, PID process);
APIRET DosFreeMem(const void* base);

// Sub-allocation makes a pool of an object. Blocks are 8-byte aligned and carry no overhead, so the
// caller gives the size back. A freed block keeps its first 8 bytes until it is handed out again.
// An exhausted pool: ERROR_NOT_ENOUGH_MEMORY, with *block unchanged.
// Any number of threads and processes may use a pool at once.
enum PoolAccess : u32 { DOSSUB_JOIN, DOSSUB_INIT };  // join a pool that stands, or make one
APIRET DosSubSetMem(void* base, PoolAccess access, u32 size);
APIRET DosSubUnsetMem(void* base);
APIRET DosSubAllocMem(void* base, void** block, u32 size);
APIRET DosSubFreeMem(void* base, void* block, u32 size);

namespace cp {

// Whether the bytes lie in a shared object to which this process has access.
bool is_shared(const void* address, std::size_t size);

// The block of this name, which lives while any process that asked for it does. The first to ask
// runs `initialise`, which must not call this layer, on it before any other sees it. Null when the
// root cannot be used.
void* shared_data(const char* name, std::size_t size, void (*initialise)(void*));

// A library's shared data: one `Data{}` for all processes that use the library.
template <typename Data>
Data* shared_data(const char* name) {
  static_assert(std::is_trivially_destructible_v<Data>);
  return static_cast<Data*>(shared_data(name, sizeof(Data), [](void* at) { new (at) Data{}; }));
}

}  // namespace cp
