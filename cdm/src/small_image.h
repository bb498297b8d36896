// The image of a SMALL database in the shared heap.
//
// Any process may be killed at any point of a change, and the image holds the writes of the others
// too. So a record is complete before a list points to it, and out of its list before it is freed.
// A change thus takes effect with a single store; only a removal needs a second, see mend().
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

#include "requests.h"
#include "shared_heap.h"

namespace cdm {

constexpr u32 kSmallNameSize = 64;  // in the file, where a name this long has no NUL
constexpr u32 kSmallMaxKeys = 256;
constexpr u32 kSmallMaxSubkeys = 64;

template <typename Record, u32 kCapacity>
class RecordList {
 public:
  std::span<Record* const> all() const { return {records_, count_}; }
  bool full() const { return count_ == kCapacity; }

  // The slot of the first record with that name, or null.
  Record** find(std::string_view name) {
    for (u32 i = 0; i < count_; ++i) {
      if (records_[i]->name == name) return &records_[i];
    }
    return nullptr;
  }

  NameList names() const {
    NameList list;
    for (const Record* record : all()) list.add(record->name);
    return list;
  }

  void append(Record* record) {
    records_[count_] = record;
    in_this_order();
    ++count_;
  }

  // The last record takes the place of the one removed.
  Record* remove(Record** slot) {
    Record* removed = std::exchange(*slot, records_[count_ - 1]);
    in_this_order();
    --count_;
    return removed;
  }

  // Completes a removal that was cut short, and so left the last record in the list twice.
  void mend() {
    if (count_ > 0 && std::ranges::count(all(), all().back()) > 1) --count_;
  }

 private:
  u32 count_;
  Record* records_[kCapacity];
};

// A record is made cleared and named once, so its name field is padded with NULs.
struct small_subkey {
  char name[kSmallNameSize + 1];
  u32 length;
  char* data;

  std::string_view value() const { return {data, length}; }
};

struct small_key {
  char name[kSmallNameSize + 1];
  RecordList<small_subkey, kSmallMaxSubkeys> subkeys;
};

struct small_image {
  BOOL dirty;            // it has changes that the file lacks
  u32 committed_length;  // of the content that the file holds
  u32 reserved_length;   // of the image's content; the file is kept at least this long
  char path[264];
  char full_name[264];  // of the file, which every path of it shares; may be empty
  RecordList<small_key, kSmallMaxKeys> keys;
  bool changing;  // found set only after a process died inside a change
};

// Releases a record with all that hangs from it.
struct ReleaseRecord {
  void operator()(small_subkey* subkey) const;
  void operator()(small_key* key) const;
  void operator()(small_image* image) const;
};

template <typename Record>
using Owned = std::unique_ptr<Record, ReleaseRecord>;

// These are null when the heap has no room. The subkey's value is yet to be filled in.
Owned<small_key> make_key(std::string_view name);
Owned<small_subkey> make_subkey(std::string_view name, u32 length);

}  // namespace cdm
