// The script's lines, held in memory so that its diskette may leave the drive.
#pragma once

#include <forward_list>
#include <string>

#include "status.h"

// A line as it was read, with its line end.
using script_line = std::string;

inline std::forward_list<script_line> glb_first_line;
inline std::forward_list<script_line>::const_iterator glb_curr_line;
inline u32 glb_line_number = 0;  // of glb_curr_line, from 1

// Loads KVXINST.SCR from the current directory: INST_OK, or INST_ERROR after telling the user.
InstStatus init_script();
