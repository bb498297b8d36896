#pragma once

#include <QString>
#include <map>
#include <string>

#include "base/types.h"

namespace kit {

// The Markdown of each panel, by its id.
using Panels = std::map<u32, QString>;

// Adds the file's panels, but for ids that are taken. False when it cannot be read.
bool read_help_file(const std::string& drive_path, Panels& panels);

}  // namespace kit
