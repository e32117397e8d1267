// sudo sentrik --machine in a virtual machine: a guest of Debian's kernel and
// busybox under QEMU (TCG), its consoles read from /dev/vcsaN, its keyboard
// pressed through QMP, its PC speaker recorded. Each test boots a guest of its
// own, so that they run side by side. In the guest, tty1 and tty2 are in use
// and tty2 is in front, as a user's login leaves it; the lock takes tty3.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/pc.h"
#include "console/speaker_tone.h"
#include "host/process/refusal.h"
#include "host/tests/lock_sounds.h"
#include "host/machine/tests/guest.h"
#include "lock/tests/notice_rows.h"
#include "terminal/sound/tests/wav_measure.h"

namespace sentrik::host::testing {
namespace {

using terminal::testing::find_tones;
using terminal::testing::Recording;
using terminal::testing::Tone;

const std::string kImage = SENTRIK_MACHINE_IMAGE;
const std::string kPassword = SENTRIK_MACHINE_PASSWORD;
const std::string kOwner = SENTRIK_MACHINE_OWNER;

constexpr int kUserConsole = 2;   // in front when the lock starts
constexpr int kOtherConsole = 1;  // also in use
constexpr int kLockConsole = 3;   // the first free one
constexpr int kPromptRow = 13;    // "? " and the entry, black on black
constexpr int kPromptColumn = 2;  // after "? "
constexpr uint8_t kReadable = 0x07;
constexpr uint8_t kHidden = 0x00;
constexpr const char* kSysRqFound = "1";      // as the guest's /init sets it
constexpr const char* kLogLevelFound = "4";   // the kernel's own with "quiet"
constexpr const char* kLogLevelLocked = "1";
// KIOCSOUND takes the tone's divisor, but the kernel passes it on to the
// speaker as whole hertz and back: 1492 becomes 799 Hz, then 1493, so the
// speaker sounds 1 193 182 / 1493 = 799.18 Hz, not 799.7.
constexpr uint32_t kKernelHz = kTimerInputHz / SpeakerTone::kToneDivisor;
constexpr double kSpeakerHz = double(kTimerInputHz) / (kTimerInputHz / kKernelHz);
// QEMU loops a buffer of whole periods at 32 kHz: 799.09 Hz for 1493, and
// 799.55 Hz for 1492 itself, which this tells apart.
constexpr double kSpeakerHzTolerance = 0.15;

// Runs `commands` in the background, as no child of the control shell: a
// child's end would cut short the shell's read of the next command line.
std::string in_background(const std::string& commands) { return "( (" + commands + ") & )"; }

// The lock started on the user's console as root would start it there; its
// status goes to /tmp/status, what it says to /tmp/said. The shell that
// waits for it catches SIGTERM, so that SysRq+E's, sent to every process,
// leaves it waiting.
const std::string kStartLock =
    "rm -f /tmp/status; " +
    in_background("trap : TERM; setsid sentrik --machine --sound-file /tmp/run.wav < /dev/tty2 > /dev/tty2"
                  " 2> /tmp/said; echo $? > /tmp/status");
const std::string kStateFile = "/run/sentrik-machine.state";
// Each sentrik process as "pid parent".
const std::string kSentrikProcesses =
    "for s in /proc/[0-9]*/stat; do set -- $(cat $s 2>/dev/null); [ \"$2\" = '(sentrik)' ] && echo $1 $4; done; true";

std::string padded(const std::string& text, int columns) { return text + std::string(columns - text.size(), ' '); }

// The notice screen with `typed` characters in the entry: every row, every
// attribute and the cursor; "" when the screen is that, else the first
// difference.
std::string differs_from_notice(const ConsoleScreen& screen, size_t typed) {
  static const std::vector<std::string> notice = sentrik::testing::notice_rows(kOwner);
  if (notice.size() != kPromptRow) return "the notice fixture has " + std::to_string(notice.size()) + " rows";
  if (screen.rows != 25 || screen.columns != 80) {
    return "a screen of " + std::to_string(screen.columns) + " x " + std::to_string(screen.rows);
  }
  for (int row = 0; row < screen.rows; ++row) {
    const std::string want = padded(row < kPromptRow ? notice[row] : "", screen.columns);
    if (screen.row_text(row) != want) return "row " + std::to_string(row) + " is '" + screen.row_text(row) + "'";
    for (int column = 0; column < screen.columns; ++column) {
      const bool hidden = row == kPromptRow && column < kPromptColumn + static_cast<int>(typed);
      if (screen.attribute(row, column) != (hidden ? kHidden : kReadable)) {
        return "the attribute at row " + std::to_string(row) + ", column " + std::to_string(column) + " is " +
               std::to_string(screen.attribute(row, column));
      }
    }
  }
  if (screen.cursor_row != kPromptRow || screen.cursor_column != kPromptColumn + static_cast<int>(typed)) {
    return "the cursor is at row " + std::to_string(screen.cursor_row) + ", column " +
           std::to_string(screen.cursor_column);
  }
  return "";
}

// The alarm's last screen: its two warnings at the top, in readable grey. It
// stands while the last tones sound, and is held so for the next run.
bool is_alarm_end(const ConsoleScreen& screen) {
  const std::string first = "INTRUDER!  HELP!  INTRUDER!  HELP!  LEAVE!  LEAVE!  LEAVE!  HELP!";
  const std::string second = "SOMEONE CALL 911!  THIS IS AN EMERGENCY.  LEAVE!  YOU ARE UNWANTED!";
  for (int row = 0; row < screen.rows; ++row) {
    const std::string want = padded(row == 0 ? first : row == 2 ? second : "", screen.columns);
    if (screen.row_text(row) != want) return false;
    for (int column = 0; column < screen.columns; ++column) {
      if (screen.attribute(row, column) != kReadable) return false;
    }
  }
  return true;
}

// The screen as text, with its cursor, for a failure's message.
std::string shown(const std::optional<ConsoleScreen>& screen) {
  if (!screen) return "(no screen)";
  std::string text = "cursor at row " + std::to_string(screen->cursor_row) + ", column " +
                     std::to_string(screen->cursor_column) + ":\n";
  for (int row = 0; row < screen->rows; ++row) text += "|" + screen->row_text(row) + "|\n";
  return text;
}

// The tone's pitch in the middle of the recording: the median of its pitch
// over half-second windows, each from its zero crossings. QEMU's recording
// of the speaker stalls now and then when its host is busy; a window with
// a stall in it is an outlier that the median leaves out.
double steady_pitch(const Recording& recording) {
  const std::vector<int16_t>& samples = recording.samples;
  if (samples.empty()) return 0;
  const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
  const double middle = (double(*low) + double(*high)) / 2;
  std::vector<size_t> crossings;
  for (size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i - 1] - middle) * (samples[i] - middle) < 0) crossings.push_back(i);
  }
  const size_t window = recording.rate / 2;
  std::vector<double> pitches;
  size_t first = 0;
  for (size_t last = 0; last < crossings.size(); ++last) {
    if (crossings[last] - crossings[first] < window) continue;
    pitches.push_back(double(last - first) / 2 / (double(crossings[last] - crossings[first]) / recording.rate));
    first = last;
  }
  if (pitches.empty()) return 0;
  std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
  return pitches[pitches.size() / 2];
}

