// The command line: what the user asked for, or why it makes no sense.
#pragma once

#include <optional>
#include <string>

namespace sentrik::host {

enum class Action { kLock, kSetPassword, kSetOwner, kWriteDos, kHelp, kVersion };

struct Options {
  Action action = Action::kLock;
  std::optional<std::string> config;  // --config FILE
  std::string owner;                  // --set-owner LABEL
  bool owner_given = false;           // with --write-dos: this label, not the file's
  std::string dos_file;               // --write-dos FILE.COM
  std::string sound = "auto";         // --sound MODE
  std::string sound_file;             // --sound-file FILE.wav; empty: none
  bool verbose = false;               // --verbose
};

struct ParsedCommandLine {
  std::optional<Options> options;
  std::string error;  // when there are no options
};

ParsedCommandLine parse_command_line(int argc, const char* const* argv);

// The text of --help.
const char* usage_text();

}  // namespace sentrik::host
