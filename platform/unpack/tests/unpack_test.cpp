/*
 * Runs the UNPACK program on zip files that the tests pack themselves, and compares its exit code
 * and what it leaves on disk. pack builds the archive with libarchive, including names and links
 * that an ordinary packer would not write, and unpack starts the program with drive paths. The
 * tests cover a plain run, refused names, links already in the destination, and failures halfway,
 * after which the old files must be whole.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <clocale>

#include "cp/files.h"
#include "cp/programs.h"
#include "support/file_size_limit.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;
using support::write_file;

constexpr time_t kPackingTime = 762'876'430;

struct Packed {
  std::string name;
  std::string content;  // of a link, its target
  mode_t mode = S_IFREG | 0644;
};

void pack(const fs::path& path, const std::vector<Packed>& entries) {
  // libarchive converts names by the locale, which the names outside ASCII need.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  archive* zip = archive_write_new();
  archive_write_set_format_zip(zip);
  // Without compression the content stands in the archive byte for byte, so a test can damage it
  // at a known place.
  archive_write_zip_set_compression_store(zip);
  ASSERT_EQ(archive_write_open_filename(zip, path.c_str()), ARCHIVE_OK);
  for (const auto& [name, content, mode] : entries) {
    archive_entry* header = archive_entry_new();
    archive_entry_set_pathname(header, name.c_str());
    archive_entry_set_mode(header, mode);
    archive_entry_set_mtime(header, kPackingTime, 0);
    if (S_ISLNK(mode)) archive_entry_set_symlink(header, content.c_str());
    if (S_ISREG(mode)) archive_entry_set_size(header, static_cast<i64>(content.size()));
    EXPECT_EQ(archive_write_header(zip, header), ARCHIVE_OK);
    if (S_ISREG(mode)) archive_write_data(zip, content.data(), content.size());
    archive_entry_free(header);
  }
  archive_write_free(zip);
}

u32 unpack(const std::string& source = "c:\\files.zip", const std::string& to = "C:\\TO\\") {
  u32 result = 0;
  EXPECT_EQ(cp::run_program("UNPACK", {source, to}, &result), NO_ERROR);
  return result;
}

TEST(Unpack, WritesFilesWithTheirRunBitAndTimeOverNamesInAnyCase) {
  // A shell would take this name apart, so it shows that the arguments arrive as they are.
  const fs::path to = "a \"b\" & $(c);";
  write_file(to / "Sub/Über.txt", "old");
  // The entry "./" names the destination itself and makes nothing.
  pack("FILES.ZIP", {{"./", "", S_IFDIR | 0755},
                     {"SUB/üBER.TXT", "new"},
                     {"bin/deep/RUN.EXE", "program", S_IFREG | 0555},
                     {"empty/", "", S_IFDIR | 0755}});

  ASSERT_EQ(unpack("c:\\files.zip", "C:\\" + to.native()), NO_ERROR);
  EXPECT_EQ(read_file(to / "Sub/Über.txt"), "new");
  // The file went into the existing "Sub", found without regard to case.
  EXPECT_FALSE(fs::exists(to / "SUB"));
  EXPECT_TRUE(fs::is_directory(to / "empty"));
  struct stat status;
  ASSERT_EQ(stat((to / "bin/deep/RUN.EXE").c_str(), &status), 0);
  // The entry's mode is 0555, yet the owner may also write the unpacked file.
  EXPECT_EQ(status.st_mode & S_IRWXU, S_IRWXU);
  EXPECT_EQ(status.st_mtime, kPackingTime);
}

TEST(Unpack, WritesNothingOfAFileThatLeadsOutside) {
  fs::create_directory("TO");
  // Backslashes count as separators too, so "a/..\..\OUT" is refused like "a/../../OUT". The link
  // is refused for its kind, whatever its name.
  const Packed hostile[] = {
      {"../OUT"}, {"a/../../OUT"}, {"a/..\\..\\OUT"}, {"/OUT"},
      {"\\OUT"},  {"C:OUT"},       {"C:\\OUT"},       {"link", "..", S_IFLNK | 0777}};
  for (const Packed& entry : hostile) {
    // The harmless entry comes first and would be on disk if names were checked only as they are
    // written.
    pack("FILES.ZIP", {{"harmless"}, entry});
    EXPECT_EQ(unpack(), ERROR_ACCESS_DENIED) << entry.name;
    EXPECT_TRUE(fs::is_empty("TO")) << entry.name;
    EXPECT_FALSE(fs::exists("OUT")) << entry.name;
  }
}

TEST(Unpack, WritesNothingOfAFileWithANameThatCannotBeMade) {
  fs::create_directory("TO");
  std::string umlauts;
  // Each takes two bytes in UTF-8, so 128 of them make 256, one more than the host's limit of 255.
  for (int i = 0; i < 128; ++i) umlauts += "\u00dc";  // one byte each in the code page
  // The long path has names of 200 and 52 bytes, each short enough alone. With two backslashes and
  // the six bytes of the destination it comes to 260.
  const std::pair<std::string, u32> refused[] = {
      {"bad*name.txt", ERROR_INVALID_NAME},
      {"what?", ERROR_INVALID_NAME},
      {"tab\tname", ERROR_INVALID_NAME},
      {"\u65e5\u672c", ERROR_INVALID_NAME},  // not in code page 850
      {std::string(200, 'x') + "/" + std::string(52, 'y'), ERROR_FILENAME_EXCED_RANGE},
      {umlauts, ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto& [name, rc] : refused) {
    pack("FILES.ZIP", {{"a/b/ok.txt"}, {"good.txt"}, {name}});
    EXPECT_EQ(unpack(), rc) << name;
    EXPECT_TRUE(fs::is_empty("TO")) << name;
  }
}

// The names in the archive are harmless here; only the links on disk lead outside.
TEST(Unpack, DoesNotFollowLinksInTheDestination) {
  write_file("OUT/FILE", "outside");
  fs::create_directory("TO");
  fs::create_symlink("../OUT", "TO/DIR");
  fs::create_symlink("../OUT/FILE", "TO/FILE");
  pack("FILES.ZIP", {{"FILE", "new"}, {"DIR/FILE", "new"}});
  EXPECT_EQ(unpack(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(read_file("OUT/FILE"), "outside");
}

TEST(Unpack, ReportsEachFailureAndLeavesTheOldFileWhole) {
  write_file("TO/FILE", "old");
  // No archive has been packed yet.
  EXPECT_EQ(unpack(), ERROR_FILE_NOT_FOUND);
  pack("FILES.ZIP", {{"file", std::string(100'000, 'n')}});
  EXPECT_EQ(unpack("FILES.ZIP", "C:\\MISSING"), ERROR_PATH_NOT_FOUND);

  std::FILE* in_use = nullptr;
  ASSERT_EQ(cp::open_stream("TO\\FILE", "rb", &in_use), NO_ERROR);
  EXPECT_EQ(unpack(), ERROR_SHARING_VIOLATION);
  std::fclose(in_use);
  {
    // The new content is twice the limit, so writing stops partway.
    const support::FileSizeLimit full_disk(50'000);
    EXPECT_EQ(unpack(), ERROR_DISK_FULL);
  }

  const std::string whole = read_file("FILES.ZIP");
  // Byte 90,000 lies within the stored content, so the headers stay intact and only the checksum
  // can tell.
  const std::string altered = std::string(whole).replace(90'000, 1, "x");
  // The cut archive lacks the table at its end, and the last two are no zip files at all.
  for (const std::string& damaged :
       {altered, whole.substr(0, 90'000), std::string("text"), std::string()}) {
    write_file("FILES.ZIP", damaged);
    EXPECT_EQ(unpack(), ERROR_BAD_FORMAT) << damaged.size();
  }
  EXPECT_EQ(read_file("TO/FILE"), "old");
  // A single entry shows that the failed runs left no partly written file beside the old one.
  EXPECT_EQ(std::distance(fs::directory_iterator("TO"), {}), 1);
}

}  // namespace
