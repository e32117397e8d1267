// The password check of the DOS program: the entry field's PBKDF2 hash with
// the block's salt and rounds, compared with the block's hash in constant
// time. The password itself is nowhere in the program.
#pragma once

#include "dos/settings_block.h"
#include "lock/password_check.h"

namespace sentrik::dos {

class BlockPassword final : public PasswordCheck {
 public:
  // `block` was examined and found usable.
  explicit BlockPassword(const SettingsBlock& block) : block_(block) {}
  bool matches(Text entry_field) override;

 private:
  const SettingsBlock& block_;
};

}  // namespace sentrik::dos
