// The print queue and its device contexts.

#include "pm/printing.h"

#include <optional>
#include <utility>

#include "../agent/protocol.h"
#include "base/text.h"
#include "graphics_tables.h"
#include "last_error.h"
#include "print_job.h"

namespace pm {
namespace {

constexpr std::string_view kQueue = "PDF";
constexpr std::string_view kDriver = "PDFWRITE";
constexpr std::string_view kDevice = "A4";
constexpr DRIVDATA kA4 = {sizeof(DRIVDATA), 2480 - 2 * agent::kMargin, 3508 - 2 * agent::kMargin};

// A PDF page has at most 200 inches a side.
constexpr i32 kLongestSide = 200 * agent::kPelsPerInch - 2 * agent::kMargin;

struct QueueAnswer {
  PRQINFO3 info;
  DRIVDATA paper;
  char name[kQueue.size() + 1];
  char driver[kDriver.size() + kDevice.size() + 2];
};

struct Printer {
  DRIVDATA paper;
  std::optional<PrintJob> job;
};

HandleTable<Printer>& printers() {
  static auto& table = *new HandleTable<Printer>(PMERR_INVALID_HDC);
  return table;
}

bool is_sound(const DRIVDATA& paper) {
  return paper.cb == sizeof paper && std::min(paper.cx, paper.cy) > 0 &&
         std::max(paper.cx, paper.cy) <= kLongestSide;
}

bool can_open(const DEVOPENSTRUC& request) {
  if (text::upper(request.pszLogAddress) != kQueue) return fail(PMERR_INVALID_QUEUE_NAME);
  if (request.pszDriverName != kDriver) return fail(PMERR_INVALID_DRIVER_NAME);
  return request.pdriv == nullptr || is_sound(*request.pdriv) || fail(PMERR_INVALID_DRIVER_DATA);
}

bool carry_out(Printer* printer, u32 escape, const char* name) {
  if (escape == DEVESC_STARTDOC && !printer->job) {
    printer->job.emplace(name != nullptr ? name : "", printer->paper);
    return true;
  }
  if (!printer->job) return fail(PMERR_STARTDOC_NOT_ISSUED);
  if (escape == DEVESC_NEWFRAME) {
    printer->job->end_page();
    return true;
  }
  if (escape != DEVESC_ENDDOC) return fail(PMERR_INVALID_PARM);
  return std::exchange(printer->job, std::nullopt)->spool() || fail(PMERR_JOB_NOT_SPOOLED);
}

bool draw(HPS handle, std::optional<POINTL> start, i32 count, const char* characters) {
  const auto space = presentation_spaces().find(handle);
  const auto printer = space ? printers().find(space->device) : nullptr;
  if (!printer) return false;
  if (!printer->job) return fail(PMERR_STARTDOC_NOT_ISSUED);
  if (count < 0 || (count > 0 && characters == nullptr)) return fail(PMERR_INVALID_PARM);

  const POINTL at = start.value_or(space->position);
  printer->job->draw(at, std::string_view(characters, count));
  const i64 end = at.x + i64{count} * agent::kCellWidth;
  space->position = {static_cast<i32>(std::min<i64>(end, kLongestSide)), at.y};
  return true;
}

}  // namespace
}  // namespace pm

APIRET SplQueryQueue(const char* queue, PRQINFO3* buffer, u32 size, u32* needed) {
  *needed = 0;
  if (text::upper(queue) != pm::kQueue) return NERR_QNotFound;
  *needed = sizeof(pm::QueueAnswer);
  if (size < *needed) return NERR_BufTooSmall;

  auto* answer = new (buffer) pm::QueueAnswer{.paper = pm::kA4};
  text::copy(answer->name, pm::kQueue);
  text::copy(answer->driver, std::string(pm::kDriver) + '.' + std::string(pm::kDevice));
  answer->info = {answer->name, answer->driver, &answer->paper};
  return NO_ERROR;
}

HDC DevOpenDC(const DEVOPENSTRUC& request) {
  if (!pm::can_open(request)) return 0;
  return pm::printers().add({request.pdriv != nullptr ? *request.pdriv : pm::kA4});
}

bool DevCloseDC(HDC device) {
  if (!pm::printers().remove(device)) return false;
  pm::presentation_spaces().remove_if(
      [device](const pm::PresentationSpace& space) { return space.device == device; });
  return true;
}

bool DevQueryCaps(HDC device, u32 capability, i32* value) {
  const auto printer = pm::printers().find(device);
  if (!printer) return false;
  switch (capability) {
    case CAPS_HEIGHT: *value = printer->paper.cy; return true;
    case CAPS_WIDTH_IN_CHARS: *value = printer->paper.cx / pm::agent::kCellWidth; return true;
    case CAPS_GRAPHICS_CHAR_HEIGHT: *value = pm::agent::kCellHeight; return true;
    default: return pm::fail(PMERR_INVALID_PARM);
  }
}

i32 DevEscape(HDC device, u32 escape, const char* name) {
  const auto printer = pm::printers().find(device);
  return printer && pm::carry_out(printer.get(), escape, name) ? DEV_OK : DEVESC_ERROR;
}

HPS GpiCreatePS(HDC device) {
  return pm::printers().find(device) ? pm::presentation_spaces().add({device}) : 0;
}

bool GpiCharStringAt(HPS space, POINTL start, i32 count, const char* characters) {
  return pm::draw(space, start, count, characters);
}

bool GpiCharString(HPS space, i32 count, const char* characters) {
  return pm::draw(space, std::nullopt, count, characters);
}
