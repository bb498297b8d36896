#pragma once

#include "kit/window.h"

// Serves one of the script thread's requests (requests.h); false when the message is none.
bool handle_request(const kit::Event& request);
