// The tables from which a program's strings, dialogs, accelerators and pictures are made.
#pragma once

#include <span>
#include <string>

#include "kit/geometry.h"
#include "pm/resources.h"

namespace kit {

enum class ItemKind { kText, kFrame, kButton, kEntryField, kMultiLineEdit, kListBox };

// Styles of a control.
enum : u32 {
  DT_CENTER = 0x0001,
  DT_WORDBREAK = 0x0002,
  LS_MULTIPLESEL = 0x0004,
  LS_HORZSCROLL = 0x0008,
  BS_DEFAULT = 0x0400,         // Enter presses it; in a dialog it follows the focus among buttons
  BS_NOPOINTERFOCUS = 0x0800,  // a click does not give it the focus
  WS_GROUP = 0x10000,          // it starts a group, inside which the arrow keys move
  WS_TABSTOP = 0x20000,        // Tab visits it
  WS_HIDDEN = 0x40000,
};

// Positions and sizes in templates are dialog units, which scale with the font. A ~ in a text marks
// the next character as its mnemonic. Tab visits the items with WS_TABSTOP, in their order.
struct DialogItem {
  u32 id;
  ItemKind kind;
  Point position;
  Dimension size;
  const char* text = "";
  u32 style = 0;
};

struct DialogTemplate {
  u32 id;
  const char* caption;
  Point position;  // from the owner's corner
  Dimension size;
  std::span<const DialogItem> items;
};

// Virtual keys.
enum : u32 {
  VK_TAB = 0x06,
  VK_BACKTAB = 0x07,
  VK_NEWLINE = 0x08,  // the main Enter key
  VK_ESC = 0x0F,
  VK_LEFT = 0x15,
  VK_UP = 0x16,
  VK_RIGHT = 0x17,
  VK_DOWN = 0x18,
  VK_ENTER = 0x1E,  // that of the keypad
};

enum : u32 { AF_CHAR = 0x01, AF_VIRTUALKEY = 0x02, AF_SHIFT = 0x08, AF_ALT = 0x20 };

struct Accelerator {
  u32 key;  // a character or a virtual key, as the flags say
  u32 flags;
  u32 command;
};

struct AcceleratorTable {
  u32 id;
  std::span<const Accelerator> keys;
};

struct Resources {
  std::span<const StringResource> strings;
  std::span<const DialogTemplate> dialogs;
  std::span<const AcceleratorTable> accelerators;
  std::span<const ImageResource> images;
};

// A string of the application's table, cut to `limit` characters; empty when there is none.
std::string ResString(u32 id, std::size_t limit = 511);

// An image of the application's table.
class Bitmap {
 public:
  explicit Bitmap(u32 id);
  Dimension GetSize() const;
  const ImageResource* resource() const { return resource_; }

 private:
  const ImageResource* resource_;
};

}  // namespace kit
