// A value, or the reason there is none: the one way the Linux program
// (posix/, terminal/ and host/) returns what can fail or be refused. The
// reason is a whole clause that names the thing and why, ready for a
// message.
//
// How the program's errors travel:
// - Result: anything that can fail or be refused returns a Result, and the
//   caller passes a failed one up (`return x.error();`), with words of its
//   own in front where they tell the user more.
// - Exit status: only the command's top turns a failure into a status
//   (host/exit_status.h, lock/exit_status.h). Before the screen is taken a
//   failure is a refusal: "sentrik: WHY" on standard error and kExitRefused,
//   nothing shown or changed. After, it is a fault: the screen is given back
//   first, then kExitFault. The lock's own end is kExitSuccess or kExitAlarm,
//   and an end by a signal is kExitSignalBase plus its number.
// - Exception: kept for what cannot go on at all (memory, a thread or a
//   wake-up that cannot be made, a hash that cannot be computed). The top of
//   main(), of a forked child and of the lock's run catch them and turn them
//   into a refusal or a fault as above; none may cross into a C library's
//   callback (PAM's conversation).
// - _exit: a forked child never returns into its parent's code nor runs its
//   parent's exit handlers; it ends with _exit(status) once its output is
//   flushed. The lock's fault and hang-up ends leave the same way, from
//   wherever they are found, once the screen is given back.
#pragma once

#include <cassert>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace sentrik {

struct Failure {
  std::string why;
};

inline Failure failure(std::string why) { return Failure{std::move(why)}; }

// What could not be done, and the system's reason (errno).
inline Failure system_failure(const std::string& what) { return failure(what + ": " + std::strerror(errno)); }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  Result(Failure failure) : why_(std::move(failure.why)) {}  // NOLINT

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& why() const { return why_; }
  // The failure, to pass up as a Result of another type.
  Failure error() const {
    assert(!value_.has_value());
    return Failure{why_};
  }

 private:
  std::optional<T> value_;
  std::string why_;
};

// A step that gives nothing back but can fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failed_(true), why_(std::move(failure.why)) {}  // NOLINT

  explicit operator bool() const { return !failed_; }
  const std::string& why() const { return why_; }
  // The failure, to pass up as a Result of another type.
  Failure error() const {
    assert(failed_);
    return Failure{why_};
  }

 private:
  bool failed_ = false;
  std::string why_;
};

}  // namespace sentrik
