// The plain tables in which a program keeps its texts and pictures.
#pragma once

#include <algorithm>
#include <span>

#include "base/types.h"

struct StringResource {
  u32 id;
  const char* text;
};

struct ImageResource {
  u32 id;
  std::span<const u8> png;
};

// The entry of a table that has the id, or null.
template <typename Resource>
const Resource* find_resource(std::span<const Resource> table, u32 id) {
  const auto found = std::find_if(table.begin(), table.end(),
                                  [id](const Resource& each) { return each.id == id; });
  return found == table.end() ? nullptr : &*found;
}
