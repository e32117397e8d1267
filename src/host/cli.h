// The command line: what the user asked for, or why it makes no sense.
#pragma once

#include <optional>
#include <string>

#include "terminal/result.h"
#include "terminal/sound/speaker_choice.h"

namespace sentrik::host {

enum class Action { kLock, kSetPassword, kSetOwner, kHelp, kVersion };

struct Options {
  Action action = Action::kLock;
  std::optional<std::string> config;  // --config FILE
  std::string owner;                  // --set-owner LABEL
  terminal::SoundMode sound = terminal::SoundMode::kAuto;  // --sound MODE
  std::string sound_file;             // --sound-file FILE.wav; empty: none
  bool verbose = false;               // --verbose
  bool machine = false;               // --machine: lock the whole machine from its console
  bool detach = false;                // --detach: with --machine, return once it is locked
};

// What was asked for, or why it makes no sense.
Result<Options> parse_command_line(int argc, const char* const* argv);

// The text of --help.
std::string usage_text();

}  // namespace sentrik::host
