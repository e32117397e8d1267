// Where the record of a lock run goes: the system log, facility authpriv,
// which only the administrator reads.
#pragma once

#include <string>

namespace sentrik::host {

class RecordSink {
 public:
  // `priority` is a syslog(3) level: LOG_INFO, LOG_NOTICE, LOG_WARNING.
  virtual void write(int priority, const std::string& line) = 0;

 protected:
  ~RecordSink() = default;
};

class SystemLog final : public RecordSink {
 public:
  SystemLog();   // openlog: "sentrik[PID]", authpriv
  ~SystemLog();  // closelog
  SystemLog(const SystemLog&) = delete;
  SystemLog& operator=(const SystemLog&) = delete;

  void write(int priority, const std::string& line) override;
};

}  // namespace sentrik::host
