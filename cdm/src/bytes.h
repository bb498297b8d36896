// The pieces that the records of files are made of.
#pragma once

#include <span>
#include <string_view>

#include "base/types.h"

namespace cdm {

// An unsigned little-endian number of so many bytes, at any address.
template <std::size_t kWidth>
class LittleEndian {
 public:
  LittleEndian() = default;
  constexpr LittleEndian(u32 value) {
    for (std::size_t i = 0; i < kWidth; ++i) bytes_[i] = static_cast<u8>(value >> 8 * i);
  }

  constexpr operator u32() const {
    u32 value = 0;
#pragma GCC unroll 4
    for (std::size_t i = 0; i < kWidth; ++i) value |= u32{bytes_[i]} << 8 * i;
    return value;
  }

  constexpr void operator+=(u32 amount) { *this = *this + amount; }
  constexpr void operator-=(u32 amount) { *this = *this - amount; }

 private:
  u8 bytes_[kWidth];
};

using Le16 = LittleEndian<2>;
using Le24 = LittleEndian<3>;
using Le32 = LittleEndian<4>;

// The bytes of a record, or of a run of records.
template <typename Record>
std::string_view bytes_of(const Record& first, std::size_t count = 1) {
  return {reinterpret_cast<const char*>(&first), count * sizeof(Record)};
}

template <typename Record>
std::span<char> room_of(Record& first, std::size_t count = 1) {
  return {reinterpret_cast<char*>(&first), count * sizeof(Record)};
}

}  // namespace cdm
