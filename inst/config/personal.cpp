/*
 * Stores a person in the local database under the person's name as key, with a DEFAULT record that
 * holds the name of the current one. Reading therefore takes two steps: fetch the name from
 * DEFAULT, then use it as the key for the description and the two messages. Writing follows the
 * same order after making sure that the database is defined. Descriptions and messages are stored
 * as fixed-size zero-padded fields, while the DEFAULT record holds just the name and its null.
 */
#include "config/personal.h"

#include <array>
#include <optional>

#include "base/text.h"
#include "config/databases.h"
#include "config/records.h"
#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("utcfig.obj");

constexpr char kDefault[] = "DEFAULT";
constexpr char kReject[] = "REJECT";
constexpr char kBar[] = "BAR";

using NameField = std::array<char, Person::kMaxName + 1>;
using TextField = std::array<char, Person::kMaxText + 1>;

struct personal_description {
  i32 number_length;
  std::array<char, Person::kMaxTelephone + 1> number;
  i32 details_length;
  TextField details;
};
// The struct is written to the database byte for byte, so its layout is the stored format: 4 + 60
// + 4 + 256 = 324. Changing a limit in Person changes it too.
static_assert(sizeof(personal_description) == 324);

template <typename Record>
std::optional<Record> read_record(CDM_HANDLE handle, const std::string& key, const char* subkey) {
  // Zeroed first, because a stored record may be shorter than the field: a name of 10 characters
  // is stored as 11 bytes and read into 60.
  Record record{};
  u32 length = sizeof record;
  if (cdm_read(handle, kLocalDatabase.id, key.c_str(), subkey, CDM_DATA, &record, &length) !=
      CDM_OK) {
    return std::nullopt;
  }
  return record;
}

std::string read_text(CDM_HANDLE handle, const std::string& key, const char* subkey) {
  const std::optional<TextField> field = read_record<TextField>(handle, key, subkey);
  return field ? std::string(text::in_field(*field)) : "";
}

bool write(CDM_HANDLE handle, const std::string& key, const char* subkey, const void* data,
           u32 length) {
  return cdm_write(handle, kLocalDatabase.id, key.c_str(), subkey, data, length) == CDM_OK;
}

bool write_text(CDM_HANDLE handle, const std::string& key, const char* subkey,
                const std::string& content) {
  // The whole field of 256 bytes is stored, so an empty message also gets a record and replaces an
  // earlier one.
  TextField field{};
  text::copy(field, content);
  return write(handle, key, subkey, &field, sizeof field);
}

personal_description describe(const Person& person) {
  personal_description record{};
  text::copy(record.number, person.telephone);
  text::copy(record.details, person.details);
  // Measured in the filled field and not in the person's string, so the length matches what is
  // stored. The null is not counted: a number of 8 characters gives 8.
  record.number_length = static_cast<i32>(text::in_field(record.number).size());
  record.details_length = static_cast<i32>(text::in_field(record.details).size());
  return record;
}

bool fail(const char* reason) {
  kTrace.error().note(reason);
  return false;
}

}  // namespace

Person read_person(CDM_HANDLE handle) {
  // Has to come before the first read, so that a kept database is read from the target's own file.
  define_if_kept(handle, kLocalDatabase);
  const std::optional<NameField> field =
      read_record<NameField>(handle, kDefault, kDescriptionSubkey);
  if (!field) return {};
  const std::string name(text::in_field(*field));

  Person person;
  // Without a description the name stays empty too, but the messages under that key are still
  // read.
  if (const auto record = read_record<personal_description>(handle, name, kDescriptionSubkey)) {
    person.name = name;
    person.telephone = text::in_field(record->number);
    person.details = text::in_field(record->details);
  }
  person.reject_message = read_text(handle, name, kReject);
  person.bar_message = read_text(handle, name, kBar);
  return person;
}

bool is_usable_name(const std::string& name) { return !name.empty() && name != kDefault; }

// Expects a name that is_usable_name accepts and that has at most kMaxName bytes. A person called
// DEFAULT would overwrite the pointer record, since both use the same key and subkey. Nothing is
// undone on failure, so records written before the failing one remain.
bool write_person(CDM_HANDLE handle, const Person& person) {
  if (cfg_get_or_create_db(handle, kLocalDatabase.id, kLocalDatabase.path()) != CFG_OK) {
    return fail("could not create");
  }
  if (!write(handle, kDefault, kDescriptionSubkey, person.name.c_str(), person.name.size() + 1)) {
    return fail("cdm_write of default name failed");
  }
  const personal_description record = describe(person);
  if (!write(handle, person.name, kDescriptionSubkey, &record, sizeof record)) {
    return fail("cdm_write of name failed");
  }
  // Both writes are made before either result is tested, so a failed reject message does not keep
  // the bar message from being stored.
  const bool reject_written = write_text(handle, person.name, kReject, person.reject_message);
  const bool bar_written = write_text(handle, person.name, kBar, person.bar_message);
  return (reject_written && bar_written) || fail("cdm_write of reject/bar message failed");
}
