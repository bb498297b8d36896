#pragma once

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include "base/text.h"
#include "support/sandbox.h"

// Waits until the thread with this host id sleeps on a semaphore, a queue or a signal of the layer.
inline void await_sleep(int host_id) {
  // The call's number is followed by the word's address and FUTEX_WAIT_BITSET.
  EXPECT_TRUE(support::eventually([&] {
    const std::string call = support::read_file(text::format("/proc/%d/syscall", host_id));
    return call.starts_with(text::format("%d ", SYS_futex)) && text::contains(call, " 0x9 ");
  }));
}
