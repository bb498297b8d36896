// Desktop objects and programs: SHELL, PUTSHELL, PROGRAM, STARTUP and RUN.

#include "characters.h"
#include "commands/commands.h"
#include "cp/programs.h"
#include "kvxtrace.h"
#include "pm/objects.h"

namespace {

constexpr Tracer kTrace("inproc.obj");
constexpr Tracer kTitleTrace("inmisc.obj");

// A title may span several lines: \n stands for a line feed.
std::string replace_newlines(const std::string& text) {
  const auto call = kTitleTrace.enter();
  std::string title;
  bool after_backslash = false;
  for (const std::string& character : characters_of(text)) {
    if (after_backslash && character == "n") {
      title.back() = '\n';
    } else {
      title += character;
    }
    after_backslash = character == "\\";
  }
  return title;
}

std::string object_id(const std::string& name) { return '<' + name + '>'; }

std::string setting(const std::string& key, const std::string& value) {
  return key + '=' + escape_setup_value(value) + ';';
}

bool create_object(const char* object_class, const std::string& title, const std::string& setup,
                   const std::string& location, u32 flags) {
  kTrace.text("Setup string", setup);
  if (WinCreateObject(object_class, title.c_str(), setup.c_str(), location.c_str(), flags) != 0) {
    return true;
  }
  kTrace.error().text("Failed to create object", title);
  return false;
}

}  // namespace

std::string escape_setup_value(const std::string& value) {
  std::string escaped;
  for (const std::string& character : characters_of(value)) {
    if (character == ";" || character == "^") escaped += '^';
    escaped += character;
  }
  return escaped;
}

InstStatus proc_shell(const Params& params) {
  const auto call = kTrace.enter();
  if (glb_ask_desktop) {
    const i32 answer = request_dialog(DO_STARTUP_DLG);
    if (answer == IDC_STOP) return INST_STOP;
    if (answer == IDC_NO) return INST_OK;
  }

  const std::string title = replace_newlines(params[0].text());
  glb_folder_id = object_id(title);
  const std::string setup = setting("OBJECTID", glb_folder_id) +
                            "ICONFILE=" + escape_setup_value(glb_target_dir + "\\QVFOLDER.ICO");
  if (!create_object("WPFolder", title, setup, "<WP_DESKTOP>", CO_UPDATEIFEXISTS)) {
    return report_error(MSG_FOLDER_FAILED);
  }
  glb_folder_created = true;
  return INST_OK;
}

InstStatus proc_program(const Params& params) {
  const auto call = kTrace.enter();
  if (!glb_folder_created) return INST_OK;

  const std::string title = replace_newlines(params[1].text());
  std::string setup = setting("OBJECTID", object_id(title)) + setting("EXENAME", params[0].text());
  if (params[2].type == PARAM_STRING) setup += params[2].text() + ';';
  setup += setting("STARTUPDIR", glb_target_dir);
  if (!create_object("WPProgram", title, setup, glb_folder_id, CO_REPLACEIFEXISTS)) {
    glb_install_errors = true;
  }
  return INST_OK;
}

InstStatus proc_startup(const Params& params) {
  const auto call = kTrace.enter();
  const i32 answer = request_dialog(DO_AUTOSTART_DLG);
  if (answer == IDC_STOP) return INST_STOP;
  if (answer == IDC_NO) return INST_OK;

  // With a folder, the entry is a shadow of the object that PROGRAM made under the same title.
  const bool shadow = glb_folder_created;
  const std::string title = replace_newlines(params[1].text());
  const std::string setup =
      setting("OBJECTID", object_id("START_" + title)) +
      (shadow ? setting("SHADOWID", object_id(title)) : setting("EXENAME", params[0].text())) +
      setting("STARTUPDIR", glb_target_dir);
  const char* object_class = shadow ? "WPShadow" : "WPProgram";
  if (create_object(object_class, title, setup, "<WP_START>", CO_REPLACEIFEXISTS)) return INST_OK;
  return report_failure(MSG_STARTUP_FAILED);
}

InstStatus proc_run(const Params& params) {
  const auto call = kTrace.enter();
  const std::string program = params[0].text();
  const std::string arguments = join_strings(params, 1);
  kTrace.text("Arguments", arguments);

  const STARTDATA start{.PgmName = program.c_str(),
                        .PgmInputs = arguments.empty() ? nullptr : arguments.c_str()};
  PID process = 0;
  const APIRET rc = DosStartSession(start, &process);
  if (rc == NO_ERROR) return INST_OK;
  kTrace.error().value("Failed to start program, rc", rc);
  return report_failure(MSG_RUN_FAILED, program);
}
