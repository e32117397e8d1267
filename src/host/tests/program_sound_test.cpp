// The program's sound from start to exit, through a pseudo-terminal: heard
// through ALSA (the file plugin; no sound card is needed) and recorded with
// --sound-file at once.
#include <glob.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/process/refusal.h"
#include "host/tests/lock_sounds.h"
#include "host/tests/program_run.h"
#include "terminal/sound/monotonic_clock.h"
#include "terminal/sound/tests/alsa_home.h"
#include "terminal/sound/tests/wav_measure.h"

namespace sentrik::host {
namespace {

using terminal::monotonic_ns;
using terminal::testing::AlsaHome;
using terminal::testing::find_tones;
using terminal::testing::Recording;
using terminal::testing::Tone;
using testing::kAlarmSamples;
using testing::kBeepSamples;
using testing::ProgramRun;

constexpr const char* kPassword = "right one";

class ProgramSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testing::run_with_input({program_, "--config", config_, "--set-password"},
                                      std::string(kPassword) + "\n"),
              0);
  }
  void TearDown() override {
    unlink(config_.c_str());
    unlink(recording_.c_str());
  }

  std::unique_ptr<ProgramRun> start(const std::string& mode, const std::string& more = "") {
    std::vector<std::string> command{program_, "--config", config_, "--sound", mode, "--sound-file",
                                     recording_};
    if (!more.empty()) command.push_back(more);
    auto run = std::make_unique<ProgramRun>(command, std::vector<std::string>{});
    run->settle(300);
    return run;
  }
  // Types a password and Enter; returns the clock time of the Enter.
  static int64_t enter(ProgramRun& run, const std::string& password) {
    run.type(password);
    const int64_t at = monotonic_ns();
    run.type("\r");
    return at;
  }
  static Recording read(const std::string& path) {
    Recording recording;
    std::string why_not;
    EXPECT_TRUE(terminal::testing::read_wav(path, recording, why_not)) << why_not;
    return recording;
  }

  AlsaHome home_{AlsaHome::Device::kFilePlugin};
  std::string program_ = SENTRIK_PROGRAM;
  std::string config_ = home_.out() + ".conf";
  std::string recording_ = home_.out() + ".rec.wav";
};

TEST_F(ProgramSoundTest, AMatchSoundsOneBeepAndExitsOnlyAfterIt) {
  auto run = start("alsa");
  const int64_t entered = enter(*run, kPassword);
  int64_t ended = 0;
  ASSERT_EQ(run->wait_for_exit(ended), kExitSuccess) << run->output();
  // The checking of the password comes before the beep, so the run lasts at
  // least the whole beep after Enter.
  EXPECT_GE((ended - entered) / 1e9, 0.2472);

  const std::vector<Tone> recorded = find_tones(read(recording_));
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].length, kBeepSamples);
  EXPECT_NEAR(recorded[0].hz, 799.7, 0.1);

  // Cut short by an early exit, the heard tone would end with the stream.
  const Recording heard = read(home_.out());
  const std::vector<Tone> heard_tones = find_tones(heard);
  ASSERT_EQ(heard_tones.size(), 1u);
  EXPECT_NEAR(terminal::testing::seconds(heard, heard_tones[0].length), 0.2472, 0.002);
  EXPECT_NEAR(double(heard_tones[0].length), double(kBeepSamples), 1.0);  // timed by ticks
  EXPECT_LT(heard_tones[0].start + heard_tones[0].length, heard.samples.size());
}

