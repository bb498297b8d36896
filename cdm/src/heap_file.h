// The heap file behind the hf_ functions and the STANDARD module; see docs/file-formats.md.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "file.h"
#include "kvxhf.h"
#include "shared_heap.h"

struct hf_header {
  cdm::Le32 magic;
  cdm::Le24 data_size;
  cdm::Le24 data_used;
  cdm::Le24 index_size;
  cdm::Le16 index_count;
  cdm::Le16 bn_root;

  u32 data_start() const { return sizeof(hf_header) + index_size; }
  u32 data_end() const { return data_start() + data_size; }
};

struct hf_entry {
  cdm::Le24 offset;
  cdm::Le24 alloc;
  cdm::Le24 used;

  bool is_free() const { return offset == HF_NO_OFFSET; }
  u32 slack() const { return alloc - used; }
  u32 content_end() const { return offset + used; }
  u32 end() const { return offset + alloc; }
};

static_assert(sizeof(hf_header) == 17 && sizeof(hf_entry) == 9);

namespace cdm {

// The three fields of an entry, read at once: some passes go through every entry of the index.
struct Fields {
  u32 offset;
  u32 alloc;
  u32 used;
};

inline Fields fields_of(const hf_entry& entry) {
  u64 head = 0;
  std::memcpy(&head, &entry, sizeof head);
  const u32 last = reinterpret_cast<const u8*>(&entry)[sizeof head];
  return {static_cast<u32>(head & HF_NO_OFFSET), static_cast<u32>(head >> 24 & HF_NO_OFFSET),
          static_cast<u32>(head >> 48) | last << 16};
}

constexpr u32 kHeapMagic = 0xE38742C5;

// The entries of a new file, and those that each growth of the index adds.
constexpr u32 kIndexStep = 1000;

// A copy filled as it is used reads so many entries at a time.
constexpr u32 kIndexPiece = 256;

constexpr hf_entry kFreeEntry{HF_NO_OFFSET, 0, 0};

// Searches of where blocks lie take so many entries at a step.
constexpr u32 kLanes = 16;
// Allocations look for slack in runs of so many entries, a multiple of kLanes.
constexpr u32 kSlackRun = 64;
constexpr u32 kNowhere = 0xFFFFFFFF;

// Blocks that lie together in the file often have numbers far apart. So where the blocks of each
// run lie is known by stretches of the file, of 16 KB each, and for each stretch the runs with a
// block in it: a search for the blocks around a place then looks only into those runs.
constexpr u32 kStretchShift = 14;
constexpr u32 kStretches = (HF_NO_OFFSET >> kStretchShift) + 1;
constexpr u32 kMostRuns = (u32{HF_NO_BLOCK} + kSlackRun - 1) / kSlackRun;
using StretchSet = std::array<u64, kStretches / 64>;
using RunSet = std::array<u64, kMostRuns / 64>;

constexpr u32 entry_position(u32 bn) { return sizeof(hf_header) + bn * sizeof(hf_entry); }

// Fails unless the file begins with a heap file's header.
hf_header read_heap_header(File& file);

// Where blocks lie and how they move is part of the format: other programs do the same.
//
// Without a copy of the index, blocks can only be located. With one they can be changed, inside
// change(). After a failure the file is as it was, but the copies are not.
//
// A copy may also be filled as it is used: then its entries are read from the file when a change
// first needs them, and the whole of it only for a change that allocates, frees or moves blocks.
// Such a change first checks that the whole index adds up, and that each block that it writes
// into, frees or gives space to lies in the data area and overlaps no other; one that stays inside
// a block, with a copy not yet whole, checks only where that block lies.
class HeapFile {
 public:
  enum class Copy { kWhole, kFilledAsUsed };

  HeapFile(File& file, hf_header& header, hf_entry*& index, Copy copy = Copy::kWhole);
  HeapFile(const HeapFile&) = delete;
  HeapFile& operator=(const HeapFile&) = delete;
  ~HeapFile();
  bool has_whole_index() const { return unread_.empty(); }

  // Fails when the file ends before its data area does.
  void check_length();
  // Fails unless the number is that of a block inside the data area.
  hf_entry locate(u32 bn);
  // The same for a block that the caller is about to write into; with the whole index, it also
  // fails unless the block overlaps no other.
  hf_entry locate_to_write(u16 bn);
  u16 root() const { return header_.bn_root; }

