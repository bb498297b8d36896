// Gathering the slack of a heap file.

#include <algorithm>

#include "heap_file.h"

namespace cdm {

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
  // Sorted by their ranks, which end in their numbers.
  std::vector<u64> ranks;
  ranks.reserve(header_.index_count);
  for (u32 bn = 0; bn < header_.index_count; ++bn) {
    if (!index_[bn].is_free()) ranks.push_back(rank(bn));
  }
  std::ranges::sort(ranks);
  const std::span blocks(memory.get(), ranks.size());
  std::ranges::transform(ranks, blocks.begin(), [](u64 rank) { return static_cast<u16>(rank); });
  // What the list is used for moves blocks, so they must tile the data area.
  u32 end = header_.data_start();
  for (const u16 bn : blocks) {
    if (index_[bn].offset != end || !in_data_area(index_[bn])) fail_as_damaged();
    end = index_[bn].end();
  }
  if (end != header_.data_end()) fail_as_damaged();
  return BlockList{std::move(memory), blocks};
}

// Passes the slack from block to block through a run of the list, to the run's last block. That of
// the file's last block is cut off.
void HeapFile::slide(const BlockList& list, std::size_t first, std::size_t last) {
  for (std::size_t at = first; at < last; ++at) {
    hf_entry& earlier = index_[list.blocks[at]];
    hf_entry& later = index_[list.blocks[at + 1]];
    if (earlier.slack() == 0) continue;
    file_.move(later.offset, earlier.content_end(), later.used);
    later.offset = earlier.content_end();
    later.alloc += earlier.slack();
    earlier.alloc = earlier.used;
  }
  cut_slack_if_last(list.blocks.back());
  write_index();
}

}  // namespace cdm
