/*
 * Checks the host's command line from both ends: argument lists go through parse_command_line and
 * the resulting Options, or the exact refusal text, are compared with tables of cases. A second
 * group holds the help text, the man page and the bash completion against option_table(), after
 * reducing each to "--name VALUE" strings that can be compared as sets or in order. The last group
 * turns Options back into words or into the requests built from them, and parses such words again
 * to see that nothing was lost. A new option therefore has to appear in the table, in those texts,
 * in fields() and in a round-trip case.
 */
#include "host/cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/help_text.h"
#include "host/option_table.h"
#include "host/requests.h"

namespace sentrik::host {
namespace {

// Puts the program's name in front, because parse_command_line is given argv as main gets it, with
// the options starting at index 1. The vector is taken by value, so the insert leaves the caller's
// table of cases as it was. There is no null pointer after the last argument, so the parser has to
// go by the count.
Result<Options> parse(std::vector<const char*> args) {
  args.insert(args.begin(), "sentrik");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

// An empty list still passes one argument, the program's name. The config stays an empty optional
// rather than an empty string, so later code can tell "no --config given" from a file name.
TEST(CommandLine, NoArgumentsLocks) {
  const Result<Options> parsed = parse({});
  ASSERT_TRUE(bool(parsed));
  EXPECT_EQ(parsed->action, Action::kLock);
  EXPECT_FALSE(parsed->config.has_value());
  EXPECT_EQ(parsed->sound, terminal::SoundMode::kAuto);
  EXPECT_FALSE(parsed->account);
  EXPECT_FALSE(parsed->quiet);
}

// Each switch of a lock, set by its flag and by no other, off by default.
TEST(CommandLine, LockSwitches) {
  // The pointer to member lets one loop test switches that are different fields of Options. A
  // switch that is valid only beside another is listed last in its row, as in "--machine
  // --detach", because the messages below name it with args.back().
  const struct {
    std::vector<const char*> args;
    bool Options::*flag;
  } cases[] = {
      {{"--account"}, &Options::account},     {{"--quiet"}, &Options::quiet},
      {{"-q"}, &Options::quiet},              {{"--until-match"}, &Options::until_match},
      {{"--machine"}, &Options::machine},     {{"--machine", "--detach"}, &Options::detach},
      {{"--machine", "--follow-logind"}, &Options::follow_logind},
  };
  // The baseline for the loop carries the same --sound=off as the cases do, so the sound mode is
  // no difference between the two. Its fields show that a switch is off when its flag is not
  // given.
  const Result<Options> none = parse({"--sound=off"});
  ASSERT_TRUE(bool(none)) << none.why();
  for (const auto& c : cases) {
    // A copy, since the rows are const and the sound option is added to the end; c.args.back()
    // then still names the switch under test.
    std::vector<const char*> args = c.args;
    args.push_back("--sound=off");
    const Result<Options> parsed = parse(args);
    ASSERT_TRUE(bool(parsed)) << c.args[0] << ": " << parsed.why();
    EXPECT_EQ(parsed->action, Action::kLock) << c.args[0];
    // Member access binds tighter than ".*", so c.flag is looked up first and then applied to the
    // parsed options.
    EXPECT_TRUE((*parsed).*c.flag) << c.args.back();
    EXPECT_FALSE((*none).*c.flag) << c.args.back();
  }
  // Switches must also add up when given together, with the letter -q mixed in among long names.
  const Result<Options> both = parse({"--account", "-q", "--machine", "--detach"});
  ASSERT_TRUE(bool(both)) << both.why();
  EXPECT_TRUE(both->account && both->quiet && both->machine && both->detach);
}

// The first list gives each value as the next argument, the second after "=". Both must lead to
// the same three fields.
TEST(CommandLine, OptionsWithValuesInBothSpellings) {
  for (const auto& args :
       {std::vector<const char*>{"--config", "a.conf", "--sound", "off", "--sound-file", "r.wav"},
        std::vector<const char*>{"--config=a.conf", "--sound=off", "--sound-file=r.wav"}}) {
    const Result<Options> parsed = parse(args);
    ASSERT_TRUE(bool(parsed)) << parsed.why();
    EXPECT_EQ(parsed->config, "a.conf");
    EXPECT_EQ(parsed->sound, terminal::SoundMode::kOff);
    EXPECT_EQ(parsed->sound_file, "r.wav");
  }
  // An empty argument is a value here, not a missing one: "--set-owner" with nothing after it is
  // refused further down. The --config that follows shows that the empty string was taken as the
  // label and the reading went on from the right place.
  const Result<Options> owner = parse({"--set-owner", "", "--config", "x"});
  ASSERT_TRUE(bool(owner)) << owner.why();
  EXPECT_EQ(owner->action, Action::kSetOwner);
  EXPECT_EQ(owner->owner, "");
}

TEST(CommandLine, Actions) {
  EXPECT_EQ(parse({"--help"})->action, Action::kHelp);
  EXPECT_EQ(parse({"--version"})->action, Action::kVersion);
  EXPECT_EQ(parse({"--set-password"})->action, Action::kSetPassword);
  EXPECT_EQ(parse({"--use-account"})->action, Action::kUseAccount);
  EXPECT_EQ(parse({"--set-owner=Ann"})->owner, "Ann");
  // --release is checked beside --machine because alone it is refused, with "--release only goes
  // with --machine".
  const Result<Options> release = parse({"--machine", "--release"});
  ASSERT_TRUE(bool(release)) << release.why();
  EXPECT_TRUE(release->machine && release->release);
  EXPECT_FALSE(parse({"--machine"})->release);
}

// Each refusal in full: the message the user reads, before "; see: sentrik --help".
TEST(CommandLine, RefusesWhatMakesNoSense) {
  // The texts are compared whole, so a change of wording in the parser has to be made here too.
  // Two kinds of missing value are kept apart: "--config" with no argument after it "needs a
  // value", while "--config=" has one that is empty and "needs a file name". A misspelt option is
  // quoted with its value, as in '--cofnig=a', but the suggestion holds the bare name.
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"--colour"}, "unknown argument '--colour'"},
      // One slip from a known option: added, dropped, changed or swapped letters.
      {{"--untill-match"}, "unknown argument '--untill-match' (did you mean --until-match?)"},
      {{"--machin"}, "unknown argument '--machin' (did you mean --machine?)"},
      {{"--set-pasword"}, "unknown argument '--set-pasword' (did you mean --set-password?)"},
      {{"--cofnig=a"}, "unknown argument '--cofnig=a' (did you mean --config?)"},
      {{"--sound-fil", "x"}, "unknown argument '--sound-fil' (did you mean --sound-file?)"},
      {{"--lock-now"}, "unknown argument '--lock-now'"},
      {{"extra"}, "unknown argument 'extra'"},
      {{"-"}, "unknown argument '-'"},
      {{"--"}, "unknown argument '--'"},
      {{"--config"}, "--config needs a value"},
      {{"--config="}, "--config needs a file name"},
      {{"--set-owner"}, "--set-owner needs a value"},
      {{"--sound", "loud"}, "unknown --sound mode 'loud' (known: auto, console, alsa, bell, off)"},
      {{"--sound-file"}, "--sound-file needs a value"},
      {{"--sound-file="}, "--sound-file needs a file name"},
      {{"--write-dos"}, "--write-dos needs a value"},
      {{"--write-dos="}, "--write-dos needs a file name"},
      {{"--write-dos", ""}, "--write-dos needs a file name"},
      {{"--write-dos", "A.COM", "--set-password"}, "--write-dos and --set-password cannot go together"},
      {{"--set-owner", "x", "--write-dos", "A.COM", "--set-password"},
       "--write-dos and --set-password cannot go together"},
      {{"--set-password", "--set-owner", "x"}, "--set-password and --set-owner cannot go together"},
      {{"--help", "--version"}, "--help and --version cannot go together"},
      {{"--until-match", "--set-password"}, "--until-match only goes with locking and --write-dos"},
      {{"--set-owner", "x", "--until-match"}, "--until-match only goes with locking and --write-dos"},
      {{"--until-match", "--version"}, "--until-match only goes with locking and --write-dos"},
      {{"--use-account", "--set-password"}, "--use-account and --set-password cannot go together"},
      {{"--account=yes"}, "unknown argument '--account=yes'"},
      {{"--machine", "--set-password"}, "--machine only goes with locking"},
      {{"--set-owner", "x", "--machine"}, "--machine only goes with locking"},
      {{"--detach"}, "--detach only goes with --machine"},
      {{"--release"}, "--release only goes with --machine"},
      {{"--follow-logind"}, "--follow-logind only goes with --machine"},
      {{"--machine", "--follow-logind", "--detach"}, "--follow-logind does not go with --detach: each lock it starts is detached"},
      {{"--machine", "--release", "--follow-logind"}, "--release goes with --machine alone: it locks nothing"},
      {{"--machine", "--release", "--detach"}, "--release goes with --machine alone: it locks nothing"},
      {{"--machine", "--release", "--config", "x"}, "--release goes with --machine alone: it locks nothing"},
      {{"--sound=off", "--release", "--machine"}, "--release goes with --machine alone: it locks nothing"},
      {{"--sound=auto", "--release", "--machine"}, "--release goes with --machine alone: it locks nothing"},
      // Modes that cannot go together, named in the order given.
      {{"--until-match", "--machine"}, "--until-match and --machine cannot go together"},
      {{"--machine", "--sound=off", "--until-match"}, "--machine and --until-match cannot go together"},
      {{"--set-password", "--account"}, "--set-password and --account cannot go together"},
      {{"--account", "--config", "x", "--set-password"}, "--account and --set-password cannot go together"},
      // Short options, alone and together.
      {{"-x"}, "unknown argument '-x'"},
      {{"-qx"}, "unknown argument '-x' in '-qx'"},
      {{"-q", "-vq=1"}, "unknown argument '-=' in '-vq=1'"},
      {{"-hV"}, "--help and --version cannot go together"},
      {{"-qh", "--set-password"}, "--help and --set-password cannot go together"},
  };
  for (const auto& c : cases) {
    const Result<Options> parsed = parse(c.args);
    EXPECT_FALSE(bool(parsed)) << c.error;
    EXPECT_EQ(parsed.why(), c.error);
  }
}

