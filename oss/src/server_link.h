// The client's side of the talk with the server. No call waits for a server that has ended.
#pragma once

#include "failures.h"
#include "oss_protocol.h"

namespace oss {

// ---- Under the system lock.

// Starts the server and takes its hand-shake.
OSS_RC oin_start_server();

// Tells the new server that its cycle stands. Until then it ends with the process that started it.
CallResult confirm_server();

// Makes this process's reply queue and tells the server of it.
OSS_RC oin_greet_server();

// Closes the queues of the greeting, as far as it came, and tells the server that the reply queue
// has gone.
CallResult close_server_queues();

// Lets the next stop_server wait for any server again.
void forget_unanswering_server();

// Returns when no server runs any more, whichever cycle it belonged to; false when one still runs
// after a bounded wait, and does not answer. This process waits so for one server only once: for
// the same one again it gives up at once.
bool stop_server();

// ---- In an attached process.

// Has a lock or an event semaphore created. The handle is 0 when the server could not.
CallResult request_creation(Request request, u32 flag, u32* handle);

CallResult request_close(Request request, u32 handle);

}  // namespace oss
