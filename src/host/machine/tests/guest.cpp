#include "host/machine/tests/guest.h"

#include "host/process/child_process.h"
#include "host/process/tests/exec_command.h"
#include "host/process/tests/file_text.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace sentrik::host::testing {

namespace {

using Clock = std::chrono::steady_clock;

// A boot to the control shell takes 8-12 s under TCG; a loaded CI machine
// running several guests at once may take much longer.
constexpr seconds kBootTimeout{120};
constexpr milliseconds kProbeInterval{1000};
constexpr milliseconds kQmpTimeout{10000};
constexpr seconds kQuitTimeout{10};
constexpr milliseconds kPoll{100};
constexpr int kKeyHoldMs = 50;
constexpr const char* kEndMark = "\n@@END ";

bool send_all(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t put = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    sent += static_cast<size_t>(put);
  }
  return true;
}

int connect_unix(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::vector<uint8_t> from_hex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  int high = -1;
  for (char c : hex) {
    int value;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else continue;
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<uint8_t>(high * 16 + value));
      high = -1;
    }
  }
  return bytes;
}

// The QEMU key names of one character, shift first where it needs one.
std::vector<std::string> chord_for(char c) {
  if (c >= 'a' && c <= 'z') return {std::string(1, c)};
  if (c >= 'A' && c <= 'Z') return {"shift", std::string(1, static_cast<char>(c - 'A' + 'a'))};
  if (c >= '0' && c <= '9') return {std::string(1, c)};
  switch (c) {
    case ' ': return {"spc"};
    case '-': return {"minus"};
    case '.': return {"dot"};
    case ',': return {"comma"};
    case '\n': return {"ret"};
    default: return {};
  }
}

}  // namespace

std::string ConsoleScreen::row_text(int row) const {
  std::string text;
  for (int column = 0; column < columns; ++column) text += static_cast<char>(character(row, column));
  return text;
}

bool wait_until(const std::function<bool()>& condition, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

Guest::Guest(const std::string& image, const std::string& kernel_arguments) {
  char pattern[] = "/tmp/sentrik-guest-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    failed_ = std::string("cannot make a folder for the guest: ") + std::strerror(errno);
    return;
  }
  dir_ = pattern;
  if (!start_qemu(image, kernel_arguments)) return;
  if (!connect_qmp()) return;
  connect_control();
}

bool Guest::start_qemu(const std::string& image, const std::string& kernel_arguments) {
  const std::string append = "console=tty0 console=ttyS0 quiet " + kernel_arguments;
  const std::vector<std::string> arguments = {
      "qemu-system-x86_64", "-accel", "tcg", "-m", "256", "-nodefaults", "-vga", "std", "-no-reboot",
      "-kernel", image + "/kernel", "-initrd", image + "/initrd.gz", "-append", append, "-display", "none",
      "-serial", "file:" + dir_ + "/serial.log",
      "-chardev", "socket,id=control,path=" + dir_ + "/control.sock,server=on,wait=off",
      "-serial", "chardev:control",
      "-qmp", "unix:" + dir_ + "/qmp.sock,server=on,wait=off",
      "-audiodev", "wav,id=speaker,path=" + dir_ + "/speaker.wav,out.channels=1,out.frequency=48000,"
                   "out.format=s16",
      "-machine", "pcspk-audiodev=speaker"};
  const std::string log = dir_ + "/qemu.log";
  Result<ChildProcess> qemu = ChildProcess::start([&] {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int none = open("/dev/null", O_RDONLY);
    if (out < 0 || none < 0 || dup2(none, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) return 127;
    return exec_command(arguments);
  });
  if (!qemu) {
    failed_ = "cannot start QEMU: " + qemu.why();
    return false;
  }
  qemu_.emplace(std::move(*qemu));
  return true;
}

bool Guest::connect_qmp() {
  const bool connected = wait_until(
      [this] {
        if (qemu_->ended()) {
          qemu_.reset();
          return true;
        }
        qmp_ = connect_unix(dir_ + "/qmp.sock");
        return qmp_ >= 0;
      },
      kQmpTimeout);
  if (!connected || qmp_ < 0) {
    failed_ = "QEMU did not start: " + file_text(dir_ + "/qemu.log");
    return false;
  }
  const auto greeting = read_until(qmp_, [](const std::string& line) { return line.find("QMP") != std::string::npos; },
                                   kQmpTimeout);
  if (!greeting || !qmp(R"({"execute":"qmp_capabilities"})")) {
    failed_ = "QEMU's QMP did not answer: " + file_text(dir_ + "/qemu.log");
    return false;
  }
  return true;
}

bool Guest::connect_control() {
  control_ = connect_unix(dir_ + "/control.sock");
  if (control_ < 0) {
    failed_ = "cannot reach the guest's control port";
    return false;
  }
  // What is sent before the guest's shell reads is lost: ask until it answers.
  const auto deadline = Clock::now() + kBootTimeout;
  for (unsigned probe = 0; Clock::now() < deadline; ++probe) {
    const std::string token = "READY-" + std::to_string(probe);
    if (!send_all(control_, "echo " + token + "\n")) break;
    const auto answer = read_until(
        control_, [&](const std::string& text) { return text.find(token + "\n") != std::string::npos; },
        kProbeInterval);
    if (answer) {
      control_pending_.clear();
      return true;
    }
  }
  failed_ = "the guest's control shell did not answer within " + std::to_string(kBootTimeout.count()) +
            " s; its serial console said:\n" + serial_log();
  return false;
}

std::optional<std::string> Guest::read_until(int fd, const std::function<bool(const std::string&)>& done,
                                             milliseconds timeout) {
  std::string& pending = fd == qmp_ ? qmp_pending_ : control_pending_;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done(pending)) {
      std::string all;
      all.swap(pending);
      return all;
    }
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd watched{fd, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char chunk[65536];
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) return std::nullopt;
    pending.append(chunk, static_cast<size_t>(got));
  }
}

