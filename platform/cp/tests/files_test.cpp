/*
 * Checks streams, file calls and copying against real files in the current folder. Files are made
 * or read directly through the host's names, and the layer is called with paths in other case and
 * with backslashes, so that both views of a file can be compared. Child processes hold files open
 * or stop halfway through a replacement, and a file size limit stands in for a full disk.
 */
#include "cp/files.h"

#include <gmock/gmock.h>

#include "host/replacement.h"
#include "support/file_size_limit.h"
#include "support/process.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;
using support::write_file;

using Stream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A failed open gives a null stream, for which the deleter is not called.
Stream opened(const char* path, const char* mode) {
  std::FILE* stream = nullptr;
  EXPECT_EQ(cp::open_stream(path, mode, &stream), NO_ERROR) << path;
  return {stream, std::fclose};
}

// Counts everything in the folder, so a leftover temporary file or a second spelling of a name
// shows up.
auto entries_in(const fs::path& folder) {
  return std::distance(fs::directory_iterator(folder), {});
}

TEST(Streams, TextModeTranslatesLineEndsAndKeepsTruePositions) {
  write_file("Text", "something longer than the new text");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the next open.
  std::fputs("one\n", opened("TEXT", "w").get());
  const Stream stream = opened("text", "a+");
  // Positions count bytes in the file: "one\n" is stored as "one\r\n", which is 5.
  EXPECT_EQ(std::ftell(stream.get()), 5);
  std::fputs("a\rb\n\r", stream.get());
  // A line feed gains a carriage return, while lone carriage returns stay as they are. The stream
  // is still open, so the text must reach the file without a close.
  EXPECT_EQ(read_file("Text"), "one\r\na\rb\r\n\r");

  std::rewind(stream.get());
  char line[20] = "";
  EXPECT_STREQ(std::fgets(line, sizeof line, stream.get()), "one\n");
  EXPECT_EQ(std::ftell(stream.get()), 5);
  EXPECT_EQ(std::string(line, std::fread(line, 1, sizeof line, stream.get())), "a\rb\n\r");

  EXPECT_EQ(cp::set_stream_length(stream.get(), 3), 0);
  EXPECT_EQ(read_file("Text"), "one");
  // The file has 3 bytes, and "two" would take it to 6, past the limit of 4.
  const support::FileSizeLimit full_disk(4);
  EXPECT_EQ(std::fputs("two", stream.get()), EOF);
}

TEST(Streams, LengthCountsWhatIsStillBuffered) {
  Stream stream = opened("Data", "wb");
  std::fputs("a\nbcdef", stream.get());
  EXPECT_EQ(cp::stream_length(stream.get()), 7);
  EXPECT_EQ(cp::set_stream_length(stream.get(), 3), 0);
  stream.reset();
  EXPECT_EQ(read_file("Data"), "a\nb");
  // A stream opened for reading cannot change the length.
  EXPECT_EQ(cp::set_stream_length(opened("DATA", "rb").get(), 0), -1);
}

TEST(Streams, FailuresAreToldApart) {
  write_file("DIR/LOCKED", "kept");
  fs::permissions("DIR/LOCKED", fs::perms::owner_read);
  const std::tuple<const char*, const char*, APIRET> cases[] = {
      {"MISSING", "r+b", ERROR_FILE_NOT_FOUND}, {"MISSING\\FILE", "wb", ERROR_PATH_NOT_FOUND},
      {"DIR", "rb", ERROR_ACCESS_DENIED},       {"DIR\\LOCKED", "wb", ERROR_ACCESS_DENIED},
      {"FILE", "wr", ERROR_INVALID_PARAMETER},
  };
  for (const auto& [path, mode, expected] : cases) {
    // Starts as a valid stream to show that a failure sets it to null.
    std::FILE* stream = stdin;
    EXPECT_EQ(cp::open_stream(path, mode, &stream), expected) << path;
    // The host reports ENOENT for a missing folder as well, but callers that look at errno must
    // see it for a missing file alone.
    EXPECT_EQ(errno == ENOENT, expected == ERROR_FILE_NOT_FOUND) << path;
    EXPECT_EQ(stream, nullptr);
  }
  EXPECT_EQ(read_file("DIR/LOCKED"), "kept");
}

// With two names that differ only in case, an exact match wins: "Dir\\twin" opens Dir/twin. "Twin"
// matches neither exactly and goes to TWIN, also when writing, instead of making a third file.
TEST(Streams, OpenTheFileThatThePathNamesInAnyCase) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Dir\\twin", "r+b", "Dir/twin"}, {"DIR\\TWIN", "r+b", "Dir/TWIN"},
      {"dir\\Twin", "r+", "Dir/TWIN"},  {"Dir\\Twin", "wb", "Dir/TWIN"},
      {"Dir\\Twin", "ab", "Dir/TWIN"},  {"dir\\New", "w+b", "Dir/New"},
  };
  for (const auto& [path, mode, written] : cases) {
    write_file("Dir/twin", "");
    write_file("Dir/TWIN", "");
    std::fputs("x", opened(path, mode).get());
    EXPECT_EQ(read_file(written), "x") << path << ' ' << mode;
    // The two twins, and a third entry only where a new name was asked for.
    EXPECT_EQ(entries_in("Dir"), std::string_view(written) == "Dir/New" ? 3 : 2) << path;
    fs::remove_all("Dir");
  }
}

