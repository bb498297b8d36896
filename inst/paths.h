// Drive paths, walked by character: a trail byte that equals a backslash is not taken for one.
#pragma once

#include <string>
#include <vector>

bool ends_in_backslash(const std::string& path);

std::string without_final_backslash(const std::string& path);

// Up to and including the last backslash; empty when there is none.
std::string directory_of(const std::string& path);

// Makes every missing level that is followed by a backslash; false when one cannot be made.
bool ensure_directory(const std::string& path);

// The names of the normal files that match a pattern.
std::vector<std::string> files_matching(const std::string& pattern);
