/*
 * Opens the TESTCFG$ driver, sends it one request and returns the word that it answers.
 */
#include "config/machine.h"

#include <array>

#include "cp/system.h"
#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("inmisc.obj");

constexpr u32 kUnknownBus = 0xFFFF;
constexpr u32 kConfigurationCategory = 0x80;
constexpr u32 kQueryBus = 0x60;

}  // namespace

u32 query_bus_type() {
  const auto call = kTrace.enter();
  HFILE device = 0;
  if (const APIRET rc = DosOpen("TESTCFG$", &device); rc != NO_ERROR) {
    kTrace.error().value("Failed to open TESTCFG$, rc", rc);
    return kUnknownBus;
  }
  const std::array<u32, 1> parameters{0};
  // Starts as kUnknownBus because the result of the request is not checked: if the driver writes
  // nothing, the caller gets the same value as after a failed open.
  std::array<u32, 1> answer{kUnknownBus};
  DosDevIOCtl(device, kConfigurationCategory, kQueryBus, parameters, answer);
  DosClose(device);
  kTrace.value("Bus type", answer[0]);
  return answer[0];
}