TEST(Files, AreMadeAndDeletedUnderOneNameInAnyCase) {
  EXPECT_EQ(DosCreateDir("C:\\Dir"), NO_ERROR);
  EXPECT_EQ(DosCreateDir("DIR"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosCreateDir("A\\B"), ERROR_PATH_NOT_FOUND);
  FILESTATUS3 status;
  EXPECT_EQ(DosQueryPathInfo("c:\\dir\\", &status), NO_ERROR);
  EXPECT_EQ(status.attrFile, FILE_DIRECTORY);
  write_file("DIR/SIZED", "abc");
  EXPECT_EQ(DosQueryPathInfo("dir\\sized", &status), NO_ERROR);
  EXPECT_EQ(status.cbFile, 3);
  EXPECT_EQ(status.attrFile, 0);

  Stream stream = opened("dir\\File", "wb");
  // The file is still open in this very process, and that is enough to refuse.
  EXPECT_EQ(DosDelete("DIR\\FILE"), ERROR_SHARING_VIOLATION);
  stream.reset();
  EXPECT_EQ(DosDelete("DIR\\FILE"), NO_ERROR);
  EXPECT_EQ(DosDelete("DIR\\FILE"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosDelete("DIR"), ERROR_ACCESS_DENIED);

  FSALLOCATE space;
  // Drives count from 1 for A, so 3 is C and 4 is D.
  EXPECT_EQ(DosQueryFSInfo(3, &space), NO_ERROR);
  // Widening the first factor makes the whole product 64 bits wide; free space beyond 4 GB would
  // not fit in 32.
  EXPECT_THAT(u64{space.cSectorUnit} * space.cUnitAvail * space.cbSector,
              testing::AllOf(testing::Gt(0), testing::Le(fs::space(".").capacity)));
  EXPECT_EQ(DosQueryFSInfo(4, &space), ERROR_INVALID_DRIVE);
}

TEST(Copy, KeepsTheRunBitAndTheTimeButNotWriteProtection) {
  write_file("SOURCE", "program");
  fs::permissions("SOURCE", fs::perms::owner_read | fs::perms::owner_exec);
  // An old time cannot match that of a fresh copy by chance.
  fs::last_write_time("SOURCE", fs::last_write_time("SOURCE") - std::chrono::hours(100));
  write_file("TO/Old", "a longer old file");
  EXPECT_EQ(DosCopy("source", "to\\OLD", 0), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosCopy("source", "to\\OLD", DCPY_EXISTING), NO_ERROR);
  EXPECT_EQ(DosCopy("source", "to\\New", 0), NO_ERROR);

  // The old file kept its spelling, and nothing temporary stayed behind.
  EXPECT_EQ(entries_in("TO"), 2);
  for (const char* copy : {"TO/Old", "TO/New"}) {
    EXPECT_EQ(read_file(copy), "program");
    EXPECT_EQ(fs::last_write_time(copy), fs::last_write_time("SOURCE"));
    // The source lacks the write bit, yet its copies have it, along with the run bit.
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::owner_all, fs::perms::owner_all);
  }
}

PIECE(holds_target_open) {
  const Stream stream = opened("TO\\TARGET", "rb");
  parent.send();
  // Waits with the file open until the parent kills this process.
  parent.receive();
}

TEST(Copy, ThatFailsLeavesTheOldTargetWhole) {
  write_file("SOURCE", std::string(100'000, 'n'));
  write_file("TO/TARGET", "old");
  EXPECT_EQ(DosCopy("MISSING", "TO\\TARGET", DCPY_EXISTING), ERROR_FILE_NOT_FOUND);
  // Source and target are one file under two spellings.
  EXPECT_EQ(DosCopy("TO\\TARGET", "to\\target", DCPY_EXISTING), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(DosCopy("SOURCE", "TO", DCPY_EXISTING), ERROR_ACCESS_DENIED);

  support::Process user(holds_target_open);
  user.receive();
  EXPECT_EQ(DosCopy("SOURCE", "TO\\TARGET", DCPY_EXISTING), ERROR_SHARING_VIOLATION);
  user.kill();
  {
    // The source has 100,000 bytes, so the copy fails about halfway, after data has been written.
    const support::FileSizeLimit full_disk(50'000);
    EXPECT_EQ(DosCopy("SOURCE", "TO\\TARGET", DCPY_EXISTING), ERROR_DISK_FULL);
    EXPECT_EQ(DosCopy("SOURCE", "TO\\NEW", DCPY_EXISTING), ERROR_DISK_FULL);
  }
  fs::permissions("TO/TARGET", fs::perms::owner_read);
  EXPECT_EQ(DosCopy("SOURCE", "TO\\TARGET", DCPY_EXISTING), ERROR_ACCESS_DENIED);

  // Checked once after all the failures: none changed the target, and none left a part of NEW or a
  // temporary file.
  EXPECT_EQ(read_file("TO/TARGET"), "old");
  EXPECT_EQ(entries_in("TO"), 1);
}

// Stops with half of the new content written and nothing put in place of the target.
PIECE(begins_replacement) {
  host::Replacement output("TO/TARGET");
  EXPECT_EQ(output.open(), NO_ERROR);
  EXPECT_EQ(output.write("half"), NO_ERROR);
  parent.send();
  parent.receive();
}

TEST(Copy, ThatIsKilledDoesNotHinderTheNext) {
  write_file("SOURCE", "new");
  write_file("TO/TARGET", "old");
  support::Process writer(begins_replacement);
  writer.receive();
  // While the writer lives its unfinished output bars another copy; once it is dead, what it left
  // must not.
  EXPECT_EQ(DosCopy("SOURCE", "TO\\TARGET", DCPY_EXISTING), ERROR_SHARING_VIOLATION);
  writer.kill();
  EXPECT_EQ(read_file("TO/TARGET"), "old");
  EXPECT_EQ(DosCopy("SOURCE", "TO\\TARGET", DCPY_EXISTING), NO_ERROR);
}

}  // namespace
