// The command line: what the user asked for, or why it makes no sense.
// It stays at the top, beside main: each action below is handed a request
// made of it (requests.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "posix/result.h"
#include "terminal/sound/speaker_choice.h"

namespace sentrik::host {

enum class Action { kLock, kSetPassword, kSetOwner, kWriteDos, kUseAccount, kHelp, kVersion };

struct Options {
  Action action = Action::kLock;
  std::optional<std::string> config;  // --config FILE
  std::string owner;                  // --set-owner LABEL
  terminal::SoundMode sound = terminal::SoundMode::kAuto;  // --sound MODE
  bool owner_given = false;           // with --write-dos: this label, not the file's
  std::string dos_file;               // --write-dos FILE.COM
  std::string sound_file;             // --sound-file FILE.wav; empty: none
  bool verbose = false;               // --verbose
  bool until_match = false;           // --until-match: lock again until the password
  bool account = false;               // --account: the account's password, through PAM
  bool quiet = false;                 // --quiet: no count of wrong passwords after an unlock
  bool machine = false;               // --machine: lock the whole machine from its console
  bool detach = false;                // --detach: with --machine, return once it is locked
  bool release = false;               // --release: with --machine, give back what a killed guard took
  bool follow_logind = false;         // --follow-logind: with --machine, lock whenever logind asks
};

// What was asked for, or why it makes no sense.
Result<Options> parse_command_line(int argc, const char* const* argv);

// `options` written back out as the words of a command line, the program's
// name first: parse_command_line gives `options` back from them.
std::vector<std::string> command_line_of(const Options& options);

}  // namespace sentrik::host
