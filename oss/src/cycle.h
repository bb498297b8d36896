// What the processes of a cycle share: the server, the heap, the lists and six mutexes.
//
// A cycle runs while the process table holds a living process. It is begun, joined and left wholly
// under the system lock, so nobody meets one that is half made or half gone, unless the holder of
// the lock was killed; beginning a cycle therefore first clears away any remains.
#pragma once

#include "kvxoss.h"

namespace oss {

// Joins the cycle, or begins one, whose server is then still to be confirmed and greeted. After a
// failure, oin_term undoes what was done.
OSS_RC oin_init();

// Gives up all that this process holds of the cycle, and ends the cycle if the table is empty.
// OSS_RC_TIMEOUT when the cycle's server does not end.
OSS_RC oin_term();

// Releases those of the six mutexes that the calling thread holds.
void release_held_mutexes();

}  // namespace oss
