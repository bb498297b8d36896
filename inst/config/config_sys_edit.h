// The frame of every edit of CONFIG.SYS.
//
// CONFIG.SYS itself is only read. An edit is written to TEMP.ORV and, once that is whole, copied to
// CONFIG.ORV, from which the next edit starts. The user decides at the end whether CONFIG.ORV
// replaces CONFIG.SYS.
#pragma once

#include <string>
#include <vector>

#include "status.h"
#include "text_file.h"

class ConfigSysEdit {
 public:
  // Reads the current text. When that fails there are no lines, and save fails.
  ConfigSysEdit();
  ConfigSysEdit(const ConfigSysEdit&) = delete;
  ConfigSysEdit& operator=(const ConfigSysEdit&) = delete;
  // Removes TEMP.ORV unless the edit was saved.
  ~ConfigSysEdit();

  // Whole lines, each with the line end that it has in the file; the last may have none.
  std::vector<std::string>& lines() { return lines_; }

  // Adds a line at the end, ending the line before it if need be.
  void append(const std::string& line);

  // Puts the lines into CONFIG.ORV, which a failure leaves as it was.
  bool save();

 private:
  InstStatus setup_config_sys();
  bool write_lines();

  std::string temporary_name_;
  std::string result_name_;
  Stream input_;
  Stream output_;
  std::vector<std::string> lines_;
  bool read_ = false;
  bool saved_ = false;
};

// Ends every line that an edit builds.
constexpr const char* kLineEnd = "\r\n";

// An end-of-file mark that ends the line goes too: it would hide whatever an edit puts behind it.
std::string without_line_end(const std::string& line);

bool is_matching_line(const std::string& line, const std::string& text);
bool is_mouse_line(const std::string& line);
