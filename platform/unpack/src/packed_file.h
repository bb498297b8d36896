#pragma once

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "host/replacement.h"

struct archive;

namespace unpack {

struct Entry {
  enum class Kind { kFile, kDirectory, kOther };

  Kind kind;
  std::string name;  // in UTF-8, and not to be trusted
  bool runnable;
  timespec changed;
};

// Reads the entries of a zip file in turn. Any damage gives ERROR_BAD_FORMAT.
class PackedFile {
 public:
  APIRET open(const std::string& drive_path);

  // ERROR_NO_MORE_FILES after the last.
  APIRET next(Entry* entry);

  // Writes the content of the current entry, and checks it against its checksum.
  APIRET extract(const host::Replacement& output);

 private:
  struct Closer {
    void operator()(std::FILE* stream) const;
    void operator()(archive* reader) const;
  };

  std::unique_ptr<std::FILE, Closer> stream_;
  std::unique_ptr<archive, Closer> reader_;
};

}  // namespace unpack
