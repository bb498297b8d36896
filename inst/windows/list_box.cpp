#include "windows/list_box.h"

#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("utdlbx.obj");

}  // namespace

QLB::QLB(kit::DialogWindow& owner, u32 id)
    : ListBox(owner, id), ControlWindow(static_cast<kit::Control&>(*this)), owner_(owner) {
  const auto call = kTrace.enter("QLB::Constructor");
}

QLB::~QLB() { const auto call = kTrace.enter("QLB::Destructor"); }
