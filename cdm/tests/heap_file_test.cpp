/*
 * Drives the heap file calls directly and compares the resulting bytes, block by block, with
 * layouts worked out by hand. The fixture keeps one open file with the header and index copies
 * that hf_prepare makes, and passes both to the calls, which must keep copies and file in step.
 * Reading back through heap_blocks checks the tiling and the header each time, so many tests
 * verify more than they state. Disk limits, a full shared heap and a child short of address space
 * then show what a change leaves behind when it fails or has to manage with little.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <random>

#include "fixture.h"
#include "kvxhf.h"

namespace {

// A header of 17 bytes and 1000 index entries of 9 bytes each. It no longer fits once the index
// has grown.
constexpr u32 kData = 9017;  // where the data area of a new file begins

using Layout = std::map<u32, Block>;

// A test gets a new, empty file. The index is passed by address because a call that enlarges it
// may put another copy in its place.
class HeapFile : public testing::Test {
 protected:
  HeapFile() {
    EXPECT_EQ(oss_init(), OSS_RC_OK);
    EXPECT_EQ(oss_fopen(&file_, kFile, "w+b"), OSS_RC_OK);
    EXPECT_TRUE(hf_make(file_));
    EXPECT_EQ(hf_prepare(file_, &header_, &index_), CDM_OK);
  }

  ~HeapFile() override {
    // The copies are given up while the file is still open.
    hf_unprepare(file_, header_, index_);
    oss_fclose(file_);
    oss_term();
  }

  u16 alloc(const std::string& content) {
    return hf_alloc(file_, header_, &index_, content.size(), content.data());
  }
  u16 resize(u16 bn, u32 length) {
    // Without content the block keeps its bytes. The number returned may differ from the one
    // passed, so callers must go on with the result.
    return hf_realloc(file_, header_, &index_, bn, length, nullptr);
  }
  void free(u16 bn) { EXPECT_EQ(hf_free(file_, header_, &index_, bn), OSS_RC_OK); }

  // Blocks of 100 bytes, filled with a, b, c and so on, of which so many are used.
  void lay_out(const std::vector<u32>& used) {
    for (std::size_t i = 0; i < used.size(); ++i) {
      // All blocks are made at full size before the first is shrunk. Otherwise a later block would
      // settle in the slack of an earlier one, and the numbers and offsets would not be the
      // expected ones.
      alloc(std::string(100, static_cast<char>('a' + i)));
    }
    for (std::size_t i = 0; i < used.size(); ++i) resize(i, used[i]);
  }

  // With offsets counted from the start of a new file's data area.
  static Layout layout() {
    Layout blocks = heap_blocks(read_file(kFile));
    // Offsets stay relative to the original start even if the index has grown, so a block that
    // kept its place in the file keeps its number here.
    for (auto& [bn, block] : blocks) block.offset -= kData;
    return blocks;
  }

  std::map<u32, std::string> contents() const {
    const std::string bytes = read_file(kFile);
    std::map<u32, std::string> all;
    for (const auto& [bn, block] : heap_blocks(bytes)) {
      // Compares the copy in memory with the file, which the other checks read alone.
      EXPECT_EQ(hf_index_ptr(index_, bn), block.offset);
      all[bn] = bytes.substr(block.offset, block.used);
    }
    return all;
  }

  void prepare_instead(const std::string& bytes) {
    // The old copies describe other bytes and would no longer match once the file is replaced.
    hf_unprepare(file_, header_, index_);
    write_file(kFile, bytes);
    ASSERT_EQ(hf_prepare(file_, &header_, &index_), CDM_OK);
  }

  std::FILE* file_ = nullptr;
  hf_header* header_ = nullptr;
  hf_entry* index_ = nullptr;
};

TEST_F(HeapFile, HeaderAndFirstBlockAreExact) {
  const std::string empty = read_file(kFile);
  EXPECT_EQ(empty.substr(0, 17), "\xC5\x42\x87\xE3\0\0\0\0\0\0\x28\x23\0\xE8\x03\xFF\xFF"s);
  EXPECT_EQ(layout(), Layout{});

  EXPECT_EQ(hf_alloc(file_, header_, &index_, 6604, nullptr), 0);
  EXPECT_EQ(hf_set_bn_root(file_, header_, 0), OSS_RC_OK);
  // The three-byte numbers are 6604 twice, 9000 for the index and 9017 for the offset. The rest of
  // the index, from byte 26 on, is untouched, and a block made without content at the end is
  // filled with 55.
  EXPECT_EQ(
      read_file(kFile),
      "\xC5\x42\x87\xE3\xCC\x19\0\xCC\x19\0\x28\x23\0\xE8\x03\0\0\x39\x23\0\xCC\x19\0\xCC\x19\0"s +
          empty.substr(26) + std::string(6604, '\x55'));
  EXPECT_EQ(hf_query_bn_root(header_), 0);
  EXPECT_EQ(hf_query_bn_root_q(file_), 0);
  EXPECT_EQ(hf_index_ptr_q(file_, 0), kData);
  EXPECT_EQ(hf_index_ptr_q(file_, 1), HF_NO_OFFSET);
}

TEST_F(HeapFile, NewBlockTakesAllOfTheFirstSlackThatFits) {
  lay_out({90, 40, 10, 100});
  // The slacks are 10, 60, 90 and 0. Block 1 is the first with at least 20, though block 2 has
  // more, and the new block takes its whole 60 bytes, not just the 20 it uses.
  EXPECT_EQ(hf_alloc(file_, header_, &index_, 20, nullptr), 4);
  EXPECT_EQ(layout(), (Layout{{0, {0, 100, 90}},
                              {1, {100, 40, 40}},
                              {2, {200, 100, 10}},
                              {3, {300, 100, 100}},
                              {4, {140, 60, 20}}}));
  // No content was given, so the bytes that block 1 left there are still visible.
  EXPECT_EQ(contents()[4], std::string(20, 'b'));
}

TEST_F(HeapFile, FreedSpaceGoesToANeighbourOrOffTheEnd) {
  lay_out({100, 70, 100, 50, 100});
  free(2);
  free(4);
  // Block 1 takes in the space of block 2. Block 4 was last, so its space is cut off the file,
  // together with the 50 spare bytes of block 3.
  EXPECT_EQ(layout(), (Layout{{0, {0, 100, 100}}, {1, {100, 200, 70}}, {3, {300, 50, 50}}}));
  free(0);
  // The first block has no neighbour before it, so the next one moves down to offset 0 and gains
  // its space.
  EXPECT_EQ(layout(), (Layout{{1, {0, 300, 70}}, {3, {300, 50, 50}}}));
  free(1);
  EXPECT_EQ(layout(), (Layout{{3, {0, 50, 50}}}));
  EXPECT_EQ(contents()[3], std::string(50, 'd'));
  free(3);
  EXPECT_EQ(read_file(kFile).size(), kData);
  EXPECT_NE(hf_free(file_, header_, &index_, 3), OSS_RC_OK);
  // The number lies just beyond the index of 1000 entries.
  EXPECT_EQ(resize(1000, 1), HF_NO_BLOCK);
}

TEST_F(HeapFile, BlockGrowsInPlaceWhileItHasRoom) {
  lay_out({100, 30, 100});
  EXPECT_EQ(resize(1, 100), 1);
  // 103 exceeds the 100 allocated, so the block moves to the end under a new number and its old
  // place goes to block 0.
  EXPECT_EQ(resize(1, 103), 3);
  EXPECT_EQ(layout(), (Layout{{0, {0, 200, 100}}, {2, {200, 100, 100}}, {3, {300, 103, 103}}}));
  // The 70 bytes given up by the shrink to 30 were not erased, so growing back shows them again.
  // The three new ones are filler.
  EXPECT_EQ(contents()[3], std::string(100, 'b') + "\x55\x55\x55");
}

TEST_F(HeapFile, CompactionsMoveNoMoreThanTheyMust) {
  lay_out({60, 60, 60, 70, 100});  // 350 of 500: just at the threshold
  EXPECT_FALSE(hf_compact_some(file_, header_, index_));
  // 349 of 500 is below 70 percent. Closing the gap behind block 3 moves only block 4 and gives
  // 349 of 469, which is enough, so the first three blocks stay.
  resize(3, 69);
  const auto before = contents();
  EXPECT_TRUE(hf_compact_some(file_, header_, index_));
  EXPECT_EQ(layout(), (Layout{{0, {0, 100, 60}},
                              {1, {100, 100, 60}},
                              {2, {200, 100, 60}},
                              {3, {300, 69, 69}},
                              {4, {369, 100, 100}}}));

  // The slacks add up to 120, so 121 cannot be gathered. For 80 it is enough to move block 1 down
  // by 40, which joins two gaps and leaves the later blocks alone.
  EXPECT_FALSE(hf_bubble(file_, header_, index_, 121));
  EXPECT_TRUE(hf_bubble(file_, header_, index_, 80));
  EXPECT_EQ(layout(), (Layout{{0, {0, 60, 60}},
                              {1, {60, 140, 60}},
                              {2, {200, 100, 60}},
                              {3, {300, 69, 69}},
                              {4, {369, 100, 100}}}));

  EXPECT_TRUE(hf_compact_all(file_, header_, index_));
  EXPECT_EQ(read_file(kFile).size(), kData + 349);
  EXPECT_EQ(contents(), before);
}

// A block whose new place overlaps its old one would go through room behind the data area.
TEST_F(HeapFile, CompactionOnAFullDiskNeedsNoRoomBeyondTheFile) {
  lay_out({90, 100, 100});
  const auto expected = contents();
  {
    // Block 1 moves down by 10 and overlaps its old place by 90 bytes, yet nothing may be written
    // beyond the present end.
    const DiskLimit limit(read_file(kFile).size());
    EXPECT_TRUE(hf_compact_all(file_, header_, index_));
  }
  EXPECT_EQ(layout(), (Layout{{0, {0, 90, 90}}, {1, {90, 100, 100}}, {2, {190, 100, 100}}}));
  EXPECT_EQ(contents(), expected);
}

TEST_F(HeapFile, IndexGrowsOverTheFirstBlocksAsFarAsTheDiskLetsIt) {
  for (int bn = 0; bn < 1000; ++bn) alloc(text::format("%20d", bn));
  auto expected = contents();
  const std::string full = read_file(kFile);

  // All 1000 numbers are taken, so the index doubles and needs 9000 more bytes. That is the room
  // of blocks 0 to 449, which go behind the data, while block 450 stays where it was.
  EXPECT_EQ(resize(0, 21), 1000);
  EXPECT_EQ(read_file(kFile).substr(10, 5), little_endian(18000, 3) + little_endian(2000, 2));
  EXPECT_EQ(layout()[450], (Block{9000, 20, 20}));
  EXPECT_EQ(layout()[1], (Block{20020, 20, 20}));
  EXPECT_EQ(contents()[1000], expected[0] + '\x55') << "the block moved while it grew";

  prepare_instead(full);
  // Moving two blocks of 20 takes 40 of the 50 bytes and frees room for four entries of 9. The
  // remaining 10 are too few for 11 bytes of content but enough for ten, and the larger index
  // stays after the refusal.
  const DiskLimit limit(full.size() + 50);
  EXPECT_EQ(alloc(std::string(11, 'x')), HF_NO_BLOCK);
  EXPECT_EQ(read_file(kFile).substr(10, 5), little_endian(9040, 3) + little_endian(1004, 2));
  EXPECT_EQ(alloc(expected[1000] = "ten bytes."), 1000);
  EXPECT_EQ(contents(), expected);
}

TEST_F(HeapFile, EmptyBlocksNeitherBreakTheTilingNorStallTheIndex) {
  std::map<u32, std::string> expected;
  for (int bn = 0; bn <= 1000; ++bn) expected[alloc("")];
  std::mt19937 random(7);
  // Leaves 11 of the 1001 blocks, in an index that has already grown.
  for (int bn = 0; bn < 990; ++bn) free(expected.extract(bn).key());

  for (int step = 0; step < 400 && !HasFailure(); ++step) {
    const std::string content(random() % 3, static_cast<char>(step));
    // The old number leaves the map first, since the block may come back under another.
    const u16 old = expected.extract(std::next(expected.begin(), random() % expected.size())).key();
    if (step % 2 == 0) {
      free(old);
      expected[alloc(content)] = content;
    } else {
      expected[hf_realloc(file_, header_, &index_, old, content.size(), content.data())] = content;
    }
    if (step % 50 == 0) hf_compact_all(file_, header_, index_);
    EXPECT_EQ(contents(), expected);
  }
}

TEST_F(HeapFile, OffsetsAndCountsNeverWrap) {
  EXPECT_EQ(hf_alloc(file_, header_, &index_, 0xFFFFFFFF, nullptr), HF_NO_BLOCK);
  // This block ends at FFFFFE, the last offset that three bytes can hold beside FFFFFF, which
  // means none. One more byte is then refused.
  EXPECT_EQ(hf_alloc(file_, header_, &index_, 0xFFFFFE - kData, nullptr), 0);
  EXPECT_EQ(alloc("x"), HF_NO_BLOCK);
  EXPECT_EQ(layout().size(), 1);

  // Block numbers have 16 bits, so an index of 65000 used entries cannot grow by another 1000. The
  // file is built by hand with one byte for each block.
  constexpr u32 kCount = 65000;
  std::string full = "\xC5\x42\x87\xE3" + little_endian(kCount, 3) + little_endian(kCount, 3) +
                     little_endian(kCount * 9, 3) + little_endian(kCount, 2) + "\xFF\xFF";
  for (u32 bn = 0; bn < kCount; ++bn) {
    full += little_endian(17 + kCount * 9 + bn, 3) + "\1\0\0\1\0\0"s;
  }
  full += std::string(kCount, 'x');
  prepare_instead(full);
  EXPECT_EQ(alloc("x"), HF_NO_BLOCK);
  EXPECT_TRUE(read_file(kFile) == full);
  // A freed number can still be used again when the index is at its limit.
  free(5);
  EXPECT_EQ(alloc("x"), 5);
}

TEST_F(HeapFile, FailedChangeLeavesFileAndCopiesAsTheyWere) {
  lay_out({10, 20, 30, 100});
  const std::string before = read_file(kFile);
  const auto expected = contents();
  // The compacted blocks would end at kData + 160, so the limits below that stop the work at
  // different points. Each time the file must come out byte for byte as before.
  for (rlim_t room = kData; room < kData + 160; ++room) {
    const DiskLimit limit(room);
    ASSERT_FALSE(hf_compact_all(file_, header_, index_));
    ASSERT_EQ(resize(1, 500), HF_NO_BLOCK);
    ASSERT_EQ(read_file(kFile), before);
  }
  // Also checks that the index in memory was not left ahead of the file.
  EXPECT_EQ(contents(), expected);
}

// Sizes that the blocks do not add up to, as a writer killed before a header's write leaves them,
// are mended by the next change: with it, so that a change that fails takes the mending back too.
TEST_F(HeapFile, StaleSizesAreMendedWithTheChangeThatFindsThem) {
  lay_out({10, 20, 30});
  std::string stale = read_file(kFile);
  // The blocks really use 60 bytes.
  stale.replace(7, 3, little_endian(5, 3));  // the used bytes
  prepare_instead(stale);
  {
    const DiskLimit limit(stale.size());
    EXPECT_EQ(resize(0, 500), HF_NO_BLOCK);
  }
  // Compared as raw bytes, because heap_blocks would report the wrong size that has to be kept
  // here.
  EXPECT_TRUE(read_file(kFile) == stale);
  EXPECT_NE(resize(0, 500), HF_NO_BLOCK);
  // Called for its checks: the header must now agree with the blocks.
  heap_blocks(read_file(kFile));
}

TEST_F(HeapFile, CompactionNeedsTheSharedHeap) {
  alloc("first");
  alloc("second");
  free(0);
  // Taken after the file is laid out, so the shortage meets the compaction and not the
  // preparation.
  const HeapShortage shortage;
  EXPECT_FALSE(hf_compact_all(file_, header_, index_));
  EXPECT_THAT(error_log(), HasSubstr("KVX1460"));
  EXPECT_EQ(contents()[1], "second");
}

std::string numbers(u32 length) {
  std::string bytes;
  // Counts upwards without repeating, so a piece copied to the wrong offset shows.
  for (int i = 0; bytes.size() < length; ++i) bytes += std::to_string(i) + ' ';
  return bytes.substr(0, length);
}

constexpr u32 kEntries = 1000;  // in the index of a new file
constexpr u32 kLarge = 6 << 20;
// Less than the 6 MB of the large block, so a buffer for the whole of it cannot be had.
constexpr rlim_t kHeadroom = 2 << 20;

// Left without the memory for a buffer of the first block, which the growth of the index moves
// behind the data area.
PIECE(grows_the_index_short_of_memory) {
  EXPECT_EQ(oss_init(), OSS_RC_OK);
  std::FILE* file = nullptr;
  ASSERT_EQ(oss_fopen(&file, kFile, "r+b"), OSS_RC_OK);
  hf_header* header = nullptr;
  hf_entry* index = nullptr;
  ASSERT_EQ(hf_prepare(file, &header, &index), CDM_OK);
  {
    const std::string mapped = read_file("/proc/self/statm");
    // The first number in statm is the size of the address space in pages. The limit lies 2 MB
    // above what is mapped now.
    const rlimit limit{std::stoul(mapped) * getpagesize() + kHeadroom, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    EXPECT_EQ(hf_alloc(file, header, &index, 5, "added"), kEntries);
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    // Lifted before the cleanup and whatever the process does at its end.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &none), 0);
  }
  hf_unprepare(file, header, index);
  oss_fclose(file);
  oss_term();
}

TEST_F(HeapFile, MovesMakeDoWithLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  const std::string large = numbers(kLarge);
  alloc(large);
  for (u32 bn = 1; bn < kEntries; ++bn) alloc("small");
  // The child changes the file, so copies held here would be out of date; they are made again
  // after it has ended.
  hf_unprepare(file_, header_, index_);
  support::Process child(grows_the_index_short_of_memory);
  EXPECT_EQ(child.wait(), 0);
  ASSERT_EQ(hf_prepare(file_, &header_, &index_), CDM_OK);

  const std::map<u32, std::string> all = contents();
  EXPECT_EQ(all.at(0), large);
  EXPECT_EQ(all.at(kEntries), "added");
  // Block 0 was first in the data area and must now lie behind the block that used to be last.
  EXPECT_GT(layout().at(0).offset, layout().at(kEntries - 1).offset);
  EXPECT_THAT(error_log(), HasSubstr("KVX1452"));
}

}  // namespace
