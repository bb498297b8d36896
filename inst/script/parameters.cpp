/*
 * Reads parameters from the rest of a script line, one for each call, into the next slot of
 * glb_params. The cursor moves past what was read, so successive calls yield successive
 * parameters. Strings are stored as views and not copied, so the line must outlive them.
 */
#include "script/parameters.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "kvxtrace.h"
#include "text_file.h"

namespace {

constexpr Tracer kTrace("inpars.obj");

constexpr std::string_view kNumerals = "0123456789-+";

// Takes the text before the first of the delimiters, and steps over that delimiter.
std::string_view take_until(std::string_view& cursor, std::string_view delimiters) {
  const std::string_view taken = cursor.substr(0, cursor.find_first_of(delimiters));
  // From C:\X" 5 with a quote as the delimiter, this takes C:\X and leaves the blank and the 5.
  // Without a delimiter everything is taken, and min() keeps the step within the text.
  cursor.remove_prefix(std::min(taken.size() + 1, cursor.size()));
  return taken;
}

bool only_numerals(std::string_view text) {
  return text.find_first_not_of(kNumerals) == std::string_view::npos;
}

bool is_version(std::string_view text) {
  const auto is_part = [](std::string_view part) { return !part.empty() && only_numerals(part); };
  // && goes from left to right, so the parts are taken in order. 1/0/3 passes; 1/0 leaves an empty
  // third part, and 1/0/3/4 leaves 3/4, whose slash is no numeral.
  return is_part(take_until(text, "/")) && is_part(take_until(text, "/")) && is_part(text);
}

InstStatus refuse(const char* reason, InstStatus status) {
  kTrace.error().note(reason);
  return status;
}

InstStatus store(const script_param& param) {
  glb_params.at(++glb_param_index) = param;
  return INST_OK;
}

}  // namespace

InstStatus parse_string(std::string_view& cursor) {
  const auto call = kTrace.enter();
  cursor = skip_separators(cursor);
  if (cursor.starts_with('\n')) return refuse("String parameter missing", INST_ERROR);

  const bool quoted = cursor.starts_with('"');
  if (quoted) {
    cursor.remove_prefix(1);
    if (cursor.find('"') == std::string_view::npos) {
      return refuse("Over-run end of current line", INST_ERROR);
    }
  }
  const std::string_view value = take_until(cursor, quoted ? "\"" : kSeparators);
  // Catches an empty pair of quotes, and a last line that stops without a line end.
  if (value.empty()) return refuse("NULL string parameter", INST_ERROR);
  kTrace.text("String parameter", value);
  return store({PARAM_STRING, value});
}

InstStatus parse_integer(std::string_view& cursor) {
  const auto call = kTrace.enter();
  cursor = skip_separators(cursor);
  const std::string word(take_until(cursor, kSeparators));
  // strtoll stops at the 64-bit limits, so a number too long even for those still fails the i32
  // check.
  const i64 value = std::strtoll(word.c_str(), nullptr, 10);
  if (!only_numerals(word) || !std::in_range<i32>(value)) {
    return refuse("No valid integer found", INST_BAD_INTEGER);
  }
  kTrace.value("Integer parameter", value);
  return store({PARAM_INTEGER, static_cast<i32>(value)});
}

InstStatus parse_version(std::string_view& cursor) {
  const auto call = kTrace.enter();
  if (parse_string(cursor) != INST_OK) return INST_BAD_VERSION;
  if (!is_version(glb_params.at(glb_param_index).text())) {
    return refuse("Version string is not in vv/rr/ll format", INST_BAD_VERSION);
  }
  return INST_OK;
}

std::string join_strings(const Params& params, std::size_t first) {
  std::string joined;
  // The first slot that holds no string ends the result: slots a, b, c and an empty one give "b c"
  // for first = 1.
  for (std::size_t slot = first; slot < kParamSlots && params[slot].type == PARAM_STRING; ++slot) {
    if (slot > first) joined += ' ';
    joined += params[slot].text();
  }
  return joined;
}
