/*
 * Reads the whole script before its first line runs, and resets the position and the line count.
 * Failures go through give_up(), which traces them and tells the user.
 */
#include "script/loader.h"

#include <new>

#include "kvxtrace.h"
#include "requests.h"
#include "text_file.h"

namespace {

constexpr Tracer kTrace("inpars.obj");

constexpr const char* kScriptFile = "KVXINST.SCR";

InstStatus give_up(MessageId message) {
  kTrace.error().value("Failed to load the script, message", message);
  request_message(message);
  return INST_ERROR;
}

}  // namespace

InstStatus init_script() {
  const auto call = kTrace.enter();
  glb_first_line.clear();
  glb_curr_line = {};
  glb_line_number = 0;

  // Binary mode keeps a \r before the \n, which the interpreter leaves out when it measures a
  // line.
  const Stream script = open_file(kScriptFile, "rb");
  if (!script) return give_up(MSG_NO_SCRIPT);
  try {
    const auto lines = read_lines(script.get());
    if (!lines) return give_up(MSG_SCRIPT_READ_ERROR);
    glb_first_line.assign(lines->begin(), lines->end());
  } catch (const std::bad_alloc&) {
    return give_up(MSG_NO_MEMORY);
  }
  return INST_OK;
}
