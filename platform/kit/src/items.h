#pragma once

#include <span>

#include "dialog_units.h"
#include "host/dialog.h"
#include "kit/resources.h"

namespace kit {

// Gives a dialog, which has its size, a widget for each item of its template, named by the id.
void add_items(host::Dialog& dialog, std::span<const DialogItem> items, const DialogUnits& units);

}  // namespace kit
