// Small helpers for byte strings. None of them knows about code pages.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Formats like vprintf; a format that fails gives an empty text.
[[gnu::format(printf, 1, 0)]] inline std::string vformat(const char* pattern, va_list arguments) {
  va_list measured;
  va_copy(measured, arguments);
  std::string result(std::max(std::vsnprintf(nullptr, 0, pattern, measured), 0), '\0');
  va_end(measured);
  std::vsnprintf(result.data(), result.size() + 1, pattern, arguments);
  return result;
}

[[gnu::format(printf, 1, 2)]] inline std::string format(const char* pattern, ...) {
  va_list arguments;
  va_start(arguments, pattern);
  std::string result = vformat(pattern, arguments);
  va_end(arguments);
  return result;
}

// Copies as much of the text as fits a field that is not empty, and ends it with a NUL.
inline void copy(std::span<char> field, std::string_view source) {
  field[source.copy(field.data(), field.size() - 1)] = '\0';
}

// The text in a field: up to its first NUL, or all of it when it has none.
inline std::string_view in_field(std::span<const char> field) {
  const std::string_view all(field.data(), field.size());
  return all.substr(0, all.find('\0'));
}

// The names of a list in which each ends in a NUL and an empty name, or the block's end, is last.
inline std::vector<std::string_view> names_in(std::span<const char> block) {
  std::vector<std::string_view> names;
  for (std::size_t at = 0; at < block.size() && block[at] != '\0'; at += names.back().size() + 1) {
    names.push_back(in_field(block.subspan(at)));
  }
  return names;
}

// Upper case for the letters a to z; every other byte stays.
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string upper(std::string_view source) {
  std::string result(source);
  for (char& c : result) c = upper(c);
  return result;
}

inline bool contains(std::string_view whole, std::string_view piece) {
  return whole.find(piece) != std::string_view::npos;
}

}  // namespace text
