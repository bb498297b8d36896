#pragma once

#include <array>
#include <chrono>
#include <new>
#include <vector>

#include "base/types.h"

namespace pm {

// The root's objects of one kind, in shared memory; a process's own lie in a HandleTable. An entry
// has a `handle` field, 0 when it is free. A handle is a serial number and a slot, so one that is
// stale names no newer entry, and none is less than kSlots.
template <typename Entry, u32 kSlots>
class SlotTable {
 public:
  Entry* find(u32 handle) {
    Entry& entry = entries_[handle % kSlots];
    return handle != 0 && entry.handle == handle ? &entry : nullptr;
  }

  // The first entry that matches, or null.
  template <typename Predicate>
  Entry* find_if(Predicate matches) {
    for (Entry& entry : entries_) {
      if (entry.handle != 0 && matches(entry)) return &entry;
    }
    return nullptr;
  }

  template <typename Predicate>
  std::vector<Entry> copy_if(Predicate matches) const {
    std::vector<Entry> copies;
    for (const Entry& entry : entries_) {
      if (entry.handle != 0 && matches(entry)) copies.push_back(entry);
    }
    return copies;
  }

  // A new entry in a slot that is free or whose entry is abandoned; null when there is none.
  template <typename Predicate>
  Entry* add(Predicate is_abandoned) {
    for (u32 slot = 0; slot < kSlots; ++slot) {
      Entry& entry = entries_[slot];
      if (entry.handle != 0 && !is_abandoned(entry)) continue;
      serial_ = serial_ % kLastSerial + 1;
      return new (&entry) Entry{.handle = serial_ * kSlots + slot};
    }
    return nullptr;
  }

  void remove(u32 handle) {
    if (Entry* entry = find(handle)) entry->handle = 0;
  }

 private:
  static constexpr u32 kLastSerial = 0x7FFFFFFF / kSlots - 1;

  // Starts anywhere, because a handle may be remembered for longer than its table lives.
  u32 serial_ = static_cast<u32>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::array<Entry, kSlots> entries_{};
};

}  // namespace pm
