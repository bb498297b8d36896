#pragma once

#include <cstddef>
#include <optional>

#include "base/types.h"

namespace cp {

// Keeps track of which of a row of units are taken, and finds the first free run of a given length
// in a time that does not depend on how many are. There is a bit for each unit, and over the bits a
// binary tree that sums up their free runs. It is a view of storage in which zero means all free.
class RunMap {
 public:
  static std::size_t storage_size(u32 units);
  RunMap(void* storage, u32 units);

  std::optional<u32> find_free(u32 length) const;
  bool all_taken(u32 start, u32 length) const;

  // How far up a mark writes: only as far as something changes, or all the way to the root, which
  // mends what an interrupted mark of the same units left.
  enum class Reach { kChanges, kRoot };

  void mark(u32 start, u32 length, bool taken, Reach reach = Reach::kChanges);

 private:
  // The free runs of a stretch of units: at its start, at its end, and the longest anywhere.
  struct Runs {
    u32 leading;
    u32 trailing;
    u32 longest;
  };

  static Runs runs_in(u64 word);
  static Runs shortfall(const Runs& runs, u32 span);
  static Runs whole(u32 span, bool taken);
  Runs runs_at(u32 node, u32 span) const;
  static Runs joined(const Runs& left, const Runs& right, u32 child_span);
  void mark_in_word(u32 leaf, u64 mask, bool taken, Reach reach);
  bool set_node(u32 node, const Runs& runs);

  u32 units_;
  u32 leaves_;
  u64* words_;
  Runs* nodes_;  // node n has the children 2n and 2n + 1; each holds its runs' shortfall
};

}  // namespace cp
