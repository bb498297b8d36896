#pragma once

#include <cstddef>
#include <optional>

#include "base/types.h"

namespace cp {

// Tells, for each word of 64 units and each length up to kLongest, whether a free run of that
// length begins in the word, and finds the first word in which one does, in a few steps and
// without a search. It is a view of storage in which zero means every run begins everywhere.
//
// Each length has a bit for each word, set when no such run begins in it, and over those bits
// three levels of bits, each set when the 64 bits below it are all set.
class StartIndex {
 public:
  static constexpr u32 kLongest = 8;

  static std::size_t storage_size(u32 words);
  StartIndex(void* storage, u32 words);

  // Records what word `index` offers, given its free units and those of the word after it. When
  // `thorough`, it also writes the levels above where nothing changed, which mends an interrupted
  // record of the same word.
  void describe(u32 index, u64 free, u64 next_free, bool thorough = false);
  // The same for the words from `first` up to `end`, each of them wholly free or wholly taken.
  void describe_alike(u32 first, u32 end, bool free);

  std::optional<u32> first_with(u32 length) const;

 private:
  static constexpr u32 kLevels = 4;

  // The bits of group `group` of a level for `length`: one group covers 64 words, or 64 groups of
  // the level below.
  u64& bits(u32 level, u32 group, u32 length) const {
    return levels_[level][std::size_t{group} * kLongest + length - 1];
  }
  void write_up(u32 group, u32 length, bool thorough);

  u32 words_;
  u32 top_;  // the lowest level of one group
  u32 groups_[kLevels];
  u64* levels_[kLevels];
};

}  // namespace cp
