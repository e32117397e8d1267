#include "host/program/cli.h"

#include <gtest/gtest.h>

#include <vector>

namespace sentrik::host {
namespace {

Result<Options> parse(std::vector<const char*> args) {
  args.insert(args.begin(), "sentrik");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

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
  const struct {
    std::vector<const char*> args;
    bool Options::*flag;
  } cases[] = {
      {{"--account"}, &Options::account},     {{"--quiet"}, &Options::quiet},
      {{"-q"}, &Options::quiet},              {{"--until-match"}, &Options::until_match},
      {{"--machine"}, &Options::machine},     {{"--machine", "--detach"}, &Options::detach},
      {{"--machine", "--follow-logind"}, &Options::follow_logind},
  };
  const Result<Options> none = parse({"--sound=off"});
  ASSERT_TRUE(bool(none)) << none.why();
  for (const auto& c : cases) {
    std::vector<const char*> args = c.args;
    args.push_back("--sound=off");
    const Result<Options> parsed = parse(args);
    ASSERT_TRUE(bool(parsed)) << c.args[0] << ": " << parsed.why();
    EXPECT_EQ(parsed->action, Action::kLock) << c.args[0];
    EXPECT_TRUE((*parsed).*c.flag) << c.args.back();
    EXPECT_FALSE((*none).*c.flag) << c.args.back();
  }
  const Result<Options> both = parse({"--account", "-q", "--machine", "--detach"});
  ASSERT_TRUE(bool(both)) << both.why();
  EXPECT_TRUE(both->account && both->quiet && both->machine && both->detach);
}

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
  const Result<Options> release = parse({"--machine", "--release"});
  ASSERT_TRUE(bool(release)) << release.why();
  EXPECT_TRUE(release->machine && release->release);
  EXPECT_FALSE(parse({"--machine"})->release);
}

TEST(CommandLine, RefusesWhatMakesNoSense) {
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"--colour"}, "unknown argument '--colour'"},
      {{"extra"}, "unknown argument 'extra'"},
      {{"--config"}, "--config needs a value"},
      {{"--config="}, "--config needs a file name"},
      {{"--set-owner"}, "--set-owner needs a value"},
      {{"--sound", "loud"}, "unknown --sound mode 'loud' (known: auto, console, alsa, bell, off)"},
      {{"--sound-file"}, "--sound-file needs a value"},
      {{"--sound-file="}, "--sound-file needs a file name"},
      {{"--write-dos"}, "--write-dos needs a value"},
      {{"--write-dos="}, "--write-dos needs a file name"},
      {{"--write-dos", ""}, "--write-dos needs a file name"},
      {{"--write-dos", "A.COM", "--set-password"}, "cannot be combined"},
      {{"--set-password", "--set-owner", "x"}, "cannot be combined"},
      {{"--help", "--version"}, "cannot be combined"},
      {{"--until-match", "--set-password"}, "--until-match only goes with locking"},
      {{"--set-owner", "x", "--until-match"}, "--until-match only goes with locking"},
      {{"--until-match", "--version"}, "--until-match only goes with locking"},
      {{"--use-account", "--set-password"}, "cannot be combined"},
      {{"--account=yes"}, "unknown argument '--account=yes'"},
      {{"--machine", "--set-password"}, "--machine only goes with locking"},
      {{"--set-owner", "x", "--machine"}, "--machine only goes with locking"},
      {{"--detach"}, "--detach only goes with --machine"},
      {{"--release"}, "--release only goes with --machine"},
      {{"--follow-logind"}, "--follow-logind only goes with --machine"},
      {{"--machine", "--follow-logind", "--detach"}, "--follow-logind does not go with --detach"},
      {{"--machine", "--release", "--follow-logind"}, "--release goes with --machine alone"},
      {{"--machine", "--release", "--detach"}, "--release goes with --machine alone"},
      {{"--machine", "--release", "--config", "x"}, "--release goes with --machine alone"},
      {{"--sound=off", "--release", "--machine"}, "--release goes with --machine alone"},
  };
  for (const auto& c : cases) {
    const Result<Options> parsed = parse(c.args);
    EXPECT_FALSE(bool(parsed)) << c.error;
    EXPECT_NE(parsed.why().find(c.error), std::string::npos) << parsed.why();
  }
}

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

}  // namespace
}  // namespace sentrik::host
