// The tables and values of a STANDARD database in its heap file; see docs/file-formats.md.
#pragma once

#include "heap_file.h"
#include "requests.h"

namespace cdm {

struct std_key_entry {
  char name[64];
  Le16 block;
};

constexpr NewValue::Limits kStandardLimits{.name = sizeof(std_key_entry::name) - 1, .value = 2048};

// The entry that each step of the last search for a key looked at. All searches begin alike, so a
// caller that keeps the database open saves their first reads.
struct ProbeCache {
  static constexpr u32 kSlots = 14;
  static constexpr i16 kEmpty = -1;

  void clear() { cache_tag.fill(kEmpty); }

  std::array<i16, kSlots> cache_tag;  // the entry's place in the root table
  std::array<std_key_entry, kSlots> cache_buf;
};

// Whether the file is what a writer killed while making a database leaves: a heap file that names
// no root and holds no block, or only the root that was being made, not yet named. It holds no key.
// The header is the file's.
bool is_half_made(const hf_header& header, File& file);

// Nothing in the file is trusted: what does not add up fails with CDM_BAD_FILE. The changes must
// run inside HeapFile::change.
class StandardDatabase {
 public:
  StandardDatabase(File& file, HeapFile& heap) : file_(file), heap_(heap) {}

  std::string value(const char* key, const char* subkey, ProbeCache& cache);
  NameList subkeys(const char* key);
  NameList keys();

  // Makes an empty heap file an empty database.
  void create();
  void write(const NewValue& wanted);
  void delete_key(const char* key);
  void delete_subkey(const char* key, const char* subkey);

 private:
  // The root table, or the subkey table of one key.
  struct Table {
    u16 block;
    u32 head_size;
    u32 count;
    u32 capacity;
    u32 start;  // the file offset of the first entry, until the heap file next changes

    u32 size_with(u32 entries) const { return head_size + entries * sizeof(std_key_entry); }
  };

  // Where a name is in a table, or where it belongs.
  struct Place {
    bool found;
    u32 index;
    std_key_entry entry;
  };

  Table root_table();
  Table subkey_table(const Place& key);
  hf_entry data_block(u16 bn);
  std::vector<std_key_entry> entries_of(const Table& table);
  NameList names_of(const Table& table);

  std_key_entry entry_at(const Table& table, u32 index);
  template <typename Probe>
  static Place bisect(u32 count, std::string_view name, Probe probe);
  Place std_find_entry(const Table& table, std::string_view name);
  Place std_find_key_cached(const Table& root, std::string_view name, ProbeCache& cache);
  Place existing_key(const Table& root, const char* key);
  Place existing_subkey(const Table& subkeys, const char* subkey);

  void add_key(Table& root, u32 index, const NewValue& wanted);
  void add_subkey(Table& root, Place key, const Table& subkeys, u32 index, const NewValue& wanted);
  std_key_entry store_value(const NewValue& wanted);
  // Takes the key out of the root table, then frees the values named and the key's table.
  void remove_key(Table& root, Place key, const std::vector<std_key_entry>& values);
  void resize_root(Table& root, u32 capacity);

  u32 position(const Table& table, u32 index);
  void shift_entries(const Table& table, u32 from, u32 to);
  void drop_entry(Table& table, u32 index);
  // Leaves the entry of the place, and no copy of it, before a change frees the block it names.
  void drop_copies(Table& table, Place& place);
  // The entries of a table that goes, each block named once.
  static std::vector<std_key_entry> without_copies(std::vector<std_key_entry> entries);
  void repoint(const Table& table, Place place, u16 bn);
  void write_root_head(const Table& root, const Table* before = nullptr);

  u16 alloc(u32 len, const void* content);
  u16 realloc(u16 bn, u32 len, const void* content, const std::function<void(u16)>& repoint);
  void free(u16 bn);
  void set_root(u16 bn);

  File& file_;
  HeapFile& heap_;
};

}  // namespace cdm
