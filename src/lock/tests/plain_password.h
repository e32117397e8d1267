// A password check for tests: the password in the clear, compared exactly,
// with every entry field it was asked about kept for inspection.
#pragma once

#include <string>
#include <vector>

#include "lock/password_check.h"

namespace sentrik::testing {

class PlainPassword final : public PasswordCheck {
 public:
  explicit PlainPassword(std::string password) : password_(std::move(password)) {}

  bool matches(Text entry_field) override {
    asked_.emplace_back(entry_field.chars, entry_field.length);
    return asked_.back() == password_;
  }

  const std::vector<std::string>& asked() const { return asked_; }

 private:
  std::string password_;
  std::vector<std::string> asked_;
};

}  // namespace sentrik::testing
