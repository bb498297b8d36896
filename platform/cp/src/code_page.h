// What the layer itself needs to know of texts, beyond the conversions of host/root.h.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/types.h"

namespace cp {

// What to_utf8 makes of a byte that means nothing.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool is_known_code_page(u32 code_page);

// Pairs (first, last); none for a single-byte code page.
std::span<const u8> lead_byte_ranges(u32 code_page);

// The characters of a UTF-8 name in upper case: equal for names that differ only in case.
std::wstring folded(std::string_view name);

}  // namespace cp
