/*
 * Checks which source wins when the settings path is chosen, what an empty variable leads to, and
 * how the suggested command is spelled. The tests change the environment of the whole process, so
 * they have to set or clear the variables they depend on.
 */
#include "host/settings/config_path.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sentrik::host {
namespace {

// A null pointer means the variable is unset, which is not the same as empty.
struct Environment {
  const char* sentrik_config;
  const char* xdg_config_home;
  const char* home;
};

void set(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

TEST(ConfigPath, CommandLineThenEnvironmentThenXdgThenHome) {
  const struct {
    Environment environment;
    std::optional<std::string> flag;
    const char* expected;
  } cases[] = {
      {{"/env.conf", "/xdg", "/home/ann"}, "given.conf", "given.conf"},
      {{"/env.conf", "/xdg", "/home/ann"}, std::nullopt, "/env.conf"},
      {{nullptr, "/xdg", "/home/ann"}, std::nullopt, "/xdg/sentrik/sentrik.conf"},
      {{nullptr, nullptr, "/home/ann"}, std::nullopt, "/home/ann/.config/sentrik/sentrik.conf"},
      // A relative XDG_CONFIG_HOME is not to be used.
      {{nullptr, "relative", "/home/ann"}, std::nullopt, "/home/ann/.config/sentrik/sentrik.conf"},
  };
  // All three variables are set or cleared for each case, so neither the caller's environment nor
  // the case before can decide the result.
  for (const auto& c : cases) {
    set("SENTRIK_CONFIG", c.environment.sentrik_config);
    set("XDG_CONFIG_HOME", c.environment.xdg_config_home);
    set("HOME", c.environment.home);
    const Result<ConfigPath> path = config_path(c.flag);
    ASSERT_TRUE(path) << path.why();
    EXPECT_EQ(path->path, c.expected);
  }
}

TEST(ConfigPath, AnEmptyVariableIsRefusedLikeAnEmptyFlag) {
  set("SENTRIK_CONFIG", "");
  set("HOME", "/home/ann");
  const Result<ConfigPath> path = config_path(std::nullopt);
  EXPECT_FALSE(path);
  EXPECT_EQ(path.why(), "SENTRIK_CONFIG is set but empty; name a settings file in it or unset it");
  // Cleared again so that tests run later in this process do not meet the empty variable.
  unsetenv("SENTRIK_CONFIG");
}

// A file named by the flag must be named again in the command, while one from the environment or
// the default place is found without it. The quoted case closes the single quotes, adds an escaped
// quote and opens them again, since a shell allows no single quote inside single quotes.
TEST(ConfigPath, TheFixingCommandNamesTheFileOnlyWhereTheFlagDid) {
  const struct {
    ConfigPath config;
    const char* command;
  } cases[] = {
      {{"a.conf", ConfigSource::kCommandLine}, "sentrik --config a.conf --set-password"},
      {{"my lock's.conf", ConfigSource::kCommandLine},
       "sentrik --config 'my lock'\\''s.conf' --set-password"},
      {{"/env.conf", ConfigSource::kEnvironment}, "sentrik --set-password"},
      {{"/home/a/.config/sentrik/sentrik.conf", ConfigSource::kDefault}, "sentrik --set-password"},
  };
  for (const auto& c : cases) EXPECT_EQ(sentrik_command(c.config, "--set-password"), c.command);
}

}  // namespace
}  // namespace sentrik::host
