#include "host/checks/system_log.h"

#include <syslog.h>

namespace sentrik::host {

SystemLog::SystemLog() { openlog("sentrik", LOG_PID, LOG_AUTHPRIV); }

SystemLog::~SystemLog() { closelog(); }

void SystemLog::write(int priority, const std::string& line) {
  // The facility each time: a PAM module may have opened the log as its own.
  syslog(LOG_AUTHPRIV | priority, "%s", line.c_str());
}

}  // namespace sentrik::host
