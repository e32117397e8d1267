// This test process, and every program it starts from then on, in a mount
// namespace of its own (root only): /dev as it was but for /dev/log, which
// is a socket the test reads, and /etc/pam.d as it was but for the service
// sentrik, which is the packaged file. Nothing outside the process changes.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "posix/result.h"

namespace sentrik::host::testing {

// One message as syslog(3) sent it: "<PRIORITY>TIMESTAMP IDENT[PID]: TEXT".
struct LogMessage {
  int facility;  // as in syslog.h: LOG_AUTHPRIV, ...
  int level;     // LOG_INFO, LOG_NOTICE, ...
  std::string ident;
  std::string text;
  std::string raw;  // the whole datagram
};

class PrivateSystem {
 public:
  // Set up once in a process; or why it cannot be.
  static Result<PrivateSystem*> get();

  // Every message logged since the last call, in order.
  std::vector<LogMessage> take_log();
  // A system log that takes no more lines: reading stops, and the socket is
  // filled, so that the next program to log waits. `false` reads again.
  void stop_taking_lines(bool stop);

 private:
  explicit PrivateSystem(int log_socket);
  // Under the mutex: what the socket holds now, into received_.
  void drain();

  int log_socket_;
  std::mutex mutex_;
  std::vector<LogMessage> received_;
  bool stopped_ = false;
  // Reads all the time: a full socket (ten messages) would stop every
  // program that logs, the lock among them.
  std::thread reader_;
};

}  // namespace sentrik::host::testing
