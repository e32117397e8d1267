// A folder of PAM service files that pam_wrapper makes the program read in
// place of /etc/pam.d: its "sentrik" checks with pam_matrix against a file
// of "user:password:service" lines, so tests need no account on the machine;
// "other", for every other service, denies.
#pragma once

#include <string>
#include <vector>

namespace sentrik::host::testing {

class PamServices {
 public:
  // `folder` is made; it must not exist yet.
  explicit PamServices(std::string folder);

  // The service "sentrik": pam_matrix (with `options`, such as "echo" or
  // "verbose") for authentication and the account, against `passdb`.
  void matrix(const std::vector<std::string>& passdb, const std::string& options = "");
  // The service "sentrik" as `text`, or none when `text` is empty.
  void sentrik_service(const std::string& text);
  // pam_matrix.so and the passdb that matrix() writes, for service lines of
  // a test's own.
  std::string matrix_module() const;

  // For the program's environment: pam_wrapper preloaded and pointed here;
  // PAM's own log lines go to the system log, never to the terminal.
  std::vector<std::string> environment() const;

 private:
  std::string folder_;
};

// pam_wrapper copies the services to /tmp/pam.X, X one of a few letters, and
// as it starts removes others' copies that look stale; so two programs that
// start at once can remove or read each other's. Held while a program that
// preloads it starts (until its PAM is started), no two start together.
class PamWrapperStart {
 public:
  PamWrapperStart();   // waits its turn
  ~PamWrapperStart();  // gives it up
  PamWrapperStart(const PamWrapperStart&) = delete;
  PamWrapperStart& operator=(const PamWrapperStart&) = delete;

 private:
  int fd_;
};

}  // namespace sentrik::host::testing
