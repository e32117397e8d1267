#include "host/program/cli.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "lock/notice_screen.h"
#include "terminal/sound/speaker_choice.h"

namespace sentrik::host {

namespace {

// What an option does with the value it was given (empty when it takes none).
using Apply = Result<void> (*)(Options& options, const std::string& value);

// One option of the command line, the one place it is named: how it is
// spelled, the value it takes, what it does, and its text in --help.
struct OptionRow {
  std::string_view name;         // --quiet
  char letter;                   // its short form, q for -q; 0 when it has none
  std::string_view value;        // the placeholder of its value in --help; empty: it takes none
  bool file;                     // the value names a file, so it cannot be empty
  std::optional<Action> action;  // the action it asks for, if any
  Apply apply;                   // what it sets; nullptr: nothing beyond its action
  std::string help;              // its lines in --help, without their indent
};

template <bool Options::*kFlag>
Result<void> set(Options& options, const std::string&) {
  options.*kFlag = true;
  return {};
}

template <std::string Options::*kText>
Result<void> keep(Options& options, const std::string& value) {
  options.*kText = value;
  return {};
}

// In the order --help lists them.
const std::vector<OptionRow>& option_table() {
  static const std::vector<OptionRow> table = {
      {"--until-match", 0, "", false, std::nullopt, set<&Options::until_match>,
       "the lock that holds: a fresh lock after the alarm, a\n"
       "kill or a fault, the terminal held meanwhile; ends only\n"
       "with the right password. Settings that cannot be used:\n"
       "the account password opens it, if PAM can check it.\n"
       "Never asks for a first password"},
      {"--machine", 0, "", false, std::nullopt, set<&Options::machine>,
       "lock the whole machine from its console (as root): a\n"
       "console of its own, no switching away, SysRq off; the\n"
       "lock starts again until the right password: the account\n"
       "password of the user at the console in front, else the\n"
       "one in /etc/sentrik.conf (mode 0600), or in a root\n"
       "settings file named by --config FILE. One at a time"},
      {"--detach", 0, "", false, std::nullopt, set<&Options::detach>,
       "with --machine: end with 0 as soon as the machine is\n"
       "locked, the lock going on (for a suspend hook)"},
      {"--follow-logind", 0, "", false, std::nullopt, set<&Options::follow_logind>,
       "with --machine, as a service: lock the machine as\n"
       "--detach does whenever logind asks to lock a session\n"
       "on seat0 (loginctl lock-session, its idle action, a\n"
       "desktop); only the password unlocks"},
      {"--release", 0, "", false, std::nullopt, set<&Options::release>,
       "with --machine: give back what a guard killed outright\n"
       "(kill -9) had taken; refused while a guard is alive"},
      {"--set-password", 0, "", false, Action::kSetPassword, nullptr,
       "choose the lock password: asked twice, hidden, on a\n"
       "terminal; the first line of standard input otherwise;\n"
       "after --use-account, it opens the lock again"},
      {"--account", 0, "", false, std::nullopt, set<&Options::account>,
       "unlock with the password of your own account (the real\n"
       "user id's), checked by PAM, service sentrik\n"
       "(/etc/pam.d/sentrik), instead of the lock password"},
      {"--use-account", 0, "", false, Action::kUseAccount, nullptr, "make --account the setting (check = account)"},
      {"--set-owner", 0, "LABEL", false, Action::kSetOwner,
       [](Options& options, const std::string& label) -> Result<void> {
         options.owner = label;
         options.owner_given = true;
         return {};
       },
       "the name in the greeting (at most " + std::to_string(kMaxOwnerLabel) +
           " characters of the\n"
           "PC character set); the login name when not set, or\n"
           "again after --set-owner \"\""},
      {"--write-dos", 0, "FILE.COM", true, Action::kWriteDos, keep<&Options::dos_file>,
       "write a copy of the lock for DOS (a 386 or later, or\n"
       "DOSBox), asking for its password as --set-password\n"
       "does; with --until-match the copy locks again after\n"
       "the alarm, for AUTOEXEC.BAT"},
      {"--config", 0, "FILE", true, std::nullopt,
       [](Options& options, const std::string& file) -> Result<void> {
         options.config = file;
         return {};
       },
       "the settings file (also: SENTRIK_CONFIG); by default\n"
       "$XDG_CONFIG_HOME/sentrik/sentrik.conf, that is\n"
       "~/.config/sentrik/sentrik.conf"},
      {"--sound", 0, "MODE", false, std::nullopt,
       [](Options& options, const std::string& mode) -> Result<void> {
         if (!terminal::parse_sound_mode(mode, options.sound)) {
           return failure("unknown --sound mode '" + mode + "' (known: auto, console, alsa, bell, off)");
         }
         return {};
       },
       "where the beeps go: console (the virtual console's\n"
       "speaker), alsa (the default sound device), bell (the\n"
       "terminal bell) or off (silence; the same timing);\n"
       "auto, the default, takes the first of console, alsa\n"
       "and bell that works here"},
      {"--sound-file", 0, "FILE.wav", true, std::nullopt, keep<&Options::sound_file>,
       "also record the speaker to FILE.wav (48 kHz, 16-bit\n"
       "mono), timed by the tone ticks themselves; an existing\n"
       "FILE.wav is replaced only if sentrik recorded it"},
      {"--quiet", 'q', "", false, std::nullopt, set<&Options::quiet>,
       "after an unlock, do not count the wrong passwords"},
      {"--verbose", 'v', "", false, std::nullopt, set<&Options::verbose>,
       "say why auto passed over a sound output"},
      {"--help", 'h', "", false, Action::kHelp, nullptr, "show this text and end"},
      {"--version", 'V', "", false, Action::kVersion, nullptr, "show the version and end"},
  };
  return table;
}

// In a rule, the lock itself: no action asked for.
constexpr std::string_view kLocking = "locking";

// Which options go with which, checked once the whole line is read, in this
// order; the first rule broken is the refusal.
struct Rule {
  std::string_view option;
  // It goes only with one of these (options, or kLocking): "X only goes with A and B".
  std::vector<std::string_view> only_with;
  // It cannot go with any of these: "X and Y cannot go together", by name,
  // or "X " and `apart` when that is given.
  std::vector<std::string_view> not_with;
  std::string_view apart = {};
};

const std::vector<Rule>& rule_table() {
  static const std::vector<Rule> rules = {
      {"--until-match", {kLocking, "--write-dos"}, {"--machine"}},
      {"--machine", {kLocking}, {}},
      {"--detach", {"--machine"}, {}},
      {"--follow-logind", {"--machine"}, {"--detach"}, "does not go with --detach: each lock it starts is detached"},
      {"--release",
       {"--machine"},
       {"--detach", "--follow-logind", "--until-match", "--account", "--config", "--sound", "--sound-file"},
       "goes with --machine alone: it locks nothing"},
      {"--account", {}, {"--set-password"}},
  };
  return rules;
}

const OptionRow* find_option(std::string_view name) {
  for (const OptionRow& row : option_table()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

const OptionRow* find_letter(char letter) {
  for (const OptionRow& row : option_table()) {
    if (row.letter == letter) return &row;
  }
  return nullptr;
}

std::string unknown(std::string_view arg) { return "unknown argument '" + std::string(arg) + "'"; }

// Edits (a letter added, dropped, changed, or two swapped) that still read as
// a slip of the keyboard rather than another word.
constexpr std::size_t kNearEdits = 2;

// The optimal string alignment distance: a swap of two neighbours is one edit.
std::size_t edits_between(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// An unknown long option, with the known one it is nearest to when that is
// one slip away (the first of the table's order on a tie).
std::string unknown_option(std::string_view arg) {
  const std::string_view name = arg.substr(0, arg.find('='));
  const OptionRow* nearest = nullptr;
  std::size_t fewest = kNearEdits + 1;
  for (const OptionRow& row : option_table()) {
    const std::size_t edits = edits_between(name, row.name);
    if (edits < fewest) {
      fewest = edits;
      nearest = &row;
    }
  }
  if (nearest == nullptr || nearest->name == name) return unknown(arg);
  return unknown(arg) + " (did you mean " + std::string(nearest->name) + "?)";
}

std::string cannot_go_together(std::string_view first, std::string_view second) {
  return std::string(first) + " and " + std::string(second) + " cannot go together";
}

// --write-dos takes its owner label from --set-owner when both are given.
bool is_dos_copy_with_owner(Action a, Action b) {
  return (a == Action::kWriteDos && b == Action::kSetOwner) || (a == Action::kSetOwner && b == Action::kWriteDos);
}

struct Parser {
  Parser(int count, const char* const* words) : argc(count), argv(words) {}

  int argc;
  const char* const* argv;
  int next = 1;
  Options options;
  const OptionRow* action_row = nullptr;  // the option that asked for options.action
  // Where each option of the table was first given (its word's number); 0: not given.
  std::vector<int> given_at = std::vector<int>(option_table().size(), 0);

  Result<void> parse() {
    while (next < argc) {
      const int at = next;
      const std::string_view arg = argv[next++];
      Result<void> taken = arg.substr(0, 2) == "--"             ? take_long(arg, at)
                           : arg.size() > 1 && arg[0] == '-' ? take_letters(arg, at)
                                                             : Result<void>(failure(unknown(arg)));
      if (!taken) return taken;
    }
    return follow_rules();
  }

  // --name, --name VALUE or --name=VALUE.
  Result<void> take_long(std::string_view arg, int at) {
    const std::size_t equals = arg.find('=');
    const OptionRow* row = find_option(arg.substr(0, equals));
    if (row == nullptr) return failure(unknown_option(arg));
    if (equals != std::string_view::npos && row->value.empty()) return failure(unknown(arg));
    std::optional<std::string> value;
    if (equals != std::string_view::npos) value = std::string(arg.substr(equals + 1));
    return take(*row, std::move(value), at);
  }

  // Letters given alone or together (-q, -qv), read as getopt reads them:
  // a letter that takes a value takes the rest of the word, or the next
  // word when it is the last letter.
  Result<void> take_letters(std::string_view arg, int at) {
    for (std::size_t i = 1; i < arg.size(); ++i) {
      const OptionRow* row = find_letter(arg[i]);
      if (row == nullptr) {
        const std::string letter = unknown(std::string{'-', arg[i]});
        return failure(arg.size() == 2 ? letter : letter + " in '" + std::string(arg) + "'");
      }
      if (!row->value.empty() && i + 1 < arg.size()) return take(*row, std::string(arg.substr(i + 1)), at);
      if (Result<void> taken = take(*row, std::nullopt, at); !taken) return taken;
    }
    return {};
  }

  Result<void> take(const OptionRow& row, std::optional<std::string> value, int at) {
    if (row.action) {
      if (Result<void> asked = ask_for(row); !asked) return asked;
    }
    if (!row.value.empty() && !value) {
      if (next >= argc) return failure(std::string(row.name) + " needs a value");
      value = argv[next++];
    }
    if (row.file && value->empty()) return failure(std::string(row.name) + " needs a file name");
    int& first = given_at[static_cast<std::size_t>(&row - option_table().data())];
    if (first == 0) first = at;
    return row.apply != nullptr ? row.apply(options, value.value_or("")) : Result<void>();
  }

  // One action at a time, but --set-owner with --write-dos names the copy's owner.
  Result<void> ask_for(const OptionRow& row) {
    const Action asked = *row.action;
    if (action_row == nullptr) {
      action_row = &row;
      options.action = asked;
      return {};
    }
    if (options.action == asked) return {};
    if (!is_dos_copy_with_owner(options.action, asked)) return failure(cannot_go_together(action_row->name, row.name));
    if (asked == Action::kWriteDos) action_row = &row;
    options.action = Action::kWriteDos;
    return {};
  }

  // Where an option of a rule was first given; 0: not given. The lock,
  // kLocking, is "given" when no action was asked for.
  int given(std::string_view name) const {
    if (name == kLocking) return action_row == nullptr ? 1 : 0;
    const OptionRow* row = find_option(name);
    if (row == nullptr) throw std::logic_error("a rule of the command line names no option: " + std::string(name));
    return given_at[static_cast<std::size_t>(row - option_table().data())];
  }

  Result<void> follow_rules() const {
    for (const Rule& rule : rule_table()) {
      // Every name is looked up, given or not, so that any parse finds a rule's misspelt one.
      const int at = given(rule.option);
      bool with = rule.only_with.empty();
      for (std::string_view other : rule.only_with) with = given(other) != 0 || with;
      std::string_view beside;
      int beside_at = 0;
      for (std::string_view other : rule.not_with) {
        if (const int other_at = given(other); other_at != 0 && beside_at == 0) {
          beside = other;
          beside_at = other_at;
        }
      }
      if (at == 0) continue;
      if (!with) {
        std::string refusal = std::string(rule.option) + " only goes with ";
        for (std::size_t i = 0; i < rule.only_with.size(); ++i) {
          refusal += (i == 0 ? "" : " and ") + std::string(rule.only_with[i]);
        }
        return failure(refusal);
      }
      if (beside_at == 0) continue;
      if (!rule.apart.empty()) return failure(std::string(rule.option) + " " + std::string(rule.apart));
      return failure(at < beside_at ? cannot_go_together(rule.option, beside) : cannot_go_together(beside, rule.option));
    }
    return {};
  }
};

// Where an option's text starts in --help, after its name.
constexpr std::size_t kHelpColumn = 20;

// --help's list of the options, from the table: "  --name VALUE, -l", then
// its text from kHelpColumn on (on a line of its own when the name reaches
// it), each further line of it indented as far.
std::string option_lines() {
  std::string lines;
  const std::string indent(kHelpColumn, ' ');
  for (const OptionRow& row : option_table()) {
    std::string head = "  " + std::string(row.name);
    if (!row.value.empty()) head += " " + std::string(row.value);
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

}  // namespace

Result<Options> parse_command_line(int argc, const char* const* argv) {
  Parser parser{argc, argv};
  if (Result<void> parsed = parser.parse(); !parsed) return failure(parsed.why());
  return parser.options;
}

std::string usage_text() {
  return "Usage: sentrik [--until-match] [--account] [--config FILE] [--sound MODE]\n"
         "               [--sound-file FILE.wav] [--quiet] [--verbose]\n"
         "       sudo sentrik --machine [--detach] [--account] [--config FILE]\n"
         "               [--sound MODE] [--sound-file FILE.wav]\n"
         "       sudo sentrik --machine --follow-logind [--account] [--config FILE]\n"
         "               [--sound MODE] [--sound-file FILE.wav]\n"
         "       sudo sentrik --machine --release\n"
         "       sentrik [--config FILE] --set-password\n"
         "       sentrik [--config FILE] --use-account\n"
         "       sentrik [--config FILE] --set-owner LABEL    (\"\" for the login name)\n"
         "       sentrik [--config FILE] [--set-owner LABEL] [--until-match]\n"
         "               --write-dos FILE.COM\n"
         "       sentrik --help | --version\n"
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
