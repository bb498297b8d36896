// The text of a desktop object's file, in the freedesktop.org format. Beside what a desktop reads,
// the file keeps the settings that the object was made from, so it is the object's only record.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace pm {

// The values of a setup string by their keys, and the title under TITLE, all in the code page.
using Settings = std::map<std::string, std::string>;

// Empty when the key is missing.
std::string setting(const Settings& settings, const char* key);

std::string folder_entry(const Settings& folder);

// An entry with the title and settings of `object` that starts what `program` describes; the two
// differ for a shadow. There is none when the program's paths lead nowhere.
std::optional<std::string> program_entry(const Settings& object, const Settings& program);

// Empty for a file that is missing or is not one of ours.
Settings read_settings(const std::filesystem::path& entry);

}  // namespace pm
