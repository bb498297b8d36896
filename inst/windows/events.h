// The pieces of a window's events.
#pragma once

#include "kit/window.h"

inline u16 message_of(const kit::Event& event) { return static_cast<u16>(event.message); }

// Of WM_HELP.
inline u16 command_of(const kit::Event& event) { return SHORT1FROMMP(event.mp1); }

// Of WM_CHAR.
inline u16 virtual_key_of(const kit::Event& event) { return SHORT2FROMMP(event.mp2); }
