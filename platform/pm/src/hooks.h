// Runs the hooks that are set on the calling thread's queue.
#pragma once

#include "pm/messages.h"

namespace pm {

// True when one of them swallowed the message.
bool run_input_hooks(QMSG* message);

void run_destroy_hooks(HWND window);

}  // namespace pm
