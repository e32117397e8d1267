/*
 * Turns the command line into Options, or into one sentence saying why it makes no sense, and
 * holds the help text. Parser walks the words once from left to right, filling its options as it
 * goes; the first bad word stops it with `error` set. Rules that tie options to each other are
 * checked after the walk, so the order in which they are typed does not matter. Nothing is carried
 * out here: --help, too, only sets an action for the caller.
 */
#include "host/cli.h"

#include <cstring>
#include <string_view>

#include "lock/notice_screen.h"
#include "terminal/sound/speaker_choice.h"

namespace sentrik::host {

namespace {

// One use only: parse() moves `next` forward and never resets it. `error` has meaning only after
// parse() returned false.
struct Parser {
  int argc;
  const char* const* argv;
  int next = 1;
  Options options;
  bool action_given = false;
  std::string error;

  // The value of an option given as "--name VALUE" or "--name=VALUE".
  std::optional<std::string> value(std::string_view arg, std::string_view name) {
    // Only the first '=' right after the name separates, so the value may hold more:
    // "--config=a=b" gives "a=b", and "--config=" gives an empty value rather than an error here.
    if (arg.size() > name.size() && arg[name.size()] == '=') {
      return std::string(arg.substr(name.size() + 1));
    }
    // parse() has already stepped past the option, so `next` is the word after it. That word is
    // taken whatever it looks like: "--config --verbose" names a file called "--verbose".
    if (next >= argc) {
      error = std::string(name) + " needs a value";
      return std::nullopt;
    }
    return std::string(argv[next++]);
  }

  // The character after the name must be '=', which keeps options with a common beginning apart:
  // for "--sound-file=a.wav" and the name "--sound", character 7 is '-', so it is no match and the
  // later branch gets it.
  static bool is(std::string_view arg, std::string_view name) {
    return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                           arg[name.size()] == '=');
  }

  bool set_action(Action action, std::string_view arg) {
    // The same action given twice is accepted, two different ones are not. `action_given` is
    // needed because options.action starts as kLock, which would otherwise clash with the first
    // action named.
    if (action_given && options.action != action) {
      error = std::string(arg) + " cannot be combined with another action";
      return false;
    }
    action_given = true;
    options.action = action;
    return true;
  }

  bool parse() {
    // The walk goes on after an action, so "--help --nonsense" is still an error. When an option
    // with a value is repeated, the last one wins.
    while (next < argc) {
      const std::string_view arg = argv[next++];
      if (arg == "--help" || arg == "-h") {
        if (!set_action(Action::kHelp, arg)) return false;
      } else if (arg == "--version" || arg == "-V") {
        if (!set_action(Action::kVersion, arg)) return false;
      } else if (arg == "--verbose" || arg == "-v") {
        options.verbose = true;
      } else if (arg == "--machine") {
        options.machine = true;
      } else if (arg == "--detach") {
        options.detach = true;
      } else if (arg == "--set-password") {
        if (!set_action(Action::kSetPassword, arg)) return false;
      } else if (is(arg, "--set-owner")) {
        // The plain name is passed instead of `arg`, so that an error message does not repeat a
        // label given after '='.
        if (!set_action(Action::kSetOwner, "--set-owner")) return false;
        std::optional<std::string> label = value(arg, "--set-owner");
        if (!label) return false;
        // An empty label passes here, unlike the empty file names below.
        options.owner = *label;
      } else if (is(arg, "--config")) {
        std::optional<std::string> file = value(arg, "--config");
        if (!file) return false;
        // Catches both "--config=" and an empty word after --config, which would otherwise count
        // as a file chosen by the user and override the environment in config_path().
        if (file->empty()) {
          error = "--config needs a file name";
          return false;
        }
        options.config = *file;
      } else if (is(arg, "--sound")) {
        std::optional<std::string> mode = value(arg, "--sound");
        if (!mode) return false;
        // The mode is written straight into options.sound; the word itself is needed afterwards
        // only for the message.
        if (!terminal::parse_sound_mode(*mode, options.sound)) {
          error = "unknown --sound mode '" + *mode + "' (known: auto, console, alsa, bell, off)";
          return false;
        }
      } else if (is(arg, "--sound-file")) {
        std::optional<std::string> file = value(arg, "--sound-file");
        if (!file) return false;
        // Options uses an empty sound_file for "no recording", so an empty name must be refused
        // here or the request would be dropped silently.
        if (file->empty()) {
          error = "--sound-file needs a file name";
          return false;
        }
        options.sound_file = *file;
      } else {
        error = "unknown argument '" + std::string(arg) + "'";
        return false;
      }
    }
    // Locking has no option of its own, so kLock here means that no action was named: "--machine
    // --set-password" ends here, in either order.
    if (options.machine && options.action != Action::kLock) {
      error = "--machine only goes with locking";
      return false;
    }
    // Comes after the check above, so a --detach that passes always goes with a lock of the whole
    // machine.
    if (options.detach && !options.machine) {
      error = "--detach only goes with --machine";
      return false;
    }
    return true;
  }
};

}  // namespace