// Letters that take no value given together, each as if given alone.
TEST(CommandLine, ShortOptionsAloneAndTogether) {
  // The switches are checked beside the action because a letter that picks an action must not stop
  // the others from counting: "-Vq" asks for the version and still sets quiet. "-hh --help" names
  // one action three times, which is no conflict.
  const struct {
    std::vector<const char*> args;
    bool quiet;
    bool verbose;
    Action action;
  } cases[] = {
      {{"-q"}, true, false, Action::kLock},           {{"-v"}, false, true, Action::kLock},
      {{"-qv"}, true, true, Action::kLock},           {{"-vq"}, true, true, Action::kLock},
      {{"-qq"}, true, false, Action::kLock},          {{"-q", "-v"}, true, true, Action::kLock},
      {{"-qvh"}, true, true, Action::kHelp},          {{"-Vq"}, true, false, Action::kVersion},
      {{"-hh", "--help"}, false, false, Action::kHelp},
  };
  for (const auto& c : cases) {
    const Result<Options> parsed = parse(c.args);
    ASSERT_TRUE(bool(parsed)) << c.args[0] << ": " << parsed.why();
    EXPECT_EQ(parsed->quiet, c.quiet) << c.args[0];
    EXPECT_EQ(parsed->verbose, c.verbose) << c.args[0];
    EXPECT_EQ(parsed->action, c.action) << c.args[0];
  }
  // A group of letters can stand before long options, and the option with a separate value after
  // it still finds that value.
  const Result<Options> with_long = parse({"-qv", "--until-match", "--sound", "off"});
  ASSERT_TRUE(bool(with_long)) << with_long.why();
  EXPECT_TRUE(with_long->quiet && with_long->verbose && with_long->until_match);
  EXPECT_EQ(with_long->sound, terminal::SoundMode::kOff);
}

