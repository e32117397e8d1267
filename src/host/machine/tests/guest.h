// A guest machine under QEMU with TCG (no KVM), booted from the test image.
// Its consoles are read from /dev/vcsaN, commands run on the control shell of
// its second serial port, keys are pressed and the screen is taken through
// QMP, and its PC speaker is recorded to a WAV file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/process/child_process.h"

namespace sentrik::host::testing {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A console's screen as /dev/vcsaN gives it.
struct ConsoleScreen {
  int rows = 0;
  int columns = 0;
  int cursor_column = 0;
  int cursor_row = 0;
  std::vector<uint8_t> cells;  // character and attribute, row by row

  uint8_t character(int row, int column) const { return cells[2 * (row * columns + column)]; }
  uint8_t attribute(int row, int column) const { return cells[2 * (row * columns + column) + 1]; }
  std::string row_text(int row) const;  // rows from 0
};

// A command's output and exit status; `answered` false when the guest did not
// answer in time.
struct Ran {
  std::string output;
  int status = -1;
  bool answered = false;
};

class Guest {
 public:
  // Boots the kernel and initramfs in `image`, a folder that make_image.sh
  // made, with `kernel_arguments` added to the kernel's command line.
  explicit Guest(const std::string& image, const std::string& kernel_arguments = "");
  ~Guest();  // QEMU ended, its files removed
  Guest(const Guest&) = delete;
  Guest& operator=(const Guest&) = delete;

  // Why the guest is not usable; "" once its control shell has answered.
  const std::string& failed() const { return failed_; }
  // The kernel's and the init's lines on the first serial port so far.
  std::string serial_log() const;

  // One shell command line in the guest.
  Ran run(const std::string& command, seconds timeout = seconds(60));
  std::optional<ConsoleScreen> screen(int console);
  // The number of the console in front; 0 when it cannot be told.
  int console_in_front();
  // A guest file copied out, or "" with the reason in `why`.
  bool fetch(const std::string& guest_path, const std::string& host_path, std::string& why);

  // One chord of QEMU key names ("ctrl", "alt", "f2"), pressed together.
  bool press(const std::vector<std::string>& chord);
  // Each character as its key, with shift for capitals; then nothing else.
  bool type(const std::string& text);
  // The screen as QEMU shows it, a PPM picture.
  bool screendump(const std::string& path);
  // Ends the guest, so that the speaker's recording is complete; its path.
  std::string stop_for_recording();

 private:
  bool start_qemu(const std::string& image, const std::string& kernel_arguments);
  bool connect_control();
  bool connect_qmp();
  bool qmp(const std::string& command);
  std::optional<std::string> read_until(int fd, const std::function<bool(const std::string&)>& done,
                                        milliseconds timeout);
  void stop();

  std::string dir_;
  std::optional<ChildProcess> qemu_;
  int control_ = -1;
  int qmp_ = -1;
  std::string qmp_pending_;
  std::string control_pending_;
  unsigned sequence_ = 0;
  std::string failed_;
};

// Looks at `condition` every tenth of a second until it holds or `timeout`
// has passed.
bool wait_until(const std::function<bool()>& condition, milliseconds timeout);

}  // namespace sentrik::host::testing
