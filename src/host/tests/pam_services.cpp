/*
 * Writes the service files that pam_wrapper reads and holds a lock while a program that preloads
 * it starts. The constructor lays down the denying fallback; matrix() then writes the passdb and
 * passes text naming it to sentrik_service(), which writes or removes the one service file.
 * environment() builds strings from the folder's name and touches no file.
 */
#include "host/tests/pam_services.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fstream>
#include <stdexcept>

namespace sentrik::host::testing {

namespace {

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
  // The flush makes a failed open or write show here; left to the destructor, the error would be
  // lost.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

PamServices::PamServices(std::string folder) : folder_(std::move(folder)) {
  // Only the last folder of the path is made, so its parent must exist.
  if (mkdir(folder_.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + folder_);
  write_file(folder_ + "/other", "auth required pam_deny.so\naccount required pam_deny.so\n");
}

std::string PamServices::matrix_module() const {
  return PAM_WRAPPER_MODULES "/pam_matrix.so passdb=" + folder_ + "/passdb";
}

void PamServices::matrix(const std::vector<std::string>& passdb, const std::string& options) {
  std::string lines;
  for (const std::string& line : passdb) lines += line + "\n";
  write_file(folder_ + "/passdb", lines);
  const std::string module = matrix_module() + (options.empty() ? "" : " " + options);
  sentrik_service("auth required " + module + "\naccount required " + module + "\n");
}

void PamServices::sentrik_service(const std::string& text) {
  const std::string path = folder_ + "/sentrik";
  if (text.empty()) {
    // The result is ignored, so removing a service that was never written is no error.
    unlink(path.c_str());
    return;
  }
  write_file(path, text);
}

PamWrapperStart::PamWrapperStart() : fd_(open(PAM_WRAPPER_LIBRARY, O_RDONLY | O_CLOEXEC)) {
  // The library itself is the lock: every test that preloads it can open it.
  while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
    // A signal that interrupts the wait is no failure: the loop asks for the lock again.
    if (errno != EINTR) throw std::runtime_error(std::string("cannot lock pam_wrapper: ") + std::strerror(errno));
  }
  // A failed open skips the loop, so errno is still the one open() set.
  if (fd_ < 0) throw std::runtime_error(std::string("cannot open pam_wrapper: ") + std::strerror(errno));
}

// Closing the descriptor gives up the lock; O_CLOEXEC keeps a program started meanwhile from
// holding on to it.
PamWrapperStart::~PamWrapperStart() { close(fd_); }

std::vector<std::string> PamServices::environment() const {
  std::vector<std::string> environment{"LD_PRELOAD=" PAM_WRAPPER_LIBRARY, "PAM_WRAPPER=1",
                                       "PAM_WRAPPER_SERVICE_DIR=" + folder_, "PAM_WRAPPER_USE_SYSLOG=1"};
#ifdef SENTRIK_SANITIZED
  // The sanitizer wants its runtime loaded first and cannot run libraries
  // opened with RTLD_DEEPBIND, as pam_wrapper opens libpam; pam_wrapper
  // 1.1.4 reads the variable under uid_wrapper's name, later ones under its own.
  environment.insert(environment.end(), {"ASAN_OPTIONS=verify_asan_link_order=0",
                                         "UID_WRAPPER_DISABLE_DEEPBIND=1", "PAM_WRAPPER_DISABLE_DEEPBIND=1"});
#endif
  return environment;
}

}  // namespace sentrik::host::testing
