#include "dbcs.h"

#include <algorithm>
#include <array>
#include <bit>

#include "kvxtrace.h"
#include "kvxutil/services.h"
#include "pm/desktop.h"

namespace {

constexpr Tracer kTrace("utdbcs.obj");

// Written once, at start-up, before other threads read it.
struct DbcsState {
  HAB anchor;
  COUNTRYCODE country;
  bool double_byte;
  std::array<u32, CO_LEAD_BYTE_ENTRIES> lead_bytes;
} state;

using LeadByteRanges = std::array<u8, 12>;

LeadByteRanges query_ranges() {
  LeadByteRanges ranges{};
  DosQueryDBCSEnv(state.country, ranges);

  const auto words = std::bit_cast<std::array<u32, 3>>(ranges);
  kTrace.hex("dbcs_env[0]", words[0]);
  kTrace.hex("dbcs_env[4]", words[1]);
  kTrace.hex("dbcs_env[8]", words[2]);
  return ranges;
}

}  // namespace

const char* util::next_char(const char* at) {
  if (*at == '\0') return at;
  if (!state.double_byte) return at + 1;
  return WinNextChar(state.anchor, state.country.codepage, state.country.country, at);
}

const char* util::find_char(const char* at, char wanted) {
  while (*at != '\0' && *at != wanted) at = next_char(at);
  return at;
}

BOOL co_init_dbcs(HAB anchor, u32 lead_bytes[CO_LEAD_BYTE_ENTRIES], BOOL* dbcs,
                  COUNTRYCODE* country, HAB* anchor_out) {
  const auto call = kTrace.enter();
  state = {.anchor = anchor};

  const LeadByteRanges ranges = query_ranges();
  for (std::size_t at = 0; at < ranges.size() && (ranges[at] || ranges[at + 1]); at += 2) {
    state.double_byte = true;
    for (u32 byte = ranges[at]; byte <= ranges[at + 1]; ++byte) state.lead_bytes[byte] = 1;
  }
  kTrace.note(state.double_byte ? "This is a DBCS environment" : "This is not a DBCS environment");

  std::copy(state.lead_bytes.begin(), state.lead_bytes.end(), lead_bytes);
  *country = state.country;
  *dbcs = state.double_byte;
  *anchor_out = anchor;
  return state.double_byte;
}

u16 co_get_nth_char(const char* string, u32 index) {
  const auto call = kTrace.enter();
  for (; index > 0 && *string != '\0'; --index) string = util::next_char(string);

  const u8 first = string[0];
  const u8 second = state.lead_bytes[first] ? string[1] : 0;
  return first << 8 | second;
}
