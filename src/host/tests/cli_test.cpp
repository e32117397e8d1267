#include "host/cli.h"

#include <gtest/gtest.h>

#include <vector>

namespace sentrik::host {
namespace {

ParsedCommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "sentrik");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, NoArgumentsLocks) {
  const ParsedCommandLine parsed = parse({});
  ASSERT_TRUE(parsed.options.has_value());
  EXPECT_EQ(parsed.options->action, Action::kLock);
  EXPECT_FALSE(parsed.options->config.has_value());
  EXPECT_EQ(parsed.options->sound, terminal::SoundMode::kAuto);
}

TEST(CommandLine, OptionsWithValuesInBothSpellings) {
  for (const auto& args :
       {std::vector<const char*>{"--config", "a.conf", "--sound", "off", "--sound-file", "r.wav"},
        std::vector<const char*>{"--config=a.conf", "--sound=off", "--sound-file=r.wav"}}) {
    const ParsedCommandLine parsed = parse(args);
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    EXPECT_EQ(parsed.options->config, "a.conf");
    EXPECT_EQ(parsed.options->sound, terminal::SoundMode::kOff);
    EXPECT_EQ(parsed.options->sound_file, "r.wav");
  }
  const ParsedCommandLine owner = parse({"--set-owner", "", "--config", "x"});
  ASSERT_TRUE(owner.options.has_value()) << owner.error;
  EXPECT_EQ(owner.options->action, Action::kSetOwner);
  EXPECT_EQ(owner.options->owner, "");
}

TEST(CommandLine, Actions) {
  EXPECT_EQ(parse({"--help"}).options->action, Action::kHelp);
  EXPECT_EQ(parse({"--version"}).options->action, Action::kVersion);
  EXPECT_EQ(parse({"--set-password"}).options->action, Action::kSetPassword);
  EXPECT_EQ(parse({"--set-owner=Ann"}).options->owner, "Ann");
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
      {{"--set-password", "--set-owner", "x"}, "cannot be combined"},
      {{"--help", "--version"}, "cannot be combined"},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = parse(c.args);
    EXPECT_FALSE(parsed.options.has_value()) << c.error;
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

}  // namespace
}  // namespace sentrik::host
