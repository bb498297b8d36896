// The trace: its settings, its lines, and its three destinations.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <list>
#include <map>
#include <numeric>
#include <sstream>

#include "base/text.h"
#include "cp/files.h"
#include "oss_test.h"
#include "profile/profile.h"

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

namespace {

// With every bit set, this mask overlaps whatever components are on, so its probe is traced as
// soon as one is selected and stays silent only when none is.
constexpr u32 kAnyComponent = 0xFFFFFFFF;

// The text goes in as a %s insert, so percent signs in it are not taken as conversions and its
// control characters come out escaped. The fixed "module.c" and 1 give the location module1 that
// line_of and the patterns below look for.
OSS_RC trace(const std::string& text, u32 component = OSS_TRACE_CDM) {
  return oss_log_trace(component, "module.c", 1, "%s", text.c_str());
}

// The size counts the terminating null. A failed ASSERT_TRUE leaves only this helper, so the
// calling test goes on after it.
void set_log_name(HINI profile, const char* key, const std::string& name) {
  ASSERT_TRUE(PrfWriteProfileData(profile, "KVX_OSS", key, name.c_str(), name.size() + 1));
}

TEST(Trace, FileMatchesToTheByte) {
  ASSERT_OK(init_tracing("CDM+QIS"));
  // The module name loses its extension and is joined to the line number: ossque.c and 168 give
  // the 9 characters ossque168, padded on the left to 12. The longer name of the next call
  // overflows the column and is not cut.
  EXPECT_OK(oss_log_trace(OSS_TRACE_CDM, "ossque.c", 168, "%s %d%%", "text", 100));
  // The conversion makes 300 zeros, of which the file is expected to hold 255, the most that one
  // line's text may have.
  EXPECT_OK(oss_log_trace(OSS_TRACE_QIS, "a_long_name_without_dot", 7, "%0300d", 0));
  // A line that cannot be formatted is reported to the caller and leaves nothing in the file: the
  // expected text ends with the line of the call before.
  EXPECT_EQ(oss_log_trace(OSS_TRACE_CDM, "x.c", 1, "%ls", L"\x20AC"), OSS_RC_INTERNAL_ERROR);

  const std::string prefix = text::format("DD-MM-YYYY HH:MM:SS %4d    1 ", getpid());
  const std::regex build_date(R"([A-Z][a-z]{2} [ \d]\d \d{4})");
  EXPECT_EQ(std::regex_replace(timeless(trace_file()), build_date, "DATE"),
            "\r\nZYN Orvanel/2. Version NOV7\r\n\r\nTracing with "
            "\r\nBuild created on HH:MM:SS DATE.\r\n"
            "\r\nKVX_TRACE=CDM+QIS\r\n\r\n"
            "Trace file is: C:\\KVXTRACE.LOG.\r\n"
            "Error file is: C:\\KVXERROR.LOG.\r\n\r\n" +
                prefix + "   ossque168 text 100%\r\n" +  //
                prefix + "a_long_name_without_dot7 " + std::string(255, '0') + "\r\n");
}

TEST(Trace, SettingSelectsTheComponents) {
  // The results fit a reading of three letters at a time that stops where the fourth character is
  // no '+'. "OSS CDM" ends at the blank with OSS alone. "CDMX+OSS" takes CDM and ends at the X, so
  // OSS is not reached. An unknown XYZ is passed over, and lower case selects nothing.
  const std::pair<std::string, std::string> cases[] = {
      {"OSS+CDM", "oss cdm any "},
      {"OSS+XYZ+CDM", "oss cdm any "},
      {"OSS CDM", "oss any "},
      {"CDMX+OSS", "cdm any "},
      {"ALL", "oss cdm sha any "},
      {"SHA+", "sha any "},
      {"CDM+" + std::string(5000, '%'), "cdm any "},
      {"oss", ""},
      {"", ""}};
  const std::pair<std::string, u32> probes[] = {
      {"oss ", 0x4}, {"cdm ", 0x100}, {"sha ", 0x200000}, {"any ", kAnyComponent}};
  for (const auto& [setting, expected] : cases) {
    std::filesystem::remove("KVXTRACE.LOG");
    ASSERT_OK(init_tracing(setting.c_str()));
    std::string traced;
    for (const auto& [name, component] : probes) {
      EXPECT_OK(trace("probe " + name, component));
      if (text::contains(trace_file(), "probe " + name)) traced += name;
    }
    EXPECT_EQ(traced, expected) << setting;
    // A setting that selects nothing must not even create the file. This holds only because each
    // round starts by removing the one left by the round before.
    EXPECT_EQ(std::filesystem::exists("KVXTRACE.LOG"), !expected.empty());
    EXPECT_OK(oss_term());
  }
}

TEST(Trace, ProfilesNameTheFiles) {
  support::write_file("LOGS/FILE", "");
  // The error log's name stands in the system profile while the trace's goes to the user profile,
  // so the banner checked below shows that both profiles are read.
  set_log_name(HINI_SYSTEMPROFILE, "ERROR", R"(C:\LOGS\E.LOG)");
  // The first three names are usable, and a bare one lands in the root. A missing folder, a path
  // that leads through the plain file LOGS/FILE, and a name of 256 characters each fall back to
  // KVXTRACE.LOG.
  const std::pair<std::string, std::string> cases[] = {{R"(C:\LOGS\T.LOG)", "LOGS/T.LOG"},
                                                       {R"(C:\T.LOG)", "T.LOG"},
                                                       {"BARE.LOG", "BARE.LOG"},
                                                       {R"(C:\NOWHERE\T.LOG)", "KVXTRACE.LOG"},
                                                       {R"(C:\LOGS\FILE\T.LOG)", "KVXTRACE.LOG"},
                                                       {std::string(256, 'T'), "KVXTRACE.LOG"}};
  for (const auto& [name, file] : cases) {
    set_log_name(HINI_USERPROFILE, "TRACE", name);
    ASSERT_OK(init_tracing("CDM"));
    EXPECT_THAT(support::read_file(file), HasSubstr(R"(Error file is: C:\LOGS\E.LOG.)")) << name;
    EXPECT_OK(oss_term());
    // Three cases share the fallback file, so one left behind could satisfy the next case's check.
    std::filesystem::remove(file);
  }
}

TEST(Trace, AndErrorLogStayWhereTheyWereSetWhateverIsMadeCurrent) {
  ASSERT_OK(init_tracing("ALL"));
  support::write_file("ELSEWHERE/FILE", "");
  std::filesystem::create_directory(support::root() / "drives/a");
  for (const char* current : {"ELSEWHERE", "A:\\"}) {
    ASSERT_EQ(DosSetCurrentDir(current), NO_ERROR);
    // Drives are numbered from 1 for A:, so the second character decides: the colon of "A:\" gives
    // 1, and the L of ELSEWHERE gives 3, drive C:.
    ASSERT_EQ(DosSetDefaultDisk(current[1] == ':' ? 1 : 3), NO_ERROR);
    EXPECT_OK(trace(std::string("moved to ") + current));
    EXPECT_OK(oss_log_error(1234, "m.c", 1, 'E', 0, nullptr, 0));
  }
  EXPECT_EQ(occurrences(trace_file(), "moved to "), 2);
  EXPECT_EQ(occurrences(error_file(), "KVX1234"), 2);
  for (const char* log : {"KVXTRACE.LOG", "KVXERROR.LOG"}) {
    EXPECT_FALSE(std::filesystem::exists(std::string("ELSEWHERE/") + log));
    EXPECT_FALSE(std::filesystem::exists(support::root() / "drives/a" / log));
  }
}

// Names a file of the parent's root, which holds this one, for both logs by its path on drive Z:.
PIECE(names_the_logs) {
  const std::string victim = "Z:" + support::root().parent_path().native() + "/VICTIM";
  for (const char* key : {"TRACE", "ERROR"}) set_log_name(HINI_USERPROFILE, key, victim);
}

PIECE(attaches_and_logs) {
  // The result is sent before the error is logged, so the parent learns how the attach went, and
  // the error log is tried even when the attach has failed.
  parent.send(init_tracing("ALL"));
  oss_log_error(1234, "m.c", 1, 'E', 0, nullptr, 0);
}

TEST(Trace, AndErrorLogAreNotNamedByTheRootOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  constexpr uid_t kOtherUser = 65534;
  const std::filesystem::path other = support::root() / "OTHER";
  const std::filesystem::path victim = support::root() / "VICTIM";
  const std::string precious(70000, 'p');  // long enough for the error log to empty it
  support::write_file(victim, precious);
  // Set before the processes start, so that they inherit OTHER as their root. This process has
  // already taken its own paths, other and victim, from the present root.
  setenv("KVX_ROOT", other.c_str(), 1);
  // Waiting here makes sure that the profiles are complete before the loop below hands everything
  // in OTHER to the other user.
  EXPECT_EQ(support::Process(names_the_logs).wait(), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(other)) {
    ASSERT_EQ(lchown(entry.path().c_str(), kOtherUser, kOtherUser), 0);
  }
  // The iterator visits what is inside the folder but not the folder itself, which therefore
  // changes hands separately.
  ASSERT_EQ(chown(other.c_str(), kOtherUser, kOtherUser), 0);

  EXPECT_NE(support::Process(attaches_and_logs).receive(), OSS_RC_OK);
  EXPECT_EQ(support::read_file(victim), precious);
}

// What another user puts in the trace file's place, which the user could not open, keeps the user
// from tracing there, not from working.
TEST(Trace, GoesOnWithoutTheFileWhereAnotherUserPutSomethingElse) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t kOtherUser = 65534;
  constexpr const char* kLog = "SHARED/KVXTRACE.LOG";
  std::filesystem::create_directory("SHARED");
  // Mode 01777 lets everybody create entries, while the sticky bit keeps ordinary users from
  // removing those of others.
  ASSERT_EQ(chmod("SHARED", 01777), 0);
  set_log_name(HINI_USERPROFILE, "TRACE", R"(C:\SHARED\KVXTRACE.LOG)");
  const std::pair<const char*, std::function<int()>> cases[] = {
      {"folder", [&] { return mkdir(kLog, 0777); }},
      {"link", [&] { return symlink("ELSEWHERE", kLog); }},
      {"FIFO", [&] { return mkfifo(kLog, 0666); }},
  };
  for (const auto& [kind, make] : cases) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(make(), 0);
    ASSERT_EQ(lchown(kLog, kOtherUser, kOtherUser), 0);
    // The attach succeeds although the file cannot be used, and only the single line reports an
    // error. A folder of the user's own in the same place makes the attach itself fail, as
    // FileThatCannotBeOpenedFailsTheAttachOrTheLine shows.
    EXPECT_OK(init_tracing("ALL"));
    EXPECT_EQ(trace("cdm_write (k[Name] sk[Alice Victim])"), OSS_RC_WRITE_ERROR);
    EXPECT_OK(oss_term());
    // The link's target is relative to the folder that holds the link, so following it would have
    // created SHARED/ELSEWHERE.
    EXPECT_FALSE(std::filesystem::exists("SHARED/ELSEWHERE"));
    std::filesystem::remove(kLog);
  }
}

