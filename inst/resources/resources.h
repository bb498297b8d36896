#pragma once

#include "kit/resources.h"

// The installer's strings, dialogs, accelerators and pictures.
const kit::Resources& installer_resources();

std::span<const StringResource> string_table();
std::span<const kit::DialogTemplate> dialog_table();

// A message box. Its text may hold %s once or twice.
struct Message {
  u32 id;
  u32 style;
  const char* text;
};
std::span<const Message> message_table();
