#include "small_file.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "base/scope_exit.h"
#include "base/text.h"
#include "cp/files.h"
#include "file.h"

namespace cdm {
namespace {

constexpr u32 kSmallMagic = 0xC3F7E5A4;
constexpr std::string_view kPadding = "Padding ";
constexpr u32 kPaddingPiece = 1024;

struct FileHead {
  Le32 magic;
  Le32 key_count;
};

// Begins a key, with the number of its subkeys, and a subkey, with the length of its value.
struct RecordHead {
  char name[kSmallNameSize];
  Le32 number;
};

class Loader {
 public:
  explicit Loader(std::FILE* stream) : file_(stream, CDM_FILE_ERROR, File::Opener::kThisLibrary) {}

  void load(small_image& image) {
    if (next<Le32>() != kSmallMagic) fail(CDM_BAD_FILE, "bad magic number");
    const u32 count = next<Le32>();
    if (count > kSmallMaxKeys) fail(CDM_BAD_FILE, "bad key count");
    for (u32 i = 0; i < count; ++i) image.keys.append(load_key().release());
  }

 private:
  template <typename Record>
  Record next() {
    return file_.peek<Record>(std::exchange(position_, position_ + sizeof(Record)));
  }

  Owned<small_key> load_key() {
    const auto head = next<RecordHead>();
    if (head.number == 0 || head.number > kSmallMaxSubkeys) fail(CDM_BAD_FILE, "bad subkey count");
    Owned<small_key> key = make_key(text::in_field(head.name));
    if (!key) fail(CDM_NO_MEMORY, "out of memory");
    for (u32 i = 0; i < head.number; ++i) key->subkeys.append(load_subkey().release());
    return key;
  }

  Owned<small_subkey> load_subkey() {
    const auto head = next<RecordHead>();
    // Callers know a file that ends inside a value by this code.
    if (head.number > file_.size() - position_) fail(CDM_NO_MEMORY, "value cut short");
    Owned<small_subkey> subkey = make_subkey(text::in_field(head.name), head.number);
    if (!subkey) fail(CDM_NO_MEMORY, "out of memory");
    file_.read(position_, {subkey->data, subkey->length});
    position_ += subkey->length;
    return subkey;
  }

  File file_;
  u32 position_ = 0;
};

// Fills the head in place: one built apart and then copied would have its name read back before
// the stores of it had landed, which stalls the processor at every record. A record's name field
// is padded with NULs as the file's is, as records are made cleared and named once, so the field
// goes whole.
char* put_head(char* at, const char (&name)[kSmallNameSize + 1], u32 number) {
  std::memcpy(at, name, kSmallNameSize);
  const Le32 count(number);
  std::memcpy(at + kSmallNameSize, &count, sizeof count);
  return at + kSmallNameSize + sizeof count;
}

// The image as the file holds it, laid out in one piece so that it goes out in one write. The
// process keeps one buffer for the next write-back, unless it is large: a new one costs a page
// fault for every page that it fills. A thread that finds it in use takes one of its own.
class Content {
 public:
  explicit Content(const small_image& image)
      : kept_(kept().mutex, std::try_to_lock), buffer_(kept_ ? kept().bytes : own_) {
    // The image knows the length of its content, which spares a pass over the records, but the
    // records are counted again should they not fill it.
    if (!lay_out(image, image.reserved_length)) lay_out(image, size_in_file(image));
  }
  Content(const Content&) = delete;
  Content& operator=(const Content&) = delete;
  ~Content() {
    if (buffer_.capacity() > kLargestKept) std::string().swap(buffer_);
  }

  std::string_view bytes() const { return buffer_; }

 private:
  static constexpr std::size_t kLargestKept = 4 << 20;

  // False unless the records fill exactly that many bytes.
  bool lay_out(const small_image& image, std::size_t length) {
    buffer_.resize(length);
    char* at = buffer_.data();
    const char* const end = at + length;
    const auto room_for = [&](std::size_t size) {
      return static_cast<std::size_t>(end - at) >= size;
    };
    if (!room_for(sizeof(FileHead))) return false;
    at = std::copy_n(bytes_of(FileHead{kSmallMagic, image.keys.all().size()}).data(),
                     sizeof(FileHead), at);
    for (const small_key* key : image.keys.all()) {
      if (!room_for(sizeof(RecordHead))) return false;
      at = put_head(at, key->name, key->subkeys.all().size());
      for (const small_subkey* subkey : key->subkeys.all()) {
        if (!room_for(sizeof(RecordHead) + subkey->length)) return false;
        at = put_head(at, subkey->name, subkey->length);
        at += subkey->value().copy(at, subkey->length);
      }
    }
    return at == end;
  }

  struct Kept {
    std::mutex mutex;
    std::string bytes;
  };

  // Never destroyed, so that a write-back at the process's end still finds it.
  static Kept& kept() {
    static Kept* const buffer = new Kept;
    return *buffer;
  }

