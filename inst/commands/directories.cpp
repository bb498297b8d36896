// Where the installation comes from and where it goes: SOURCE_TYPE and QUERY_SOURCE_DEST.

#include "commands/commands.h"
#include "config/user_profile.h"
#include "cp/files.h"
#include "kvxtrace.h"
#include "paths.h"

namespace {

constexpr Tracer kTrace("inproc.obj");

// A drive letter and its colon.
constexpr std::size_t kShortestDirectory = 2;

void install_in_place() {
  glb_install_type = INSTALL_INPLACE;
  glb_target_dir = glb_source_dir;
  for (const char* subdirectory : {"\\WORK\\", "\\FILES\\"}) {
    const std::string path = glb_target_dir + subdirectory;
    if (!ensure_directory(path)) {
      kTrace.error().text("Failed to create directory", path);
      return;
    }
  }
}

}  // namespace

InstStatus proc_install_type(const Params& params) {
  const auto call = kTrace.enter();
  const std::string kind = params[0].text();
  if (kind == "INPLACE") {
    install_in_place();
  } else {
    glb_install_type = kind == "LAN" ? INSTALL_LAN : INSTALL_DISKETTE;
  }
  kTrace.value("Install type", glb_install_type);
  return INST_OK;
}

InstStatus proc_query_source_dest(const Params& params) {
  const auto call = kTrace.enter();
  std::string proposal = read_profile_text("KVX_GENERAL", "DIRECTORY", CCHMAXPATH).value_or("");
  if (proposal.size() < kShortestDirectory) proposal = params[0].text();
  kTrace.text("Default directory", proposal);

  glb_space_needed_k = params[1].number();
  const i32 answer = request_dialog(DO_TARGET_DLG, glb_space_needed_k, proposal.c_str());
  return answer == IDC_STOP ? INST_STOP : INST_OK;
}
