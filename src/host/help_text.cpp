#include "host/help_text.h"

#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/option_table.h"

namespace sentrik::host {

namespace {

// The width of --help's lines, which fit an 80-column terminal with room to
// spare; the Usage lines are wrapped at it.
constexpr std::size_t kHelpWidth = 76;

// Where an option's text starts in --help, after its name.
constexpr std::size_t kHelpColumn = 20;

// An option as --help writes it: its name, and its value's placeholder.
std::string spelled(const OptionRow& row) {
  return row.value.empty() ? std::string(row.name) : std::string(row.name) + " " + std::string(row.value);
}

// --help's list of the options, from the table: "  --name VALUE, -l", then
// its text from kHelpColumn on (on a line of its own when the name reaches
// it), each further line of it indented as far.
std::string option_lines() {
  std::string lines;
  const std::string indent(kHelpColumn, ' ');
  for (const OptionRow& row : option_table()) {
    std::string head = "  " + spelled(row);
    if (row.letter != 0) head += std::string(", -") + row.letter;
    lines += head;
    lines += head.size() < kHelpColumn ? std::string(kHelpColumn - head.size(), ' ') : "\n" + indent;
    for (const char c : row.help) {
      lines += c;
      if (c == '\n') lines += indent;
    }
    lines += '\n';
  }
  return lines;
}

// One form of the command in the synopsis: how it starts, and its words,
// each an option of the table by name, written from its row.
struct Form {
  enum class Kind { kNeeded, kMay, kOr };  // --name VALUE, [--name VALUE], | --name
  struct Word {
    Kind kind;
    std::string_view option;
  };
  std::string_view start;
  std::vector<Word> words;
  std::string_view note = {};  // after the last word, on its line
};

std::vector<Form> forms() {
  using K = Form::Kind;
  const std::vector<Form::Word> lock_options = {
      {K::kMay, "--account"}, {K::kMay, "--config"}, {K::kMay, "--sound"}, {K::kMay, "--sound-file"}};
  std::vector<Form::Word> terminal = {{K::kMay, "--until-match"}};
  terminal.insert(terminal.end(), lock_options.begin(), lock_options.end());
  terminal.insert(terminal.end(), {{K::kMay, "--quiet"}, {K::kMay, "--verbose"}});
  std::vector<Form::Word> machine = {{K::kNeeded, "--machine"}, {K::kMay, "--detach"}};
  machine.insert(machine.end(), lock_options.begin(), lock_options.end());
  std::vector<Form::Word> follower = {{K::kNeeded, "--machine"}, {K::kNeeded, "--follow-logind"}};
  follower.insert(follower.end(), lock_options.begin(), lock_options.end());
  const Form::Word config = {K::kMay, "--config"};
  return {
      {"sentrik", terminal},
      {"sudo sentrik", machine},
      {"sudo sentrik", follower},
      {"sudo sentrik", {{K::kNeeded, "--machine"}, {K::kNeeded, "--release"}}},
      {"sentrik", {config, {K::kNeeded, "--set-password"}}},
      {"sentrik", {config, {K::kNeeded, "--use-account"}}},
      {"sentrik", {config, {K::kNeeded, "--set-owner"}}, "    (\"\" for the login name)"},
      {"sentrik", {config, {K::kMay, "--set-owner"}, {K::kMay, "--until-match"}, {K::kNeeded, "--write-dos"}}},
      {"sentrik", {{K::kNeeded, "--help"}, {K::kOr, "--version"}}},
  };
}

// A word of the synopsis, spelled and valued as the option's row says.
std::string synopsis_word(const Form::Word& word) {
  const OptionRow* row = find_option(word.option);
  if (row == nullptr) throw std::logic_error("the synopsis names no option: " + std::string(word.option));
  const std::string text = spelled(*row);
  switch (word.kind) {
    case Form::Kind::kNeeded: return text;
    case Form::Kind::kMay: return "[" + text + "]";
    case Form::Kind::kOr: return "| " + text;
  }
  return text;
}

// The Usage lines: each form on a line of its own, its words wrapped at
// kHelpWidth onto lines indented as far as the first option of "Usage: sentrik".
std::string synopsis() {
  constexpr std::string_view kFirst = "Usage: ";
  const std::string indent(kFirst.size(), ' ');
  const std::string wrapped(kFirst.size() + std::string_view("sentrik ").size(), ' ');
  std::string lines;
  bool first = true;
  for (const Form& form : forms()) {
    std::string line = (first ? std::string(kFirst) : indent) + std::string(form.start);
    first = false;
    for (const Form::Word& word : form.words) {
      const std::string text = synopsis_word(word);
      if (line.size() + 1 + text.size() > kHelpWidth) {
        lines += line + "\n";
        line = wrapped + text;
      } else {
        line += " " + text;
      }
    }
    lines += line + std::string(form.note) + "\n";
  }
  return lines;
}

}  // namespace

std::string usage_text() {
  return synopsis() +
         "\n"
         "Locks this terminal until the password is typed. After five wrong\n"
         "passwords the intruder alarm runs and the lock ends with status 1,\n"
         "giving the terminal back: --until-match is the lock that holds. The\n"
         "terminal must be at least 80 x 24, and sentrik in its foreground (not\n"
         "started with &). With no settings file yet, sentrik first asks its owner\n"
         "at the terminal to choose the password, then locks (never with\n"
         "--until-match).\n"
         "\n" +
         option_lines() +
         "\n"
         "At the prompt, blanks before the password are skipped and a comma ends it.\n"
         "A password that starts with a blank or holds a comma is typed between\n"
         "double quotes, like \"  a, b\". Only printable ASCII can be typed.\n"
         "\n"
         "The lock password is kept only as a hash in the settings file; best used\n"
         "nowhere else, so that whoever sees it typed learns no login. The account\n"
         "password is the one you know, follows the account (a new password, an\n"
         "expiry, a lock) and is whatever PAM checks; but typing it exposes your\n"
         "login. With an empty account password nothing unlocks.\n"
         "\n"
         "Every wrong password, alarm and unlock goes to the system log (authpriv),\n"
         "with the terminal and the attempt's number, never what was typed. After an\n"
         "unlock, a line on standard error counts the wrong passwords, unless --quiet.\n"
         "\n"
         "Exit status: 0 after the right password (and for --help, --version and a\n"
         "setting stored), 1 after the intruder alarm, 2 when sentrik refuses to\n"
         "start, 3 after a fault once the terminal was taken, 128+N when ended by\n"
         "signal N. With --until-match and --machine: 0 only after the right\n"
         "password, 2 on a refusal before a lock was shown, 128+N when ended by\n"
         "signal N. No lock withstands SIGKILL or SIGSTOP of sentrik by the same\n"
         "user or root, nor a reboot: killed, --until-match gives the terminal back,\n"
         "--machine leaves the machine locked (--release gives it back). With\n"
         "--release: 0 when all was given back or there was nothing to give back,\n"
         "2 on a refusal, 3 when something could not be given back. See sentrik(1).\n";
}

}  // namespace sentrik::host
