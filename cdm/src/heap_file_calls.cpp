// The exported hf_ functions.

#include <algorithm>

#include "heap_file.h"

using namespace cdm;

namespace {

// Runs a change on the caller's copies, and takes it back in them as in the file when it fails.
template <typename Change>
bool change(const char* function, std::FILE* stream, hf_header& header, hf_entry*& index,
            Change steps) {
  const hf_header old_header = header;
  const std::vector<hf_entry> old_index(index, index + header.index_count);
  const CDM_RC rc = kHeapLog.call(function, [&] {
    File file(stream);
    HeapFile heap(file, header, index);
    heap.change([&] { steps(heap); });
  });
  if (rc == CDM_OK) return true;
  header = old_header;
  std::ranges::copy(old_index, index);
  return false;
}

template <typename Record>
std::optional<Record> query(const char* function, std::FILE* stream, u32 offset) {
  Record record;
  const CDM_RC rc = kHeapLog.call(function, [&] { File(stream).read(offset, room_of(record)); });
  return rc == CDM_OK ? std::optional(record) : std::nullopt;
}

Shared<hf_entry[]> allocate_index(u32 count) {
  Shared<hf_entry[]> index = allocate_array<hf_entry>(count);
  if (!index) {
    kHeapLog.error(Message::kNoMemory);
    fail(CDM_FAILED, "out of memory");
  }
  return index;
}

Shared<hf_entry[]> read_index(File& file, u32 count) {
  Shared<hf_entry[]> index = allocate_index(count);
  try {
    file.read(entry_position(0), room_of(index[0], count));
  } catch (const Failure&) {
    kHeapLog.error(Message::kCannotReadHeapFile);
    throw;
  }
  return index;
}

// For a copy that is filled as it is used: the file must hold all of the index all the same.
Shared<hf_entry[]> room_for_index(File& file, u32 count) {
  Shared<hf_entry[]> index = allocate_index(count);
  if (file.size() < entry_position(count)) {
    kHeapLog.error(Message::kCannotReadHeapFile);
    fail(CDM_FAILED, "index cut short");
  }
  return index;
}

}  // namespace

BOOL hf_make(std::FILE* file) {
  const CDM_RC rc = kHeapLog.call("hf_make", [&] {
    const hf_header header{kHeapMagic, 0,          0, kIndexStep * sizeof(hf_entry),
                           kIndexStep, HF_NO_BLOCK};
    std::string content(bytes_of(header));
    for (u32 bn = 0; bn < kIndexStep; ++bn) content += bytes_of(kFreeEntry);
    File(file).write(0, content);
  });
  if (rc != CDM_OK) kHeapLog.error(Message::kCannotMakeHeapFile);
  return rc == CDM_OK;
}

BOOL hf_check_magic(std::FILE* file) {
  if (query<Le32>("hf_check_magic", file, 0).value_or(0) == kHeapMagic) return TRUE;
  kHeapLog.error(Message::kBadMagic);
  return FALSE;
}

CDM_RC cdm::prepare(std::FILE* file, hf_header** header, hf_entry** index, HeapFile::Copy copy) {
  File view(file);
  return prepare(view, header, index, copy);
}

CDM_RC cdm::prepare(File& file, hf_header** header, hf_entry** index, HeapFile::Copy copy) {
  return kHeapLog.call("hf_prepare", [&] {
    Shared<hf_header> header_copy = allocate_record<hf_header>();
    if (!header_copy) fail(CDM_FAILED, "out of memory");
    *header_copy = read_heap_header(file);
    const u32 count = header_copy->index_count;
    *index = copy == HeapFile::Copy::kWhole ? read_index(file, count).release()
                                            : room_for_index(file, count).release();
    *header = header_copy.release();
  });
}

CDM_RC hf_prepare(std::FILE* file, hf_header** header, hf_entry** index) {
  return prepare(file, header, index, HeapFile::Copy::kWhole);
}

void hf_unprepare(std::FILE* /*file*/, hf_header* header, hf_entry* index) {
  kHeapLog.note("hf_unprepare");
  replace_block(header);
  replace_block(index);
}

u16 hf_query_bn_root(const hf_header* header) {
  kHeapLog.note("hf_query_bn_root");
  return header->bn_root;
}

u16 hf_query_bn_root_q(std::FILE* file) {
  const std::optional header = query<hf_header>("hf_query_bn_root_q", file, 0);
  return header ? u32{header->bn_root} : HF_NO_BLOCK;
}

OSS_RC hf_set_bn_root(std::FILE* file, hf_header* header, u16 bn) {
  const CDM_RC rc = kHeapLog.call("hf_set_bn_root", [&] {
    hf_header changed = *header;
    changed.bn_root = bn;
    File view(file);
    view.all_or_nothing([&] { view.write(0, bytes_of(changed)); });
    *header = changed;
  });
  return rc == CDM_OK ? OSS_RC_OK : OSS_RC_WRITE_ERROR;
}

u32 hf_index_ptr(const hf_entry* index, u16 bn) {
  kHeapLog.note("hf_index_ptr");
  return index[bn].offset;
}

u32 hf_index_ptr_q(std::FILE* file, u16 bn) {
  return query<Le24>("hf_index_ptr_q", file, entry_position(bn)).value_or(HF_NO_OFFSET);
}

u16 hf_alloc(std::FILE* file, hf_header* header, hf_entry** index, u32 len, const void* content) {
  const auto step = [&](auto steps) { return change("hf_alloc", file, *header, *index, steps); };
  u16 bn = HF_NO_BLOCK;
  // Two changes, so that the entries won stay even when there is no room for the block.
  const bool done = step([](HeapFile& heap) { heap.free_entry(); }) &&
                    step([&](HeapFile& heap) { bn = heap.alloc(len, content); });
  return done ? bn : HF_NO_BLOCK;
}

OSS_RC hf_free(std::FILE* file, hf_header* header, hf_entry** index, u16 bn) {
  const bool done =
      change("hf_free", file, *header, *index, [&](HeapFile& heap) { heap.free(bn); });
  return done ? OSS_RC_OK : OSS_RC_WRITE_ERROR;
}

u16 hf_realloc(std::FILE* file, hf_header* header, hf_entry** index, u16 bn, u32 len,
               const void* content) {
  const bool done = change("hf_realloc", file, *header, *index,
                           [&](HeapFile& heap) { bn = heap.realloc(bn, len, content); });
  return done ? bn : HF_NO_BLOCK;
}

BOOL hf_bubble(std::FILE* file, hf_header* header, hf_entry* index, u32 need) {
  bool gathered = false;
  return change("hf_bubble", file, *header, index,
                [&](HeapFile& heap) { gathered = heap.bubble(need); }) &&
         gathered;
}

BOOL hf_compact_all(std::FILE* file, hf_header* header, hf_entry* index) {
  bool compacted = false;
  return change("hf_compact_all", file, *header, index,
                [&](HeapFile& heap) { compacted = heap.compact_all(); }) &&
         compacted;
}

BOOL hf_compact_some(std::FILE* file, hf_header* header, hf_entry* index) {
  bool compacted = false;
  return change("hf_compact_some", file, *header, index,
                [&](HeapFile& heap) { compacted = heap.compact_some(); }) &&
         compacted;
}
