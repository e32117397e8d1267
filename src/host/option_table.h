// The options of the command line, the one place each is named: how it is
// spelled, the value it takes, what it sets, how it is written back out,
// and its text in --help. The parser, --help and command_line_of read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli.h"
#include "posix/result.h"

namespace sentrik::host {

// What an option does with the value it was given (empty when it takes none).
using Apply = Result<void> (*)(Options& options, const std::string& value);

// What an option writes back out of `options`: nothing when it was not
// given, else its value (empty when it takes none), which read again sets
// what it set.
using Show = std::optional<std::string> (*)(const Options& options);

struct OptionRow {
  std::string_view name;         // --quiet
  char letter;                   // its short form, q for -q; 0 when it has none
  std::string_view value;        // the placeholder of its value in --help; empty: it takes none
  bool file;                     // the value names a file, so it cannot be empty
  std::optional<Action> action;  // the action it asks for, if any
  Apply apply;                   // what it sets; nullptr: nothing beyond its action
  Show show;                     // how it is written back out
  std::string help;              // its lines in --help, without their indent
};

// In the order --help lists them.
const std::vector<OptionRow>& option_table();

// The row of the option spelled `name`, such as --quiet; nullptr: none.
const OptionRow* find_option(std::string_view name);

}  // namespace sentrik::host
