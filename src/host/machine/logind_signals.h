// What logind says on the system bus, as --follow-logind hears it: each
// session's Lock, and whether logind is on the bus and under which unique
// name. Every call of libsystemd's bus (sd-bus) is in logind_signals.cpp,
// and nothing of it shows here.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "posix/result.h"

namespace sentrik::host {

struct LogindEvent {
  enum class Kind {
    kLock,           // a session's Lock, sent by logind
    kNotFromLogind,  // a session's Lock sent by someone else: `sender`
    kLogindGone,     // logind left the bus
    kLogindBack,     // logind is on the bus again, as `sender`
  };
  Kind kind;
  std::string session;  // the Lock's session id ("2"); for the Locks only
  std::string sender;   // the unique name that sent it (":1.42")
};

class LogindSignals {
 public:
  // Connected to the system bus (the address in DBUS_SYSTEM_BUS_ADDRESS, or
  // the standard socket), listening for every session's Lock and for the
  // owner of logind's name; or why not, logind not on the bus included.
  static Result<LogindSignals> connect();
  ~LogindSignals();
  LogindSignals(LogindSignals&& other) noexcept;
  LogindSignals& operator=(LogindSignals&&) = delete;
  LogindSignals(const LogindSignals&) = delete;
  LogindSignals& operator=(const LogindSignals&) = delete;

  // The unique name that owns logind's name now ("" while none does).
  const std::string& logind() const;
  // Waits for what comes next, and gives everything that has come, in the
  // order it came (never nothing, unless `at_most` passes first); or why the
  // bus is lost. A Lock counts as
  // logind's only when its sender owned logind's name as it came, as the
  // bus tells in order; anyone on the bus may send a signal.
  Result<std::vector<LogindEvent>> next(std::optional<std::chrono::milliseconds> at_most = std::nullopt);
  // Everything that comes until nothing more has come for `quiet`: maybe
  // nothing. Or why the bus is lost.
  Result<std::vector<LogindEvent>> until_quiet(std::chrono::milliseconds quiet);
  // The seat of session `session` as logind says it: "seat0", or "" for a
  // session on no seat (a remote login); or why logind did not say.
  Result<std::string> seat_of(const std::string& session);

 private:
  struct Bus;
  explicit LogindSignals(std::unique_ptr<Bus> bus);
  std::unique_ptr<Bus> bus_;
};

}  // namespace sentrik::host
