/*
 * Asks the system for the terminal's and the user's names, with a fallback when there is none.
 */
#include "host/process/who_and_where.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <string_view>

namespace sentrik::host {

std::string terminal_device() {
  char name[PATH_MAX];
  if (ttyname_r(STDIN_FILENO, name, sizeof name) != 0) return "";
  return name;
}

std::string terminal_label(const std::string& device) {
  constexpr std::string_view kDevices = "/dev/";
  if (device.empty()) return "no terminal";
  // Only a leading /dev/ is cut: /dev/pts/3 becomes pts/3, and a name without that prefix passes
  // whole.
  return device.compare(0, kDevices.size(), kDevices) == 0 ? device.substr(kDevices.size()) : device;
}

std::string real_user_name() {
  const passwd* user = getpwuid(getuid());
  if (user == nullptr || user->pw_name == nullptr || user->pw_name[0] == '\0') {
    return "uid " + std::to_string(getuid());
  }
  return user->pw_name;
}

}  // namespace sentrik::host
