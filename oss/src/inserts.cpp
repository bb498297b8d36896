/*
 * Formats text one conversion at a time, so that the inserts can be escaped while the format's own
 * text passes unchanged. format_escaped walks the format, parse turns what follows a % into a
 * Conversion and takes the numbers for any * from the argument list, and append_conversion then
 * takes the value itself. That order must hold, because va_arg only moves forward and each read
 * has to name the type that was passed. Strings and characters go through append_escaped, numbers
 * through std::to_chars or snprintf. A failure ends the walk, and what was appended before it
 * stays in the text.
 */
#include "inserts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <type_traits>
#include <utility>

#include "base/text.h"
#include "base/types.h"
#include "cp/system.h"

namespace oss {
namespace {

constexpr u8 kDelete = 0x7F;
constexpr char kHexDigits[] = "0123456789abcdef";

bool is_control(u8 byte) { return byte < ' ' || byte == kDelete; }

// The lead bytes of the code page, read once for the process.
const std::array<bool, 256>& lead_bytes() {
  static const std::array<bool, 256> leads = [] {
    std::array<bool, 256> table{};
    std::array<u8, 12> ranges{};
    // If the query fails the table stays all false, and each byte is then treated as a character
    // of its own.
    if (DosQueryDBCSEnv({}, ranges) != NO_ERROR) return table;
    for (std::size_t at = 0; at + 1 < ranges.size() && ranges[at] != 0; at += 2) {
      // The ranges are pairs of first and last byte, ended by a 0. The counter is wider than u8,
      // which would wrap at 0xFF and never pass a range that ends there.
      for (unsigned byte = ranges[at]; byte <= ranges[at + 1]; ++byte) table[byte] = true;
    }
    return table;
  }();
  return leads;
}

void append_hex(std::string& text, u8 byte) {
  text += "\\x";
  text += kHexDigits[byte >> 4];
  text += kHexDigits[byte & 0xF];
}

void append_escaped(std::string& text, std::string_view insert) {
  const std::array<bool, 256>& leads = lead_bytes();
  for (std::size_t at = 0; at < insert.size(); ++at) {
    // Goes through u8 because a plain char can be negative, which would not do as an index into
    // the table.
    const u8 byte = insert[at];
    if (leads[byte]) {
      if (at + 1 < insert.size() && !is_control(insert[at + 1])) {
        // Takes both bytes and steps over the second, which is thus never judged by itself.
        text.append(insert.substr(at++, 2));
      } else {
        // Only the lead byte is used up here. A line feed behind it gets its own turn, so the pair
        // comes out as the lead's \xNN followed by \n.
        append_hex(text, byte);
      }
    } else if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\n') {
      text += "\\n";
    } else if (byte == '\t') {
      text += "\\t";
    } else if (is_control(byte)) {
      append_hex(text, byte);
    } else {
      text += static_cast<char>(byte);
    }
  }
}

// One conversion of a format, with the numbers of any * filled in.
struct Conversion {
  std::string flags;
  // -1 stands for not given, which differs from 0: %.0f prints no decimals, %f prints six.
  int width = -1;
  int precision = -1;
  std::string length;
  char type = '\0';

  bool left() const { return flags.find('-') != std::string::npos; }

