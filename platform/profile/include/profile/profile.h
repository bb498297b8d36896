// The user and system profiles: byte strings named by an application and a key, compared exactly.
// Any number of processes may read and write at once. A call that fails sets the thread's last
// error.
//
// They are the SQLite databases user.ini and system.ini in the root, each with a -wal and a -shm
// file beside it. One that is deleted is made anew; while something else stands in its place, every
// call on it fails.
#pragma once

#include <string>

#include "base/types.h"

enum HINI : u32 {
  HINI_PROFILE,  // for reading: the user profile, then the system profile
  HINI_USERPROFILE,
  HINI_SYSTEMPROFILE,
};

// A null key asks for the application's key names and a null application for the application
// names: each name with its NUL, and one more NUL at the end. An application exists only while it
// has a key.
bool PrfQueryProfileSize(HINI profile, const char* application, const char* key, u32* size);
// *size is the buffer's size, and afterwards the bytes stored. A buffer that is too small fails.
bool PrfQueryProfileData(HINI profile, const char* application, const char* key, void* buffer,
                         u32* size);
// The value up to its first NUL and at most `size` - 1 bytes long, or `fallback` without one.
std::string PrfQueryProfileString(HINI profile, const char* application, const char* key,
                                  const char* fallback, u32 size);

// Null data deletes the key, a null key the whole application.
bool PrfWriteProfileData(HINI profile, const char* application, const char* key, const void* data,
                         u32 size);

// The low 16 bits of a last error.
enum : u32 {
  PMERR_INVALID_PARM = 0x1303,
  PMERR_NOT_IN_IDX = 0x1304,  // the entry does not exist
  PMERR_BUFFER_TOO_SMALL = 0x110B,
  PMERR_INI_WRITE_FAIL = 0x1103,
  PMERR_INVALID_INI_FILE = 0x1115,
};

// The calling thread's last error of a profile or window call; asking clears it.
u32 WinGetLastError();
void WinSetLastError(u32 error);
