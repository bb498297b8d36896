/*
 * Turns one script line into a call. The table gives each command name its parameter kinds and its
 * procedure; the parsers fill glb_params by those kinds, variables are replaced, and the procedure
 * runs on the result. glb_params is shared and reset for each command, so only one command can be
 * in progress at a time.
 */
#include "script/command_table.h"

#include <algorithm>

#include "commands/commands.h"
#include "kvxtrace.h"
#include "script/variables.h"
#include "text_file.h"

namespace {

constexpr Tracer kTrace("inpars.obj");

enum Trait {
  kPlain,
  kCopies,      // the copy dialog stays up for it
  kTakesSetup,  // its optional string is part of a setup string, and has its variables replaced
};

// Required and optional parameters together may not exceed kParamSlots, because at() throws when a
// parser stores beyond the last slot. RUN uses all 4, with one required string and 3 optional
// ones.
struct Command {
  std::string_view name;
  std::string_view parameters;  // s a string, i an integer, v a version
  InstStatus (*procedure)(const Params&);
  Trait trait = kPlain;
  int optional_strings = 0;
};

// Gives a procedure that takes nothing the signature that the table needs.
template <InstStatus (*procedure)()>
InstStatus without_parameters(const Params&) {
  return procedure();
}

// The first name that begins the line wins, so CONFIG must stay behind CONFIG_LSMS and CONFIG_VSMS.
constexpr Command glb_command_names[] = {
    {"SOURCE_TYPE", "s", proc_install_type},
    {"CHECK_PROGRAM", "sv", proc_check_program},
    {"COPY", "ssi", proc_copy, kCopies},
    {"CONFIG_LSMS", "s", proc_config_lsms},
    {"CONFIG_VSMS", "s", proc_config_vsms},
    {"ADDRESSBOOK", "ss", proc_addressbook},
    {"REGISTER", "ss", proc_register},
    {"DEREGISTER", "s", proc_deregister},
    {"TRACE_FILE", "s", proc_trace_file},
    {"ERROR_FILE", "s", proc_error_file},
    {"CONFIG", "s", proc_config},
    {"STARTUP", "ss", proc_startup},
    {"INSTALL", "sv", proc_install},
    {"SHELL", "s", proc_shell},
    {"PROGRAM", "ss", proc_program, kTakesSetup, 1},
    {"RUN", "s", proc_run, kPlain, 3},
    {"QUERY_SOURCE_DEST", "si", proc_query_source_dest},
    {"PERSONAL", "", without_parameters<proc_personal>},
    {"INIT_CDM", "", without_parameters<proc_init_cdm>},
    {"DEVICED", "s", proc_deviced, kPlain, 2},
    {"TABLET", "ss", proc_tablet},
    {"SCANNER", "s", proc_scanner},
    {"MIRROR", "", without_parameters<proc_mirror>},
    {"CHECK_OLD_ORV", "", without_parameters<proc_check_old_orv>},
    {"IF_CLEAN_COPY", "ssi", proc_copy_if_clean_orv, kCopies},
    {"WRITE_OS2INI", "sss", proc_write_os2ini},
    {"UNPACK", "ssi", proc_unpack, kCopies},
    {"PUTSHELL", "s", proc_shell},
};

const Command* command_at(std::string_view line) {
  for (const Command& command : glb_command_names) {
    if (line.starts_with(command.name)) return &command;
  }
  return nullptr;
}

InstStatus read_parameter(char kind, std::string_view& cursor) {
  switch (kind) {
    case 'i': return parse_integer(cursor);
    case 'v': return parse_version(cursor);
    default: return parse_string(cursor);
  }
}

InstStatus read_parameters(const Command& command, std::string_view cursor) {
  glb_params = {};
  // The parsers raise the index before they store, so -1 puts the first parameter in slot 0.
  glb_param_index = -1;
  for (const char kind : command.parameters) {
    if (const InstStatus status = read_parameter(kind, cursor); status != INST_OK) return status;
  }
  // Comes before the optional strings are read, so a $ in those of RUN or DEVICED stays as
  // written.
  if (const InstStatus status = replace_variables(); status != INST_OK) return status;

  for (int count = 0; count < command.optional_strings; ++count) {
    if (parse_string(cursor) != INST_OK) break;
  }
  // For PROGRAM, slots 0 and 1 are already expanded, so this pass starts at slot 2 and escapes the
  // values that go into the setup string. Starting at 0 could replace a $ that came from a
  // directory's name.
  if (command.trait != kTakesSetup) return INST_OK;
  return replace_variables(command.parameters.size(), escape_setup_value);
}

}  // namespace

InstStatus parse_command(std::string_view line) {
  const auto call = kTrace.enter();
  const Command* command = command_at(line);
  if (command == nullptr) {
    kTrace.text("Ignoring line", line.substr(0, line.find_first_of("\r\n")));
    return INST_OK;
  }
  kTrace.text("Command", command->name);

  // Without a separator the search gives npos, for which substr() would throw; the line's size
  // gives an empty rest.
  const std::size_t word_end = std::min(line.find_first_of(kSeparators), line.size());
  if (const InstStatus status = read_parameters(*command, line.substr(word_end));
      status != INST_OK) {
    request_message(MSG_BAD_PARAMETERS);
    return status;
  }

  // Copy commands in a row share one dialog; the first command of another kind takes it down
  // before it runs.
  if (command->trait != kCopies) {
    request_end_copy();
    if (glb_user_quit) return INST_STOP;
  }
  return command->procedure(glb_params);
}
