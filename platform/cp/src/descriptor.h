#pragma once

#include <unistd.h>

#include <string_view>
#include <utility>

#include "cp/errors.h"

namespace cp {

// Owns a file descriptor, or the negative result of a call that gave none.
class Descriptor {
 public:
  explicit Descriptor(int number = -1) : number_(number) {}
  Descriptor(Descriptor&& other) noexcept : number_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(number_, other.number_);
    return *this;
  }
  ~Descriptor() {
    if (number_ >= 0) close(number_);
  }

  explicit operator bool() const { return number_ >= 0; }
  int get() const { return number_; }
  int release() { return std::exchange(number_, -1); }

 private:
  int number_;
};

APIRET write_all(int descriptor, std::string_view bytes);

}  // namespace cp
