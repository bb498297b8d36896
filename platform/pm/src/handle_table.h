#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "base/types.h"
#include "last_error.h"

namespace pm {

// A process's objects of one kind, for any thread; those that other processes must find lie in a
// SlotTable. A handle is never 0 and never used again.
template <typename Object>
class HandleTable {
 public:
  // An unknown handle sets this last error.
  explicit HandleTable(u32 error) : error_(error) {}

  u32 add(Object object) {
    const std::scoped_lock lock(mutex_);
    objects_[++last_handle_] = std::make_shared<Object>(std::move(object));
    return last_handle_;
  }

  std::shared_ptr<Object> find(u32 handle) const {
    const std::scoped_lock lock(mutex_);
    if (const auto found = objects_.find(handle); found != objects_.end()) return found->second;
    return fail<std::shared_ptr<Object>>(error_);
  }

  bool remove(u32 handle) {
    const std::scoped_lock lock(mutex_);
    return objects_.erase(handle) != 0 || fail(error_);
  }

  template <typename Predicate>
  void remove_if(Predicate matches) {
    const std::scoped_lock lock(mutex_);
    std::erase_if(objects_, [&](const auto& entry) { return matches(*entry.second); });
  }

 private:
  const u32 error_;
  mutable std::mutex mutex_;
  std::map<u32, std::shared_ptr<Object>> objects_;
  u32 last_handle_ = 0;
};

}  // namespace pm
