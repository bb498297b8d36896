// Between the host's error numbers and the control program's results.
#pragma once

#include "cp/errors.h"

namespace cp {

APIRET from_errno(int number);
int to_errno(APIRET result);

}  // namespace cp
