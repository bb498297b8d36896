// The script's variables: $BOOT, $SOURCE and $DEST.
#pragma once

#include <string>

#include "status.h"

// Gives a variable's value the form in which it may stand inside a parameter.
using Escape = std::string (*)(const std::string& value);

// Replaces the variables in the strings of glb_params, from slot `first` on, and carries out their
// assignments. INST_ERROR when a parameter or a variable would become too long.
InstStatus replace_variables(std::size_t first = 0, Escape escape = nullptr);
