// The program's DOS environment, "NAME=value" strings in the segment that
// the PSP names at offset 2Ch.
#pragma once

namespace sentrik::dos {

struct EnvironmentValue {
  bool set;
  char first;  // the value's first character, 0 when empty
};

EnvironmentValue environment_value(const char* name);

}  // namespace sentrik::dos
