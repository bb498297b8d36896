// Gathering the slack of a heap file.

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "heap_file.h"

namespace cdm {
namespace {

constexpr u32 kDigitBits = 9;
constexpr u32 kDigits = 3;
static_assert(u64{HF_NO_OFFSET} << 1 < u64{1} << kDigits * kDigitBits);  // an offset and one bit

// Sorts values of 16 + kDigits * kDigitBits bits by all but their low 16, which hold block numbers;
// those equal above keep their order. Passes that count each digit cost far less than comparisons,
// on an index of tens of thousands of blocks. The digits are small enough that their counts stay in
// the nearest cache, and all are counted in one pass.
void sort_above_numbers(std::vector<u64>& values) {
  constexpr u32 kValues = 1 << kDigitBits;
  const auto digit = [](u64 value, u32 pass) {
    return value >> (16 + pass * kDigitBits) & (kValues - 1);
  };
  std::array<std::array<u32, kValues>, kDigits> starts{};
  for (const u64 value : values) {
    for (u32 pass = 0; pass < kDigits; ++pass) ++starts[pass][digit(value, pass)];
  }
  std::vector<u64> sorted(values.size());
  for (u32 pass = 0; pass < kDigits; ++pass) {
    u32 start = 0;
    for (u32& count : starts[pass]) start += std::exchange(count, start);
    for (const u64 value : values) sorted[starts[pass][digit(value, pass)]++] = value;
    values.swap(sorted);
  }
}

}  // namespace

bool HeapFile::bubble(u32 need) {
  const std::optional<BlockList> list = list_blocks();
  if (!list) return false;

  u32 gathered = 0;
  for (std::size_t last = 0; last < list->blocks.size(); ++last) {
    gathered += index_[list->blocks[last]].slack();
    if (gathered >= need) {
      slide(*list, 0, last);
      return true;
    }
  }
  return list->blocks.empty();
}

bool HeapFile::compact_all() {
  const std::optional<BlockList> list = list_blocks();
  if (list && !list->blocks.empty()) slide(*list, 0, list->blocks.size() - 1);
  return list.has_value();
}

bool HeapFile::compact_some() {
  const u32 threshold = header_.data_used * 10 / 7;
  if (header_.data_size <= threshold) return no_used_block();
  const std::optional<BlockList> list = list_blocks();
  if (!list) return false;

  std::size_t first = list->blocks.size();
  for (u32 size = header_.data_size; size > threshold;) {
    size -= index_[list->blocks[--first]].slack();
  }
  slide(*list, first, list->blocks.size() - 1);
  return true;
}

std::optional<HeapFile::BlockList> HeapFile::list_blocks() {
  need_whole_index();
  Shared<u16[]> memory = allocate_array<u16>(header_.index_count);
  if (!memory) {
    kHeapLog.error(Message::kNoMemoryToCompact);
    return std::nullopt;
  }
  // In the order of their ranks. Two blocks with content never share an offset in a file that
  // passes the check below, so the order by offset, then by content or not, then by number, is the
  // same.
  std::vector<u64> places;
  places.reserve(header_.index_count);
  for (u32 bn = 0; bn < header_.index_count; ++bn) {
    const Fields block = fields_of(index_[bn]);
    if (block.offset != HF_NO_OFFSET) {
      places.push_back((u64{block.offset} << 1 | (block.alloc != 0)) << 16 | bn);
    }
  }
  sort_above_numbers(places);
  const std::span blocks(memory.get(), places.size());
  std::ranges::transform(places, blocks.begin(), [](u64 place) { return static_cast<u16>(place); });
  // What the list is used for moves blocks, so they must tile the data area, which keeps each
  // inside it.
  u32 end = header_.data_start();
  for (const u16 bn : blocks) {
    const Fields block = fields_of(index_[bn]);
    if (block.offset != end || block.used > block.alloc) fail_as_damaged();
    end += block.alloc;
  }
  if (end != header_.data_end()) fail_as_damaged();
  return BlockList{std::move(memory), blocks};
}

// Passes the slack from block to block through a run of the list, to the run's last block. That of
// the file's last block is cut off.
//
// A writer may die between any two writes. So each entry is written as soon as its block has
// moved, and no bytes are overwritten while an entry that is on the disk names them: an entry names
// its own content or, once it is written, the content's new place, never what has since replaced
// it.
void HeapFile::slide(const BlockList& list, std::size_t first, std::size_t last) {
  for (std::size_t at = first; at < last; ++at) {
    const u16 earlier = list.blocks[at];
    const u32 slack = index_[earlier].slack();
    if (slack == 0) continue;
    const u32 target = index_[earlier].content_end();
    const hf_entry uncut = index_[earlier];
    index_[earlier].alloc = uncut.used;
    write_entry(earlier, uncut);  // its slack is now named by nobody

    const u16 later = list.blocks[at + 1];
    const hf_entry old = index_[later];
    if (old.used > slack) park(later);
    place(later, {target, old.alloc + slack, old.used});
  }
  const u16 end = list.blocks.back();
  const hf_entry uncut = index_[end];
  cut_slack_if_last(end);
  if (bytes_of(index_[end]) != bytes_of(uncut)) write_entry(end, uncut);
  write_header();
}

// A block that would overwrite itself goes through the room behind the data area first, which
// nobody names. Where the file cannot grow so far, because offsets do not reach or the disk is
// full, it moves at once: then a writer that dies in the move may leave it with its own bytes
// shifted, though never with those of another.
void HeapFile::park(u16 bn) {
  const u32 beyond = header_.data_end();
  const u32 used = index_[bn].used;
  if (u64{beyond} + used >= HF_NO_OFFSET) return;
  try {
    file_.move(index_[bn].offset, beyond, used);
  } catch (const Failure&) {
    return;  // the file is cut back to the data area when the change ends
  }
  const hf_entry old = index_[bn];
  index_[bn] = {beyond, used, used};
  write_entry(bn, old);
}

// Moves a block's content to where its new entry says, then writes the entry.
void HeapFile::place(u16 bn, const hf_entry& moved) {
  file_.move(index_[bn].offset, moved.offset, moved.used);
  const hf_entry old = std::exchange(index_[bn], moved);
  write_entry(bn, old);
}

// Every change writes the entries it alters before the header, so a writer killed between two of
// its writes leaves an index at least as new as the header, in one of these states, which are taken
// and no other:
// - In a slide, between the write that takes a block's slack away and the one that gives it to the
//   next block, room that no entry names, behind a block without slack; in a growth of the index,
//   perhaps also a block parked behind the data area, whole. Every block's content is still where
//   its entry says, so the room goes back to the block before it as slack, and the parked block
//   joins the data area, which the next compaction slides down. The used bytes must add up.
// - In a free, between giving the freed block's room to its neighbour and marking its entry free,
//   the freed block inside the neighbour: at its end, in its slack, when the neighbour lies before
//   it; at its start when the neighbour came down from behind it, not the last block, and so as
//   large as both. Nothing names a block that is being freed, so the free is completed. The header
//   must still count the freed block's used bytes.
// - In a growth of the index, between the index's write and the header's, no block at the start of
//   the data area, as all those there were moved behind its end, and the header's index as it was.
//   The room before the first block becomes index area, unused behind the entries that the header
//   counts, and the next growth has room for its entries there. The used bytes must add up.
// - Before the header's write, blocks that tile the data area but add up to other sizes than the
//   header's.
// In each the header then takes the sizes that the blocks add up to.
bool HeapFile::mend_interrupted_change() {
  std::vector<u64> ranks;
  for (u32 bn = 0; bn < header_.index_count; ++bn) {
    if (!index_[bn].is_free()) ranks.push_back(rank(bn));
  }
  std::ranges::sort(ranks);

  std::vector<std::pair<u16, u32>> given;  // the blocks that get the room, with their new alloc
  std::optional<u16> freed;
  std::optional<u32> followed_at;  // where a block must begin for the freed one to be known
  std::optional<u16> before;
  std::optional<u32> index_end;  // where the index area ends when a growth was cut short
  u32 end = header_.data_start();
  u64 used = 0;
  for (const u64 rank : ranks) {
    const u16 bn = static_cast<u16>(rank);
    const hf_entry& block = index_[bn];
    if (block.used > block.alloc) return false;
    if (followed_at && block.offset != std::exchange(followed_at, std::nullopt)) return false;
    used += block.used;
    if (block.offset < end) {
      if (freed || !before || block.alloc == 0) return false;
      const hf_entry& prior = index_[*before];
      if (prior.offset == block.offset && prior.alloc != 0 && block.alloc > prior.alloc) {
        // Ranks put the smaller first, which is the freed one.
        freed = *before;
        followed_at = block.end();
      } else if (block.end() == prior.end() && block.offset >= prior.content_end()) {
        freed = bn;
        continue;
      } else {
        return false;
      }
    } else if (block.offset > end && !before) {
      index_end = block.offset;
    } else if (block.offset > end) {
      if (index_[*before].slack() != 0) return false;
      given.emplace_back(*before, block.offset - index_[*before].offset);
    }
    end = block.end();
    before = bn;
  }
  const int fixes = (freed ? 1 : 0) + (!given.empty() ? 1 : 0) + (index_end ? 1 : 0);
  if (followed_at || fixes > 1 || end > file_.size()) return false;
  if (fixes != 0 && used != header_.data_used) return false;
  if (index_end && end <= header_.data_end()) return false;  // nothing was moved behind its end
  if (end < header_.data_end() && before && index_[*before].slack() != 0) return false;

  for (const auto& [bn, alloc] : given) {
    const hf_entry old = index_[bn];
    index_[bn].alloc = alloc;
    write_entry(bn, old);
  }
  if (freed) {
    const hf_entry old = index_[*freed];
    used -= old.used;
    index_[*freed].offset = HF_NO_OFFSET;
    write_entry(*freed, old);
  }
  if (index_end) header_.index_size = *index_end - sizeof(hf_header);
  header_.data_size = end - header_.data_start();
  header_.data_used = used;
  write_header();
  return survey();
}

}  // namespace cdm
