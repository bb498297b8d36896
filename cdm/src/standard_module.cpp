// The entry points of the storage module STANDARD.

#include "standard_module.h"

#include <optional>

#include "base/scope_exit.h"
#include "shared_data.h"
#include "standard_database.h"

namespace cdm {

struct std_db_state {
  std::FILE* file;
  hf_header* prep_header;  // both null until the file is prepared
  hf_entry* prep_index;
  ProbeCache cache;
};

namespace {

std_db_state*& slot_of(u32 id) {
  cdm_process_data& process = get_process_data();
  if (id >= CDM_MAX_DATABASES) fail(CDM_BAD_DATABASE, "not open");
  return process.std_states[id];
}

std_db_state& open_state(u32 id) {
  std_db_state* state = slot_of(id);
  if (state == nullptr) fail(CDM_BAD_DATABASE, "not open");
  return *state;
}

File view_of(const std_db_state& state) {
  return File(state.file, CDM_FAILED, File::Opener::kThisLibrary);
}

void prepare(std_db_state& state, File& file, HeapFile::Copy copy = HeapFile::Copy::kWhole) {
  if (state.prep_header != nullptr) return;
  const CDM_RC rc = cdm::prepare(file, &state.prep_header, &state.prep_index, copy);
  if (rc != CDM_OK) fail(rc, "unable to read header or bad header in file");
}

void unprepare(std_db_state& state) {
  replace_block(state.prep_header);
  replace_block(state.prep_index);
}

// Runs a change of the database, whole or not at all. Copies that it prepares are read only as far
// as the change needs them, and are kept only when that was all of them.
template <typename Change>
void change(std_db_state& state, Change steps) {
  state.cache.clear();
  const HeapFile::Copy copy =
      state.prep_header != nullptr ? HeapFile::Copy::kWhole : HeapFile::Copy::kFilledAsUsed;
  File file = view_of(state);
  prepare(state, file, copy);
  ScopeExit drop_copies([&] { unprepare(state); });
  HeapFile heap(file, *state.prep_header, state.prep_index, copy);
  StandardDatabase database(file, heap);
  heap.change([&] { steps(database, heap); });
  if (heap.has_whole_index()) drop_copies.dismiss();
}

// The same for a write or a deletion, which may leave too much slack behind.
template <typename Edit>
void edit(std_db_state& state, Edit steps) {
  change(state, [&](StandardDatabase& database, HeapFile& heap) {
    steps(database);
    kHeapLog.note("hf_compact_some");
    heap.compact_some();
  });
}

// As hf_check_magic, from the header that opening read, if the file is long enough to hold one. A
// shorter file may still begin with the magic number, and then fails at its first use.
bool has_heap_magic(std_db_state& state, const std::optional<hf_header>& header) {
  if (!header) return hf_check_magic(state.file);
  if (header->magic == kHeapMagic) return true;
  kHeapLog.error(Message::kBadMagic);
  return false;
}

void accept_existing(std_db_state& state, File& file, const std::optional<hf_header>& header,
                     u32 flags) {
  if ((flags & DSM_PREPARE) != 0) {
    prepare(state, file);
  } else if (!has_heap_magic(state, header)) {
    fail(CDM_BAD_FILE, "unable to read header or bad header in file");
  }
  kStandardLog.note("dsm_open (opened existing)");
}

void create(std_db_state& state, const char* path) {
  if (oss_fopen(&state.file, path, "w+b") != OSS_RC_OK) {
    kStandardLog.error(Message::kCannotOpenDatabase, path);
    fail(CDM_FAILED, "unable to create file");
  }
  ScopeExit remove_half_made([&] {
    oss_fclose(std::exchange(state.file, nullptr));
    oss_fremove(path);
  });
  if (!hf_make(state.file)) fail(CDM_FAILED, "hf_make failed");
  change(state, [](StandardDatabase& database, HeapFile&) { database.create(); });
  remove_half_made.dismiss();
  kStandardLog.note("dsm_open (opened new)");
}

void open(std_db_state& state, const char* path, u32 flags) {
  const bool read_only = (flags & READ_ONLY) != 0;
  const OSS_RC rc = oss_fopen(&state.file, path, read_only ? "rb" : "r+b");
  if (rc == OSS_RC_OK) {
    // One read of the header tells both whether the file was left half made and whether it is a
    // heap file at all.
    File file = view_of(state);
    std::optional<hf_header> header(std::in_place);
    try {
      file.read(0, room_of(*header));
    } catch (const Failure&) {
      header.reset();
    }
    if (!header || !is_half_made(*header, file)) return accept_existing(state, file, header, flags);
    // It holds no key, so it is made anew, as a missing file is.
    kStandardLog.note("dsm_open (made anew)");
    oss_fclose(std::exchange(state.file, nullptr));
    return create(state, path);
  }
  if (rc != OSS_RC_FILE_NOT_AVAILABLE) {
    kStandardLog.note("dsm_open failed for an existing file");
    kStandardLog.error(Message::kCannotOpenDatabase);
    fail(CDM_FAILED, "unable to open file");
  }
  if (read_only) kStandardLog.note("dsm_open READ_ONLY for not existant file");
  create(state, path);
}

// False when the stream reports a failure as it closes.
bool close(std_db_state*& slot) {
  std::FILE* stream = slot == nullptr ? nullptr : slot->file;
  discard_std_state(slot);
  return stream == nullptr || oss_fclose(stream) == OSS_RC_OK;
}

}  // namespace

void discard_std_state(std_db_state*& slot) {
  if (slot != nullptr) unprepare(*slot);
  replace_block(slot);
}

}  // namespace cdm

