// Checking a heap file, and allocating and freeing its blocks.

#include "heap_file.h"

#include <algorithm>

namespace cdm {
namespace {

constexpr char kFill = 0x55;

// Every byte of the data area may become the start of a block, so all must have an offset.
void check_offsets_reach(u32 offset, u32 len) {
  if (u64{offset} + len >= HF_NO_OFFSET) fail(CDM_FAILED, "heap file full");
}

// Scatters offsets, so that different sets of them have different sums.
u64 scatter(u64 offset) {
  const u64 product = offset * 0x9E3779B97F4A7C15;
  return product ^ product >> 32;
}

}  // namespace

hf_header read_heap_header(File& file) {
  hf_header header;
  try {
    header = file.peek<hf_header>(0);
    if (header.magic != kHeapMagic) fail(CDM_BAD_FILE, "bad magic number");
  } catch (const Failure&) {
    kHeapLog.error(Message::kBadMagic);
    throw;
  }
  return header;
}

void HeapFile::check_length() {
  if (entry_position(header_.index_count) > header_.data_start()) fail(CDM_BAD_FILE, "bad header");
  if (file_.size() < header_.data_end()) fail(CDM_FAILED, "file too short");
}

hf_entry HeapFile::locate(u32 bn) {
  if (bn >= header_.index_count) fail(CDM_BAD_FILE, "bad block number");
  const hf_entry block = index_ != nullptr ? index_[bn] : file_.peek<hf_entry>(entry_position(bn));
  if (block.is_free() || !in_data_area(block)) fail(CDM_BAD_FILE, "bad index entry");
  return block;
}

bool HeapFile::in_data_area(const hf_entry& block) const {
  return block.used <= block.alloc && block.offset >= header_.data_start() &&
         block.end() <= header_.data_end();
}

// Blocks tile the data area when each ends where another, or the area's end, lies. Sorting them
// would take longer than most changes do, so the starts and the ends are compared by their sums.
void HeapFile::check_tiling() const {
  u64 starts = scatter(header_.data_end());
  u64 ends = scatter(header_.data_start());
  u64 size = 0;
  u64 used = 0;
  bool inside = true;
  for (const hf_entry& block : entries()) {
    if (block.is_free()) continue;
    inside &= in_data_area(block);
    starts += scatter(block.offset);
    ends += scatter(block.end());
    size += block.alloc;
    used += block.used;
  }
  if (!inside || starts != ends || size != header_.data_size || used != header_.data_used) {
    kHeapLog.error(Message::kUnexpectedPath);
    fail(CDM_BAD_FILE, "blocks do not tile the data area");
  }
}

void HeapFile::set_root(u16 bn) {
  header_.bn_root = bn;
  write_header();
}

u16 HeapFile::free_entry() {
  const u16 bn = std::ranges::find_if(entries(), &hf_entry::is_free) - entries().begin();
  if (bn == header_.index_count) grow_index();
  if (bn == header_.index_count) fail(CDM_FAILED, "no room for the index");
  return bn;
}

// A growth that stops short keeps the entries that fit.
void HeapFile::grow_index() {
  const u32 wanted = header_.index_count + kIndexStep;
  if (wanted > HF_NO_BLOCK) fail(CDM_FAILED, "index full");
  Shared<hf_entry[]> larger = allocate_array<hf_entry>(wanted);
  if (!larger) fail(CDM_FAILED, "out of memory");
  std::fill_n(std::ranges::copy(entries(), larger.get()).out, kIndexStep, kFreeEntry);
  replace_block(index_, larger.release());

  make_room_for_index(wanted * sizeof(hf_entry));
  header_.index_count = std::min<u32>(wanted, header_.index_size / sizeof(hf_entry));
  write_index();
}

// Moves blocks from the start of the data area to its end, as far as the disk lets it.
void HeapFile::make_room_for_index(u32 size) {
  const std::optional<BlockList> list = list_blocks();
  if (!list) return;

  for (std::size_t turn = 0; header_.index_size < size && header_.data_size > 0; ++turn) {
    hf_entry& first = index_[list->blocks[turn % list->blocks.size()]];
    const u32 end = header_.data_end();
    try {
      check_offsets_reach(end, first.used);
      file_.move(first.offset, end, first.used);
    } catch (const Failure&) {
      return;
    }
    header_.index_size += first.alloc;
    header_.data_size -= first.slack();
    first = {end, first.used, first.used};
  }

  if (header_.index_size < size) {  // only empty blocks are left, and moving those gains nothing
    header_.index_size = size;
    for (const u16 bn : list->blocks) index_[bn].offset = header_.data_start();
  }
}

u16 HeapFile::alloc(u32 len, const void* content) {
  const u16 bn = free_entry();
  const auto host = std::ranges::find_if(
      entries(), [&](const hf_entry& block) { return !block.is_free() && block.slack() >= len; });
  const bool in_slack = host != entries().end();
  const u32 offset = in_slack ? host->content_end() : header_.data_end();
  check_offsets_reach(offset, len);

  if (content != nullptr) {
    file_.write(offset, {static_cast<const char*>(content), len});
  } else if (!in_slack) {
    file_.write(offset, std::string(len, kFill));
  }

  if (in_slack) {
    index_[bn] = {offset, host->slack(), len};
    host->alloc = host->used;
    write_entry(host - entries().begin());
  } else {
    index_[bn] = {offset, len, len};
    header_.data_size += len;
  }
  header_.data_used += len;
  write_entry(bn);
  write_header();
  return bn;
}

// The space goes to a neighbour as slack, so the data area never has a hole.
void HeapFile::free(u16 bn) {
  const hf_entry freed = locate(bn);
  std::optional<u16> heir = block_before(bn);
  if (!heir) {
    heir = block_after(bn);
    if (heir) {
      file_.move(index_[*heir].offset, freed.offset, index_[*heir].used);
      index_[*heir].offset = freed.offset;
    }
  }

  index_[bn].offset = HF_NO_OFFSET;
  header_.data_used -= freed.used;
  if (heir) {
    index_[*heir].alloc += freed.alloc;
    cut_slack_if_last(*heir);
    write_entry(*heir);
  } else {
    header_.data_size -= freed.alloc;
  }
  write_entry(bn);
  write_header();
}

u16 HeapFile::realloc(u16 bn, u32 len, const void* content,
                      const std::function<void(u16)>& repoint) {
  const hf_entry old = locate(bn);
  if (len > old.alloc) {
    const u16 larger = alloc(len, content);
    // Not from old.offset: the allocation may have moved the block.
    if (content == nullptr) file_.move(index_[bn].offset, index_[larger].offset, old.used);
    repoint(larger);
    free(bn);
    return larger;
  }

  if (content != nullptr) file_.write(old.offset, {static_cast<const char*>(content), len});
  index_[bn].used = len;
  header_.data_used += len - old.used;
  cut_slack_if_last(bn);
  if (bytes_of(index_[bn]) != bytes_of(old)) {
    write_entry(bn);
    write_header();
  }
  return bn;
}

// The file itself is cut when the change ends.
void HeapFile::cut_slack_if_last(u16 bn) {
  hf_entry& block = index_[bn];
  if (block.end() != header_.data_end() || block_after(bn)) return;
  header_.data_size -= block.slack();
  block.alloc = block.used;
}

// Orders the blocks by offset. An empty block shares its offset with the next, and comes first.
u64 HeapFile::rank(u32 bn) const {
  return u64{index_[bn].offset} << 40 | u64{index_[bn].alloc} << 16 | bn;
}

std::optional<u16> HeapFile::block_before(u16 bn) const {
  const u32 boundary = index_[bn].offset;
  std::optional<u16> nearest;
  for (u32 other = 0; other < header_.index_count; ++other) {
    if (index_[other].is_free() || index_[other].end() != boundary) continue;
    if (rank(other) < rank(bn) && (!nearest || rank(other) > rank(*nearest))) nearest = other;
  }
  return nearest;
}

std::optional<u16> HeapFile::block_after(u16 bn) const {
  const u32 boundary = index_[bn].end();
  std::optional<u16> nearest;
  for (u32 other = 0; other < header_.index_count; ++other) {
    if (index_[other].is_free() || index_[other].offset != boundary) continue;
    if (rank(other) > rank(bn) && (!nearest || rank(other) < rank(*nearest))) nearest = other;
  }
  return nearest;
}

void HeapFile::write_header() { file_.write(0, bytes_of(header_)); }

void HeapFile::write_entry(u16 bn) { file_.write(entry_position(bn), bytes_of(index_[bn])); }

void HeapFile::write_index() {
  file_.write(entry_position(0), bytes_of(*index_, header_.index_count));
  write_header();
}

}  // namespace cdm
