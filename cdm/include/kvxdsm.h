// Storage modules: what keeps the databases of KVXCDM in files.
//
// A module is a library that exports the six dsm_ entry points below; a definition names it by the
// library's module name. For each cdm_read, cdm_write and cdm_delete the data manager calls
// dsm_open, the operation with the caller's arguments, and dsm_close. It holds a system-wide lock
// meanwhile, so a module needs none of its own. A program that calls a module itself has no lock.
//
// What a module receives from the data manager:
//   dsm_open    the id, the path of the id's definition, and READ_ONLY for a read, else 0
//   dsm_read    the action as the caller gave it, flags included. With CDM_DATA the key and the
//               subkey are never null, with CDM_SUBKEYS the key is not; names that the action does
//               not use, and those of an action that the module does not serve, come as the caller
//               gave them and may be null
//   dsm_write   a key and a subkey that are neither null nor empty; the data and its length as the
//               caller gave them
//   dsm_delete  the action as given. With CDM_SUBKEY the key and the subkey are never null, with
//               CDM_KEY the key is not; otherwise as for dsm_read
// The data manager answers a missing name with CDM_KEY_NOT_FOUND or CDM_SUBKEY_NOT_FOUND itself,
// before dsm_open. Names are not checked against any length: that is the module's to refuse. A
// program that calls a module itself may pass anything; the built-in modules answer a null name as
// the data manager does.
#pragma once

#include "kvxcdm.h"

// Flags of dsm_open.
enum : u32 {
  DSM_PREPARE = 0x4000,  // a module's own option: STANDARD loads the file's index at once
  READ_ONLY = 0x8000,
};

// The bits of dsm_read's action that are not flags.
constexpr u32 DSM_ACTION_MASK = 0x3FFF;

extern "C" {

// ---- The entry points of every module. KVXCDM's own are those of the module STANDARD.

// Copies as much of the name as fits *len bytes, with a NUL, and stores the length copied.
CDM_RC dsm_query_name(char* buf, u32* len);
// A missing file is created as an empty database, even with READ_ONLY. A file of another kind gives
// CDM_BAD_FILE.
CDM_RC dsm_open(u32 id, const char* path, u32 flags);
// Follows every open that succeeded.
CDM_RC dsm_close(u32 id);
// These answer as cdm_read, cdm_write and cdm_delete do.
CDM_RC dsm_read(u32 id, const char* key, const char* subkey, u32 action, void* buf, u32* len);
CDM_RC dsm_write(u32 id, const char* key, const char* subkey, const void* data, u32 len);
CDM_RC dsm_delete(u32 id, const char* key, const char* subkey, u32 action);

// STANDARD only: takes all unused space out of the file of an open database.
CDM_RC dsm_compact(u32 id);

// ---- The module SMALL, for callers of cdm_initialise. The first open of an id in the system reads
// the whole file into the shared heap, and all processes work on that image.

CDM_RC dsms_query_name(char* buf, u32* len);
CDM_RC dsms_open(u32 id, const char* path, u32 flags);
CDM_RC dsms_close(u32 id);
CDM_RC dsms_read(u32 id, const char* key, const char* subkey, u32 action, void* buf, u32* len);
CDM_RC dsms_write(u32 id, const char* key, const char* subkey, const void* data, u32 len);
CDM_RC dsms_delete(u32 id, const char* key, const char* subkey, u32 action);

// Writes every changed image to its file. One that cannot be written stays changed, and gives
// CDM_FILE_ERROR.
CDM_RC dsms_flush();

}  // extern "C"
