// How the lock asks whether an entry field is the password, without ever
// seeing how the password is stored.
#pragma once

#include "console/text.h"

namespace sentrik {

class PasswordCheck {
 public:
  // Exact: same length, same code at every position.
  virtual bool matches(Text entry_field) = 0;

 protected:
  ~PasswordCheck() = default;
};

}  // namespace sentrik
