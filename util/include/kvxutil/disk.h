// Directories, files and the time of day.
#pragma once

#include "cp/files.h"

// Results of co_copy_file and co_file_size.
enum : u32 { CO_FILE_OK = 0, CO_FILE_FAILED = 1, CO_FILE_IN_USE = 20 };

constexpr u32 CO_CURR_DIR_SIZE = 3 + CCHMAXPATH;
constexpr u32 CO_DATE_TIME_LENGTH = 17;

extern "C" {

// ---- Directories.

// Only a path of the form C:\... counts.
BOOL co_isdir(const char* path);
// Makes each missing level that a backslash follows: C:\A\B makes only C:\A.
BOOL co_mkdir(const char* path);
// The current drive and directory, as in C:\A\B or, for a root, C:\ alone. Returns 0.
u32 co_get_curr_dir(char buffer[CO_CURR_DIR_SIZE]);

// ---- Searches for normal files. A name is valid until the process's next search call, so only one
// thread may search at a time. Null means that the search is over and closed.

// *search is HDIR_CREATE, or an earlier search, which is closed.
const char* co_getfirst(const char* pattern, HDIR* search);
const char* co_getnext(HDIR* search);

// The sizes of the files that match, added up.
u32 co_directory_size(const char* pattern);

// ---- Files.

// Replaces a target that exists. Note the order of the arguments.
u32 co_copy_file(const char* target, const char* source);
// A failure leaves *size 0.
u32 co_file_size(u32* size, const char* path);

// ---- Local date and time in the country's form, such as 03-05-94 14:07:09, with no NUL behind it.
// Times are seconds since 1 January 1970. Both return `text`.

char* co_convert_time(char text[CO_DATE_TIME_LENGTH], i32 time);
char* co_get_date_time(char text[CO_DATE_TIME_LENGTH], i32* now);

}  // extern "C"
