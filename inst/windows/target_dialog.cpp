#include "windows/target_dialog.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "characters.h"
#include "config/databases.h"
#include "cp/files.h"
#include "globals.h"
#include "kvxtrace.h"
#include "kvxutil.h"
#include "paths.h"
#include "windows/message_box.h"

namespace {

constexpr Tracer kTrace("intgt.obj");

constexpr u32 kFieldLimit = 256;
constexpr std::string_view kPathListSeparator = ";";
constexpr i64 kKilobyte = 1024;
constexpr std::size_t kDriveLength = 2;  // C:

// After the drive, a path that does not begin at the root would depend on that drive's current
// directory. A drive alone stands for its root; the system takes either slash for a separator.
bool starts_at_root(const std::string& typed) {
  const u16 third = co_get_nth_char(typed.c_str(), 2);
  return third == 0 || third >> 8 == '\\' || third >> 8 == '/';
}

// The directory above, found at either slash.
std::string parent_of(const std::string& directory) {
  std::size_t walked = 0;
  std::size_t length = 0;
  for (const std::string& character : characters_of(directory)) {
    walked += character.size();
    if (character == "\\" || character == "/") length = walked - 1;
  }
  return directory.substr(0, length);
}

// The system makes no file or directory whose name holds one of these.
constexpr std::string_view kReservedCharacters = "*?:";

bool has_reserved_character(const std::string& directory) {
  const std::vector<std::string> characters = characters_of(directory.substr(kDriveLength));
  return std::ranges::any_of(characters, [](const std::string& character) {
    return character.size() == 1 && kReservedCharacters.find(character[0]) != std::string::npos;
  });
}

// The directory itself or a level above it is a file, in whose place no directory can be made, or
// has a name that the system gives no directory. Above a directory that exists, all do.
bool cannot_be_made(std::string directory) {
  if (has_reserved_character(directory)) return true;
  for (; directory.size() > kDriveLength; directory = parent_of(directory)) {
    FILESTATUS3 status{};
    const APIRET rc = DosQueryPathInfo(directory.c_str(), &status);
    if (rc == ERROR_INVALID_NAME) return true;
    if (rc == NO_ERROR) return (status.attrFile & FILE_DIRECTORY) == 0;
  }
  return false;
}

bool is_current_directory(const std::string& directory) {
  char current[3 + CCHMAXPATH];
  co_get_curr_dir(current);
  return upper_case(without_final_backslash(current)) == upper_case(directory);
}

}  // namespace

TGT::TGT(kit::Window& parent, u32 template_id, const std::string& proposal, i32 space_needed_k)
    : DLG(parent, template_id), space_needed_k_(space_needed_k) {
  const auto call = kTrace.enter("TGT::Constructor");
  target_.SetTextLimit(kFieldLimit);
  target_.SetText(proposal);
  space_text_.SetText(text::format(kit::ResString(IDS_SPACE_NEEDED).c_str(), space_needed_k));
}

void TGT::ButtonClick(u32 id) {
  const auto call = kTrace.enter("TGT::ButtonClick");
  if (id == IDC_OK) {
    if (get_values() == INST_OK) EndDlg(IDC_OK);
  } else if (!common_button(id)) {
    kTrace.error().value("Unknown button pressed", id);
  }
}

InstStatus TGT::get_values() {
  const auto call = kTrace.enter("TGT::get_values");
  return name_is_usable() && drive_is_usable() ? create_dest_directory() : INST_ERROR;
}

bool TGT::name_is_usable() {
  const std::string typed = target_.GetText();
  if (typed.empty()) {
    do_pop_up(MSG_TARGET_EMPTY, *this);
    target_.SetFocus();
    return false;
  }
  // A ';' would split the directory in two on the LIBPATH.
  if (co_get_nth_char(typed.c_str(), 1) >> 8 != ':' || !starts_at_root(typed) ||
      text::contains(typed, kPathListSeparator)) {
    refuse_name(MSG_TARGET_INVALID);
    return false;
  }
  glb_target_dir = without_final_backslash(typed.substr(0, kMaxPath));
  // No database has a longer name than this one.
  if (kLocalDatabase.path().size() > kMaxPath || cannot_be_made(glb_target_dir)) {
    refuse_name(MSG_TARGET_INVALID);
    return false;
  }
  if (is_current_directory(glb_target_dir)) {
    kTrace.note("Ooh! We're already installed here!");
    refuse_name(MSG_TARGET_IS_SOURCE);
    return false;
  }
  return true;
}

void TGT::refuse_name(MessageId reason) {
  target_.SetFocus();
  target_.Select(kFieldLimit);
  do_pop_up(reason, *this);
}

// The user may choose to go on although the drive is too full.
bool TGT::drive_is_usable() {
  kTrace.text("Checking drive", glb_target_dir);
  const char letter = text::upper(glb_target_dir[0]);
  FSALLOCATE space{};
  if (letter < 'A' || DosQueryFSInfo(letter - 'A' + 1, &space) != NO_ERROR) {
    kTrace.error().note("Drive does not exist");
    glb_msg_arg1 = glb_target_dir.substr(0, 2);
    do_pop_up(MSG_NO_SUCH_DRIVE, *this);
    target_.SetFocus();
    target_.Select(1);
    return false;
  }

  const i64 needed = space_needed_k_ * kKilobyte;
  const i64 available = i64{space.cSectorUnit} * space.cUnitAvail * space.cbSector;
  kTrace.value("Requested disk space", needed);
  kTrace.value("Available disk space", available);
  if (needed <= available) return true;

  kTrace.error().note("Not enough disk space");
  glb_msg_arg1 = glb_target_dir;
  const MessageId warning =
      orv_installed(glb_target_dir) ? MSG_NO_SPACE_BUT_INSTALLED : MSG_NO_SPACE;
  return do_pop_up(warning, *this) == QMB_OK;
}

InstStatus TGT::create_dest_directory() {
  const auto call = kTrace.enter("TGT::create_dest_directory");
  kTrace.text("Destination directory", glb_target_dir);
  for (const std::string subdirectory : {"", "WORK\\", "FILES\\"}) {
    const std::string path = text::format("%s\\%s", glb_target_dir.c_str(), subdirectory.c_str());
    if (ensure_directory(path)) continue;

    if (!subdirectory.empty()) kTrace.error().text("Failed to create dir", path);
    kTrace.error().text("Failed to create directory", path);
    glb_msg_arg1 = path;
    do_pop_up(MSG_TARGET_NOT_CREATED, *this);
    return INST_ERROR;
  }
  return INST_OK;
}
