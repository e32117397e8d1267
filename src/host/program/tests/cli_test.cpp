/*
 * Checks parse_command_line and usage_text against each other and against fixed expectations. The
 * tests go through parse, which builds the argument list, and get back either Options or a refusal
 * whose text why() returns. Most are tables of arguments with the outcome expected, walked by one
 * loop that prints the row when it fails. The two help tests work the other way round: they read
 * the options out of the usage text and look for them in the parser or in the synopsis, so an
 * option renamed in one place only shows up here.
 */
#include "host/program/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace sentrik::host {
namespace {

// Takes the list by value, so putting the program's name in front leaves the caller's table row as
// it was. With that name, {} becomes a count of 1, as a bare command gives. No null pointer
// follows the last argument, so the parser has to stop by the count.
Result<Options> parse(std::vector<const char*> args) {
  args.insert(args.begin(), "sentrik");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

// ASSERT on the result comes before any use of ->, here and below, because a refusal holds no
// options to read.
TEST(CommandLine, NoArgumentsLocks) {
  const Result<Options> parsed = parse({});
  ASSERT_TRUE(bool(parsed));
  EXPECT_EQ(parsed->action, Action::kLock);
  // The config is an optional: unset means no --config was given, which differs from one given
  // with some name.
  EXPECT_FALSE(parsed->config.has_value());
  EXPECT_EQ(parsed->sound, terminal::SoundMode::kAuto);
  EXPECT_FALSE(parsed->account);
  EXPECT_FALSE(parsed->quiet);
}

// Each switch of a lock, set by its flag and by no other, off by default.
TEST(CommandLine, LockSwitches) {
  const struct {
    std::vector<const char*> args;
    // A pointer to a member lets a single loop check a different bool of Options in each row. A
    // new switch needs only a new row.
    bool Options::*flag;
  } cases[] = {
      {{"--account"}, &Options::account},     {{"--quiet"}, &Options::quiet},
      {{"-q"}, &Options::quiet},              {{"--until-match"}, &Options::until_match},
      {{"--machine"}, &Options::machine},     {{"--machine", "--detach"}, &Options::detach},
      {{"--machine", "--follow-logind"}, &Options::follow_logind},
  };
  // The baseline gets the same --sound=off that each row gets below, so a flag that differs can
  // come only from the row's own arguments.
  const Result<Options> none = parse({"--sound=off"});
  ASSERT_TRUE(bool(none)) << none.why();
  for (const auto& c : cases) {
    // The row is const, hence a copy to append to.
    std::vector<const char*> args = c.args;
    args.push_back("--sound=off");
    const Result<Options> parsed = parse(args);
    ASSERT_TRUE(bool(parsed)) << c.args[0] << ": " << parsed.why();
    EXPECT_EQ(parsed->action, Action::kLock) << c.args[0];
    EXPECT_TRUE((*parsed).*c.flag) << c.args.back();
    // The switch under test stands last in its row: {"--machine", "--detach"} is about --detach,
    // and --machine is there because --detach is refused without it.
    EXPECT_FALSE((*none).*c.flag) << c.args.back();
  }
  // Switches must also add up, with a short one among the long ones, and none may reset another.
  const Result<Options> both = parse({"--account", "-q", "--machine", "--detach"});
  ASSERT_TRUE(bool(both)) << both.why();
  EXPECT_TRUE(both->account && both->quiet && both->machine && both->detach);
}

TEST(CommandLine, OptionsWithValuesInBothSpellings) {
  // The value may be the next argument or follow a '=' in the same one, and both lists must give
  // the same three results.
  for (const auto& args :
       {std::vector<const char*>{"--config", "a.conf", "--sound", "off", "--sound-file", "r.wav"},
        std::vector<const char*>{"--config=a.conf", "--sound=off", "--sound-file=r.wav"}}) {
    const Result<Options> parsed = parse(args);
    ASSERT_TRUE(bool(parsed)) << parsed.why();
    EXPECT_EQ(parsed->config, "a.conf");
    EXPECT_EQ(parsed->sound, terminal::SoundMode::kOff);
    EXPECT_EQ(parsed->sound_file, "r.wav");
  }
  // An empty owner is a value like any other: "" after --set-owner is taken, while an empty file
  // name for --config is refused in the table below. The --config that follows shows that this
  // action goes along with another config file.
  const Result<Options> owner = parse({"--set-owner", "", "--config", "x"});
  ASSERT_TRUE(bool(owner)) << owner.why();
  EXPECT_EQ(owner->action, Action::kSetOwner);
  EXPECT_EQ(owner->owner, "");
}

TEST(CommandLine, Actions) {
  // The temporary Result lives until the end of the statement, so reading through -> inside the
  // macro is in time.
  EXPECT_EQ(parse({"--help"})->action, Action::kHelp);
  EXPECT_EQ(parse({"--version"})->action, Action::kVersion);
  EXPECT_EQ(parse({"--set-password"})->action, Action::kSetPassword);
  EXPECT_EQ(parse({"--use-account"})->action, Action::kUseAccount);
  EXPECT_EQ(parse({"--set-owner=Ann"})->owner, "Ann");
  const Result<Options> release = parse({"--machine", "--release"});
  ASSERT_TRUE(bool(release)) << release.why();
  EXPECT_TRUE(release->machine && release->release);
  // --machine on its own must not imply a release, since it otherwise locks.
  EXPECT_FALSE(parse({"--machine"})->release);
}

// Each refusal in full: the message the user reads, before "; see: sentrik --help".
TEST(CommandLine, RefusesWhatMakesNoSense) {
  // The rows also fix which message wins. '--cofnig=a' is quoted whole, but the suggestion is the
  // bare name. With --set-owner, --write-dos and --set-password together, the last two are named,
  // because an owner may go with --write-dos. '--sound=auto' is refused beside --release though
  // auto is the default, so the parser must note that an option was given and not compare its
  // value. In '-vq=1' the letters v and q pass, and '=' is the one reported.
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
  // EXPECT and not ASSERT: a refusal that fails does not keep the later rows from being checked.
  // The whole text is compared, so any change of wording in the parser needs its row changed too.
  for (const auto& c : cases) {
    const Result<Options> parsed = parse(c.args);
    EXPECT_FALSE(bool(parsed)) << c.error;
    EXPECT_EQ(parsed.why(), c.error);
  }
}

// Letters that take no value given together, each as if given alone.
TEST(CommandLine, ShortOptionsAloneAndTogether) {
  // An action letter does not end the reading: -Vq still sets quiet. Repeats are harmless, so -hh
  // with --help is one action given three times and no conflict.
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
  // All three fields are checked in each row, so a letter that sets a field too many fails as well
  // as one that sets too few.
  for (const auto& c : cases) {
    const Result<Options> parsed = parse(c.args);
    ASSERT_TRUE(bool(parsed)) << c.args[0] << ": " << parsed.why();
    EXPECT_EQ(parsed->quiet, c.quiet) << c.args[0];
    EXPECT_EQ(parsed->verbose, c.verbose) << c.args[0];
    EXPECT_EQ(parsed->action, c.action) << c.args[0];
  }
  // A group of letters must leave the parser ready for long options, including one whose value is
  // the next argument.
  const Result<Options> with_long = parse({"-qv", "--until-match", "--sound", "off"});
  ASSERT_TRUE(bool(with_long)) << with_long.why();
  EXPECT_TRUE(with_long->quiet && with_long->verbose && with_long->until_match);
  EXPECT_EQ(with_long->sound, terminal::SoundMode::kOff);
}

// An option given twice: its last value counts, an action twice is one.
TEST(CommandLine, GivenTwice) {
  // The two spellings are mixed on purpose: the later one wins whichever form either has, so
  // b.conf replaces a.conf and bell replaces off.
  const Result<Options> config = parse({"--config", "a.conf", "--config=b.conf", "--sound", "off", "--sound=bell"});
  ASSERT_TRUE(bool(config)) << config.why();
  EXPECT_EQ(config->config, "b.conf");
  EXPECT_EQ(config->sound, terminal::SoundMode::kBell);
  const Result<Options> owner = parse({"--set-owner", "Ann", "--set-owner", "Bo"});
  ASSERT_TRUE(bool(owner)) << owner.why();
  EXPECT_EQ(owner->action, Action::kSetOwner);
  EXPECT_EQ(owner->owner, "Bo");
  // --set-owner stands between the two --write-dos, and the action must still be kWriteDos, with
  // Ann kept as the copy's owner.
  const Result<Options> copy = parse({"--write-dos", "A.COM", "--set-owner", "Ann", "--write-dos", "B.COM"});
  ASSERT_TRUE(bool(copy)) << copy.why();
  EXPECT_EQ(copy->action, Action::kWriteDos);
  EXPECT_EQ(copy->dos_file, "B.COM");
  EXPECT_EQ(copy->owner, "Ann");
}

// What --help lists, "  --name VALUE, -l", and the shell's completion
// offers, is what the parser takes, in that form.
TEST(CommandLine, HelpListsWhatItTakes) {
  // For "  --name VALUE, -l" group 1 is "--name", group 2 " VALUE" with its blank, and group 4
  // "-l". A help line laid out in another way does not match and is passed over, so a change of
  // layout needs a change here.
  const std::regex listed("  (--[a-z-]+)( [A-Z][A-Za-z.]*)?(, (-[a-zA-Z]))?( .*)?");
  std::istringstream help(usage_text());
  std::vector<std::string> names;
  for (std::string line; std::getline(help, line);) {
    std::smatch option;
    if (!std::regex_match(line, option, listed)) continue;
    const std::string name = option[1];
    // A group that took no part in the match gives an empty string, which is how an option without
    // a letter is told.
    const std::string letter = option[4];
    names.push_back(name);
    // These are pointers into name and letter, which must stay unchanged until the inner loop is
    // done.
    std::vector<std::vector<const char*>> spellings = {{name.c_str()}};
    if (!letter.empty()) spellings.push_back({letter.c_str()});
    for (auto spelling : spellings) {
      const std::string as_typed = spelling[0];
      // The help shows a value, so one is given. "x" need not be a good one: --sound refuses it as
      // a mode, which is not what is asked here.
      if (option[2].matched) spelling.push_back("x");
      const Result<Options> parsed = parse(spelling);
      // Success is not required, since an option may be known and still refused alone, as --detach
      // is without --machine. Only the two messages that would contradict the help count as
      // failures.
      EXPECT_EQ(parsed.why().find("unknown argument"), std::string::npos) << as_typed << ": " << parsed.why();
      EXPECT_EQ(parsed.why().find("needs a value"), std::string::npos) << as_typed << ": " << parsed.why();
    }
  }
  // Without these names the test would pass on a help text in which no line matched at all.
  for (const char* name : {"--until-match", "--config", "--set-owner", "--write-dos", "--quiet", "--version"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " is not listed";
  }
}

// --help in an 80-column terminal, and a synopsis line for every action and
// every option: nothing that works is missing from the Usage lines.
TEST(CommandLine, HelpFitsAndItsSynopsisNamesEveryOption) {
  std::istringstream help(usage_text());
  std::string synopsis;
  bool in_synopsis = true;
  for (std::string line; std::getline(help, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    // The first empty line ends the synopsis for good. The width is still checked for every line
    // after it.
    if (line.empty()) in_synopsis = false;
    // The line end is kept so that two lines cannot run together into a pair that neither of them
    // holds.
    if (in_synopsis) synopsis += line + "\n";
  }
  const std::regex option("--[a-z-]+");
  std::istringstream listed(usage_text());
  // A second stream, because the first has been read to its end.
  for (std::string line; std::getline(listed, line);) {
    std::smatch name;
    // rfind from position 0 can match only at the start of the line, so this picks the lines that
    // begin with two blanks and a long option.
    if (line.rfind("  --", 0) != 0 || !std::regex_search(line, name, option)) continue;
    EXPECT_NE(synopsis.find(name.str()), std::string::npos) << name.str() << " is in no Usage line";
  }
  // The pairs that work, each in one Usage line.
  for (const char* pair : {"--machine [--detach] [--account]", "--follow-logind [--account]", "--machine --release",
                           "--set-owner LABEL", "--use-account", "--set-password", "--write-dos FILE.COM"}) {
    // No pair contains a line end, so a match lies within a single Usage line.
    EXPECT_NE(synopsis.find(pair), std::string::npos) << pair;
  }
  // What the synopsis shows in brackets has to be accepted by the parser too.
  EXPECT_TRUE(bool(parse({"--machine", "--account"})));
  EXPECT_TRUE(bool(parse({"--machine", "--follow-logind", "--account"})));
}

TEST(DosCommandLine, WriteDosWithAndWithoutItsOwnOwner) {
  const Result<Options> plain = parse({"--write-dos", "LOCK.COM"});
  ASSERT_TRUE(plain) << plain.why();
  EXPECT_EQ(plain->action, Action::kWriteDos);
  EXPECT_EQ(plain->dos_file, "LOCK.COM");
  // owner_given, and not an empty owner, tells a copy with no owner of its own from one that was
  // given one, since --set-owner takes "" as well.
  EXPECT_FALSE(plain->owner_given);
  // Each of the two options is an action when alone. Together, in either order, --write-dos must
  // be the action and --set-owner only supply the owner.
  for (const auto& args : {std::vector<const char*>{"--set-owner", "Ann", "--write-dos=L.COM"},
                           std::vector<const char*>{"--write-dos", "L.COM", "--set-owner", "Ann"}}) {
    const Result<Options> both = parse(args);
    ASSERT_TRUE(both) << both.why();
    EXPECT_EQ(both->action, Action::kWriteDos);
    EXPECT_TRUE(both->owner_given);
    EXPECT_EQ(both->owner, "Ann");
  }
  EXPECT_FALSE(plain->until_match);
  // --until-match is one of the switches that --write-dos shares with locking. The action must
  // stay kWriteDos and not fall back to a lock.
  const Result<Options> until_match = parse({"--write-dos", "LOCK.COM", "--until-match"});
  ASSERT_TRUE(until_match) << until_match.why();
  EXPECT_EQ(until_match->action, Action::kWriteDos);
  EXPECT_TRUE(until_match->until_match);
}

}  // namespace
}  // namespace sentrik::host
