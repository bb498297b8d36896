/*
 * Keeps a slot for each attached process, with the number of its clients. Registering fills a free
 * slot with one client, later clients are added to it, and dropping the last one clears it. A pid
 * of 0 marks a slot as free, so the searches and the count test for it.
 */
#include "process_table.h"

#include <algorithm>

#include "base/text.h"
#include "failures.h"

namespace oss {
namespace {

constexpr Module kModule("ossinit.c");

template <typename Predicate>
oss_process_ds* find_slot(Predicate matches) {
  auto& table = shared().oss_process_table;
  const auto slot = std::ranges::find_if(table, matches);
  return slot == table.end() ? nullptr : &*slot;
}

void oin_remove_process(oss_process_ds& slot) {
  slot = {};
  kModule.note("OSS is now separated from this process.");
}

}  // namespace

oss_process_ds* own_slot() {
  const cp::ProcessKey self = cp::this_process();
  return find_slot([=](const oss_process_ds& slot) { return slot.pid != 0 && slot.key == self; });
}

oss_process_ds* free_slot() {
  return find_slot([](const oss_process_ds& slot) { return slot.pid == 0; });
}

Census census() {
  Census counted;
  for (const oss_process_ds& slot : shared().oss_process_table) {
    if (slot.pid == 0) continue;
    counted.u32_oss_processes += 1;
    counted.u32_oss_clients += slot.clients;
  }
  return counted;
}

void oin_register_process(oss_process_ds& slot) {
  slot = {.pid = process.u32_pid, .clients = 1, .key = cp::this_process()};
}

void oin_add_client(oss_process_ds& slot) {
  ++slot.clients;
  kModule.note(text::format("Number of OSS clients for this process: %d.", slot.clients));
}

// Needs at least one client: the count is unsigned, and 0 would wrap to a huge number and keep the
// slot taken.
void drop_client(oss_process_ds& slot) {
  --slot.clients;
  // Counted after the decrement: if this process had 2 clients and another has 1, the note shows 2
  // and 1.
  kModule.note(text::format("OSS user counts for: all processes = %d;  this process = %d.",
                            census().u32_oss_clients, slot.clients));
  if (slot.clients == 0) oin_remove_process(slot);
}

void drop_all_clients(oss_process_ds& slot) {
  kModule.note(text::format("Unwinding %d user(s) from this process.", slot.clients));
  // Leaves one client for drop_client to take, so 3 clients go to 1 and then 0, and the slot is
  // freed along the usual path.
  slot.clients = 1;
  drop_client(slot);
}

void unwind_killed_processes() {
  for (oss_process_ds& slot : shared().oss_process_table) {
    if (slot.pid != 0 && !cp::process_lives(slot.key)) drop_all_clients(slot);
  }
}

}  // namespace oss
