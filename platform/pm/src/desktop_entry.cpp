/*
 * Turns the settings of a folder or program object into the text of a desktop entry, and reads the
 * settings back from such a file. Paths are first resolved to host paths, and a program whose file
 * or directory cannot be resolved gets no entry. The lines a desktop reads are derived from the
 * settings; the settings themselves follow under a prefix of their own, and read_settings() looks
 * at nothing else.
 */
#include "desktop_entry.h"

#include <QByteArray>
#include <QUtf8StringView>
#include <fstream>

#include "base/text.h"
#include "host/arguments.h"
#include "host/root.h"
#include "root_files.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSettingPrefix = "X-Orvanel-";

// One line, whatever the value holds. The format has no escape for most control characters.
std::string line(std::string_view key, std::string_view value) {
  std::string result = std::string(key) + '=';
  for (const char c : value) {
    if (c == '\\') {
      result += "\\\\";
    } else if (c == '\n') {
      result += "\\n";
    } else {
      result += is_control(c) ? ' ' : c;
    }
  }
  return result + '\n';
}

// Whether `line` carries the text unchanged.
bool is_writable(std::string_view value) {
  // line() would turn a control character into a space and so name another file. A line feed
  // passes because it has an escape.
  return QUtf8StringView(value).isValidUtf8() &&
         std::ranges::none_of(value, [](char c) { return is_control(c) && c != '\n'; });
}

// One word of a command, whatever the argument holds.
std::string as_word(std::string_view argument) {
  // This quoting is for the command, and line() then escapes the result once more for the file:
  // the argument $5 becomes "\$5" here and "\\$5" in the entry. A percent sign is doubled because
  // a single one starts a field code, so 100% becomes "100%%".
  std::string word = "\"";
  for (const char c : argument) {
    if (text::contains("\"`$\\", {&c, 1})) word += '\\';
    if (c == '%') word += '%';
    word += c;
  }
  return word + '"';
}

// The file itself may be missing: an object can be made before its program is copied.
std::optional<std::string> host_path(const std::string& drive_path) {
  fs::path path;
  const APIRET result = host::to_host_path(drive_path, &path);
  if (result != NO_ERROR && result != ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (!is_writable(path.native())) return std::nullopt;
  return path;
}

// An object has no current directory: C: is the drive's root, and a relative path begins in the
// start-up directory.
std::optional<std::string> path_setting(const Settings& settings, const char* key) {
  const std::string path = setting(settings, key);
  if (path.empty()) return std::nullopt;
  if (path.size() == 2 && path[1] == ':') return host_path(path + '\\');
  const std::string directory = setting(settings, "STARTUPDIR");
  // A colon at index 1 marks a drive, so C:GAME.EXE is not relative. With C:\GAMES as start-up
  // directory, GAME.EXE becomes C:\GAMES\GAME.EXE. The comparison with the directory below keeps a
  // relative STARTUPDIR from being joined to itself.
  const bool relative = path[0] != '\\' && path[0] != '/' && path.find(':') != 1;
  return host_path(relative && !directory.empty() && path != directory ? directory + '\\' + path
                                                                       : path);
}

// Gives, for example, env -C "/d" "KVX_ROOT=/r" "/d/a.exe" "x", so the program starts in its
// directory and with the root in use now.
std::string command(const std::string& program, const std::string& directory,
                    const std::string& parameters) {
  std::string words =
      "env -C " + as_word(directory) + ' ' + as_word("KVX_ROOT=" + host::root().native()) + ' ';
  // Without a command between them, env would take this path for one more variable.
  if (text::contains(program, "=")) words += "nice -n 0 ";
  words += as_word(program);
  for (const std::string& argument : host::split_arguments(parameters.c_str())) {
    words += ' ' + as_word(argument);
  }
  return words;
}

std::string common_lines(const char* type, const Settings& object, const Settings& looks) {
  std::string lines = "[Desktop Entry]\n" + line("Type", type) +
                      line("Name", host::to_utf8(setting(object, "TITLE")));
  if (const auto icon = path_setting(looks, "ICONFILE")) lines += line("Icon", *icon);
  return lines;
}

std::string setting_lines(const Settings& settings) {
  std::string lines;
  for (const auto& [key, value] : settings) {
    // Encoding leaves plain ASCII without spaces or control characters, so a value in any code
    // page survives line() unchanged: A B is kept as A%20B. Keys are written as they are and must
    // hold no equals sign, since the reader splits at the first.
    lines += line(std::string(kSettingPrefix) + key,
                  QByteArray::fromStdString(value).toPercentEncoding("<>:").toStdString());
  }
  return lines;
}

}  // namespace

std::string setting(const Settings& settings, const char* key) {
  const auto found = settings.find(key);
  return found == settings.end() ? "" : found->second;
}

std::string folder_entry(const Settings& folder) {
  return common_lines("Directory", folder, folder) + setting_lines(folder);
}

std::optional<std::string> program_entry(const Settings& object, const Settings& program) {
  const std::optional<std::string> file = path_setting(program, "EXENAME");
  if (!file) return std::nullopt;
  // Without a start-up directory the program starts in the folder of its own file. One that is
  // given but cannot be resolved means no entry.
  const std::optional<std::string> directory = setting(program, "STARTUPDIR").empty()
                                                   ? fs::path(*file).parent_path().native()
                                                   : path_setting(program, "STARTUPDIR");
  if (!directory) return std::nullopt;
  // The icon and command come from the program, but the title and the kept settings from the
  // object, so a shadow's file records the shadow.
  return common_lines("Application", object, program) +
         line("Exec", command(*file, *directory, setting(program, "PARAMETERS"))) +
         line("Path", *directory) + setting_lines(object);
}

Settings read_settings(const fs::path& entry) {
  Settings settings;
  std::error_code error;
  if (!fs::is_regular_file(entry, error)) return settings;
  std::ifstream file(entry);
  for (std::string each; std::getline(file, each);) {
    // The prefix holds no equals sign, so the first one in an accepted line lies behind it and the
    // length below cannot go negative. In X-Orvanel-ICONFILE=a the sign is at 18 and the prefix
    // takes 10, which leaves 8 for the key.
    const std::size_t equals = each.find('=');
    if (!each.starts_with(kSettingPrefix) || equals == std::string::npos) continue;
    settings[each.substr(kSettingPrefix.size(), equals - kSettingPrefix.size())] =
        QByteArray::fromPercentEncoding(each.c_str() + equals + 1).toStdString();
  }
  return settings;
}

}  // namespace pm
