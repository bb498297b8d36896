#include "run_map.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "object_table.h"

namespace cp {
namespace {

constexpr u32 kWordBits = 64;

u32 leaves_for(u32 units) { return std::bit_ceil((units + kWordBits - 1) / kWordBits); }

// The bits of word `index` that stand for the units from `start` up to `end`.
u64 mask_in(u32 index, u32 start, u32 end) {
  const u32 low = std::max(start, index * kWordBits);
  const u32 high = std::min(end, (index + 1) * kWordBits);
  return ~u64{0} >> (kWordBits - (high - low)) << low % kWordBits;
}

// Copies the first element over the rest by doubling, at the speed of a block copy.
template <typename T>
void fill_fast(T* first, T* last, const T& value) {
  if (first == last) return;
  *first = value;
  for (std::size_t done = 1, count = last - first; done < count; done *= 2) {
    std::memcpy(first + done, first, std::min(done, count - done) * sizeof(T));
  }
}

u32 first_run_in(u64 word, u32 length) {
  u64 starts = ~word;  // of free runs at least `covered` long
  for (u32 covered = 1; covered < length;) {
    const u32 step = std::min(covered, length - covered);
    starts &= starts >> step;
    covered += step;
  }
  return std::countr_zero(starts);
}

std::size_t bitmap_words(u32 bits) { return (bits + kWordBits - 1) / kWordBits; }

}  // namespace

std::size_t RunMap::storage_size(u32 units) {
  const u32 leaves = leaves_for(units);
  return sizeof(State) + leaves * (sizeof(u64) + 2 * sizeof(Runs)) +
         (bitmap_words(leaves) + bitmap_words(bitmap_words(leaves))) * sizeof(u64) +
         StartIndex::storage_size(leaves);
}

RunMap::RunMap(void* storage, u32 units)
    : units_(units),
      leaves_(leaves_for(units)),
      state_(static_cast<State*>(storage)),
      words_(reinterpret_cast<u64*>(state_ + 1)),
      nodes_(reinterpret_cast<Runs*>(words_ + leaves_)),
      behind_(reinterpret_cast<u64*>(nodes_ + 2 * leaves_)),
      behind_words_(behind_ + bitmap_words(leaves_)),
      starts_(behind_words_ + bitmap_words(bitmap_words(leaves_)), leaves_) {}

// The shortfall of a span whose units are all taken, or all free.
inline RunMap::Runs RunMap::whole(u32 span, bool taken) {
  return taken ? Runs{span, span, span} : Runs{0, 0, 0};
}

inline RunMap::Runs RunMap::runs_in(u64 word) {
  Runs runs{static_cast<u32>(std::countr_zero(word)), static_cast<u32>(std::countl_zero(word)), 0};
  for (u64 free = ~word; free != 0;) {
    free >>= std::countr_zero(free);
    runs.longest = std::max<u32>(runs.longest, std::countr_one(free));
    free &= free + 1;  // clears that run
  }
  return runs;
}

// By how much each run falls short of the whole span. It is its own inverse.
inline RunMap::Runs RunMap::shortfall(const Runs& runs, u32 span) {
  return {span - runs.leading, span - runs.trailing, span - runs.longest};
}

inline RunMap::Runs RunMap::runs_at(u32 node, u32 span) const {
  return shortfall(nodes_[node], span);
}

// The runs of two neighbouring spans taken as one. Each is a shortfall, as stored, and so is the
// result.
inline RunMap::Runs RunMap::joined(const Runs& left, const Runs& right, u32 child_span) {
  return {
      left.leading == 0 ? right.leading : child_span + left.leading,
      right.trailing == 0 ? left.trailing : child_span + right.trailing,
      std::min(child_span + std::min(left.longest, right.longest), left.trailing + right.leading)};
}

// Whether that was a change.
inline bool RunMap::set_node(u32 node, const Runs& runs) {
  Runs& now = nodes_[node];
  const bool changed = ((now.leading ^ runs.leading) | (now.trailing ^ runs.trailing) |
                        (now.longest ^ runs.longest)) != 0;
  now = runs;
  return changed;
}

std::optional<u32> RunMap::find_free(u32 length) {
  if (length <= StartIndex::kLongest) return find_short(length);
  catch_up();
  return find_in_tree(length);
}

std::optional<u32> RunMap::find_short(u32 length) const {
  const std::optional<u32> index = starts_.first_with(length);
  if (!index) return std::nullopt;
  const u64 word = words_[*index];
  u32 at = first_run_in(word, length);
  // Otherwise the run begins with the free units at the end of the word and goes on into the next.
  if (at == kWordBits) at = kWordBits - std::countl_zero(word);
  const u32 start = *index * kWordBits + at;
  return start + length <= units_ ? std::optional(start) : std::nullopt;
}

// The search begins at the smallest node on the left edge that holds a run long enough, which is
// near the bottom in a pool whose first part is in use, and goes down from there.
std::optional<u32> RunMap::find_in_tree(u32 length) const {
  u32 node = leaves_;
  u32 span = kWordBits;
  while (runs_at(node, span).longest < length) {
    if (node == 1) return std::nullopt;
    node /= 2;
    span *= 2;
  }
  u32 start = 0;
  while (node < leaves_) {
    node *= 2;
    span /= 2;
    const Runs left = runs_at(node, span);
    // Without a branch on the side, which is as likely one way as the other.
    const u32 right = left.longest < length;
    const u32 across = left.trailing + runs_at(node + 1, span).leading >= length;
    if ((right & across) != 0) {
      start += span - left.trailing;
      node = 0;
      break;
    }
    node += right;
    start += span & -right;
  }
  if (node != 0) start += first_run_in(words_[node - leaves_], length);
  // The tree covers more units than there are, and those count as free.
  return start + length <= units_ ? std::optional(start) : std::nullopt;
}

// The words between the first and the last are looked at through the largest nodes that cover
// only them.
bool RunMap::all_taken(u32 start, u32 length) {
  const u32 end = start + length;
  const u32 first = start / kWordBits;
  const u32 last = (end - 1) / kWordBits;
  for (const u32 index : {first, last}) {
    if ((~words_[index] & mask_in(index, start, end)) != 0) return false;
  }
  if (last <= first + 1) return true;
  catch_up();
  u32 low = leaves_ + first + 1;
  u32 high = leaves_ + last;
  for (u32 span = kWordBits; low < high; low /= 2, high /= 2, span *= 2) {
    if (low % 2 == 1 && runs_at(low++, span).longest != 0) return false;
    if (high % 2 == 1 && runs_at(--high, span).longest != 0) return false;
  }
  return true;
}

void RunMap::mark(u32 start, u32 length, bool taken, Reach reach) {
  const u32 end = start + length;
  const u32 first = start / kWordBits;
  const u32 last = (end - 1) / kWordBits;
  // Whether the runs that begin in the word before can change: those that go on into this one.
  const bool reaches_back = first > 0 && start % kWordBits < StartIndex::kLongest;
  if (reach == Reach::kRoot) {
    set_words(start, end, taken);
    if (last > first + 1) starts_.describe_alike(first + 1, last, !taken);
    if (first > 0) describe(first - 1, true);
    describe(first, true);
    describe(last, true);
    rebuild();
  } else if (last > first + 1) {
    catch_up();
    mark_in_tree(start, length, taken);
    starts_.describe_alike(first + 1, last, !taken);
    if (reaches_back) describe(first - 1);
    describe(first);
    describe(last);
  } else {
    set_words(start, end, taken);
    if (reaches_back) describe(first - 1);
    describe(first);
    if (last != first) describe(last);
    fall_behind(first);
    if (last != first) fall_behind(last);
  }
}

void RunMap::set_words(u32 start, u32 end, bool taken) {
  const u32 first = start / kWordBits;
  const u32 last = (end - 1) / kWordBits;
  for (u32 index = first;; index = last) {
    u64& word = words_[index];
    const u64 mask = mask_in(index, start, end);
    word = taken ? word | mask : word & ~mask;
    if (index == last) break;
  }
  if (last > first + 1) std::fill(words_ + first + 1, words_ + last, taken ? ~u64{0} : 0);
}

void RunMap::describe(u32 index, bool thorough) {
  const u64 next_free = index + 1 < leaves_ ? ~words_[index + 1] : 0;
  starts_.describe(index, ~words_[index], next_free, thorough);
}

// The tree does not yet show the word's bits.
void RunMap::fall_behind(u32 index) {
  u64& bits = behind_[index / kWordBits];
  const u64 bit = u64{1} << index % kWordBits;
  if ((bits & bit) != 0) return;
  if (bits == 0) {
    behind_words_[index / kWordBits / kWordBits] |= u64{1} << index / kWordBits % kWordBits;
  }
  bits |= bit;
  if (++state_->behind == kMostBehind) catch_up();
}

// A leaf's new runs, and up from it as far as they change the nodes.
void RunMap::write_path(u32 leaf) {
  Runs runs = shortfall(runs_in(words_[leaf - leaves_]), kWordBits);
  for (u32 node = leaf, span = kWordBits;; node /= 2, span *= 2) {
    if (!set_node(node, runs) || node == 1) return;
    runs = joined(nodes_[node & ~1U], nodes_[node | 1], span);
  }
}

// The tree was whole for the words of some moment, so each leaf that changed since needs only the
// nodes over it that change. One that was interrupted doing this rebuilds it all.
void RunMap::catch_up() {
  if (state_->rebuilding != 0) return rebuild();
  if (state_->behind == 0) return;
  state_->rebuilding = 1;
  keep_order();
  for (u32 above = 0; above < bitmap_words(bitmap_words(leaves_)); ++above) {
    for (u64& words = behind_words_[above]; words != 0; words &= words - 1) {
      const u32 at = above * kWordBits + std::countr_zero(words);
      for (u64& bits = behind_[at]; bits != 0; bits &= bits - 1) {
        write_path(leaves_ + at * kWordBits + std::countr_zero(bits));
      }
    }
  }
  state_->behind = 0;
  keep_order();
  state_->rebuilding = 0;
}

void RunMap::rebuild() {
  state_->rebuilding = 1;
  keep_order();
  for (u32 leaf = leaves_; leaf < 2 * leaves_; ++leaf) {
    nodes_[leaf] = shortfall(runs_in(words_[leaf - leaves_]), kWordBits);
  }
  for (u32 first = leaves_ / 2, span = kWordBits; first >= 1; first /= 2, span *= 2) {
    for (u32 node = first; node < 2 * first; ++node) {
      nodes_[node] = joined(nodes_[2 * node], nodes_[2 * node + 1], span);
    }
  }
  std::fill(behind_, behind_ + bitmap_words(leaves_), 0);
  std::fill(behind_words_, behind_words_ + bitmap_words(bitmap_words(leaves_)), 0);
  state_->behind = 0;
  keep_order();
  state_->rebuilding = 0;
}

// Only the first and the last word or node of each level can be partly covered. Those between are
// wholly taken or wholly free, and need no counting. Above a level where nothing changed, nothing
// changes.
void RunMap::mark_in_tree(u32 start, u32 length, bool taken) {
  const u32 end = start + length;
  u32 first = leaves_ + start / kWordBits;
  u32 last = leaves_ + (end - 1) / kWordBits;
  bool changed = false;
  for (u32 leaf = first;; leaf = last) {
    u64& word = words_[leaf - leaves_];
    const u64 mask = mask_in(leaf - leaves_, start, end);
    word = taken ? word | mask : word & ~mask;
    changed |= set_node(leaf, shortfall(runs_in(word), kWordBits));
    if (leaf == last) break;
  }
  if (last > first + 1) {
    std::fill(words_ + first + 1 - leaves_, words_ + last - leaves_, taken ? ~u64{0} : 0);
    fill_fast(nodes_ + first + 1, nodes_ + last, whole(kWordBits, taken));
    changed = true;
  }
  for (u32 span = kWordBits; first > 1 && changed; span *= 2) {
    first /= 2;
    last /= 2;
    changed = last > first + 1;
    if (changed) fill_fast(nodes_ + first + 1, nodes_ + last, whole(2 * span, taken));
    for (u32 node = first;; node = last) {
      changed |= set_node(node, joined(nodes_[2 * node], nodes_[2 * node + 1], span));
      if (node == last) break;
    }
  }
}

}  // namespace cp
