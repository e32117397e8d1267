#include "host/process/refusal.h"

#include <cstdio>

namespace sentrik::host {

int refuse(const std::string& message) {
  std::fprintf(stderr, "sentrik: %s\n", message.c_str());
  return kExitRefused;
}

}  // namespace sentrik::host
