// The error log and the message table.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "base/text.h"
#include "cp/system.h"
#include "oss_test.h"

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

using ErrorLog = Attached;

// The entry that is added to an empty log.
template <typename Log>
std::string entry_of(Log log) {
  std::filesystem::remove("KVXERROR.LOG");
  log();
  return timeless(error_file());
}

OSS_RC log_plain(u32 message) { return oss_log_error(message, "m.c", 1, 'E', 0, nullptr, 0); }

TEST_F(ErrorLog, FileMatchesToTheByte) {
  EXPECT_OK(oss_log_error(1051, "ossque.c", 168, 'E', 1, "999", 0));
  EXPECT_OK(log_plain(1234));
  EXPECT_OK(log_plain(1463));
  EXPECT_EQ(timeless(error_file()),
            "\r\nORV/2 NOV7\r\n" + std::string(79, '-') +
                "\r\n\r\n"
                "An unexpected internal error has occurred.\r\n"
                "Suggested action: Restart the application, re-boot or power off your machine\r\n"
                "and if the error persists contact your local ZYN Service Representative\r\n"
                "quoting the following information.\r\n"
                "DD-MM-YYYY  HH:MM:SS  KVX1051:  An unexpected error has occurred\r\n"
                "at ossque168. The OS/2 error code is: 999.\r\n\r\n"
                "DD-MM-YYYY  HH:MM:SS  KVX1234: \r\n\r\n"
                "Error reading the file.\r\n"
                "Suggested action: The file may have been corrupted, replace the file.\r\n"
                "DD-MM-YYYY  HH:MM:SS  KVX1463: m1 -  Error reading heap file\r\n\r\n");
}

TEST_F(ErrorLog, InsertsAreBuiltAndAreOnlyText) {
  oss_trace_options(OSS_TRACE_CDM, "CDM");
  EXPECT_THAT(
      entry_of([] { EXPECT_EQ(oss_log_standard_error(1050, "m.c", 1, 0x500A, "f"), 0x500A); }),
      EndsWith("KVX1050:  f failed at m1 with return code\r\n0x00500a.\r\n\r\n"));
  EXPECT_THAT(entry_of([] { oss_printf_error(2050, "m.c", 1, "%d|%s||a b", 7, "%1%s%n"); }),
              EndsWith("KVX2050: (m1): INTERNAL ERROR. RC1=7, RC2=%1%s%n,\r\n"
                       "System Code=, Additional Text=[a b]\r\n\r\n"));
  EXPECT_THAT(trace_file(), HasSubstr(" m1 KVX2050: (m1): INTERNAL ERROR. RC1=7, RC2=%1%s%n,"));
  EXPECT_THAT(entry_of([] { oss_printf_error(1470, "m.c", 1, nullptr); }),
              EndsWith("KVX1470: m1 -  Can't open database \r\n\r\n"));
  EXPECT_EQ(entry_of([] {
              EXPECT_EQ(oss_printf_error(1470, "m.c", 1, "||||||||"), OSS_RC_INVALID_PARAMETER);
            }),
            "");
}

TEST_F(ErrorLog, ShowsControlCharactersOfInsertsEscapedSoThatACallGivesOneEntry) {
  oss_trace_options(OSS_TRACE_CDM, "CDM");
  log_plain(1234);  // past the header
  const std::string forged = "\r\n\r\n21-05-1994  09:30:05  KVX1463: m1\tx\x1b";
  const std::string shown =
      "KVX1470: m1 -  Can't open database "
      R"(\r\n\r\n21-05-1994)"
      "\r\n"
      R"( 09:30:05  KVX1463: m1\tx\x1b)"
      "\r\n\r\n";
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { oss_log_error(1470, "m.c", 1, 'E', 1, forged.c_str(), 0); }, shown},
      {[&] { oss_printf_error(1470, "m.c", 1, "%s", forged.c_str()); }, shown},
      {[&] { oss_log_standard_error(1050, "m.c", 1, 0x500A, "f\n"); },
       R"(KVX1050:  f\n failed at m1 with return code)"
       "\r\n0x00500a.\r\n\r\n"},
  };
  for (const auto& [log, entry] : cases) {
    EXPECT_THAT(entry_of(log), EndsWith(timeless(entry)));
    EXPECT_EQ(occurrences(error_file(), "\r\n\r\n"), 1);
  }
  EXPECT_THAT(trace_file(), HasSubstr(" m1 KVX1050:  f\\n failed at m1 with return code\r\n"));
}

