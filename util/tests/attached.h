#pragma once

#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kvxoss.h"
#include "kvxutil.h"
#include "support/sandbox.h"

// A test that is attached to the services, with the utilities' trace switched on.
class Attached : public testing::Test {
 protected:
  void SetUp() override {
    setenv("KVX_TRACE", "QIS+API", 1);
    ASSERT_EQ(oss_init(), OSS_RC_OK);
  }
  void TearDown() override { oss_term(); }

  static std::string trace() { return support::read_file("KVXTRACE.LOG"); }
  static std::string error_log() { return support::read_file("KVXERROR.LOG"); }

  static void exhaust_heap() {
    void* block = nullptr;
    for (u32 size = 1 << 24; size > 0; size /= 2) {
      while (odm_alloc_mem(&block, size, "test", 1) == OSS_RC_OK) continue;
    }
  }
};

// Must come before the process's first call into the system.
inline void configure_machine(const std::string& settings) {
  support::write_file(support::root() / "machine.conf", settings);
}

// The table of lead bytes that co_init_dbcs fills.
inline std::vector<u32> init_dbcs() {
  std::vector<u32> lead_bytes(CO_LEAD_BYTE_ENTRIES, 7);
  BOOL dbcs = FALSE;
  COUNTRYCODE country{1, 1};
  HAB anchor = 0;
  const BOOL result = co_init_dbcs(5, lead_bytes.data(), &dbcs, &country, &anchor);
  EXPECT_EQ(result, dbcs);
  EXPECT_EQ(dbcs, lead_bytes[0x81]);
  EXPECT_EQ(country.country + country.codepage, 0);
  EXPECT_EQ(anchor, 5);
  return lead_bytes;
}
