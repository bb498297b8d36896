// Qt's key events in the kit's terms.
#pragma once

#include <QKeyEvent>
#include <span>

#include "kit/resources.h"
#include "pm/messages.h"

namespace kit {

// The second parameter of WM_CHAR: the character and the virtual key, either of which may be 0.
MPARAM key_codes(const QKeyEvent& key);

// Null when the key is not in the table.
const Accelerator* find_accelerator(std::span<const Accelerator> table, const QKeyEvent& key);

}  // namespace kit
