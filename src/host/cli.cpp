#include "host/cli.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/option_table.h"

namespace sentrik::host {

namespace {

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

}  // namespace

Result<Options> parse_command_line(int argc, const char* const* argv) {
  Parser parser{argc, argv};
  if (Result<void> parsed = parser.parse(); !parsed) return failure(parsed.why());
  return parser.options;
}

std::vector<std::string> command_line_of(const Options& options) {
  std::vector<std::string> words{"sentrik"};
  for (const OptionRow& row : option_table()) {
    const std::optional<std::string> value = row.show(options);
    if (!value) continue;
    // As one word, whatever the value starts with or holds.
    words.push_back(row.value.empty() ? std::string(row.name) : std::string(row.name) + "=" + *value);
  }
  return words;
}

}  // namespace sentrik::host
