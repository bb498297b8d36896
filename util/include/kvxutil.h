// KVXUTIL, the common utilities library.
//
// Whatever takes memory from the shared heap, traces or logs expects the process to have called
// oss_init. Whatever needs no window works without a display.
#pragma once

#include "kvxutil/clipboard.h"
#include "kvxutil/colours.h"
#include "kvxutil/disk.h"
#include "kvxutil/lists.h"
#include "kvxutil/logging.h"
#include "kvxutil/mirroring.h"
#include "kvxutil/printing.h"
#include "kvxutil/services.h"
#include "kvxutil/shared_memory.h"
