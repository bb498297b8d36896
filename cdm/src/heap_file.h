// The heap file behind the hf_ functions and the STANDARD module; see docs/file-formats.md.
#pragma once

#include <functional>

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

constexpr u32 kHeapMagic = 0xE38742C5;

// The entries of a new file, and those that each growth of the index adds.
constexpr u32 kIndexStep = 1000;

constexpr hf_entry kFreeEntry{HF_NO_OFFSET, 0, 0};

constexpr u32 entry_position(u32 bn) { return sizeof(hf_header) + bn * sizeof(hf_entry); }

// Fails unless the file begins with a heap file's header.
hf_header read_heap_header(File& file);

// Where blocks lie and how they move is part of the format: other programs do the same.
//
// Without a copy of the index, blocks can only be located. With one they can be changed, inside
// change(). After a failure the file is as it was, but the copies are not.
class HeapFile {
 public:
  HeapFile(File& file, hf_header& header, hf_entry*& index)
      : file_(file), header_(header), index_(index) {}

  // Fails when the file ends before its data area does.
  void check_length();
  // Fails unless the number is that of a block inside the data area.
  hf_entry locate(u32 bn);
  u16 root() const { return header_.bn_root; }

  template <typename Change>
  void change(Change steps) {
    check_length();
    check_tiling();
    file_.all_or_nothing([&] {
      steps();
      if (file_.size() > header_.data_end()) file_.cut(header_.data_end());
    });
  }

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

  std::span<hf_entry> entries() const { return {index_, header_.index_count}; }
  bool in_data_area(const hf_entry& block) const;
  void check_tiling() const;

  u64 rank(u32 bn) const;
  std::optional<u16> block_before(u16 bn) const;
  std::optional<u16> block_after(u16 bn) const;
  std::optional<BlockList> list_blocks() const;

  void grow_index();
  void make_room_for_index(u32 size);
  void cut_slack_if_last(u16 bn);
  void slide(const BlockList& list, std::size_t first, std::size_t last);

  void write_header();
  void write_entry(u16 bn);
  void write_index();

  File& file_;
  hf_header& header_;
  hf_entry*& index_;
};

}  // namespace cdm
