// The script's lines, held in memory so that its diskette may leave the drive.
#pragma once

#include <forward_list>
#include <string>

#include "status.h"

// A line as it was read, whole, with its line end.
using script_line = std::string;

// The characters that a line may hold besides its line end. A longer one is refused, since a
// command cut short would run with the wrong parameters.
constexpr std::size_t kLongestLine = 254;

inline std::forward_list<script_line> glb_first_line;
inline std::forward_list<script_line>::const_iterator glb_curr_line;
inline u32 glb_line_number = 0;  // of glb_curr_line, from 1

// Loads KVXINST.SCR from the current directory: INST_OK, or INST_ERROR after telling the user.
InstStatus init_script();