TEST(Trace, AndErrorLogWriteNothingIntoAFileOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t kOtherUser = 65534;
  // A shared folder, as /tmp is, in which the other user made both logs for anyone to write.
  std::filesystem::create_directory("SHARED");
  ASSERT_EQ(chmod("SHARED", 01777), 0);
  const std::string theirs = "theirs\n";
  for (const char* log : {"SHARED/KVXTRACE.LOG", "SHARED/KVXERROR.LOG"}) {
    support::write_file(log, theirs);
    ASSERT_EQ(chown(log, kOtherUser, kOtherUser), 0);
    // By their mode the files are open to every writer, so the refusals expected below have to
    // come from the ownership and not from the permission bits.
    ASSERT_EQ(chmod(log, 0666), 0);
  }
  set_log_name(HINI_USERPROFILE, "TRACE", R"(C:\SHARED\KVXTRACE.LOG)");
  set_log_name(HINI_USERPROFILE, "ERROR", R"(C:\SHARED\KVXERROR.LOG)");
  ASSERT_OK(init_tracing("ALL"));
  EXPECT_EQ(trace("cdm_write (k[Name] sk[Alice Victim])"), OSS_RC_WRITE_ERROR);
  EXPECT_EQ(oss_log_error(1470, "m.c", 1, 'E', 1, "Alice Victim", 0), OSS_RC_WRITE_ERROR);
  EXPECT_EQ(support::read_file("SHARED/KVXTRACE.LOG"), theirs);
  EXPECT_EQ(support::read_file("SHARED/KVXERROR.LOG"), theirs);
  // Detaching ends this round, so that the next attach starts afresh once the other user's files
  // are gone.
  EXPECT_OK(oss_term());

  // Logs that the user makes are the user's alone.
  for (const char* log : {"SHARED/KVXTRACE.LOG", "SHARED/KVXERROR.LOG"}) {
    std::filesystem::remove(log);
  }
  ASSERT_OK(init_tracing("ALL"));
  EXPECT_OK(trace("own"));
  EXPECT_OK(oss_log_error(1470, "m.c", 1, 'E', 1, "own", 0));
  for (const char* log : {"SHARED/KVXTRACE.LOG", "SHARED/KVXERROR.LOG"}) {
    struct stat status {};
    ASSERT_EQ(stat(log, &status), 0) << log;
    EXPECT_EQ(status.st_mode & 0777, 0600) << log;
    EXPECT_EQ(status.st_uid, geteuid()) << log;
  }
}

