#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "../agent/protocol.h"

namespace pm::agent {

// Runs the agent that lies beside this library and gives its answer; none when it failed.
std::optional<std::string> ask(const char* request, std::string_view input = {});

}  // namespace pm::agent
