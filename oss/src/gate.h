// The server's gate, an event semaphore that is shut while a cycle ends.
//
// Its name stays taken for as long as any process has it open, which would keep the next server
// from making its own. So no client keeps it open beyond one of these calls.
#pragma once

namespace oss {

// What a process that is not attached does before it asks for the system lock.
void pass_gate();

void shut_gate();

// Lets out whoever still stands at the gate of a server that has ended, and waits until they have.
void clear_old_gate();

}  // namespace oss
