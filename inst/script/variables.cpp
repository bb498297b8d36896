/*
 * Replaces the $ variables in the parsed strings of the current command. expand() works on one
 * parameter, and replace_variables() goes over the slots and points each string at its new text.
 * The values are globals, so an assignment made by one script line holds for the lines after it.
 */
#include "script/variables.h"

#include <optional>

#include "globals.h"
#include "kvxtrace.h"
#include "script/parameters.h"

namespace {

constexpr Tracer kTrace("inpars.obj");

constexpr std::size_t kLongestParameter = 255;

struct Variable {
  std::string_view name;
  std::string* value;
  std::size_t longest;
};

// $BOOT holds one character at most, so the colon after the drive has to stand in the script.
constexpr Variable kVariables[] = {
    {"$BOOT", &glb_boot_drive, 1},
    {"$SOURCE", &glb_source_dir, kMaxPath},
    {"$DEST", &glb_target_dir, kMaxPath},
};

const Variable* variable_at(std::string_view text) {
  for (const Variable& variable : kVariables) {
    if (text.starts_with(variable.name)) return &variable;
  }
  return nullptr;
}

// Goes from left to right, up to the first $ that begins no variable. What a value brings in is not
// looked at again, so a $ in a directory's name is only a character.
std::optional<std::string> expand(std::string_view rest, Escape escape) {
  std::string result;
  for (auto at = rest.find('$'); at != std::string_view::npos; at = rest.find('$')) {
    const Variable* variable = variable_at(rest.substr(at));
    if (variable == nullptr) break;
    result += rest.substr(0, at);
    rest.remove_prefix(at + variable->name.size());

    // The whole rest of the parameter is the new value. With $BOOT at C, $DEST=$BOOT:\ORV sets
    // glb_target_dir to C:\ORV, and the parameter becomes C:\ORV too.
    if (rest.starts_with('=')) {
      std::optional<std::string> assigned = expand(rest.substr(1), nullptr);
      if (!assigned || assigned->size() > variable->longest) return std::nullopt;
      *variable->value = *assigned;
      return assigned;
    }
    result += escape != nullptr ? escape(*variable->value) : *variable->value;
  }
  result += rest;
  if (result.size() > kLongestParameter) return std::nullopt;
  return result;
}

}  // namespace

InstStatus replace_variables(std::size_t first, Escape escape) {
  const auto call = kTrace.enter();
  // Slots are taken in order, so an assignment in one is seen by those after it.
  for (std::size_t slot = first; slot < kParamSlots; ++slot) {
    script_param& param = glb_params[slot];
    if (param.type != PARAM_STRING) continue;

    const std::optional<std::string> expanded = expand(param.text(), escape);
    if (!expanded) {
      kTrace.error().text("Too long with its variables replaced", param.text());
      return INST_ERROR;
    }
    kTrace.text("Parameter", *expanded);
    // The parameter is only a view, so the new text needs an owner that outlives this call.
    glb_param_text[slot] = *expanded;
    param.value = std::string_view(glb_param_text[slot]);
  }
  return INST_OK;
}
