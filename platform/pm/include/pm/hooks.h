// Hooks: procedures of a library that watch a message queue, which may be another process's. The
// library is loaded into that process, and they run on the queue's thread.
#pragma once

#include "pm/messages.h"

enum HookType : u32 { HK_INPUT, HK_DESTROYWINDOW };

// Sees each posted message as it is removed from the queue, and gives TRUE to swallow it.
using InputHook = BOOL(HAB anchor, QMSG* message, u32 remove);
// Sees each of the queue's windows as it is destroyed.
using DestroyWindowHook = void(HAB anchor, HWND window, u32 reserved);

// `procedure` is a name that the module exports. A hook that is set several times runs once, and
// stays until it is released as often or its queue goes.
bool WinSetHook(HMQ queue, HookType type, HMODULE module, const char* procedure);
bool WinReleaseHook(HMQ queue, HookType type, HMODULE module, const char* procedure);
