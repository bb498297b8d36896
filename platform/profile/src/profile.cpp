/*
 * Answers the profile calls from two SQLite stores, one for the user and one for the system.
 * Queries pass through query, which asks select once for each profile searched and either takes
 * the first value found or merges names into one list. Writes pass through change as a single
 * statement. Both hold the guarded pair of stores only while that statement runs, since a Store
 * serves one thread at a time, and they hand back copied rows. A failure leaves its code in a
 * thread-local variable.
 */
#include "profile/profile.h"

#include <set>
#include <utility>

#include "base/text.h"
#include "host/guarded.h"
#include "store.h"

namespace {

using profile::Store;

// The casts matter: parameters are bound as blobs, and SQLite never finds a text equal to a blob,
// so an uncast row could not be looked up. The value is five bytes, "PDF;" and a NUL.
constexpr const char* kDefaultPrintQueue =
    "INSERT INTO entries VALUES(CAST('PM_SPOOLER' AS BLOB), CAST('QUEUE' AS BLOB),"
    "                           CAST('PDF;' || x'00' AS BLOB))";

// HINI_PROFILE would land on the user's store here, so callers split it up or refuse it first.
struct Profiles {
  Store& operator[](HINI which) { return which == HINI_SYSTEMPROFILE ? system : user; }

  Store user{"user.ini", ""};
  Store system{"system.ini", kDefaultPrintQueue};
};

// A call that succeeds leaves an older error standing.
thread_local u32 last_error = 0;

bool fail(u32 error) {
  last_error = error;
  return false;
}

// An empty name would end a list of names.
bool is_empty(const char* name) { return name != nullptr && *name == '\0'; }

std::optional<Store::Rows> select(HINI profile, const char* application, const char* key) {
  const host::Guarded<Profiles> profiles;
  Store& store = (*profiles)[profile];
  if (application == nullptr) return store.run("SELECT DISTINCT application FROM entries", {});
  if (key == nullptr) {
    return store.run("SELECT key FROM entries WHERE application = ?", {application});
  }
  return store.run("SELECT value FROM entries WHERE application = ? AND key = ?",
                   {application, key});
}

// RETURNING gives a row for each entry touched, so no rows means that nothing matched, while
// nullopt means that the statement failed. A null key is tested first and deletes the application
// even when a value is given.
std::optional<Store::Rows> change(HINI profile, const char* application, const char* key,
                                  const std::optional<std::string_view>& value) {
  const host::Guarded<Profiles> profiles;
  Store& store = (*profiles)[profile];
  if (key == nullptr) {
    return store.run("DELETE FROM entries WHERE application = ? RETURNING key", {application});
  }
  if (!value) {
    return store.run("DELETE FROM entries WHERE application = ? AND key = ? RETURNING key",
                     {application, key});
  }
  return store.run("REPLACE INTO entries VALUES(?, ?, ?) RETURNING key",
                   {application, key, *value});
}

// A value, or a list of names.
bool query(HINI profile, const char* application, const char* key, std::string* answer) {
  if (profile > HINI_SYSTEMPROFILE) return fail(PMERR_INVALID_PARM);
  const bool listing = application == nullptr || key == nullptr;
  // The set drops names that both profiles have and sorts the rest by byte, so "KEY" comes before
  // "key".
  std::set<std::string> names;
  for (const HINI searched : {HINI_USERPROFILE, HINI_SYSTEMPROFILE}) {
    if (profile != searched && profile != HINI_PROFILE) continue;
    const std::optional<Store::Rows> rows = select(searched, application, key);
    if (!rows) return fail(PMERR_INVALID_INI_FILE);
    // An empty value is still one row. The user's profile is searched first, so its value wins.
    if (!listing && !rows->empty()) {
      *answer = rows->front();
      return true;
    }
    names.insert(rows->begin(), rows->end());
  }
  // A list of applications may be empty and is then a single NUL.
  if (names.empty() && application != nullptr) return fail(PMERR_NOT_IN_IDX);
  for (const std::string& name : names) *answer += name + '\0';
  *answer += '\0';
  return true;
}

}  // namespace

bool PrfQueryProfileSize(HINI profile, const char* application, const char* key, u32* size) {
  if (size == nullptr) return fail(PMERR_INVALID_PARM);
  std::string answer;
  if (!query(profile, application, key, &answer)) return false;
  *size = answer.size();
  return true;
}

bool PrfQueryProfileData(HINI profile, const char* application, const char* key, void* buffer,
                         u32* size) {
  if (buffer == nullptr || size == nullptr) return fail(PMERR_INVALID_PARM);
  std::string answer;
  if (!query(profile, application, key, &answer)) return false;
  // *size keeps the caller's number when the buffer is too small.
  if (answer.size() > *size) return fail(PMERR_BUFFER_TOO_SMALL);
  *size = answer.copy(static_cast<char*>(buffer), *size);
  return true;
}

std::string PrfQueryProfileString(HINI profile, const char* application, const char* key,
                                  const char* fallback, u32 size) {
  std::string answer;
  if (!query(profile, application, key, &answer) && fallback != nullptr) answer = fallback;
  // A size of 0 counts as 1, as 0 - 1 would wrap round to the largest u32 and cut nothing.
  return std::string(text::in_field(answer).substr(0, std::max(size, 1U) - 1));
}

bool PrfWriteProfileData(HINI profile, const char* application, const char* key, const void* data,
                         u32 size) {
  const bool writable = profile == HINI_USERPROFILE || profile == HINI_SYSTEMPROFILE;
  if (!writable || application == nullptr || is_empty(application) || is_empty(key)) {
    return fail(PMERR_INVALID_PARM);
  }
  // Data of size 0 stores an empty value; only a null pointer deletes.
  std::optional<std::string_view> value;
  if (data != nullptr) value.emplace(static_cast<const char*>(data), size);

  const std::optional<Store::Rows> changed = change(profile, application, key, value);
  if (!changed) return fail(PMERR_INI_WRITE_FAIL);
  return !changed->empty() || fail(PMERR_NOT_IN_IDX);
}

u32 WinGetLastError() { return std::exchange(last_error, 0); }

void WinSetLastError(u32 error) { last_error = error; }
