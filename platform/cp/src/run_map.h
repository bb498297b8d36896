#pragma once

#include <cstddef>
#include <optional>

#include "base/types.h"
#include "start_index.h"

namespace cp {

// Keeps track of which of a row of units are taken, and finds the first free run of a given length
// in a time that does not depend on how many are. There is a bit for each unit, and over the bits a
// binary tree that sums up their free runs. It is a view of storage in which zero means all free.
//
// Short runs, the most asked for, are found through a StartIndex instead, which changes with every
// mark. The tree is brought up to date only when a long run is asked for or marked, or when many of
// its leaves are behind; until then it keeps the state of some earlier moment, whole in itself. So
// a call that brings it up to date pays for the leaves that fell behind since, kMostBehind at most.
class RunMap {
 public:
  static std::size_t storage_size(u32 units);
  RunMap(void* storage, u32 units);

  std::optional<u32> find_free(u32 length);
  bool all_taken(u32 start, u32 length);

  // How much a mark writes: what these units change, or all that depends on them and the whole
  // tree, which mends what an interrupted mark of the same units left.
  enum class Reach { kChanges, kRoot };

  void mark(u32 start, u32 length, bool taken, Reach reach = Reach::kChanges);

 private:
  // The free runs of a stretch of units: at its start, at its end, and the longest anywhere.
  struct Runs {
    u32 leading;
    u32 trailing;
    u32 longest;
  };

  // Kept in front of the words.
  struct State {
    u32 behind;      // how many leaves are behind the words
    u32 rebuilding;  // not 0 while the tree is being brought up to date
  };
  static constexpr u32 kMostBehind = 1024;  // at which the tree catches up

  static Runs runs_in(u64 word);
  static Runs shortfall(const Runs& runs, u32 span);
  static Runs whole(u32 span, bool taken);
  Runs runs_at(u32 node, u32 span) const;
  static Runs joined(const Runs& left, const Runs& right, u32 child_span);
  bool set_node(u32 node, const Runs& runs);

  std::optional<u32> find_short(u32 length) const;
  std::optional<u32> find_in_tree(u32 length) const;
  void set_words(u32 start, u32 end, bool taken);
  void describe(u32 index, bool thorough = false);
  void fall_behind(u32 index);
  void write_path(u32 leaf);
  void catch_up();
  void rebuild();
  void mark_in_tree(u32 start, u32 length, bool taken);

  u32 units_;
  u32 leaves_;
  State* state_;
  u64* words_;
  Runs* nodes_;        // node n has the children 2n and 2n + 1; each holds its runs' shortfall
  u64* behind_;        // a bit for each leaf that is behind
  u64* behind_words_;  // a bit for each word of those bits that is not 0
  StartIndex starts_;
};

}  // namespace cp