// What one call adds to the trace file, with DD-MM-YYYY and HH:MM:SS for every date and time.
template <typename Call>
std::string added_by(Call call) {
  // Only what lies beyond the old size is returned, so the file has to exist already and must not
  // shrink during the call. Whatever else is written meanwhile would be counted as the call's.
  const std::size_t before = trace_file().size();
  call();
  return timeless(trace_file().substr(before));
}

std::string line_of(const std::string& text, const char* location = "module1") {
  // The whole line passes through timeless, not just its prefix, because the text may hold a date
  // itself: the 30-12-1994 09:30:05 in forged is masked here just as it is in what added_by
  // returns.
  return timeless(text::format("DD-MM-YYYY HH:MM:SS %4d    1 %12s ", getpid(), location) + text +
                  "\r\n");
}

TEST(Trace, ShowsControlCharactersOfInsertsEscapedSoThatACallGivesOneLine) {
  ASSERT_OK(init_tracing("CDM"));
  const std::string forged = "30-12-1994 09:30:05    1    1        cdm27 FORGED ENTRY";
  const std::pair<std::string, std::string> cases[] = {
      {"k[\n" + forged + "]", "k[\\n" + forged + "]"},
      {"a\r\nb\rc", "a\\r\\nb\\rc"},
      {"tab\there", "tab\\there"},
      {"\x01\x1f\x7f\x1b[2J", "\\x01\\x1f\\x7f\\x1b[2J"},
      {R"(C:\DIR\x0a)", R"(C:\DIR\x0a)"},     // a backslash stands for itself
      {"\x95\n\x82\xe9", "\x95\\n\x82\xe9"},  // so do the code page's other bytes
  };
  for (const auto& [insert, shown] : cases) {
    EXPECT_EQ(added_by([&] { trace(insert); }), line_of(shown)) << insert;
  }
  // The format's own newline becomes a real line end, while those of the inserts are escaped.
  // Precision counts characters before escaping: 4 takes i, newline, n, newline. Width counts them
  // afterwards: the newline becomes two characters and gets three blanks to fill 5, and the
  // carriage return gets one to fill 3.
  EXPECT_EQ(added_by([] {
              oss_log_trace(OSS_TRACE_CDM, "module.c", 1, "own\n%.*s|%-5c|%3s|%d", 4, "i\nn\nsert",
                            '\n', "\r", 7);
            }),
            line_of("own\r\ni\\nn\\n|\\n   | \\r|7"));
  // The module name is escaped like an insert, and its extension is still removed.
  EXPECT_EQ(added_by([] { oss_log_trace(OSS_TRACE_CDM, "bad\nname.c", 1, "x"); }),
            line_of("x", "bad\\nname1"));
  EXPECT_THAT(added_by([] { oss_trace_options(OSS_TRACE_CDM, "CDM\nforged"); }),
              EndsWith("\r\nKVX_TRACE=CDM\\nforged\r\n\r\n"));
}

