// The parameters of the command that is being carried out.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "status.h"

enum ParamType : u32 { PARAM_INTEGER = 1, PARAM_STRING = 2, PARAM_NONE = 3 };

struct script_param {
  ParamType type = PARAM_NONE;
  // A text lies in the current line or, once its variables are replaced, in glb_param_text.
  std::variant<i32, std::string_view> value;

  i32 number() const { return std::get<i32>(value); }
  std::string text() const { return std::string(std::get<std::string_view>(value)); }
};

constexpr std::size_t kParamSlots = 4;
using Params = std::array<script_param, kParamSlots>;

inline Params glb_params;
inline i32 glb_param_index = -1;  // the last slot filled
inline std::array<std::string, kParamSlots> glb_param_text;

// Each reads one parameter into the next slot and moves the cursor behind it.
InstStatus parse_string(std::string_view& cursor);   // fails with INST_ERROR
InstStatus parse_integer(std::string_view& cursor);  // fails with INST_BAD_INTEGER
InstStatus parse_version(std::string_view& cursor);  // fails with INST_BAD_VERSION

// The strings from slot `first` on, joined by blanks.
std::string join_strings(const Params& params, std::size_t first);
