// The library's edge: what it exports, and what it makes of bad calls.

#include <sstream>

#include "oss_test.h"

using testing::Each;

namespace {

// Checks the library from outside: the names it exports, the result of null arguments, and the
// calls of a process that has not attached or has detached. Results are gathered in an array and
// compared with one code, so a failure is reported by its index in that array. The attachment
// cases share one helper, which runs before oss_init() with made-up handles and after oss_term()
// with real ones.
TEST(Interface, ExportsOnlyItsOwnFunctions) {
  const std::string library = support::build_dir() / "bin" / "KVXOSS.DLL";
  std::istringstream names(support::run({"nm", "-Dj", "--defined-only", library}).output);
  int count = 0;
  for (std::string name; names >> name; ++count) {
    EXPECT_THAT(name, testing::MatchesRegex("(oss|odm)_[a-z_]+"));
  }
  // Without this, a failed nm with no output would pass, as the loop would check nothing.
  EXPECT_GT(count, 0);
}

TEST(Interface, NullArgumentsAreRefused) {
  // Attaches with tracing on, so that the calls below also run their tracing code with null
  // arguments.
  ASSERT_OK(init_tracing("ALL"));
  squeue_handle* squeue = nullptr;
  qqueue_struct* queue = nullptr;
  std::FILE* file = nullptr;
  // Real objects, so that in the calls that use them the null argument is what gets refused.
  ASSERT_OK(oss_create_squeue(&squeue));
  ASSERT_OK(oss_create_queue(&queue));
  ASSERT_OK(oss_fopen(&file, "FILE", "w+b"));
  u32 n = 0;
  i32 position = 0;
  void* p = nullptr;
  std::FILE* other = nullptr;
  // A braced list is evaluated from left to right, so the calls run in the order written.
  const OSS_RC results[] = {
      odm_alloc_mem(nullptr, 1, nullptr, 0),
      odm_calloc_mem(nullptr, 1, nullptr, 0),
      oss_query_mem(nullptr, &n, &n),
      oss_query_mem(queue, nullptr, nullptr),
      oss_register_mem(nullptr, 1),
      oss_create_lock(nullptr, 0),
      oss_create_sem(nullptr, 0),
      oss_create_squeue(nullptr),
      oss_write_squeue(nullptr, 0, 0, nullptr, 0),
      oss_read_squeue(nullptr, &n, &n, &p, &n, &n, 0),
      oss_read_squeue(squeue, &n, &n, &p, &n, nullptr, 0),
      oss_query_squeue(squeue, nullptr),
      oss_destroy_squeue(nullptr),
      oss_create_queue(nullptr),
      oss_write_queue(nullptr, 0, 0, nullptr),
      oss_read_queue(nullptr, &n, &n, &p, &n, &n, 0),
      oss_read_queue(queue, &n, &n, nullptr, &n, &n, 0),
      oss_query_queue(queue, nullptr),
      oss_destroy_queue(nullptr),
      oss_set_named_variable(nullptr, 0),
      oss_query_named_variable("NAME", nullptr),
      oss_delete_named_variable(nullptr),
      oss_begin_thread(nullptr, 0, nullptr, &n),
      oss_get_pid(nullptr),
      oss_get_tid(nullptr),
      oss_get_process_key(nullptr),
      oss_exit_list(OSS_EXIT_LIST_ADD, 1, nullptr),
      oss_start_timer(nullptr, 1, 0, 0),
      oss_load_library(nullptr, &n),
      oss_query_proc_addr(1, nullptr, &p),
      oss_fopen(nullptr, "FILE", "rb"),
      oss_fopen(&other, nullptr, "rb"),
      oss_fopen(&other, "FILE", nullptr),
      oss_fseek(nullptr, 0, SEEK_SET),
      oss_ftell(nullptr, &position),
      oss_ftell(file, nullptr),
      oss_fread(nullptr, 1, 1, file, &n),
      oss_fwrite(&n, 1, 1, nullptr, &n),
      oss_fwrite(&n, 1, 1, file, nullptr),
      oss_fclose(nullptr),
      oss_fremove(nullptr),
      oss_log_error(1050, nullptr, 0, 'E', 1, nullptr, 0),
  };
  EXPECT_THAT(results, Each(OSS_RC_INVALID_PARAMETER));
  // These four do not follow the common rule: the first returns -1, the trace call an internal
  // error, the error call hands back the 5 it was given, and null trace options are accepted.
  EXPECT_EQ(oss_fchsize(nullptr, 0), -1);
  EXPECT_EQ(oss_log_trace(OSS_TRACE_OSS, nullptr, 0, nullptr), OSS_RC_INTERNAL_ERROR);
  EXPECT_EQ(oss_log_standard_error(1050, nullptr, 0, 5, nullptr), 5);
  EXPECT_OK(oss_trace_options(OSS_TRACE_OSS, nullptr));
  EXPECT_OK(oss_fclose(file));
}

// One handle of each kind, either made up or left over from before the detach.
struct Objects {
  void* block;
  u32 lock, sem;
  squeue_handle* squeue;
  qqueue_struct* queue;
};

void expect_not_attached(Objects o) {
  u32 n = 0;
  void* p = nullptr;
  // The waits have no time limit, so the refusal must come before any waiting: the semaphore from
  // the second run is still set, and waiting on it would hang the test.
  const OSS_RC results[] = {
      odm_alloc_mem(&p, 1, nullptr, 0),
      oss_query_mem(o.block, &n, &n),
      oss_register_mem(o.block, 1),
      oss_release_mem(o.block),
      oss_create_lock(&n, 0),
      oss_request_lock(o.lock, OSS_WAIT_FOREVER),
      oss_destroy_lock(o.lock),
      oss_create_sem(&n, 0),
      oss_wait_sem(o.sem, OSS_WAIT_FOREVER),
      oss_destroy_sem(o.sem),
      oss_create_squeue(&o.squeue),
      oss_read_squeue(o.squeue, &n, &n, &p, &n, &n, 0),
      oss_destroy_squeue(o.squeue),
      oss_create_queue(&o.queue),
      oss_read_queue(o.queue, &n, &n, &p, &n, &n, 0),
      oss_destroy_queue(o.queue),
      oss_set_named_variable("NAME", 1),
  };
  EXPECT_THAT(results, Each(OSS_RC_RESOURCE_UNAVAILABLE));
}

TEST(Interface, ProcessThatIsNotAttachedGetsErrors) {
  // An address that is not expected to be mapped; following it before checking the attachment
  // would crash.
  void* const wild = reinterpret_cast<void*>(0x1000);
  expect_not_attached(
      {wild, 1, 1, static_cast<squeue_handle*>(wild), static_cast<qqueue_struct*>(wild)});

  ASSERT_OK(oss_init());
  Objects objects{.block = allocate(1)};
  // The 1 makes this thread the owner from the start, which the release at the end relies on.
  ASSERT_OK(oss_create_lock(&objects.lock, 1));
  ASSERT_OK(oss_create_sem(&objects.sem, 0));
  ASSERT_OK(oss_create_squeue(&objects.squeue));
  ASSERT_OK(oss_create_queue(&objects.queue));
  ASSERT_OK(oss_term());
  expect_not_attached(objects);
  // Releasing is the exception: a lock held from before the detach can still be given up.
  EXPECT_OK(oss_release_lock(objects.lock));
}

}  // namespace