// Arguments must be free of control characters, which the trace would escape and snprintf would
// not, and the result has to fit the 256 bytes, or the expected text would be cut.
template <typename... Arguments>
void expect_printed_as_by_snprintf(const char* format, Arguments... arguments) {
  char printed[256];
  std::snprintf(printed, sizeof printed, format, arguments...);
  EXPECT_EQ(added_by([&] { oss_log_trace(OSS_TRACE_CDM, "module.c", 1, format, arguments...); }),
            line_of(printed))
      << format;
}

TEST(Trace, FormatsWhatIsNoInsertAsSnprintfDoes) {
  ASSERT_OK(init_tracing("CDM"));
  expect_printed_as_by_snprintf("%d|%5d|%-5d|%05d|%+d|% d|%i", -42, 42, 42, 42, 42, 42, 0);
  // Length modifiers have to narrow as in C: 70000 under %hd gives 4464, and 300 under %hhd gives
  // 44.
  expect_printed_as_by_snprintf("%u %x %X %#x %o %lu %lld %zu %jd %hd %hhd %lx", 4000000000U,
                                0xBEEFU, 0xBEEFU, 0xBEEFU, 8U, 1UL << 40, -(1LL << 40),
                                std::size_t{7}, std::intmax_t{-7}, 70000, 300, 0xFFFFFFFFUL);
  expect_printed_as_by_snprintf("%.3f %e %g %10.2f %Lf %a", 3.14159, 1e-9, 2.5, -1.0, 2.5L, 1.0);
  // Each star takes an int ahead of the value: 5 and 1 give a 1 padded to five columns, 3 and 4
  // give 004, and 6 and 2 give "ab" behind four blanks.
  expect_printed_as_by_snprintf("%*d|%-*d|%.*d|%*.*s|", 5, 1, 5, 2, 3, 4, 6, 2, "abc");
  expect_printed_as_by_snprintf("%c%%%.2s|%10s|%-10s|%ls|%s", 'x', "abc", "right", "left", L"wide",
                                static_cast<const char*>(nullptr));
  int count = 0;
  expect_printed_as_by_snprintf("%p", static_cast<void*>(&count));
  // Since %n stores through its argument and prints nothing, there is no output to compare, and
  // the call is expected to be refused.
  EXPECT_EQ(oss_log_trace(OSS_TRACE_CDM, "module.c", 1, "%n", &count), OSS_RC_INTERNAL_ERROR);
}