  std::unique_lock<std::mutex> kept_;
  std::string own_;
  std::string& buffer_;
};

Stream open(const char* path, const char* mode) {
  std::FILE* stream = nullptr;
  if (oss_fopen(&stream, path, mode) != OSS_RC_OK) fail(CDM_FILE_ERROR, "oss_fopen failed");
  return Stream(stream);
}

void close(Stream stream) {
  if (oss_fclose(stream.release()) != OSS_RC_OK) fail(CDM_FILE_ERROR, "oss_fclose failed");
}

// Writes the content at the start of the file. After a failure the file is as it was.
void store(std::string_view content, Stream stream) {
  File file(stream.get(), CDM_FILE_ERROR, File::Opener::kThisLibrary);
  file.all_or_nothing([&] { file.write(0, content); });
  close(std::move(stream));
}

// The file is as long as the content already, as each change reserved its room, so a write of it
// needs no disk space. What else could cut it short is the host's limit on the size of the files
// that the process writes, which would stop it before the content's last byte: so a content that
// would reach beyond it is refused before anything is written. The content then goes out in one
// write, without a copy of the bytes that it overwrites: a process killed before or after it leaves
// the old content or the new one. (The host may stop a write between pages when the process is
// killed in its midst, and the file then holds the new content's start over the old one's rest.)
void overwrite(std::string_view content, Stream stream) {
  File file(stream.get(), CDM_FILE_ERROR, File::Opener::kThisLibrary);
  if (file.size() < content.size()) return store(content, std::move(stream));
  if (std::cmp_greater(content.size(), cp::file_size_limit())) {
    fail(CDM_FILE_ERROR, "file size limit");
  }
  file.write(0, content);
  close(std::move(stream));
}

void create(const small_image& image) {
  Stream stream = open(image.path, "w+b");
  ScopeExit remove_half_made([&] { oss_fremove(image.path); });
  store(Content(image).bytes(), std::move(stream));
  remove_half_made.dismiss();
}

// Whole patterns, as many as a piece holds.
std::string_view padding_piece() {
  static const std::string piece = [] {
    std::string bytes;
    while (bytes.size() < kPaddingPiece) bytes += kPadding;
    return bytes;
  }();
  return piece;
}

// A failure leaves the pieces that were written whole.
void pad(File& file, u32 length) {
  const std::string_view piece = padding_piece();
  for (u32 end = file.size(); end < length; end += kPaddingPiece) {
    file.all_or_nothing([&] { file.write(end, piece.substr(0, length - end)); });
  }
}

}  // namespace

u32 size_in_file(const small_subkey& subkey) { return sizeof(RecordHead) + subkey.length; }

u32 size_in_file(const small_key& key) {
  u32 size = sizeof(RecordHead);
  for (const small_subkey* subkey : key.subkeys.all()) size += size_in_file(*subkey);
  return size;
}

u32 size_in_file(const small_image& image) {
  u32 size = sizeof(FileHead);
  for (const small_key* key : image.keys.all()) size += size_in_file(*key);
  return size;
}

std::string full_name_of(const char* path) {
  char name[sizeof small_image::full_name] = "";
  return DosQueryPathInfo(path, FIL_QUERYFULLNAME, name, sizeof name) == NO_ERROR ? name : "";
}

Owned<small_image> load_image(const char* path, std::string_view full_name) {
  if (path == nullptr) fail(CDM_FILE_ERROR, "null path");
  if (std::string_view(path).size() >= sizeof small_image::path) fail(CDM_FAILED, "path too long");
  Owned<small_image> image(allocate_record<small_image>().release());
  if (!image) fail(CDM_NO_MEMORY, "out of memory");
  text::copy(image->path, path);
  text::copy(image->full_name, full_name);

  std::FILE* opened = nullptr;
  const OSS_RC rc = oss_fopen(&opened, path, "r+b");
  const Stream stream(opened);
  if (rc == OSS_RC_OK) {
    Loader(stream.get()).load(*image);
  } else if (rc == OSS_RC_FILE_NOT_AVAILABLE) {
    create(*image);
  } else {
    fail(CDM_FILE_ERROR, "oss_fopen failed");
  }
  image->committed_length = image->reserved_length = size_in_file(*image);
  return image;
}

bool small_reserve(const small_image& image, u32 length) {
  const CDM_RC rc = kSmallLog.call("small_reserve", [&] {
    const Stream stream = open(image.path, "r+b");
    File file(stream.get(), CDM_FAILED, File::Opener::kThisLibrary);
    if (length < image.committed_length || length < image.reserved_length) {
      file.cut(std::max(length, image.committed_length));
    } else {
      pad(file, length);
    }
  });
  return rc == CDM_OK;
}

void write_back(small_image& image) {
  overwrite(Content(image).bytes(), open(image.path, "r+b"));
  image.committed_length = image.reserved_length;
  in_this_order();
  image.dirty = FALSE;
}

}  // namespace cdm