TEST_F(ErrorLog, LongMessagesAreBrokenAndCut) {
  const std::string word(57, 'w');
  EXPECT_THAT(entry_of([&] {
                oss_printf_error(1470, "m.c", 1, "12345 %s a %sw b", word.c_str(), word.c_str());
              }),
              EndsWith("database 12345\r\n" + word + " a\r\n" + word + "w\r\nb\r\n\r\n"));
  EXPECT_THAT(entry_of([] { oss_printf_error(1470, "m.c", 1, "%05000d", 0); }),
              EndsWith("database " + std::string(472, '0') + "\r\n\r\n"));
  EXPECT_THAT(entry_of([] { log_plain(9999); }), StartsWith("DD-MM-YYYY  HH:MM:SS  "));
}

TEST_F(ErrorLog, ProductMessagesShowTheirLocationAndEveryInsert) {
  EXPECT_THAT(entry_of([] { EXPECT_OK(oss_log_error(1100, "m.c", 1, 'E', 2, "alpha\0beta", 0)); }),
              EndsWith("KVX1100: m1 -  Connection and group control\r\nmessage 1100: alpha beta "
                       "%4 %5 %6 %7 %8 %9\r\n\r\n"));
  const std::string eight("1\0002\0003\0004\0005\0006\0007\0008", 15);
  for (const u32 message : {1220, 1400, 1500, 1522, 1694, 1730, 1870, 2024, 2051, 2084, 2430}) {
    const std::string entry =
        entry_of([&] { EXPECT_OK(oss_log_error(message, "m.c", 1, 'E', 8, eight.data(), 0)); });
    EXPECT_THAT(entry, HasSubstr(text::format("KVX%u: m1 -  ", message))) << message;
    EXPECT_THAT(entry, EndsWith("1 2 3 4 5 6 7 8\r\n\r\n")) << message;
  }
}

TEST_F(ErrorLog, CategoriesWithoutTextExplainNothing) {
  log_plain(1234);  // past the header
  for (const u32 message : {1000, 1008}) {
    EXPECT_EQ(entry_of([&] { log_plain(message); }),
              text::format("DD-MM-YYYY  HH:MM:SS  KVX%u: \r\n\r\n", message));
  }
}

TEST(ErrorLogEcho, KeepsItsLineEndsInTheTraceFile) {
  for (const char* setting : {"ALL", "ALL+FST"}) {
    ASSERT_OK(init_tracing(setting));
    EXPECT_OK(oss_log_error(1051, "ossque.c", 168, 'E', 1, "999", 0));
    EXPECT_OK(oss_term());
    EXPECT_THAT(trace_file(), HasSubstr(" ossque168 KVX1051:  An unexpected error has occurred\r\n"
                                        "at ossque168. The OS/2 error code is: 999.\r\n\r\n"));
    EXPECT_THAT(trace_file(), Not(HasSubstr("\r\r"))) << setting;
    std::filesystem::remove("KVXTRACE.LOG");
  }
}

TEST_F(ErrorLog, StartsAfreshBeyond64KWithoutTheHeader) {
  support::write_file("KVXERROR.LOG", std::string(65536, '.'));
  EXPECT_OK(log_plain(1234));
  EXPECT_GT(error_file().size(), 65536);
  support::write_file("KVXERROR.LOG", std::string(65537, '.'));
  EXPECT_OK(log_plain(1234));
  EXPECT_EQ(timeless(error_file()), "DD-MM-YYYY  HH:MM:SS  KVX1234: \r\n\r\n");
}

