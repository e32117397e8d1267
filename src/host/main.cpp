// sentrik: locks this terminal until the password is typed.
#include <malloc.h>
#include <sodium.h>

#include <clocale>
#include <cstdio>
#include <exception>

#include "host/cli.h"
#include "host/help_text.h"
#include "host/machine/machine_command.h"
#include "host/process/core_dumps.h"
#include "host/process/refusal.h"
#include "host/program/lock_command.h"
#include "host/program/write_dos.h"
#include "host/requests.h"
#include "host/settings/config_path.h"
#include "host/settings/settings_commands.h"
#include "host/supervisor/until_match.h"

namespace sentrik::host {
namespace {

int run(int argc, char** argv) {
  const Result<Options> command_line = parse_command_line(argc, argv);
  if (!command_line) return refuse(command_line.why() + "; see: sentrik --help");
  const Options& options = *command_line;

  if (options.action == Action::kHelp) {
    std::fputs(usage_text().c_str(), stdout);
    return kExitSuccess;
  }
  if (options.action == Action::kVersion) {
    std::puts("sentrik " SENTRIK_VERSION);
    return kExitSuccess;
  }

  if (sodium_init() < 0) return refuse("could not start libsodium, which checks the password");
  if (options.machine) return lock_machine(machine_request_of(options));
  const Result<ConfigPath> config = config_path(options.config);
  if (!config) return refuse(config.why());

  switch (options.action) {
    case Action::kSetPassword: return set_password(*config);
    case Action::kSetOwner: return set_owner(*config, options.owner);
    case Action::kWriteDos: return write_dos(dos_copy_request_of(*config, options));
    case Action::kUseAccount: return use_account(*config);
    default: {
      const LockRequest request = lock_request_of(*config, options);
      if (options.until_match || first_run_with_nobody_to_ask(request)) return lock_until_match(request);
      return lock_this_terminal(request);
    }
  }
}

}  // namespace
}  // namespace sentrik::host

int main(int argc, char** argv) {
  // Every thread allocates from the one heap: a thread's own arena reserves
  // 64 MiB of address space when it first allocates, which, under a limit
  // (ulimit -v), could take the room the proof of it has kept for a check.
  mallopt(M_ARENA_MAX, 1);
  if (const sentrik::Result<void> private_memory = sentrik::host::forbid_core_dumps(); !private_memory) {
    return sentrik::host::refuse(private_memory.why());
  }
  // The character set is all the lock takes from the locale (the terminal's
  // UTF-8 or not); the other categories would only be loaded, file by file.
  std::setlocale(LC_CTYPE, "");
  try {
    return sentrik::host::run(argc, argv);
  } catch (const std::exception& e) {
    // The terminal was given back as the stack unwound.
    return sentrik::host::refuse(std::string("stopped: ") + e.what());
  }
}
