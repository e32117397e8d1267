// The core's tone player in real time, heard through ALSA (the file plugin)
// and recorded beside it: one beep, and 51 beeps queued as fast as the queue
// takes them, which must sound as one unbroken tone.
#include <gtest/gtest.h>

#include "console/speaker_tone.h"
#include "terminal/sound/alsa_speaker.h"
#include "terminal/sound/speaker_fanout.h"
#include "terminal/sound/tests/alsa_home.h"
#include "terminal/sound/tests/real_time_pc.h"
#include "terminal/sound/tests/wav_measure.h"
#include "terminal/sound/wav_recorder.h"

namespace sentrik::terminal {
namespace {

using testing::find_tones;
using testing::Recording;
using testing::Tone;

class TonePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto alsa = AlsaSpeaker::open();
    ASSERT_TRUE(alsa) << alsa.why();
    auto recorder = WavRecorder::create(recording_path_);
    ASSERT_TRUE(recorder) << recorder.why();
    output_ = std::make_unique<SpeakerFanout>(std::move(*recorder), std::move(*alsa));
  }
  void TearDown() override { unlink(recording_path_.c_str()); }

  // Plays `beeps` beeps as the lock's end of run does: queued, waited for,
  // then the speaker and the tick given back and the output finished.
  void play(int beeps) {
    testing::RealTimePc pc(*output_);
    SpeakerTone tone(pc);
    tone.install();
    for (int i = 0; i < beeps; ++i) tone.beep();
    tone.wait_for_silence();
    tone.remove();
    output_->finish();
  }
  static Recording read(const std::string& path) {
    Recording recording;
    std::string why_not;
    EXPECT_TRUE(testing::read_wav(path, recording, why_not)) << why_not;
    return recording;
  }

  testing::AlsaHome home_{testing::AlsaHome::Device::kFilePlugin};
  std::string recording_path_ = home_.out() + ".rec.wav";
  std::unique_ptr<SpeakerOutput> output_;
};

TEST_F(TonePlayerTest, OneBeepIsAQuarterSecondOf800Hz) {
  play(1);
  const Recording recorded = read(recording_path_);
  const std::vector<Tone> recorded_tones = find_tones(recorded);
  ASSERT_EQ(recorded_tones.size(), 1u);
  EXPECT_EQ(recorded_tones[0].length, testing::samples_of_tones(1));  // 0.2472 s
  EXPECT_NEAR(recorded_tones[0].hz, 799.7, 0.1);

  const Recording heard = read(home_.out());
  const std::vector<Tone> heard_tones = find_tones(heard);
  ASSERT_EQ(heard_tones.size(), 1u);
  EXPECT_NEAR(testing::seconds(heard, heard_tones[0].length), 0.2472, 0.002);
  // Timed by the ticks, not by when the tick thread woke: the sample count.
  EXPECT_NEAR(double(heard_tones[0].length), double(testing::samples_of_tones(1)), 1.0);
  EXPECT_NEAR(heard_tones[0].hz, 799.7, 0.1);
}

TEST_F(TonePlayerTest, FiftyOneQueuedBeepsAreOneUnbrokenTone) {
  play(51);
  const Recording recorded = read(recording_path_);
  const std::vector<Tone> recorded_tones = find_tones(recorded);
  ASSERT_EQ(recorded_tones.size(), 1u) << "a silent sample inside the tone";
  // 51 x 144 ticks of 2048 cycles, the fraction carried: 12.6054 s.
  EXPECT_EQ(recorded_tones[0].length, testing::samples_of_tones(51));
  EXPECT_NEAR(testing::seconds(recorded, recorded_tones[0].length), 12.607, 0.002);
  EXPECT_NEAR(recorded_tones[0].hz, 799.7, 0.05);

  const Recording heard = read(home_.out());
  const std::vector<Tone> heard_tones = find_tones(heard);
  ASSERT_EQ(heard_tones.size(), 1u) << "a silent sample inside the tone";
  EXPECT_NEAR(testing::seconds(heard, heard_tones[0].length), 12.607, 0.002);
  EXPECT_NEAR(double(heard_tones[0].length), double(testing::samples_of_tones(51)), 1.0);
  EXPECT_NEAR(heard_tones[0].hz, 799.7, 0.05);
}

}  // namespace
}  // namespace sentrik::terminal
