/*
 * Loads CONFIG.SYS, or CONFIG.ORV when glb_config_sys_changes is set, into lines_ on construction,
 * lets the caller change the lines through lines and append, and writes them back on save. The
 * constructor sets read_ once the text is in memory, and save refuses to write without it. save
 * fills and closes TEMP.ORV before copying it by name, then sets saved_, which tells the
 * destructor to leave TEMP.ORV in place.
 */
#include "config/config_sys_edit.h"

#include "base/text.h"
#include "globals.h"
#include "kvxtrace.h"
#include "kvxutil.h"

namespace {

constexpr Tracer kTrace("inmisc.obj");

}  // namespace

ConfigSysEdit::ConfigSysEdit() {
  if (setup_config_sys() != INST_OK) return;
  std::optional<std::vector<std::string>> lines = read_lines(input_.get());
  input_.reset();
  if (!lines) {
    kTrace.error().note("Disk error reading CONFIG.SYS");
    return;
  }
  lines_ = std::move(*lines);
  read_ = true;
}

ConfigSysEdit::~ConfigSysEdit() {
  // Closed first, because OS/2 does not delete a file that is still open.
  output_.reset();
  if (!saved_) oss_fremove(temporary_name_.c_str());
}

InstStatus ConfigSysEdit::setup_config_sys() {
  const auto call = kTrace.enter();
  temporary_name_ = glb_boot_drive + ":\\TEMP.ORV";
  result_name_ = glb_boot_drive + ":\\CONFIG.ORV";
  const std::string input_name =
      glb_config_sys_changes ? result_name_ : glb_boot_drive + ":\\CONFIG.SYS";
  kTrace.text("Input file", input_name);

  input_ = open_file(input_name, "rb");
  // Opened only after the input, so that a missing input does not create an empty TEMP.ORV.
  if (input_) output_ = open_file(temporary_name_, "wb");
  if (output_) return INST_OK;
  kTrace.error().text("Failed to open file", input_ ? temporary_name_ : input_name);
  input_.reset();
  return INST_ERROR;
}

void ConfigSysEdit::append(const std::string& line) {
  if (!lines_.empty() && !lines_.back().ends_with('\n')) {
    lines_.back() = without_line_end(lines_.back()) + kLineEnd;
  }
  lines_.push_back(line);
}

bool ConfigSysEdit::write_lines() {
  for (const std::string& line : lines_) {
    u32 written = 0;
    if (oss_fwrite(line.data(), 1, line.size(), output_.get(), &written) != OSS_RC_OK) return false;
  }
  // The stream is released so that the destructor does not close it a second time. The result of
  // the close counts too, since buffered data may fail to reach the disk only here.
  return oss_fclose(output_.release()) == OSS_RC_OK;
}

bool ConfigSysEdit::save() {
  if (!read_) return false;
  if (!write_lines()) {
    kTrace.error().note("Failed to write line");
    return false;
  }
  const u32 rc = co_copy_file(result_name_.c_str(), temporary_name_.c_str());
  saved_ = rc == CO_FILE_OK;
  if (!saved_) kTrace.error().value("Failed to rename file - rc", rc);
  return saved_;
}

std::string without_line_end(const std::string& line) {
  // A line of nothing but line end and end-of-file characters gives npos, which wraps to 0 when 1
  // is added, so the result is empty.
  return line.substr(0, line.find_last_not_of(std::string(kLineEnd) + kEndOfFileMark) + 1);
}

bool is_matching_line(const std::string& line, const std::string& text) {
  const auto call = kTrace.enter();
  return text::contains(line, text);
}

bool is_mouse_line(const std::string& line) {
  const auto call = kTrace.enter();
  return text::contains(line, "DEVICE=") && text::contains(line, "\\MOUSE.SYS");
}