// An option given twice: its last value counts, an action twice is one.
TEST(CommandLine, GivenTwice) {
  // The two spellings are mixed on purpose: the later one must win whichever way it is written, so
  // "--config a.conf --config=b.conf" gives b.conf.
  const Result<Options> config = parse({"--config", "a.conf", "--config=b.conf", "--sound", "off", "--sound=bell"});
  ASSERT_TRUE(bool(config)) << config.why();
  EXPECT_EQ(config->config, "b.conf");
  EXPECT_EQ(config->sound, terminal::SoundMode::kBell);
  const Result<Options> owner = parse({"--set-owner", "Ann", "--set-owner", "Bo"});
  ASSERT_TRUE(bool(owner)) << owner.why();
  EXPECT_EQ(owner->action, Action::kSetOwner);
  EXPECT_EQ(owner->owner, "Bo");
  // --set-owner stands between the two --write-dos here. It does not become the action or clash
  // with it; the label "Ann" goes along with the copy, and the second file name replaces the
  // first.
  const Result<Options> copy = parse({"--write-dos", "A.COM", "--set-owner", "Ann", "--write-dos", "B.COM"});
  ASSERT_TRUE(bool(copy)) << copy.why();
  EXPECT_EQ(copy->action, Action::kWriteDos);
  EXPECT_EQ(copy->dos_file, "B.COM");
  EXPECT_EQ(copy->owner, "Ann");
}