  // The conversion as the standard print reads it.
  std::string as_printed() const {
    // Width and precision are written out as numbers, so snprintf needs no further arguments. A
    // %*d called with -5 becomes %-5d.
    std::string written = "%" + flags;
    if (width >= 0) written += std::to_string(width);
    if (precision >= 0) written += "." + std::to_string(precision);
    return written + length + type;
  }
};

constexpr std::string_view kFlags = "-+ #0'I";
constexpr std::string_view kTypes = "diouxXeEfFgGaAcspCS";
// Each may be doubled: hh, ll.
constexpr std::string_view kLengths = "hlqLjzZt";

int read_number(const char*& at) {
  // Without digits the result is 0, so %.f has a precision of 0, as the standard print has it.
  int number = 0;
  while (*at >= '0' && *at <= '9') number = number * 10 + (*at++ - '0');
  return number;
}

// Reads a conversion from behind its %; null when it is none that is taken.
const char* parse(const char* at, va_list* arguments, Conversion* conversion) {
  while (*at != '\0' && kFlags.find(*at) != std::string_view::npos) conversion->flags += *at++;
  if (*at == '*') {
    ++at;
    conversion->width = va_arg(*arguments, int);
    // A negative width from a * means left alignment in the positive width.
    if (conversion->width < 0) {
      conversion->flags += '-';
      conversion->width = -conversion->width;
    }
  } else if (*at >= '0' && *at <= '9') {
    conversion->width = read_number(at);
  }
  if (*at == '.') {
    ++at;
    conversion->precision = *at == '*' ? (++at, va_arg(*arguments, int)) : read_number(at);
    if (conversion->precision < 0) conversion->precision = -1;
  }
  if (kLengths.find(*at) != std::string_view::npos) {
    conversion->length = *at++;
    // Only a repeat of the same letter is joined. In %hlu the l is looked up as a type instead,
    // and the conversion is refused.
    if ((*at == 'h' || *at == 'l') && *at == conversion->length[0]) conversion->length += *at++;
  }
  if (*at == '\0' || kTypes.find(*at) == std::string_view::npos) return nullptr;
  conversion->type = *at;
  return at + 1;
}

// Most numbers in a trace are plain %d, %u or %x, for which the formatter would cost most.
template <typename T>
bool append_plain_integer(std::string* text, const Conversion& conversion, T value) {
  if constexpr (std::is_integral_v<T>) {
    const char type = conversion.type;
    const int base = type == 'x' || type == 'X' ? 16 : type == 'o' ? 8 : 10;
    // With h or hh the value must first be narrowed, which is left to snprintf: %hhu shows 300 as
    // 44.
    const bool plain = conversion.flags.empty() && conversion.width < 0 &&
                       conversion.precision < 0 && conversion.length.find('h') == std::string::npos;
    // A wide character is an integral wint_t and gets this far too; its type sends it on to
    // snprintf.
    if (!plain || std::string_view("diouxX").find(type) == std::string_view::npos) return false;
    // Enough for 64 bits in any of the three bases; octal is the longest, with 22 digits.
    char digits[32];
    const char* const end = std::to_chars(digits, std::end(digits), value, base).ptr;
    if (type == 'X')
      std::transform(digits, digits + (end - digits), digits,
                     [](char c) { return text::upper(c); });
    text->append(digits, end - digits);
    return true;
  } else {
    return false;
  }
}

template <typename T>
bool append_printed(std::string* text, const Conversion& conversion, T value) {
  if (append_plain_integer(text, conversion, value)) return true;
  const std::string form = conversion.as_printed();
  char printed[64];
  const int length = std::snprintf(printed, sizeof printed, form.c_str(), value);
  if (length < 0) return false;
  // The length leaves out the terminating null, so 63 characters still fit and 64 do not.
  if (static_cast<std::size_t>(length) < sizeof printed) {
    text->append(printed, length);
    return true;
  }
  const std::size_t start = text->size();
  // The second print also writes a terminating null, which needs room in the string and is taken
  // off again afterwards.
  text->resize(start + length + 1);
  std::snprintf(text->data() + start, length + 1, form.c_str(), value);
  text->pop_back();
  return true;
}

void append_padded(std::string* text, const Conversion& conversion, std::string_view shown) {
  // The size is cast to int so that a width of -1 compares as negative and gives no padding. The
  // width counts characters as shown: a line feed, escaped to two, gets 3 spaces at width 5.
  const std::size_t padding =
      conversion.width > static_cast<int>(shown.size()) ? conversion.width - shown.size() : 0;
  if (!conversion.left()) text->append(padding, ' ');
  text->append(shown);
  if (conversion.left()) text->append(padding, ' ');
}

// A wide string or character, printed in the code page and then escaped.
template <typename T>
bool append_wide(std::string* text, Conversion conversion, T value) {
  std::string printed;
  // The width is withheld from snprintf, whose padding would be reckoned before the escapes
  // lengthen the text. append_padded applies it afterwards.
  const int width = std::exchange(conversion.width, -1);
  if (!append_printed(&printed, conversion, value)) return false;
  conversion.width = width;
  append_padded(text, conversion, escaped(printed));
  return true;
}

bool append_string(std::string* text, const Conversion& conversion, const char* string) {
  if (string == nullptr) string = "(null)";
  const std::size_t most = conversion.precision >= 0 ? conversion.precision : SIZE_MAX;
  // No more than `most` bytes are read, so %.*s also takes a string that has no terminating null.
  // The precision counts bytes before escaping.
  const std::string_view insert(string, strnlen(string, most));
  if (conversion.width < 0) {
    append_escaped(*text, insert);
  } else {
    append_padded(text, conversion, escaped(insert));
  }
  return true;
}

bool append_integer(std::string* text, const Conversion& conversion, va_list* arguments) {
  const bool is_signed = conversion.type == 'd' || conversion.type == 'i';
  const std::string& length = conversion.length;
  if (length == "l") {
    return is_signed ? append_printed(text, conversion, va_arg(*arguments, long))
                     : append_printed(text, conversion, va_arg(*arguments, unsigned long));
  }
  if (length == "ll" || length == "q" || length == "L") {
    return is_signed ? append_printed(text, conversion, va_arg(*arguments, long long))
                     : append_printed(text, conversion, va_arg(*arguments, unsigned long long));
  }
  if (length == "j") {
    return is_signed ? append_printed(text, conversion, va_arg(*arguments, std::intmax_t))
                     : append_printed(text, conversion, va_arg(*arguments, std::uintmax_t));
  }
  if (length == "z" || length == "Z") {
    return is_signed ? append_printed(text, conversion,
                                      va_arg(*arguments, std::make_signed_t<std::size_t>))
                     : append_printed(text, conversion, va_arg(*arguments, std::size_t));
  }
  if (length == "t") return append_printed(text, conversion, va_arg(*arguments, std::ptrdiff_t));
  // Also serves h and hh, because a char or short is passed through the ellipsis as an int.
  return is_signed ? append_printed(text, conversion, va_arg(*arguments, int))
                   : append_printed(text, conversion, va_arg(*arguments, unsigned));
}

bool append_conversion(std::string* text, const Conversion& conversion, va_list* arguments) {
  // An l before a floating-point type sets this too, but has no effect there: %lf reads a double
  // just as %f does.
  const bool wide = conversion.length == "l" || conversion.type == 'C' || conversion.type == 'S';
  switch (conversion.type) {
    case 's':
    case 'S':
      if (wide) return append_wide(text, conversion, va_arg(*arguments, const wchar_t*));
      return append_string(text, conversion, va_arg(*arguments, const char*));
    case 'c':
    case 'C':
      if (wide) return append_wide(text, conversion, va_arg(*arguments, wint_t));
      // The string is built with an explicit length of 1, so a null character is kept and shown as
      // \x00.
      append_padded(text, conversion, escaped(std::string(1, va_arg(*arguments, int))));
      return true;
    case 'p': return append_printed(text, conversion, va_arg(*arguments, void*));
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (conversion.length == "L") {
        return append_printed(text, conversion, va_arg(*arguments, long double));
      }
      return append_printed(text, conversion, va_arg(*arguments, double));
    default: return append_integer(text, conversion, arguments);
  }
}

}  // namespace

std::string escaped(std::string_view insert) {
  std::string text;
  text.reserve(insert.size());
  append_escaped(text, insert);
  return text;
}

bool format_escaped(std::string* text, const char* format, va_list arguments) {
  va_list rest;
  // The helpers need a pointer to the list. Where va_list is an array type, a parameter of it has
  // decayed to a pointer, and only a local copy has an address of the right type.
  va_copy(rest, arguments);
  bool formatted = true;
  for (const char* at = format; formatted && *at != '\0';) {
    if (*at != '%') {
      // With no further % this is the end of the format, and the loop stops there.
      const char* const next = strchrnul(at, '%');
      text->append(at, next);
      at = next;
    } else if (at[1] == '%') {
      *text += '%';
      // Only a bare %% gives a percent sign. Something like %5% goes to parse, which refuses it.
      at += 2;
    } else {
      Conversion conversion;
      at = parse(at + 1, &rest, &conversion);
      // A refused conversion leaves `at` null, so `formatted` has to be tested before `at` is
      // read, here and in the loop's condition.
      formatted = at != nullptr && append_conversion(text, conversion, &rest);
    }
  }
  va_end(rest);
  return formatted;
}

}  // namespace oss
