#include "kvxutil/printing.h"

#include <cstring>

#include "base/scope_exit.h"
#include "base/text.h"
#include "dbcs.h"
#include "kvxtrace.h"
#include "kvxutil/services.h"
#include "profile/profile.h"

namespace {

constexpr Tracer kTrace("utprn.obj");

// Heights are in pels.
struct Page {
  i32 character_height = 0;
  i32 height = 0;
  i32 lines = 0;
  i32 lines_ended = 0;
  bool at_line_start = true;
};
Page page;

u32 failed(const char* call, u32 line = __builtin_LINE()) {
  kTrace.error().hex(call, WinGetLastError(), line);
  return CO_PRINT_FAILED;
}

std::string up_to(char end, const std::string& name) {
  return {name.c_str(), util::find_char(name.c_str(), end)};
}

std::string default_queue() {
  return up_to(';', PrfQueryProfileString(HINI_PROFILE, "PM_SPOOLER", "QUEUE", "",
                                          sizeof(CO_PRINT_INFO::queue_name)));
}

// Without memory the record simply has no driver data.
void keep_driver_data(const DRIVDATA& data, CO_PRINT_INFO* printer) {
  printer->driver_data_length = 0;
  printer->driver_data = nullptr;
  void* copy = nullptr;
  if (co_alloc_mem(&copy, data.cb) != 0) return;
  printer->driver_data = static_cast<DRIVDATA*>(std::memcpy(copy, &data, data.cb));
  printer->driver_data_length = data.cb;
}

bool set_up(CO_PRINT_INFO* printer) {
  const std::string name = default_queue();
  u32 size = 0;
  SplQueryQueue(name.c_str(), nullptr, 0, &size);
  void* block = nullptr;
  if (const auto result = co_alloc_mem(&block, size); result != 0) {
    kTrace.error().value("CO_ALLOC_MEM FAILED", result);
    return false;
  }
  const ScopeExit release([block] { co_release_mem(block); });

  auto* queue = static_cast<PRQINFO3*>(block);
  if (const APIRET result = SplQueryQueue(name.c_str(), queue, size, &size); result != NO_ERROR) {
    kTrace.error().value("2.SPLQUERYQUEUE", result);
    return false;
  }
  text::copy(printer->queue_name, queue->pszName);
  text::copy(printer->driver_name, up_to('.', queue->pszDriverName));
  keep_driver_data(*queue->pDriverData, printer);
  printer->set_up = 1;
  return true;
}

u32 measure_page(HDC device) {
  page = {};
  if (!DevQueryCaps(device, CAPS_GRAPHICS_CHAR_HEIGHT, &page.character_height) ||
      page.character_height <= 0) {
    return failed("DevQueryCaps - char height");
  }
  kTrace.value("Character height", page.character_height);
  if (!DevQueryCaps(device, CAPS_HEIGHT, &page.height)) return failed("DevQueryCaps - page height");
  kTrace.value("Page height", page.height);

  page.lines = page.height / page.character_height - 1;
  kTrace.value("Lines per page", page.lines);
  if (page.lines > 0) return 0;
  kTrace.error().note("The page is too small for a line");
  return CO_PRINT_FAILED;
}

u32 end_page(HDC device) {
  return DevEscape(device, DEVESC_NEWFRAME) == DEV_OK ? 0 : failed("DevEscape (NEWFRAME)");
}

}  // namespace

u32 co_print_open_dc(HDC* device, CO_PRINT_INFO* printer) {
  if (printer->set_up == 0 && !set_up(printer)) return CO_PRINT_FAILED;
  const HDC opened = DevOpenDC({printer->queue_name, printer->driver_name,
                                printer->driver_data_length != 0 ? printer->driver_data : nullptr});
  if (opened == 0) return failed("DevOpenDC");
  *device = opened;
  return 0;
}

u32 co_print_close_dc(HDC device) { return DevCloseDC(device) ? 0 : failed("DevCloseDC"); }

u32 co_print_chars_per_line(HDC device, i32* characters) {
  if (!DevQueryCaps(device, CAPS_WIDTH_IN_CHARS, characters)) return CO_PRINT_FAILED;
  kTrace.value("Chars per line", *characters);
  return 0;
}

u32 co_print_startdoc(HDC device, HPS* space, const char* name) {
  *space = GpiCreatePS(device);
  if (*space == 0) return failed("GpiCreatePS");
  if (measure_page(device) != 0) return CO_PRINT_FAILED;
  return DevEscape(device, DEVESC_STARTDOC, name) == DEV_OK ? 0 : failed("DevEscape (STARTDOC)");
}

u32 co_print_data(HDC /*device*/, HPS space, const char* characters, i32 count) {
  if (!page.at_line_start) {
    return GpiCharString(space, count, characters) ? 0 : failed("GpiCharString");
  }
  page.at_line_start = false;
  const POINTL start = {0, page.height - (page.lines_ended + 1) * page.character_height};
  return GpiCharStringAt(space, start, count, characters) ? 0 : failed("GpiCharStringAt");
}

u32 co_print_crlf(HDC device) {
  page.at_line_start = true;
  if (++page.lines_ended != page.lines) return 0;
  page.lines_ended = 0;
  return end_page(device);
}

u32 co_print_enddoc(HDC device, HPS space) {
  if (page.lines_ended > 0 && end_page(device) != 0) return CO_PRINT_FAILED;
  u32 result = 0;
  if (DevEscape(device, DEVESC_ENDDOC) != DEV_OK) result = failed("DevEscape (ENDDOC)");
  if (!GpiDestroyPS(space)) result = failed("GpiDestroyPS");
  return result;
}
