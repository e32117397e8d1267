#include "host/supervisor/signal_sender.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "posix/printable.h"
#include "posix/retry.h"
#include "posix/unique_fd.h"

namespace sentrik::host {

namespace {

constexpr size_t kCommLength = 16;  // TASK_COMM_LEN, its NUL included

std::string signal_name(int number) {
  const char* abbreviation = sigabbrev_np(number);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation : "signal " + std::to_string(number);
}

// The sender's name, or "" when /proc no longer has it.
std::string name_of(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/comm";
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return "";
  char text[kCommLength + 1];
  const ssize_t got = retry_on_signal([&] { return read(fd.get(), text, sizeof text); });
  if (got <= 0) return "";
  std::string_view name(text, static_cast<size_t>(got));
  if (name.back() == '\n') name.remove_suffix(1);
  return printable(name, kCommLength);
}

}  // namespace

std::string signal_and_sender(int signal_number, pid_t sender) {
  std::string words = signal_name(signal_number);
  if (sender <= 0) return words;
  words += " from pid " + std::to_string(sender);
  if (const std::string name = name_of(sender); !name.empty()) words += " (" + name + ")";
  return words;
}

}  // namespace sentrik::host
