#pragma once

#include "base/types.h"

// What the script's loader, its parsers and every command give. Only INST_OK and INST_CONTINUE let
// the run go on.
enum InstStatus : u32 {
  INST_OK = 1500,
  INST_SCRIPT_READ_ERROR = 1501,  // also a message
  INST_NO_SCRIPT = 1502,          // also a message
  INST_BAD_INTEGER = 1503,
  INST_BAD_VERSION = 1504,
  INST_STOP = 1507,       // the user stopped
  INST_CONTINUE = 1508,   // the command failed, and the user chose to go on
  INST_NO_MEMORY = 1509,  // also a message
  INST_ERROR = 1510,
  INST_FAILED = 1511,  // the message for bad parameters
};

// The button that ended a message box.
enum QmbResult : u32 { QMB_ABORT, QMB_CANCEL, QMB_IGNORE, QMB_NO, QMB_OK, QMB_RETRY, QMB_YES };
