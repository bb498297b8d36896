/*
 * Checks the SMALL module, which keeps a whole database as an image in shared memory and answers
 * from there. A change only pads the file to the size the image will need; the content goes out at
 * a flush, a redefinition or the last terminate. The helpers build the expected files byte by
 * byte, so sizes and damage can be stated exactly. Other tests limit disk, heap or file
 * descriptors, kill a process during the write, or alter the shared image directly.
 */
#include "../src/small_image.h"
#include "fixture.h"

namespace {

class Small : public testing::Test, public User {
 protected:
  Small() { use("SMALL"); }

  // The header is eight bytes: a four-byte mark and the number of keys, low byte first.
  static std::string file_with(u32 keys) { return "\xA4\xE5\xF7\xC3" + little_endian(keys, 4); }

  // An entry is 68 bytes: the name filled up with zeros to 64, then a number, which is the count
  // of subkeys for a key and the length of the value for a subkey.
  static std::string record(std::string name, u32 number) {
    name.resize(64);
    return name + little_endian(number, 4);
  }

  static std::string padding(std::size_t length) {
    std::string bytes;
    while (bytes.size() < length) bytes += "Padding ";
    return bytes.substr(0, length);
  }
};

TEST_F(Small, FileIsPaddedForAChangeAndWrittenAtTheFlush) {
  EXPECT_EQ(probe(CDM_KEYS), CDM_OK);
  EXPECT_EQ(read_file(kFile), file_with(0));
  write("k", "s", "0123456789");
  // The image needs 8 + 68 + 68 + 10 = 154 bytes and the file has 8, so 146 are added. The padding
  // claims the disk space at the change, so that the later flush does not run out of it.
  EXPECT_EQ(read_file(kFile), file_with(0) + padding(146));
  EXPECT_EQ(dsms_flush(), CDM_OK);
  const std::string written = file_with(1) + record("k", 1) + record("s", 10) + "0123456789";
  EXPECT_EQ(read_file(kFile), written);

  write("k", "t", std::string(3000, 't'));
  EXPECT_EQ(read_file(kFile), written + padding(3068));
  write("k", "t", "t");
  // The shorter value gives padding back: 68 + 1 bytes remain of 3,068.
  EXPECT_EQ(read_file(kFile), written + padding(69));
  remove("k");
  EXPECT_EQ(read_file(kFile), written) << "what was last written stays whole";
  EXPECT_EQ(terminate(), CDM_OK);
  // The image is down to its 8-byte header, which overwrites the start of the file. The old bytes
  // behind it stay, and the count of 0 keeps them from being read.
  EXPECT_EQ(read_file(kFile), file_with(0) + written.substr(8));
}

TEST_F(Small, LastNameTakesThePlaceOfADeletedOne) {
  for (const char* name : {"b", "a", "c"}) write(name, "s", "");
  for (const char* name : {"r", "t"}) write("a", name, "");
  EXPECT_THAT(names(), ElementsAre("b", "a", "c"));
  // The only subkey of b goes, and b with it, so c moves into the first place. In a, the last
  // subkey t then takes the place of s.
  remove("b", "s");
  remove("a", "s");
  use("SMALL");
  EXPECT_THAT(names(), ElementsAre("c", "a"));
  EXPECT_THAT(names("a"), ElementsAre("t", "r"));
}

TEST_F(Small, ChangeWithoutRoomIsRefusedBeforeTheImageIsTouched) {
  write("k", "s", "old");
  const Contents before = contents();
  const std::size_t size = read_file(kFile).size();
  const std::string value(1500, 'v');
  // The file has 147 bytes and the first write needs 1,644, so every limit tried is too small for
  // it, and more so for the other two, which also add entries. Padding grows in steps of 1,024
  // bytes, and a refused change may leave whole steps behind but no part of one.
  for (rlim_t room = size; room < size + value.size() - 3; room += 7) {
    const DiskLimit limit(room);
    ASSERT_EQ(write("k", "s", value), CDM_FAILED);
    ASSERT_EQ(write("k", "t", value), CDM_FAILED);
    ASSERT_EQ(write("l", "s", value), CDM_FAILED);
    ASSERT_EQ((read_file(kFile).size() - size) % 1024, 0);
  }
  // The temporary lives to the end of the full expression, so the heap is short during the write.
  EXPECT_EQ((HeapShortage(), write("k", "s", value + value)), CDM_FAILED);
  EXPECT_EQ(contents(), before);

  // With k these make 256 keys, the most an image holds.
  for (int i = 1; i < 256; ++i) ASSERT_EQ(write(std::to_string(i), "s", ""), CDM_OK);
  EXPECT_EQ(write("the 257th", "s", ""), CDM_FAILED);
}

TEST_F(Small, DamagedFilesAreAnsweredAndLeftAlone) {
  const std::string key = file_with(1) + record("k", 1);
  // A file that ends too early inside the header or an entry is CDM_FILE_ERROR, a wrong mark or a
  // count out of range is CDM_BAD_FILE, and a value shorter than its stated length is
  // CDM_NO_MEMORY. Keys may number up to 256 and the subkeys of a key 1 to 64. The mark is judged
  // before the count is read, so four wrong bytes are already a bad file.
  const std::pair<std::string, CDM_RC> cases[] = {
      {"", CDM_FILE_ERROR},
      {"text", CDM_BAD_FILE},
      {file_with(0).substr(0, 7), CDM_FILE_ERROR},
      {file_with(257), CDM_BAD_FILE},
      {key.substr(0, 40), CDM_FILE_ERROR},
      {key, CDM_FILE_ERROR},
      {file_with(1) + record("k", 0), CDM_BAD_FILE},
      {file_with(1) + record("k", 65), CDM_BAD_FILE},
      {key + record("s", 4) + "abc", CDM_NO_MEMORY},
      {key + record("s", 0xFFFFFFFF), CDM_NO_MEMORY},
  };
  for (const auto& [file, code] : cases) {
    write_file(kFile, file);
    EXPECT_EQ(probe(CDM_KEYS), code) << file.size();
    EXPECT_EQ(write("k", "s", "v"), code);
    EXPECT_EQ(read_file(kFile), file);
  }
}

TEST_F(Small, FileThatCannotBeOpenedIsNotEmptied) {
  const std::string file = file_with(1) + record("k", 1) + record("s", 1) + "v";
  write_file(kFile, file);
  rlimit old;
  getrlimit(RLIMIT_NOFILE, &old);
  // Only the soft limit drops to 0, so it can be raised again without privileges. It is restored
  // before the checks because read_file needs a descriptor too.
  const rlimit no_files{0, old.rlim_max};
  setrlimit(RLIMIT_NOFILE, &no_files);
  const CDM_RC rc = probe(CDM_KEYS);
  setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(rc, CDM_FILE_ERROR);
  EXPECT_EQ(read_file(kFile), file);
}

TEST_F(Small, ImageThatCannotBeWrittenBackIsKeptForLater) {
  ASSERT_EQ(oss_init(), OSS_RC_OK);  // keeps the shared heap alive
  write("k", "s", "old");
  dsms_flush();
  write("k", "s", "new value");
  const std::string before = read_file(kFile);
  {
    // One byte less than the image needs. A write that was simply started could replace all but
    // the last byte, so the flush has to fail before it touches the old content.
    const DiskLimit limit(before.size() - 1);
    EXPECT_EQ(dsms_flush(), CDM_FILE_ERROR);
    EXPECT_EQ(read_file(kFile), before);
  }

  std::filesystem::rename(kFile, "AWAY.DB");
  // The image holds the only copy of the new value, so the id cannot be given up or pointed
  // elsewhere until it has been written back. Another id is not held up by this.
  EXPECT_EQ(undefine(kDb), CDM_FILE_ERROR);
  EXPECT_EQ(define(kDb, dbinfo("OTHER.DB", "SMALL")), CDM_FILE_ERROR);
  EXPECT_EQ(define(kDb + 1, dbinfo("OTHER.DB", "SMALL")), CDM_OK);
  EXPECT_EQ(read(CDM_DATA, "k", "s"), "new value");
  const CDM_HANDLE old_handle = handle;
  EXPECT_EQ(terminate(), CDM_FILE_ERROR);
  EXPECT_EQ(cdm_terminate(old_handle), CDM_BAD_HANDLE) << "it has detached all the same";

  std::filesystem::rename("AWAY.DB", kFile);
  // The image outlived its last user, and this user's terminate writes it to the file that is back
  // in place.
  initialise();
  EXPECT_EQ(terminate(), CDM_OK);
  EXPECT_THAT(read_file(kFile), HasSubstr("new value"));
  oss_term();
}

TEST_F(Small, RedefinedIdDoesNotSeeTheOldImage) {
  write("k", "s", "value");
  EXPECT_EQ(define(kDb, dbinfo("OTHER.DB", "SMALL")), CDM_OK);
  EXPECT_THAT(names(), ElementsAre());
  EXPECT_THAT(read_file(kFile), HasSubstr("value"));
}

TEST_F(Small, IdsThatNameOneFileShareItsImage) {
  // Case does not count and dots are resolved, so both paths lead to the file of kDb. With an
  // image for each id, the one written back last would wipe out the keys of the others.
  const std::pair<u32, const char*> others[] = {{2, "c:\\test.db"}, {3, "C:\\DIR\\..\\.\\Test.db"}};
  write("7", "s", "");
  for (const auto& [id, path] : others) {
    define(id, dbinfo(path, "SMALL"));
    EXPECT_EQ(cdm_write(handle, id, std::to_string(id).c_str(), "s", "", 0), CDM_OK);
  }
  EXPECT_THAT(names(), ElementsAre("7", "2", "3"));
  // Moving id 2 away must leave the image to the ids that still use it.
  EXPECT_EQ(define(2, dbinfo("OTHER.DB", "SMALL")), CDM_OK);
  EXPECT_EQ(cdm_write(handle, 3, "3", "t", "", 0), CDM_OK);

  EXPECT_EQ(terminate(), CDM_OK);
  initialise();
  EXPECT_THAT(names(), ElementsAre("7", "2", "3"));
  EXPECT_THAT(names("3"), ElementsAre("s", "t"));
}

PIECE(writes_back_when_told) {
  const User user;
  parent.send();
  parent.receive();
  EXPECT_EQ(dsms_flush(), CDM_OK);
  parent.send();
}

// The image goes out in one write, so a process killed before any of its writes leaves the old
// content whole.
TEST_F(Small, WriteBackKilledBeforeAnyOfItsWritesLeavesTheOldFile) {
  for (int i = 0; i < 100; ++i) write(std::to_string(i % 40), std::to_string(i), "old");
  ASSERT_EQ(dsms_flush(), CDM_OK);
  const std::string old = read_file(kFile);
  for (int i = 0; i < 100; i += 3) write(std::to_string(i % 40), std::to_string(i), "new!");
  // This also takes the file back to its old size. The 34 longer values add 34 bytes and key 7
  // with its three subkeys frees 282, so no padding is left and the file can be compared with the
  // old one byte for byte.
  remove("7");

  const std::vector<std::string> files = files_before_each_write(writes_back_when_told, 0);
  EXPECT_FALSE(files.empty());
  for (const std::string& file : files) EXPECT_EQ(file, old);
  EXPECT_THAT(read_file(kFile), HasSubstr("new!"));
}

TEST_F(Small, RemovalLeftHalfDoneByADeadProcessIsCompleted) {
  for (const char* name : {"a", "b", "c"}) write(name, "s", name);
  cdm::small_image& image = *global_data().small_images[kDb];
  // Sets up a removal of a that stopped after the last key was copied over it and before the count
  // went down: the keys read c, b, c. The next use must drop the second c.
  image.changing = true;
  *image.keys.find("a") = *image.keys.find("c");

  use("SMALL");
  EXPECT_THAT(names(), ElementsAre("c", "b"));
}

}  // namespace
