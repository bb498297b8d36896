// Several users at once, and users that end without cdm_terminate.

#include <unistd.h>

#include <list>
#include <thread>

#include "fixture.h"

namespace {

// Four writers with 120 steps over two steps a key make 240 keys and 480 values. SMALL takes at
// most 256 keys, so larger numbers here can break the tests that use it.
constexpr int kWriters = 4;
constexpr int kWritesEach = 120;

// Two steps in a row share a key: writer 1 puts steps 6 and 7 under 1/3. The first makes the key
// and the second adds a subkey to it.
std::string key_of(u64 writer, int step) { return text::format("%lu/%d", writer, step / 2); }

void write_share(u64 writer) {
  for (int step = 0; step < kWritesEach; ++step) {
    const User user;  // attaches and detaches while the others work
    const std::string key = key_of(writer, step);
    // A failed ASSERT leaves only this function, so the other writers carry on and the comparison
    // of contents fails as well.
    ASSERT_EQ(user.write(key, std::to_string(step), key), CDM_OK);
  }
}

Contents all_shares() {
  Contents expected;
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int step = 0; step < kWritesEach; ++step) {
      expected[key_of(writer, step)][std::to_string(step)] = key_of(writer, step);
    }
  }
  return expected;
}

bool variable_exists(const std::string& name) {
  u32 value = 0;
  return oss_query_named_variable(name.c_str(), &value) == OSS_RC_OK;
}

bool has_process_data(int pid) { return variable_exists(text::format("CDM_PROCESS_DATA_%x", pid)); }

PIECE(writes_its_share) {
  oss_init();
  // Reports that it is running, then waits for its number. The parent hears from all the writers
  // before it answers one, which makes their work overlap.
  parent.send();
  write_share(parent.receive());
  oss_term();
}

PIECE(writes_and_never_terminates) {
  CDM_HANDLE handle = 0;
  cdm_initialise(&handle);
  // The second call overwrites the first handle, so the process is attached twice and gives back
  // neither. Whoever unwinds it has to undo both.
  cdm_initialise(&handle);
  EXPECT_EQ(cdm_write(handle, kDb, "child", "s", "from the child", 14), CDM_OK);
  parent.send();
  parent.receive();
}

PIECE(initialises) { User(); }

PIECE(changes_until_it_is_ended) {
  const User user;
  for (int step = 0;; ++step) {
    // Values run from 0 to 2,999 bytes over five subkeys, and the key is removed at every seventh
    // step, so the signal can land in a growing, shrinking or deleting change.
    user.write("churn", std::to_string(step % 5), std::string(step % 3000, 'c'));
    if (step % 7 == 0) user.remove("churn");
    if (step == 100) parent.send();
  }
}

// The test stays attached to OSS, so that it can look at what is left of the data manager.
class Users : public testing::Test {
 protected:
  Users() { EXPECT_EQ(oss_init(), OSS_RC_OK); }
  ~Users() override {
    // These checks run after the test's own users are gone, and before oss_term because the
    // variables are looked up through OSS.
    EXPECT_FALSE(variable_exists("CDM_GLOBAL_DATA"));
    EXPECT_FALSE(has_process_data(getpid()));
    oss_term();
  }
};

TEST_F(Users, FourProcessesWriteOneDatabaseAndLoseNothing) {
  for (const char* module : {"STANDARD", "SMALL"}) {
    std::filesystem::remove(kFile);
    // The definition outlives the user that made it, so the writers need not define the database
    // themselves.
    User().use(module);
    std::list<support::Process> writers;
    for (int i = 0; i < kWriters; ++i) writers.emplace_back(writes_its_share);
    for (const support::Process& writer : writers) writer.receive();
    u64 number = 0;
    for (const support::Process& writer : writers) writer.send(number++);
    for (support::Process& writer : writers) EXPECT_EQ(writer.wait(), 0);
    EXPECT_EQ(User().contents(), all_shares()) << module;
  }
}

TEST_F(Users, FourThreadsWriteOneDatabaseAndLoseNothing) {
  User().use("SMALL");
  std::vector<std::jthread> writers;
  writers.reserve(kWriters);
  for (int i = 0; i < kWriters; ++i) writers.emplace_back(write_share, i);
  // Destroying a jthread joins it, so the contents are read after every share has been written.
  writers.clear();
  EXPECT_EQ(User().contents(), all_shares());
}