TEST_F(ErrorLog, EntryThatCannotBeWrittenIsNotTracedEither) {
  oss_trace_options(OSS_TRACE_ALL, "ALL");
  std::filesystem::create_directory("KVXERROR.LOG");
  EXPECT_EQ(log_plain(1450), OSS_RC_WRITE_ERROR);
  EXPECT_THAT(trace_file(), Not(HasSubstr("KVX1450")));
}

// What may lie in the place of a log in a folder that others can write to.
enum class Plant { kLinkToAFile, kLinkToNothing, kFifoWithAReader, kFifoAlone };

TEST_F(ErrorLog, AndTraceWriteOnlyToARegularFileOfTheirName) {
  oss_trace_options(OSS_TRACE_ALL, "ALL");
  const std::string precious(70000, 'p');  // long enough for the error log to empty it
  for (const Plant plant :
       {Plant::kLinkToAFile, Plant::kLinkToNothing, Plant::kFifoWithAReader, Plant::kFifoAlone}) {
    support::write_file("PRECIOUS", precious);
    std::vector<int> readers;
    for (const char* log : {"KVXERROR.LOG", "KVXTRACE.LOG"}) {
      std::filesystem::remove(log);
      if (plant == Plant::kLinkToAFile) std::filesystem::create_symlink("PRECIOUS", log);
      if (plant == Plant::kLinkToNothing) std::filesystem::create_symlink("NEW", log);
      if (plant >= Plant::kFifoWithAReader) {
        ASSERT_EQ(mkfifo(log, 0600), 0);
      }
      if (plant == Plant::kFifoWithAReader) readers.push_back(open(log, O_RDONLY | O_NONBLOCK));
    }
    const int kind = static_cast<int>(plant);
    EXPECT_EQ(log_plain(1234), OSS_RC_WRITE_ERROR) << kind;
    EXPECT_EQ(oss_log_trace(OSS_TRACE_OSS, "m.c", 1, "line"), OSS_RC_WRITE_ERROR) << kind;
    EXPECT_EQ(support::read_file("PRECIOUS"), precious) << kind;
    EXPECT_FALSE(std::filesystem::exists("NEW")) << kind;
    for (const int reader : readers) {
      char byte = 0;
      EXPECT_EQ(read(reader, &byte, 1), 0) << kind;
      close(reader);
    }
  }
}

TEST(PlantedLogs, AreNotFollowedWhenTheirNamesAreMadeFull) {
  const std::string precious(70000, 'p');  // long enough for the error log to empty it
  support::write_file("PRECIOUS", precious);
  for (const char* log : {"KVXERROR.LOG", "KVXTRACE.LOG"}) {
    std::filesystem::create_symlink("PRECIOUS", log);
  }
  EXPECT_EQ(init_tracing("ALL"), OSS_RC_INTERNAL_ERROR);  // the banner has no file to go to
  ASSERT_OK(init_tracing(""));
  EXPECT_EQ(log_plain(1234), OSS_RC_WRITE_ERROR);
  EXPECT_TRUE(support::read_file("PRECIOUS") == precious);
}

PIECE(logs_without_attaching) { parent.send(log_plain(1234)); }

TEST_F(ErrorLog, TakesEntriesOfAnyProcessWhileTheCycleRuns) {
  EXPECT_OK(support::Process(logs_without_attaching).receive());
  EXPECT_OK(oss_term());
  EXPECT_EQ(log_plain(1234), OSS_RC_INVALID_PARAMETER);
  EXPECT_EQ(occurrences(error_file(), "KVX1234"), 1);
}

TEST(MessageFile, HoldsEveryNumberOfTheTable) {
  std::string message;
  for (u32 number = 1000; number < 2500; ++number) {
    ASSERT_OK(DosGetMessage({}, "KVXERR.MSG", number, {}, 512, &message)) << number;
  }
  DosGetMessage({}, "KVXERR.MSG", 1499, {}, 512, &message);
  EXPECT_EQ(message, "KVX1499: 01%1 -  Error code 1499\r\n");
}

}  // namespace
