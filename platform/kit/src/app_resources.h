#pragma once

#include "kit/resources.h"

namespace kit {

// The application's tables; empty until there is an application.
const Resources& app_resources();

}  // namespace kit
