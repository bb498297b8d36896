// The entry points of the storage module SMALL.

#include "small_module.h"

#include "base/text.h"
#include "shared_data.h"
#include "small_file.h"

namespace cdm {
namespace {

// A value is bounded by the shared heap long before the file's signed offsets.
constexpr NewValue::Limits kSmallLimits{.name = kSmallNameSize, .value = 0x40000000};

void mend_if_left_changing(small_image& image) {
  if (!image.changing) return;
  image.keys.mend();
  for (small_key* key : image.keys.all()) key->subkeys.mend();
  image.reserved_length = size_in_file(image);
  in_this_order();
  image.changing = false;
}

small_image*& slot_of(u32 id) {
  cdm_global_data* global = attached_global_data();
  if (global == nullptr || id >= CDM_MAX_DATABASES) fail(CDM_BAD_DATABASE, "not open");
  return global->small_images[id];
}

// Ids whose paths name one file share its image: with an image each, the write-back of one would
// undo the changes made through the other.
small_image* image_of_file(const char* path) {
  const std::string full_name = full_name_of(path);
  for (small_image* image : attached_global_data()->small_images) {
    if (image != nullptr && !full_name.empty() && full_name == image->full_name) return image;
  }
  return load_image(path, full_name).release();
}

small_image& open_image(u32 id) {
  small_image* image = slot_of(id);
  if (image == nullptr) fail(CDM_BAD_DATABASE, "not open");
  mend_if_left_changing(*image);
  return *image;
}

small_key** existing_key(small_image& image, const char* key) {
  small_key** slot = image.keys.find(key_name(key));
  if (slot == nullptr) fail(CDM_KEY_NOT_FOUND, "key not found");
  return slot;
}

small_subkey** existing_subkey(small_key& key, const char* subkey) {
  small_subkey** slot = key.subkeys.find(subkey_name(subkey));
  if (slot == nullptr) fail(CDM_SUBKEY_NOT_FOUND, "subkey not found");
  return slot;
}

// Runs the step that changes a list, after which the content has the length given.
template <typename Step>
void change(small_image& image, u32 length, Step step) {
  image.dirty = TRUE;
  image.changing = true;
  in_this_order();
  step();
  image.reserved_length = length;
  in_this_order();
  image.changing = false;
}

template <typename Step>
void reserve_and_change(small_image& image, u32 length, Step step) {
  if (!small_reserve(image, length)) fail(CDM_FAILED, "file extend error");
  change(image, length, step);
}

Owned<small_subkey> subkey_with_value(const NewValue& wanted) {
  Owned<small_subkey> subkey = make_subkey(wanted.subkey, wanted.value.size());
  if (!subkey) fail(CDM_FAILED, "out of memory");
  std::ranges::copy(wanted.value, subkey->data);
  return subkey;
}

void add_key(small_image& image, const NewValue& wanted) {
  if (image.keys.full()) fail(CDM_FAILED, "too many keys");
  Owned<small_key> key = make_key(wanted.key);
  if (!key) fail(CDM_FAILED, "out of memory");
  key->subkeys.append(subkey_with_value(wanted).release());
  reserve_and_change(image, image.reserved_length + size_in_file(*key),
                     [&] { image.keys.append(key.release()); });
}

void add_subkey(small_image& image, small_key& key, const NewValue& wanted) {
  if (key.subkeys.full()) fail(CDM_FAILED, "too many subkeys");
  Owned<small_subkey> subkey = subkey_with_value(wanted);
  reserve_and_change(image, image.reserved_length + size_in_file(*subkey),
                     [&] { key.subkeys.append(subkey.release()); });
}

void replace_subkey(small_image& image, small_subkey*& slot, const NewValue& wanted) {
  Owned<small_subkey> subkey = subkey_with_value(wanted);
  reserve_and_change(image, image.reserved_length - slot->length + subkey->length,
                     [&] { subkey.reset(std::exchange(slot, subkey.release())); });
}

void write(small_image& image, const NewValue& wanted) {
  small_key** owner = image.keys.find(wanted.key);
  if (owner == nullptr) return add_key(image, wanted);
  small_subkey** slot = (*owner)->subkeys.find(wanted.subkey);
  if (slot == nullptr) return add_subkey(image, **owner, wanted);
  replace_subkey(image, *slot, wanted);
}

template <typename List, typename Record>
void remove(small_image& image, List& list, Record** slot) {
  const u32 length = image.reserved_length - size_in_file(**slot);
  small_reserve(image, length);  // a file that stays too long does no harm
  change(image, length, [&] { ReleaseRecord()(list.remove(slot)); });
}

void trace_id(const char* function, u32 id, u32 line = __builtin_LINE()) {
  oss_log_trace(OSS_TRACE_CDM, kSmallLog.module, line, "%s (id=%ld)", function, long{id});
}

}  // namespace

bool is_unwritten(const small_image* image) { return image != nullptr && image->dirty; }

void discard_image(cdm_global_data& global, u32 id) {
  small_image* image = std::exchange(global.small_images[id], nullptr);
  if (image == nullptr || std::ranges::count(global.small_images, image) > 0) return;
  mend_if_left_changing(*image);
  ReleaseRecord()(image);
}

}  // namespace cdm

