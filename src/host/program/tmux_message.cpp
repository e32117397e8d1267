#include "host/program/tmux_message.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/process/child_process.h"

namespace sentrik::host {

namespace {

constexpr const char* kTmux = "tmux";
// tmux answers within milliseconds; one that hangs is left behind, killed.
constexpr std::chrono::milliseconds kTmuxWait{2000};
// How far up the forebears the client is looked for: a supervisor and a
// shell or two stand between.
constexpr int kMostForebears = 32;
// tmux's options that take a value (tmux 3.3: -c -f -L -S -T).
constexpr const char* kOptionsWithValues = "cfLST";

std::string file_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Forebear {
  pid_t parent = 0;
  unsigned long terminal = 0;  // the controlling terminal, as /proc encodes it; 0 for none
};

Forebear forebear(pid_t pid) {
  const std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
  const size_t end_of_name = stat.rfind(')');  // the name may hold blanks and parentheses
  Forebear found;
  if (end_of_name == std::string::npos) return found;
  std::istringstream fields(stat.substr(end_of_name + 1));
  char state;
  long group, session;
  fields >> state >> found.parent >> group >> session >> found.terminal;
  return found;
}

// The kernel's encoding of a device number in /proc/PID/stat.
bool same_device(unsigned long encoded, dev_t device) {
  const unsigned long major_number = (encoded >> 8) & 0xFFF;
  const unsigned long minor_number = (encoded & 0xFF) | ((encoded >> 12) & 0xFFF00);
  return major_number == major(device) && minor_number == minor(device);
}

std::string program_name(pid_t pid) {
  char path[PATH_MAX];
  const ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string program(path, static_cast<size_t>(length));
  return program.substr(program.rfind('/') + 1);
}

std::vector<std::string> arguments_of(pid_t pid) {
  const std::string text = file_text("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> arguments;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\0', start);
    arguments.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

}  // namespace

std::optional<TmuxClient> tmux_client(const std::string& terminal) {
  if (const char* inside = std::getenv("TMUX"); inside != nullptr && *inside != '\0') {
    const std::string socket(inside, std::strcspn(inside, ","));  // "SOCKET,PID,SESSION"
    if (!socket.empty()) return TmuxClient{{"-S", socket}, ""};
  }
  struct stat device;
  if (terminal.empty() || stat(terminal.c_str(), &device) != 0) return std::nullopt;
  pid_t pid = getppid();
  for (int step = 0; step < kMostForebears && pid > 1; ++step) {
    const Forebear up = forebear(pid);
    // The client, not the server: the server has no controlling terminal.
    if (program_name(pid) == kTmux && same_device(up.terminal, device.st_rdev)) {
      return TmuxClient{tmux_server_options(arguments_of(pid)), terminal};
    }
    pid = up.parent;
  }
  return std::nullopt;
}

std::vector<std::string> tmux_server_options(const std::vector<std::string>& arguments) {
  std::optional<std::string> label, socket;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--" || word.size() < 2 || word[0] != '-') break;  // the command begins
    for (size_t at = 1; at < word.size(); ++at) {
      if (std::strchr(kOptionsWithValues, word[at]) == nullptr) continue;  // a flag alone
      std::string value = word.substr(at + 1);
      if (value.empty() && i + 1 < arguments.size()) value = arguments[++i];
      if (word[at] == 'L') label = value;
      if (word[at] == 'S') socket = value;
      break;
    }
  }
  if (socket) return {"-S", *socket};  // as tmux takes them: -S over -L
  if (label) return {"-L", *label};
  return {};
}

std::string tmux_plain(std::string_view text) {
  std::string plain;
  for (const char c : text) {
    if (c == '#') {
      plain += "##";
    } else if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') {
      plain += ' ';  // a control would reach the terminal as it is
    } else {
      plain += c;
    }
  }
  // An argument that ends in ';' ends tmux's command there; "\;" is a ';'.
  if (!plain.empty() && plain.back() == ';') plain.insert(plain.size() - 1, "\\");
  return plain;
}

std::vector<std::string> tmux_display_command(const TmuxClient& client, std::string_view text) {
  std::vector<std::string> command{kTmux};
  command.insert(command.end(), client.server.begin(), client.server.end());
  command.push_back("display-message");
  if (!client.client.empty()) command.insert(command.end(), {"-c", client.client});
  // -d 0: shown until a key is pressed, since the owner may look later.
  command.insert(command.end(), {"-d", "0", "--", tmux_plain(text)});
  return command;
}

void tell_tmux(const TmuxClient& client, std::string_view text) {
  (void)run_command(tmux_display_command(client, text), CommandOutput::kNowhere, kTmuxWait);
}

}  // namespace sentrik::host
