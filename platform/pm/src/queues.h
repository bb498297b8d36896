// The receiving side of the calling thread's queue.
#pragma once

#include <optional>

#include "pm/messages.h"

namespace pm {

// 0 when the thread has none.
HAB this_anchor();
HMQ this_queue();

// The oldest posted message.
std::optional<QMSG> take_posted_message();

// Answers one message that another thread has sent; false when none waits.
bool serve_sent_message();

}  // namespace pm
