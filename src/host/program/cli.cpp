/*
 * Turns the argument list into an Options value or the text of one error, and builds the help
 * text. One pass from left to right sets flags on the spot, sends actions through a check that
 * admits one of them or one permitted pair, and takes an option's value from the same argument or
 * the next. Rules on combinations wait until the pass is over, so that they hold in whatever order
 * the arguments came. The first error ends the parse and its text goes back to the caller; nothing
 * is printed and no file is opened here.
 */
#include "host/program/cli.h"

#include <cstring>
#include <string_view>

#include "lock/notice_screen.h"
#include "terminal/sound/speaker_choice.h"

namespace sentrik::host {

namespace {

// The state of one parse. The functions share `next` and `error`: whichever fails writes its
// message to `error` before it returns false or nullopt, and its callers just pass the failure up.
// parse_command_line fills the members by position, so a member added or moved here must be
// matched there.
struct Parser {
  int argc;
  const char* const* argv;
  // The index of the first argument not yet taken; it starts at 1 because argv[0] is the program's
  // name.
  int next = 1;
  Options options;
  // Tells an action asked for on the command line from the one `options` starts with, which the
  // first action given may replace without a conflict.
  bool action_given = false;
  std::string error;

  // The value of an option given as "--name VALUE" or "--name=VALUE".
  std::optional<std::string> value(std::string_view arg, std::string_view name) {
    // Callers have matched `arg` with is() first, so a longer `arg` has its '=' right after the
    // name. The value is all that follows that first '=': "--config=a=b" gives "a=b", and
    // "--config=" gives an empty value, not an error.
    if (arg.size() > name.size() && arg[name.size()] == '=') {
      return std::string(arg.substr(name.size() + 1));
    }
    // The name stood last on the command line, so there is no argument to take.
    if (next >= argc) {
      error = std::string(name) + " needs a value";
      return std::nullopt;
    }
    // The next argument is taken as it is, even if it looks like an option: "--config --quiet"
    // names a file "--quiet". Moving `next` past it keeps parse() from reading it again as an
    // argument of its own.
    return std::string(argv[next++]);
  }

  // The value of an option that names a file, which cannot be empty.
  std::optional<std::string> file_value(std::string_view arg, std::string_view name) {
    std::optional<std::string> file = value(arg, name);
    // Catches both "--config=" and "--config" followed by an empty argument. When value() itself
    // failed, `file` is nullopt and the message already in `error` stays.
    if (file && file->empty()) {
      error = std::string(name) + " needs a file name";
      return std::nullopt;
    }
    return file;
  }

  // Matches the bare name or the name with '=' after it, never a mere prefix: "--configure" is not
  // "--config". The size is checked before the index, so that a short argument is not read past
  // its end.
  static bool is(std::string_view arg, std::string_view name) {
    return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                           arg[name.size()] == '=');
  }

  // Records the action, or refuses a second, different one. The same action given twice passes, so
  // "--help -h" is no error. `arg` serves only for the message.
  bool set_action(Action action, std::string_view arg) {
    // This must come before the conflict check below, which would refuse the pair. Whichever of
    // the two came first, the action ends as kWriteDos; a later --set-owner still pairs with it,
    // while --set-password is refused.
    if (action_given && is_dos_copy_with_owner(options.action, action)) {
      options.action = Action::kWriteDos;
      return true;
    }
    if (action_given && options.action != action) {
      error = std::string(arg) + " cannot be combined with another action";
      return false;
    }
    action_given = true;
    options.action = action;
    return true;
  }

  // --write-dos takes its owner label from --set-owner when both are given.
  static bool is_dos_copy_with_owner(Action a, Action b) {
    // Both orders are tested, since either option may stand first on the command line.
    return (a == Action::kWriteDos && b == Action::kSetOwner) ||
           (a == Action::kSetOwner && b == Action::kWriteDos);
  }

