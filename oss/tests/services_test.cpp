// The thin services: libraries, threads, timers, exit lists, files and the profile.

#include <unistd.h>

#include <atomic>

#include "oss_test.h"

using support::Process;
using testing::ContainsRegex;
using testing::HasSubstr;

namespace {

using Libraries = Attached;
using Tasks = Attached;

// Covers the services that mostly pass calls on to the system, checking return codes, trace lines
// and what remains after a process or thread has ended. Child processes hand semaphores and keys
// to the test by message, and the exit handlers leave their record in a file. Threads report
// through a Worker on the test's stack. The file and profile tests need no attached process, so
// they use plain TEST.
TEST_F(Libraries, LoadByNameAndReportFailuresInTwoLines) {
  oss_trace_options(OSS_TRACE_OSS, "OSS");
  u32 library = 0;
  void* entry = nullptr;
  EXPECT_EQ(oss_load_library("MISSING", &library), OSS_RC_NOT_FOUND);
  EXPECT_THAT(trace_file(),
              ContainsRegex(R"(ossdll[0-9]+ DosLoadModule\(.*\) returned OS/2 rc: 2\.)"));
  EXPECT_THAT(trace_file(), HasSubstr(" oss_load_library() returned OSS rc: 5011.\r\n"));
  // A file that exists but cannot be loaded gets a different code from one that is missing.
  support::write_file("BROKEN.DLL", "not a library");
  EXPECT_EQ(oss_load_library("BROKEN", &library), OSS_RC_RESOURCE_UNAVAILABLE);

  ASSERT_OK(oss_load_library("KVXOSS", &library));
  EXPECT_OK(oss_query_proc_addr(library, "oss_term", &entry));
  // Loading the library that is already in use gives the same copy, so the addresses are equal.
  EXPECT_EQ(entry, reinterpret_cast<void*>(oss_term));
  EXPECT_EQ(oss_query_proc_addr(library, "oss_nothing", &entry), OSS_RC_INVALID_NAME);
  EXPECT_OK(oss_free_library(library));
  EXPECT_EQ(oss_free_library(library), OSS_RC_INVALID_PARAMETER);
}

// Shared by the test and its thread. The id is written before the semaphore is cleared, and the
// test reads it after waiting on that semaphore.
struct Worker {
  u32 started = 0;
  u32 lock = 0;
  std::atomic<u32> id = 0;
  bool lingers = false;
};

void hold_lock_and_end(void* argument) {
  Worker& worker = *static_cast<Worker*>(argument);
  u32 id = 0;
  oss_get_tid(&id);
  worker.id = id;
  // Read before the semaphore is cleared, so that nothing in the worker is touched once the test
  // has been told to go on.
  const bool lingers = worker.lingers;
  oss_request_lock(worker.lock, OSS_WAIT_FOREVER);
  oss_clear_sem(worker.started);
  if (lingers) oss_suspend_thread(1'000'000);
  // Ends while still holding the lock, which is the point of the test.
  oss_exit_thread();
}

TEST_F(Tasks, ThreadThatExitsOrIsKilledGivesUpItsLock) {
  for (const bool killed : {false, true}) {
    Worker worker{.lingers = killed};
    ASSERT_OK(oss_create_sem(&worker.started, 0));
    ASSERT_OK(oss_create_lock(&worker.lock, 0));
    TID thread = 0;
    ASSERT_OK(oss_begin_thread(hold_lock_and_end, killed ? 15 : 99, &worker, &thread));
    EXPECT_OK(oss_wait_sem(worker.started, OSS_WAIT_FOREVER));
    EXPECT_EQ(worker.id, thread);
    EXPECT_OK(killed ? oss_kill_thread(thread) : OSS_RC_OK);
    // Gets through only if the lock was taken from the ended thread, and must report plain
    // success.
    EXPECT_OK(oss_request_lock(worker.lock, OSS_WAIT_FOREVER));
  }
  EXPECT_EQ(oss_kill_thread(999), OSS_RC_INVALID_PARAMETER);
}

PIECE(creates_a_semaphore) {
  u32 sem = 0;
  u32 pid = 1;
  u64 key = 0;
  EXPECT_OK(oss_get_pid(&pid));
  // Before attaching, the call succeeds but gives 0 in place of the 1.
  EXPECT_EQ(pid, 0);
  EXPECT_OK(oss_init());
  EXPECT_OK(oss_get_pid(&pid));
  EXPECT_EQ(pid, getpid());
  EXPECT_OK(oss_get_process_key(&key));
  EXPECT_OK(oss_query_process(key));
  // Left undestroyed on purpose: the test goes on using it after this process has ended.
  EXPECT_OK(oss_create_sem(&sem, 0));
  parent.send(sem);
  parent.send(key);
}

TEST_F(Tasks, TimersClearTheSemaphoreOfAProcessThatHasEnded) {
  Process creator(creates_a_semaphore);
  const u32 sem = creator.receive();
  EXPECT_EQ(creator.wait(), 0);
  EXPECT_EQ(oss_query_process(creator.receive()), OSS_RC_NOT_FOUND);

  u32 timer = 0;
  ASSERT_OK(oss_start_timer(&timer, 5, 0, sem));
  EXPECT_OK(oss_wait_sem(sem, OSS_WAIT_FOREVER));
  EXPECT_OK(oss_set_sem(sem));
  // A single-shot timer of 5 must not fire again within a wait of 50.
  EXPECT_EQ(oss_wait_sem(sem, 50), OSS_RC_TIMEOUT);

  ASSERT_OK(oss_start_timer(&timer, 5, OSS_TIMER_PERIODIC, sem));
  // Each tick is taken by setting the semaphore again, so a later wait needs a new tick.
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_OK(oss_wait_sem(sem, OSS_WAIT_FOREVER));
    EXPECT_OK(oss_set_sem(sem));
  }
  EXPECT_OK(oss_stop_timer(timer));
  EXPECT_EQ(oss_stop_timer(timer), OSS_RC_INVALID_PARAMETER);
  EXPECT_EQ(oss_start_timer(&timer, 5, 0, 12345), OSS_RC_INVALID_PARAMETER);
}

