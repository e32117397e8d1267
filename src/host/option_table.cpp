#include "host/option_table.h"

#include "lock/notice_screen.h"
#include "terminal/sound/speaker_choice.h"

namespace sentrik::host {

namespace {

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

template <bool Options::*kFlag>
std::optional<std::string> given(const Options& options) {
  return options.*kFlag ? std::optional<std::string>("") : std::nullopt;
}

template <std::string Options::*kText>
std::optional<std::string> kept(const Options& options) {
  return (options.*kText).empty() ? std::nullopt : std::optional(options.*kText);
}

template <Action kAction>
std::optional<std::string> asked(const Options& options) {
  return options.action == kAction ? std::optional<std::string>("") : std::nullopt;
}

}  // namespace

const std::vector<OptionRow>& option_table() {
  static const std::vector<OptionRow> table = {
      {"--until-match", 0, "", false, std::nullopt, set<&Options::until_match>, given<&Options::until_match>,
       "the lock that holds: a fresh lock after the alarm, a\n"
       "kill or a fault, the terminal held meanwhile; ends only\n"
       "with the right password. Settings that cannot be used:\n"
       "the account password opens it, if PAM can check it.\n"
       "Never asks for a first password"},
      {"--machine", 0, "", false, std::nullopt, set<&Options::machine>, given<&Options::machine>,
       "lock the whole machine from its console (as root): a\n"
       "console of its own, no switching away, SysRq off; the\n"
       "lock starts again until the right password: the account\n"
       "password of the user at the console in front, else the\n"
       "one in /etc/sentrik.conf (mode 0600), or in a root\n"
       "settings file named by --config FILE. One at a time"},
      {"--detach", 0, "", false, std::nullopt, set<&Options::detach>, given<&Options::detach>,
       "with --machine: end with 0 as soon as the machine is\n"
       "locked, the lock going on (for a suspend hook)"},
      {"--follow-logind", 0, "", false, std::nullopt, set<&Options::follow_logind>, given<&Options::follow_logind>,
       "with --machine, as a service: lock the machine as\n"
       "--detach does whenever logind asks to lock a session\n"
       "on seat0 (loginctl lock-session, its idle action, a\n"
       "desktop); only the password unlocks"},
      {"--release", 0, "", false, std::nullopt, set<&Options::release>, given<&Options::release>,
       "with --machine: give back what a guard killed outright\n"
       "(kill -9) had taken; refused while a guard is alive"},
      {"--set-password", 0, "", false, Action::kSetPassword, nullptr, asked<Action::kSetPassword>,
       "choose the lock password: asked twice, hidden, on a\n"
       "terminal; the first line of standard input otherwise;\n"
       "after --use-account, it opens the lock again"},
      {"--account", 0, "", false, std::nullopt, set<&Options::account>, given<&Options::account>,
       "unlock with the password of your own account (the real\n"
       "user id's), checked by PAM, service sentrik\n"
       "(/etc/pam.d/sentrik), instead of the lock password"},
      {"--use-account", 0, "", false, Action::kUseAccount, nullptr, asked<Action::kUseAccount>,
       "make --account the setting (check = account)"},
      {"--set-owner", 0, "LABEL", false, Action::kSetOwner,
       [](Options& options, const std::string& label) -> Result<void> {
         options.owner = label;
         options.owner_given = true;
         return {};
       },
       [](const Options& options) { return options.owner_given ? std::optional(options.owner) : std::nullopt; },
       "the name in the greeting (at most " + std::to_string(kMaxOwnerLabel) +
           " characters of the\n"
           "PC character set); the login name when not set, or\n"
           "again after --set-owner \"\""},
      {"--write-dos", 0, "FILE.COM", true, Action::kWriteDos, keep<&Options::dos_file>, kept<&Options::dos_file>,
       "write a copy of the lock for DOS (a 386 or later, or\n"
       "DOSBox), asking for its password as --set-password\n"
       "does; with --until-match the copy locks again after\n"
       "the alarm, for AUTOEXEC.BAT"},
      {"--config", 0, "FILE", true, std::nullopt,
       [](Options& options, const std::string& file) -> Result<void> {
         options.config = file;
         return {};
       },
       [](const Options& options) { return options.config; },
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
       [](const Options& options) -> std::optional<std::string> {
         if (options.sound == terminal::SoundMode::kAuto) return std::nullopt;
         return std::string(terminal::sound_mode_word(options.sound));
       },
       "where the beeps go: console (the virtual console's\n"
       "speaker), alsa (the default sound device), bell (the\n"
       "terminal bell) or off (silence; the same timing);\n"
       "auto, the default, takes the first of console, alsa\n"
       "and bell that works here"},
      {"--sound-file", 0, "FILE.wav", true, std::nullopt, keep<&Options::sound_file>, kept<&Options::sound_file>,
       "also record the speaker to FILE.wav (48 kHz, 16-bit\n"
       "mono), timed by the tone ticks themselves; an existing\n"
       "FILE.wav is replaced only if sentrik recorded it"},
      {"--quiet", 'q', "", false, std::nullopt, set<&Options::quiet>, given<&Options::quiet>,
       "after an unlock, do not count the wrong passwords"},
      {"--verbose", 'v', "", false, std::nullopt, set<&Options::verbose>, given<&Options::verbose>,
       "say why auto passed over a sound output"},
      {"--help", 'h', "", false, Action::kHelp, nullptr, asked<Action::kHelp>, "show this text and end"},
      {"--version", 'V', "", false, Action::kVersion, nullptr, asked<Action::kVersion>,
       "show the version and end"},
  };
  return table;
}

const OptionRow* find_option(std::string_view name) {
  for (const OptionRow& row : option_table()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace sentrik::host
