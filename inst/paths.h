// Drive paths, walked by character: a trail byte that equals a backslash is not taken for one.
#pragma once

#include <string>

bool ends_in_backslash(const std::string& path);

std::string without_final_backslash(const std::string& path);

// Up to and including the last backslash; empty when there is none.
std::string directory_of(const std::string& path);

// Makes every missing level of a path that ends in a backslash; true when the directory is there.
bool ensure_directory(std::string path);