// Notes its letter, in upper case while the process is still attached.
template <char letter>
void note_exit(u32 /*reason*/) {
  // A successful allocation serves as the test for being attached. Otherwise 'C' - 'A' + 'a' gives
  // 'c'.
  const char noted = allocate(1) != nullptr ? letter : letter - 'A' + 'a';
  support::write_file("EXITS", support::read_file("EXITS") + noted);
  // Ends this handler and lets the next one run.
  oss_exit_list(OSS_EXIT_LIST_DONE, 0, nullptr);
}

PIECE(exits_holding_the_system_lock) {
  oss_init();
  // Added out of order on purpose; lower numbers run first.
  oss_exit_list(OSS_EXIT_LIST_ADD, 93, note_exit<'C'>);
  oss_exit_list(OSS_EXIT_LIST_ADD, 91, note_exit<'B'>);
  oss_exit_list(OSS_EXIT_LIST_ADD, 50, note_exit<'X'>);
  oss_exit_list(OSS_EXIT_LIST_ADD, 10, note_exit<'A'>);
  // Takes out the handler added under 50 although 86 is given: the function identifies it, not the
  // number.
  oss_exit_list(OSS_EXIT_LIST_REMOVE, 86, note_exit<'X'>);
  // Still held at exit, so the detach must not hang on it.
  oss_request_sys_lock();
  oss_exit_process();
}

TEST(ExitList, RunsInOrderAroundTheDetach) {
  EXPECT_EQ(Process(exits_holding_the_system_lock).wait(), 0);
  // 10 and 91 ran while attached and 93 after the detach, hence the small c.
  EXPECT_EQ(support::read_file("EXITS"), "ABc");
}

TEST(Files, AreUnbufferedAndTellAShortReadFromAnError) {
  std::FILE* file = nullptr;
  char buffer[40] = {};
  u32 items = 0;
  i32 position = 0;
  ASSERT_OK(oss_fopen(&file, R"(C:\DATA)", "w+b"));
  EXPECT_OK(oss_fwrite("0123456789abcdefghijklmn", 4, 6, file, &items));
  // All 24 bytes are in the file before it is closed.
  EXPECT_EQ(support::read_file("DATA").size(), 24);
  EXPECT_EQ(oss_fchsize(file, 20), 0);
  EXPECT_OK(oss_fseek(file, -16, SEEK_END));
  EXPECT_OK(oss_ftell(file, &position));
  // 20 bytes are left after the cut, and 16 back from the end is 4.
  EXPECT_EQ(position, 4);
  // Ten items of 4 bytes are asked for but only 16 bytes remain, so 4 items arrive together with
  // the end-of-file code.
  EXPECT_EQ(oss_fread(buffer, 4, 10, file, &items), OSS_RC_END_OF_FILE);
  EXPECT_EQ(items, 4);
  EXPECT_STREQ(buffer, "456789abcdefghij");
  EXPECT_EQ(oss_fseek(file, -1, SEEK_SET), OSS_RC_INVALID_PARAMETER);
  EXPECT_OK(oss_fclose(file));
  EXPECT_EQ(oss_fread(buffer, 1, 1, file, &items), OSS_RC_INVALID_PARAMETER);
  EXPECT_EQ(oss_fclose(file), OSS_RC_INVALID_PARAMETER);

  // The same file as C:\DATA above: drive and case make no difference to the name.
  ASSERT_OK(oss_fopen(&file, "data", "rb"));
  EXPECT_EQ(oss_fwrite("x", 1, 1, file, &items), OSS_RC_WRITE_ERROR);
  EXPECT_OK(oss_fclose(file));
  ASSERT_OK(oss_fopen(&file, "data", "ab"));
  EXPECT_EQ(oss_fread(buffer, 1, 1, file, &items), OSS_RC_READ_ERROR);
  EXPECT_OK(oss_fclose(file));
  EXPECT_OK(oss_fremove("DATA"));
  EXPECT_EQ(oss_fremove("DATA"), OSS_RC_REMOVE_FAILED);
}

