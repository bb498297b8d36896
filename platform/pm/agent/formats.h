#pragma once

#include <QMimeData>
#include <string>

#include "pm/clipboard.h"

namespace pm::agent {

// The answer to kListFormats.
inline std::string formats_in(const QMimeData& offered) {
  std::string formats;
  if (offered.hasFormat("text/plain")) formats += char{CF_TEXT};
  if (offered.hasImage()) formats += char{CF_BITMAP};
  return formats;
}

}  // namespace pm::agent
