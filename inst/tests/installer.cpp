/*
 * Runs the installer's commands against the real libraries, with a scripted user in place of
 * windows. Each visible request is noted as text in the global user, then its hooks run, and a box
 * or dialog takes the next answer from the queue. A test either carries out single commands on its
 * own thread or runs a whole script on a second one, and then waits for the final request through
 * a promise. The remaining helpers prepare and read back the profile and the configuration
 * database.
 */
#include "installer.h"

#include <future>

#include "config/databases.h"
#include "config/records.h"
#include "config/support_modules.h"
#include "kvxoss.h"
#include "script/command_table.h"
#include "script/interpreter.h"

namespace {

namespace fs = std::filesystem;

// Fulfilled by the script's thread and replaced for each run, because a promise can be used once.
std::promise<Request> last_request;

void see(const std::string& request) {
  // Noted before the hook runs, so the hook already finds the request in the list.
  user.requests.push_back(request);
  if (user.during) user.during(request);
}

// The default is passed in because dialogs and boxes have different values for OK.
i32 next_answer(i32 ok) {
  if (user.answers.empty()) return ok;
  const i32 answer = user.answers.front();
  user.answers.pop_front();
  return answer;
}

}  // namespace

i32 request_dialog(Request dialog, u32, const void* mp2) {
  see("dialog " + std::to_string(u32{dialog} - WM_USER));
  if (user.in_dialog) user.in_dialog(mp2);
  return next_answer(IDC_OK);
}

QmbResult request_message(MessageId message, const std::string& first, const std::string& second,
                          BoxOwner) {
  std::string request = "box " + std::to_string(message);
  for (const std::string& insert : {first, second}) {
    // Empty inserts leave no bar, so a box without any is just "box 2008".
    if (!insert.empty()) request += '|' + insert;
  }
  see(request);
  return static_cast<QmbResult>(next_answer(QMB_OK));
}

void request_copy_dialog() {
  // Set here in place of the window, so that later commands find the dialog open and do not ask
  // for it again.
  glb_dsd_up = true;
  see("copy dialog");
}

void request_disk_change(i32 copied, i32 next) {
  see("disk " + std::to_string(copied) + ' ' + std::to_string(next));
}

void request_progress(u32 bytes) { see("progress " + std::to_string(bytes)); }

void request_progress_flush() {}

void request_end_copy() {
  // Noted just when the dialog was up, however often the end is requested.
  if (glb_dsd_up.exchange(false)) see("end copy");
}

// The new promise is in place before the waiting test wakes up, so that it can start another run
// at once.
void request_last(Request outcome) { std::exchange(last_request, {}).set_value(outcome); }

void show_module_system_error() { see("system error"); }

void Installer::SetUp() {
  ASSERT_EQ(oss_init(), OSS_RC_OK);
  ASSERT_EQ(cdm_initialise(&glb_cdm_handle), CDM_OK);
  glb_boot_drive = "C";
  glb_source_dir = "C:\\SOURCE";
  glb_target_dir = "C:\\ORV";
  glb_enabled_text = " (enabled)";
  fs::create_directories("ORV/WORK");
}

void Installer::TearDown() {
  // An answer left over means that fewer questions were asked than the test expected.
  EXPECT_THAT(user.answers, testing::IsEmpty());
  cdm_terminate(glb_cdm_handle);
  oss_term();
}

InstStatus Installer::run(const std::string& command) { return parse_command(command + "\r\n"); }

Request Installer::run_script() {
  // Taken before the thread starts. Later, the script might already have ended and replaced the
  // promise, and the wait on the new one would not end.
  std::future<Request> outcome = last_request.get_future();
  TID thread = 0;
  EXPECT_EQ(oss_begin_thread(process_script, 0, nullptr, &thread), OSS_RC_OK);
  return outcome.get();
}

Request Installer::run_script(const std::string& script) {
  support::write_file("KVXINST.SCR", script);
  return run_script();
}

std::optional<std::string> Installer::profile(const char* application, const char* key) {
  u32 size = 0;
  // The first call has no buffer and gives the size, the second fetches the value. The size covers
  // the NUL that set_profile stores, hence with_nul in comparisons.
  if (oss_query_profile_data(application, key, &size, nullptr) != OSS_RC_OK) return std::nullopt;
  std::string value(size, '\0');
  EXPECT_EQ(oss_query_profile_data(application, key, &size, value.data()), OSS_RC_OK);
  return value;
}

void Installer::set_profile(const char* application, const char* key, const std::string& value) {
  ASSERT_EQ(oss_set_profile_data(application, key, value.size() + 1, value.c_str()), OSS_RC_OK);
}

void Installer::break_profile() {
  const fs::path file = support::root() / "user.ini";
  ASSERT_TRUE(fs::remove(file));
  // A directory of the same name can be neither read nor written as a file.
  fs::create_directory(file);
}

std::optional<std::string> Installer::record(u32 id, const char* key, const char* subkey) {
  std::string value;
  if (read_whole(glb_cdm_handle, id, key, subkey, CDM_DATA, &value) != CDM_OK) return std::nullopt;
  return value;
}

void Installer::set_record(u32 id, const char* key, const char* subkey, const std::string& value) {
  // Stored without a closing NUL, unlike a profile value.
  ASSERT_EQ(cdm_write(glb_cdm_handle, id, key, subkey, value.data(), value.size()), CDM_OK);
}

void Installer::define(u32 id, const std::string& path) {
  ASSERT_EQ(cfg_get_or_create_db(glb_cdm_handle, id, path), CFG_OK);
}
