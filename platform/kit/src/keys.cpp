/*
 * Reduces a Qt key event to a character byte and a virtual key, with 0 for whichever is lacking.
 * The parameter of WM_CHAR and the search for an accelerator both use these two conversions, so a
 * key means the same to a KeyDown handler as to an accelerator table.
 */
#include "keys.h"

#include "host/display.h"

namespace kit {
namespace {

struct VirtualKey {
  u32 id;  // Qt's
  u32 code;
};
constexpr VirtualKey kVirtualKeys[] = {
    {Qt::Key_Tab, VK_TAB},     {Qt::Key_Backtab, VK_BACKTAB}, {Qt::Key_Return, VK_NEWLINE},
    {Qt::Key_Enter, VK_ENTER}, {Qt::Key_Escape, VK_ESC},      {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},       {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},
};

u32 virtual_key(const QKeyEvent& key) {
  // Shift+Tab counts as a back tab whether Qt reports Key_Backtab or Key_Tab with Shift.
  if (key.key() == Qt::Key_Tab && key.modifiers().testFlag(Qt::ShiftModifier)) return VK_BACKTAB;
  const auto* found = find_resource<VirtualKey>(kVirtualKeys, key.key());
  return found == nullptr ? 0 : found->code;
}

u32 character(const QKeyEvent& key) {
  // A double-byte character gives two bytes and so 0, as does text that cannot be converted.
  const std::string typed = host::from_qstring(key.text()).value_or("");
  return typed.size() == 1 ? static_cast<u8>(typed[0]) : 0;
}

bool matches(const Accelerator& accelerator, const QKeyEvent& key) {
  const auto agrees = [&](u32 flag, Qt::KeyboardModifier modifier) {
    return ((accelerator.flags & flag) != 0) == key.modifiers().testFlag(modifier);
  };
  if (key.modifiers().testFlag(Qt::ControlModifier) || !agrees(AF_ALT, Qt::AltModifier)) {
    return false;
  }
  // Shift is part of a character.
  if ((accelerator.flags & AF_CHAR) != 0) return accelerator.key == character(key);
  // A back tab needs AF_SHIFT in its entry, since Shift is held when it arrives.
  return accelerator.key == virtual_key(key) && agrees(AF_SHIFT, Qt::ShiftModifier);
}

}  // namespace

MPARAM key_codes(const QKeyEvent& key) { return MPFROM2SHORT(character(key), virtual_key(key)); }

const Accelerator* find_accelerator(std::span<const Accelerator> table, const QKeyEvent& key) {
  for (const Accelerator& accelerator : table) {
    if (matches(accelerator, key)) return &accelerator;
  }
  return nullptr;
}

}  // namespace kit