// --help, the man page and the shell's completion against the option table:
// each names every option of the table, with the placeholder of its value
// (and the man page its letter), and nothing the table does not hold.
class OptionsNamed : public ::testing::Test {
 protected:
  // "--name VALUE" (", -l" with `letters`) of each option of the table, in its order.
  static std::vector<std::string> table_heads(bool letters) {
    // The format must match what the readers below get from the texts, character for character:
    // "--set-owner LABEL" for an option with a value, the bare name for one without, and ", -q"
    // after the name where the letter is asked for.
    std::vector<std::string> heads;
    for (const OptionRow& row : option_table()) {
      std::string head(row.name);
      if (!row.value.empty()) head += " " + std::string(row.value);
      // A letter of 0 marks an option that has only its long name.
      if (letters && row.letter != 0) head += std::string(", -") + row.letter;
      heads.push_back(head);
    }
    return heads;
  }
  // A set drops order and repeats, so a text may name an option several times and in any order and
  // still compare equal to the table.
  static std::set<std::string> sorted(const std::vector<std::string>& heads) { return {heads.begin(), heads.end()}; }
  // Every match of `pattern` in `text`.
  static std::set<std::string> found(const std::string& text, const std::regex& pattern) {
    std::set<std::string> all;
    // The iterator keeps a pointer to the regex and positions in the text, so both must outlive
    // the loop. A regex made in the caller's argument list does, as it lasts until the whole call
    // is done.
    for (std::sregex_iterator at(text.begin(), text.end(), pattern), end; at != end; ++at) all.insert(at->str());
    return all;
  }
  // "--name VALUE" wherever a text names an option, with its value's placeholder.
  static std::set<std::string> heads_in(const std::string& text) {
    // A name begins and ends with a letter, so a dash after it is left out. The placeholder must
    // follow one blank and start with a capital: "--write-dos FILE.COM" is taken whole, while
    // "--machine [--detach]" gives "--machine" and "--detach" apart. In running text a capitalised
    // word after an option would count as its value, so this is meant for synopses.
    return found(text, std::regex("--[a-z][a-z-]*[a-z]( [A-Z][A-Za-z.]*)?"));
  }
  // Each spelling of an option in `text` that the table does not hold.
  static std::vector<std::string> stale_in(const std::string& text) {
    // Returned as a list rather than a yes or no, so that a failed comparison with the empty list
    // prints the names at fault.
    std::vector<std::string> stale;
    for (const std::string& name : found(text, std::regex("--[a-z][a-z-]*[a-z]"))) {
      if (find_option(name) == nullptr) stale.push_back(name);
    }
    return stale;
  }
  static std::string file_text(const char* path) {
    std::ifstream file(path);
    // This check does not stop the test; a file that cannot be opened is reported with its path
    // and then reads as empty text.
    EXPECT_TRUE(file.is_open()) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // A line of the man page as it reads: a request's arguments (quoted
  // ones whole) joined by blanks, or run together by the requests that
  // alternate fonts (.BR, .IR, ...); other requests read as nothing.
  static std::string man_line(const std::string& line) {
    // Worked through: the line .BR \-\-quiet ", " \-q has the request BR and the arguments
    // \-\-quiet, a comma with a blank, and \-q. Run together and with the escaped dashes replaced,
    // they read "--quiet, -q", which is the form table_heads(true) builds.
    std::string text = line;
    if (!line.empty() && line[0] == '.') {
      const std::size_t blank = line.find(' ');
      const std::string request = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
      std::vector<std::string> args;
      std::string arg;
      bool quoted = false;
      // Without a blank the request has no arguments, and starting at line.size() skips the loop.
      for (std::size_t i = blank == std::string::npos ? line.size() : blank + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
          quoted = !quoted;
        } else if (c == ' ' && !quoted) {
          // Only arguments with something in them are kept, so several blanks in a row add none.
          if (!arg.empty()) args.push_back(arg);
          arg.clear();
        } else {
          arg += c;
        }
      }
      // The last argument has no blank after it to end it, so it is added here.
      if (!arg.empty()) args.push_back(arg);
      const std::set<std::string> alternating = {"BR", "RB", "BI", "IB", "IR", "RI"};
      // From here on the text is built from the arguments alone; a request in neither group below
      // leaves it empty.
      text.clear();
      if (request == "B" || request == "I" || request == "SH") {
        for (const std::string& word : args) text += (text.empty() ? "" : " ") + word;
      } else if (alternating.count(request) != 0) {
        for (const std::string& word : args) text += word;
      }
    }
    // The search starts over after each replacement. It comes to an end because every replacement
    // makes the text one character shorter.
    for (std::size_t dash; (dash = text.find("\\-")) != std::string::npos;) text.replace(dash, 2, "-");
    return text;
  }
};