TEST(Files, StreamsStayUsableOverManyOpeningsAndAClosedOneIsRefused) {
  constexpr int kKeptOpen = 50;
  constexpr int kOpenings = 5000;
  std::vector<std::FILE*> kept(kKeptOpen, nullptr);
  std::FILE* closed = nullptr;
  for (int opening = 0; opening < kOpenings; ++opening) {
    // Each of the 50 slots is closed and reopened in turn, 100 openings per slot.
    std::FILE*& file = kept[opening % kKeptOpen];
    if (file != nullptr) {
      ASSERT_OK(oss_fclose(closed = file));
    }
    ASSERT_OK(oss_fopen(&file, "DATA", "w+b")) << opening;
    // The new stream may get the address of the one just closed, and then the old pointer is valid
    // again. During the first 50 openings nothing has been closed, and the null pointer is refused
    // instead.
    if (file != closed) {
      EXPECT_EQ(oss_fseek(closed, 0, SEEK_SET), OSS_RC_INVALID_PARAMETER);
    }
  }
  for (std::FILE* file : kept) EXPECT_OK(oss_fseek(file, 0, SEEK_SET));
  for (std::FILE* file : kept) EXPECT_OK(oss_fclose(file));
}

TEST(Files, OnlyAMissingFileIsNotAvailable) {
  ASSERT_OK(init_tracing("OSS"));
  // Not null to begin with, so the check below shows that a failed open clears it.
  std::FILE* file = stdin;
  EXPECT_EQ(oss_fopen(&file, "MISSING", "rb"), OSS_RC_FILE_NOT_AVAILABLE);
  EXPECT_EQ(file, nullptr);
  EXPECT_THAT(trace_file(), HasSubstr(" errno = 2.\r\n"));
  // Here the directory is missing, not just the file, and that counts as a failed open.
  EXPECT_EQ(oss_fopen(&file, R"(MISSING\FILE)", "rb"), OSS_RC_FILE_OPEN_FAILED);
  EXPECT_EQ(oss_fopen(&file, "KVXTRACE.LOG", "?"), OSS_RC_FILE_OPEN_FAILED);
}

// The entry, or the list that a null name asks for.
std::string profile_data(const char* application, const char* key) {
  // Asks for the length with a null buffer first, then fetches the data. An empty entry gives "",
  // which differs from "missing".
  u32 length = 0;
  if (oss_query_profile_data(application, key, &length, nullptr) == OSS_RC_GENERAL_FAILURE) {
    return "missing";
  }
  std::string data(length, '?');
  EXPECT_OK(oss_query_profile_data(application, key, &length, data.data()));
  return data;
}

TEST(Profile, KeepsListsAndDeletesEntries) {
  EXPECT_OK(oss_set_profile_data("APP", "A", 3, "x\0y"));
  EXPECT_OK(oss_set_profile_data("APP", "B", 1, "z"));
  EXPECT_THAT((std::vector{oss_set_profile_data("APP", nullptr, 1, "z"),
                           oss_set_profile_data("APP", "A", 1, nullptr),
                           oss_set_profile_data(nullptr, "A", 1, "z"),
                           oss_query_profile_data("APP", "A", nullptr, nullptr),
                           oss_delete_profile_data(nullptr, nullptr)}),
              testing::Each(OSS_RC_GENERAL_FAILURE));
  // Length 0 with a buffer stores an empty entry; with a null buffer, two lines down, it deletes
  // the entry.
  EXPECT_OK(oss_set_profile_data("APP", "C", 0, ""));
  EXPECT_EQ(profile_data("APP", "C"), "");
  EXPECT_OK(oss_set_profile_data("APP", "C", 0, nullptr));
  EXPECT_EQ(profile_data("APP", "A"), std::string("x\0y", 3));
  // Each name ends in a zero and one more closes the list: 2 + 2 + 1 = 5 bytes. C is gone.
  EXPECT_EQ(profile_data("APP", nullptr), std::string("A\0B\0\0", 5));

  // Deleting an entry that is no longer there also succeeds.
  for (int i = 0; i < 2; ++i) EXPECT_OK(oss_delete_profile_data("APP", "A"));
  EXPECT_EQ(profile_data("APP", "A"), "missing");
  // A null key deletes the whole application, B included.
  EXPECT_OK(oss_delete_profile_data("APP", nullptr));
  EXPECT_EQ(profile_data("APP", "B"), "missing");
}

}  // namespace
