#include "host/root.h"
#include "pm/desktop.h"

const char* WinNextChar(HAB /*anchor*/, u32 /*code_page*/, u32 /*country*/, const char* at) {
  if (at == nullptr || *at == '\0') return at;
  return at + (host::is_lead_byte(static_cast<u8>(*at)) && at[1] != '\0' ? 2 : 1);
}

// A second byte can look like a first, so only a walk from the start tells them apart.
const char* WinPrevChar(HAB anchor, u32 code_page, u32 country, const char* start, const char* at) {
  const char* previous = start;
  for (const char* next = start; next < at && *next != '\0';
       next = WinNextChar(anchor, code_page, country, next)) {
    previous = next;
  }
  return previous;
}