TEST_F(OptionsNamed, InTheSynopsisOfHelp) {
  const std::string help = usage_text();
  // The synopsis is what stands before the first empty line of the help.
  const std::string synopsis = help.substr(0, help.find("\n\n"));
  // Equal sets test both ways: an option missing from the synopsis fails, and so does one there
  // that the table lacks or gives another placeholder. The line after it looks at the whole help,
  // but only for names unknown to the table.
  EXPECT_EQ(heads_in(synopsis), sorted(table_heads(false))) << synopsis;
  EXPECT_EQ(stale_in(help), std::vector<std::string>{}) << help;
}

TEST_F(OptionsNamed, InTheManPage) {
  std::istringstream page(file_text(SENTRIK_MAN_PAGE));
  std::string section;
  std::string synopsis;
  std::vector<std::string> options;
  std::string all;
  bool head_next = false;
  for (std::string line; std::getline(page, line);) {
    const std::string text = man_line(line);
    // The section changes before the lines below use it, so the heading counts as part of its own
    // section. That does no harm in the synopsis, where only words starting with "--" are looked
    // for.
    if (line.rfind(".SH ", 0) == 0) section = text;
    if (section == "SYNOPSIS") synopsis += text + " ";
    // In the man page an option's head is the line right after .TP. head_next still tells of the
    // previous line here, so it must be read before the next statement sets it for the current
    // one.
    if (section == "OPTIONS" && head_next) options.push_back(text);
    head_next = line == ".TP";
    all += text + "\n";
  }
  EXPECT_EQ(heads_in(synopsis), sorted(table_heads(false))) << synopsis;
  EXPECT_EQ(sorted(options), sorted(table_heads(true)));
  // Other commands' options, in its examples.
  for (const std::string foreign : {"cmake --install", "systemctl enable --now", "usermod --lock"}) {
    // The whole phrase is cut out, not just its option, so that "--install" or "--now" anywhere
    // else in the page is still reported. The phrase has to stand on one line of the page, since
    // lines are joined by a newline.
    for (std::size_t at; (at = all.find(foreign)) != std::string::npos;) all.erase(at, foreign.size());
  }
  EXPECT_EQ(stale_in(all), std::vector<std::string>{});
}

// The completion offers what its reading of --help finds.
TEST_F(OptionsNamed, InTheCompletion) {
  // With bash -c the first word after the script becomes $0 and the second $1, so the script
  // sources the completion file and hands the program's path to its function. The quotes around
  // both paths keep blanks in them.
  const std::string command = std::string("bash -c 'source \"$0\" && _sentrik_options \"$1\"' '") + SENTRIK_COMPLETION +
                              "' '" + SENTRIK_PROGRAM + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr) << command;
  std::string offered;
  char chunk[512];
  // The chunk is not null-terminated, so it is appended by the count that fread returned.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) offered.append(chunk, n);
  // pclose gives the shell's wait status: 0 means that both the sourcing and the function
  // succeeded, so output cut short by an error does not pass for a good list.
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::string expected;
  for (const std::string& head : table_heads(false)) expected += head + "\n";
  // Compared as text and not as sets, so the completion must offer the options in the table's
  // order, one to a line and none twice.
  EXPECT_EQ(offered, expected);
  EXPECT_EQ(stale_in(file_text(SENTRIK_COMPLETION)), std::vector<std::string>{});
}

