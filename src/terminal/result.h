// A value, or the reason there is none: the one way the Linux layers
// (terminal/ and the program) return what can fail or be refused. The
// reason is a whole clause that names the thing and why, ready for a
// message.
#pragma once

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

 private:
  bool failed_ = false;
  std::string why_;
};

}  // namespace sentrik
