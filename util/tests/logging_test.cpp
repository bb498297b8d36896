#include <regex>

#include "attached.h"

namespace {

using testing::HasSubstr;

struct Logging : Attached {
  static std::string unbroken_log() {
    return std::regex_replace(error_log(), std::regex("\r\n"), " ");
  }
};

TEST_F(Logging, ValuesAndTextsBecomeTheInserts) {
  EXPECT_EQ(co_log_system_error(2050, "mine.obj", 12, 'E', 0x1234, 0xFFFFFFFF, 7, nullptr), 0);
  EXPECT_EQ(co_log_user_error(2050, "mine.obj", 13, 'E', 5, "one", nullptr, "100%s"), 0);
  EXPECT_THAT(unbroken_log(), HasSubstr("(mine12): INTERNAL ERROR. RC1=4660, RC2=4294967295, "
                                        "System Code=7, Additional Text=[ ]"));
  EXPECT_THAT(unbroken_log(), HasSubstr("RC1=5, RC2=one, System Code= , Additional Text=[100%s]"));
}

TEST_F(Logging, ProductMessagesKeepTheirInserts) {
  EXPECT_EQ(co_log_user_error(1500, "mine.obj", 14, 'E', 9, "one", nullptr, "three"), 0);
  EXPECT_EQ(co_log_system_error(2051, "mine.obj", 15, 'E', 1, 2, 3, "text"), 0);
  EXPECT_THAT(unbroken_log(), HasSubstr("KVX1500: mine14 -  Communications layer message 1500: "
                                        "9 one   three %6 %7 %8 %9"));
  EXPECT_THAT(unbroken_log(), HasSubstr("KVX2051: mine15 -  Programming interface message 2051: "
                                        "1 2 3 text %6 %7 %8 %9"));
}

TEST_F(Logging, WithoutMemoryOnlyTheTraceTells) {
  exhaust_heap();
  EXPECT_NE(co_log_system_error(2050, "mine.obj", 1, 'E', 1, 2, 3, "text"), 0);
  EXPECT_EQ(error_log(), "");
  EXPECT_THAT(trace(), HasSubstr("  ERROR no more oss memory, cannot log I4 -1"));
}

TEST_F(Logging, CallEventsGoToTheTrace) {
  co_log_call_event(2111, "mine.obj", 3, 0, 0, "call", "chalk", "Ann", 4);
  for (const u32 event : {2110, 2124, 2125}) {
    co_log_call_event(event, "mine.obj", 3, 0, 0, nullptr, nullptr, nullptr, 0);
  }
  for (const char* expected :
       {"mine3 KVX2111I Person added to call. \r\n"
        " call_name[call], appl_name[chalk], person[Ann], ncl rc[4]",
        "KVX2110I unknown evt-num", "KVX2124I A ORV application has been shared.",
        "KVX2125I unknown evt-num \r\n call_name[ ], appl_name[ ], person[ ], ncl rc[0]"}) {
    EXPECT_THAT(trace(), HasSubstr(expected));
  }
}

}  // namespace
