// The entries of the current address book.

#include <initializer_list>
#include <utility>

#include "base/text.h"
#include "config/address_book.h"
#include "config/module_records.h"
#include "config/records.h"
#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("coadbc.obj");

constexpr std::size_t kPersonSize = 324;
constexpr std::size_t kOtherEntrySize = 1960;

// What a failure of the data manager means to the caller. Those not named are ADB_FAILED.
using Meaning = std::pair<CDM_RC, AdbResult>;
constexpr Meaning kTooSmall{CDM_BUFFER_OVERFLOW, ADB_BUFFER_TOO_SMALL};
constexpr Meaning kEntryNotFound{CDM_KEY_NOT_FOUND, ADB_ENTRY_NOT_FOUND};
constexpr Meaning kNoSuchEntry{CDM_KEY_NOT_FOUND, ADB_NO_SUCH_ENTRY};
constexpr Meaning kNoTypeToRead{CDM_SUBKEY_NOT_FOUND, ADB_NO_TYPE_TO_READ};
constexpr Meaning kNoTypeToDelete{CDM_SUBKEY_NOT_FOUND, ADB_NO_TYPE_TO_DELETE};
constexpr Meaning kFileError{CDM_FILE_ERROR, ADB_FILE_ERROR};
constexpr Meaning kNotADatabase{CDM_BAD_FILE, ADB_NOT_A_DATABASE};

AdbResult translate(CDM_RC rc, std::initializer_list<Meaning> meanings) {
  if (rc == CDM_OK) return ADB_OK;
  kTrace.error().value("CDM rc", rc);
  for (const auto& [failure, result] : meanings) {
    if (failure == rc) return result;
  }
  return ADB_FAILED;
}

AdbResult no_current_book() {
  kTrace.error().note("No current book");
  return ADB_NO_CURRENT_BOOK;
}

}  // namespace

AdbResult ADB::list_names(u32* length, char* buffer) const {
  const auto call = kTrace.enter("ADB::list_names");
  if (current_book_ == 0) return no_current_book();
  const AdbResult result =
      translate(cdm_read(cdm_handle_, current_book_, nullptr, nullptr, CDM_KEYS, buffer, length),
                {kTooSmall});
  if (result == ADB_FAILED) *length = 0;
  return result;
}

AdbResult ADB::read_entry(const std::string& name, std::span<char, kEntryBufferSize> buffer) const {
  const auto call = kTrace.enter("ADB::read_entry");
  if (current_book_ == 0) return no_current_book();
  u32 length = buffer.size();
  return translate(cdm_read(cdm_handle_, current_book_, name.c_str(), kDescriptionSubkey, CDM_DATA,
                            buffer.data(), &length),
                   {kNoSuchEntry});
}

AdbResult ADB::write_entry(const std::string& name, std::span<const char> data,
                           bool overwrite) const {
  const auto call = kTrace.enter("ADB::write_entry");
  if (current_book_ == 0) return no_current_book();
  if (!overwrite) {
    std::string subkeys;
    const CDM_RC rc =
        read_whole(cdm_handle_, current_book_, name.c_str(), nullptr, CDM_SUBKEYS, &subkeys);
    if (rc != CDM_KEY_NOT_FOUND && rc != CDM_FILE_ERROR) {
      kTrace.error().note("Entry exists");
      return ADB_ENTRY_EXISTS;
    }
  }

  std::string record(data.begin(), data.end());
  record.resize(name.starts_with('P') ? kPersonSize : kOtherEntrySize);
  return translate(cdm_write(cdm_handle_, current_book_, name.c_str(), kDescriptionSubkey,
                             record.data(), record.size()),
                   {kEntryNotFound, kFileError, kNotADatabase});
}

AdbResult ADB::delete_entry(const std::string& name) const {
  const auto call = kTrace.enter("ADB::delete_entry");
  if (current_book_ == 0) return no_current_book();
  return translate(cdm_delete(cdm_handle_, current_book_, name.c_str(), nullptr, CDM_KEY),
                   {kEntryNotFound, kFileError});
}

AdbResult ADB::query_comms_types(const std::string& name, u32* length, char* buffer) const {
  const auto call = kTrace.enter("ADB::query_comms_types");
  if (current_book_ == 0) return no_current_book();
  std::string subkeys;
  const CDM_RC rc =
      read_whole(cdm_handle_, current_book_, name.c_str(), nullptr, CDM_SUBKEYS, &subkeys);
  if (rc != CDM_OK) return translate(rc, {kEntryNotFound});

  std::string types;
  for (const std::string_view subkey : text::names_in(subkeys)) {
    if (subkey != kDescriptionSubkey) types.append(subkey).push_back('\0');
  }
  types.push_back('\0');
  const u32 size = std::exchange(*length, types.size());
  if (types.size() > size) return translate(CDM_BUFFER_OVERFLOW, {kTooSmall});
  types.copy(buffer, size);
  return ADB_OK;
}

AdbResult ADB::read_comms_info(const std::string& name, const std::string& type, u32* length,
                               char* buffer) const {
  const auto call = kTrace.enter("ADB::read_comms_info");
  if (current_book_ == 0) return no_current_book();
  return translate(
      cdm_read(cdm_handle_, current_book_, name.c_str(), type.c_str(), CDM_DATA, buffer, length),
      {kTooSmall, kNoSuchEntry, kNoTypeToRead});
}

AdbResult ADB::write_comms_info(const std::string& name, const std::string& type,
                                std::span<const char> data) const {
  const auto call = kTrace.enter("ADB::write_comms_info");
  if (current_book_ == 0) return no_current_book();
  return translate(
      cdm_write(cdm_handle_, current_book_, name.c_str(), type.c_str(), data.data(), data.size()),
      {kNoSuchEntry, kFileError});
}

AdbResult ADB::delete_comms_types(const std::string& name, const std::string& type) const {
  const auto call = kTrace.enter("ADB::delete_comms_types");
  if (current_book_ == 0) return no_current_book();
  return translate(cdm_delete(cdm_handle_, current_book_, name.c_str(), type.c_str(), CDM_SUBKEY),
                   {kEntryNotFound, kNoTypeToDelete, kFileError});
}

AdbResult ADB::query_lsm_names(u32* length, char* buffer) const {
  const auto call = kTrace.enter("ADB::query_lsm_names");
  const bool has_room = *length > 0;
  const AdbResult result = translate(cdm_read(cdm_handle_, kConfigDatabase.id, kLinkModulesKey,
                                              nullptr, CDM_SUBKEYS, buffer, length),
                                     {kTooSmall, kEntryNotFound});
  if (result != ADB_OK && has_room) buffer[0] = '\0';
  return result;
}
