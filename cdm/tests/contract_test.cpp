// What both built-in storage modules must do alike.

#include <random>

#include "fixture.h"

namespace {

// Construction starts a user and defines kDb with the module that the parameter names, so a test
// body begins with an empty database of that module. The User base is built before the body of the
// constructor runs, which gives use() its handle.
class EitherModule : public testing::TestWithParam<std::string>, public User {
 protected:
  EitherModule() { use(GetParam()); }
  bool standard() const { return GetParam() == "STANDARD"; }
};

INSTANTIATE_TEST_SUITE_P(Cdm, EitherModule, testing::Values("STANDARD", "SMALL"),
                         [](const auto& test) { return test.param; });

// The length on return is the full size whatever the room was. With "value" and room 3 the buffer
// holds "val" and nine marks, and the length is 5. An empty answer succeeds even with room 0 and a
// null buffer, as nothing is cut.
TEST_P(EitherModule, ShortBuffersGetWhatFitsAndTheFullLength) {
  write("ab", "s", "value");
  write("ab", "tu", "");
  write("cde", "s", "x");
  const struct {
    u32 action;
    const char* subkey;
    std::string answer;
  } cases[] = {{CDM_DATA, "s", "value"},
               {CDM_DATA, "tu", ""},
               {CDM_SUBKEYS, nullptr, "s\0tu\0\0"s},
               {CDM_KEYS, nullptr, "ab\0cde\0\0"s}};

  for (const auto& [action, subkey, answer] : cases) {
    for (u32 room = 0; room <= answer.size() + 1; ++room) {
      std::string buffer(12, '#');
      u32 length = room;
      EXPECT_EQ(
          cdm_read(handle, kDb, "ab", subkey, action, room ? buffer.data() : nullptr, &length),
          room < answer.size() ? CDM_BUFFER_OVERFLOW : CDM_OK);
      EXPECT_EQ(length, answer.size());
      // The marks also show that a buffer one byte larger than the answer keeps its last byte.
      EXPECT_EQ(buffer, (answer.substr(0, room) + std::string(12, '#')).substr(0, 12));
    }
  }
}

TEST_P(EitherModule, KeysAreSpreadOverBuffers) {
  write("ab", "s", "");
  write("cde", "s", "");
  std::string memory(16, '#');
  // The second buffer is empty, and the byte at index 4 belongs to no buffer, so writing straight
  // on from the first would show there.
  cdm_buffer buffers[] = {{&memory[0], 4}, {nullptr, 0}, {&memory[5], 9}, {&memory[15], 1}};
  const auto spread = [&](u32 count, u32 flags = 0) {
    const CDM_RC rc =
        cdm_read(handle, kDb, nullptr, nullptr, CDM_KEYS | CDM_BUFFERS | flags, buffers, &count);
    return std::tuple(rc, count, buffers[2].size);
  };

  // The answer has 8 bytes. A query for the length gives them as the count and leaves the sizes
  // alone; a read gives the number of buffers used and sets their sizes. The successful read comes
  // last because it turns the 9 of the third buffer into 4.
  EXPECT_EQ(spread(4, CDM_LENGTH), std::tuple(CDM_OK, 8, 9));
  EXPECT_EQ(spread(2), std::tuple(CDM_BUFFER_OVERFLOW, 2, 9));
  EXPECT_EQ(spread(4), std::tuple(CDM_OK, 3, 4));
  // Four bytes fill the first buffer, "de" and two NULs go to the third, and the fourth is not
  // reached.
  EXPECT_EQ(memory, "ab\0c#de\0\0#######"s);
}

TEST_P(EitherModule, WhatIsMissingOrMeaninglessIsNamed) {
  // With no keys the list is just its closing NUL.
  EXPECT_EQ(read(CDM_KEYS), "\0"s);
  write("k", "s", "v");
  // Names differ by case. A null name is answered as one that was not found, and does not end the
  // process.
  EXPECT_EQ(probe(CDM_DATA, "K", "s"), CDM_KEY_NOT_FOUND);
  EXPECT_EQ(probe(CDM_DATA, "k", "S"), CDM_SUBKEY_NOT_FOUND);
  EXPECT_EQ(probe(CDM_DATA, "k", nullptr), CDM_SUBKEY_NOT_FOUND);
  EXPECT_EQ(probe(CDM_SUBKEYS, nullptr), CDM_KEY_NOT_FOUND);
  EXPECT_EQ(probe(CDM_READ, "k", "s"), CDM_BAD_ACTION);
  EXPECT_EQ(cdm_delete(handle, kDb, "k", "s", CDM_DATA), CDM_BAD_ACTION);
  EXPECT_EQ(cdm_delete(handle, kDb, nullptr, "s", CDM_KEY), CDM_KEY_NOT_FOUND);
  EXPECT_EQ(cdm_write(handle, kDb, nullptr, "s", "", 0), CDM_KEY_NOT_FOUND);
  EXPECT_EQ(cdm_write(handle, kDb, "k", nullptr, "", 0), CDM_SUBKEY_NOT_FOUND);
  EXPECT_EQ(cdm_write(handle, kDb + 1, "k", "s", "", 0), CDM_BAD_DATABASE);
  EXPECT_EQ(cdm_write(handle, 512, "k", "s", "", 0), CDM_BAD_DATABASE);
  EXPECT_EQ(cdm_write(handle + 1, kDb, "k", "s", "", 0), CDM_BAD_HANDLE);
}

// The key gets 63 numbered subkeys and one of the greatest length, which makes the 64 that fit.
// The refused writes to "k" must not leave an empty key behind, which the last comparison would
// show.
TEST_P(EitherModule, WhatDoesNotFitIsRefusedAndNeverCut) {
  const std::string longest(standard() ? 63 : 64, 'n');
  Contents expected;
  for (int i = 0; i < 63; ++i) expected[longest][std::to_string(i)] = "";
  expected[longest][longest] = std::string(2048, 'v');
  for (const auto& [subkey, value] : expected[longest]) {
    ASSERT_EQ(write(longest, subkey, value), CDM_OK);
  }

  const std::string before = read_file(kFile);
  EXPECT_EQ(write(longest, "the 65th", ""), CDM_FAILED);
  EXPECT_EQ(write(longest + "x", "s", ""), CDM_FAILED);
  EXPECT_EQ(write("k", longest + "x", ""), CDM_FAILED);
  // For SMALL the -1 becomes the largest u32, so the length has to be refused before that many
  // bytes are read from the pointer.
  EXPECT_EQ(cdm_write(handle, kDb, "k", "s", before.data(), standard() ? 2049 : -1), CDM_FAILED);
  EXPECT_EQ(write("", "s", ""), CDM_KEY_NOT_FOUND);
  EXPECT_EQ(write("k", "", ""), CDM_SUBKEY_NOT_FOUND);
  EXPECT_EQ(remove(longest + "x"), CDM_KEY_NOT_FOUND);
  EXPECT_EQ(read_file(kFile), before);

  use(GetParam());  // makes SMALL read its file again
  EXPECT_EQ(contents(), expected);
}

TEST_P(EitherModule, RandomChangesAgreeWithAMap) {
  std::mt19937 random(1994);
  Contents expected;
  std::size_t most_blocks = 0;

  // The database grows for two rounds, and all but vanishes in the next two.
  for (const u32 percent_writes : {95, 70, 20, 2, 80}) {
    for (int step = 0; step < 2500; ++step) {
      // The offset is 0 or 4, so the prefix is the whole string or its last byte alone: 256
      // possible keys, with a byte above 0x7F in them.
      const std::string key = "key \xE9"s.substr(random() % 2 * 4) + std::to_string(random() % 128);
      const std::string subkey = std::to_string(random() % 24);
      const CDM_RC if_key = expected.contains(key) ? CDM_OK : CDM_KEY_NOT_FOUND;
      if (random() % 100 < percent_writes) {
        std::string& value = expected[key][subkey];
        // One step in ten may write up to 2048 bytes, the others at most 119. Length 0 occurs too.
        value.assign(random() % (step % 10 == 0 ? 2049 : 120), static_cast<char>(step));
        ASSERT_EQ(write(key, subkey, value), CDM_OK);
      } else if (random() % 4 == 0 || if_key != CDM_OK) {
        ASSERT_EQ(remove(key), if_key);
        expected.erase(key);
      } else {
        // The key exists on this branch, so the lookup does not add it to the map.
        const bool existed = expected[key].erase(subkey) == 1;
        ASSERT_EQ(remove(key, subkey.c_str()), existed ? CDM_OK : CDM_SUBKEY_NOT_FOUND);
        // A key goes away with its last subkey, in the module as in the map.
        if (expected[key].empty()) expected.erase(key);
      }

      if (standard() && step % 100 == 0) {
        const std::string file = read_file(kFile);
        most_blocks = std::max(most_blocks, heap_blocks(file).size());
        // At least 70 percent of the allocated bytes must be in use: 349 used bytes allow 498
        // allocated ones, not 500.
        ASSERT_LE(number_at(file, 4, 3), number_at(file, 7, 3) * 10 / 7);
      }
    }
    ASSERT_EQ(contents(), expected);
    // Defining the database again makes the second comparison work on what reached the file.
    use(GetParam());
    ASSERT_EQ(contents(), expected);
  }
  EXPECT_TRUE(!standard() || most_blocks > 2000) << "the index should have grown twice";
}

TEST_P(EitherModule, FileThatCannotBeMadeIsNotLeftHalfMade) {
  // Header and index of a new heap file take 9017 bytes, so 9016 is one byte short of them. 15620
  // is one short of the same file with a first block of 6604 bytes.
  for (const rlim_t room :
       standard() ? std::vector<rlim_t>{0, 10, 9016, 9017, 15620} : std::vector<rlim_t>{0, 7}) {
    const DiskLimit limit(room);
    EXPECT_EQ(probe(CDM_KEYS), standard() ? CDM_FAILED : CDM_FILE_ERROR);
    EXPECT_FALSE(std::filesystem::exists(kFile)) << room;
  }
  EXPECT_EQ(probe(CDM_KEYS), CDM_OK);
}

TEST(BuiltInModules, TellTheirNames) {
  char name[16];
  u32 length = sizeof name;
  EXPECT_EQ(dsm_query_name(name, &length), CDM_OK);
  EXPECT_EQ(std::string(name, length), "STANDARD\0"s);
  // A name that is cut still ends in a NUL, and the call succeeds.
  length = 3;
  EXPECT_EQ(dsms_query_name(name, &length), CDM_OK);
  EXPECT_EQ(std::string(name, length), "SM\0"s);
}

}  // namespace
