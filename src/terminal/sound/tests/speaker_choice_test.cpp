// --sound and --sound-file: auto falls through console, ALSA and the bell,
// telling once of each backend it passes over; a backend asked for by name
// that is not there refuses the start.
#include "terminal/sound/speaker_choice.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <vector>

#include "terminal/sound/alsa_speaker.h"
#include "terminal/sound/speaker_fanout.h"
#include "terminal/sound/tests/alsa_home.h"
#include "terminal/silent_output.h"
#include "terminal/sound/tests/temp_dir.h"

namespace sentrik::terminal {
namespace {

using testing::AlsaHome;

// The whole line as open_heard reports it: its own prefix, then the reason from ConsoleSpeaker,
// which ends in the C library's text for ENOTTY.
constexpr const char* kNotAConsole =
    "console speaker unavailable: the terminal is not a Linux virtual console (VT_GETSTATE: "
    "Inappropriate ioctl for device)";

// Each test gets a fresh pseudo-terminal, which the console backend refuses even on a machine that
// has a virtual console. What is left to vary is ALSA, and AlsaHome sets that.
class SoundChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&leader_, &tty_, nullptr, nullptr, nullptr), 0);
  }
  void TearDown() override {
    close(tty_);
    close(leader_);
  }
  // Returns null when the start is refused. refusal_ and bell_ describe the latest call only,
  // while reports_ gathers the lines of every call in the test.
  std::unique_ptr<SpeakerOutput> open(SoundMode mode, const std::string& sound_file = "") {
    auto sound = open_sound(mode, tty_, sound_file,
                            [this](const std::string& line) { reports_.push_back(line); });
    refusal_ = sound.why();
    bell_ = sound && sound->bell;
    return sound ? std::move(sound->output) : nullptr;
  }

  int leader_ = -1, tty_ = -1;
  std::vector<std::string> reports_;
  bool bell_ = false;  // the terminal's bell rings for the tones
  std::string refusal_;
};

TEST(SoundMode, ParsesTheFiveWordsAndNothingElse) {
  const struct {
    const char* word;
    bool known;
    SoundMode mode;
  } cases[] = {{"auto", true, SoundMode::kAuto},   {"console", true, SoundMode::kConsole},
               {"alsa", true, SoundMode::kAlsa},   {"bell", true, SoundMode::kBell},
               {"off", true, SoundMode::kOff},     {"ALSA", false, SoundMode::kAuto},
               {"", false, SoundMode::kAuto},      {"offf", false, SoundMode::kAuto}};
  for (const auto& c : cases) {
    // Set afresh for each word, so the refused rows, which expect kAuto, also show that a failed
    // parse writes no other mode.
    SoundMode mode = SoundMode::kAuto;
    EXPECT_EQ(parse_sound_mode(c.word, mode), c.known) << c.word;
    EXPECT_EQ(mode, c.mode) << c.word;
  }
}

TEST_F(SoundChoiceTest, AutoOnAPseudoTerminalTakesAlsaWhenTheDefaultDeviceOpens) {
  AlsaHome home(AlsaHome::Device::kFilePlugin);
  auto output = open(SoundMode::kAuto);
  // A refused start fails here too, since a dynamic_cast of null gives null.
  EXPECT_NE(dynamic_cast<AlsaSpeaker*>(output.get()), nullptr);
  // One line exactly: the console was passed over, and ALSA, having opened, adds none.
  EXPECT_EQ(reports_, std::vector<std::string>{kNotAConsole});
  EXPECT_FALSE(bell_);
  output->finish();
}

TEST_F(SoundChoiceTest, AutoFallsThroughToTheBellTellingOfEachBackendOnce) {
  AlsaHome home(AlsaHome::Device::kMissingCard);
  auto output = open(SoundMode::kAuto);
  EXPECT_NE(dynamic_cast<SilentOutput*>(output.get()), nullptr);
  EXPECT_TRUE(bell_);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[0], kNotAConsole);
  // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
  // rest of the reason to the ALSA library.
  EXPECT_EQ(reports_[1].rfind("ALSA unavailable: cannot open the default ALSA device: ", 0), 0u)
      << reports_[1];
  // Ending at the bell is a success, so there is no reason to give.
  EXPECT_EQ(refusal_, "");
}

TEST_F(SoundChoiceTest, ABackendAskedForByNameThatIsMissingRefusesTheStart) {
  AlsaHome home(AlsaHome::Device::kMissingCard);
  EXPECT_EQ(open(SoundMode::kConsole), nullptr);
  EXPECT_EQ(refusal_,
            "--sound console: the terminal is not a Linux virtual console (VT_GETSTATE: "
            "Inappropriate ioctl for device)");
  EXPECT_EQ(open(SoundMode::kAlsa), nullptr);
  EXPECT_EQ(refusal_.rfind("--sound alsa: cannot open the default ALSA device: ", 0), 0u)
      << refusal_;
  // Holds for both calls above: the reason for a named backend comes back as the error and is
  // never sent to the report callback.
  EXPECT_TRUE(reports_.empty());
  EXPECT_FALSE(bell_);
}

TEST_F(SoundChoiceTest, TheRecordingRunsBesideTheOutputHeard) {
  const std::string dir = testing::make_temp_dir("sentrik-choice");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/rec.wav";
  // kOff needs no device, so the fanout can only come from the recording asked for.
  auto output = open(SoundMode::kOff, path);
  EXPECT_NE(dynamic_cast<SpeakerFanout*>(output.get()), nullptr);
  EXPECT_FALSE(bell_);
  output->finish();
  EXPECT_EQ(access(path.c_str(), R_OK), 0);
  unlink(path.c_str());

  // The bell cannot be refused, so the error must be the recorder's, whose folder does not exist.
  // The start is refused although the heard output was already open.
  EXPECT_EQ(open(SoundMode::kBell, dir + "/no-such-dir/rec.wav"), nullptr);
  EXPECT_EQ(refusal_, "--sound-file: cannot create " + dir +
                          "/no-such-dir/rec.wav: No such file or directory");
  // rmdir removes only an empty folder, so the recording is unlinked first.
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace sentrik::terminal
