// Gives each test and benchmark a system root of its own, and sees that nothing outlives it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace support {

// Runs `body` in a new process whose KVX_ROOT is a new folder, whose current directory is that
// root's C:\ and whose windows are off screen. Returns the body's result, or 1 when it crashed or
// left a process behind. The caller must not have used the platform layer.
int run_in_sandbox(const std::function<int()>& body);

std::filesystem::path root();
std::filesystem::path drive_c();

// The build folder, which holds bin/ and media/.
std::filesystem::path build_dir();

// Empty when the file is missing.
std::string read_file(const std::filesystem::path& path);
// Makes the folders on the way.
void write_file(const std::filesystem::path& path, std::string_view content);

// Waits for what another process or thread brings about; false when it has not after half a minute.
bool eventually(const std::function<bool()>& condition);

}  // namespace support
