#include "trace.h"

#include <cstdarg>
#include <string>

#include "base/text.h"
#include "cp/files.h"
#include "debug_console.h"
#include "handles.h"
#include "inserts.h"
#include "library_data.h"
#include "log_files.h"

namespace oss {
namespace {

constexpr std::size_t kLongestText = 255;
constexpr std::size_t kLongestSetting = 259;

// A buffer that is fuller than this is flushed before the next line.
constexpr u32 kFlushThreshold = 0xFE00;

constexpr char kTitle[] = "\nZYN Orvanel/2. Version " KVX_VERSION_LABEL "\n\nTracing with ";
constexpr char kBuildLine[] = "\nBuild created on " __TIME__ " " __DATE__ ".\n";

// The setting comes from the environment or from a caller of oss_trace_options.
std::string setting_line(std::string_view setting) {
  return "\nKVX_TRACE=" + escaped(setting.substr(0, kLongestSetting)) + "\n\n";
}

// Each line of the file ends in CR LF; a CR LF in the text stays one.
void append_with_line_ends(std::string& text, std::string_view lines) {
  for (std::size_t end = lines.find('\n'); end != std::string_view::npos; end = lines.find('\n')) {
    text.append(lines.substr(0, end));
    if (end == 0 || lines[end - 1] != '\r') text += '\r';
    text += '\n';
    lines.remove_prefix(end + 1);
  }
  text.append(lines);
}

// In one append, which the system keeps whole, so that lines of several processes never mix.
bool append_bytes(const std::string& bytes, bool* foreign = nullptr) {
  const APIRET rc = cp::append_to_plain_file(shared().trace_file.data(), bytes);
  if (foreign != nullptr) *foreign = rc == ERROR_NOT_OWNER;
  return rc == NO_ERROR;
}

bool append_to_file(std::string_view lines, bool* foreign = nullptr) {
  std::string text;
  append_with_line_ends(text, lines);
  return append_bytes(text, foreign);
}

void append_to_buffer(std::string_view lines) {
  FastTrace& buffer = shared().fast_trace;
  buffer.fill += lines.copy(buffer.text + buffer.fill, sizeof buffer.text - buffer.fill);
}

// When the file cannot be written, the lines stay in the buffer for the next try.
bool flush_buffer(std::string_view remark) {
  FastTrace& buffer = shared().fast_trace;
  if (!append_to_file(std::string(buffer.text, buffer.fill).append(remark))) return false;
  buffer.fill = 0;
  return true;
}

void give_up_buffer(std::string_view remark) {
  if (!shared().fast_trace.in_use) return;
  flush_buffer(remark);
  shared().fast_trace.in_use = false;
}

// Piece by piece, since the console takes only so much at a time.
void print_to_console(std::initializer_list<std::string> pieces) {
  for (const std::string& piece : pieces) {
    for (std::size_t at = 0; at < piece.size(); at += kLongestPrint) {
      printf32_print("%s", piece.substr(at, kLongestPrint).c_str());
    }
  }
}

// Right-aligned in `width` columns, as "%4u" and "%12s" give them.
void append_aligned(std::string& text, std::string_view field, std::size_t width) {
  text.append(width > field.size() ? width - field.size() : 0, ' ').append(field);
}

// Without the date, which only the file shows, and without the line end.
void append_line_head(std::string& text, const LinePrefix& prefix) {
  text.append(prefix.time).append(" ");
  append_aligned(text, std::to_string(prefix.process), 4);
  text += ' ';
  append_aligned(text, std::to_string(prefix.thread), 4);
  text += ' ';
  append_aligned(text, prefix.location, 12);
  text += ' ';
}

std::string line_of(const LinePrefix& prefix, std::string_view message) {
  std::string line;
  append_line_head(line, prefix);
  return line.append(message).append("\n");
}

bool append_line(const LinePrefix& prefix, std::string_view message) {
  std::string line = prefix.date + " ";
  append_line_head(line, prefix);
  append_with_line_ends(line, message);
  // A text that ends in CR, as an error-log entry does, needs only the LF.
  return append_bytes(line.append(line.ends_with('\r') ? "\n" : "\r\n"));
}

// Under hmtxTraceFile.
bool write_line(const LinePrefix& prefix, std::string_view message) {
  if ((shared().trace_mask & OSS_TRACE_QMP) != 0) {
    print_to_console({line_of(prefix, message)});
    return true;
  }
  const FastTrace& buffer = shared().fast_trace;
  if (!buffer.in_use) return append_line(prefix, message);
  if (buffer.fill > kFlushThreshold && !flush_buffer("\nFlushed above trace to disk...\n\n")) {
    return false;
  }
  append_to_buffer(line_of(prefix, message));
  return true;
}

// A line for the file needs no mutex, as its append is whole; the console and the buffer do.
bool goes_to_file() {
  return (shared().trace_mask.load(std::memory_order_relaxed) & OSS_TRACE_QMP) == 0 &&
         !shared().fast_trace.in_use;
}

bool is_traced(u32 component) {
  const u32 mask = shared().trace_mask.load(std::memory_order_relaxed);
  return mask != 0 && (component == kEveryComponent || (mask & (component | OSS_TRACE_ALL)) != 0);
}

}  // namespace

OSS_RC trace_text(u32 component, const char* file, u32 line, std::string_view text) {
  if (!is_traced(component)) return OSS_RC_OK;
  text = text.substr(0, kLongestText);
  if (goes_to_file()) {
    return append_line(ras_build_prefix(file, line), text) ? OSS_RC_OK : OSS_RC_WRITE_ERROR;
  }
  const MutexLock lock(shared().hmtxTraceFile);
  const bool written = lock.held() && write_line(ras_build_prefix(file, line), text);
  return written ? OSS_RC_OK : OSS_RC_WRITE_ERROR;
}

OSS_RC begin_trace(u32 mask, std::string_view setting) {
  SharedData& data = shared();
  const MutexLock lock(data.hmtxTraceFile);
  const bool to_console = (mask & OSS_TRACE_QMP) != 0;
  const std::string trace_file =
      text::format("Trace file %s: %s.\n", to_console ? "would be" : "is", data.trace_file.data());
  const std::string error_file = text::format("Error file is: %s.\n\n", data.error_file.data());
  const std::string banner =
      kTitle + (kBuildLine + setting_line(setting)) + trace_file + error_file;

  if (to_console) {
    print_to_console({"\n", kTitle, kBuildLine, setting_line(setting), trace_file, error_file});
  } else if ((mask & OSS_TRACE_FST) != 0) {
    data.fast_trace.fill = 0;
    data.fast_trace.in_use = true;
    append_to_buffer(banner);
  } else if (bool foreign = false; !append_to_file(banner, &foreign) && !foreign) {
    // Another user's file in a shared folder takes no line, but keeps no one from working.
    return OSS_RC_WRITE_ERROR;
  }
  data.trace_mask = mask;
  return OSS_RC_OK;
}

void end_trace() {
  // The mutex is gone when every process that could trace was killed, and is not needed then.
  const MutexLock lock(shared().hmtxTraceFile);
  shared().trace_mask = 0;
  give_up_buffer("");
}

}  // namespace oss

using namespace oss;

OSS_RC oss_log_trace(u32 component, const char* file, u32 line, const char* format, ...) {
  if (!is_traced(component)) return OSS_RC_OK;
  if (format == nullptr) return OSS_RC_INTERNAL_ERROR;

  std::string message;
  va_list arguments;
  va_start(arguments, format);
  const bool formatted = format_escaped(&message, format, arguments);
  va_end(arguments);
  if (!formatted) return OSS_RC_INTERNAL_ERROR;
  return trace_text(component, file, line, message);
}

u32 oss_trace_options(u32 mask, const char* text) {
  const MutexLock lock(shared().hmtxTraceFile);
  if (!lock.held()) return lock.result().code;
  give_up_buffer("\nFlushed above trace to disk by KVXTRACE.EXE...\n\n");
  shared().trace_mask = mask;

  const std::string setting = setting_line(text != nullptr ? text : "");
  if ((mask & OSS_TRACE_QMP) != 0) {
    print_to_console({"\n", kTitle, setting});
  } else if (mask != 0) {
    append_to_file(kTitle + setting);
  }
  return NO_ERROR;
}
