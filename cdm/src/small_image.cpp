#include "small_image.h"

#include "base/text.h"

namespace cdm {

void ReleaseRecord::operator()(small_subkey* subkey) const {
  replace_block(subkey->data);
  replace_block(subkey);
}

void ReleaseRecord::operator()(small_key* key) const {
  std::ranges::for_each(key->subkeys.all(), *this);
  replace_block(key);
}

void ReleaseRecord::operator()(small_image* image) const {
  std::ranges::for_each(image->keys.all(), *this);
  replace_block(image);
}

Owned<small_key> make_key(std::string_view name) {
  Owned<small_key> key(allocate_record<small_key>().release());
  if (key) text::copy(key->name, name);
  return key;
}

Owned<small_subkey> make_subkey(std::string_view name, u32 length) {
  Owned<small_subkey> subkey(allocate_record<small_subkey>().release());
  if (!subkey) return nullptr;
  text::copy(subkey->name, name);
  subkey->length = length;
  subkey->data = allocate_array<char>(length).release();
  if (subkey->data == nullptr) return nullptr;
  return subkey;
}

}  // namespace cdm