TEST(Trace, KeepsDoubleByteCharactersWholeWhileEscaping) {
  support::write_file(support::root() / "machine.conf", "codepage = 932\n");
  ASSERT_OK(init_tracing("CDM"));
  // In code page 932 the bytes 95 and 83 start a pair, so the 5C after 95 belongs to a character
  // and is no backslash. A 95 before a newline or at the end has no partner and is escaped,
  // whereas the test above, without this setting, expects it to be kept.
  const std::pair<std::string, std::string> cases[] = {
      {"\x95\x5C\x83\x41", "\x95\x5C\x83\x41"},  // second bytes that look like \ and A
      {"\x95\x5C\r\n", "\x95\x5C\\r\\n"},
      {"\x95\n", "\\x95\\n"},  // a lead byte without its second byte
      {"end\x95", "end\\x95"},
  };
  for (const auto& [insert, shown] : cases) {
    EXPECT_EQ(added_by([&] { trace(insert); }), line_of(shown)) << insert;
  }
}

constexpr int kLinesOfEachWriter = 400;

PIECE(traces_many_lines) {
  // The first message is the writer's number, 0 to 3, which picks its letter from a to d. The send
  // after it reports readiness, and the second receive holds the writer until the parent lets all
  // of them go.
  const std::string long_text(200, static_cast<char>('a' + parent.receive()));
  parent.send();
  parent.receive();
  for (int line = 0; line < kLinesOfEachWriter; ++line) EXPECT_OK(trace(long_text));
}