  // Reads all the arguments, then checks how they go together. True means that `options` is
  // complete; on false it may be half filled, and only `error` counts.
  bool parse() {
    while (next < argc) {
      // `next` moves on before the argument is looked at, so that value() finds the following one
      // there. The view points into argv and copies nothing.
      const std::string_view arg = argv[next++];
      if (arg == "--help" || arg == "-h") {
        if (!set_action(Action::kHelp, arg)) return false;
      } else if (arg == "--version" || arg == "-V") {
        if (!set_action(Action::kVersion, arg)) return false;
      } else if (arg == "--verbose" || arg == "-v") {
        options.verbose = true;
      } else if (arg == "--until-match") {
        options.until_match = true;
      } else if (arg == "--quiet" || arg == "-q") {
        options.quiet = true;
      } else if (arg == "--account") {
        options.account = true;
      } else if (arg == "--machine") {
        options.machine = true;
      } else if (arg == "--detach") {
        options.detach = true;
      } else if (arg == "--release") {
        options.release = true;
      } else if (arg == "--follow-logind") {
        options.follow_logind = true;
      } else if (arg == "--set-password") {
        if (!set_action(Action::kSetPassword, arg)) return false;
      } else if (arg == "--use-account") {
        if (!set_action(Action::kUseAccount, arg)) return false;
      } else if (is(arg, "--set-owner")) {
        // The plain name is passed on, not `arg`, so that a conflict message for
        // "--set-owner=LABEL" leaves the label out. The action is checked before the value:
        // "--help --set-owner" is told of the conflict, not of the missing value.
        if (!set_action(Action::kSetOwner, "--set-owner")) return false;
        std::optional<std::string> label = value(arg, "--set-owner");
        if (!label) return false;
        options.owner = *label;
        // An empty label is accepted here, so this flag is what tells "--set-owner=" from no
        // --set-owner at all.
        options.owner_given = true;
      } else if (is(arg, "--write-dos")) {
        if (!set_action(Action::kWriteDos, "--write-dos")) return false;
        std::optional<std::string> file = file_value(arg, "--write-dos");
        if (!file) return false;
        options.dos_file = *file;
      } else if (is(arg, "--config")) {
        std::optional<std::string> file = file_value(arg, "--config");
        if (!file) return false;
        // Given more than once, the last value stands, as with the other options that take one.
        options.config = *file;
      } else if (is(arg, "--sound")) {
        std::optional<std::string> mode = value(arg, "--sound");
        if (!mode) return false;
        // The mode goes straight into `options.sound`. The names in the message below are written
        // by hand, as they are in usage_text(); a new mode needs both changed.
        if (!terminal::parse_sound_mode(*mode, options.sound)) {
          error = "unknown --sound mode '" + *mode + "' (known: auto, console, alsa, bell, off)";
          return false;
        }
      } else if (is(arg, "--sound-file")) {
        // "--sound-file=a.wav" is not caught by the --sound branch above: is() finds '-' and not
        // '=' after the seven characters of "--sound".
        std::optional<std::string> file = file_value(arg, "--sound-file");
        if (!file) return false;
        options.sound_file = *file;
      } else {
        error = "unknown argument '" + std::string(arg) + "'";
        return false;
      }
    }
    // No option sets kLock: it is the action when none was given. These checks stand after the
    // loop because a flag may come before what it depends on, as in "--detach --machine".
    if (options.until_match && options.action != Action::kLock && options.action != Action::kWriteDos) {
      error = "--until-match only goes with locking and --write-dos";
      return false;
    }
    // Settled before the rules below, which can then take --machine to mean that the action is
    // locking.
    if (options.machine && options.action != Action::kLock) {
      error = "--machine only goes with locking";
      return false;
    }
    if (options.detach && !options.machine) {
      error = "--detach only goes with --machine";
      return false;
    }
    if (options.release && !options.machine) {
      error = "--release only goes with --machine";
      return false;
    }
    if (options.follow_logind && !options.machine) {
      error = "--follow-logind only goes with --machine";
      return false;
    }
    // Both flags have passed the --machine checks by now, so only their clash with each other is
    // left to refuse.
    if (options.follow_logind && options.detach) {
      error = "--follow-logind does not go with --detach: each lock it starts is detached";
      return false;
    }
    // Lists what would shape a lock; --quiet and --verbose are not among them and pass. The sound
    // mode is judged by its value, so "--sound auto" counts as none given, and an empty
    // `sound_file` can only mean that the option was absent, since file_value() refuses an empty
    // name.
    if (options.release &&
        (options.detach || options.follow_logind || options.until_match || options.account || options.config ||
         options.sound != terminal::SoundMode::kAuto || !options.sound_file.empty())) {
      error = "--release goes with --machine alone: it locks nothing";
      return false;
    }
    return true;
  }
};

}  // namespace

// Gives the parsed options, or the message of the first error without the program's name before
// it.
Result<Options> parse_command_line(int argc, const char* const* argv) {
  // By position: argc, argv, `next` at 1, default options, no action yet, no error.
  Parser parser{argc, argv, 1, Options{}, false, ""};
  if (!parser.parse()) return failure(parser.error);
  return parser.options;
}

