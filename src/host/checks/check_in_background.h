// A slow password check run on a thread of its own while the lock's thread
// goes on waiting on the PC: keys typed meanwhile are read and kept, tone
// ticks run, and a signal that ends the run is answered at once instead of
// after the check. A check that fails (it throws) is a fault of the run,
// told on the lock's thread; no exception crosses the core.
#pragma once

#include <functional>
#include <string>

#include "console/pc.h"
#include "lock/password_check.h"

namespace sentrik::host {

class CheckInBackground final : public PasswordCheck {
 public:
  // `wake` is safe to call from any thread and makes `pc.wait()` return;
  // `fault` ends the run and does not return.
  CheckInBackground(PasswordCheck& check, Pc& pc, std::function<void()> wake,
                    std::function<void(const std::string& why)> fault)
      : check_(check), pc_(pc), wake_(std::move(wake)), fault_(std::move(fault)) {}

  bool matches(Text entry_field) override;

 private:
  PasswordCheck& check_;
  Pc& pc_;
  std::function<void()> wake_;
  std::function<void(const std::string& why)> fault_;
};

}  // namespace sentrik::host
