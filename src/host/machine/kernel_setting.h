// A number the kernel keeps in a file under /proc: read, changed, and
// written back as it was found.
#pragma once

#include <string>

#include "posix/result.h"

namespace sentrik::host {

struct KernelSetting {
  const char* path;
  const char* name;  // for messages
};

// Alt+SysRq's commands: 0 turns them all off.
constexpr KernelSetting kSysRq{"/proc/sys/kernel/sysrq", "the SysRq setting"};
// The first of its four numbers is the level below which the kernel's
// messages are written on the console; a write of one number sets that one.
constexpr KernelSetting kConsoleLogLevel{"/proc/sys/kernel/printk", "the kernel's console log level"};
// How readily the OOM killer picks this process: -1000 never, 0 as it
// judges by size alone. Each process has its own, inherited by its children.
constexpr KernelSetting kOomScoreAdjust{"/proc/self/oom_score_adj", "the OOM score adjustment"};

// The setting's first number, as the file writes it; or why it cannot be read.
Result<std::string> read_setting(const KernelSetting& setting);
// Sets the setting's first number to `value` (digits, a minus before a
// negative one); or why not.
Result<void> write_setting(const KernelSetting& setting, const std::string& value);

}  // namespace sentrik::host
