// How the layer talks to its agent, the program that renders print jobs and serves the clipboard.
//
// Both need a Qt application. A process has only one, bound to one thread and one display, and it
// belongs to the program's windows; and the host's clipboard holds data only while their owner
// runs.
//
// The agent takes a request as its argument, reads the standard input, answers on the standard
// output, and ends with 0 when it has done the work.
#pragma once

#include "base/types.h"

namespace pm::agent {

constexpr const char* kProgram = "PLATAGT.EXE";

// Reads the line "WIDTH HEIGHT TITLE", then a line "X Y TEXT" for each run of text and an empty
// line between pages. Numbers are in pels, from the lower left corner inside the margins; texts are
// in UTF-8. Answers with the PDF.
constexpr const char* kRender = "render";

constexpr i32 kPelsPerInch = 300;
constexpr i32 kMargin = kPelsPerInch / 2;
constexpr i32 kCellWidth = kPelsPerInch / 10;
constexpr i32 kCellHeight = kPelsPerInch / 6;

// Answers with one byte for each format that the clipboard offers, in ascending order.
constexpr const char* kListFormats = "list-formats";
constexpr const char* kEmpty = "empty";

// These leave a process that offers the data until they are replaced or the display goes.
constexpr const char* kOfferText = "offer-text";      // reads UTF-8
constexpr const char* kOfferBitmap = "offer-bitmap";  // reads a binary PPM image

}  // namespace pm::agent
