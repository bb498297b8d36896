#include "start_index.h"

#include <algorithm>
#include <bit>

namespace cp {
namespace {

constexpr u32 kWordBits = 64;

u32 groups_over(u32 count) { return std::max<u32>(1, (count + kWordBits - 1) / kWordBits); }

}  // namespace

std::size_t StartIndex::storage_size(u32 words) {
  std::size_t groups = 0;
  for (u32 level = 0, count = words; level < kLevels; ++level) {
    count = groups_over(count);
    groups += count;
  }
  return groups * kLongest * sizeof(u64);
}

StartIndex::StartIndex(void* storage, u32 words) : words_(words) {
  u64* next = static_cast<u64*>(storage);
  for (u32 level = 0, count = words; level < kLevels; ++level) {
    count = groups_over(count);
    groups_[level] = count;
    levels_[level] = next;
    next += std::size_t{count} * kLongest;
  }
  top_ = 0;
  while (top_ + 1 < kLevels && groups_[top_] > 1) ++top_;
}

// A bit above is set when the group below is full.
inline void StartIndex::write_up(u32 group, u32 length, bool thorough) {
  for (u32 level = 1; level < kLevels; ++level) {
    const bool full = bits(level - 1, group, length) == ~u64{0};
    const u64 bit = u64{1} << group % kWordBits;
    group /= kWordBits;
    u64& word = bits(level, group, length);
    const u64 now = full ? word | bit : word & ~bit;
    if (now == word && !thorough) return;
    word = now;
  }
}

void StartIndex::describe(u32 index, u64 free, u64 next_free, bool thorough) {
  // Where a run of each length begins, found by adding the next unit to each run in turn, with the
  // free units of the next word shifted in.
  u32 lacks = free == 0 ? 1 : 0;
  u64 starts = free;
#pragma GCC unroll 8
  for (u32 shift = 1; shift < kLongest; ++shift) {
    starts &= free >> shift | next_free << (kWordBits - shift);
    lacks |= u32{starts == 0} << shift;
  }
  const u32 group = index / kWordBits;
  const u64 bit = u64{1} << index % kWordBits;
  u64* const words = &bits(0, group, 1);
  // Only a group that becomes full, or stops being so, changes the levels above.
  u32 turned = thorough ? ~u32{0} >> (32 - kLongest) : 0;
#pragma GCC unroll 8
  for (u32 length = 0; length < kLongest; ++length) {
    const u64 was = words[length];
    const u64 now = (lacks >> length & 1) != 0 ? was | bit : was & ~bit;
    words[length] = now;
    turned |= u32{(was == ~u64{0}) != (now == ~u64{0})} << length;
  }
  for (; turned != 0; turned &= turned - 1) write_up(group, std::countr_zero(turned) + 1, thorough);
}

// As describe for each word, thorough, but each level is written once for the whole range.
void StartIndex::describe_alike(u32 first, u32 end, bool free) {
  const u32 first_group = first / kWordBits;
  const u32 last_group = (end - 1) / kWordBits;
  for (u32 length = 1; length <= kLongest; ++length) {
    for (u32 group = first_group; group <= last_group; ++group) {
      const u32 low = std::max(first, group * kWordBits) - group * kWordBits;
      const u32 high = std::min(end, (group + 1) * kWordBits) - group * kWordBits;
      const u64 mask = ~u64{0} >> (kWordBits - (high - low)) << low;
      u64& word = bits(0, group, length);
      word = free ? word & ~mask : word | mask;
    }
    for (u32 level = 1, low = first_group, high = last_group; level < kLevels; ++level) {
      for (u32 group = low; group <= high; ++group) {
        const u64 bit = u64{1} << group % kWordBits;
        u64& word = bits(level, group / kWordBits, length);
        word = bits(level - 1, group, length) == ~u64{0} ? word | bit : word & ~bit;
      }
      low /= kWordBits;
      high /= kWordBits;
    }
  }
}

std::optional<u32> StartIndex::first_with(u32 length) const {
  u32 group = 0;
  for (u32 level = top_ + 1; level-- > 0;) {
    if (group >= groups_[level]) return std::nullopt;
    const u64 open = ~bits(level, group, length);
    if (open == 0) return std::nullopt;
    group = group * kWordBits + std::countr_zero(open);
  }
  return group < words_ ? std::optional(group) : std::nullopt;
}

}  // namespace cp
