// The text that callers put into a trace line or an error-log entry, shown so that one call gives
// one entry: a control character in it comes out as an escape, which no line break can hide in.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace oss {

// CR, LF and tab as \r, \n and \t, any other control character (0x00 to 0x1F, 0x7F) as \xNN with
// two lower-case hexadecimal digits. Other bytes, the backslash too, stand for themselves. In a
// double-byte code page a lead byte stays with its second byte; a lead byte whose second byte is
// missing or a control character is shown as \xNN, so that it cannot join with what follows.
std::string escaped(std::string_view insert);

// Formats as the standard formatted print does, with the text of every string and character
// argument escaped; the format's own text is kept as it is. False when the format cannot be
// formatted (also for %n and %m, which the trace does not take).
bool format_escaped(std::string* text, const char* format, va_list arguments);

}  // namespace oss
