/*
 * Runs the installation script from start to end. The loader fills the list of lines, each line
 * goes to parse_command(), and the outcome is sent as the thread's last request. A status other
 * than INST_OK or INST_CONTINUE ends the run, and so does glb_user_quit, which is looked at after
 * each line.
 */
#include "script/interpreter.h"

#include "globals.h"
#include "kvxtrace.h"
#include "requests.h"
#include "script/command_table.h"
#include "script/loader.h"
#include "text_file.h"

namespace {

constexpr Tracer kTrace("inpars.obj");

// The characters before the line end.
std::size_t length_of(std::string_view line) {
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line.size();
}

InstStatus run_line(const script_line& line) {
  const std::string_view text = skip_separators(line.c_str());
  if (text.empty() || text.starts_with('\n') || text.starts_with("/*")) return INST_OK;
  // Counts the whole line with its leading separators but without \r\n: 254 characters pass, 255
  // are refused.
  if (const std::size_t length = length_of(line); length > kLongestLine) {
    kTrace.error().value("Script line too long, characters", length);
    request_message(MSG_BAD_PARAMETERS);
    return INST_ERROR;
  }
  return parse_command(text);
}

// INST_OK when the lines ran out, else the status that ended the run.
InstStatus run_lines() {
  for (glb_curr_line = glb_first_line.begin(); glb_curr_line != glb_first_line.end();
       ++glb_curr_line) {
    ++glb_line_number;
    const InstStatus status = run_line(*glb_curr_line);
    if (status != INST_OK && status != INST_CONTINUE) return status;
    if (glb_user_quit) return INST_STOP;
  }
  return INST_OK;
}

Request run_script() {
  const auto call = kTrace.enter("process_script");
  if (init_script() != INST_OK) return USER_QUIT;
  const InstStatus status = run_lines();
  // String parameters may be views into these lines, so glb_params must not be read after this.
  glb_first_line.clear();

  if (status == INST_OK) return FINISHED_SCRIPT;
  if (status == INST_STOP) {
    kTrace.value("User cancelled on script line", glb_line_number);
  } else {
    request_end_copy();
    kTrace.error().value("Failed on script line", glb_line_number);
  }
  return USER_QUIT;
}

}  // namespace

void process_script(void*) {
  const HAB anchor = WinInitialize(0);
  const Request outcome = run_script();
  WinTerminate(anchor);
  // From here on the window thread may shut everything down, the trace included.
  request_last(outcome);
  oss_exit_thread();
}
