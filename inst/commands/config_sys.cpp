// The commands that edit CONFIG.SYS: CONFIG, DEVICED, TABLET and SCANNER.

#include <array>
#include <sstream>

#include "base/text.h"
#include "commands/commands.h"
#include "config/config_sys_edit.h"
#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("inproc.obj");
constexpr Tracer kEditorTrace("inmisc.obj");

// The file names start with a backslash because they are appended to the directory from the
// script; the tablet's mca field picks the member.
struct TabletDrivers {
  const char* micro_channel;
  const char* other;
};

// By device_info::index.
constexpr std::array<TabletDrivers, 3> kTabletDrivers{{
    {"\\KVXZ9302.SYS", "\\KVXZ9301.SYS"},
    {"\\KVXZ9302.SYS", "\\KVXZ9301.SYS"},
    {"\\KVXT5002.SYS", "\\KVXT5001.SYS"},
}};

constexpr const char* kScannerDriver = "\\KVXPTVN.SYS";

// Makes the mouse driver take its input from the tablet.
constexpr const char* kTabletMouse = " TYPE=TABMOU$";

// Whether the directory is a whole entry of a line such as LIBPATH=A;B, and not only part of one.
bool lists_directory(const std::string& line, const std::string& directory) {
  // Without an equals sign, find gives npos, and adding 1 wraps to 0, so the whole line is taken
  // as the list.
  std::istringstream list(without_line_end(line.substr(line.find('=') + 1)));
  std::string entries = ";";
  for (std::string entry; std::getline(list, entry, ';');) {
    entry.erase(entry.find_last_not_of(kSeparators) + 1);
    entries.append(skip_separators(entry)).push_back(';');
  }
  // Semicolons on both sides make the match cover a whole entry: C:\ORV is not found in ;C:\ORV2;
  // but is found in ;C:\OS2;C:\ORV;.
  return text::contains(entries, ';' + directory + ';');
}

enum class TabletLine { kNoPlace, kWasThere, kChanged };

// The tablet's driver must be loaded before the mouse driver, which is switched over to it.
TabletLine place_tablet_line(std::vector<std::string>& lines, const std::string& driver,
                             const std::string& new_line) {
  // Kept for the comparison at the end, so that rewriting a driver line with the same text does
  // not count as a change.
  const std::vector<std::string> before = lines;
  bool placed = false;
  bool mouse_seen = false;
  // Goes on past the driver's line until a mouse line has been seen too, since that one may still
  // need its switch.
  for (auto line = lines.begin(); line != lines.end() && !(placed && mouse_seen); ++line) {
    if (is_matching_line(*line, driver)) {
      *line = new_line;
      placed = true;
    } else if (is_mouse_line(*line)) {
      // Running the installation again must not append the switch a second time.
      if (!text::contains(*line, kTabletMouse)) {
        *line = without_line_end(*line) + kTabletMouse + kLineEnd;
      }
      // The mouse line is edited first because inserting invalidates the iterator; insert returns
      // the new line, which now stands just before the mouse line.
      if (!placed) line = lines.insert(line, new_line);
      placed = true;
      mouse_seen = true;
    }
  }
  // With neither a line for this driver nor a mouse line, nothing was edited and the caller does
  // not save.
  if (!placed) return TabletLine::kNoPlace;
  return lines == before ? TabletLine::kWasThere : TabletLine::kChanged;
}

// The product runs without a tablet, so a failure here is no error of the installation.
InstStatus proc_tablet_deviced(const std::string& driver, const std::string& option) {
  const auto call = kEditorTrace.enter("proc_deviced");
  kEditorTrace.text("Driver", driver);
  ConfigSysEdit edit;
  const TabletLine outcome =
      place_tablet_line(edit.lines(), driver, driver + ' ' + option + kLineEnd);
  if (outcome == TabletLine::kNoPlace || !edit.save()) {
    kEditorTrace.error().note("Failed to add the tablet driver");
    request_message(MSG_TABLET_FAILED);
  } else if (outcome == TabletLine::kChanged) {
    glb_config_sys_changes = true;
  }
  return INST_OK;
}

}  // namespace

InstStatus proc_config(const Params& params) {
  const auto call = kTrace.enter();
  const std::string directory = params[0].text();
  kTrace.text("Directory", directory);

  ConfigSysEdit edit;
  for (std::string& line : edit.lines()) {
    if (skip_separators(line).starts_with("LIBPATH") && !lists_directory(line, directory)) {
      line = without_line_end(line).append(";").append(directory).append(kLineEnd);
    }
  }
  if (!edit.save()) return report_error(MSG_UPDATE_FAILED, "CONFIG.ORV");
  glb_config_sys_changes = true;
  return INST_OK;
}

InstStatus proc_deviced(const Params& params) {
  const auto call = kTrace.enter();
  const std::string device = params[0].text();
  const std::string new_line = join_strings(params, 0) + kLineEnd;
  kTrace.text("Device", device);

  ConfigSysEdit edit;
  bool present = false;
  for (std::string& line : edit.lines()) {
    if (!is_matching_line(line, device)) continue;
    // Set even if the user keeps the old line, so that refusing the replacement does not append a
    // second line for the same device.
    present = true;
    // A line that is already identical raises no question.
    if (line != new_line && request_message(MSG_REPLACE_LINE, line, new_line) == QMB_YES) {
      line = new_line;
    }
  }
  if (!present) edit.append(new_line);
  if (!edit.save()) return report_error(MSG_DRIVER_FAILED);
  glb_config_sys_changes = true;
  return INST_OK;
}

InstStatus proc_tablet(const Params& params) {
  const auto call = kTrace.enter();
  // The dialog's structure holds only a pointer into this string, so it must live until the
  // request returns.
  const std::string default_port = params[1].text();
  device_info tablet{.default_port = default_port.c_str()};
  const i32 answer = request_dialog(DO_DEVICE_DLG, kTablet, &tablet);
  if (answer == IDC_STOP) return INST_STOP;
  if (answer == kNoTablet) return INST_OK;

  const TabletDrivers& drivers = kTabletDrivers.at(tablet.index);
  // For directory C:\ORV, index 2, mca 0 and port 1, the line becomes C:\ORV\KVXT5001.SYS /COM=1.
  return proc_tablet_deviced(
      params[0].text() + (tablet.mca != 0 ? drivers.micro_channel : drivers.other),
      "/COM=" + std::to_string(tablet.port));
}

InstStatus proc_scanner(const Params& params) {
  const auto call = kTrace.enter();
  const i32 answer = request_dialog(DO_DEVICE_DLG, kScanner);
  if (answer == IDC_STOP) return INST_STOP;
  if (answer != kScannerChosen) return INST_OK;

  const std::string device = params[0].text() + kScannerDriver;
  // The single parameter serves both as the device to look for and as the whole new line, so the
  // question about replacing and the error report are those of DEVICED.
  return proc_deviced({script_param{PARAM_STRING, device}});
}
