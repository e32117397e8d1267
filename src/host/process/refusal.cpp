/*
 * Writes the program's closing messages to standard error and returns the matching exit status,
 * leaving the ending itself to the caller.
 */
#include "host/process/refusal.h"

#include <cstdio>

namespace sentrik::host {

int refuse(const std::string& message) {
  std::fprintf(stderr, "sentrik: %s\n", message.c_str());
  return kExitRefused;
}

int stopped_on_fault(const std::string& why) {
  std::fprintf(stderr, "sentrik: the lock stopped on a fault: %s\n", why.c_str());
  return kExitFault;
}

}  // namespace sentrik::host
