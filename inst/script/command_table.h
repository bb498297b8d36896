#pragma once

#include <string_view>

#include "status.h"

// Carries out the command with which the line begins. A line that begins with none is ignored.
InstStatus parse_command(std::string_view line);
