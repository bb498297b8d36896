/*
 * Reads a zip file through libarchive, one entry at a time. After open, each call of next moves to
 * the following entry, and extract then streams that entry's content into a replacement file. The
 * results of libarchive become the system's error codes on the way.
 */
#include "packed_file.h"

#include <archive.h>
#include <archive_entry.h>

#include <vector>

#include "cp/files.h"
#include "host/root.h"

namespace unpack {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// Links and devices become kOther, which the unpacker refuses.
Entry::Kind kind_of(archive_entry* header) {
  switch (archive_entry_filetype(header)) {
    case AE_IFREG: return Entry::Kind::kFile;
    case AE_IFDIR: return Entry::Kind::kDirectory;
    default: return Entry::Kind::kOther;
  }
}

}  // namespace

void PackedFile::Closer::operator()(std::FILE* stream) const { std::fclose(stream); }

// reader_ is declared after stream_ and so is destroyed first, while the descriptor it reads from
// is still open.
void PackedFile::Closer::operator()(archive* reader) const { archive_read_free(reader); }

APIRET PackedFile::open(const std::string& drive_path) {
  std::FILE* stream = nullptr;
  if (const APIRET rc = cp::open_stream(drive_path.c_str(), "rb", &stream)) return rc;
  stream_.reset(stream);
  reader_.reset(archive_read_new());
  if (!reader_) return ERROR_NOT_ENOUGH_MEMORY;

  // Only the table at the file's end tells links from files, and shows that nothing is cut off.
  archive_read_support_format_zip_seekable(reader_.get());
  // For names that are not marked as UTF-8.
  const std::string code_page = "CP" + std::to_string(host::machine().code_page);
  // Code page 850, for example, gives "CP850".
  archive_read_set_format_option(reader_.get(), "zip", "hdrcharset", code_page.c_str());
  const int opened = archive_read_open_fd(reader_.get(), fileno(stream), kBlockSize);
  return opened == ARCHIVE_OK ? NO_ERROR : ERROR_BAD_FORMAT;
}

APIRET PackedFile::next(Entry* entry) {
  archive_entry* header = nullptr;
  const int result = archive_read_next_header(reader_.get(), &header);
  if (result == ARCHIVE_EOF) return ERROR_NO_MORE_FILES;
  // A mere warning counts as damage too. The name is null when it cannot be converted.
  if (result != ARCHIVE_OK || archive_entry_pathname(header) == nullptr) return ERROR_BAD_FORMAT;
  *entry = {.kind = kind_of(header),
            .name = archive_entry_pathname(header),
            .runnable = (archive_entry_perm(header) & S_IXUSR) != 0,
            .changed = {archive_entry_mtime(header), archive_entry_mtime_nsec(header)}};
  return NO_ERROR;
}

// Blocks are written before the checksum at the end is compared, so the output may be committed
// only after NO_ERROR.
APIRET PackedFile::extract(const host::Replacement& output) {
  std::vector<char> block(kBlockSize);
  while (true) {
    const la_ssize_t size = archive_read_data(reader_.get(), block.data(), block.size());
    if (size <= 0) return size == 0 ? NO_ERROR : ERROR_BAD_FORMAT;
    if (const APIRET rc = output.write({block.data(), static_cast<std::size_t>(size)})) return rc;
  }
}

}  // namespace unpack
