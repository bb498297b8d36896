#pragma once

#include <string_view>

#include "kvxutil/services.h"

namespace util {

// A copy of some bytes in the shared heap, with a NUL behind them, for the length of a scope.
class HeapText {
 public:
  explicit HeapText(std::string_view bytes) : result_(co_alloc_mem(&block_, bytes.size() + 1)) {
    if (block_) bytes.copy(static_cast<char*>(block_), bytes.size());
  }
  HeapText(const HeapText&) = delete;
  HeapText& operator=(const HeapText&) = delete;
  ~HeapText() {
    if (block_) co_release_mem(block_);
  }

  // That of co_alloc_mem.
  i32 result() const { return result_; }
  const char* get() const { return static_cast<const char*>(block_); }

 private:
  void* block_ = nullptr;
  i32 result_;
};

}  // namespace util