using namespace cdm;

CDM_RC dsms_query_name(char* buf, u32* len) {
  return kSmallLog.call("dsms_query_name", [&] { deliver_module_name("SMALL", buf, len); });
}

CDM_RC dsms_open(u32 id, const char* path, u32 /*flags*/) {
  return kSmallLog.call("dsms_open", [&] {
    trace_id("dsms_open", id);
    small_image*& slot = slot_of(id);
    if (slot == nullptr) {
      const CDM_RC rc = kSmallLog.call("load_image", [&] { slot = image_of_file(path); });
      if (rc != CDM_OK) fail(rc, text::format("can't read file, rc=%ld", long{rc}));
    }
    kSmallLog.note("dsms_open (opened)");
  });
}

CDM_RC dsms_close(u32 /*id*/) {
  kSmallLog.note("dsms_close");
  return CDM_OK;
}

CDM_RC dsms_read(u32 id, const char* key, const char* subkey, u32 action, void* buf, u32* len) {
  return kSmallLog.call("dsms_read", [&] {
    small_image& image = open_image(id);
    switch (action & DSM_ACTION_MASK) {
      case CDM_DATA: {
        const small_subkey* found = *existing_subkey(**existing_key(image, key), subkey);
        return deliver(found->value(), action, buf, len);
      }
      case CDM_SUBKEYS:
        return deliver((*existing_key(image, key))->subkeys.names().bytes(), action, buf, len);
      case CDM_KEYS: return deliver(image.keys.names().bytes(), action, buf, len);
      default: fail(CDM_BAD_ACTION, "bad action");
    }
  });
}

CDM_RC dsms_write(u32 id, const char* key, const char* subkey, const void* data, u32 len) {
  return kSmallLog.call("dsms_write", [&] {
    trace_id("dsms_write", id);
    const NewValue wanted(key, subkey, data, len, kSmallLimits);
    write(open_image(id), wanted);
    kSmallLog.note("dsms_write");
  });
}

CDM_RC dsms_delete(u32 id, const char* key, const char* subkey, u32 action) {
  return kSmallLog.call("dsms_delete", [&] {
    small_image& image = open_image(id);
    if (action != CDM_KEY && action != CDM_SUBKEY) fail(CDM_BAD_ACTION, "bad action");
    small_key** owner = existing_key(image, key);
    if (action == CDM_SUBKEY) {
      small_subkey** slot = existing_subkey(**owner, subkey);
      if ((*owner)->subkeys.all().size() > 1) return remove(image, (*owner)->subkeys, slot);
    }
    remove(image, image.keys, owner);
  });
}

CDM_RC dsms_flush() {
  return kSmallLog.call("dsms_flush", [] {
    cdm_global_data* global = attached_global_data();
    if (global == nullptr) return;
    bool all_written = true;
    for (small_image* image : global->small_images) {
      if (!is_unwritten(image)) continue;
      mend_if_left_changing(*image);
      all_written &= kSmallLog.call("write_back", [&] { write_back(*image); }) == CDM_OK;
    }
    if (!all_written) fail(CDM_FILE_ERROR, "image not written");
  });
}
