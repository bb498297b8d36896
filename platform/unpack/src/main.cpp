// UNPACK source destination
//
// Unpacks a zip file into a directory that exists; both are drive paths. The exit code is 0 or the
// result of the call that failed, such as ERROR_SHARING_VIOLATION for a file that is in use. Each
// file is replaced whole or not at all, and nothing is written outside the destination.

#include <algorithm>
#include <clocale>
#include <csignal>
#include <functional>
#include <sstream>

#include "base/text.h"
#include "cp/files.h"
#include "cp/programs.h"
#include "host/root.h"
#include "packed_file.h"

namespace unpack {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// What the file system refuses in a name, besides the separators and ':'.
constexpr std::string_view kRefusedCharacters = "*?";
// The longest name that the host keeps, in UTF-8 bytes.
constexpr std::size_t kLongestHostName = 255;

bool is_creatable(const std::string& name) {
  return std::ranges::none_of(name, [](u8 byte) { return byte < ' '; }) &&
         name.find_first_of(kRefusedCharacters) == std::string::npos;
}

// The names, in the code page, that lead from the destination to an entry.
APIRET names_of(const Entry& entry, Names* names) {
  std::string path = entry.name;
  std::ranges::replace(path, '\\', '/');
  if (entry.kind == Entry::Kind::kOther || path.starts_with('/') || text::contains(path, ":")) {
    return ERROR_ACCESS_DENIED;
  }
  std::istringstream steps(path);
  for (std::string step; std::getline(steps, step, '/');) {
    if (step == "..") return ERROR_ACCESS_DENIED;
    const std::optional<std::string> name = host::from_utf8(step);
    if (!name || !is_creatable(*name)) return ERROR_INVALID_NAME;
    if (step.size() > kLongestHostName) return ERROR_FILENAME_EXCED_RANGE;
    if (!name->empty() && name != ".") names->push_back(*name);
  }
  return names->empty() && entry.kind == Entry::Kind::kFile ? ERROR_INVALID_NAME : NO_ERROR;
}

// Makes a directory that is missing. One that is a link could lead anywhere, and is refused.
APIRET provide_directory(const std::string& drive_path) {
  fs::path directory;
  const APIRET located = host::to_host_path(drive_path, &directory);
  if (located == ERROR_FILE_NOT_FOUND) return DosCreateDir(drive_path.c_str());
  if (located != NO_ERROR) return located;
  std::error_code error;
  return fs::is_directory(fs::symlink_status(directory, error)) ? NO_ERROR : ERROR_ACCESS_DENIED;
}

APIRET write_file(PackedFile& packed, const Entry& entry, const std::string& drive_path) {
  fs::path target;
  const APIRET located = host::to_host_path(drive_path, &target);
  if (located != NO_ERROR && located != ERROR_FILE_NOT_FOUND) return located;
  host::Replacement output(target);
  if (const APIRET rc = output.open(entry.runnable)) return rc;
  if (const APIRET rc = packed.extract(output)) return rc;
  if (const APIRET rc = output.set_time(entry.changed)) return rc;
  return output.commit();
}

// The drive path that write_entry builds last.
APIRET check_length(const Names& names, std::string path) {
  for (const std::string& name : names) path += "\\" + name;
  return path.size() < CCHMAXPATH ? NO_ERROR : ERROR_FILENAME_EXCED_RANGE;
}

APIRET write_entry(PackedFile& packed, const Entry& entry, const Names& names, std::string path) {
  for (const std::string& name : names) {
    path += "\\" + name;
    const bool is_file = entry.kind == Entry::Kind::kFile && &name == &names.back();
    if (const APIRET rc = is_file ? write_file(packed, entry, path) : provide_directory(path)) {
      return rc;
    }
  }
  return NO_ERROR;
}

// Stops at the first entry that is refused, or for which `visit` fails.
APIRET for_each_entry(const std::string& source,
                      const std::function<APIRET(PackedFile&, const Entry&, const Names&)>& visit) {
  PackedFile packed;
  if (const APIRET rc = packed.open(source)) return rc;
  while (true) {
    Entry entry;
    if (const APIRET rc = packed.next(&entry)) return rc == ERROR_NO_MORE_FILES ? NO_ERROR : rc;
    Names names;
    if (const APIRET rc = names_of(entry, &names)) return rc;
    if (const APIRET rc = visit(packed, entry, names)) return rc;
  }
}

APIRET unpack(const std::string& source, const std::string& destination) {
  FILESTATUS3 status{};
  DosQueryPathInfo(destination.c_str(), &status);
  if ((status.attrFile & FILE_DIRECTORY) == 0) return ERROR_PATH_NOT_FOUND;

  // A file with an entry that is refused is not begun: every name is checked before the first is
  // written.
  const auto check = [&](PackedFile&, const Entry&, const Names& names) {
    return check_length(names, destination);
  };
  if (const APIRET rc = for_each_entry(source, check)) return rc;

  return for_each_entry(source, [&](PackedFile& packed, const Entry& entry, const Names& names) {
    return write_entry(packed, entry, names, destination);
  });
}

}  // namespace
}  // namespace unpack

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = cp::program_arguments(argc, argv);
  if (arguments.size() != 2) {
    std::fputs("Usage: UNPACK source destination\n", stderr);
    return ERROR_INVALID_PARAMETER;
  }
  // Entry names come in the locale's encoding.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  // A file that grows too large is then a failed write, not the end of the program.
  std::signal(SIGXFSZ, SIG_IGN);

  const APIRET rc = unpack::unpack(arguments[0], arguments[1]);
  if (rc != NO_ERROR) std::fprintf(stderr, "UNPACK: error %u unpacking %s\n", rc, argv[1]);
  return static_cast<int>(rc);
}
