// Checking a heap file, and allocating and freeing its blocks.

#include "heap_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace cdm {
namespace {

constexpr char kFill = 0x55;

// Every byte of the data area may become the start of a block, so all must have an offset.
void check_offsets_reach(u32 offset, u32 len) {
  if (u64{offset} + len >= HF_NO_OFFSET) fail(CDM_FAILED, "heap file full");
}

// The stretch of an offset; those beyond the last count as the last.
u32 stretch_of(u32 offset) { return std::min(offset, HF_NO_OFFSET) >> kStretchShift; }

// Calls `visit` with each member of a set of bits.
template <std::size_t kWords, typename Visit>
void for_members(const std::array<u64, kWords>& set, Visit visit) {
  for (u32 word = 0; word < kWords; ++word) {
    for (u64 bits = set[word]; bits != 0; bits &= bits - 1) {
      visit(word * 64 + std::countr_zero(bits));
    }
  }
}

// Calls `visit` with the first entry of each run that may hold a block with a byte inside
// [start, end), one that ends at start or begins at end, or an empty one at either.
template <typename Places, typename Visit>
void for_runs_near(const Places& places, u32 start, u32 end, Visit visit) {
  RunSet runs{};
  for (u32 stretch = stretch_of(start == 0 ? 0 : start - 1); stretch <= stretch_of(end);
       ++stretch) {
    for (u32 word = 0; word < runs.size(); ++word) runs[word] |= places.near[stretch][word];
  }
  for_members(runs, [&](u32 run) { visit(run * kSlackRun); });
}

// The blocks with a byte inside [start, end), or around it when it is empty. Each step takes
// kLanes entries at once.
template <typename Places>
u32 count_overlaps(const Places& places, u32 start, u32 end) {
  u32 overlaps = 0;
  for_runs_near(places, start, end, [&](u32 run_start) {
    for (u32 first = run_start; first < run_start + kSlackRun; first += kLanes) {
      const u32* const begin = &places.starts[first];
      const u32* const finish = &places.ends[first];
      for (u32 lane = 0; lane < kLanes; ++lane) {
        overlaps += (begin[lane] < end) & (start < finish[lane]);
      }
    }
  });
  return overlaps;
}

// The blocks that overlap [start, end), and those that end at its start or begin at its end, with
// the sums of their numbers plus one: with only one of each, the sum is its number.
struct Around {
  u32 overlaps = 0;
  u32 ending_here = 0;
  u32 beginning_there = 0;
  u32 before = 0;
  u32 after = 0;
};

template <typename Places>
Around look_around(const Places& places, u32 start, u32 end) {
  Around found;
  for_runs_near(places, start, end, [&](u32 run_start) {
    for (u32 first = run_start; first < run_start + kSlackRun; first += kLanes) {
      const u32* const begin = &places.starts[first];
      const u32* const finish = &places.ends[first];
      for (u32 lane = 0; lane < kLanes; ++lane) {
        const u32 number = first + lane + 1;
        const u32 ends_here = finish[lane] == start;
        const u32 begins_there = begin[lane] == end;
        found.overlaps += (begin[lane] < end) & (start < finish[lane]);
        found.ending_here += ends_here;
        found.beginning_there += begins_there;
        found.before += ends_here * number;
        found.after += begins_there * number;
      }
    }
  });
  return found;
}

}  // namespace

thread_local std::optional<HeapFile::Vacancies> HeapFile::last_vacancies_;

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

HeapFile::HeapFile(File& file, hf_header& header, hf_entry*& index, Copy copy)
    : file_(file), header_(header), on_disk_(header), index_(index) {
  if (copy == Copy::kFilledAsUsed) {
    unread_.assign((header.index_count + kIndexPiece - 1) / kIndexPiece, true);
  }
}

void HeapFile::check_length() {
  if (entry_position(header_.index_count) > header_.data_start()) fail(CDM_BAD_FILE, "bad header");
  if (file_.size() < header_.data_end()) fail(CDM_FAILED, "file too short");
}

hf_entry HeapFile::locate(u32 bn) {
  if (bn >= header_.index_count) fail(CDM_BAD_FILE, "bad block number");
  const hf_entry block = index_ != nullptr ? entry(bn) : file_.peek<hf_entry>(entry_position(bn));
  if (block.is_free() || !in_data_area(block)) fail(CDM_BAD_FILE, "bad index entry");
  return block;
}

// Kept whether the change succeeded or not: each run is summed up from the entries kept with it,
// and the next survey sums up again whatever the file holds otherwise. Even where nothing can be
// used again, the memory can: arrays as large as an index cost more to map than to fill.
HeapFile::~HeapFile() {
  if (vacancies_) last_vacancies_ = std::move(vacancies_);
}

