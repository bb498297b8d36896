#include "print_job.h"

#include "agent.h"
#include "base/text.h"
#include "host/root.h"
#include "root_files.h"

namespace pm {
namespace {

constexpr const char* kUnnamed = "Document";

std::string printable(std::string_view characters) {
  std::string result = host::to_utf8(characters);
  std::replace_if(result.begin(), result.end(), is_control, ' ');
  return result;
}

// A double-byte character is a run of its own: it may come from a font of another pitch.
std::string_view first_run(std::string_view characters) {
  const auto lead = std::find_if(characters.begin(), characters.end(), host::is_lead_byte);
  return characters.substr(0, lead == characters.begin() ? 2 : lead - characters.begin());
}

}  // namespace

PrintJob::PrintJob(std::string_view name, const DRIVDATA& paper)
    : title_(name.empty() ? kUnnamed : printable(name)),
      description_(text::format("%d %d %s\n", paper.cx, paper.cy, title_.c_str())) {}

void PrintJob::draw(POINTL start, std::string_view characters) {
  for (i64 x = start.x; !characters.empty();) {
    const std::string_view run = first_run(characters);
    begin_page_if_due();
    description_ += text::format("%ld %d %s\n", x, start.y, printable(run).c_str());
    x += std::ssize(run) * agent::kCellWidth;
    characters.remove_prefix(run.size());
  }
}

void PrintJob::end_page() {
  begin_page_if_due();
  page_ended_ = true;
}

// The next page is begun only when it is used, so that no job ends with an empty one by accident.
void PrintJob::begin_page_if_due() {
  if (page_ended_) description_ += '\n';
  page_ended_ = false;
}

bool PrintJob::spool() const {
  const std::optional<std::string> pdf = agent::ask(agent::kRender, description_);
  if (!pdf || host::root().empty()) return false;
  const std::filesystem::path folder = host::root() / "spool";
  const FolderLock lock(folder);
  return write_whole_file(free_path(folder, title_, ".pdf"), *pdf, FileKind::kPlain);
}

}  // namespace pm