Result<Options> parse_command_line(int argc, const char* const* argv) {
  // Parsing starts at word 1, because argv[0] is the program's name. With argc 1 the loop never
  // runs and the defaults stand: lock this terminal, sound chosen automatically.
  Parser parser{argc, argv, 1, Options{}, false, ""};
  if (!parser.parse()) return failure(parser.error);
  return parser.options;
}

std::string usage_text() {
  // The first piece is made a std::string so that + can join the pieces; the owner's limit is put
  // in from kMaxOwnerLabel, so the help follows that constant when it changes. The other facts,
  // such as the modes of --sound and the exit statuses, are plain text and must be kept in step by
  // hand.
  return std::string("Usage: sentrik [--config FILE] [--sound MODE] [--sound-file FILE.wav] [--verbose]\n"
         "       sudo sentrik --machine [--detach] [--config FILE] [--sound MODE] [--sound-file FILE.wav]\n"
         "       sentrik [--config FILE] --set-password\n"
         "       sentrik [--config FILE] --set-owner LABEL\n"
         "       sentrik --help | --version\n"
         "\n"
         "Locks this terminal until the password is typed. After five wrong\n"
         "passwords the intruder alarm runs and the lock ends with status 1. The\n"
         "terminal must be at least 80 x 24. With no settings file yet, sentrik first\n"
         "asks its owner at the terminal to choose the password, then locks.\n"
         "\n"
         "  --machine         lock the whole machine from its console (as root): a\n"
         "                    console of its own, switching away from it and SysRq\n"
         "                    off, kernel messages kept off it, the console speaker;\n"
         "                    a lock that crashes, is killed or runs its alarm starts\n"
         "                    again, and only the right password gives the machine\n"
         "                    back. The password is the account's of the user logged\n"
         "                    in at the console that was in front; with nobody logged\n"
         "                    in there, the one in root's settings file\n"
         "                    /etc/sentrik.conf (mode 0600); --config FILE names\n"
         "                    another root settings file to use whoever is logged in\n"
         "  --detach          with --machine: end with 0 as soon as the machine is\n"
         "                    locked, the lock going on (for a suspend hook)\n"
         "  --set-password    choose the lock password: asked twice, hidden, on a\n"
         "                    terminal; the first line of standard input otherwise\n"
         "  --set-owner LABEL the name in the greeting (at most ") +
         std::to_string(kMaxOwnerLabel) + " characters of the\n"
         "                    PC character set); the login name when not set\n"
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
         "  --verbose, -v     say why auto passed over a sound output\n"
         "  --help, -h        show this text and end\n"
         "  --version, -V     show the version and end\n"
         "\n"
         "At the prompt, blanks before the password are skipped and a comma ends it.\n"
         "A password that starts with a blank or holds a comma is typed between\n"
         "double quotes, like \"  a, b\". Only printable ASCII can be typed.\n"
         "\n"
         "Exit status: 0 after the right password (and for --help, --version and a\n"
         "setting stored), 1 after the intruder alarm, 2 when sentrik refuses to\n"
         "start, 3 after a fault once the terminal was taken, 128+N when ended by\n"
         "signal N. With --machine: 0 only after the right password, 2 on a refusal\n"
         "before the machine was locked, 128+N when ended by signal N. See sentrik(1).\n";
}

}  // namespace sentrik::host
