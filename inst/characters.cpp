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

std::string upper_case(const std::string& text) {
  std::string result;
  for (const std::string& character : characters_of(text)) {
    result += character.size() == 1 ? text::upper(character) : character;
  }
  return result;
}