hf_entry& HeapFile::entry(u32 bn) {
  const u32 piece = bn / kIndexPiece;
  if (piece < unread_.size() && unread_[piece]) {
    const u32 first = piece * kIndexPiece;
    file_.read(entry_position(first),
               room_of(index_[first], std::min(kIndexPiece, header_.index_count - first)));
    unread_[piece] = false;
    if (std::ranges::none_of(unread_, std::identity{})) unread_.clear();
  }
  return index_[bn];
}

void HeapFile::need_whole_index() {
  if (vacancies_) return;
  for (u32 piece = 0; piece < unread_.size();) {
    u32 end = piece;
    while (end < unread_.size() && unread_[end]) ++end;
    if (end > piece) {  // one read for each run of pieces not yet read
      const u32 first = piece * kIndexPiece;
      const u32 count = std::min(end * kIndexPiece, u32{header_.index_count}) - first;
      file_.read(entry_position(first), room_of(index_[first], count));
    }
    piece = end + 1;
  }
  unread_.clear();
  if (!survey() && !mend_interrupted_change()) fail_as_damaged();
}

bool HeapFile::in_data_area(const hf_entry& block) const {
  return block.used <= block.alloc && block.offset >= header_.data_start() &&
         block.end() <= header_.data_end();
}

// Finds the vacancies, and checks that the blocks add up to what the header says. Where each block
// lies is checked when a change touches it.
//
// Only the runs whose entries differ from those last summed up are summed up again.
bool HeapFile::survey() {
  if (!vacancies_) vacancies_ = std::exchange(last_vacancies_, std::nullopt);
  if (!vacancies_) vacancies_.emplace();
  Vacancies& found = *vacancies_;
  const u32 count = header_.index_count;
  const u32 runs = (count + kSlackRun - 1) / kSlackRun;
  const bool known = found.surveyed.size() == count && found.runs.size() == runs;
  if (!known) {
    found.runs.assign(runs, Run{});
    found.starts.resize(runs * kSlackRun);
    found.ends.resize(found.starts.size());
    found.surveyed.resize(count);
    found.near.assign(kStretches, RunSet{});
  }
  for (u32 run = 0; run < runs; ++run) {
    const u32 first = run * kSlackRun;
    const std::size_t bytes = std::min(kSlackRun, count - first) * sizeof(hf_entry);
    if (!known || std::memcmp(&found.surveyed[first], &index_[first], bytes) != 0) sum_up_run(run);
  }

  found.first_free = count;
  u64 used = 0;
  u64 slack = 0;
  bool sound = true;
  for (u32 run = 0; run < runs; ++run) {
    const Run& summed = found.runs[run];
    found.first_free = std::min(found.first_free, summed.first_free);
    used += summed.used;
    slack += summed.slack;
    sound &= summed.sound;
  }
  return sound && used + slack == header_.data_size && used == header_.data_used;
}

// Sums up a run from the copy, and keeps the entries that it was summed up from.
void HeapFile::sum_up_run(u32 run) {
  Vacancies& found = *vacancies_;
  const u32 first = run * kSlackRun;
  const u32 last = std::min<u32>(first + kSlackRun, header_.index_count);
  Run summed;
  for (u32 bn = first; bn < last; ++bn) {
    const Fields block = fields_of(index_[bn]);
    if (block.offset == HF_NO_OFFSET) {
      summed.first_free = std::min(summed.first_free, bn);
      found.starts[bn] = kNowhere;
      found.ends[bn] = 0;
      continue;
    }
    const u32 end = block.offset + block.alloc;
    found.starts[bn] = block.offset;
    found.ends[bn] = end;
    const u32 last_stretch = stretch_of(block.alloc != 0 ? end - 1 : block.offset);
    for (u32 stretch = stretch_of(block.offset); stretch <= last_stretch; ++stretch) {
      summed.places[stretch / 64] |= u64{1} << stretch % 64;
    }
    summed.used += block.used;
    summed.sound &= block.alloc >= block.used;
    summed.slack += block.alloc - block.used;
    summed.largest = std::max(summed.largest, block.alloc - block.used);
  }
  std::fill(found.starts.data() + last, found.starts.data() + first + kSlackRun, kNowhere);
  std::fill(found.ends.data() + last, found.ends.data() + first + kSlackRun, 0);
  std::copy(index_ + first, index_ + last, found.surveyed.data() + first);
  StretchSet moved;
  for (u32 word = 0; word < moved.size(); ++word) {
    moved[word] = summed.places[word] ^ found.runs[run].places[word];
  }
  for_members(moved, [&](u32 stretch) { found.near[stretch][run / 64] ^= u64{1} << run % 64; });
  found.runs[run] = summed;
}

