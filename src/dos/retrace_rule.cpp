/*
 * Turns the variable's first character into an override, which outranks adapter and mode; without
 * one, both the adapter and the mode must call for waiting.
 */
#include "dos/retrace_rule.h"

namespace sentrik::dos {

namespace {
constexpr uint8_t kColour80Columns[] = {2, 3};  // BIOS text modes 80 x 25
}

RetraceOverride retrace_override(bool set, char first) {
  if (!set) return RetraceOverride::kNone;
  switch (first) {
    case 'Y': case 'y': case 'T': case 't': return RetraceOverride::kForce;
    case 'F': case 'f': return RetraceOverride::kForbid;
    // An empty value, 'N' or '1' counts like an unset variable, so adapter and mode still decide.
    default: return RetraceOverride::kNone;
  }
}

bool waits_for_retrace(Adapter adapter, uint8_t video_mode, RetraceOverride override_) {
  if (override_ == RetraceOverride::kForce) return true;
  if (override_ == RetraceOverride::kForbid) return false;
  if (adapter != Adapter::kCga) return false;
  for (uint8_t mode : kColour80Columns)
    if (video_mode == mode) return true;
  return false;
}

}  // namespace sentrik::dos
