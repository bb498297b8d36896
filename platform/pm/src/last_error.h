#pragma once

#include "profile/profile.h"

namespace pm {

// Sets the last error and gives the caller's result for a failure: false, or 0.
template <typename Result = bool>
Result fail(u32 error) {
  WinSetLastError(error);
  return {};
}

}  // namespace pm