bool Guest::qmp(const std::string& command) {
  if (qmp_ < 0 || !send_all(qmp_, command + "\n")) return false;
  // Events may come first; the answer is a line of its own.
  for (;;) {
    const auto line = read_until(qmp_, [](const std::string& text) { return text.find('\n') != std::string::npos; },
                                 kQmpTimeout);
    if (!line) return false;
    const size_t end = line->find('\n');
    const std::string first = line->substr(0, end);
    qmp_pending_ = line->substr(end + 1) + qmp_pending_;
    if (first.rfind("{\"return\"", 0) == 0) return true;
    if (first.rfind("{\"error\"", 0) == 0) return false;
  }
}

Ran Guest::run(const std::string& command, seconds timeout) {
  Ran ran;
  if (!failed_.empty()) return ran;
  const std::string mark = kEndMark + std::to_string(++sequence_) + ":";
  if (!send_all(control_, command + "; printf '" + std::string("\\n@@END ") + std::to_string(sequence_) +
                              ":%s\\n' $?\n")) {
    return ran;
  }
  const auto all = read_until(
      control_,
      [&](const std::string& text) {
        const size_t at = text.find(mark);
        return at != std::string::npos && text.find('\n', at + mark.size()) != std::string::npos;
      },
      timeout);
  if (!all) return ran;
  const size_t at = all->find(mark);
  ran.output = all->substr(0, at);
  ran.status = std::atoi(all->c_str() + at + mark.size());
  ran.answered = true;
  return ran;
}

std::optional<ConsoleScreen> Guest::screen(int console) {
  const Ran dump = run("xxd -p /dev/vcsa" + std::to_string(console));
  if (!dump.answered || dump.status != 0) return std::nullopt;
  const std::vector<uint8_t> bytes = from_hex(dump.output);
  if (bytes.size() < 4) return std::nullopt;
  ConsoleScreen screen;
  screen.rows = bytes[0];
  screen.columns = bytes[1];
  screen.cursor_column = bytes[2];
  screen.cursor_row = bytes[3];
  if (bytes.size() != 4 + size_t(2) * screen.rows * screen.columns) return std::nullopt;
  screen.cells.assign(bytes.begin() + 4, bytes.end());
  return screen;
}

int Guest::console_in_front() {
  const Ran active = run("cat /sys/class/tty/tty0/active");
  if (!active.answered || active.output.rfind("tty", 0) != 0) return 0;
  return std::atoi(active.output.c_str() + 3);
}

bool Guest::fetch(const std::string& guest_path, const std::string& host_path, std::string& why) {
  // Compressed, since the serial port carries it as hexadecimal text.
  const Ran dump = run("gzip -c " + guest_path + " | xxd -p");
  if (!dump.answered || dump.status != 0) {
    why = "cannot read " + guest_path + " in the guest: " + dump.output;
    return false;
  }
  const std::vector<uint8_t> packed = from_hex(dump.output);
  const std::string command = "gzip -dc > '" + host_path + "'";
  std::FILE* unpack = popen(command.c_str(), "w");
  if (unpack == nullptr) {
    why = "cannot run gzip";
    return false;
  }
  const bool written = std::fwrite(packed.data(), 1, packed.size(), unpack) == packed.size();
  if (pclose(unpack) != 0 || !written) {
    why = "cannot unpack " + guest_path;
    return false;
  }
  return true;
}

bool Guest::press(const std::vector<std::string>& chord) {
  std::string keys;
  for (const std::string& key : chord) {
    keys += (keys.empty() ? "" : ",") + std::string(R"({"type":"qcode","data":")") + key + "\"}";
  }
  return qmp(R"({"execute":"send-key","arguments":{"keys":[)" + keys + "],\"hold-time\":" +
             std::to_string(kKeyHoldMs) + "}}");
}

bool Guest::type(const std::string& text) {
  for (char c : text) {
    const std::vector<std::string> chord = chord_for(c);
    if (chord.empty() || !press(chord)) return false;
  }
  return true;
}

bool Guest::screendump(const std::string& path) {
  return qmp(R"({"execute":"screendump","arguments":{"filename":")" + path + "\"}}");
}

std::string Guest::serial_log() const { return file_text(dir_ + "/serial.log"); }

std::string Guest::stop_for_recording() {
  stop();
  return dir_ + "/speaker.wav";
}

void Guest::stop() {
  if (!qemu_) return;
  qmp(R"({"execute":"quit"})");
  const bool ended = wait_until([this] { return qemu_->ended().has_value(); },
                                std::chrono::duration_cast<milliseconds>(kQuitTimeout));
  if (!ended) qemu_->kill_now();
  qemu_.reset();
}

Guest::~Guest() {
  stop();
  if (control_ >= 0) close(control_);
  if (qmp_ >= 0) close(qmp_);
  if (dir_.empty()) return;
  for (const char* name : {"serial.log", "qemu.log", "speaker.wav", "qmp.sock", "control.sock"}) {
    unlink((dir_ + "/" + name).c_str());
  }
  rmdir(dir_.c_str());
}

}  // namespace sentrik::host::testing
