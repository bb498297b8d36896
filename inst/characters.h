// Texts taken by character. In a double-byte code page, the second byte of a character may equal a
// backslash, a caret or a letter.
#pragma once

#include <string>
#include <vector>

// The text's characters, of one byte or two.
std::vector<std::string> characters_of(const std::string& text);

// Upper case for the letters a to z; every other character stays.
std::string upper_case(const std::string& text);
