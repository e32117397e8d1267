#include "host/supervisor/until_match.h"

#include <unistd.h>

#include <optional>

#include "host/process/who_and_where.h"
#include "host/program/lock_command.h"
#include "host/program/lock_request.h"
#include "host/supervisor/supervisor.h"
#include "terminal/held_terminal.h"
#include "terminal/terminal_check.h"

namespace sentrik::host {

namespace {

// The lock of the settings file; where the file cannot give one with the
// lock's own password, the account's in its place, when PAM can check it.
Result<ReadyLock> ready_for(const LockRequest& request, const std::string& terminal) {
  const Result<LoadedSettings> settings = load_settings(request.config);
  Result<ReadyLock> own = settings ? ready_lock(request, *settings, terminal) : settings.error();
  // Where the settings ask for the account's password itself, none is left to try.
  if (own || (settings && account_checks(request, settings->values))) return own;
  LockRequest account = request;
  account.check = CheckAsked::kAccount;
  Result<ReadyLock> standing_in = ready_lock(account, LoadedSettings{false, {}}, terminal);
  if (!standing_in) return failure(own.why() + "; nor can the account password stand in: " + standing_in.why());
  // With --account it stands in for nothing: only the file's label is lost.
  if (request.check != CheckAsked::kAccount) standing_in->stands_in = own.why();
  return standing_in;
}

}  // namespace

int lock_until_match(const LockRequest& asked) {
  std::optional<ReadyLock> lock;
  std::optional<terminal::HeldTerminal> held;
  Supervision until_match(Guarding::kTerminal);
  until_match.take = [&]() -> Result<void> {
    if (const Result<void> usable = terminal::terminal_usable(terminal::SizeCheck::kAnySize); !usable) {
      return usable;
    }
    if (const Result<void> foreground = terminal::in_the_foreground(); !foreground) return foreground;
    Result<ReadyLock> made = ready_for(asked, terminal_device());
    if (!made) return made.error();
    Result<terminal::HeldTerminal> found = terminal::HeldTerminal::find(STDIN_FILENO, STDOUT_FILENO);
    if (!found) return found.error();
    lock.emplace(std::move(*made));
    held.emplace(std::move(*found));
    return {};
  };
  until_match.run = [&](const SupervisorLink& link) {
    const Supervised supervised{link, &held->found_modes()};
    return lock_terminal(*lock, &supervised);
  };
  until_match.hold = [&] { held->hold(); };
  until_match.give_back = [&] { held->give_back(); };
  // No given_back_by: the run's own record tells of its end.
  return supervise(until_match);
}

}  // namespace sentrik::host
