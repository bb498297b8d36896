// What the library's tests have in common.
#pragma once

#include <gmock/gmock.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "cp/memory.h"
#include "kvxoss.h"
#include "oss_protocol.h"
#include "support/process.h"
#include "support/sandbox.h"

#define EXPECT_OK(call) EXPECT_EQ(call, OSS_RC_OK)
#define ASSERT_OK(call) ASSERT_EQ(call, OSS_RC_OK)

// Detaching is left to the exit list.
class Attached : public testing::Test {
 protected:
  void SetUp() override { ASSERT_OK(oss_init()); }
};

inline OSS_RC init_tracing(const char* components) {
  setenv("KVX_TRACE", components, 1);
  return oss_init();
}

inline std::string trace_file() { return support::read_file("KVXTRACE.LOG"); }
inline std::string error_file() { return support::read_file("KVXERROR.LOG"); }

// With DD-MM-YYYY and HH:MM:SS in the place of every date and time.
inline std::string timeless(const std::string& text) {
  return std::regex_replace(
      std::regex_replace(text, std::regex(R"(\d\d-\d\d-\d{4})"), "DD-MM-YYYY"),
      std::regex(R"(\d\d:\d\d:\d\d)"), "HH:MM:SS");
}

inline std::size_t occurrences(std::string_view text, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != text.npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// 0 when no server runs.
inline int server_pid() {
  PID owner = 0;
  HQUEUE queue = 0;
  DosOpenQueue(&owner, &queue, oss::kRequestQueueName);
  return static_cast<int>(owner);
}

// Null when the heap has no room.
inline void* allocate(u32 size) {
  void* block = nullptr;
  odm_alloc_mem(&block, size, __FILE__, __LINE__);
  return block;
}

// Takes all that the heap has left.
inline std::vector<void*> exhaust_heap() {
  std::vector<void*> blocks;
  for (u32 size = 1 << 25; size > 0; size /= 2) {
    while (void* block = allocate(size)) blocks.push_back(block);
  }
  return blocks;
}
