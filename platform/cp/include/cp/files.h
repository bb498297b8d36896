// Drives, directories and files.
//
// Paths are drive paths in the code page, of less than CCHMAXPATH bytes. They are matched without
// regard to case and created with the case given; / is taken as \; .. stops at the drive's root.
// Drives are numbered from 1 for A.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

#include "cp/errors.h"

constexpr u32 CCHMAXPATH = 260;

u32 DosQueryCurrentDisk();
APIRET DosSetDefaultDisk(u32 drive);
// Drive 0 is the current one. The answer has no drive and no leading backslash.
APIRET DosQueryCurrentDir(u32 drive, char* buffer, u32 size);
APIRET DosSetCurrentDir(const char* path);
APIRET DosCreateDir(const char* path);
APIRET DosDelete(const char* path);

constexpr u32 FILE_DIRECTORY = 0x10;
struct FILESTATUS3 {
  u32 cbFile;  // bytes in the file; 0 for a directory
  u32 attrFile;
};
APIRET DosQueryPathInfo(const char* path, FILESTATUS3* status);
// The full name of a path, from the current directories; the path need not exist. Names that exist
// are spelt as the host has them, and a path through a link is named by the deepest drive that
// holds where it leads, so all paths of one file have one full name.
constexpr u32 FIL_QUERYFULLNAME = 5;
APIRET DosQueryPathInfo(const char* path, u32 level, char* buffer, u32 size);

struct FSALLOCATE {
  u32 cSectorUnit;  // sectors in an allocation unit
  u32 cUnitAvail;   // allocation units free
  u16 cbSector;     // bytes in a sector
};
APIRET DosQueryFSInfo(u32 drive, FSALLOCATE* space);

// Searches for normal files (no directories, no hidden files) by a pattern whose last name may hold
// * and ?; *.* matches every name. Names come in alphabetical order, then ERROR_NO_MORE_FILES.
using HDIR = u32;
constexpr HDIR HDIR_CREATE = 0xFFFFFFFF;
struct FILEFINDBUF3 {
  char achName[256];
};
APIRET DosFindFirst(const char* pattern, HDIR* search, FILEFINDBUF3* found);
APIRET DosFindNext(HDIR search, FILEFINDBUF3* found);
APIRET DosFindClose(HDIR search);

// Keeps the run bit and the time. A copy that fails leaves the old target whole. A target that is
// open, loaded or running in any process gives ERROR_SHARING_VIOLATION, a read-only one
// ERROR_ACCESS_DENIED.
constexpr u32 DCPY_EXISTING = 1;  // replace a target that exists
APIRET DosCopy(const char* source, const char* target, u32 options);

namespace cp {

// Opens a standard stream on a drive path, to be closed with std::fclose; a failure also sets
// errno. A mode without "b" is text mode, which writes a line feed as CR LF and reads CR LF as a
// line feed. ERROR_FILE_NOT_FOUND means that only the file itself is missing.
APIRET open_stream(const char* path, const char* mode, std::FILE** stream);

// The same for a file in a folder that others may write to, such as a log: only a regular file of
// that name that belongs to the user is opened, never one that a link in its place points at, and a
// FIFO there does not block the caller. A file of another user, or anything else of theirs in its
// place, gives ERROR_NOT_OWNER; anything else ERROR_ACCESS_DENIED or another failure, and is left
// as it was. A new file is private to the user. The file is not marked as in use. A full path's
// folder is held open after the first opening, so that opening the file again costs no path lookup.
APIRET open_plain_stream(const char* path, const char* mode, std::FILE** stream);

// Appends the bytes to a file, opened as open_plain_stream opens one, in one write: what several
// processes append to one file at once never mixes. The bytes are written as they are.
APIRET append_to_plain_file(const char* path, std::string_view bytes);

// Reads or writes bytes of an unbuffered binary stream's file at an offset, in one call where the
// host allows, without moving the stream's position. A read fails at the end of the file; a write
// that fails may have written some of the bytes. A failure also sets errno.
bool read_at(std::FILE* stream, i64 offset, std::span<char> into);
bool write_at(std::FILE* stream, i64 offset, std::string_view bytes);

// Cuts or extends the file of a stream; 0, or -1.
int set_stream_length(std::FILE* stream, i64 length);

// The length of the file of a stream, with what is still buffered; -1 on failure. Unlike a seek to
// the end, it leaves the stream's position, and the next write costs no more for it.
i64 stream_length(std::FILE* stream);

// The host's limit on the size of the files that this process writes: a write is cut short where it
// would reach beyond it, even in a file that is longer already.
i64 file_size_limit();

}  // namespace cp
