#include "small_file.h"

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
  explicit Loader(std::FILE* stream) : file_(stream, CDM_FILE_ERROR) {}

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

void append_head(std::string& content, std::string_view name, u32 number) {
  RecordHead head{.number = number};
  name.copy(head.name, sizeof head.name);
  content += bytes_of(head);
}

std::string content_of(const small_image& image) {
  std::string content(bytes_of(FileHead{kSmallMagic, image.keys.all().size()}));
  for (const small_key* key : image.keys.all()) {
    append_head(content, key->name, key->subkeys.all().size());
    for (const small_subkey* subkey : key->subkeys.all()) {
      append_head(content, subkey->name, subkey->length);
      content += subkey->value();
    }
  }
  return content;
}

Stream open(const char* path, const char* mode) {
  std::FILE* stream = nullptr;
  if (oss_fopen(&stream, path, mode) != OSS_RC_OK) fail(CDM_FILE_ERROR, "oss_fopen failed");
  return Stream(stream);
}

void store(const small_image& image, Stream stream) {
  File file(stream.get(), CDM_FILE_ERROR);
  file.all_or_nothing([&] { file.write(0, content_of(image)); });
  if (oss_fclose(stream.release()) != OSS_RC_OK) fail(CDM_FILE_ERROR, "oss_fclose failed");
}

void create(const small_image& image) {
  Stream stream = open(image.path, "w+b");
  ScopeExit remove_half_made([&] { oss_fremove(image.path); });
  store(image, std::move(stream));
  remove_half_made.dismiss();
}

// A failure leaves the pieces that were written whole.
void pad(File& file, u32 length) {
  std::string piece;
  while (piece.size() < kPaddingPiece) piece += kPadding;
  for (u32 end = file.size(); end < length; end += kPaddingPiece) {
    file.all_or_nothing([&] { file.write(end, std::string_view(piece).substr(0, length - end)); });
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
    File file(stream.get());
    if (length < image.committed_length || length < image.reserved_length) {
      file.cut(std::max(length, image.committed_length));
    } else {
      pad(file, length);
    }
  });
  return rc == CDM_OK;
}

void write_back(small_image& image) {
  store(image, open(image.path, "r+b"));
  image.committed_length = image.reserved_length;
  in_this_order();
  image.dirty = FALSE;
}

}  // namespace cdm
