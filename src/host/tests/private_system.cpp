#include "host/tests/private_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>


namespace sentrik::host::testing {

namespace {

namespace fs = std::filesystem;

constexpr const char* kWorkFolder = "/mnt";
constexpr int kPollMs = 20;  // also how soon reading starts again after a stop

Result<void> bind_mount(const std::string& from, const std::string& to) {
  if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
    return system_failure("cannot bind " + from + " on " + to);
  }
  return {};
}

// /dev anew on a tmpfs: its devices made again, its folders bound in, its
// symbolic links copied, and no log, so that the test's socket can take
// its place.
Result<void> dev_without_log(const std::string& work) {
  const std::string old_dev = work + "/old-dev";
  if (mkdir(old_dev.c_str(), 0755) != 0) return system_failure("cannot make " + old_dev);
  if (Result<void> bound = bind_mount("/dev", old_dev); !bound) return bound;
  if (mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") != 0) return system_failure("cannot mount a tmpfs on /dev");
  DIR* entries = opendir(old_dev.c_str());
  if (entries == nullptr) return system_failure("cannot read " + old_dev);
  Result<void> made;
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == "log") continue;
    const std::string from = old_dev + "/" + name, to = "/dev/" + name;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) continue;  // gone meanwhile
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t length = readlink(from.c_str(), target, sizeof target - 1);
      if (length < 0 || symlink(std::string(target, static_cast<size_t>(length)).c_str(), to.c_str()) != 0) {
        made = system_failure("cannot copy the link " + from);
        break;
      }
      continue;
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
      // A device node of its own, not a bound one: the kernel finds the pty
      // folder beside /dev/ptmx, which a node bound on its own has not.
      if (mknod(to.c_str(), st.st_mode, st.st_rdev) != 0 || chown(to.c_str(), st.st_uid, st.st_gid) != 0 ||
          chmod(to.c_str(), st.st_mode & 07777) != 0) {
        made = system_failure("cannot make the device " + to);
        break;
      }
      continue;
    }
    const int placed = S_ISDIR(st.st_mode) ? mkdir(to.c_str(), 0755) : mknod(to.c_str(), S_IFREG | 0644, 0);
    if (placed != 0) {
      made = system_failure("cannot make " + to);
      break;
    }
    if (made = bind_mount(from, to); !made) break;
  }
  closedir(entries);
  return made;
}

// /etc/pam.d copied, with the packaged service file as "sentrik".
Result<void> pam_d_with_sentrik(const std::string& work) {
  const std::string copy = work + "/pam.d";
  std::error_code error;
  fs::copy("/etc/pam.d", copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (!error) fs::copy_file(SENTRIK_PAM_FILE, copy + "/sentrik", fs::copy_options::overwrite_existing, error);
  if (error) return failure("cannot copy /etc/pam.d to " + copy + ": " + error.message());
  return bind_mount(copy, "/etc/pam.d");
}

Result<int> log_socket() {
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return system_failure("cannot make a socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/dev/log");
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      chmod("/dev/log", 0666) != 0) {  // throwaway accounts log too
    close(fd);
    return system_failure("cannot bind a socket at /dev/log");
  }
  return fd;
}

LogMessage parse(const std::string& raw) {
  LogMessage message{-1, -1, "", "", raw};
  const size_t close = raw.find('>');
  if (raw.empty() || raw[0] != '<' || close == std::string::npos) return message;
  const int priority = std::atoi(raw.substr(1, close - 1).c_str());
  message.facility = priority & LOG_FACMASK;
  message.level = LOG_PRI(priority);
  constexpr size_t kTimestamp = 16;  // "Dec 22 18:37:00 "
  const std::string rest = raw.substr(std::min(raw.size(), close + 1 + kTimestamp));
  const size_t colon = rest.find(": ");
  if (colon == std::string::npos) return message;
  message.ident = rest.substr(0, std::min(colon, rest.find('[')));
  message.text = rest.substr(colon + 2);
  return message;
}

}  // namespace

Result<PrivateSystem*> PrivateSystem::get() {
  static Result<PrivateSystem*> made = []() -> Result<PrivateSystem*> {
    if (geteuid() != 0) return failure("a mount namespace of the test's own needs root");
    if (unshare(CLONE_NEWNS) != 0) return system_failure("cannot make a mount namespace");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return system_failure("cannot keep the mounts private");
    }
    // The namespace's own files live on a tmpfs over a folder every system
    // has, so that none is left behind when the process ends.
    const std::string work = kWorkFolder;
    if (mount("tmpfs", work.c_str(), "tmpfs", 0, "mode=0755") != 0) {
      return system_failure("cannot mount a tmpfs on " + work);
    }
    if (Result<void> dev = dev_without_log(work); !dev) return failure(dev.why());
    if (Result<void> pam = pam_d_with_sentrik(work); !pam) return failure(pam.why());
    const Result<int> socket = log_socket();
    if (!socket) return failure(socket.why());
    return new PrivateSystem(*socket);  // for the life of the process, as the namespace is
  }();
  return made;
}

PrivateSystem::PrivateSystem(int log_socket) : log_socket_(log_socket) {
  reader_ = std::thread([this] {
    for (;;) {
      bool stopped;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        drain();
        stopped = stopped_;
      }
      pollfd readable{log_socket_, POLLIN, 0};
      if (stopped) {
        usleep(kPollMs * 1000);
      } else if (poll(&readable, 1, kPollMs) < 0 && errno != EINTR) {
        return;
      }
    }
  });
  reader_.detach();  // for the life of the process, as the namespace is
}

void PrivateSystem::drain() {
  if (stopped_) return;
  char buffer[4096];
  for (;;) {
    const ssize_t got = recv(log_socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0) return;
    received_.push_back(parse(std::string(buffer, static_cast<size_t>(got))));
  }
}

void PrivateSystem::stop_taking_lines(bool stop) {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = stop;
  if (!stop) return;
  const int filler = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/dev/log");
  if (filler < 0 || connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error(std::string("cannot fill the log: ") + std::strerror(errno));
  }
  constexpr char kLine[] = "<14>Jan  1 00:00:00 filler: a line that fills the socket";
  while (send(filler, kLine, sizeof kLine - 1, MSG_DONTWAIT) > 0) {
  }
  close(filler);
}

std::vector<LogMessage> PrivateSystem::take_log() {
  std::lock_guard<std::mutex> lock(mutex_);
  drain();  // all that was sent before now is in the socket or read
  std::vector<LogMessage> messages;
  messages.swap(received_);
  return messages;
}

}  // namespace sentrik::host::testing
