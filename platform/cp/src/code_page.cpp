#include "code_page.h"

#include <iconv.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cwctype>

#include "base/text.h"
#include "host/guarded.h"
#include "host/root.h"

namespace cp {
namespace {

constexpr u32 kJapanese = 932;
constexpr u8 kJapaneseLeadBytes[] = {0x81, 0x9F, 0xE0, 0xFC};

// The single-byte code pages, all of which agree with ASCII.
constexpr u32 kSingleByteCodePages[] = {437, 850, 852, 855, 857, 860, 861, 862, 863, 865, 866, 869};

constexpr u8 kFirstNonAscii = 0x80;
constexpr std::size_t kMostBytesPerByte = 4;

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](u8 byte) { return byte < kFirstNonAscii; });
}

class Converter {
 public:
  Converter(const std::string& from, const std::string& to)
      : state_(iconv_open(to.c_str(), from.c_str())) {}

  // Puts `substitute` in the place of each byte that cannot be converted.
  std::string operator()(std::string_view text, std::string_view substitute) const {
    std::string result(text.size() * kMostBytesPerByte, '\0');
    char* in = const_cast<char*>(text.data());
    char* out = result.data();
    std::size_t in_left = text.size();
    std::size_t out_left = result.size();
    while (in_left > 0) {
      iconv(state_, &in, &in_left, &out, &out_left);
      if (in_left == 0) break;
      out += substitute.copy(out, out_left);
      out_left = result.data() + result.size() - out;
      ++in;
      --in_left;
    }
    result.resize(result.size() - out_left);
    return result;
  }

 private:
  iconv_t state_;
};

struct Converters {
  std::string code_page = "CP" + std::to_string(host::machine().code_page);
  Converter to_utf8{code_page, "UTF-8"};
  Converter from_utf8{"UTF-8", code_page};
  Converter to_wide{"UTF-8", "WCHAR_T"};
  locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
};

}  // namespace

bool is_known_code_page(u32 code_page) {
  return code_page == kJapanese || std::ranges::count(kSingleByteCodePages, code_page) != 0;
}

std::span<const u8> lead_byte_ranges(u32 code_page) {
  return code_page == kJapanese ? kJapaneseLeadBytes : std::span<const u8>();
}

std::wstring folded(std::string_view name) {
  const std::string upper = text::upper(name);
  if (is_ascii(upper)) return {upper.begin(), upper.end()};

  // A name that is not UTF-8 gets a character that no drive path holds.
  constexpr wchar_t kNoCharacter = L'\uFFFD';
  const host::Guarded<Converters> converters;
  const std::string bytes =
      converters->to_wide(upper, {reinterpret_cast<const char*>(&kNoCharacter), sizeof(wchar_t)});
  std::wstring result(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(result.data(), bytes.data(), bytes.size());
  if (converters->unicode == nullptr) return result;
  for (wchar_t& character : result) character = towupper_l(character, converters->unicode);
  return result;
}

}  // namespace cp

namespace host {

std::string to_utf8(std::string_view text) {
  if (cp::is_ascii(text)) return std::string(text);
  return Guarded<cp::Converters>()->to_utf8(text, cp::kReplacementCharacter);
}

std::optional<std::string> from_utf8(std::string_view text) {
  if (cp::is_ascii(text)) return std::string(text);
  std::string result = Guarded<cp::Converters>()->from_utf8(text, "");
  // The way back also shows near matches, such as a yen sign that became a backslash.
  if (to_utf8(result) != text) return std::nullopt;
  return result;
}

bool is_lead_byte(u8 byte) {
  const std::span<const u8> ranges = cp::lead_byte_ranges(machine().code_page);
  for (std::size_t at = 0; at < ranges.size(); at += 2) {
    if (byte >= ranges[at] && byte <= ranges[at + 1]) return true;
  }
  return false;
}

}  // namespace host