class MachineLock : public ::testing::Test {
 protected:
  // Added to the guest kernel's command line.
  virtual std::string kernel_arguments() const { return ""; }

  void SetUp() override {
    struct stat st;
    if (stat((kImage + "/skipped").c_str(), &st) == 0) {
      std::ifstream why(kImage + "/skipped");
      std::string reason;
      std::getline(why, reason);
      GTEST_SKIP() << reason;
    }
    ASSERT_EQ(stat((kImage + "/initrd.gz").c_str(), &st), 0) << "no guest image in " << kImage;
    guest_ = std::make_unique<Guest>(kImage, kernel_arguments());
    ASSERT_EQ(guest_->failed(), "") << "the guest could not run";
    ASSERT_EQ(guest_->console_in_front(), kUserConsole);
  }

  Guest& guest() { return *guest_; }

  std::string run_output(const std::string& command) {
    const Ran ran = guest().run(command);
    EXPECT_TRUE(ran.answered) << command;
    return ran.output;
  }
  std::string setting(const std::string& file) {
    std::string value = run_output("cut -f1 " + file);
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  std::string said() { return run_output("cat /tmp/said"); }

  // The lock's notice on its console with `typed` characters entered.
  bool notice_shown(size_t typed = 0, milliseconds timeout = seconds(60)) {
    return wait_until(
        [&] {
          const auto screen = guest().screen(kLockConsole);
          return screen && differs_from_notice(*screen, typed).empty();
        },
        timeout);
  }
  std::string why_no_notice(size_t typed = 0) {
    const auto screen = guest().screen(kLockConsole);
    return screen ? differs_from_notice(*screen, typed) : "no screen on tty3";
  }

  // An entry typed and taken: the cursor has moved past it.
  void enter(const std::string& entry) {
    ASSERT_TRUE(guest().type(entry));
    ASSERT_TRUE(notice_shown(entry.size(), seconds(20))) << why_no_notice(entry.size());
    ASSERT_TRUE(guest().press({"ret"}));
  }

  // The lock's exit status once it has ended; -1 if it has not.
  int lock_status(milliseconds timeout = seconds(60)) {
    int status = -1;
    wait_until(
        [&] {
          const Ran ran = guest().run("cat /tmp/status");
          if (ran.status == 0 && !ran.output.empty()) status = std::stoi(ran.output);
          return status >= 0;
        },
        timeout);
    return status;
  }

  // Each sentrik process as its id and its parent's.
  std::vector<std::pair<int, int>> sentrik_processes() {
    std::vector<std::pair<int, int>> found;
    std::istringstream lines(run_output(kSentrikProcesses));
    for (int pid, parent; lines >> pid >> parent;) found.push_back({pid, parent});
    return found;
  }
  // The guard, whose parent is no sentrik, and its lock run; 0 for none.
  int guard_pid() { return sentrik_pid(false); }
  int run_pid() { return sentrik_pid(true); }
  int sentrik_pid(bool child_of_sentrik) {
    const auto found = sentrik_processes();
    for (const auto& [pid, parent] : found) {
      const bool of_sentrik = std::any_of(found.begin(), found.end(), [&](const auto& p) { return p.first == parent; });
      if (of_sentrik == child_of_sentrik) return pid;
    }
    return 0;
  }

  // The machine as the guard holds it: its console in front, switching
  // forbidden (chvt waits for a switch that never comes), SysRq off and the
  // kernel's messages quiet.
  void expect_machine_held(const std::string& sysrq = "0") {
    EXPECT_EQ(guest().console_in_front(), kLockConsole);
    EXPECT_NE(guest().run("timeout 1 chvt 2").status, 0) << "switching is allowed";
    EXPECT_EQ(guest().console_in_front(), kLockConsole);
    EXPECT_EQ(setting("/proc/sys/kernel/sysrq"), sysrq);
    EXPECT_EQ(setting("/proc/sys/kernel/printk"), kLogLevelLocked);
  }

  // `typed` typed while the lock's console waits for a run to draw the
  // notice: the notice comes with it in the entry, as keys typed ahead, and
  // no copy of the console's text taken meanwhile, ten a second, shows it.
  void expect_typed_ahead_unseen(const std::string& typed) {
    ASSERT_EQ(guest().run("rm -f /tmp/watch.stop /tmp/watch.done; " +
                          in_background("while [ ! -e /tmp/watch.stop ]; do cat /dev/vcs3 2>/dev/null; usleep 100000;"
                                        " done > /tmp/watch.log; touch /tmp/watch.done"))
                  .status,
              0);
    ASSERT_TRUE(guest().type(typed));
    const bool shown = notice_shown(typed.size());
    ASSERT_EQ(guest().run("touch /tmp/watch.stop").status, 0);
    ASSERT_TRUE(wait_until([&] { return guest().run("test -e /tmp/watch.done").status == 0; }, seconds(10)));
    ASSERT_TRUE(shown) << why_no_notice(typed.size());
    EXPECT_NE(run_output("wc -c < /tmp/watch.log"), "0\n") << "no copy of tty3 was taken";
    EXPECT_EQ(guest().run("grep -q '" + typed + "' /tmp/watch.log").status, 1) << "the console showed what was typed";
  }

  // Everything as it was before the lock: the user's console in front and
  // switching allowed, SysRq and the log level as found, the lock's console
  // released, no sentrik left, and nothing left to release.
  void expect_machine_given_back() {
    EXPECT_EQ(guest().console_in_front(), kUserConsole);
    EXPECT_EQ(setting("/proc/sys/kernel/sysrq"), kSysRqFound);
    EXPECT_EQ(setting("/proc/sys/kernel/printk"), kLogLevelFound);
    const Ran released = guest().run("cat /dev/vcsa3 > /dev/null");
    EXPECT_NE(released.status, 0) << "tty3 is still allocated";
    EXPECT_EQ(run_output(kSentrikProcesses), "");
    EXPECT_NE(guest().run("test -e " + kStateFile).status, 0) << "the guard's state file is left";
    EXPECT_EQ(guest().run("chvt 1").status, 0);
    EXPECT_EQ(guest().console_in_front(), kOtherConsole) << "switching is still forbidden";
    EXPECT_EQ(guest().run("chvt 2").status, 0);
  }

  // Neither a key nor chvt switches away from the lock's console.
  void expect_switching_forbidden() {
    for (const char* key : {"f1", "f2"}) {
      ASSERT_TRUE(guest().press({"ctrl", "alt", key}));
      EXPECT_FALSE(wait_until([&] { return guest().console_in_front() != kLockConsole; }, seconds(2)))
          << "Ctrl+Alt+" << key << " switched";
    }
    // chvt waits for a switch that never comes.
    EXPECT_NE(guest().run("timeout 2 chvt 2").status, 0);
    EXPECT_EQ(guest().console_in_front(), kLockConsole);
  }

  std::unique_ptr<Guest> guest_;
};

TEST_F(MachineLock, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::string command;
    std::string message;
  };
  const Case cases[] = {
      {"not root", "su ann -c 'sentrik --machine'", "--machine needs root"},
      {"--release, not root", "su ann -c 'sentrik --machine --release'", "--machine --release needs root"},
      {"settings others can read", "chmod 644 /etc/sentrik.conf; sentrik --machine; s=$?; chmod 600 /etc/sentrik.conf; exit $s",
       "the settings file /etc/sentrik.conf can be read by other users; fix it with: chmod 600 /etc/sentrik.conf"},
      {"no settings file", "sentrik --machine --config /tmp/none.conf",
       "there is no settings file /tmp/none.conf; choose the machine's password with: sentrik --config "
       "/tmp/none.conf --set-password"},
      // Refused by the lock run itself, once the guard has taken the machine.
      // The guest has no PAM stack: the account of the user at the console
      // cannot be checked, which is a refusal, never a lock that cannot open.
      {"a user at the console whose account cannot be checked",
       "chown 1000 /dev/tty2; sentrik --machine; s=$?; chown 0 /dev/tty2; exit $s",
       "the account password cannot be checked here"},
      // The guard's files are data: a FIFO is refused at once (timeout
      // ends a hang), a value the kernel would not take is never written
      // back, and an empty state file beside a guard's name is no "nothing".
      {"a FIFO as the guard's state file",
       "mkfifo /run/sentrik-machine.state; timeout 20 sentrik --machine; s=$?; rm /run/sentrik-machine.state; exit $s",
       "the guard's state file /run/sentrik-machine.state is a FIFO (named pipe), not a regular file"},
      {"--release, a FIFO as the guard's state file",
       "mkfifo /run/sentrik-machine.state; timeout 20 sentrik --machine --release; s=$?; "
       "rm /run/sentrik-machine.state; exit $s",
       "the guard's state file /run/sentrik-machine.state is a FIFO (named pipe), not a regular file"},
      {"--release, a SysRq the kernel would not take",
       "echo 'sysrq -5' > /run/sentrik-machine.state; sentrik --machine --release; s=$?; "
       "rm /run/sentrik-machine.state; exit $s",
       "the guard's state file /run/sentrik-machine.state is damaged: line 1 has sysrq -5, which the kernel does "
       "not take (0 to 511)"},
      {"--release, an empty state file beside a guard's name",
       "echo 4711 > /run/sentrik-machine.lock; : > /run/sentrik-machine.state; sentrik --machine --release; s=$?; "
       "rm /run/sentrik-machine.state; exit $s",
       "the guard's state file /run/sentrik-machine.state is empty, yet sentrik --machine (pid 4711)"},
      {"a FIFO as the machine's lock file",
       "mv /run/sentrik-machine.lock /run/l 2>/dev/null; mkfifo /run/sentrik-machine.lock; timeout 20 sentrik --machine;"
       " s=$?; rm /run/sentrik-machine.lock; mv /run/l /run/sentrik-machine.lock 2>/dev/null; exit $s",
       "the machine's lock file /run/sentrik-machine.lock is a FIFO (named pipe), not a regular file"},
      {"a FIFO as the settings file", "mkfifo /tmp/fifo.conf; timeout 20 sentrik --machine --config /tmp/fifo.conf",
       "the settings file /tmp/fifo.conf is a FIFO (named pipe), not a regular file"},
      {"a hash that cannot be checked",
       "sed 's/^password = .*/password = $argon2id$v=19$m=65536,t=2,p=1$AAAA$AAAA/' /etc/sentrik.conf > /tmp/bad.conf;"
       " chmod 600 /tmp/bad.conf; sentrik --machine --config /tmp/bad.conf",
       "the password in the settings file /tmp/bad.conf cannot be checked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran ran = guest().run("(" + c.command + ") < /dev/tty2 > /dev/tty2");
    ASSERT_TRUE(ran.answered);
    EXPECT_EQ(ran.status, kExitRefused) << ran.output;
    EXPECT_NE(ran.output.find("sentrik: " + c.message), std::string::npos) << ran.output;
    EXPECT_EQ(guest().console_in_front(), kUserConsole);
    EXPECT_EQ(setting("/proc/sys/kernel/sysrq"), kSysRqFound);
    EXPECT_EQ(setting("/proc/sys/kernel/printk"), kLogLevelFound);
    EXPECT_NE(guest().run("cat /dev/vcsa3 > /dev/null").status, 0) << "tty3 was left allocated";
  }
  EXPECT_EQ(guest().run("chvt 1").status, 0);
  EXPECT_EQ(guest().console_in_front(), kOtherConsole) << "switching was left forbidden";
  ASSERT_EQ(guest().run("chvt 2").status, 0);

  // Another program holds switching, as a locker of another kind does: the
  // lock's console never comes to the front, and the refusal leaves
  // switching forbidden, as that program wants it.
  ASSERT_EQ(guest().run(in_background("switch_holder > /tmp/holder") +
                        "; until grep -q held /tmp/holder 2>/dev/null; do usleep 50000; done")
                .status,
            0);
  const Ran ran = guest().run("sentrik --machine < /dev/tty2 > /dev/tty2");
  EXPECT_EQ(ran.status, kExitRefused) << ran.output;
  EXPECT_NE(ran.output.find("sentrik: /dev/tty3 did not come to the front"), std::string::npos) << ran.output;
  EXPECT_NE(guest().run("timeout 1 chvt 1").status, 0) << "the refusal allowed switching";
  EXPECT_EQ(guest().console_in_front(), kUserConsole);
  EXPECT_EQ(setting("/proc/sys/kernel/sysrq"), kSysRqFound);
  EXPECT_NE(guest().run("cat /dev/vcsa3 > /dev/null").status, 0) << "tty3 was left allocated";
  ASSERT_EQ(guest().run("kill -TERM $(pidof switch_holder); while pidof switch_holder; do usleep 50000; done").status,
            0);
  EXPECT_EQ(guest().run("chvt 1").status, 0);
  EXPECT_EQ(guest().console_in_front(), kOtherConsole);
}

TEST_F(MachineLock, HoldsTheMachineUntilTheRightPasswordThenGivesItAllBack) {
  // Before: SysRq's help and a kernel error both reach the console in front.
  ASSERT_TRUE(guest().press({"alt", "sysrq", "h"}));
  ASSERT_TRUE(wait_until([&] { return run_output("dmesg | grep -c 'sysrq: HELP'") == "1\n"; }, seconds(10)));
  ASSERT_EQ(guest().run("echo '<3>a kernel error before' > /dev/kmsg").status, 0);
  EXPECT_TRUE(wait_until([&] { return run_output("cat /dev/vcs2").find("a kernel error before") !=
                                      std::string::npos; },
                         seconds(10)));

  ASSERT_EQ(guest().run(kStartLock).status, 0);
  ASSERT_TRUE(notice_shown()) << why_no_notice() << "\n" << said();
  EXPECT_EQ(guest().console_in_front(), kLockConsole);
  EXPECT_EQ(setting("/proc/sys/kernel/sysrq"), "0");
  EXPECT_EQ(setting("/proc/sys/kernel/printk"), kLogLevelLocked);

  expect_switching_forbidden();

  // A second guard is refused before it touches anything: the first one's
  // lock holds. A suspend hook's (--detach), which asks for the machine
  // locked, has it so: not a failure.
  const std::string held_by = "sentrik: the machine is locked already, by sentrik --machine (pid " +
                              std::to_string(guard_pid()) + ")\n";
  for (const auto& [second, status] : {std::pair{"sentrik --machine", kExitRefused},
                                       std::pair{"sentrik --machine --detach", kExitSuccess}}) {
    SCOPED_TRACE(second);
    const Ran ran = guest().run(std::string("setsid ") + second + " < /dev/tty2 > /dev/tty2");
    EXPECT_EQ(ran.status, status) << ran.output;
    EXPECT_EQ(ran.output, held_by);
  }
  expect_machine_held();
  EXPECT_EQ(why_no_notice(), "");

  ASSERT_TRUE(guest().press({"alt", "sysrq", "h"}));
  ASSERT_EQ(guest().run("echo '<3>a kernel error while locked' > /dev/kmsg").status, 0);
  EXPECT_FALSE(wait_until([&] { return run_output("dmesg | grep -c 'sysrq: HELP'") != "1\n"; }, seconds(2)))
      << "SysRq answered";
  EXPECT_EQ(why_no_notice(), "") << "the kernel wrote over the notice";

  // The picture of the locked console: the notice's rows lit, the prompt's
  // row black.
  ASSERT_TRUE(guest().screendump(SENTRIK_MACHINE_PICTURE));
  std::ifstream picture(SENTRIK_MACHINE_PICTURE, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  picture >> magic >> width >> height >> maximum;
  picture.get();
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(width, 720);   // 80 cells of 9 pixels
  ASSERT_EQ(height, 400);  // 25 rows of 16
  const std::string pixels((std::istreambuf_iterator<char>(picture)), std::istreambuf_iterator<char>());
  ASSERT_EQ(pixels.size(), size_t(3) * width * height);
  // Lit pixels in a row of cells, but for the cell of the cursor, which is shown.
  const auto lit_in_row = [&](int row) {
    size_t lit = 0;
    for (int y = 16 * row; y < 16 * (row + 1); ++y) {
      for (int x = 0; x < width; ++x) {
        if (row == kPromptRow && x / 9 == kPromptColumn) continue;
        const size_t at = size_t(3) * (size_t(y) * width + x);
        lit += pixels[at] != 0 || pixels[at + 1] != 0 || pixels[at + 2] != 0;
      }
    }
    return lit;
  };
  EXPECT_GT(lit_in_row(0), 0u);
  EXPECT_GT(lit_in_row(4), 0u);
  EXPECT_EQ(lit_in_row(kPromptRow), 0u);

  // Typed, the entry moves the cursor but never reaches the console's memory.
  const std::string half = kPassword.substr(0, 4);
  ASSERT_TRUE(guest().type(half));
  EXPECT_TRUE(notice_shown(half.size(), seconds(20))) << why_no_notice(half.size());
  ASSERT_TRUE(guest().type(kPassword.substr(4)));
  ASSERT_TRUE(notice_shown(kPassword.size(), seconds(20))) << why_no_notice(kPassword.size());
  ASSERT_TRUE(guest().press({"ret"}));

  EXPECT_EQ(lock_status(), kExitSuccess) << said();
  EXPECT_EQ(said(), "");
  expect_machine_given_back();
}

// Root on another console changes the lock's modes (stty sane echo:
// canonical input, echoed, which a run that waited for whole lines would
// echo for as long as it lives). The run sets its modes again at the first
// key and draws its screen whole: no two of the keys typed after the change
// are ever seen on the console, and none is lost.
TEST_F(MachineLock, TheConsolesModesStayTheLocks) {
  ASSERT_EQ(guest().run(kStartLock).status, 0);
  ASSERT_TRUE(notice_shown()) << why_no_notice() << "\n" << said();
  // Watching the console for others' writes costs no wake-up while idle:
  // the run's threads sleep on through three seconds.
  const std::string switches = "cat /proc/" + std::to_string(run_pid()) +
                               "/task/*/status | sed -n 's/^voluntary_ctxt_switches:\\s*//p' | paste -sd+";
  const std::string idle_before = run_output(switches);
  ASSERT_NE(idle_before.find_first_of("0123456789"), std::string::npos) << "no count of wake-ups: " << idle_before;
  sleep(3);
  EXPECT_EQ(run_output(switches), idle_before) << "the idle run woke";

  ASSERT_EQ(guest().run("stty -F /dev/tty3 sane echo").status, 0);
  ASSERT_EQ(guest().run("rm -f /tmp/watch.stop /tmp/watch.done; " +
                        in_background("while [ ! -e /tmp/watch.stop ]; do cat /dev/vcs3; echo; usleep 20000;"
                                      " done > /tmp/watch.log; touch /tmp/watch.done"))
                .status,
            0);
  const std::string typed = "QJXZ";  // no two of them stand together in the notice
  for (const char key : typed) {
    ASSERT_TRUE(guest().type(std::string(1, key)));
    usleep(300'000);
  }
  const bool entered = notice_shown(typed.size(), seconds(20));
  ASSERT_EQ(guest().run("touch /tmp/watch.stop").status, 0);
  ASSERT_TRUE(wait_until([&] { return guest().run("test -e /tmp/watch.done").status == 0; }, seconds(10)));
  EXPECT_TRUE(entered) << "the keys typed after the change are not all in the entry: " << why_no_notice(typed.size());
  for (size_t i = 0; i + 1 < typed.size(); ++i) {
    EXPECT_EQ(guest().run("grep -q '" + typed.substr(i, 2) + "' /tmp/watch.log").status, 1)
        << "the console echoed " << typed.substr(i, 2);
  }
  EXPECT_NE(run_output("wc -l < /tmp/watch.log"), "0\n") << "no copy of tty3 was taken";
  const std::string modes = run_output("stty -F /dev/tty3 -a");
  EXPECT_NE(modes.find("-echo "), std::string::npos) << modes;
  EXPECT_NE(modes.find("-icanon"), std::string::npos) << modes;
  ASSERT_TRUE(guest().press({"ret"}));  // a wrong password
  ASSERT_TRUE(notice_shown()) << why_no_notice();
  enter(kPassword);
  EXPECT_EQ(lock_status(), kExitSuccess) << said();
  expect_machine_given_back();
}

// Root writes over the lock's console, to it and to /dev/tty0, and moves
// its cursor: the run draws its screen whole again, at once and at every
// fresh notice, so the notice is the lock's again with its cursor where the
// entry goes, and the password typed meanwhile opens it.
TEST_F(MachineLock, WhatRootWritesOverTheConsoleGoes) {
  ASSERT_EQ(guest().run(kStartLock).status, 0);
  ASSERT_TRUE(notice_shown()) << why_no_notice() << "\n" << said();
  ASSERT_EQ(guest().run("printf '\\033[3;5HROOT WROTE THIS' > /dev/tty3; printf '\\033[20;9HAND THIS' > /dev/tty0")
                .status,
            0);
  EXPECT_TRUE(notice_shown(0, seconds(10))) << "what root wrote stays: " << why_no_notice();
  ASSERT_NO_FATAL_FAILURE(enter(kOwner));  // a wrong password: a fresh notice
  ASSERT_EQ(guest().run("printf '\\033[5;1HAND ONCE MORE' > /dev/tty3").status, 0);
  usleep(200'000);
  ASSERT_NO_FATAL_FAILURE(enter(kOwner));
  EXPECT_TRUE(notice_shown(0, seconds(10))) << "the fresh notice left what root wrote: " << why_no_notice();
  const std::string half = kPassword.substr(0, 4);
  ASSERT_TRUE(guest().type(half));
  EXPECT_TRUE(notice_shown(half.size(), seconds(20))) << why_no_notice(half.size());
  ASSERT_EQ(guest().run("printf '\\033[1;1HOVER THE ENTRY' > /dev/tty0").status, 0);
  ASSERT_TRUE(guest().type(kPassword.substr(4)));
  EXPECT_TRUE(notice_shown(kPassword.size(), seconds(20))) << why_no_notice(kPassword.size());
  ASSERT_TRUE(guest().press({"ret"}));
  EXPECT_EQ(lock_status(), kExitSuccess) << said();
  expect_machine_given_back();
}

TEST_F(MachineLock, FiveWrongPasswordsSoundTheAlarmAndALockComesBack) {
  ASSERT_EQ(guest().run(kStartLock).status, 0);
  // Typed as soon as the lock's console is in front, before the first run has
  // drawn the notice: the first wrong password.
  ASSERT_TRUE(wait_until([&] { return guest().console_in_front() == kLockConsole; }, seconds(60))) << said();
  ASSERT_NO_FATAL_FAILURE(expect_typed_ahead_unseen("secret"));
  ASSERT_TRUE(guest().press({"ret"}));
  ASSERT_TRUE(notice_shown()) << why_no_notice() << "\n" << said();
  for (int attempt = 2; attempt <= 5; ++attempt) {
    SCOPED_TRACE(attempt);
    enter("wrong " + std::to_string(attempt));
    if (attempt < 5) {
      ASSERT_TRUE(notice_shown(0, seconds(30))) << why_no_notice();
    }
  }
  ASSERT_TRUE(wait_until(
      [&] {
        const auto screen = guest().screen(kLockConsole);
        return screen && is_alarm_end(*screen);
      },
      seconds(60)))
      << "no alarm's end on tty3; it shows " << shown(guest().screen(kLockConsole));
  // Keys typed while the alarm's tones still sound are that run's, and end
  // with it: the next run's are typed once it has ended.
  const int alarm_run = run_pid();
  ASSERT_NE(alarm_run, 0);
  ASSERT_TRUE(wait_until([&] { return run_pid() != alarm_run; }, seconds(30))) << "the alarm's run did not end";
  // Not the machine given back: a fresh lock, on the same console, still in
  // front; the start of the password, typed before it comes, is kept for it
  // and never shown.
  const std::string ahead = kPassword.substr(0, 4);
  ASSERT_NO_FATAL_FAILURE(expect_typed_ahead_unseen(ahead));
  EXPECT_EQ(guest().console_in_front(), kLockConsole);
  EXPECT_EQ(setting("/proc/sys/kernel/sysrq"), "0");

  // The alarm run's own recording, timed by its tone ticks: four beeps, then
  // the fifth's and the alarm's as one unbroken tone.
  const std::string recording_path = ::testing::TempDir() + "machine_alarm_run.wav";
  std::string why;
  ASSERT_TRUE(guest().fetch("/tmp/run.wav", recording_path, why)) << why;
  Recording recorded;
  ASSERT_TRUE(terminal::testing::read_wav(recording_path, recorded, why)) << why;
  const std::vector<Tone> tones = find_tones(recorded);
  ASSERT_EQ(tones.size(), 5u);
  for (int beep = 0; beep < 4; ++beep) EXPECT_NEAR(double(tones[beep].length), double(kBeepSamples), 1.0);
  EXPECT_NEAR(double(tones[4].length), double(kAlarmSamples), 1.0);

  ASSERT_TRUE(guest().type(kPassword.substr(ahead.size())));
  ASSERT_TRUE(notice_shown(kPassword.size(), seconds(20))) << why_no_notice(kPassword.size());
  ASSERT_TRUE(guest().press({"ret"}));
  EXPECT_EQ(lock_status(), kExitSuccess) << said();
  // The line after the unlock counts the alarm's run too.
  EXPECT_NE(said().find("sentrik: 5 wrong passwords and 1 alarm while locked, the first at "), std::string::npos)
      << said();
  expect_machine_given_back();

  // What the PC speaker itself sounded, as QEMU recorded it (only the time
  // it was on, so one tone from end to end).
  Recording heard;
  ASSERT_TRUE(terminal::testing::read_wav(guest().stop_for_recording(), heard, why)) << why;
  // At least the alarm's 12.6 s and the six beeps, though a stall may
  // lose a little.
  EXPECT_GT(terminal::testing::seconds(heard, heard.samples.size()), 12.0);
  EXPECT_NEAR(steady_pitch(heard), kSpeakerHz, kSpeakerHzTolerance);
}

TEST_F(MachineLock, AHangUpLeavesItLockedSigtermGivesItBackAndReleaseMendsAKilledGuard) {
  ASSERT_EQ(guest().run(kStartLock).status, 0);
  ASSERT_TRUE(notice_shown()) << why_no_notice() << "\n" << said();
  const std::string guard = std::to_string(guard_pid());
  ASSERT_EQ(guest().run("kill -HUP " + guard).status, 0);
  EXPECT_FALSE(wait_until([&] { return guest().run("cat /tmp/status").status == 0; }, seconds(3)))
      << "a hang-up ended it: " << said();
  EXPECT_EQ(guest().console_in_front(), kLockConsole);
  EXPECT_EQ(why_no_notice(), "");

  ASSERT_EQ(guest().run("kill -TERM " + guard).status, 0);
  EXPECT_EQ(lock_status(), kExitSignalBase + SIGTERM) << said();
  EXPECT_EQ(said(), "");
  expect_machine_given_back();

  // Locked again. The OOM killer (SysRq+F's, as when memory runs out) takes
  // the run, which comes back, never the guard.
  ASSERT_EQ(guest().run(kStartLock).status, 0);
  ASSERT_TRUE(notice_shown()) << why_no_notice() << "\n" << said();
  const int second_guard = guard_pid();
  const int run = run_pid();
  ASSERT_GT(run, 0) << run_output(kSentrikProcesses);
  EXPECT_EQ(setting("/proc/" + std::to_string(second_guard) + "/oom_score_adj"), "-1000");
  EXPECT_EQ(setting("/proc/" + std::to_string(run) + "/oom_score_adj"), "0");
  ASSERT_EQ(guest().run("echo f > /proc/sysrq-trigger").status, 0);
  EXPECT_TRUE(wait_until([&] { const int now = run_pid(); return now > 0 && now != run; }, seconds(30)))
      << run_output(kSentrikProcesses);
  EXPECT_EQ(guard_pid(), second_guard) << "the OOM killer took the guard";
  EXPECT_EQ(run_output("dmesg | grep -c 'Killed process " + std::to_string(run) + " (sentrik)'"), "1\n");
  ASSERT_TRUE(notice_shown()) << why_no_notice();

  // While the guard lives, --release is refused and changes nothing.
  const Ran refused = guest().run("sentrik --machine --release");
  EXPECT_EQ(refused.status, kExitRefused) << refused.output;
  EXPECT_NE(refused.output.find("sentrik: --release: sentrik --machine (pid " + std::to_string(second_guard) +
                                ") is running"),
            std::string::npos)
      << refused.output;
  expect_machine_held();

  // The guard killed outright gives nothing back: the machine stays held, no
  // other guard takes it over as it stands, and --release gives it back.
  ASSERT_EQ(guest().run("kill -KILL " + std::to_string(second_guard)).status, 0);
  ASSERT_TRUE(wait_until([&] { return sentrik_processes().empty(); }, seconds(30))) << run_output(kSentrikProcesses);
  expect_machine_held();
  const Ran another = guest().run("sentrik --machine < /dev/tty2 > /dev/tty2");
  EXPECT_EQ(another.status, kExitRefused) << another.output;
  EXPECT_NE(another.output.find("sentrik: a guard that was killed, sentrik --machine (pid " +
                                std::to_string(second_guard) + "), left the machine held"),
            std::string::npos)
      << another.output;
  const Ran released = guest().run("sentrik --machine --release");
  EXPECT_EQ(released.status, kExitSuccess) << released.output;
  EXPECT_EQ(released.output, "sentrik: gave back what sentrik --machine (pid " + std::to_string(second_guard) +
                                 ") had taken: the kernel's console log level (4), the SysRq setting (1), console "
                                 "switching, the console in front (/dev/tty2), the lock's console /dev/tty3\n");
  expect_machine_given_back();
  const Ran nothing = guest().run("sentrik --machine --release");
  EXPECT_EQ(nothing.status, kExitSuccess) << nothing.output;
  EXPECT_EQ(nothing.output, "sentrik: nothing to release: no guard of --machine left anything taken\n");
}

// A guard stopped (SIGSTOP, which it cannot ignore) holds the machine, even
// once the right password ended its run, until it is continued: then it
// gives all back.
TEST_F(MachineLock, AStoppedGuardHoldsTheMachineUntilItIsContinued) {
  ASSERT_EQ(guest().run(kStartLock).status, 0);
  ASSERT_TRUE(notice_shown()) << why_no_notice() << "\n" << said();
  const std::string guard = std::to_string(guard_pid());
  ASSERT_EQ(guest().run("kill -STOP " + guard).status, 0);
  enter(kPassword);
  EXPECT_FALSE(wait_until([&] { return guest().run("cat /tmp/status").status == 0; }, seconds(3)))
      << "the lock ended with its guard stopped: " << said();
  expect_machine_held();
  ASSERT_EQ(guest().run("kill -CONT " + guard).status, 0);
  EXPECT_EQ(lock_status(), kExitSuccess) << said();
  expect_machine_given_back();
}

TEST_F(MachineLock, DetachedItReturnsWhenLockedAndAKilledRunComesBackLocked) {
  const Ran detached =
      guest().run("setsid sentrik --machine --detach < /dev/tty2 > /dev/tty2 2> /tmp/said", seconds(60));
  ASSERT_TRUE(detached.answered);
  ASSERT_EQ(detached.status, kExitSuccess) << said();
  EXPECT_EQ(guest().console_in_front(), kLockConsole) << "returned before the machine was locked";
  ASSERT_TRUE(notice_shown()) << why_no_notice();

  const int first_run = run_pid();
  ASSERT_GT(first_run, 0) << run_output(kSentrikProcesses);

  // Half an entry typed, then the run killed outright: the fresh run's
  // cursor is back at the start of the entry.
  ASSERT_TRUE(guest().type("half"));
  ASSERT_TRUE(notice_shown(4, seconds(20))) << why_no_notice(4);
  ASSERT_EQ(guest().run("kill -9 " + std::to_string(first_run)).status, 0);
  ASSERT_TRUE(wait_until([&] { const int run = run_pid(); return run > 0 && run != first_run; }, seconds(30)));
  ASSERT_TRUE(notice_shown()) << why_no_notice();
  expect_switching_forbidden();
  EXPECT_EQ(setting("/proc/sys/kernel/sysrq"), "0");

  enter(kPassword);
  EXPECT_TRUE(wait_until([&] { return sentrik_processes().empty(); }, seconds(60))) << run_output(kSentrikProcesses);
  EXPECT_EQ(said(), "");
  expect_machine_given_back();
}

// The follower of logind, with the tests' private bus as the system bus and
// the stand-in for logind on it; the stand-in reads its commands from a FIFO
// that a sleeping writer keeps open, and answers each in /tmp/logind.out.
TEST_F(MachineLock, FollowingLogindLocksOnItsLockForSeat0AndOnlyThePasswordUnlocks) {
  ASSERT_EQ(guest().run("mkdir -p /run/dbus && dbus-daemon --config-file=/etc/private_bus.conf --fork --nopidfile")
                .status,
            0);
  ASSERT_EQ(guest().run("mkfifo /tmp/logind.in; " + in_background("sleep 2147483647 > /tmp/logind.in") + "; " +
                        in_background("logind_stand_in c1=seat0 c2=seat1 < /tmp/logind.in > /tmp/logind.out") +
                        "; until grep -q ready /tmp/logind.out 2>/dev/null; do usleep 50000; done")
                .status,
            0);
  ASSERT_EQ(guest().run("rm -f /tmp/follower.status; " +
                        in_background("setsid sentrik --machine --follow-logind 2> /tmp/follower.log;"
                                      " echo $? > /tmp/follower.status"))
                .status,
            0);
  const auto follower_said = [&](const std::string& part) {
    return wait_until([&] { return run_output("cat /tmp/follower.log").find(part) != std::string::npos; },
                      seconds(30));
  };
  ASSERT_TRUE(follower_said("sentrik: --follow-logind: following logind (:")) << run_output("cat /tmp/follower.log");
  int answered = 0;
  // A command of the stand-in's, done: the bus has routed what it sent.
  const auto logind = [&](const std::string& command) {
    ++answered;
    return guest().run("echo '" + command + "' > /tmp/logind.in; until [ $(grep -c '^ok' /tmp/logind.out) -ge " +
                       std::to_string(answered) + " ]; do usleep 50000; done", seconds(30))
               .status == 0;
  };
  // Whatever came before has been heard once the follower has ignored this.
  int barriers = 0;
  const auto heard_all = [&] {
    ++barriers;
    return logind("lock c2") &&
           wait_until([&] { return run_output("grep -c 'Lock for session c2' /tmp/follower.log") ==
                                   std::to_string(barriers) + "\n"; },
                      seconds(30));
  };
  const auto follower_log = [&] { return run_output("cat /tmp/follower.log"); };

  // Another seat's Lock, and a Lock that is not logind's, leave it as it is.
  ASSERT_TRUE(logind("forge c1"));
  ASSERT_TRUE(heard_all()) << follower_log();
  EXPECT_NE(follower_log().find("ignored a Lock for session c1 from :"), std::string::npos) << follower_log();
  EXPECT_EQ(guest().console_in_front(), kUserConsole);
  EXPECT_EQ(sentrik_processes().size(), 1u) << "more than the follower: " << run_output(kSentrikProcesses);

  // logind's Lock for seat0 locks the machine as --machine --detach does.
  ASSERT_TRUE(logind("lock c1"));
  ASSERT_TRUE(notice_shown()) << why_no_notice() << "\n" << follower_log();
  ASSERT_TRUE(follower_said("sentrik: --follow-logind: the machine is locked")) << follower_log();
  expect_machine_held();
  const std::vector<std::pair<int, int>> locked = sentrik_processes();

  // A second Lock starts no second lock, and Unlock unlocks nothing.
  ASSERT_TRUE(logind("lock c1"));
  ASSERT_TRUE(follower_said("sentrik: the machine is locked already, by sentrik --machine (pid ")) << follower_log();
  ASSERT_TRUE(wait_until([&] {
    return run_output("grep -cx 'sentrik: --follow-logind: the machine is locked' /tmp/follower.log") == "2\n";
  }, seconds(10))) << follower_log();
  ASSERT_TRUE(logind("unlock c1"));
  ASSERT_TRUE(heard_all()) << follower_log();
  EXPECT_EQ(sentrik_processes(), locked) << run_output(kSentrikProcesses);
  expect_machine_held();
  EXPECT_EQ(why_no_notice(), "");

  // The password gives the machine back; the follower goes on, and locks again.
  enter(kPassword);
  ASSERT_TRUE(wait_until([&] { return guest().console_in_front() == kUserConsole; }, seconds(60)));
  EXPECT_EQ(setting("/proc/sys/kernel/sysrq"), kSysRqFound);
  ASSERT_TRUE(wait_until([&] { return sentrik_processes().size() == 1; }, seconds(30)))
      << run_output(kSentrikProcesses);
  ASSERT_TRUE(logind("lock c1"));
  ASSERT_TRUE(notice_shown()) << why_no_notice() << "\n" << follower_log();

  // The bus gone, the follower ends with 3 and says why; the lock holds.
  ASSERT_EQ(guest().run("kill $(pidof dbus-daemon)").status, 0);
  ASSERT_TRUE(wait_until([&] { return guest().run("cat /tmp/follower.status").status == 0; }, seconds(30)))
      << follower_log();
  EXPECT_EQ(run_output("cat /tmp/follower.status"), "3\n");
  EXPECT_NE(follower_log().find("sentrik: --follow-logind: lost the system bus: "), std::string::npos)
      << follower_log();
  expect_machine_held();
  EXPECT_EQ(why_no_notice(), "");
  enter(kPassword);
  EXPECT_TRUE(wait_until([&] { return sentrik_processes().empty(); }, seconds(60))) << run_output(kSentrikProcesses);
  expect_machine_given_back();
}

// A kernel booted with sysrq_always_enabled keeps SysRq on whatever the
// guard writes.
class MachineLockWithSysRqAlwaysOn : public MachineLock {
 protected:
  std::string kernel_arguments() const override { return "sysrq_always_enabled"; }
};

TEST_F(MachineLockWithSysRqAlwaysOn, SaysSoAndSysRqEEndsOnlyTheRun) {
  ASSERT_EQ(guest().run("syslogd -O /tmp/syslog").status, 0);
  ASSERT_EQ(guest().run(kStartLock).status, 0);
  ASSERT_TRUE(notice_shown()) << why_no_notice() << "\n" << said();
  EXPECT_EQ(setting("/proc/sys/kernel/sysrq"), "1");
  const std::string warning = "SysRq stays on (/proc/sys/kernel/sysrq reads 1 after 0 was written: the kernel was "
                              "booted with sysrq_always_enabled)";
  EXPECT_NE(said().find("sentrik: " + warning), std::string::npos) << said();
  EXPECT_NE(run_output("cat /tmp/syslog").find("sentrik[" + std::to_string(guard_pid()) +
                                               "]: the machine lock on tty3: " + warning),
            std::string::npos)
      << run_output("cat /tmp/syslog");

  // SysRq+E's SIGTERM, sent by the kernel to every process, ends the run,
  // which comes back, and leaves the guard holding the machine.
  const int guard = guard_pid();
  const int run = run_pid();
  ASSERT_TRUE(guest().press({"alt", "sysrq", "e"}));
  EXPECT_TRUE(wait_until([&] { const int now = run_pid(); return now > 0 && now != run; }, seconds(30)))
      << run_output(kSentrikProcesses) << said();
  EXPECT_EQ(guard_pid(), guard);
  EXPECT_NE(guest().run("cat /tmp/status").status, 0) << "SysRq+E ended it: " << said();
  ASSERT_TRUE(notice_shown()) << why_no_notice();
  expect_machine_held("1");

  enter(kPassword);
  EXPECT_EQ(lock_status(), kExitSuccess) << said();
  expect_machine_given_back();
}

}  // namespace
}  // namespace sentrik::host::testing
