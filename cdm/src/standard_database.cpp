#include "standard_database.h"

#include "base/text.h"

namespace cdm {
namespace {

constexpr u32 MAX_SUBKEYS = 64;
constexpr u32 kMostKeys = HF_NO_BLOCK / 2;  // each takes two blocks at least
constexpr u32 kRootStep = 100;              // the root table grows and shrinks by so many entries
constexpr u32 kMostToSearchInTurn = 10;

struct RootHead {
  Le16 count;
  Le16 capacity;
};

std::string_view name_of(const std_key_entry& entry) {
  const std::string_view name = text::in_field(entry.name);
  if (name.size() > kStandardLimits.name) fail(CDM_BAD_FILE, "bad name in file");
  return name;
}

std_key_entry make_entry(std::string_view name, u16 bn) {
  std_key_entry entry{.block = bn};
  text::copy(entry.name, name);
  return entry;
}

// Data blocks and subkey tables both begin with the number of what follows.
std::string counted(u32 count, std::string_view items) {
  return std::string(bytes_of(Le16(count))).append(items);
}

// Runs an allocation in the heap file, and logs its failure. Damage that the heap file finds on
// the way is not a lack of space.
template <typename Allocation>
u16 take_space(const char* function, Allocation allocation) {
  u16 bn = HF_NO_BLOCK;
  const CDM_RC rc = kHeapLog.call(function, [&] { bn = allocation(); });
  if (rc == CDM_BAD_FILE) fail(rc, text::format("%s found damage", function));
  if (rc != CDM_OK) {
    kStandardLog.error(Message::kNoSpaceInFile);
    fail(CDM_FAILED, text::format("%s failed", function));
  }
  return bn;
}

}  // namespace

// ---- Reading.

std::string StandardDatabase::value(const char* key, const char* subkey, ProbeCache& cache) {
  const Place place = std_find_key_cached(root_table(), key_name(key), cache);
  if (!place.found) fail(CDM_KEY_NOT_FOUND, "key not found");
  const hf_entry block = data_block(existing_subkey(subkey_table(place), subkey).entry.block);
  std::string bytes(block.used - sizeof(Le16), '\0');
  file_.read(block.offset + sizeof(Le16), bytes);
  return bytes;
}

NameList StandardDatabase::subkeys(const char* key) {
  return names_of(subkey_table(existing_key(root_table(), key)));
}

NameList StandardDatabase::keys() { return names_of(root_table()); }

StandardDatabase::Table StandardDatabase::root_table() {
  const hf_entry block = heap_.locate(heap_.root());
  const auto head = file_.peek<RootHead>(block.offset);
  const Table root{heap_.root(), sizeof head, head.count, head.capacity,
                   block.offset + u32{sizeof head}};
  const bool sized = block.used == root.size_with(root.capacity) ||
                     block.used == root.size_with(root.capacity + kRootStep);
  if (root.count > std::min(root.capacity, kMostKeys) || root.capacity % kRootStep != 0 || !sized) {
    fail(CDM_BAD_FILE, "bad root table");
  }
  return root;
}

StandardDatabase::Table StandardDatabase::subkey_table(const Place& key) {
  const u16 bn = key.entry.block;
  const hf_entry block = heap_.locate(bn);
  const auto count = file_.peek<Le16>(block.offset);
  const Table table{bn, sizeof count, count, count, block.offset + u32{sizeof count}};
  // A writer killed between the count's write and the block's resize leaves one entry more in the
  // block than the count says, which the next change of the table drops.
  const bool sized =
      block.used == table.size_with(count) || block.used == table.size_with(count + 1);
  if (count == 0 || count > MAX_SUBKEYS || !sized) {
    fail(CDM_BAD_FILE, "bad subkey table");
  }
  return table;
}

// Fails unless the block holds a value: a damaged entry might name a table instead. A writer killed
// while a value grows inside its block leaves the block counting more bytes than the value, which
// is then read as it is. Counting more is refused, though, from the root, or from a block as long
// as a subkey table whose count stood where the length is: that is what it would then be.
hf_entry StandardDatabase::data_block(u16 bn) {
  const hf_entry block = heap_.locate(bn);
  const auto length = file_.peek<Le16>(block.offset);
  const u32 needed = sizeof length + length;
  const Table as_table{.head_size = sizeof length};
  const bool table_shaped = bn == heap_.root() || block.used == as_table.size_with(length) ||
                            block.used == as_table.size_with(length + 1);
  if (length > kStandardLimits.value || block.used < needed ||
      (block.used > needed && table_shaped)) {
    fail(CDM_BAD_FILE, "bad data block");
  }
  return block;
}

std::vector<std_key_entry> StandardDatabase::entries_of(const Table& table) {
  std::vector<std_key_entry> entries(table.count);
  if (!entries.empty()) file_.read(table.start, room_of(entries[0], entries.size()));
  return entries;
}

NameList StandardDatabase::names_of(const Table& table) {
  NameList names;
  for (const std_key_entry& entry : entries_of(table)) names.add(name_of(entry));
  return names;
}

// ---- Searching.

std_key_entry StandardDatabase::entry_at(const Table& table, u32 index) {
  return file_.peek<std_key_entry>(table.start + index * sizeof(std_key_entry));
}

template <typename Probe>
StandardDatabase::Place StandardDatabase::bisect(u32 count, std::string_view name, Probe probe) {
  u32 low = 0;
  for (u32 high = count; low < high;) {
    const u32 middle = (low + high) / 2;
    const std_key_entry entry = probe(middle, low, high);
    const int order = name.compare(name_of(entry));
    if (order == 0) return {true, middle, entry};
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return {false, low};
}

StandardDatabase::Place StandardDatabase::std_find_entry(const Table& table,
                                                         std::string_view name) {
  kStandardLog.note("std_find_entry");
  if (table.count > kMostToSearchInTurn) {
    return bisect(table.count, name, [&](u32 index, u32 low, u32 high) {
      if (file_.read_ahead(table.start + low * sizeof(std_key_entry),
                           (high - low) * sizeof(std_key_entry))) {
        return entry_at(table, index);
      }
      // Until it closes in, each probe lies too far from the last for a window to serve it.
      return file_.fetch<std_key_entry>(table.start + index * sizeof(std_key_entry));
    });
  }
  for (u32 index = 0; index < table.count; ++index) {
    const std_key_entry entry = entry_at(table, index);
    if (name_of(entry) >= name) return {name_of(entry) == name, index, entry};
  }
  return {false, table.count};
}

StandardDatabase::Place StandardDatabase::std_find_key_cached(const Table& root,
                                                              std::string_view name,
                                                              ProbeCache& cache) {
  kStandardLog.note("std_find_key_cached");
  u32 probes = 0;
  return bisect(root.count, name, [&](u32 index, u32, u32) {
    const u32 slot = probes++;
    if (slot >= ProbeCache::kSlots) return entry_at(root, index);
    if (std::cmp_not_equal(cache.cache_tag[slot], index)) {
      cache.cache_buf[slot] = entry_at(root, index);
      cache.cache_tag[slot] = static_cast<i16>(index);
    }
    return cache.cache_buf[slot];
  });
}

StandardDatabase::Place StandardDatabase::existing_key(const Table& root, const char* key) {
  const Place place = std_find_entry(root, key_name(key));
  if (!place.found) fail(CDM_KEY_NOT_FOUND, "key not found");
  return place;
}

StandardDatabase::Place StandardDatabase::existing_subkey(const Table& subkeys,
                                                          const char* subkey) {
  const Place place = std_find_entry(subkeys, subkey_name(subkey));
  if (!place.found) fail(CDM_SUBKEY_NOT_FOUND, "subkey not found");
  return place;
}

bool is_half_made(const hf_header& header, File& file) {
  try {
    const bool fresh = header.magic == kHeapMagic && header.bn_root == HF_NO_BLOCK &&
                       header.index_size == kIndexStep * sizeof(hf_entry) &&
                       header.index_count == kIndexStep;
    if (!fresh || header.data_used != header.data_size) return false;
    if (header.data_size == 0) return true;
    const u32 root_size = sizeof(RootHead) + kRootStep * sizeof(std_key_entry);
    hf_entry root;
    file.read(entry_position(0), room_of(root));
    return header.data_size == root_size && root.offset == header.data_start() &&
           root.alloc == root_size && root.used == root_size;
  } catch (const Failure&) {
    return false;
  }
}

// ---- Writing. An entry is written only when the block that it names exists.

void StandardDatabase::create() {
  Table root{.head_size = sizeof(RootHead), .count = 0, .capacity = kRootStep};
  root.block = alloc(root.size_with(root.capacity), nullptr);
  // Whole before the header names it, as a root that moves.
  write_root_head(root);
  set_root(root.block);
}

void StandardDatabase::write(const NewValue& wanted) {
  Table root = root_table();
  const Place key = std_find_entry(root, wanted.key);
  if (!key.found) return add_key(root, key.index, wanted);

  Table subkeys = subkey_table(key);
  Place subkey = std_find_entry(subkeys, wanted.subkey);
  if (!subkey.found) return add_subkey(root, key, subkeys, subkey.index, wanted);

  const std::string data = counted(wanted.value.size(), wanted.value);
  if (data.size() > data_block(subkey.entry.block).alloc) drop_copies(subkeys, subkey);
  realloc(subkey.entry.block, data.size(), data.data(),
          [&](u16 bn) { repoint(subkeys, subkey, bn); });
}

void StandardDatabase::add_key(Table& root, u32 index, const NewValue& wanted) {
  if (root.count == root.capacity) resize_root(root, root.capacity + kRootStep);
  const std::string table = counted(1, bytes_of(store_value(wanted)));
  const std_key_entry key = make_entry(wanted.key, alloc(table.size(), table.data()));

  // An entry is counted only once it is written. Shifted up whole before the count, the last entry
  // would lie behind the table until then, and a writer killed in between would lose its key. So
  // the last goes behind the table first and is counted, and the others follow: every key stays
  // listed, the last or the one at the new key's place perhaps twice, which is the state that a
  // killed shift leaves anyway.
  const Table before = root;
  const bool last = index == root.count;
  if (last) {
    file_.write(position(root, index), bytes_of(key));
  } else {
    std::array<std_key_entry, 2> ends;  // the last entry, and the bytes behind it
    file_.read(position(root, root.count - 1), room_of(ends[0], ends.size()));
    file_.write(position(root, root.count), bytes_of(ends[0]), bytes_of(ends[1]));
  }
  ++root.count;
  write_root_head(root, &before);
  if (last) return;
  file_.move(position(root, index), position(root, index + 1),
             (root.count - 2 - index) * sizeof(std_key_entry), kStandardLog);
  file_.write(position(root, index), bytes_of(key));
}

void StandardDatabase::add_subkey(Table& root, Place key, const Table& subkeys, u32 index,
                                  const NewValue& wanted) {
  if (subkeys.count == MAX_SUBKEYS) fail(CDM_FAILED, "MAX_SUBKEYS");
  std::vector<std_key_entry> entries = entries_of(subkeys);
  entries.insert(entries.begin() + index, store_value(wanted));
  const std::string table = counted(entries.size(), bytes_of(entries[0], entries.size()));
  if (table.size() > heap_.locate(subkeys.block).alloc) drop_copies(root, key);
  realloc(subkeys.block, table.size(), table.data(), [&](u16 bn) { repoint(root, key, bn); });
}

// Makes a data block, and gives the subkey's entry for it.
std_key_entry StandardDatabase::store_value(const NewValue& wanted) {
  const std::string data = counted(wanted.value.size(), wanted.value);
  return make_entry(wanted.subkey, alloc(data.size(), data.data()));
}

// ---- Deleting. A block is freed only when no entry names it: a writer that dies in between
// leaves a block that nobody uses, instead of an entry whose number the next block takes.

void StandardDatabase::delete_key(const char* key) {
  heap_.need_whole_index();  // before the first write, which takes the key out of the root
  Table root = root_table();
  const Place place = existing_key(root, key);
  const std::vector<std_key_entry> subkeys = without_copies(entries_of(subkey_table(place)));
  for (const std_key_entry& subkey : subkeys) data_block(subkey.block);
  remove_key(root, place, subkeys);
}

void StandardDatabase::delete_subkey(const char* key, const char* subkey) {
  heap_.need_whole_index();
  Table root = root_table();
  const Place owner = existing_key(root, key);
  Table subkeys = subkey_table(owner);
  Place place = existing_subkey(subkeys, subkey);
  data_block(place.entry.block);
  drop_copies(subkeys, place);
  if (subkeys.count == 1) return remove_key(root, owner, {place.entry});

  drop_entry(subkeys, place.index);
  free(place.entry.block);
}

void StandardDatabase::remove_key(Table& root, Place key,
                                  const std::vector<std_key_entry>& values) {
  drop_copies(root, key);
  drop_entry(root, key.index);
  for (const std_key_entry& value : values) free(value.block);
  free(key.entry.block);
  if (root.count + kRootStep < root.capacity) resize_root(root, root.capacity - kRootStep);
}

// ---- Changing tables. Any change of the heap file may move them, so they are located each time.

// A root that moves is whole before the header names it. The block is never smaller than its head
// says: it grows before the head is written, and shrinks after, so that a writer killed in between
// leaves a root one step larger than its capacity, which is still read.
void StandardDatabase::resize_root(Table& root, u32 capacity) {
  const u16 old = root.block;
  if (capacity < root.capacity) {
    const Table before = root;
    root.capacity = capacity;
    write_root_head(root, &before);
    realloc(root.block, root.size_with(capacity), nullptr, [](u16) {});  // in place, as it shrinks
    return;
  }
  root.capacity = capacity;
  root.block = realloc(root.block, root.size_with(capacity), nullptr, [&](u16 bn) {
    root.block = bn;
    write_root_head(root);
    set_root(bn);
  });
  if (root.block == old) write_root_head(root);
}

u32 StandardDatabase::position(const Table& table, u32 index) {
  return heap_.locate_to_write(table.block).offset + table.size_with(index);
}

// Moves the entries from one index to the table's end.
void StandardDatabase::shift_entries(const Table& table, u32 from, u32 to) {
  file_.move(position(table, from), position(table, to),
             (table.count - from) * sizeof(std_key_entry), kStandardLog);
}

// Takes an entry out of its table. A table of subkeys is as long as its entries, and only shrinks,
// so it stays in place.
void StandardDatabase::drop_entry(Table& table, u32 index) {
  shift_entries(table, index + 1, index);
  const Table before = table;
  --table.count;
  if (table.block == heap_.root()) return write_root_head(table, &before);
  table.capacity = table.count;
  file_.write(heap_.locate_to_write(table.block).offset, bytes_of(Le16(table.count)));
  realloc(table.block, table.size_with(table.count), nullptr, [](u16) {});
}

// A writer that dies inside a shift leaves an entry twice, side by side: a table's last after a
// deletion, the one at a new key's place after an insertion. Reads may go on finding the record,
// but what frees its block must take the copies out first, or they would go on naming a block that
// the next allocation takes. They go one at a time, so that a writer that dies meanwhile leaves no
// other state. A name twice that names two blocks is no such copy.
void StandardDatabase::drop_copies(Table& table, Place& place) {
  const auto copy_at = [&](u32 index) {
    const std_key_entry other = entry_at(table, index);
    if (name_of(other) != name_of(place.entry)) return false;
    if (other.block != place.entry.block) fail(CDM_BAD_FILE, "name twice in a table");
    return true;
  };
  while (place.index > 0 && copy_at(place.index - 1)) --place.index;
  while (place.index + 1 < table.count && copy_at(place.index + 1)) {
    drop_entry(table, place.index + 1);
  }
}

std::vector<std_key_entry> StandardDatabase::without_copies(std::vector<std_key_entry> entries) {
  const auto copies = std::ranges::unique(entries, [](const auto& one, const auto& other) {
    if (name_of(one) != name_of(other)) return false;
    if (one.block != other.block) fail(CDM_BAD_FILE, "name twice in a table");
    return true;
  });
  entries.erase(copies.begin(), copies.end());
  return entries;
}

void StandardDatabase::repoint(const Table& table, Place place, u16 bn) {
  if (place.entry.block == bn) return;
  place.entry.block = bn;
  file_.write(position(table, place.index), bytes_of(place.entry));
}

// The head as it was, where the caller knows it, spares reading it back for the undo copy.
void StandardDatabase::write_root_head(const Table& root, const Table* before) {
  const RootHead old = before != nullptr ? RootHead{before->count, before->capacity} : RootHead{};
  file_.write(heap_.locate_to_write(root.block).offset,
              bytes_of(RootHead{root.count, root.capacity}),
              before != nullptr ? bytes_of(old) : std::string_view());
}

// ---- Steps in the heap file, traced under the names of their hf_ functions.

u16 StandardDatabase::alloc(u32 len, const void* content) {
  return take_space("hf_alloc", [&] { return heap_.alloc(len, content); });
}

u16 StandardDatabase::realloc(u16 bn, u32 len, const void* content,
                              const std::function<void(u16)>& repoint) {
  return take_space("hf_realloc", [&] { return heap_.realloc(bn, len, content, repoint); });
}

void StandardDatabase::free(u16 bn) {
  kHeapLog.note("hf_free");
  heap_.free(bn);
}

void StandardDatabase::set_root(u16 bn) {
  kHeapLog.note("hf_set_bn_root");
  heap_.set_root(bn);
}

}  // namespace cdm