TEST(Trace, LinesOfProcessesWritingAtOnceStayWholeAndAllArrive) {
  ASSERT_OK(init_tracing("CDM"));
  constexpr int kWriters = 4;
  std::list<support::Process> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.emplace_back(traces_many_lines).send(writer);
  }
  // All writers have to report before the first is released. One loop that received and sent in
  // turn would let the early ones finish before the others began.
  for (support::Process& writer : writers) writer.receive();
  for (support::Process& writer : writers) writer.send();
  for (support::Process& writer : writers) EXPECT_EQ(writer.wait(), 0);

  // The back-reference demands the same letter 200 times, so a line mixed from two writers cannot
  // match. The carriage return stays in the pattern because getline removes only the newline.
  const std::regex whole(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d +\d+ +1 +module1 ([a-d])\1{199}\r)");
  std::map<char, int> lines;
  std::istringstream file(trace_file());
  for (std::string line; std::getline(file, line);) {
    if (!text::contains(line, " module1 ")) continue;  // the banner
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
    ++lines[match[1].str()[0]];
  }
  EXPECT_THAT(lines, testing::Each(testing::Pair(testing::_, kLinesOfEachWriter)));
  // Each also passes on an empty map, so the count of letters is what proves that all four writers
  // got through.
  EXPECT_EQ(lines.size(), kWriters);
}

TEST(Trace, FileChangedBehindTheWritersBackIsCheckedAgain) {
  ASSERT_OK(init_tracing("CDM"));
  EXPECT_OK(trace("first"));
  // Only the case of the name changes, and the next line must go on in the renamed file instead of
  // starting a new one.
  std::filesystem::rename("KVXTRACE.LOG", "kvxtrace.log");
  EXPECT_OK(trace("second"));
  EXPECT_THAT(support::read_file("kvxtrace.log"), HasSubstr("second"));
  EXPECT_FALSE(std::filesystem::exists("KVXTRACE.LOG"));

  const std::string precious = "precious";
  support::write_file("PRECIOUS", precious);
  std::filesystem::remove("kvxtrace.log");
  std::filesystem::create_symlink("PRECIOUS", "KVXTRACE.LOG");
  // A link in the file's place is refused even though the user made it, and its target stays as it
  // was.
  EXPECT_EQ(trace("third"), OSS_RC_WRITE_ERROR);
  EXPECT_EQ(support::read_file("PRECIOUS"), precious);
}

TEST(Trace, FileThatCannotBeOpenedFailsTheAttachOrTheLine) {
  std::filesystem::create_directory("KVXTRACE.LOG");
  EXPECT_EQ(init_tracing("CDM"), OSS_RC_INTERNAL_ERROR);
  // With nothing selected the attach does not need the file and succeeds. Switching a component on
  // afterwards succeeds too, so the folder in the way first shows when a line is written.
  ASSERT_OK(init_tracing(""));
  EXPECT_OK(oss_trace_options(OSS_TRACE_CDM, "CDM"));
  EXPECT_EQ(trace("lost"), OSS_RC_WRITE_ERROR);
}

