// Texts taken by character. In a double-byte code page, the second byte of a character may equal a
// backslash, a caret or a letter.
#pragma once

#include <string>
#include <vector>

// The text's characters, of one byte or two.
std::vector<std::string> characters_of(const std::string& text);

// The start of a text, of at most `length` bytes and never ending in half a character.
std::string cut(const std::string& whole, std::size_t length);

// Upper case for the letters a to z; every other character stays.
std::string upper_case(const std::string& text);
