// Objects on the desktop: folders, programs and shadows of programs. They need no display.
#pragma once

#include "pm/errors.h"

using HOBJECT = u32;

// What happens when an object has the same id already. An update leaves it where it is and keeps
// the settings that are not given. Either way a folder keeps what it holds. Folders have ids of
// their own, so a program may be named like the folder it lies in.
enum : u32 { CO_REPLACEIFEXISTS = 1, CO_UPDATEIFEXISTS = 2 };

// Makes an object of class WPFolder, WPProgram or WPShadow in the folder whose id is `location`;
// <WP_DESKTOP> and <WP_START> are always there. Gives 0 when it cannot.
//
// `setup` holds KEY=value pairs separated by semicolons. In a value ^; stands for a semicolon and
// ^^ for a caret; a double-byte character always stands for itself. The keys are OBJECTID,
// ICONFILE, EXENAME, PARAMETERS, STARTUPDIR and SHADOWID; others are passed over.
HOBJECT WinCreateObject(const char* object_class, const char* title, const char* setup,
                        const char* location, u32 flags);