// --help in an 80-column terminal, and a synopsis line for every action and
// every option: nothing that works is missing from the Usage lines.
TEST(CommandLine, HelpFitsAndItsSynopsisNamesEveryOption) {
  std::istringstream help(usage_text());
  std::string synopsis;
  bool in_synopsis = true;
  for (std::string line; std::getline(help, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    // The first empty line ends the synopsis for good; nothing sets the flag again.
    if (line.empty()) in_synopsis = false;
    if (in_synopsis) synopsis += line + "\n";
  }
  const std::regex option("--[a-z-]+");
  std::istringstream listed(usage_text());
  for (std::string line; std::getline(listed, line);) {
    std::smatch name;
    // Only lines indented by two blanks and starting with a long option are entries of the list.
    // The match refers into `line`, so it is used before the next line is read.
    if (line.rfind("  --", 0) != 0 || !std::regex_search(line, name, option)) continue;
    EXPECT_NE(synopsis.find(name.str()), std::string::npos) << name.str() << " is in no Usage line";
  }
  // The pairs that work, each in one Usage line.
  for (const char* pair : {"--machine [--detach] [--account]", "--follow-logind [--account]", "--machine --release",
                           "--set-owner LABEL", "--use-account", "--set-password", "--write-dos FILE.COM"}) {
    // These are literal pieces of the Usage lines, brackets included, so a rewording there needs
    // the same change here.
    EXPECT_NE(synopsis.find(pair), std::string::npos) << pair;
  }
  EXPECT_TRUE(bool(parse({"--machine", "--account"})));
  EXPECT_TRUE(bool(parse({"--machine", "--follow-logind", "--account"})));
}

// --set-owner is an action by itself but a mere setting beside --write-dos, in either order.
// owner_given tells the copy whether a label was asked for at all, which the label's text cannot,
// as it may be empty.
TEST(DosCommandLine, WriteDosWithAndWithoutItsOwnOwner) {
  const Result<Options> plain = parse({"--write-dos", "LOCK.COM"});
  ASSERT_TRUE(plain) << plain.why();
  EXPECT_EQ(plain->action, Action::kWriteDos);
  EXPECT_EQ(plain->dos_file, "LOCK.COM");
  EXPECT_FALSE(plain->owner_given);
  for (const auto& args : {std::vector<const char*>{"--set-owner", "Ann", "--write-dos=L.COM"},
                           std::vector<const char*>{"--write-dos", "L.COM", "--set-owner", "Ann"}}) {
    const Result<Options> both = parse(args);
    ASSERT_TRUE(both) << both.why();
    EXPECT_EQ(both->action, Action::kWriteDos);
    EXPECT_TRUE(both->owner_given);
    EXPECT_EQ(both->owner, "Ann");
  }
  EXPECT_FALSE(plain->until_match);
  const Result<Options> until_match = parse({"--write-dos", "LOCK.COM", "--until-match"});
  ASSERT_TRUE(until_match) << until_match.why();
  EXPECT_EQ(until_match->action, Action::kWriteDos);
  EXPECT_TRUE(until_match->until_match);
}

// All that the parser sets, to compare two command lines read.
auto fields(const Options& o) {
  // The tuple holds references, so it is cheap to make but must not outlive its Options. A field
  // left out of this list is not compared by the tests below, so a new one has to be added here.
  return std::tie(o.action, o.config, o.owner, o.sound, o.owner_given, o.dos_file, o.sound_file, o.verbose,
                  o.until_match, o.account, o.quiet, o.machine, o.detach, o.release, o.follow_logind);
}

// Unlike parse(), this adds no program name: the words already start with "sentrik". The pointers
// borrow from `words`, which must stay unchanged during the call.
Result<Options> parse_words(const std::vector<std::string>& words) {
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// A command line read, written back out and read again is the same, for
// every option of the table and whatever its value holds: blanks, a
// leading dash, "=", an empty label.
TEST(CommandLine, WrittenBackOutReadsTheSame) {
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"--until-match", "--account", "--config", "my settings.conf", "--sound", "bell", "--sound-file", "-r=1.wav",
       "-qv"},
      {"--machine", "--detach", "--config=-odd=name.conf", "--sound=off", "--sound-file", " a b.wav", "--verbose"},
      {"--machine", "--follow-logind", "--account", "--quiet", "--sound=auto"},
      {"--machine", "--release"},
      {"--config", "=", "--set-password"},
      {"--use-account", "--config", "--help"},
      {"--set-owner", ""},
      {"--set-owner", "-Ann = Bo "},
      {"--write-dos", "-A=B.COM", "--set-owner", "", "--until-match"},
      {"--set-owner=Ann", "--write-dos", "L.COM"},
      {"--help"},
      {"-V"},
  };
  std::set<std::string> written;
  for (const auto& args : cases) {
    const Result<Options> parsed = parse(args);
    ASSERT_TRUE(parsed) << parsed.why();
    const std::vector<std::string> words = command_line_of(*parsed);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), "sentrik");
    std::string line;
    // Brackets around each word show in a failure message where a value with blanks begins and
    // ends.
    for (const std::string& word : words) line += " [" + word + "]";
    const Result<Options> again = parse_words(words);
    ASSERT_TRUE(again) << line << ": " << again.why();
    EXPECT_TRUE(fields(*again) == fields(*parsed)) << line;
    // What stands before the first "=" is the option's name: "--config=-odd=name.conf" counts as
    // "--config". A word without "=" is kept whole.
    for (const std::string& word : words) written.insert(word.substr(0, word.find('=')));
  }
  // This makes the cases above complete: an option added to the table fails here until one of them
  // uses it.
  for (const OptionRow& row : option_table()) {
    EXPECT_EQ(written.count(std::string(row.name)), 1u) << row.name << " is written back out by no case here";
  }
}

