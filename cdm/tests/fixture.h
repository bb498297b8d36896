// What the data manager's tests share.
#pragma once

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <map>
#include <string>
#include <vector>

#include "../src/shared_data.h"
#include "base/text.h"
#include "kvxdsm.h"
#include "kvxoss.h"
#include "support/process.h"
#include "support/sandbox.h"

using namespace std::string_literals;
using support::read_file;
using support::write_file;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr u32 kDb = 7;
constexpr const char* kFile = "TEST.DB";

using Names = std::vector<std::string>;
using Contents = std::map<std::string, std::map<std::string, std::string>>;

std::string little_endian(u32 value, int width);
u32 number_at(const std::string& bytes, std::size_t offset, int width);

std::string dbinfo(const std::string& path, const std::string& module,
                   const std::string& title = "");

inline std::string error_log() { return read_file("KVXERROR.LOG"); }

// Found by name, as another process would.
cdm::cdm_global_data& global_data();

// One user of the data manager, from construction to destruction. It works on database kDb.
class User {
 public:
  User() { initialise(); }
  User(const User&) = delete;
  User& operator=(const User&) = delete;
  ~User();

  void initialise();
  CDM_RC terminate();

  CDM_RC define(u32 id, std::string definition) const;
  void use(const std::string& module) const;
  CDM_RC undefine(u32 id) const;

  CDM_RC write(const std::string& key, const std::string& subkey, const std::string& value) const;
  // Without a subkey, the whole key.
  CDM_RC remove(const std::string& key, const char* subkey = nullptr) const;
  // The code of a read that only asks for the length.
  CDM_RC probe(u32 action, const char* key = nullptr, const char* subkey = nullptr) const;

  // These expect to succeed.
  std::string read(u32 action, const char* key = nullptr, const char* subkey = nullptr) const;
  Names names(const char* key = nullptr) const;
  Contents contents() const;

  CDM_HANDLE handle = 0;
};

// No file of this process can be written beyond that length while it lives.
class DiskLimit {
 public:
  explicit DiskLimit(rlim_t length);
  ~DiskLimit();

 private:
  rlimit old_;
};

// Takes all of the shared heap, apart from a few pieces of a kilobyte, while it lives.
class HeapShortage {
 public:
  HeapShortage();
  ~HeapShortage();

 private:
  std::vector<void*> blocks_;
};

struct Block {
  u32 offset;
  u32 alloc;
  u32 used;

  bool operator==(const Block&) const = default;
};

// Tells whose it is in every piece of it, so that a value read under another record's name shows.
std::string value_of(const std::string& key, const std::string& subkey, std::size_t length = 40);

// Starts the piece, which must send once it is ready, then receive a number, make one change of
// kFile and send again. Stops it before each write or cut of that file, and gives the file as it
// then was: what a kill at that point would leave.
std::vector<std::string> files_before_each_write(const support::Piece& piece, u64 change);

// The blocks of a heap file by number, read without the library. Expects them to tile the data
// area, and the header and the file's length to agree.
std::map<u32, Block> heap_blocks(const std::string& file);
