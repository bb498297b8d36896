#pragma once

#include "pm/errors.h"

namespace pm {

// Sets the last error and gives the caller's result for a failure: false, 0, null or nothing.
template <typename Result = bool>
Result fail(u32 error) {
  WinSetLastError(error);
  return {};
}

}  // namespace pm
