// When each store to video memory waits for horizontal retrace: on a plain
// CGA in 80 columns, whose memory "snows" when written during the display,
// unless the environment variable CGASNOWCHK says otherwise (a value
// starting Y or T always waits, F never, in either case).
#pragma once

#include <cstdint>

namespace sentrik::dos {

enum class Adapter : uint8_t { kMonochrome, kCga, kEga, kVga, kMcga };

enum class RetraceOverride : uint8_t { kNone, kForce, kForbid };

constexpr char kRetraceVariable[] = "CGASNOWCHK";

// `set` says whether the variable exists; `first` is its value's first
// character (0 for an empty value).
RetraceOverride retrace_override(bool set, char first);

bool waits_for_retrace(Adapter adapter, uint8_t video_mode, RetraceOverride override_);

}  // namespace sentrik::dos
