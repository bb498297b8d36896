/*
 * Splits, cuts and upper-cases text by whole characters, leaving it to Presentation Manager to
 * find the boundaries where a character may take two bytes.
 */
#include "characters.h"

#include "base/text.h"
#include "globals.h"
#include "pm/desktop.h"

std::vector<std::string> characters_of(const std::string& text) {
  std::vector<std::string> characters;
  for (const char* at = text.c_str(); *at != '\0';) {
    const char* next =
        glb_dbcs ? WinNextChar(glb_hab, glb_country.codepage, glb_country.country, at) : at + 1;
    characters.emplace_back(at, next);
    at = next;
  }
  return characters;
}

std::string cut(const std::string& whole, std::size_t length) {
  if (whole.size() <= length) return whole;
  const char* start = whole.c_str();
  // Steps back from one byte past the limit: with length 4, a two-byte character at offsets 3 and
  // 4 is dropped whole, leaving three bytes.
  return {start, WinPrevChar(glb_hab, glb_country.codepage, glb_country.country, start,
                             start + length + 1)};
}

std::string upper_case(const std::string& text) {
  std::string result;
  for (const std::string& character : characters_of(text)) {
    result += character.size() == 1 ? text::upper(character) : character;
  }
  return result;
}
