// Sentrik and vlock (-c, this terminal) side by side, each run RUNS times in
// an 80 x 25 pseudo-terminal as a person would use it, with medians and
// spread: start-up to the first screen and the CPU time it took, memory,
// threads and libraries at the prompt, CPU time and wake-ups over 10 s idle
// at the prompt, and the bytes written for the first screen (against the
// characters of text it shows), for one key typed, for one wrong password
// and for the whole alarm; the wake-ups of the lock's threads while the
// alarm's tones sound; and the real time from the fifth wrong password to
// exit against the tone's 12.607 s. With BEFORE, an earlier build of Sentrik
// runs beside them, round by round, so that before and after come from one
// run.
// Usage: lockers SENTRIK [RUNS] [IDLE_SECONDS] [BEFORE]   (vlock from /usr/bin/vlock)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/tests/timed_run.h"
#include "proc_stats.h"
#include "terminal/sound/monotonic_clock.h"

namespace sentrik::bench {
namespace {

using host::testing::TimedRun;
constexpr auto now_ns = terminal::monotonic_ns;

constexpr const char* kVlock = "/usr/bin/vlock";
constexpr int kQuietMs = 300;  // an answer is over once the program is quiet this long
constexpr int kKeys = 8;       // typed one at a time
// The alarm's tones sound for 12.6 s from its first screen; its wake-ups are
// counted over the first 12 s of them, so that the program's end is not.
constexpr int kAlarmWatchMs = 12'000;

// The characters of text among the bytes: escape sequences and other
// control bytes removed, each UTF-8 character counted once.
size_t text_characters(const std::string& bytes) {
  size_t count = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B) {
      if (i + 1 < bytes.size() && (bytes[i + 1] == '[' || bytes[i + 1] == ']')) {
        const bool osc = bytes[i + 1] == ']';
        for (i += 2; i < bytes.size(); ++i) {
          const unsigned char b = static_cast<unsigned char>(bytes[i]);
          if (osc ? b == 0x07 : (b >= 0x40 && b <= 0x7E)) break;
        }
      } else if (i + 1 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == ')')) {
        i += 2;
      } else {
        ++i;
      }
    } else if (c >= 0x20 && c != 0x7F && (c & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

// Each figure's values over the runs.
class Figures {
 public:
  void add(const std::string& name, double value) { values_[name].push_back(value); }
  std::string summary(const std::string& name, const char* format) const {
    auto found = values_.find(name);
    if (found == values_.end()) return "-";
    std::vector<double> v = found->second;
    std::sort(v.begin(), v.end());
    const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    char text[128], low[32], high[32], middle[32];
    std::snprintf(middle, sizeof middle, format, median);
    std::snprintf(low, sizeof low, format, v.front());
    std::snprintf(high, sizeof high, format, v.back());
    if (v.front() == v.back()) {
      std::snprintf(text, sizeof text, "%s", middle);
    } else {
      std::snprintf(text, sizeof text, "%s (%s-%s)", middle, low, high);
    }
    return text;
  }

 private:
  std::map<std::string, std::vector<double>> values_;
};

void at_the_prompt(TimedRun& run, Figures& f, int idle_seconds) {
  const Memory memory = memory_of(run.pid());
  f.add("peak_kib", double(memory.peak_kib));
  f.add("resident_kib", double(memory.resident_kib));
  f.add("private_kib", double(memory.private_kib));
  f.add("threads", double(memory.threads));
  f.add("libraries", double(libraries_of(run.pid())));
  usleep(200'000);
  const Activity before = activity_of(run.pid());
  const int64_t from = now_ns();
  sleep(static_cast<unsigned>(idle_seconds));
  const Activity after = activity_of(run.pid());
  const double seconds = double(now_ns() - from) / 1e9;
  f.add("idle_cpu_ms", double(after.cpu_ns - before.cpu_ns) / 1e6 * idle_seconds / seconds);
  f.add("idle_wakeups", double(after.wakeups + after.forced - before.wakeups - before.forced));
}

// Read once the screen has been quiet for kQuietMs: the CPU time of those
// idle milliseconds is none.
void first_screen(TimedRun& run, TimedRun::Burst& screen, Figures& f) {
  f.add("startup_ms", double(screen.last_ns - run.started_ns()) / 1e6);
  f.add("startup_cpu_ms", double(activity_of(run.pid()).cpu_ns) / 1e6);
  f.add("screen_bytes", double(screen.bytes.size()));
  f.add("screen_text", double(text_characters(screen.bytes)));
  f.add("screen_ratio", double(screen.bytes.size()) / double(text_characters(screen.bytes)));
  const long writes = writes_of(run.pid());
  if (writes >= 0) f.add("screen_writes", double(writes));
}

void keys(TimedRun& run, Figures& f) {
  size_t bytes = 0;
  for (int i = 0; i < kKeys; ++i) {
    run.type("x");
    bytes += run.read_burst(100, 200).bytes.size();
  }
  f.add("key_bytes", double(bytes) / kKeys);
}

void sentrik_run(const std::string& program, const std::string& config, int idle_seconds, Figures& f) {
  TimedRun run({program, "--config", config, "--sound", "off"});
  TimedRun::Burst screen = run.read_burst(kQuietMs);
  first_screen(run, screen, f);
  at_the_prompt(run, f, idle_seconds);
  keys(run, f);
  const int64_t entered = now_ns();
  run.type("\r");
  const TimedRun::Burst wrong = run.read_burst(kQuietMs);
  f.add("wrong_bytes", double(wrong.bytes.size()));
  f.add("wrong_ms", double(wrong.last_ns - entered) / 1e6);
  for (int attempt = 2; attempt <= 5; ++attempt) {
    usleep(300'000);  // the last beep is over
    run.type("wrong");
    run.read_burst(50, 200);
    const int64_t fifth = now_ns();
    run.type("\r");
    if (attempt < 5) {
      run.read_burst(kQuietMs);
      continue;
    }
    // From the alarm's first screen on, the tones sound.
    const TimedRun::Burst shown = run.read_until("INTRUDER!", 0, 10'000);
    const Activity woken_before = activity_of(run.pid());
    const int64_t watched_from = now_ns();
    const TimedRun::Burst sounding = run.read_for(kAlarmWatchMs);
    const Activity woken_after = activity_of(run.pid());
    const double watched_s = double(now_ns() - watched_from) / 1e9;
    int64_t ended = 0;
    int status = 0;
    const TimedRun::Burst rest = run.read_to_exit(ended, status);
    if (status != 1) std::fprintf(stderr, "sentrik: the alarm ended with status %d\n", status);
    f.add("alarm_bytes", double(shown.bytes.size() + sounding.bytes.size() + rest.bytes.size()));
    f.add("alarm_s", double(ended - fifth) / 1e9);
    f.add("alarm_wakeups", double(woken_after.wakeups + woken_after.forced - woken_before.wakeups -
                                  woken_before.forced) / watched_s);
    // The alarm starts once the check has said no; from its first screen on
    // it is the tones' 12.6054 s and whatever the end adds.
    const int64_t shown_ns = shown.time_of("INTRUDER!");
    if (shown_ns != 0) {
      f.add("alarm_shown_ms", double(shown_ns - fifth) / 1e6);
      f.add("alarm_tail_s", double(ended - shown_ns) / 1e9);
    }
  }
}

void vlock_run(int idle_seconds, Figures& f) {
  TimedRun run({kVlock, "-c"});
  TimedRun::Burst screen = run.read_burst(kQuietMs);
  first_screen(run, screen, f);
  run.type("\r");  // its password prompt comes after Enter
  run.read_until("Password: ", kQuietMs, 5000);
  at_the_prompt(run, f, idle_seconds);
  keys(run, f);
  const int64_t entered = now_ns();
  run.type("\r");
  // The answer ends with its first screen again.
  const TimedRun::Burst wrong = run.read_until("Please press", kQuietMs, 10'000);
  f.add("wrong_bytes", double(wrong.bytes.size()));
  f.add("wrong_ms", double(wrong.last_ns - entered) / 1e6);
}

std::string set_up_sentrik(const std::string& program) {
  char dir[] = "/tmp/sentrik-lockers.XXXXXX";
  if (mkdtemp(dir) == nullptr) return "";
  const std::string config = std::string(dir) + "/sentrik.conf";
  const std::string set = "'" + program + "' --config '" + config + "' ";
  std::FILE* pipe = popen((set + "--set-password >/dev/null 2>&1").c_str(), "w");
  if (pipe == nullptr) return "";
  std::fprintf(pipe, "right one\n");
  if (pclose(pipe) != 0) return "";
  if (std::system((set + "--set-owner 'A. Owner' >/dev/null 2>&1").c_str()) != 0) return "";
  return config;
}

struct Row {
  const char* what;
  const char* name;
  const char* format;
  const char* goal;
};

const Row kRows[] = {
    {"start-up to the first screen, ms", "startup_ms", "%.1f", "vlock's"},
    {"CPU time to the first screen, ms", "startup_cpu_ms", "%.1f", "-"},
    {"peak memory at the prompt (VmHWM), KiB", "peak_kib", "%.0f", "-"},
    {"resident at the prompt (VmRSS), KiB", "resident_kib", "%.0f", "1.5 x vlock's"},
    {"of it private (RssAnon), KiB", "private_kib", "%.0f", "-"},
    {"threads at the prompt", "threads", "%.0f", "-"},
    {"libraries at the prompt", "libraries", "%.0f", "-"},
    {"CPU time idle at the prompt, ms in 10 s", "idle_cpu_ms", "%.2f", "-"},
    {"wake-ups idle at the prompt, in 10 s", "idle_wakeups", "%.0f", "0"},
    {"first screen: bytes written", "screen_bytes", "%.0f", "-"},
    {"first screen: characters of text", "screen_text", "%.0f", "-"},
    {"first screen: bytes per character", "screen_ratio", "%.2f", "1.5"},
    {"first screen: write calls, start included", "screen_writes", "%.0f", "-"},
    {"one key typed: bytes", "key_bytes", "%.1f", "1-4"},
    {"one wrong password: bytes", "wrong_bytes", "%.0f", "-"},
    {"one wrong password: ms to the next prompt", "wrong_ms", "%.0f", "-"},
    {"the whole alarm: bytes", "alarm_bytes", "%.0f", "-"},
    {"wake-ups while the alarm sounds, a second", "alarm_wakeups", "%.1f", "8"},
    {"fifth wrong password to exit, s", "alarm_s", "%.3f", "12.607 + the check"},
    {"of it, to the alarm's first screen (the check), ms", "alarm_shown_ms", "%.1f", "-"},
    {"of it, the alarm's first screen to exit, s", "alarm_tail_s", "%.4f", "12.6054"},
};

}  // namespace
}  // namespace sentrik::bench

int main(int argc, char** argv) {
  using namespace sentrik::bench;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SENTRIK [RUNS] [IDLE_SECONDS] [BEFORE]\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const int idle_seconds = argc > 3 ? std::atoi(argv[3]) : 10;
  const std::string before = argc > 4 ? argv[4] : "";
  const std::string config = set_up_sentrik(program);
  if (config.empty()) {
    std::fprintf(stderr, "cannot set a password with %s\n", program.c_str());
    return 1;
  }
  const bool have_vlock = access(kVlock, X_OK) == 0;
  if (!have_vlock) std::fprintf(stderr, "no %s (apt install vlock): its column stays empty\n", kVlock);

  Figures earlier, sentrik, vlock;
  for (int run = 0; run < runs; ++run) {
    std::fprintf(stderr, "run %d of %d\n", run + 1, runs);
    if (!before.empty()) sentrik_run(before, config, idle_seconds, earlier);
    sentrik_run(program, config, idle_seconds, sentrik);
    if (have_vlock) vlock_run(idle_seconds, vlock);
  }
  if (before.empty()) {
    std::printf("| %d runs, median (least-most) | sentrik | vlock -c | goal |\n|---|---|---|---|\n", runs);
  } else {
    std::printf("| %d runs, median (least-most) | sentrik before | sentrik | vlock -c | goal |\n"
                "|---|---|---|---|---|\n", runs);
  }
  for (const Row& row : kRows) {
    std::printf("| %s |", row.what);
    if (!before.empty()) std::printf(" %s |", earlier.summary(row.name, row.format).c_str());
    std::printf(" %s | %s | %s |\n", sentrik.summary(row.name, row.format).c_str(),
                vlock.summary(row.name, row.format).c_str(), row.goal);
  }
  const std::string dir = config.substr(0, config.rfind('/'));
  unlink(config.c_str());
  rmdir(dir.c_str());
  return 0;
}
