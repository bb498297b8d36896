/*
 * Converts between the data manager's raw buffers and strings. A definition is three fields in a
 * fixed order, each a 32-bit length followed by that many bytes; record writes them and
 * read_definition takes them off in the same order. Answers of unknown size are fetched in two
 * calls, the first for the length and the second for the data.
 */
#include "config/records.h"

#include <cstring>

#include "base/text.h"

namespace {

void append_field(std::string& record, const std::string& text) {
  // The length includes the null: STANDARD is stored as the number 9 and 9 bytes, 13 in all.
  const u32 length = text.size() + 1;
  record.append(reinterpret_cast<const char*>(&length), sizeof length).append(text.c_str(), length);
}

std::string take_field(std::string_view& record) {
  u32 length = 0;
  if (record.size() < sizeof length) return {};
  std::memcpy(&length, record.data(), sizeof length);
  // substr stops at the end of the record, so a stored length of 50 with 10 bytes left gives 10.
  // The prefix removed below uses the size actually taken, not the stored one, for the same
  // reason.
  const std::string_view field = record.substr(sizeof length, length);
  record.remove_prefix(sizeof length + field.size());
  return std::string(text::in_field(field));
}

}  // namespace

std::string Definition::record() const {
  std::string bytes;
  append_field(bytes, path);
  append_field(bytes, storage_module);
  append_field(bytes, title);
  return bytes;
}

std::optional<std::vector<u32>> defined_databases(CDM_HANDLE handle) {
  u32 length = 0;
  if (cdm_dbname(handle, 0, CDM_DATABASES | CDM_LENGTH, nullptr, &length) != CDM_OK) {
    return std::nullopt;
  }
  // An answer of 16 bytes holding 0, 1, 2, 0 gives four entries, of which 0, 1, 2 are returned.
  std::vector<u32> ids(length / sizeof(u32));
  if (cdm_dbname(handle, 0, CDM_DATABASES, ids.data(), &length) != CDM_OK) return std::nullopt;
  // Only the last 0 closes the list: a 0 before it is an id.
  ids.pop_back();
  return ids;
}

CDM_RC read_definition(CDM_HANDLE handle, u32 id, Definition* definition) {
  std::string buffer(CDM_MAX_DBINFO, '\0');
  u32 length = buffer.size();
  const CDM_RC rc = cdm_dbname(handle, id, CDM_READ, buffer.data(), &length);
  if (rc != CDM_OK) return rc;
  // The view spans the whole zeroed buffer, so a field missing at the end reads as length 0 and
  // comes out empty. The braces below matter: they guarantee that the three calls run from left to
  // right.
  std::string_view record = buffer;
  *definition = {take_field(record), take_field(record), take_field(record)};
  return CDM_OK;
}

CDM_RC write_definition(CDM_HANDLE handle, u32 id, std::string record) {
  u32 length = record.size();
  return cdm_dbname(handle, id, CDM_WRITE, record.data(), &length);
}

CDM_RC delete_definition(CDM_HANDLE handle, u32 id) {
  u32 length = 0;
  return cdm_dbname(handle, id, CDM_DELETE, nullptr, &length);
}

// A failed length query leaves the answer untouched. If only the second call fails, the answer
// already has its new size, so callers must look at the result and not just at the string.
CDM_RC read_whole(CDM_HANDLE handle, u32 id, const char* key, const char* subkey, u32 action,
                  std::string* answer) {
  u32 length = 0;
  const CDM_RC rc = cdm_read(handle, id, key, subkey, action | CDM_LENGTH, nullptr, &length);
  if (rc != CDM_OK) return rc;
  answer->assign(length, '\0');
  return cdm_read(handle, id, key, subkey, action, answer->data(), &length);
}
