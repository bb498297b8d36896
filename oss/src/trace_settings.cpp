#include "trace_settings.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "base/text.h"
#include "cp/files.h"
#include "handles.h"
#include "library_data.h"
#include "log_files.h"
#include "profile/profile.h"
#include "trace.h"

namespace oss {
namespace {

constexpr Module kModule("ossinit.c");

// In the order of their bits.
constexpr std::string_view kComponents[] = {"ALL", "QMP", "OSS", "NCL", "CCL", "VSS", "LSM", "VSM",
                                            "CDM", "ATD", "API", "QAB", "QFT", "QTK", "QCM", "QCB",
                                            "QVI", "QIS", "MEM", "DSM", "QCL", "SHA", "FST"};
constexpr std::size_t kComponentNameLength = 3;

constexpr const char* kProductFiles[] = {
    "KVXATD.DLL",   "KVXASY.DLL",   "KVXCALL.DLL",  "KVXCCL.DLL",   "KVXCDM.DLL",   "KVXCRT.DLL",
    "KVXLSMA.DLL",  "KVXLSMI.DLL",  "KVXLSMN.DLL",  "KVXLSMT.DLL",  "KVXPTV.DLL",   "KVXNCL.DLL",
    "KVXOSS.DLL",   "KVXUTIL.DLL",  "KVXVSMA.DLL",  "KVXVSMN.DLL",  "KVXVSS.DLL",   "KVXBOOK.EXE",
    "KVXCHALK.EXE", "KVXCMAN.EXE",  "KVXFTCTL.EXE", "KVXFTRCV.EXE", "KVXFTSND.EXE", "KVXOSSP.EXE",
    "KVXQCLIP.EXE", "KVXSTILL.EXE", "KVXTALK.EXE",  "KVXTRACE.EXE", "KVXVIDEO.EXE"};

// A file's last bytes hold "#Ver " and its version. Three characters find the stamp.
constexpr long kStampArea = 24;
constexpr std::string_view kStampMark = "#Ve";
constexpr std::size_t kVersionOffset = 5;
constexpr std::size_t kLongestVersion = 11;

u32 parse_components(std::string_view setting) {
  u32 mask = 0;
  while (true) {
    for (std::size_t bit = 0; bit < std::size(kComponents); ++bit) {
      if (setting.starts_with(kComponents[bit])) mask |= 1U << bit;
    }
    if (setting.size() <= kComponentNameLength || setting[kComponentNameLength] != '+') return mask;
    setting.remove_prefix(kComponentNameLength + 1);
  }
}

bool directory_exists_for(const std::string& file) {
  const std::size_t separator = file.rfind('\\');
  if (separator == std::string::npos) return true;
  const std::string directory = file.substr(0, separator);
  FILESTATUS3 status{};
  return directory.ends_with(':') || (DosQueryPathInfo(directory.c_str(), &status) == NO_ERROR &&
                                      (status.attrFile & FILE_DIRECTORY) != 0);
}

// Made full now, the name stays that of one file when a process makes another directory current.
// Only its directory is resolved: the last name stays as it is, since a link planted in its place
// would otherwise be followed here. A full name that does not fit is not cut, as it would then be
// some other file's.
std::string full_name(const std::string& name, std::size_t room) {
  const std::size_t separator = name.find_last_of("\\/:");
  const std::string directory =
      separator == std::string::npos ? "." : name.substr(0, separator + 1);
  char full[CCHMAXPATH] = "";
  if (DosQueryPathInfo(directory.c_str(), FIL_QUERYFULLNAME, full, sizeof full) != NO_ERROR) {
    return name;
  }
  std::string result = full;
  if (!result.ends_with('\\')) result += '\\';
  result += name.substr(separator + 1);
  return result.size() < room ? result : name;
}

void read_log_name(LogName& name, const char* key, const char* fallback) {
  // One character more than fits is asked for: a name that is cut would be some other file's.
  const std::string wanted =
      PrfQueryProfileString(HINI_PROFILE, "KVX_OSS", key, "", name.size() + 1);
  const bool usable =
      !wanted.empty() && wanted.size() < name.size() && directory_exists_for(wanted);
  text::copy(name, full_name(usable ? wanted : fallback, name.size()));
}

std::optional<std::string> stamped_version(std::FILE* file) {
  // A file that is shorter than the area is read from its start.
  std::fseek(file, -kStampArea, SEEK_END);
  std::string tail(kStampArea, '\0');
  tail.resize(std::fread(tail.data(), 1, tail.size(), file));

  const std::size_t mark = tail.find(kStampMark);
  if (mark == std::string::npos) return std::nullopt;
  const std::string version =
      tail.substr(std::min(mark + kVersionOffset, tail.size()), kLongestVersion);
  return version.substr(0, version.find_first_of("\r\n"));
}

}  // namespace

OSS_RC oin_init_ras() {
  SharedData& data = shared();
  read_log_name(data.trace_file, "TRACE", "KVXTRACE.LOG");
  read_log_name(data.error_file, "ERROR", "KVXERROR.LOG");
  if (create_mutex(data.hmtxErrorFile).failed() || create_mutex(data.hmtxTraceFile).failed()) {
    return OSS_RC_INTERNAL_ERROR;
  }
  const char* const setting = std::getenv("KVX_TRACE");
  const u32 mask = setting != nullptr ? parse_components(setting) : 0;
  return mask != 0 ? begin_trace(mask, setting) : OSS_RC_OK;
}

void oin_list_module_versions() {
  kModule.note("ORV module versions:\n");
  for (const char* name : kProductFiles) {
    const Stream file = open_file(name, "rb");
    if (file == nullptr) {
      kModule.note(text::format("Cannot open module file %s.", name));
    } else if (const std::optional<std::string> version = stamped_version(file.get())) {
      kModule.note(text::format("%-13s ... %s.", name, version->c_str()));
    } else {
      kModule.note(text::format("No version information found for %s.", name));
    }
  }
}

}  // namespace oss
