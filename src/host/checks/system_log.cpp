#include "host/checks/system_log.h"

#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <climits>

namespace sentrik::host {

SystemLog::SystemLog() { openlog("sentrik", LOG_PID, LOG_AUTHPRIV); }

SystemLog::~SystemLog() { closelog(); }

void SystemLog::write(int priority, const std::string& line) {
  // The facility each time: a PAM module may have opened the log as its own.
  syslog(LOG_AUTHPRIV | priority, "%s", line.c_str());
}

std::string terminal_device() {
  char name[PATH_MAX];
  if (ttyname_r(STDIN_FILENO, name, sizeof name) != 0) return "";
  return name;
}

std::string terminal_label(const std::string& device) {
  constexpr std::string_view kDevices = "/dev/";
  if (device.empty()) return "no terminal";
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
