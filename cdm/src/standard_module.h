// What a process keeps of an open STANDARD database.
#pragma once

namespace cdm {

struct std_db_state;

// Releases the state in a slot, if there is one. Its stream is not touched, so this also serves for
// the states of a process that has ended.
void discard_std_state(std_db_state*& slot);

}  // namespace cdm
