/*
 * Checks the machine settings, the code page conversions and the message lookup against files that
 * the tests write themselves. Each machine test writes machine.conf before its first query. The
 * message tests build a segment byte by byte with segment_of, and look_up passes it on together
 * with the name of a message file to fall back on.
 */
#include "cp/system.h"

#include <gmock/gmock.h>

#include <map>

#include "host/root.h"
#include "support/sandbox.h"

namespace {

using testing::ElementsAre;

u32 bus_type() {
  HFILE device = 0;
  const u32 parameters[] = {0};
  // A start value that no test expects, so an answer that was never written shows.
  u32 answer[] = {0xFFFF};
  EXPECT_EQ(DosOpen("TESTCFG$", &device), NO_ERROR);
  EXPECT_EQ(DosDevIOCtl(device, 0x80, 0x61, parameters, answer), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(DosDevIOCtl(device, 0x80, 0x60, parameters, answer), NO_ERROR);
  EXPECT_EQ(DosClose(device), NO_ERROR);
  EXPECT_EQ(DosDevIOCtl(device, 0x80, 0x60, parameters, answer), ERROR_INVALID_HANDLE);
  return answer[0];
}

TEST(Machine, FollowsItsConfigurationFile) {
  support::write_file(support::root() / "machine.conf",
                      "# Tokyo\r\n country=81\r\ncodepage = 932\nbus = MCA\nmouse = no");
  COUNTRYINFO country;
  ASSERT_EQ(DosQueryCtryInfo({}, &country), NO_ERROR);
  EXPECT_EQ(country.fsDateFmt, 2);
  u8 ranges[6];
  EXPECT_EQ(DosQueryDBCSEnv({}, ranges), NO_ERROR);
  EXPECT_THAT(ranges, ElementsAre(0x81, 0x9F, 0xE0, 0xFC, 0, 0));
  // The ranges end with a pair of zeros, which 4 bytes have no room for.
  EXPECT_EQ(DosQueryDBCSEnv({}, std::span(ranges, 4)), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(bus_type(), 1);
  EXPECT_FALSE(host::machine().mouse);
  // In this code page 0x95 0x5C is one character, although 0x5C alone is a backslash; the last
  // 0x95 lacks its second byte and turns into U+FFFD.
  EXPECT_EQ(host::to_utf8("\x95\x5C\\\x95"), "表\\\uFFFD");
}

TEST(Machine, KeepsItsDefaultsForSettingsThatMeanNothing) {
  support::write_file(support::root() / "machine.conf", "country = x\ncodepage = 7\nbus\n=\n");
  EXPECT_EQ(host::machine().country, 1);
  EXPECT_EQ(bus_type(), 0);
  EXPECT_FALSE(host::is_lead_byte(0x81));
  EXPECT_EQ(host::to_utf8("\x81\xC4"), "ü─");
  EXPECT_EQ(host::from_utf8("ü─"), "\x81\xC4");
  EXPECT_EQ(host::from_utf8("表"), std::nullopt);
  EXPECT_EQ(host::from_utf8("\xFF"), std::nullopt);
  EXPECT_EQ(DosBeep(36, 1), ERROR_INVALID_FREQUENCY);
}

std::string little_endian(std::size_t number) {
  return {static_cast<char>(number), static_cast<char>(number >> 8)};
}

std::string segment_of(const std::map<u16, std::string>& messages) {
  std::string index = "KVX" + little_endian(messages.size());
  // Taken before the offsets are appended: for two messages 5 + 2 * 2 = 9, so the first entry lies
  // at 9. If its text has 19 bytes, after 4 for number and length, the second lies at 32.
  const std::size_t start = index.size() + 2 * messages.size();
  std::string entries;
  for (const auto& [number, text] : messages) {
    index += little_endian(start + entries.size());
    entries += little_endian(number) + little_endian(text.size()) + text;
  }
  return index + entries;
}

using Lookup = std::pair<APIRET, std::string>;

Lookup look_up(const std::string& segment, u32 number, u32 limit = 100) {
  const std::vector<u8> bytes(segment.begin(), segment.end());
  const std::string_view inserts[] = {"%2", "two"};
  Lookup result;
  result.first = DosGetMessage(bytes, "KVXERR.MSG", number, inserts, limit, &result.second);
  return result;
}

TEST(Messages, ComeFromTheSegmentOrElseTheFileWithTheirInserts) {
  const std::string segment = segment_of({{1051, "E01 %1, %2, %3 100%"}, {1052, "?"}});
  support::write_file("kvxerr.msg", segment_of({{1051, "Eother"}, {7, "Ifrom the file"}}));
  // The leading E gives way to the prefix with the number. Inserts are not expanded again, so the
  // %2 put in for %1 stays, as do %3, which has no insert, and the lone % at the end.
  EXPECT_EQ(look_up(segment, 1051), Lookup(NO_ERROR, "KVX1051: 01 %2, two, %3 100%"));
  EXPECT_EQ(look_up(segment, 1051, 7), Lookup(ERROR_MR_MSG_TOO_LONG, "KVX1051"));
  EXPECT_EQ(look_up(segment, 7), Lookup(NO_ERROR, "from the file"));
  EXPECT_EQ(look_up(segment, 1052),
            Lookup(ERROR_MR_MID_NOT_FOUND, "Message 1052 was not found.\r\n"));
}

TEST(Messages, AreNotFoundInASegmentThatIsCutOff) {
  const std::string segment = segment_of({{9, "E01 text"}});
  // Covers each cut from 0 to 18 of the 19 bytes, through the header, the offset, the entry's head
  // and its text.
  for (std::size_t size = 0; size < segment.size(); ++size) {
    EXPECT_EQ(look_up(segment.substr(0, size), 9).first, ERROR_MR_MID_NOT_FOUND) << size;
  }
}

}  // namespace
