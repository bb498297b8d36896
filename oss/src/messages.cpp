/*
 * Builds the message table as one run of bytes: the component code, the number of messages, a
 * directory of 16-bit offsets, and the entries with their number, length and text. message_segment
 * asks text_of for each number in turn, and text_of tries the individual texts first, then the
 * data manager's range, then the product ranges. Directory and entries grow in the same loop, so
 * the position in the directory follows from the number. A number without a text still gets an
 * entry, which keeps that rule intact.
 */
#include "messages.h"

#include <string>
#include <string_view>

namespace oss {
namespace {

// Three bytes without a closing zero; the two-byte count follows directly.
constexpr std::string_view kComponentCode = "KVX";

// The data manager's numbers; those without a text of their own get a general one.
constexpr u32 kFirstCdmMessage = 1450;
constexpr u32 kLastCdmMessage = 1499;

// The numbers that the product's other programs log. Each shows its location and every insert
// that it may be given, so that nothing a caller logs is lost.
struct ProductRange {
  u32 first;
  // Still belongs to the range.
  u32 last;
  std::string_view subject;
};

// The ranges do not overlap, so their order does not matter. A number in a gap, such as 1415, ends
// up with the bare E00.
constexpr ProductRange kProductRanges[] = {
    {1100, 1220, "Connection and group control"},
    {1400, 1414, "Video subsystem"},
    {1500, 1522, "Communications layer"},
    {1600, 1694, "Modem and port support"},
    {1700, 1730, "Modem and port support"},
    {1750, 1823, "Video support"},
    {1850, 1870, "Video support"},
    {2000, 2024, "Address dialling"},
    {2051, 2084, "Programming interface"},
    {2100, 2210, "Adapter support"},
    {2300, 2349, "Connection manager interface"},
    {2400, 2430, "Network transport support"},
};
// Begins with %2 because text_of has already placed %1 in front of the subject.
constexpr std::string_view kEveryInsert = ": %2 %3 %4 %5 %6 %7 %8 %9";

// A text is the type letter E, a two-digit category and the message, in which %1 is the location
// and %2 to %9 are the caller's inserts. Its closing CR LF is added below.
struct Message {
  u32 number;
  std::string_view text;
};

// The first match wins, so a number entered twice would show only its first text. A number must
// lie from 1000 to 2499, or message_segment will not ask for it.
constexpr Message kMessages[] = {
    {1001,
     "E01 An unexpected internal error has occurred.\r\n"
     "Suggested action: Restart the application, re-boot or power off your machine\r\n"
     "and if the error persists contact your local ZYN Service Representative\r\n"
     "quoting the following information."},
    {1002,
     "E02 File error.\r\n"
     "Suggested action: Ensure that the file given below is accessible by ORV\r\n"
     "(see program settings/work directory). If the file is accessible, contact\r\n"
     "your local ZYN service representative."},
    {1003,
     "E03 The system has run out of memory.\r\n"
     "Suggested action: Please free memory by closing another application and\r\n"
     "then retry."},
    {1004,
     "E04 The system has run out of internal system resources.\r\n"
     "Suggested action: Closing down other applications may free up the required\r\n"
     "resources."},
    {1005,
     "E05 ORV has encountered an error in a dependant sub-system.\r\n"
     "Suggested action: Check the sub-system is operating and configured"},
    {1006,
     "E06 ORV has encountered a hardware error in a dependant sub-system.\r\n"
     "Suggested action: Check the sub-system hardware is operating and configured"},
    {1007,
     "E07 ORV has encountered a configuration error.\r\n"
     "Suggested action: Check ORV configuration."},
    {1008, "E08"},
    {1009,
     "E09 File error. ORV could not create the file.\r\n"
     "Suggested action: Ensure that there is enough disk space."},
    {1010,
     "E10 Error reading the file.\r\n"
     "Suggested action: The file may have been corrupted, replace the file."},
    {1011,
     "E11 Error writing to the file.\r\n"
     "Suggested action: Free up some disk space and try the operation again."},

    {kCallFailed, "E01 %2 failed at %1 with return code %3."},
    {kUnexpectedSystemError,
     "E01 An unexpected error has occurred at %1. The OS/2 error code is: %2."},
    {kCannotStartServer, "E02 Cannot start KVXOSSP.EXE or find it in the ORV directory."},
    {1053, "E03 Insufficient Global Memory to allocate new Local Heap in %1."},
    {1054, "E03 Insufficient Memory to allocate new memory block in %1."},
    {kServerDoesNotAnswer,
     "E05 KVXOSSP.EXE, the server of this system, does not answer and does not end.\r\n"
     "Suggested action: If the server has been stopped, let it go on or end it."},

    {1450, "E01%1 -  Unexpected code path reached"},
    {1451, "E03%1 -  CDM can not allocate memory"},
    {1452, "E03%1 -  Out of memory, using smaller internal buffers"},
    {1460, "E03%1 -  No memory for heap file compaction type operation"},
    {1461, "E09%1 -  Error creating an empty heap file"},
    {1462, "E01%1 -  Bad magic number found in heap file"},
    {1463, "E10%1 -  Error reading heap file"},
    {1470, "E02%1 -  Can't open database %2"},
    {1471, "E01%1 -  Can't allocate space in STANDARD DSM file"},
    {1480, "E01%1 -  No KVX_CDM_DATABASES key in profile"},
    {1481, "E01%1 -  Unable to load DSM from dynamic link library"},
    {1482, "E01%1 -  Bad database index found in profile"},

    {2050, "E01(%1): INTERNAL ERROR. RC1=%2, RC2=%3, System Code=%4, Additional Text=[%5]"},
};

// The individual texts must be searched first: 1450 lies in the data manager's range too, and
// would otherwise lose its own text to the general one.
std::string text_of(u32 number) {
  for (const Message& message : kMessages) {
    if (message.number == number) return std::string(message.text);
  }
  if (number >= kFirstCdmMessage && number <= kLastCdmMessage) {
    // For example, 1453 gives "E01%1 -  Error code 1453".
    return "E01%1 -  Error code " + std::to_string(number);
  }
  for (const ProductRange& range : kProductRanges) {
    if (number < range.first || number > range.last) continue;
    // For example, 1503 gives "E01%1 -  Communications layer message 1503", followed by the eight
    // inserts.
    return "E01%1 -  " + std::string(range.subject) + " message " + std::to_string(number) +
           std::string(kEveryInsert);
  }
  return "E00";  // no text and no explanation: the entry shows only the number
}

// Stores the low byte first, so 1500 becomes DC 05 in hexadecimal. Higher bits are dropped, so an
// offset of 65536 or more would wrap and point to the wrong place; texts added to the table count
// towards that limit.
void append_u16(std::vector<u8>& bytes, std::size_t value) {
  bytes.push_back(static_cast<u8>(value));
  bytes.push_back(static_cast<u8>(value >> 8));
}

}  // namespace

std::vector<u8> message_segment() {
  std::vector<u8> segment(kComponentCode.begin(), kComponentCode.end());
  append_u16(segment, kMessageCount);
  // The first entry's offset: 3 bytes of code, 2 of count and 1500 times 2 of directory make 3005.
  const std::size_t directory_end = segment.size() + kMessageCount * sizeof(u16);

  std::vector<u8> entries;
  for (u32 number = kFirstMessage; number < kFirstMessage + kMessageCount; ++number) {
    // Taken before the entry is appended, so it is where the entry starts, counted from the
    // segment's beginning. Message 1000 starts at 3005 and takes 9 bytes, 4 for number and length
    // and 5 for E00 with CR LF, so message 1001 starts at 3014.
    append_u16(segment, directory_end + entries.size());
    const std::string text = text_of(number) + "\r\n";
    append_u16(entries, number);
    // The length includes the CR LF but not the four bytes in front of the text.
    append_u16(entries, text.size());
    entries.insert(entries.end(), text.begin(), text.end());
  }
  segment.insert(segment.end(), entries.begin(), entries.end());
  return segment;
}

}  // namespace oss
