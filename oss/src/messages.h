// The product's message table.
#pragma once

#include <vector>

#include "base/types.h"

namespace oss {

constexpr char kMessageFile[] = "KVXERR.MSG";

// Message 1000 + n explains category n.
constexpr u32 kFirstMessage = 1000;
constexpr u32 kMessageCount = 1500;

// The messages that this library logs itself.
constexpr u32 kCallFailed = 1050;
constexpr u32 kUnexpectedSystemError = 1051;
constexpr u32 kCannotStartServer = 1052;
constexpr u32 kServerDoesNotAnswer = 1055;

// The table as DosGetMessage reads it, and as the message file holds it.
std::vector<u8> message_segment();

}  // namespace oss
