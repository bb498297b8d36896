// The commands that work on the user profile: CHECK_PROGRAM, INSTALL, TRACE_FILE, ERROR_FILE,
// WRITE_OS2INI and MIRROR.

#include "commands/commands.h"
#include "config/user_profile.h"
#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("inproc.obj");

constexpr const char* kVersions = "KVX_VERSION";
constexpr u32 kVersionSize = 10;

constexpr const char* kLogFiles = "KVX_OSS";

// The entry that lists the libraries which the system loads at start-up.
constexpr const char* kSystemLibraries = "SYS_DLLS";
constexpr const char* kLoad = "Load";
constexpr const char* kMirroringLibrary = "KVXFRME";

// Writes a setting that the user may change later, and so only on a fresh installation. `kept` and
// `failed` are for the trace.
InstStatus write_default(const std::string& application, const std::string& key,
                         const std::string& value, const char* kept, const char* failed) {
  if (!glb_clean_install) {
    kTrace.note(kept);
    return INST_OK;
  }
  const OSS_RC rc = write_profile_text(application, key, value);
  if (rc == OSS_RC_OK) return INST_OK;
  kTrace.error().hex(failed, rc);
  glb_install_errors = true;
  return INST_CONTINUE;
}

// The whole list, however long; nothing when it is there but cannot be read.
std::optional<std::string> read_system_libraries() {
  u32 size = 0;
  if (oss_query_profile_data(kSystemLibraries, kLoad, &size, nullptr) != OSS_RC_OK) return "";
  return read_profile_text(kSystemLibraries, kLoad, size + 1);
}

}  // namespace

InstStatus proc_check_program(const Params& params) {
  const auto call = kTrace.enter();
  const std::string program = params[0].text();
  const std::string version = params[1].text();
  if (read_profile_text(kVersions, program, kVersionSize) == version) return INST_OK;
  kTrace.error().text("Program not installed", program);
  return report_failure(MSG_PROGRAM_MISSING, program, version);
}

InstStatus proc_install(const Params& params) {
  const auto call = kTrace.enter();
  const std::string program = params[0].text();
  const OSS_RC rc = write_profile_text(kVersions, program, params[1].text());
  if (rc == OSS_RC_OK) return INST_OK;
  kTrace.error().hex("Failed to write version, rc", rc);
  request_message(MSG_VERSION_NOT_WRITTEN, program);
  return INST_CONTINUE;
}

InstStatus proc_trace_file(const Params& params) {
  const auto call = kTrace.enter();
  return write_default(kLogFiles, "TRACE", params[0].text(), "Keeping old TRACE log",
                       "Failed to change trace file name - rc");
}

InstStatus proc_error_file(const Params& params) {
  const auto call = kTrace.enter();
  return write_default(kLogFiles, "ERROR", params[0].text(), "Keeping old ERROR log",
                       "Failed to change error file name - rc");
}

InstStatus proc_write_os2ini(const Params& params) {
  const auto call = kTrace.enter();
  return write_default(params[0].text(), params[1].text(), params[2].text(),
                       "Keeping old OS2.INI entry", "Failed to write to OS2.INI, rc");
}

InstStatus proc_mirror() {
  const auto call = kTrace.enter();
  if (std::optional<std::string> libraries = read_system_libraries()) {
    kTrace.text("Libraries", *libraries);
    if (text::contains(*libraries, kMirroringLibrary)) return INST_OK;
    libraries->append(libraries->empty() ? "" : " ").append(kMirroringLibrary);
    if (write_profile_text(kSystemLibraries, kLoad, *libraries) == OSS_RC_OK) return INST_OK;
  }
  kTrace.error().note("Failed to add the mirroring library");
  return report_failure(MSG_MIRROR_FAILED);
}