// The help text is laid out by hand for a terminal 80 columns wide, so new lines must be broken
// and indented to match. An option added to parse() has to be described here as well, since
// nothing ties the two together.
std::string usage_text() {
  // The first literal is made a std::string so that the '+' further down can join the label's
  // limit to it; that number comes from kMaxOwnerLabel and so follows the constant. The pieces
  // without a '+' between them are joined at compile time.
  return std::string("Usage: sentrik [--until-match] [--config FILE] [--account] [--sound MODE]\n"
         "               [--sound-file FILE.wav] [--quiet] [--verbose]\n"
         "       sudo sentrik --machine [--detach] [--config FILE] [--sound MODE]\n"
         "               [--sound-file FILE.wav]\n"
         "       sudo sentrik --machine --follow-logind [--config FILE] [--sound MODE]\n"
         "               [--sound-file FILE.wav]\n"
         "       sudo sentrik --machine --release\n"
         "       sentrik [--config FILE] --set-password | --use-account\n"
         "       sentrik [--config FILE] --set-owner LABEL\n"
         "       sentrik [--config FILE] [--set-owner LABEL] [--until-match] --write-dos FILE.COM\n"
         "       sentrik --help | --version\n"
         "\n"
         "Locks this terminal until the password is typed. After five wrong\n"
         "passwords the intruder alarm runs and the lock ends with status 1. The\n"
         "terminal must be at least 80 x 24, and sentrik in its foreground (not\n"
         "started with &). With no settings file yet, sentrik first asks its owner\n"
         "at the terminal to choose the password, then locks (never with\n"
         "--until-match).\n"
         "\n"
         "  --until-match     lock again and again until the right password: the\n"
         "                    settings read once for every run; a fresh lock at once\n"
         "                    after the alarm, a second after a kill, a fault or a\n"
         "                    refusal, the terminal held meanwhile (no echo, the\n"
         "                    lock's screen); a terminal under 80 x 24 is waited on.\n"
         "                    Settings that cannot be used: the account password\n"
         "                    opens it, if PAM can check it; if not, a refusal whose\n"
         "                    message stays until a key. Never asks for a first\n"
         "                    password\n"
         "  --machine         lock the whole machine from its console (as root): a\n"
         "                    console of its own, switching away from it and SysRq\n"
         "                    off, kernel messages kept off it, the console speaker;\n"
         "                    a lock that crashes, is killed or runs its alarm starts\n"
         "                    again, and only the right password gives the machine\n"
         "                    back. The password is the account's of the user logged\n"
         "                    in at the console that was in front; with nobody logged\n"
         "                    in there, the one in root's settings file\n"
         "                    /etc/sentrik.conf (mode 0600); --config FILE names\n"
         "                    another root settings file to use whoever is logged in.\n"
         "                    One guard at a time: a second --machine is refused at\n"
         "                    once (the lock file /run/sentrik-machine.lock)\n"
         "  --detach          with --machine: end with 0 as soon as the machine is\n"
         "                    locked, the lock going on (for a suspend hook)\n"
         "  --follow-logind   with --machine, as a service: lock the machine as\n"
         "                    --detach does whenever logind asks to lock a session\n"
         "                    on seat0 (loginctl lock-session or lock-sessions, its\n"
         "                    idle action, a desktop); logind's Unlock is not\n"
         "                    followed: only the password unlocks. Signals from any\n"
         "                    sender but logind itself are ignored\n"
         "  --release         with --machine: after a guard was killed outright\n"
         "                    (kill -9), give back what it had taken (switching,\n"
         "                    SysRq, the log level, the console in front, its\n"
         "                    console), as /run/sentrik-machine.state says; refused\n"
         "                    while a guard is alive\n"
         "  --set-password    choose the lock password: asked twice, hidden, on a\n"
         "                    terminal; the first line of standard input otherwise;\n"
         "                    after --use-account, it opens the lock again\n"
         "  --account         unlock with the password of your own account (the real\n"
         "                    user id's), checked by PAM, service sentrik\n"
         "                    (/etc/pam.d/sentrik), instead of the lock password\n"
         "  --use-account     make --account the setting (check = account)\n"
         "  --set-owner LABEL the name in the greeting (at most ") +
         std::to_string(kMaxOwnerLabel) + " characters of the\n"
         "                    PC character set); the login name when not set\n"
         "  --write-dos FILE.COM\n"
         "                    write a copy of the lock for DOS (a 386 or later, or\n"
         "                    DOSBox): asks for its password as --set-password does,\n"
         "                    greets the owner of the settings file or of --set-owner;\n"
         "                    copy FILE.COM to the DOS machine and start it there, or\n"
         "                    from AUTOEXEC.BAT to lock the machine at each start;\n"
         "                    with --until-match the copy locks again after the alarm\n"
         "                    and ends only with the right password\n"
         "  --config FILE     the settings file (also: SENTRIK_CONFIG); by default\n"
         "                    $XDG_CONFIG_HOME/sentrik/sentrik.conf, that is\n"
         "                    ~/.config/sentrik/sentrik.conf\n"
         "  --sound MODE      where the beeps go: console (the virtual console's\n"
         "                    speaker), alsa (the default sound device), bell (the\n"
         "                    terminal bell) or off (silence; the same timing);\n"
         "                    auto, the default, takes the first of console, alsa\n"
         "                    and bell that works here\n"
         "  --sound-file FILE.wav\n"
         "                    also record the speaker to FILE.wav (48 kHz, 16-bit\n"
         "                    mono), timed by the tone ticks themselves; an existing\n"
         "                    FILE.wav is replaced only if sentrik recorded it\n"
         "  --quiet, -q       after an unlock, do not count the wrong passwords\n"
         "  --verbose, -v     say why auto passed over a sound output\n"
         "  --help, -h        show this text and end\n"
         "  --version, -V     show the version and end\n"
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
