// An account made for one test and removed after it (root only): no home,
// no group of its own, a password the test knows. Accounts that earlier
// runs left behind, their test process gone, are removed first.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "posix/result.h"

namespace sentrik::host::testing {

class ThrowawayAccount {
 public:
  static Result<std::unique_ptr<ThrowawayAccount>> make(const std::string& password);
  ~ThrowawayAccount();  // userdel, whatever happened
  ThrowawayAccount(const ThrowawayAccount&) = delete;
  ThrowawayAccount& operator=(const ThrowawayAccount&) = delete;

  const std::string& name() const { return name_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

  // Runs `command` (such as {"chage", "-d", "0"}) with the account's name
  // added; whether it ended with status 0.
  bool change(std::vector<std::string> command) const;

  // The command line that runs `command` as this account: with its real user
  // id only (the effective one stays root), or wholly as the account.
  enum class As { kRootForTheAccount, kTheAccount };
  std::vector<std::string> run_as(As as, const std::vector<std::string>& command) const;

 private:
  ThrowawayAccount(std::string name, uid_t uid, gid_t gid) : name_(std::move(name)), uid_(uid), gid_(gid) {}

  std::string name_;
  uid_t uid_;
  gid_t gid_;
};

}  // namespace sentrik::host::testing
