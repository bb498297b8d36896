#pragma once

#include <string>
#include <string_view>

#include "pm/printing.h"

namespace pm {

// A document that is being printed. It lies in memory until it is spooled.
class PrintJob {
 public:
  PrintJob(std::string_view name, const DRIVDATA& paper);

  void draw(POINTL start, std::string_view characters);
  void end_page();

  // Leaves the whole PDF in the spool folder, named after the document, or nothing.
  bool spool() const;

 private:
  void begin_page_if_due();

  std::string title_;
  std::string description_;  // as the agent reads it
  bool page_ended_ = false;
};

}  // namespace pm
