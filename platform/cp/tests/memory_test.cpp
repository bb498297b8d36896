/*
 * Checks shared memory, shared data and the pools that hand out blocks within it. Addresses are
 * sent between processes as they are, since a block lies at the same address in each process that
 * has access. Pool results are compared with offsets worked out by hand or with a simple model of
 * the first gap that fits. Child processes are killed to show that access ends with them and that
 * the books they were changing stay usable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "base/text.h"
#include "cp/memory.h"
#include "support/process.h"

namespace {

constexpr const char* kName = "\\SHAREMEM\\TEST";

// Without a name the memory is reached by its address alone.
char* new_memory(u32 size, const char* name = nullptr) {
  void* base = nullptr;
  EXPECT_EQ(DosAllocSharedMem(&base, name, size), NO_ERROR);
  return static_cast<char*>(base);
}

char* new_pool(u32 size) {
  char* base = new_memory(size);
  EXPECT_EQ(DosSubSetMem(base, DOSSUB_INIT, size), NO_ERROR);
  return base;
}

PIECE(shares_a_greeting) {
  char* base = new_memory(100, kName);
  text::copy({base, 100}, "hello");
  parent.send(base);
  // Keeps the access alive until the parent kills this process.
  parent.receive();
}

TEST(SharedMemory, LivesUntilTheLastAccessEnds) {
  support::Process maker(shares_a_greeting);
  char* base = maker.receive_address<char>();
  void* found = nullptr;
  EXPECT_EQ(DosAllocSharedMem(&found, kName, 1), ERROR_ALREADY_EXISTS);
  // The block exists, but this process has not yet asked for access.
  EXPECT_FALSE(cp::is_shared(base, 1));
  EXPECT_EQ(DosFreeMem(base), ERROR_INVALID_ADDRESS);
  // Just the start of a block names it.
  EXPECT_EQ(DosGetSharedMem(base + 8), ERROR_INVALID_ADDRESS);
  ASSERT_EQ(DosGetNamedSharedMem(&found, kName), NO_ERROR);
  EXPECT_EQ(found, base);

  maker.kill();
  // The maker is dead, and the access gained above keeps the content.
  EXPECT_STREQ(base, "hello");
  // Bytes 1 to 99 lie within the 100 asked for; the next range runs one byte beyond the first page
  // of 4096.
  EXPECT_TRUE(cp::is_shared(base + 1, 99));
  EXPECT_FALSE(cp::is_shared(base + 1, 4096));
  EXPECT_FALSE(cp::is_shared(base - 1, 1));
  EXPECT_EQ(DosFreeMem(base), NO_ERROR);
  EXPECT_EQ(DosGetNamedSharedMem(&found, kName), ERROR_FILE_NOT_FOUND);
}

TEST(SharedMemory, ThatOnlyTheDeadHeldIsGone) {
  // A block of its own keeps the arena in being, so what must vanish with the maker is the maker's
  // block.
  new_memory(1);
  support::Process maker(shares_a_greeting);
  const char* base = maker.receive_address<char>();
  maker.kill();
  EXPECT_EQ(DosGetSharedMem(base), ERROR_INVALID_ADDRESS);
}

TEST(SharedMemory, AddressesAreUsedAgainZeroFilled) {
  constexpr u32 kLarge = 200'000'000;
  for (int i = 0; i < 10; ++i) {
    char* base = new_memory(kLarge);
    // Leaves a 1 in the last byte, which a later round would find if the memory came back
    // uncleared.
    EXPECT_EQ(std::exchange(base[kLarge - 1], 1), 0);
    EXPECT_EQ(DosFreeMem(base), NO_ERROR);
  }
  void* base = nullptr;
  // Rounding this size up in 32 bits would wrap to a tiny one, so it has to be refused.
  EXPECT_EQ(DosAllocSharedMem(&base, nullptr, ~0U), ERROR_NOT_ENOUGH_MEMORY);
}

PIECE(receives_a_gift) {
  const char* gift = parent.receive_address<char>();
  EXPECT_TRUE(cp::is_shared(gift, 5));
  EXPECT_STREQ(gift, "gift");
  EXPECT_EQ(DosFreeMem(gift), NO_ERROR);
}

TEST(SharedMemory, IsGivenToAProcessThatHasNotYetUsedTheLayer) {
  support::Process receiver(receives_a_gift);
  char* gift = new_memory(5);
  text::copy({gift, 5}, "gift");
  EXPECT_EQ(DosGiveSharedMem(gift, receiver.pid()), NO_ERROR);
  // From here on the gift is held by the receiver alone, which has not yet heard of it.
  EXPECT_EQ(DosFreeMem(gift), NO_ERROR);
  receiver.send(gift);
  EXPECT_EQ(receiver.wait(), 0);
  EXPECT_EQ(DosGetSharedMem(gift), ERROR_INVALID_ADDRESS);
  // The receiver has ended, so its process id is no longer valid.
  EXPECT_EQ(DosGiveSharedMem(new_memory(1), receiver.pid()), ERROR_INVALID_PROCID);
}

struct Visits {
  // Not 0, so that the first result, 11, shows the data was constructed and not merely zero
  // filled.
  u32 count = 10;
};

PIECE(visits) {
  parent.send(++cp::shared_data<Visits>("visits")->count);
  parent.receive();
}

// The second visitor finds the first still alive and counts on to 12. Both are dead by the next
// round, which must begin at 11 again.
TEST(SharedData, StartsAfreshWhenAllItsUsersAreDead) {
  new_memory(1);  // keeps the arena
  for (int round = 0; round < 2; ++round) {
    const support::Process first(visits);
    EXPECT_EQ(first.receive(), 11);
    EXPECT_EQ(support::Process(visits).receive(), 12);
  }
}

TEST(Pools, HandOutEveryByteAndRefuseBadReleases) {
  char* base = new_pool(4096);
  void* block = nullptr;
  for (u32 offset = 0; offset < 4096; offset += 16) {
    // 9 bytes take two units of 8, so 256 such blocks fill the pool exactly.
    ASSERT_EQ(DosSubAllocMem(base, &block, 9), NO_ERROR);
    ASSERT_EQ(block, base + offset);
  }
  EXPECT_EQ(DosSubAllocMem(base, &block, 1), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(DosSubAllocMem(base, &block, ~0U), ERROR_NOT_ENOUGH_MEMORY);
  // Failed requests leave the pointer alone; this is still the last block, 255 * 16.
  EXPECT_EQ(block, base + 4080);

  EXPECT_EQ(DosSubFreeMem(base, base + 16, 9), NO_ERROR);
  // In turn: already free, not on a unit, before the pool, running past its end, and starting at
  // its end.
  for (const int offset : {16, 1, -16, 4088, 4096}) {
    EXPECT_EQ(DosSubFreeMem(base, base + offset, 9), ERROR_INVALID_PARAMETER) << offset;
  }
  EXPECT_EQ(DosSubUnsetMem(base), NO_ERROR);
  EXPECT_EQ(DosSubAllocMem(base, &block, 1), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosSubSetMem(base, DOSSUB_JOIN, 4096), ERROR_INVALID_PARAMETER);
}

// The middle of a long block is checked and marked through the nodes over it, not unit by unit.
TEST(Pools, LongBlocksAreReleasedWholeOrNotAtAll) {
  constexpr u32 kLong = 64 * 1024;
  constexpr u32 kWord = 64 * 8;  // the units of one word of the map
  char* base = new_pool(2 * kLong);
  void* ends[2] = {};
  void* middle = nullptr;
  ASSERT_EQ(DosSubAllocMem(base, &ends[0], kWord), NO_ERROR);
  ASSERT_EQ(DosSubAllocMem(base, &middle, kLong - 2 * kWord), NO_ERROR);
  ASSERT_EQ(DosSubAllocMem(base, &ends[1], kWord), NO_ERROR);
  ASSERT_EQ(ends[1], base + kLong - kWord);
  ASSERT_EQ(DosSubFreeMem(base, middle, kLong - 2 * kWord), NO_ERROR);
  // The two ends are taken but the middle is free, so the release as a whole is refused.
  EXPECT_EQ(DosSubFreeMem(base, base, kLong), ERROR_INVALID_PARAMETER);

  ASSERT_EQ(DosSubAllocMem(base, &middle, kLong - 2 * kWord), NO_ERROR);
  // The middle fits at its old place and not at 0, so the refused release did not free the first
  // end.
  EXPECT_EQ(middle, base + kWord);
  // One release may cover several neighbouring blocks.
  EXPECT_EQ(DosSubFreeMem(base, base, kLong), NO_ERROR);
  void* whole = nullptr;
  EXPECT_EQ(DosSubAllocMem(base, &whole, 2 * kLong), NO_ERROR);
  EXPECT_EQ(whole, base);
}

TEST(Pools, TakeTheFirstGapThatFitsAndNeverWriteToBlocks) {
  constexpr u32 kSize = 40960;
  char* base = new_pool(kSize);
  // Filled after the pool is set up, so a write by the pool into its blocks would show in the
  // final count.
  std::memset(base, 'x', kSize);
  // One character for each unit of 8 bytes, '.' for free and '#' for taken.
  std::string model(kSize / 8, '.');
  std::vector<std::pair<std::size_t, u32>> live;
  // The fixed seed repeats the same steps in each run.
  std::mt19937 random(1);
  for (int step = 0; step < 20'000; ++step) {
    // Mostly 1 to 20 units, and up to 300 in every eighth step, to use both short and long
    // requests.
    const u32 units = 1 + random() % (step % 8 == 0 ? 300 : 20);
    const std::size_t gap = model.find(std::string(units, '.'));
    void* block = nullptr;
    DosSubAllocMem(base, &block, units * 8);
    ASSERT_EQ(block, gap == std::string::npos ? nullptr : base + gap * 8);
    if (block != nullptr) {
      model.replace(gap, units, units, '#');
      live.emplace_back(gap, units);
    }
    // A refused request forces a release, so the pool cannot stay full. Something is live then, as
    // an empty pool of 5120 units would hold any request made here.
    if (block == nullptr || random() % 2 == 0) {
      std::swap(live[random() % live.size()], live.back());
      const auto [start, length] = live.back();
      ASSERT_EQ(DosSubFreeMem(base, base + start * 8, length * 8), NO_ERROR);
      model.replace(start, length, length, '.');
      live.pop_back();
    }
  }
  EXPECT_EQ(std::count(base, base + kSize, 'x'), kSize);
}

// Short blocks are found another way than long ones, and both must give the first gap that fits,
// also after the short ones have changed many words, and at the end of a pool of an odd size.
TEST(Pools, TakeTheFirstGapThatFitsAmongManyShortBlocks) {
  constexpr u32 kSize = 1'000'000 - 8;
  constexpr u32 kShort = 16;
  constexpr u32 kTaken = 60'000;
  constexpr u32 kEnd = kTaken * kShort;
  char* base = new_pool(kSize);
  void* block = nullptr;
  for (u32 taken = 0; taken < kTaken; ++taken) {
    ASSERT_EQ(DosSubAllocMem(base, &block, kShort), NO_ERROR);
    ASSERT_EQ(block, base + taken * kShort);
  }
  // Gaps of 16 bytes, and one of 64 at 4800.
  for (u32 taken = 0; taken < kTaken; taken += 3) {
    ASSERT_EQ(DosSubFreeMem(base, base + taken * kShort, kShort), NO_ERROR);
  }
  // Blocks 300 and 303 are free already, so these two join them into 4800 to 4864.
  for (const u32 taken : {301, 302}) {
    ASSERT_EQ(DosSubFreeMem(base, base + taken * kShort, kShort), NO_ERROR);
  }
  // The 24 bytes leave 40 at 4824, which the fifth request fills. The 8 at 0 leave 8 there, too
  // few for 16, which go to 48. The 100 round up to 104, so the 56 follow at kEnd + 104.
  const struct {
    u32 size;
    u32 at;
  } takes[] = {{24, 4800}, {8, 0}, {16, 48}, {100, kEnd}, {40, 4824}, {56, kEnd + 104}};
  for (const auto& take : takes) {
    ASSERT_EQ(DosSubAllocMem(base, &block, take.size), NO_ERROR) << take.size;
    EXPECT_EQ(block, base + take.at) << take.size;
  }
  void* last = nullptr;
  while (DosSubAllocMem(base, &block, kShort) == NO_ERROR) last = block;
  // From kEnd + 160 on, 39,832 bytes remain: 2489 blocks of 16 and 8 bytes over.
  EXPECT_EQ(last, base + kSize - kShort - 8);
  // The two single units left: the rest of the gap at 0, and the odd end of the pool.
  for (const u32 at : {8U, kSize - 8}) {
    ASSERT_EQ(DosSubAllocMem(base, &block, 8), NO_ERROR);
    EXPECT_EQ(block, base + at);
  }
  EXPECT_EQ(DosSubAllocMem(base, &block, 8), ERROR_NOT_ENOUGH_MEMORY);
}

constexpr u32 kHeapSize = 40'960'000;
constexpr u32 kChurned = 100'000;

// Takes and gives back a pool block and a named block without end, so a kill can strike in the
// books of either.
PIECE(churns) {
  char* base = parent.receive_address<char>();
  const u32 size = parent.receive();
  DosGetSharedMem(base);
  for (int turn = 0;; ++turn) {
    void* block = nullptr;
    void* other = nullptr;
    DosSubAllocMem(base, &block, size);
    DosSubFreeMem(base, block, size);
    DosAllocSharedMem(&other, kName, 1);
    DosFreeMem(other);
    // Tells the parent that the loop is well under way before the kill is timed.
    if (turn == 10) parent.send();
  }
}

constexpr u32 kRounds = 40;

// Kills a process that takes and gives back blocks of `size`, at a later instant each round.
void kill_churners(char* base, u32 size) {
  for (u32 round = 0; round < kRounds; ++round) {
    support::Process victim(churns);
    victim.send(base);
    victim.send(size);
    victim.receive();
    // From 0 to 390 microseconds, to strike at different points of a turn.
    usleep(round * 10);
    victim.kill();
    // The name must be free again and the arena usable, whatever the victim was doing.
    EXPECT_EQ(DosFreeMem(new_memory(1, kName)), NO_ERROR);
  }
}

TEST(Pools, LoseAtMostABlockToAProcessKilledAtAnyInstant) {
  char* base = new_pool(kHeapSize);
  kill_churners(base, kChurned);
  void* block = nullptr;
  // One block of 36,960,000 bytes fits only if 40 deaths cost no more than 100,000 bytes each and
  // the rest is still in one piece.
  ASSERT_EQ(DosSubAllocMem(base, &block, kHeapSize - kRounds * kChurned), NO_ERROR);
  EXPECT_EQ((static_cast<char*>(block) - base) % kChurned, 0);
}

// Short blocks are found through other books, which a death must not leave wrong either: each
// block still free is handed out once.
TEST(Pools, LoseAtMostAShortBlockToAProcessKilledAtAnyInstant) {
  constexpr u32 kSize = 65'536;
  constexpr u32 kShort = 16;
  char* base = new_pool(kSize);
  kill_churners(base, kShort);
  u32 taken = 0;
  for (void* block = nullptr; DosSubAllocMem(base, &block, kShort) == NO_ERROR;) ++taken;
  // More than 4096 blocks would mean that one was handed out twice; fewer than 4056, that a death
  // cost more than one.
  EXPECT_LE(taken, kSize / kShort);
  EXPECT_GE(taken, kSize / kShort - kRounds);
}

}  // namespace
