// Reads machine.conf, and answers the questions about the machine that it settles.

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <fstream>

#include "base/text.h"
#include "code_page.h"
#include "cp/system.h"
#include "descriptor.h"
#include "drives.h"
#include "host/root.h"
#include "thread_control.h"

namespace {

struct Country {
  u32 code;
  COUNTRYINFO info;
};

// By international dialling code.
constexpr Country kCountries[] = {
    {1, {0, "-", ":"}},  {31, {1, "-", ":"}}, {32, {1, "/", ":"}},  {33, {1, "/", ":"}},
    {34, {1, "/", ":"}}, {39, {1, "/", "."}}, {41, {1, ".", "."}},  {44, {1, "/", ":"}},
    {45, {1, "-", "."}}, {46, {2, "-", "."}}, {47, {1, ".", "."}},  {49, {1, ".", ":"}},
    {61, {1, "/", ":"}}, {81, {2, "/", ":"}}, {358, {1, ".", "."}},
};

constexpr u32 kLowestTone = 37;
constexpr u32 kHighestTone = 32767;

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  // For text of blanks alone the search gives npos, which min cuts to the size. Below, npos + 1
  // then wraps to a length of 0, so the result is empty.
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

// Lines that it does not understand change nothing.
void read_setting(std::string_view line, host::Machine* machine) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const std::string key = text::upper(trimmed(line.substr(0, equals)));
  const std::string value = text::upper(trimmed(line.substr(equals + 1)));
  // It stays 0 when the value does not begin with a digit or does not fit. Trailing text is
  // ignored, so "49x" gives 49.
  u32 number = 0;
  std::from_chars(value.data(), value.data() + value.size(), number);

  // 0 is refused because DosQueryCtryInfo takes it to mean the machine's own country.
  if (key == "COUNTRY" && number != 0) machine->country = number;
  if (key == "CODEPAGE" && cp::is_known_code_page(number)) machine->code_page = number;
  if (key == "BUS") machine->micro_channel = value == "MCA";
  if (key == "MOUSE") machine->mouse = value != "NO";
}

host::Machine read_machine() {
  host::Machine machine;
  std::ifstream file(host::root() / "machine.conf");
  // When the file cannot be opened the loop ends at once and the defaults of host::Machine stand.
  // Of two lines with the same key, the later valid one wins.
  for (std::string line; std::getline(file, line);) read_setting(line, &machine);
  return machine;
}

}  // namespace

const host::Machine& host::machine() {
  // Declared before the static, so that it covers the first call's reading of the file.
  const cp::Unstoppable while_it_is_read;
  static const Machine settings = read_machine();
  return settings;
}

u32 DosQuerySysInfo(SysInfo which) { return which == QSV_BOOT_DRIVE ? cp::kBootDrive : 0; }

APIRET DosQueryCtryInfo(const COUNTRYCODE& code, COUNTRYINFO* info) {
  // A country from machine.conf is looked up like the caller's own, so one without a row in the
  // table fails here, not when the file is read.
  const u32 wanted = code.country != 0 ? code.country : host::machine().country;
  const Country* country = std::ranges::find(kCountries, wanted, &Country::code);
  if (country == std::end(kCountries) || info == nullptr) return ERROR_INVALID_PARAMETER;
  *info = country->info;
  return NO_ERROR;
}

APIRET DosQueryDBCSEnv(const COUNTRYCODE& code, std::span<u8> ranges) {
  const std::span<const u8> pairs =
      cp::lead_byte_ranges(code.codepage != 0 ? code.codepage : host::machine().code_page);
  // Done before the size is checked, so a buffer that is too short comes back zeroed.
  std::ranges::fill(ranges, 0);
  // The two spare bytes stay 0 and end the list: 4 bytes of pairs need a buffer of 6.
  if (ranges.size() < pairs.size() + 2) return ERROR_BUFFER_OVERFLOW;
  std::ranges::copy(pairs, ranges.begin());
  return NO_ERROR;
}

// The terminal's bell is the only sound that every host has.
APIRET DosBeep(u32 frequency, u32 /*milliseconds*/) {
  if (frequency < kLowestTone || frequency > kHighestTone) return ERROR_INVALID_FREQUENCY;
  const cp::Descriptor terminal(open("/dev/tty", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // Without a terminal to open, the beep is silent and still succeeds.
  return terminal ? cp::write_all(terminal.get(), "\a") : NO_ERROR;
}