// --follow-logind hands its guard the command line of the lock it starts:
// the same lock, detached, whatever the file names start with.
TEST(MachineRequest, TheFollowersLockIsTheSameLockDetached) {
  const Result<Options> plain = parse({"--machine", "--follow-logind"});
  ASSERT_TRUE(plain) << plain.why();
  EXPECT_EQ(machine_request_of(*plain).detached_lock, (std::vector<std::string>{"sentrik", "--machine", "--detach"}));
  const Result<Options> follower = parse({"--machine", "--follow-logind", "--config=-odd=name.conf", "--sound", "off",
                                          "--sound-file", "/tmp/r.wav", "-v", "--account", "-q"});
  ASSERT_TRUE(follower) << follower.why();
  const MachineRequest request = machine_request_of(*follower);
  EXPECT_TRUE(request.follow_logind && !request.detach);
  const Result<Options> detached = parse_words(request.detached_lock);
  ASSERT_TRUE(detached) << detached.why();
  // The expected options are the follower's own with just two switches turned round, so any other
  // setting lost on the way, such as the sound file or the account check, shows up as a
  // difference.
  Options expected = *follower;
  expected.follow_logind = false;
  expected.detach = true;
  EXPECT_TRUE(fields(*detached) == fields(expected));
  const MachineRequest lock = machine_request_of(*detached);
  // The detached lock's own request carries no further command line, so the lock that is started
  // does not start another.
  EXPECT_TRUE(lock.detach && !lock.follow_logind && lock.detached_lock.empty());
  EXPECT_EQ(lock.config, "-odd=name.conf");
  EXPECT_EQ(lock.lock.check, CheckAsked::kAccount);
  EXPECT_EQ(lock.lock.sound, terminal::SoundMode::kOff);
  EXPECT_EQ(lock.lock.sound_file, "/tmp/r.wav");
  EXPECT_TRUE(lock.lock.verbose && lock.lock.quiet);
}

// The copy's own owner label only when --set-owner is given, "" included.
TEST(DosCommandLine, TheCopysRequest) {
  // The settings path is handed in apart from the command line: none of the cases gives --config,
  // and the copy must still take s.conf from here.
  const ConfigPath config{"s.conf", ConfigSource::kCommandLine};
  const struct {
    std::vector<const char*> args;
    // nullopt and "" are different answers, and the comparison below keeps them so: the first
    // means no label was given for the copy, the second that an empty one was.
    std::optional<std::string> owner;
    bool until_match;
  } cases[] = {
      {{"--write-dos", "L.COM"}, std::nullopt, false},
      {{"--write-dos", "L.COM", "--set-owner", "", "--until-match"}, "", true},
      {{"--set-owner", "Ann", "--write-dos", "L.COM"}, "Ann", false},
  };
  for (const auto& c : cases) {
    const Result<Options> parsed = parse(c.args);
    ASSERT_TRUE(parsed) << parsed.why();
    const DosCopyRequest copy = dos_copy_request_of(config, *parsed);
    EXPECT_EQ(copy.config.path, "s.conf");
    EXPECT_EQ(copy.file, "L.COM");
    EXPECT_EQ(copy.owner, c.owner);
    EXPECT_EQ(copy.until_match, c.until_match);
  }
}

}  // namespace
}  // namespace sentrik::host
