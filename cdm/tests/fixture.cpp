/*
 * Supplies the tests with a user of the library, with shortages of disk and shared heap, and with
 * views of the files that do not rely on the library. User wraps the calls and turns the lists
 * they return into containers that can be compared. The shortages last as long as their objects
 * live. The tracer and the block reader work on the bytes of kFile: one collects the states that a
 * kill could leave, the other checks that such bytes form a consistent heap.
 */
#include "fixture.h"

#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <utility>

std::string little_endian(u32 value, int width) {
  std::string bytes;
  // Bytes above the width are dropped. 9040 in three bytes gives 50 23 00 in hexadecimal.
  for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> 8 * i);
  return bytes;
}

u32 number_at(const std::string& bytes, std::size_t offset, int width) {
  u32 value = 0;
  // The cast to u8 keeps a byte such as E8 from being extended with its sign, so E8 03 gives 1000.
  // A file that is too short makes at() throw.
  for (int i = 0; i < width; ++i) value |= u32{static_cast<u8>(bytes.at(offset + i))} << 8 * i;
  return value;
}

std::string dbinfo(const std::string& path, const std::string& module, const std::string& title) {
  std::string record;
  for (const std::string& field : {path, module, title}) {
    // The length counts the NUL: "A.DB" is stored as 5, the four letters and the NUL, and an empty
    // title as 1 and a NUL. NULs inside a field are kept and counted.
    record += little_endian(field.size() + 1, 4) + field + '\0';
  }
  return record;
}

cdm::cdm_global_data& global_data() {
  u32 address = 0;
  EXPECT_EQ(oss_query_named_variable("CDM_GLOBAL_DATA", &address), OSS_RC_OK);
  // The address is held in 32 bits and has to be widened before it can become a pointer.
  return *reinterpret_cast<cdm::cdm_global_data*>(std::uintptr_t{address});
}

User::~User() {
  // A handle of 0 means that the test has already ended this user.
  if (handle != 0) {
    EXPECT_EQ(terminate(), CDM_OK);
  }
}

void User::initialise() { EXPECT_EQ(cdm_initialise(&handle), CDM_OK); }

// The handle is cleared before the call, so the destructor does not repeat a terminate that
// failed.
CDM_RC User::terminate() { return cdm_terminate(std::exchange(handle, 0)); }

// Takes a copy because cdm_dbname wants a buffer that it may write to.
CDM_RC User::define(u32 id, std::string definition) const {
  u32 length = definition.size();
  return cdm_dbname(handle, id, CDM_WRITE, definition.data(), &length);
}

void User::use(const std::string& module) const {
  // Defining the id again, even with the same module, closes the database, so tests use this to
  // have a file read anew.
  EXPECT_EQ(define(kDb, dbinfo("C:\\"s + kFile, module)), CDM_OK);
}

CDM_RC User::undefine(u32 id) const {
  u32 length = 0;
  return cdm_dbname(handle, id, CDM_DELETE, nullptr, &length);
}

CDM_RC User::write(const std::string& key, const std::string& subkey,
                   const std::string& value) const {
  // The value goes with its length and may contain NULs; the names end at their first one.
  return cdm_write(handle, kDb, key.c_str(), subkey.c_str(), value.data(), value.size());
}

CDM_RC User::remove(const std::string& key, const char* subkey) const {
  return cdm_delete(handle, kDb, key.c_str(), subkey, subkey != nullptr ? CDM_SUBKEY : CDM_KEY);
}

CDM_RC User::probe(u32 action, const char* key, const char* subkey) const {
  u32 length = 0;
  return cdm_read(handle, kDb, key, subkey, action | CDM_LENGTH, nullptr, &length);
}

std::string User::read(u32 action, const char* key, const char* subkey) const {
  u32 length = 0;
  // The first call finds the length, and the second passes it as the exact room. Nothing may
  // change the record in between.
  EXPECT_EQ(cdm_read(handle, kDb, key, subkey, action | CDM_LENGTH, nullptr, &length), CDM_OK);
  std::string answer(length, '?');
  EXPECT_EQ(cdm_read(handle, kDb, key, subkey, action, answer.data(), &length), CDM_OK);
  return answer;
}

Names User::names(const char* key) const {
  const std::string list = read(key != nullptr ? CDM_SUBKEYS : CDM_KEYS, key);
  const std::vector<std::string_view> found = text::names_in(list);
  // The views point into the list, so they are copied into strings before it goes.
  return {found.begin(), found.end()};
}

Contents User::contents() const {
  Contents all;
  for (const std::string& key : names()) {
    EXPECT_FALSE(all.contains(key)) << key << " is listed twice";
    for (const std::string& subkey : names(key.c_str())) {
      all[key][subkey] = read(CDM_DATA, key.c_str(), subkey.c_str());
    }
  }
  return all;
}

DiskLimit::DiskLimit(rlim_t length) {
  // Ignoring the signal makes a write beyond the limit return an error; by default it would end
  // the process.
  std::signal(SIGXFSZ, SIG_IGN);
  getrlimit(RLIMIT_FSIZE, &old_);
  // Only the soft limit is lowered, which lets the destructor raise it again.
  const rlimit limit{length, old_.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limit);
}