using namespace cdm;

CDM_RC dsm_query_name(char* buf, u32* len) {
  return kStandardLog.call("dsm_query_name", [&] { deliver_module_name("STANDARD", buf, len); });
}

CDM_RC dsm_open(u32 id, const char* path, u32 flags) {
  return kStandardLog.call("dsm_open", [&] {
    std_db_state*& slot = slot_of(id);
    close(slot);
    slot = allocate_record<std_db_state>().release();
    if (slot == nullptr) fail(CDM_NO_MEMORY, "out of memory");
    slot->cache.clear();

    ScopeExit give_up([&] { close(slot); });
    open(*slot, path, flags);
    give_up.dismiss();
  });
}

CDM_RC dsm_close(u32 id) {
  return kStandardLog.call("dsm_close", [&] {
    std_db_state*& slot = slot_of(id);
    if (slot == nullptr) fail(CDM_BAD_DATABASE, "not open");
    if (!close(slot)) fail(CDM_FAILED, "oss_fclose failed");
  });
}

CDM_RC dsm_read(u32 id, const char* key, const char* subkey, u32 action, void* buf, u32* len) {
  return kStandardLog.call("dsm_read", [&] {
    std_db_state& state = open_state(id);
    File file = view_of(state);
    hf_header header = state.prep_header != nullptr ? *state.prep_header : read_heap_header(file);
    HeapFile heap(file, header, state.prep_index);
    heap.check_length();
    StandardDatabase database(file, heap);

    switch (action & DSM_ACTION_MASK) {
      case CDM_DATA: return deliver(database.value(key, subkey, state.cache), action, buf, len);
      case CDM_SUBKEYS: return deliver(database.subkeys(key).bytes(), action, buf, len);
      case CDM_KEYS: return deliver(database.keys().bytes(), action, buf, len);
      default: fail(CDM_BAD_ACTION, "bad action");
    }
  });
}

CDM_RC dsm_write(u32 id, const char* key, const char* subkey, const void* data, u32 len) {
  return kStandardLog.call("dsm_write", [&] {
    std_db_state& state = open_state(id);
    NewValue wanted(key, subkey, data, len, kStandardLimits);
    // Copied first, so that a caller's bad pointer cannot end the process inside the change.
    const std::string value(wanted.value);
    wanted.value = value;
    edit(state, [&](StandardDatabase& database) { database.write(wanted); });
    kStandardLog.note("dsm_write");
  });
}

CDM_RC dsm_delete(u32 id, const char* key, const char* subkey, u32 action) {
  return kStandardLog.call("dsm_delete", [&] {
    edit(open_state(id), [&](StandardDatabase& database) {
      switch (action) {
        case CDM_KEY: return database.delete_key(key);
        case CDM_SUBKEY: return database.delete_subkey(key, subkey);
        default: fail(CDM_BAD_ACTION, "bad action");
      }
    });
  });
}

CDM_RC dsm_compact(u32 id) {
  return kStandardLog.call("dsm_compact", [&] {
    change(open_state(id), [](StandardDatabase&, HeapFile& heap) {
      kHeapLog.note("hf_compact_all");
      if (!heap.compact_all()) fail(CDM_FAILED, "out of memory");
    });
  });
}