TEST_F(Users, LastOneWritesBackEvenWithoutTerminating) {
  for (const bool by_signal : {false, true}) {
    std::filesystem::remove(kFile);
    User user;
    user.use("SMALL");
    user.write("parent", "s", "from the parent");
    support::Process child(writes_and_never_terminates);
    child.receive();
    EXPECT_EQ(user.read(CDM_DATA, "child", "s"), "from the child");
    user.terminate();
    // The child is still attached, so this terminate must not write the image back. Both values
    // reach the file when the child ends, including the one the child did not write.
    EXPECT_THAT(read_file(kFile), testing::Not(HasSubstr("from")));

    const int pid = child.pid();
    by_signal ? child.kill(SIGTERM) : (child.send(), child.wait());
    EXPECT_THAT(read_file(kFile), testing::AllOf(HasSubstr("the parent"), HasSubstr("the child")));
    EXPECT_FALSE(has_process_data(pid));
  }
}

TEST_F(Users, OneThatWasKilledIsUnwoundByTheNextTerminateOrInitialise) {
  for (const bool was_last : {false, true}) {
    std::filesystem::remove(kFile);
    User user;
    user.use("SMALL");
    support::Process child(writes_and_never_terminates);
    child.receive();
    const int pid = child.pid();
    // With was_last the child is the only user when it dies, and nobody is left to clean up until
    // the next initialise. Otherwise the user that is still attached does it in its terminate.
    if (was_last) user.terminate();
    child.kill();
    EXPECT_TRUE(has_process_data(pid));

    was_last ? user.initialise() : void(user.terminate());
    EXPECT_THAT(read_file(kFile), HasSubstr("from the child"));
    EXPECT_FALSE(has_process_data(pid));
  }
}

TEST_F(Users, OneThatWasKilledWhileItWaitedToInitialiseIsUnwoundToo) {
  User user;
  const cdm::cdm_global_data& global = global_data();
  ASSERT_EQ(oss_request_lock(global.lock, OSS_WAIT_FOREVER), OSS_RC_OK);
  support::Process child(initialises);
  const int pid = child.pid();
  // A count of 1 is the test's own process. Once it changes, the child has joined the lock and is
  // held up by it. The child must be killed before the lock is released, or it would go on and
  // finish.
  for (u32 attached = 1; attached == 1; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
    oss_request_sys_lock();
    attached = global.lock_users;
    oss_release_sys_lock();
  }
  child.kill();
  oss_release_lock(global.lock);

  user.terminate();
  EXPECT_FALSE(has_process_data(pid));
}

TEST_F(Users, OneThatIsEndedInsideACallLosesNothingOfTheOthers) {
  for (const int signal : {SIGTERM, SIGKILL}) {
    User user;
    user.use("SMALL");
    user.write("kept", "s", std::to_string(signal));
    support::Process child(changes_until_it_is_ended);
    child.receive();
    user.terminate();
    // Gives 143 for SIGTERM and 137 for SIGKILL. The signal's number is also the value kept, so
    // the second round cannot pass on what the first one left in the file.
    EXPECT_EQ(child.kill(signal), 128 + signal);
    EXPECT_EQ(User().contents()["kept"]["s"], std::to_string(signal));
  }
}

TEST_F(Users, DataOfADeadProcessWithTheSameIdIsNotTakenOver) {
  User first;
  first.use("SMALL");
  support::Process child(writes_and_never_terminates);
  child.receive();
  u32 of_the_dead = 0;
  oss_query_named_variable(text::format("CDM_PROCESS_DATA_%x", child.pid()).c_str(), &of_the_dead);
  first.terminate();
  child.kill();

  // Stands in for a process id that is used again: the dead child's data now also lies under the
  // test's own id. The next user must unwind it, which brings the child's value back, and not go
  // on with it as its own.
  oss_set_named_variable(text::format("CDM_PROCESS_DATA_%x", getpid()).c_str(), of_the_dead);
  EXPECT_EQ(User().read(CDM_DATA, "child", "s"), "from the child");
}

TEST_F(Users, NoneIsAdmittedWithoutMemory) {
  const HeapShortage shortage;
  CDM_HANDLE handle = 0;
  // The refused call must leave nothing behind either, which the fixture's destructor checks.
  EXPECT_EQ(cdm_initialise(&handle), CDM_NO_MEMORY);
}

TEST(WithoutOss, CallsFailWithACode) {
  // The user is gone at the end of this line, and this test does not hold on to OSS as the Users
  // fixture does.
  const CDM_HANDLE stale = User().handle;
  EXPECT_EQ(cdm_write(stale, kDb, "k", "s", "", 0), CDM_BAD_HANDLE);
  EXPECT_EQ(cdm_terminate(stale), CDM_NO_MEMORY);
  EXPECT_EQ(dsm_open(kDb, kFile, 0), CDM_NO_MEMORY);
}

}  // namespace
