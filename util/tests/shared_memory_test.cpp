#include <gtest/gtest.h>

#include "kvxutil.h"
#include "support/process.h"

namespace {

constexpr char kName[] = "\\SHAREMEM\\TEST";

PIECE(opens_by_name) {
  void* memory = nullptr;
  EXPECT_TRUE(co_allocgetshrmem(kName, 1, &memory));
  EXPECT_EQ(memory, parent.receive_address<void>());
  static_cast<char*>(memory)[9000] = 'x';
  EXPECT_EQ(co_unsharemem(memory), NO_ERROR);
}

TEST(SharedMemory, ANamedObjectIsMadeOnceAndOpenedAfterwards) {
  void* memory = &memory;
  EXPECT_FALSE(co_getshrmem(kName, &memory));
  EXPECT_EQ(memory, nullptr);
  ASSERT_TRUE(co_allocgetshrmem(kName, 10000, &memory));

  void* again = &again;
  EXPECT_FALSE(co_allocshrmem(kName, 1, &again));
  EXPECT_EQ(again, nullptr);
  EXPECT_TRUE(co_getshrmem(kName, &again));

  support::Process other(opens_by_name);
  other.send(memory);
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(static_cast<char*>(again)[9000], 'x');
}

PIECE(takes_a_gift) {
  parent.send(co_ungivemem(nullptr));
  char* gift = parent.receive_address<char>();
  EXPECT_EQ(*gift, 'x');
  EXPECT_EQ(co_ungivemem(gift), NO_ERROR);
}

TEST(SharedMemory, AGiftOutlivesTheGiversAccessAndNeedsALivingTaker) {
  support::Process taker(takes_a_gift);
  const PID process = taker.pid();
  taker.receive();
  void* memory = nullptr;
  void* second = nullptr;
  ASSERT_TRUE(co_allocgivmem(process, 1, &memory, &second));
  *static_cast<char*>(second) = 'x';
  EXPECT_EQ(co_ungivemem(memory), NO_ERROR);
  taker.send(memory);
  EXPECT_EQ(taker.wait(), 0);

  EXPECT_FALSE(co_allocgivmem(process, 1, &memory, &second));
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(co_allocgivmem(0, 1, &memory, nullptr));
}

}  // namespace
