// The shared heap, and the named variables that live in it.

#include <cstring>

#include "oss_test.h"

using testing::HasSubstr;

namespace {

using Heap = Attached;
using NamedVariables = Attached;

// Exercises blocks of the shared heap through their reference counts, sizes and refusals, then the
// named variables that are stored there. The tests take blocks with allocate() and read the count
// back through the library or from the two words in front of the block. Where the heap must be
// full, exhaust_heap() has to run after the blocks the test needs are taken and before the call
// under test.
u32 references(void* block) {
  u32 count = 0;
  u32 size = 0;
  EXPECT_OK(oss_query_mem(block, &count, &size));
  return count;
}

TEST_F(Heap, BlockIsFreedWithItsLastReferenceAndOnlyOnce) {
  oss_trace_options(OSS_TRACE_MEM, "MEM");
  void* block = allocate(10);
  u32 count = 0;
  u32 size = 0;
  EXPECT_OK(oss_register_mem(block, 2));
  EXPECT_OK(oss_query_mem(block, &count, &size));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(size, 10);
  // The low half of the first word is the count, 1 + 2 = 3. The second word holds the size with
  // the 8 header bytes, 10 + 8 = 18.
  EXPECT_EQ(static_cast<u32*>(block)[-2], 0xFFFC0003);
  EXPECT_EQ(static_cast<u32*>(block)[-1], 18);

  for (int i = 0; i < 3; ++i) EXPECT_OK(oss_release_mem(block));
  EXPECT_EQ(oss_register_mem(block, 1), OSS_RC_INVALID_PARAMETER);
  EXPECT_EQ(oss_release_mem(block), OSS_RC_INVALID_PARAMETER);
  EXPECT_THAT(trace_file(),
              HasSubstr("Warning! You have tried to release memory which may already"));
  EXPECT_OK(oss_release_mem(nullptr));
}

// The count has 16 bits: 1 + 0xFFFE just reaches 0xFFFF, and one more is refused. 0xFFFFFFFF would
// wrap a 32-bit sum to 0.
TEST_F(Heap, CountNeverOverflows) {
  void* block = allocate(1);
  for (const u32 refused : {0U, 0xFFFFU, 0xFFFFFFFFU}) {
    EXPECT_EQ(oss_register_mem(block, refused), OSS_RC_INVALID_PARAMETER);
  }
  EXPECT_EQ(references(block), 1);
  EXPECT_OK(oss_register_mem(block, 0xFFFE));
  EXPECT_EQ(oss_register_mem(block, 1), OSS_RC_INVALID_PARAMETER);
  EXPECT_EQ(references(block), 0xFFFF);
}

TEST_F(Heap, SizeThatDoesNotFitLeavesTheOutputAlone) {
  // With the 8-byte header added, 0xFFFFFFF8 wraps to 0 and 0xFFFFFFFF to 7, so a check on the sum
  // alone would let them through.
  for (const u32 size : {40'960'000U, 0xFFFFFFF8U, 0xFFFFFFFFU}) {
    void* out = this;
    EXPECT_EQ(odm_calloc_mem(&out, size, __FILE__, __LINE__), OSS_RC_NO_MEMORY);
    EXPECT_EQ(out, this);
  }
  EXPECT_NE(allocate(40'000'000), nullptr);
}

TEST_F(Heap, ClearsAReusedBlockWhenAsked) {
  void* block = allocate(64);
  // With the rest of the heap taken, the next 64 bytes must come from the block that is dirtied
  // and released here.
  exhaust_heap();
  std::memset(block, 'x', 64);
  EXPECT_OK(oss_release_mem(block));
  ASSERT_OK(odm_calloc_mem(&block, 64, __FILE__, __LINE__));
  EXPECT_EQ(std::string(static_cast<char*>(block), 64), std::string(64, '\0'));
}

TEST_F(Heap, DamagedAndForeignBlocksAreRefused) {
  oss_trace_options(OSS_TRACE_MEM, "MEM");
  auto* damaged = static_cast<u32*>(allocate(4));
  damaged[-2] = 0x12345678;
  // Laid out like a header with count 1 and size 4 + 8 = 12, but on the stack.
  u32 foreign[] = {0xFFFE0001, 12, 0};
  const std::pair<void*, OSS_RC> cases[] = {
      {damaged, OSS_RC_INTERNAL_ERROR},
      {foreign + 2, OSS_RC_INVALID_PARAMETER},
      {reinterpret_cast<void*>(16), OSS_RC_INVALID_PARAMETER}};
  for (const auto& [block, rc] : cases) {
    u32 ignored = 0;
    EXPECT_EQ(oss_query_mem(block, &ignored, &ignored), rc);
    EXPECT_EQ(oss_register_mem(block, 1), rc);
    EXPECT_EQ(oss_release_mem(block), rc);
  }
  EXPECT_EQ(damaged[-2], 0x12345678);
  EXPECT_EQ(occurrences(trace_file(), "Warning! Severe Memory Error. Block 0x"), 1);
  EXPECT_EQ(occurrences(trace_file(), "Warning! Severe Memory Error! Block 0x"), 2);
}

// -1 for a variable that does not exist.
i64 value_of(const char* name) {
  // A failed query must overwrite the 99 with 0.
  u32 value = 99;
  if (oss_query_named_variable(name, &value) == OSS_RC_OK) return value;
  EXPECT_EQ(value, 0);
  return -1;
}

TEST_F(NamedVariables, AreSetOverwrittenAndDeletedAnywhereInTheList) {
  const char* const names[] = {"ABC", "abc", "third", "fourth", "a name of exactly 31 characters"};
  for (const char* name : names) EXPECT_OK(oss_set_named_variable(name, 1));
  EXPECT_OK(oss_set_named_variable("abc", 2));
  // First, middle and last in order of creation; "third" is then created again.
  for (const int gone : {0, 2, 4}) EXPECT_OK(oss_delete_named_variable(names[gone]));
  EXPECT_OK(oss_set_named_variable("third", 3));

  std::vector<i64> values;
  for (const char* name : names) values.push_back(value_of(name));
  EXPECT_THAT(values, testing::ElementsAre(-1, 2, 3, 1, -1));
  EXPECT_OK(oss_delete_named_variable("abc"));
  EXPECT_EQ(oss_delete_named_variable("abc"), OSS_RC_VARIABLE_NOT_FOUND);
}

TEST_F(NamedVariables, FailuresChangeNothing) {
  // One character above the longest name allowed, 31.
  const std::string too_long(32, 'x');
  u32 value = 7;
  EXPECT_EQ(oss_set_named_variable(too_long.c_str(), 1), OSS_RC_INVALID_PARAMETER);
  EXPECT_EQ(oss_query_named_variable(too_long.c_str(), &value), OSS_RC_INVALID_PARAMETER);
  EXPECT_EQ(value, 7);

  exhaust_heap();
  EXPECT_EQ(oss_set_named_variable("NEW", 1), OSS_RC_NO_MEMORY);
  EXPECT_EQ(value_of("NEW"), -1);
}

}  // namespace