TEST(Trace, ListsTheVersionStamps) {
  for (const char* name : {"KVXOSS.DLL", "KVXOSSP.EXE"}) {
    std::filesystem::copy(support::build_dir() / "bin" / name, name);
  }
  support::write_file("KVXCDM.DLL", "#Ver EARLY" + std::string(24, '\0'));
  // Of the fifteen characters after the marker, the listing is expected to show the first eleven.
  support::write_file("KVXTALK.EXE", "#Ver 123456789012345");
  ASSERT_OK(init_tracing("OSS"));
  for (const char* line : {" ORV module versions:\r\n\r\n", " KVXOSS.DLL    ... NOV7.\r\n",
                           " KVXOSSP.EXE   ... NOV7.\r\n", " KVXTALK.EXE   ... 12345678901.\r\n",
                           " No version information found for KVXCDM.DLL.\r\n"}) {
    EXPECT_THAT(trace_file(), HasSubstr(line));
  }
  EXPECT_EQ(occurrences(trace_file(), " Cannot open module file "), 25);
}

// The process never attaches, so its line depends on the settings that the test's own process has
// put in force.
PIECE(traces_without_attaching) { EXPECT_OK(trace("from outside")); }

TEST(FastTrace, IsWrittenInBatchesAndLosesNothing) {
  ASSERT_OK(init_tracing("CDM+FST"));
  EXPECT_EQ(support::Process(traces_without_attaching).wait(), 0);
  // Even the banner is held back until the first flush.
  EXPECT_EQ(trace_file(), "");

  // While the file cannot be written, a full buffer keeps what it has.
  std::filesystem::create_directory("KVXTRACE.LOG");
  std::size_t lines = 0;
  // The long name makes each line large, so the buffer fills quickly. The loop ends at the first
  // refused line, which is not counted, so lines holds exactly those that must turn up later.
  const std::string long_name(1000, 'n');
  while (oss_log_trace(OSS_TRACE_CDM, long_name.c_str(), 1, "kept%300d", 0) == OSS_RC_OK) ++lines;
  std::filesystem::remove("KVXTRACE.LOG");
  // With the folder gone, this call can empty the full buffer. Its own line goes into the new
  // batch, so the file ends with the flush note until oss_term writes out the rest.
  EXPECT_OK(trace("last"));
  EXPECT_THAT(trace_file(), EndsWith(" \r\n\r\nFlushed above trace to disk...\r\n\r\n"));

  EXPECT_OK(oss_term());
  EXPECT_EQ(occurrences(trace_file(), "kept"), lines);
  EXPECT_THAT(trace_file(), testing::StartsWith("\r\nZYN Orvanel/2."));
  EXPECT_THAT(trace_file(), HasSubstr("from outside\r\n"));
  EXPECT_THAT(timeless(trace_file()),
              EndsWith(text::format("\r\n\r\nHH:MM:SS %4d    1      module1 last\r\n", getpid())));
}

TEST(FastTrace, EndsWhenTheOptionsChange) {
  ASSERT_OK(init_tracing("CDM+FST"));
  trace("buffered");
  // The change first flushes the waiting line, then writes a new banner. CDM is off from here on,
  // so the next call adds nothing after that banner, and QIS lines reach the file without a flush.
  EXPECT_OK(oss_trace_options(OSS_TRACE_QIS, "QIS"));
  trace("no longer traced");
  EXPECT_THAT(trace_file(), EndsWith("buffered\r\n"
                                     "\r\nFlushed above trace to disk by KVXTRACE.EXE...\r\n\r\n"
                                     "\r\nZYN Orvanel/2. Version NOV7\r\n\r\nTracing with "
                                     "\r\nKVX_TRACE=QIS\r\n\r\n"));
  trace("direct", OSS_TRACE_QIS);
  EXPECT_THAT(trace_file(), EndsWith("direct\r\n"));
}

class DebugConsole : public testing::Test {
 protected:
  void SetUp() override { ASSERT_OK(DosCreateQueue(&queue_, QUE_FIFO, R"(\QUEUES\PRINTF32)")); }

