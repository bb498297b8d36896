#include "requests.h"

#include "base/text.h"
#include "diagnostics.h"

namespace cdm {
namespace {

CDM_RC spread(std::string_view answer, cdm_buffer* buffers, u32* count) {
  for (u32 i = 0; i < *count; ++i) {
    const u32 copied = answer.copy(static_cast<char*>(buffers[i].address), buffers[i].size);
    answer.remove_prefix(copied);
    if (answer.empty()) {
      buffers[i].size = copied;
      *count = i + 1;
      return CDM_OK;
    }
  }
  return CDM_BUFFER_OVERFLOW;
}

}  // namespace

std::string_view key_name(const char* key) {
  if (key == nullptr) fail(CDM_KEY_NOT_FOUND, "null key");
  return key;
}

std::string_view subkey_name(const char* subkey) {
  if (subkey == nullptr) fail(CDM_SUBKEY_NOT_FOUND, "null subkey");
  return subkey;
}

NewValue::NewValue(const char* key_text, const char* subkey_text, const void* data, u32 len,
                   Limits limits)
    : key(key_name(key_text)), subkey(subkey_name(subkey_text)) {
  if (key.empty()) fail(CDM_KEY_NOT_FOUND, "empty key");
  if (subkey.empty()) fail(CDM_SUBKEY_NOT_FOUND, "empty subkey");
  if (key.size() > limits.name || subkey.size() > limits.name) fail(CDM_FAILED, "name too long");
  if (len > limits.value) fail(CDM_FAILED, "value too long");
  if (data == nullptr && len != 0) fail(CDM_FAILED, "null data");
  value = {static_cast<const char*>(data), len};
}

void NameList::add(std::string_view name) {
  if (name.empty()) fail(CDM_BAD_FILE, "empty name in file");
  names_ += name;
  names_ += '\0';
}

CDM_RC deliver(std::string_view answer, u32 action, void* buf, u32* len) {
  if ((action & CDM_LENGTH) != 0) {
    *len = answer.size();
    return CDM_OK;
  }
  if ((action & CDM_BUFFERS) != 0 && (action & DSM_ACTION_MASK) == CDM_KEYS) {
    return spread(answer, static_cast<cdm_buffer*>(buf), len);
  }
  const std::size_t copied = buf == nullptr ? 0 : answer.copy(static_cast<char*>(buf), *len);
  *len = answer.size();
  return copied == answer.size() ? CDM_OK : CDM_BUFFER_OVERFLOW;
}

void deliver_module_name(std::string_view name, char* buf, u32* len) {
  if (*len == 0) return;
  *len = std::min<u32>(*len, name.size() + 1);
  text::copy({buf, *len}, name);
}

}  // namespace cdm
