// The fixed-width numbers of files, protocols and interfaces.
#pragma once

#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

// A truth value in an exported C interface.
using BOOL = u32;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

using PID = u32;      // a process id: the host's
using TID = u32;      // a thread id: small, from 1, per process
using HMODULE = u32;  // a loaded library