DiskLimit::~DiskLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

HeapShortage::HeapShortage() {
  const auto take = [&](u32 size) {
    void* block = nullptr;
    if (odm_alloc_mem(&block, size, __FILE__, __LINE__) == OSS_RC_OK) blocks_.push_back(block);
    return block != nullptr;
  };
  constexpr int kKilobytes = 8;
  // These small pieces must be had first, while there is room, since four of them are given back
  // by index below.
  for (int i = 0; i < kKilobytes; ++i) take(1024);
  // Takes each size until it is refused, then halves it, from 16 MB down to 1 KB.
  for (u32 size = 1 << 24; size >= 1024; size /= 2) {
    while (take(size)) continue;
  }
  // Every second piece is released, so those still held keep neighbouring gaps from joining into a
  // larger one. The null stops the destructor from releasing such a piece again.
  for (int i = 0; i < kKilobytes; i += 2) oss_release_mem(std::exchange(blocks_[i], nullptr));
}

HeapShortage::~HeapShortage() { std::ranges::for_each(blocks_, oss_release_mem); }

std::string value_of(const std::string& key, const std::string& subkey, std::size_t length) {
  std::string value;
  // For key "k", subkey "s" and length 6 the value is "k/s;k/".
  const std::string piece = key + '/' + subkey + ';';
  while (value.size() < length) value += piece;
  return value.substr(0, length);
}

namespace {

bool changes_file(u64 call) {
  return call == SYS_write || call == SYS_pwrite64 || call == SYS_writev || call == SYS_ftruncate;
}

bool names_database(pid_t pid, u64 descriptor) {
  std::error_code error;
  const auto path = text::format("/proc/%d/fd/%lu", pid, descriptor);
  // If the link cannot be read the path is empty, and the answer is no.
  return std::filesystem::read_symlink(path, error).filename() == kFile;
}

}  // namespace

std::vector<std::string> files_before_each_write(const support::Piece& piece, u64 change) {
  support::Process writer(piece);
  writer.receive();
  const pid_t pid = writer.pid();
  int status = 0;
  EXPECT_EQ(ptrace(PTRACE_SEIZE, pid, 0, PTRACE_O_TRACESYSGOOD), 0);
  // The writer is stopped before it gets its number, so its first write cannot slip by untraced.
  ptrace(PTRACE_INTERRUPT, pid, 0, 0);
  waitpid(pid, &status, 0);
  writer.send(change);

  std::vector<std::string> files;
  for (int signal = 0;;) {
    // A signal noted in the round before is handed on once; 0 passes none.
    ptrace(PTRACE_SYSCALL, pid, 0, std::exchange(signal, 0));
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
      ADD_FAILURE() << "the writer ended by itself";
      return files;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {  // a signal for the writer, or a stop of the trace
      // The upper bits are set for stops of the trace itself, such as the one from
      // PTRACE_INTERRUPT, and those must not be delivered as signals.
      if (status >> 16 == 0) signal = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info call{};
    ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call);
    // A call stops twice. At its entry the file is still as it was before the call.
    if (call.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    const u64 descriptor = call.entry.args[0];
    if (changes_file(call.entry.nr) && names_database(pid, descriptor)) {
      files.push_back(read_file(kFile));
    } else if (call.entry.nr == SYS_sendto && descriptor == support::Process::kChannel) {
      // The writer is held just before its closing message, so it must be let go before that
      // message can be received.
      ptrace(PTRACE_DETACH, pid, 0, 0);
      writer.receive();
      EXPECT_EQ(writer.wait(), 0);
      return files;
    }
  }
}

std::map<u32, Block> heap_blocks(const std::string& file) {
  std::map<u32, Block> blocks;
  std::vector<Block> in_order;
  for (u32 bn = 0; bn < number_at(file, 13, 2); ++bn) {
    const std::size_t at = 17 + 9 * bn;
    // An entry has 9 bytes: offset, allocated and used, three each. An offset of FFFFFF marks a
    // free number.
    const Block block{number_at(file, at, 3), number_at(file, at + 3, 3),
                      number_at(file, at + 6, 3)};
    if (block.offset != 0xFFFFFF) in_order.push_back(blocks[bn] = block);
  }
  // An empty block shares its offset with the next one. Sorting by size as well puts it first, as
  // the tiling check needs.
  std::ranges::sort(in_order, {}, [](Block block) { return std::pair(block.offset, block.alloc); });

  const u32 start = 17 + number_at(file, 10, 3);
  u32 end = start;
  u32 used = 0;
  for (const Block& block : in_order) {
    EXPECT_EQ(block.offset, end);
    EXPECT_LE(block.used, block.alloc);
    end = block.offset + block.alloc;
    used += block.used;
  }
  EXPECT_EQ(number_at(file, 4, 3), end - start);
  EXPECT_EQ(number_at(file, 7, 3), used);
  // Nothing may follow the last block.
  EXPECT_EQ(file.size(), end);
  return blocks;
}
