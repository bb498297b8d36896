// Runs every selected test in a process and a root of its own.

#include <fnmatch.h>
#include <gmock/gmock.h>

#include "support/process.h"
#include "support/sandbox.h"

namespace {

// The tests that --gtest_filter names; it is taken as one pattern.
std::vector<std::string> selected_tests() {
  std::vector<std::string> names;
  const testing::UnitTest& all = *testing::UnitTest::GetInstance();
  for (int s = 0; s < all.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *all.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(t)->name();
      if (fnmatch(GTEST_FLAG_GET(filter).c_str(), name.c_str(), 0) == 0) names.push_back(name);
    }
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  if (support::run_piece(argc, argv)) return testing::UnitTest::GetInstance()->Failed() ? 1 : 0;
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  const std::vector<std::string> names = selected_tests();
  int result = names.empty() ? 1 : 0;
  for (const std::string& name : names) {
    result |= support::run_in_sandbox([&] {
      GTEST_FLAG_SET(filter, name);
      return RUN_ALL_TESTS();
    });
  }
  return result;
}
