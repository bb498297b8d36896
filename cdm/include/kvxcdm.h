// KVXCDM, the common data manager: keyed databases that all processes share.
//
// A database has an id and a definition, which the user profile keeps. A key holds subkeys, and a
// subkey holds a string of bytes. Any thread of any process may call; the calls run one at a time,
// but for the profile write of a change of a definition. While another process keeps the profile
// waiting, cdm_read, cdm_write and cdm_delete go on for other databases and wait for the change on
// the database being changed; cdm_dbname reads the definitions as they were, and other changes of
// a definition wait their turn.
#pragma once

#include "base/types.h"

using CDM_RC = u32;

enum : CDM_RC {
  CDM_OK = 700,
  CDM_NO_MEMORY = 701,
  CDM_FAILED = 702,  // a limit was reached, or a module, a file or the profile let the call down
  CDM_BAD_HANDLE = 703,
  CDM_BAD_ACTION = 704,
  CDM_BAD_DATABASE = 705,      // the id is out of range or not defined
  CDM_BUFFER_OVERFLOW = 706,   // what fits the buffer was delivered
  CDM_KEY_NOT_FOUND = 707,     // also a null key, or an empty one in a write
  CDM_SUBKEY_NOT_FOUND = 708,  // likewise
  CDM_FILE_ERROR = 709,        // the file of a SMALL database cannot be opened, read or written
  CDM_BAD_FILE = 711,          // the file is not of its module's kind, or is damaged
};

// Actions.
enum : u32 {
  // cdm_delete
  CDM_SUBKEY = 0,
  CDM_KEY = 1,
  // cdm_read
  CDM_DATA = 2,
  CDM_SUBKEYS = 3,
  CDM_KEYS = 4,
  // cdm_dbname
  CDM_READ = 5,
  CDM_WRITE = 6,
  CDM_DELETE = 7,
  CDM_DATABASES = 8,

  // Flags to be or-ed into an action.
  CDM_BUFFERS = 0x4000,  // with CDM_KEYS: spread the answer over several buffers
  CDM_LENGTH = 0x8000,   // only store the length of the full answer in *len
};

using CDM_HANDLE = u32;

// Ids run from 0 to CDM_MAX_DATABASES - 1.
constexpr u32 CDM_MAX_DATABASES = 512;

// A definition is passed as a `dbinfo`: the path of the file, the name of the storage module and a
// title, each as a little-endian u32 length and that many bytes, which hold a string with its NUL.
// The limits count characters.
constexpr u32 CDM_MAX_PATH = 260;
constexpr u32 CDM_MAX_DSM_NAME = 12;
constexpr u32 CDM_MAX_TITLE = 300;
constexpr u32 CDM_MAX_DBINFO = 3 * (4 + 1) + CDM_MAX_PATH + CDM_MAX_DSM_NAME + CDM_MAX_TITLE;

// Describes one buffer for CDM_BUFFERS.
struct cdm_buffer {
  void* address;
  u32 size;
};

extern "C" {

// Calls are counted; a process that ends while attached is detached for it.
CDM_RC cdm_initialise(CDM_HANDLE* handle);
// The system's last user writes the SMALL databases back. When that fails the caller is detached
// all the same, and gets CDM_FILE_ERROR.
CDM_RC cdm_terminate(CDM_HANDLE handle);

// The user profile keeps each definition under the application KVX_CDM_DATABASES: the key is the
// id in decimal, the value the dbinfo exactly as CDM_WRITE was given it. The system's first
// cdm_initialise reads them back. It also takes a key in hexadecimal ("0x10") or octal ("020"); a
// key that is not a number as a whole ("junk", "7a", "600x") is ignored, and so is a value that
// cannot be read as a dbinfo, each with message 1450 in the error log. A number outside 0 to
// CDM_MAX_DATABASES - 1 fails that cdm_initialise with CDM_FAILED and message 1482.
//
// Works on the definitions. `len` is never null: it holds the size of `buf` on entry.
//   CDM_READ       delivers the id's dbinfo, and its length unless the buffer is too small
//   CDM_WRITE      defines or redefines the id from the dbinfo in `buf`
//   CDM_DELETE     forgets the definition; the file stays
//   CDM_DATABASES  delivers the defined ids as ascending u32s and a closing 0. As 0 is also an id,
//                  take their number from CDM_LENGTH.
CDM_RC cdm_dbname(CDM_HANDLE handle, u32 id, u32 action, void* buf, u32* len);

// *len holds the size of `buf` on entry and that of the full answer on return. A database whose
// file is missing is created empty.
//   CDM_DATA     the value of `key` and `subkey`
//   CDM_SUBKEYS  the subkeys of `key`: names with their NULs, closed by an empty name
//   CDM_KEYS     the keys, in the same form. With CDM_BUFFERS, `buf` is an array of *len
//                cdm_buffers; on success *len is the number used, and the size of the last of them
//                is cut to what it holds.
CDM_RC cdm_read(CDM_HANDLE handle, u32 id, const char* key, const char* subkey, u32 action,
                void* buf, u32* len);

// Creates or replaces a value. What does not fit the database's module gives CDM_FAILED:
//   STANDARD  names of 63 characters, 64 subkeys to a key, values of 2,048 bytes
//   SMALL     names of 64 characters, 64 subkeys to a key, 256 keys
CDM_RC cdm_write(CDM_HANDLE handle, u32 id, const char* key, const char* subkey, const void* data,
                 u32 len);

// Deletes a subkey (CDM_SUBKEY), or a key with all its subkeys (CDM_KEY). A key goes with its last
// subkey.
CDM_RC cdm_delete(CDM_HANDLE handle, u32 id, const char* key, const char* subkey, u32 action);

}  // extern "C"