// Called for each entry that changes.
void HeapFile::note_vacancies(u16 bn) {
  const u32 run = bn / kSlackRun;
  sum_up_run(run);
  u32& first_free = vacancies_->first_free;
  const std::vector<Run>& runs = vacancies_->runs;
  if (runs[run].first_free < first_free) {
    first_free = runs[run].first_free;
  } else if (first_free / kSlackRun == run) {
    first_free = header_.index_count;
    for (u32 later = run; later < runs.size(); ++later) {
      if (runs[later].first_free != kNowhere) {
        first_free = runs[later].first_free;
        break;
      }
    }
  }
}

// The lowest-numbered block with so much slack. Any block has room for nothing.
std::optional<u16> HeapFile::first_with_slack(u32 len) const {
  if (len == 0) {
    const auto used = std::ranges::find_if_not(entries(), &hf_entry::is_free);
    if (used != entries().end()) return used - entries().begin();
  }
  const std::vector<Run>& runs = vacancies_->runs;
  for (u32 run = 0; run < runs.size(); ++run) {
    if (runs[run].largest < len) continue;
    const u32 end = std::min<u32>((run + 1) * kSlackRun, header_.index_count);
    for (u32 bn = run * kSlackRun; bn < end; ++bn) {
      if (!index_[bn].is_free() && index_[bn].slack() >= len) return bn;
    }
  }
  return std::nullopt;
}

bool HeapFile::no_used_block() {
  if (header_.data_used != 0) return false;
  for (u32 bn = 0; bn < header_.index_count; ++bn) {
    if (!entry(bn).is_free()) return false;
  }
  return true;
}

void HeapFile::fail_as_damaged() const {
  kHeapLog.error(Message::kUnexpectedPath);
  fail(CDM_BAD_FILE, "blocks do not tile the data area");
}

// A block that a change is about to write into or next to.
const hf_entry& HeapFile::touched(u16 bn) const {
  if (!in_data_area(index_[bn])) fail_as_damaged();
  return index_[bn];
}

void HeapFile::set_root(u16 bn) {
  header_.bn_root = bn;
  write_header();
}

