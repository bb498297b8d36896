// Links between records in shared memory.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/types.h"

namespace oss {

// A pointer in 32 bits, which is enough because all shared memory lies below 2 GiB. Stores take
// effect in the order written, so a process that is killed between two leaves no surprise.
template <typename T>
class SharedAddress {
 public:
  SharedAddress& operator=(T* target) {
    value_.store(static_cast<u32>(reinterpret_cast<std::uintptr_t>(target)),
                 std::memory_order_release);
    return *this;
  }

  T* get() const {
    return reinterpret_cast<T*>(std::uintptr_t{value_.load(std::memory_order_acquire)});
  }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }

 private:
  std::atomic<u32> value_{0};
};

// A list of records with `next` and `prev` links, guarded by its user. Only the forward links are
// relied on, and one store changes them, so the list stays whole when its user is killed.
template <typename Record>
struct SharedList {
  SharedAddress<Record> first;
  SharedAddress<Record> last;

  void clear() {
    first = nullptr;
    last = nullptr;
  }

  template <typename Predicate>
  Record* find(Predicate matches) const {
    Record* record = first;
    while (record != nullptr && !matches(*record)) record = record->next;
    return record;
  }

  void append(Record* record) {
    Record* const before = predecessor(nullptr);
    record->next = nullptr;
    record->prev = before;
    (before != nullptr ? before->next : first) = record;
    last = record;
  }

  void remove(Record* record) {
    Record* const before = predecessor(record);
    Record* const after = record->next;
    (before != nullptr ? before->next : first) = after;
    (after != nullptr ? after->prev : last) = before;
  }

 private:
  Record* predecessor(const Record* record) const {
    return find([record](const Record& other) { return other.next == record; });
  }
};

}  // namespace oss