  // The lines that have arrived; a ! follows one that rang the bell.
  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    // Reading without waiting ends the loop at the first error, as when the queue is empty, so
    // only lines that have already arrived are returned.
    for (QueueElement line; DosReadQueue(queue_, &line, {.wait = false}) == NO_ERROR;) {
      // The size is read as a signed number: its magnitude is the length with the terminating
      // null, and a negative sign stands for the bell.
      const auto size = static_cast<i32>(line.size);
      all.emplace_back(static_cast<char*>(line.data));
      EXPECT_EQ(std::abs(size), all.back().size() + 1);
      if (size < 0) all.back() += '!';
      // The memory of a line falls to whoever reads it from the queue.
      EXPECT_OK(DosFreeMem(line.data));
    }
    return all;
  }

  HQUEUE queue_ = 0;
};

TEST_F(DebugConsole, GetsTheBannerAndTheLinesOfAllProcesses) {
  ASSERT_OK(init_tracing("QMP+FST+CDM"));
  EXPECT_EQ(support::Process(traces_without_attaching).wait(), 0);
  EXPECT_THAT(lines(),
              ElementsAre("", "", "ZYN Orvanel/2. Version NOV7", "", "Tracing with ",
                          HasSubstr("Build created on "), "", "KVX_TRACE=QMP+FST+CDM", "",
                          "Trace file would be: C:\\KVXTRACE.LOG.",
                          "Error file is: C:\\KVXERROR.LOG.", "", EndsWith("1 from outside")));
  // With the reader gone, a line is dropped and the call still succeeds; it does not turn to the
  // file instead.
  DosCloseQueue(queue_);
  EXPECT_OK(trace("dropped"));
  EXPECT_OK(oss_term());
  EXPECT_EQ(trace_file(), "");
}

// The caller's format itself, whose control characters are the caller's own and are kept.
void trace_format(std::string format) {
  // Doubling each percent sign makes it print as itself. The search resumes two places on, behind
  // the pair, or it would find the same sign again without end.
  for (std::size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at + 2)) {
    format.insert(at, 1, '%');
  }
  // No conversion is left in the format, so the extra 0 is never read.
  oss_log_trace(OSS_TRACE_CDM, "module.c", 1, format.c_str(), 0);
}

TEST_F(DebugConsole, ActsOnControlCharacters) {
  ASSERT_OK(init_tracing("QMP+CDM"));
  const std::string full(101, 'x');
  // Tab stops lie five columns apart, and a tab moves over existing text without erasing it: after
  // the return, X lands on the f of abcdefg. Backspace goes no further left than column 1, counted
  // from 0, so four of them after abc put X on the b. A vertical tab is ignored and a form feed
  // starts a line. A line breaks at 101 characters, so a tab at column 100 yields a single blank.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"a\tb", {"a    b"}},
      {"abcdefg\r\tX", {"abcdeXg"}},
      {"abc\rX", {"Xbc"}},
      {"abc\b\b\b\bX", {"aXc"}},
      {"\bX", {" X"}},
      {"a\vb\fc\a", {"ab", "c!"}},
      {full + "rest", {full, "rest"}},
      {full.substr(1) + "\t%s", {full.substr(1) + " ", "%s"}}};
  // Takes the banner out of the queue, so that the first case sees only its own lines.
  lines();
  for (const auto& [text, expected] : cases) {
    // The leading newline moves the text off the line with date and location, so that columns
    // count from 0. That first line is skipped in the comparison.
    trace_format("\n" + text);
    const std::vector<std::string> shown = lines();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(std::vector(shown.begin() + 1, shown.end()), expected);
  }
  trace(std::string(1000, 'x'));
  const std::vector<std::string> pieces = lines();
  ASSERT_FALSE(pieces.empty());
  // With a process number of up to four digits the header takes 43 characters, and with the 255
  // that remain of the text this makes 298: two pieces of 101 and a last one of 96.
  EXPECT_THAT(std::vector(pieces.begin(), pieces.end() - 1), testing::Each(testing::SizeIs(101)));
  EXPECT_THAT(std::accumulate(pieces.begin(), pieces.end(), std::string()),
              EndsWith(" module1 " + std::string(255, 'x')));
}

}  // namespace