TEST_F(ProgramSoundTest, FiveWrongPasswordsEndInOneUnbrokenAlarmTone) {
  auto run = start("alsa");
  int64_t fifth = 0;
  for (int attempt = 1; attempt <= 5; ++attempt) {
    fifth = enter(*run, "wrong " + std::to_string(attempt));
    if (attempt < 5) usleep(600'000);  // the beep ends before the next try
  }
  int64_t ended = 0;
  ASSERT_EQ(run->wait_for_exit(ended), kExitAlarm) << run->output();
  EXPECT_GE((ended - fifth) / 1e9, 12.605);

  const Recording recorded = read(recording_);
  const std::vector<Tone> recorded_tones = find_tones(recorded);
  ASSERT_EQ(recorded_tones.size(), 5u) << "a silent sample inside the alarm";
  for (int beep = 0; beep < 4; ++beep) {
    EXPECT_NEAR(double(recorded_tones[beep].length), double(kBeepSamples), 1.0);
  }
  // The fraction carried over from the beeps before may make one sample.
  EXPECT_NEAR(double(recorded_tones[4].length), double(kAlarmSamples), 1.0);
  EXPECT_NEAR(terminal::testing::seconds(recorded, recorded_tones[4].length), 12.607, 0.002);
  EXPECT_NEAR(recorded_tones[4].hz, 799.7, 0.05);

  const Recording heard = read(home_.out());
  const std::vector<Tone> heard_tones = find_tones(heard);
  ASSERT_EQ(heard_tones.size(), 5u) << "a silent sample inside the alarm";
  EXPECT_NEAR(terminal::testing::seconds(heard, heard_tones[4].length), 12.607, 0.002);
  EXPECT_NEAR(double(heard_tones[4].length), double(kAlarmSamples), 1.0);
  EXPECT_NEAR(heard_tones[4].hz, 799.7, 0.05);
}

TEST_F(ProgramSoundTest, SigtermCutsTheBeepShortAndLeavesAWholeRecording) {
  auto run = start("alsa");
  enter(*run, "wrong");
  // The beep starts when the silence before it, at least the 300 ms the
  // screen took to settle, is written to the recording at once.
  // The recording grows under a temporary name beside its own.
  constexpr off_t kSilenceBytes = 2 * 48000 * 300 / 1000;
  const int64_t give_up = monotonic_ns() + 5'000'000'000;
  for (;;) {
    glob_t growing{};
    struct stat file{};
    const bool started = glob((recording_ + ".??????").c_str(), 0, nullptr, &growing) == 0 &&
                         stat(growing.gl_pathv[0], &file) == 0 && file.st_size >= kSilenceBytes;
    globfree(&growing);
    if (started) break;
    ASSERT_LT(monotonic_ns(), give_up) << "the beep never started";
    usleep(2000);
  }
  usleep(50'000);
  run->send_signal(SIGTERM);
  int64_t ended = 0;
  ASSERT_EQ(run->wait_for_exit(ended), 128 + SIGTERM) << run->output();

  const std::vector<Tone> recorded = find_tones(read(recording_));
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_GT(recorded[0].length, 0u);
  EXPECT_LT(recorded[0].length, kBeepSamples);
  const Recording heard = read(home_.out());
  ASSERT_LE(find_tones(heard).size(), 1u);
}

TEST_F(ProgramSoundTest, AutoOnAPseudoTerminalTellsOfTheConsoleAndTakesAlsa) {
  auto run = start("auto", "--verbose");
  enter(*run, kPassword);
  int64_t ended = 0;
  ASSERT_EQ(run->wait_for_exit(ended), kExitSuccess) << run->output();
  EXPECT_NE(run->output().find("console speaker unavailable: the terminal is not a Linux virtual "
                               "console"),
            std::string::npos)
      << run->output();
  EXPECT_EQ(find_tones(read(home_.out())).size(), 1u);
}

TEST_F(ProgramSoundTest, AutoFallsBackQuietlyWithoutVerbose) {
  AlsaHome no_card(AlsaHome::Device::kMissingCard);
  auto run = start("auto");
  enter(*run, kPassword);
  int64_t ended = 0;
  ASSERT_EQ(run->wait_for_exit(ended), kExitSuccess) << run->output();
  EXPECT_EQ(run->output().find("unavailable"), std::string::npos) << run->output();
}

TEST_F(ProgramSoundTest, AlsaAskedForWithoutADeviceRefusesTheStart) {
  AlsaHome no_card(AlsaHome::Device::kMissingCard);
  auto run = start("alsa");
  int64_t ended = 0;
  ASSERT_EQ(run->wait_for_exit(ended), kExitRefused) << run->output();
  EXPECT_NE(run->output().find("--sound alsa: cannot open the default ALSA device: "),
            std::string::npos)
      << run->output();
  EXPECT_NE(access(recording_.c_str(), F_OK), 0) << "a refused start made the recording";
}

}  // namespace
}  // namespace sentrik::host