u16 HeapFile::free_entry() {
  need_whole_index();
  if (vacancies_->first_free == header_.index_count) grow_index();
  if (vacancies_->first_free == header_.index_count) fail(CDM_FAILED, "no room for the index");
  return vacancies_->first_free;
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

u16 HeapFile::alloc(u32 len, const void* content) { return alloc(len, content, std::nullopt); }

// The block's bytes go first, into room that no entry names yet: the content given, or that of the
// block moving here, with fill behind it at the end of the data area, in one write.
u16 HeapFile::alloc(u32 len, const void* content, std::optional<u16> moving) {
  const u16 bn = free_entry();
  const std::optional<u16> found = first_with_slack(len);
  if (found) written_into(*found);
  hf_entry* const host = found ? &index_[*found] : nullptr;
  const bool in_slack = host != nullptr;
  const u32 offset = in_slack ? host->content_end() : header_.data_end();
  check_offsets_reach(offset, len);

  if (content != nullptr) {
    file_.write(offset, {static_cast<const char*>(content), len});
  } else if (in_slack && moving) {
    // Read where it lies now: a growth of the index may have moved it.
    file_.move(index_[*moving].offset, offset, index_[*moving].used);
  } else if (!in_slack) {
    std::string bytes(len, kFill);
    if (moving) file_.read(index_[*moving].offset, {bytes.data(), index_[*moving].used});
    file_.write(offset, bytes);
  }

  const hf_entry old = index_[bn];
  if (in_slack) {
    const hf_entry old_host = *host;
    index_[bn] = {offset, host->slack(), len};
    host->alloc = host->used;
    write_entry(*found, old_host);
  } else {
    index_[bn] = {offset, len, len};
    header_.data_size += len;
  }
  header_.data_used += len;
  write_entry(bn, old);
  write_header();
  return bn;
}

// The space goes to a neighbour as slack, so the data area never has a hole.
void HeapFile::free(u16 bn) {
  need_whole_index();
  const hf_entry freed = locate(bn);
  const Neighbours around = neighbours(bn);
  if (!around.after && freed.end() != header_.data_end()) fail_as_damaged();
  const std::optional<u16> heir = around.before ? around.before : around.after;
  if (heir) written_into(*heir);
  const hf_entry old_heir = heir ? index_[*heir] : freed;
  if (!around.before && heir) {
    file_.move(index_[*heir].offset, freed.offset, index_[*heir].used);
    index_[*heir].offset = freed.offset;
  }

  index_[bn].offset = HF_NO_OFFSET;
  header_.data_used -= freed.used;
  if (heir) {
    index_[*heir].alloc += freed.alloc;
    cut_slack_if_last(*heir);
    write_entry(*heir, old_heir);
  } else {
    header_.data_size -= freed.alloc;
  }
  write_entry(bn, freed);
  write_header();
}

u16 HeapFile::realloc(u16 bn, u32 len, const void* content,
                      const std::function<void(u16)>& repoint) {
  const hf_entry old = locate(bn);
  if (len > old.alloc) {
    const u16 larger = alloc(len, content, content == nullptr ? std::optional(bn) : std::nullopt);
    repoint(larger);
    free(bn);
    return larger;
  }

  written_into(bn);
  index_[bn].used = len;
  header_.data_used += len - old.used;
  cut_slack_if_last(bn);
  // The entry never counts fewer bytes than the content in the file needs: it grows before the
  // content is written and shrinks after, so that a writer killed in between leaves at worst bytes
  // behind the content, which nothing else takes.
  const bool changes = bytes_of(index_[bn]) != bytes_of(old);
  const bool grows = len > old.used;
  if (changes && grows) write_entry(bn, old);
  if (content != nullptr) file_.write(old.offset, {static_cast<const char*>(content), len});
  if (changes && !grows) write_entry(bn, old);
  if (changes) write_header();
  return bn;
}

// The file itself is cut when the change ends.
void HeapFile::cut_slack_if_last(u16 bn) {
  hf_entry& block = index_[bn];
  if (block.end() != header_.data_end()) return;
  need_whole_index();
  // The places noted may be behind the copy here, in the midst of a change.
  if (neighbours_by_rank(bn).after) return;
  header_.data_size -= block.slack();
  block.alloc = block.used;
}

// Orders the blocks by offset. An empty block shares its offset with the next, and comes first.
u64 HeapFile::rank(u32 bn) const {
  return u64{index_[bn].offset} << 40 | u64{index_[bn].alloc} << 16 | bn;
}

// Those whose ends meet the block's, in one pass that also finds any block that overlaps it.
// Between blocks with content there is only one of each, unless empty blocks lie there too.
HeapFile::Neighbours HeapFile::neighbours(u16 bn) const {
  const u32 start = index_[bn].offset;
  const u32 end = index_[bn].end();
  const Around around = look_around(*vacancies_, start, end);
  if (around.overlaps > (start < end ? 1 : 0)) fail_as_damaged();  // one with content meets itself
  if (start == end || around.ending_here > 1 || around.beginning_there > 1) {
    return neighbours_by_rank(bn);
  }
  Neighbours found;
  if (around.ending_here != 0) found.before = around.before - 1;
  if (around.beginning_there != 0) found.after = around.after - 1;
  return found;
}

// Blocks that share an offset are ordered by their ranks.
HeapFile::Neighbours HeapFile::neighbours_by_rank(u16 bn) const {
  const u32 start = index_[bn].offset;
  const u32 end = index_[bn].end();
  const u64 own = rank(bn);
  Neighbours found;
  for (u32 other = 0; other < header_.index_count; ++other) {
    const Fields block = fields_of(index_[other]);
    if (block.offset == HF_NO_OFFSET) continue;
    if (block.offset + block.alloc == start && rank(other) < own &&
        (!found.before || rank(other) > rank(*found.before))) {
      found.before = other;
    }
    if (block.offset == end && rank(other) > own &&
        (!found.after || rank(other) < rank(*found.after))) {
      found.after = other;
    }
  }
  return found;
}

hf_entry HeapFile::locate_to_write(u16 bn) {
  const hf_entry block = locate(bn);
  written_into(bn);
  return block;
}

// With the whole index, each block is checked once in a change: what the change does keeps it
// apart.
const hf_entry& HeapFile::written_into(u16 bn) {
  const hf_entry& block = touched(bn);
  if (vacancies_ && std::ranges::find(checked_, bn) == checked_.end()) {
    check_alone(bn);
    checked_.push_back(bn);
  }
  return block;
}

// A block that a change writes into, when it holds the whole index.
void HeapFile::check_alone(u16 bn) const {
  const u32 start = index_[bn].offset;
  const u32 end = index_[bn].end();
  const u32 overlaps = count_overlaps(*vacancies_, start, end);
  if (overlaps > (start < end ? 1 : 0)) fail_as_damaged();  // a block with content meets itself
}

// The copy is in step with the file, so the header's old bytes need not be read.
void HeapFile::write_header() {
  file_.write(0, bytes_of(header_), bytes_of(on_disk_));
  on_disk_ = header_;
}

// The copy was in step with the file, so the entry's old bytes need not be read.
void HeapFile::write_entry(u16 bn, const hf_entry& old) {
  file_.write(entry_position(bn), bytes_of(index_[bn]), bytes_of(old));
  if (vacancies_) note_vacancies(bn);
}

// Only with the whole index.
void HeapFile::write_index() {
  file_.write(entry_position(0), bytes_of(*index_, header_.index_count));
  write_header();
  survey();
}

}  // namespace cdm
