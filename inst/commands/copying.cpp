// Brings files from the diskettes to the target: COPY, IF_CLEAN_COPY and UNPACK.

#include "commands/commands.h"
#include "cp/files.h"
#include "cp/programs.h"
#include "kvxtrace.h"
#include "kvxutil.h"
#include "paths.h"

namespace {

constexpr Tracer kTrace("inproc.obj");

InstStatus stop_incomplete() {
  glb_install_errors = true;
  return INST_STOP;
}

InstStatus unless_user_quit() { return glb_user_quit ? stop_incomplete() : INST_OK; }

// Makes the destination, and has the copy dialog up and the right diskette in the drive.
InstStatus prepare_copying(const std::string& destination, i32 disk) {
  kTrace.text("Destination", destination);
  kTrace.value("Disk", disk);
  if (!ensure_directory(destination)) {
    kTrace.error().text("Failed to create directory", destination);
    request_message(MSG_DESTINATION_NOT_CREATED, destination);
    return INST_STOP;
  }

  // A dialog that the user has closed comes back only to ask for a diskette.
  const bool other_disk = disk != glb_current_disk;
  const bool bring_back = other_disk && glb_progress_suspended;
  if (glb_user_quit) return stop_incomplete();
  if (!glb_dsd_up || bring_back) {
    glb_progress_suspended = false;
    request_copy_dialog();
  }

  if (other_disk && !glb_user_quit) request_disk_change(glb_current_disk, disk);
  if (glb_user_quit) return stop_incomplete();
  glb_current_disk = disk;
  return INST_OK;
}

// The size that the directory holds, which takes no opening of the file; 0 when it cannot be had.
u32 size_of(const std::string& path) {
  FILESTATUS3 status{};
  return DosQueryPathInfo(path.c_str(), &status) == NO_ERROR ? status.cbFile : 0;
}

void count_as_copied(const std::string& source) {
  glb_files_copied = true;
  request_progress(size_of(source));
}

// What stands before the names that a pattern finds: its directory, its drive alone, or nothing.
std::string folder_of_pattern(const std::string& pattern) {
  const std::string directory = directory_of(pattern);
  return directory.empty() ? pattern.substr(0, pattern.find(':') + 1) : directory;
}

// The system loads this one at start-up, so an installed copy is always in use.
bool is_mirroring_library(const std::string& name) {
  return name == "KVXFRME.DLL" || name == "kvxfrme.dll";
}

u32 try_copy(const std::string& source, const std::string& target) {
  if (source.size() > kMaxPath || target.size() > kMaxPath) return CO_FILE_FAILED;
  return co_copy_file(target.c_str(), source.c_str());
}

// Tries until the file is copied, or the user passes over it or stops.
InstStatus copy_file(const std::string& name, const std::string& from, const std::string& to) {
  const std::string source = from + name;
  const std::string target = to + name;
  kTrace.text("Copying", source);
  while (!glb_user_quit) {
    const u32 rc = try_copy(source, target);
    if (rc == CO_FILE_OK) {
      count_as_copied(source);
      break;
    }
    if (is_mirroring_library(name)) {
      kTrace.note("Couldn't update KVXFRME.DLL");
      break;
    }

    kTrace.error().value("Failed to copy file, rc", rc);
    const QmbResult answer =
        rc == CO_FILE_IN_USE
            ? request_message(MSG_FILE_IN_USE, target, {}, BoxOwner::kCopyDialog)
            : request_message(MSG_COPY_FAILED, source, target, BoxOwner::kCopyDialog);
    if (answer == QMB_RETRY) continue;
    if (answer != QMB_IGNORE) return stop_incomplete();
    glb_install_errors = true;
    break;
  }
  return unless_user_quit();
}

}  // namespace

InstStatus proc_copy(const Params& params) {
  const auto call = kTrace.enter();
  const std::string pattern = params[0].text();
  const std::string destination = params[1].text();
  if (prepare_copying(destination, params[2].number()) != INST_OK) return INST_STOP;

  const std::string from = folder_of_pattern(pattern);
  const std::string to = without_final_backslash(destination) + '\\';
  for (const std::string& name : files_matching(pattern)) {
    if (copy_file(name, from, to) != INST_OK) return INST_STOP;
  }
  request_progress_flush();
  return INST_OK;
}

InstStatus proc_copy_if_clean_orv(const Params& params) {
  const auto call = kTrace.enter();
  return glb_clean_install ? proc_copy(params) : INST_OK;
}

InstStatus proc_unpack(const Params& params) {
  const auto call = kTrace.enter();
  const std::string source = params[0].text();
  const std::string destination = params[1].text();
  if (prepare_copying(destination, params[2].number()) != INST_OK) return INST_STOP;

  kTrace.text("Unpacking", source);
  u32 result = 0;
  const APIRET rc = cp::run_program("UNPACK", {source, destination}, &result);
  if (rc == NO_ERROR && result == 0) {
    count_as_copied(source);
    request_progress_flush();
    return unless_user_quit();
  }

  kTrace.error().value("Failed to unpack file", rc != NO_ERROR ? rc : result);
  glb_install_errors = true;
  const QmbResult answer =
      result == ERROR_SHARING_VIOLATION
          ? request_message(MSG_UNPACK_IN_USE, destination, {}, BoxOwner::kCopyDialog)
          : request_message(MSG_UNPACK_FAILED, source, destination, BoxOwner::kCopyDialog);
  return answer == QMB_OK ? unless_user_quit() : INST_STOP;
}
