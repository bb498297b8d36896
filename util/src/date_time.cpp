#include <algorithm>
#include <ctime>
#include <string>

#include "base/text.h"
#include "cp/system.h"
#include "kvxtrace.h"
#include "kvxutil/disk.h"

namespace {

constexpr Tracer kTrace("cotime.obj");

enum DateOrder : u32 { kMonthDayYear, kDayMonthYear, kYearMonthDay };

std::string joined(int first, int second, int third, char separator) {
  return text::format("%02d%c%02d%c%02d", first, separator, second, separator, third);
}

std::string date_of(const std::tm& local, const COUNTRYINFO& country) {
  const int year = local.tm_year % 100;
  const int month = local.tm_mon + 1;
  const char separator = country.szDateSeparator[0];
  switch (country.fsDateFmt) {
    case kDayMonthYear: return joined(local.tm_mday, month, year, separator);
    case kYearMonthDay: return joined(year, month, local.tm_mday, separator);
    default: return joined(month, local.tm_mday, year, separator);
  }
}

}  // namespace

char* co_convert_time(char text[CO_DATE_TIME_LENGTH], i32 time) {
  const auto call = kTrace.enter();
  const std::time_t seconds = time;
  std::tm local{};
  if (!localtime_r(&seconds, &local)) {
    std::fill_n(text, CO_DATE_TIME_LENGTH, '\0');
    return text;
  }

  COUNTRYINFO country{.fsDateFmt = kMonthDayYear, .szDateSeparator = "-", .szTimeSeparator = ":"};
  DosQueryCtryInfo({}, &country);
  const std::string clock =
      joined(local.tm_hour, local.tm_min, local.tm_sec, country.szTimeSeparator[0]);
  (date_of(local, country) + ' ' + clock).copy(text, CO_DATE_TIME_LENGTH);
  return text;
}

char* co_get_date_time(char text[CO_DATE_TIME_LENGTH], i32* now) {
  const auto call = kTrace.enter();
  *now = static_cast<i32>(std::time(nullptr));
  return co_convert_time(text, *now);
}
