// The file of a SMALL database; see docs/file-formats.md.
#pragma once

#include "small_image.h"

namespace cdm {

// The bytes that a record, with all that hangs from it, takes in the file.
u32 size_in_file(const small_subkey& subkey);
u32 size_in_file(const small_key& key);
u32 size_in_file(const small_image& image);

// The name that every path of a file resolves to; empty when it cannot be had.
std::string full_name_of(const char* path);

// Reads a whole file, which has that full name. A missing one is created empty.
Owned<small_image> load_image(const char* path, std::string_view full_name);

// Gives the file room for a content of that length, so that writing it back needs no more disk
// space. The content last written stays whole.
bool small_reserve(const small_image& image, u32 length);

// Writes the image to its file in one piece. After a failure both are as they were, unless the
// device failed in the middle of the write: neither a full disk nor a limit on the file's size can
// cut it short.
void write_back(small_image& image);

}  // namespace cdm