  // What need_whole_index mends is taken back with the change when it fails, as the copies are.
  template <typename Change>
  void change(Change steps) {
    check_length();
    file_.all_or_nothing([&] {
      if (has_whole_index()) need_whole_index();
      steps();
      if (file_.size() > header_.data_end()) file_.cut(header_.data_end());
    });
  }

  // Reads what is left of the index, checks that its blocks add up to the header's sizes, and
  // finds the vacancies: all that a change must know before it allocates, frees or moves a block.
  void need_whole_index();

  void set_root(u16 bn);
  // The lowest free entry; the index grows when there is none.
  u16 free_entry();
  u16 alloc(u32 len, const void* content);
  void free(u16 bn);
  // A block that must move to grow is given to `repoint` by its new number before its old place is
  // freed, so that whatever names it can name the new one first.
  u16 realloc(
      u16 bn, u32 len, const void* content, const std::function<void(u16)>& repoint = [](u16) {});

  // These answer as their hf_ functions do.
  bool bubble(u32 need);
  bool compact_all();
  bool compact_some();

 private:
  // The blocks in the order in which they lie in the file.
  struct BlockList {
    Shared<u16[]> memory;
    std::span<u16> blocks;
  };

  // What a run of kSlackRun entries holds, so that searches pass over the runs that cannot hold
  // what they look for.
  struct Run {
    u32 used = 0;  // the content of its blocks
    u32 slack = 0;
    u32 largest = 0;  // the largest slack of one block
    u32 first_free = kNowhere;
    StretchSet places{};  // where its blocks lie
    bool sound = true;    // no block uses more than it has
  };

  // The lowest free entry, and what each run holds: what allocations look for, found without a
  // walk over every block. Also where each entry's block begins and ends, an array each, so that a
  // search for the blocks around one takes several entries at a step. Free entries, and those that
  // pad the arrays to a multiple of kSlackRun, begin at kNowhere and end at 0, so that no place
  // lies inside them.
  //
  // Each run is summed up from the entries that `surveyed` keeps of it, and summed up again
  // whenever one of them is written. What is found is kept for the next change on this thread,
  // which sums up again only the runs whose entries it finds changed.
  struct Vacancies {
    u32 first_free = 0;
    std::vector<Run> runs;
    std::vector<u32> starts;
    std::vector<u32> ends;
    std::vector<hf_entry> surveyed;
    std::vector<RunSet> near;  // for each stretch, the runs with a block in it
  };

  std::span<hf_entry> entries() const { return {index_, header_.index_count}; }
  hf_entry& entry(u32 bn);
  bool in_data_area(const hf_entry& block) const;
  bool survey();
  void sum_up_run(u32 run);
  bool mend_interrupted_change();
  [[noreturn]] void fail_as_damaged() const;
  const hf_entry& touched(u16 bn) const;
  const hf_entry& written_into(u16 bn);
  void note_vacancies(u16 bn);
  std::optional<u16> first_with_slack(u32 len) const;
  // The same as alloc, with the content of the block `moving` when none is given.
  u16 alloc(u32 len, const void* content, std::optional<u16> moving);
  bool no_used_block();

  struct Neighbours {
    std::optional<u16> before;
    std::optional<u16> after;
  };

  u64 rank(u32 bn) const;
  // With the whole index only; neighbours() also fails unless the block overlaps no other.
  Neighbours neighbours(u16 bn) const;
  Neighbours neighbours_by_rank(u16 bn) const;
  void check_alone(u16 bn) const;
  std::optional<BlockList> list_blocks();

  void grow_index();
  void make_room_for_index(u32 size);
  void cut_slack_if_last(u16 bn);
  void slide(const BlockList& list, std::size_t first, std::size_t last);
  void park(u16 bn);
  void place(u16 bn, const hf_entry& moved);

  void write_header();
  void write_entry(u16 bn, const hf_entry& old);
  void write_index();

  File& file_;
  hf_header& header_;
  hf_header on_disk_;  // the header as the file holds it
  hf_entry*& index_;
  std::vector<bool> unread_;  // by pieces of kIndexPiece entries; empty once all are read
  std::optional<Vacancies> vacancies_;
  static thread_local std::optional<Vacancies> last_vacancies_;  // what the last change found
  std::vector<u16> checked_;  // blocks found to overlap no other in this change
};

// hf_prepare, which reads the whole index, or a preparation for a copy that is filled as it is
// used.
CDM_RC prepare(std::FILE* file, hf_header** header, hf_entry** index, HeapFile::Copy copy);
// The same through a view that the change to come goes on using.
CDM_RC prepare(File& file, hf_header** header, hf_entry** index, HeapFile::Copy copy);

}  // namespace cdm
