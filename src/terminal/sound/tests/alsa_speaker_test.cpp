// The ALSA stream as the file plugin writes it: a tone from its clock time for
// as long as its ticks, one running wave across tones, silence while closed.
#include "terminal/sound/alsa_speaker.h"

#include <gtest/gtest.h>

#include <ctime>

#include "console/speaker_tone.h"
#include "terminal/sound/alsa_library.h"
#include "terminal/sound/monotonic_clock.h"
#include "terminal/sound/tests/alsa_home.h"
#include "terminal/sound/tests/wav_measure.h"

namespace sentrik::terminal {
namespace {

using testing::AlsaHome;
using testing::find_tones;
using testing::Recording;
using testing::Tone;

constexpr uint16_t kToneDivisor = SpeakerTone::kToneDivisor;
constexpr uint32_t kToneTickDivisor = SpeakerTone::kToneTickDivisor;
constexpr int kToneTicks = SpeakerTone::kToneTicks;
constexpr int64_t kToneNs = 247'165'000;  // 144 x 2048 / 1 193 182 s
// A tone's start is stamped inside speaker_on: between the clock read just
// before the call and just after it, to within a sample. A change played at
// the feeder's wake-up instead would be off by milliseconds.
constexpr double kSampleSeconds = 1.0 / 48000;

double samples_for_ticks(int ticks) { return ticks * double(kToneTickDivisor) * 48000 / kTimerInputHz; }

void sleep_until(int64_t ns) {
  const timespec at{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
  }
}

Recording read(const std::string& path) {
  Recording recording;
  std::string why_not;
  EXPECT_TRUE(testing::read_wav(path, recording, why_not)) << why_not;
  EXPECT_EQ(recording.rate, 48000u);
  return recording;
}

// The tick thread's ticks for `count` tone ticks, all of them `late_ns` late.
void tick_late(AlsaSpeaker& speaker, int64_t opened_ns, int count, int64_t late_ns) {
  sleep_until(opened_ns + count * kToneNs / kToneTicks + late_ns);
  for (int i = 0; i < count; ++i) speaker.tick(kToneTickDivisor);
}

// The default device is the file plugin's, in a temporary HOME.
class AlsaSpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto speaker = AlsaSpeaker::open();
    ASSERT_TRUE(speaker) << speaker.why();
    speaker_ = std::move(*speaker);
  }
  AlsaHome home_{AlsaHome::Device::kFilePlugin};
  std::unique_ptr<AlsaSpeaker> speaker_;
};

// Loaded only when asked for, the library holds every function that the
// list names (a function misspelt there, or gone from the library, would
// refuse every ALSA sound).
TEST(AlsaLibrary, EveryFunctionListedIsFound) {
  const Result<const AlsaLibrary*> alsa = alsa_library();
  ASSERT_TRUE(alsa) << alsa.why();
  EXPECT_STREQ((*alsa)->snd_strerror(-ENOENT), snd_strerror(-ENOENT));
}

TEST_F(AlsaSpeakerTest, PlaysEachRunOfTonesForTheTicksCountedHoweverLateTheyCame) {
  // One tone, then two that follow each other (the gate stays open), each
  // ended by ticks that came 5 ms late: 240 samples, were the end stamped
  // when it was made.
  constexpr int64_t kLate = 5'000'000;
  const int64_t start = monotonic_ns();
  int64_t before[2], after[2];
  sleep_until(start + 100'000'000);
  before[0] = monotonic_ns();
  speaker_->speaker_on(kToneDivisor);
  after[0] = monotonic_ns();
  tick_late(*speaker_, before[0], kToneTicks, kLate);
  speaker_->speaker_off();
  sleep_until(start + 500'000'000);
  before[1] = monotonic_ns();
  speaker_->speaker_on(kToneDivisor);
  after[1] = monotonic_ns();
  tick_late(*speaker_, before[1], 2 * kToneTicks, kLate);
  speaker_->speaker_off();
  speaker_->finish();

  const Recording recording = read(home_.out());
  const std::vector<Tone> tones = find_tones(recording);
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_NEAR(double(tones[0].length), samples_for_ticks(kToneTicks), 1.0);
  EXPECT_NEAR(double(tones[1].length), samples_for_ticks(2 * kToneTicks), 1.0);
  auto s = [&](size_t samples) { return testing::seconds(recording, samples); };
  const double apart = s(tones[1].start - tones[0].start);
  EXPECT_GE(apart, (before[1] - after[0]) / 1e9 - kSampleSeconds);
  EXPECT_LE(apart, (after[1] - before[0]) / 1e9 + kSampleSeconds);
  for (const Tone& tone : tones) EXPECT_NEAR(tone.hz, 799.7, 0.2);
  // The stream runs 50 ms ahead of the clock: it starts with that much
  // silence before the first change.
  EXPECT_GE(s(tones[0].start), 0.150);
}

TEST_F(AlsaSpeakerTest, FinishKeepsTheToneThatIsStillInTheStream) {
  const int64_t on = monotonic_ns();
  speaker_->speaker_on(kToneDivisor);
  tick_late(*speaker_, on, kToneTicks, 0);
  speaker_->speaker_off();
  speaker_->finish();  // at once: the tone's end is still in the lead

  const std::vector<Tone> tones = find_tones(read(home_.out()));
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(double(tones[0].length), samples_for_ticks(kToneTicks), 1.0);
}

// The ticks count from when the timer was set, a moment before the gate
// opened, so the last one can run before the clock reaches the tone's end as
// they stamp it; a finish at once must still let the tone be heard whole.
TEST_F(AlsaSpeakerTest, FinishWaitsForAToneEndStampedAheadOfTheClock) {
  constexpr int64_t kTimerSetEarlier = 2'000'000;
  const int64_t on = monotonic_ns();
  speaker_->speaker_on(kToneDivisor);
  tick_late(*speaker_, on, kToneTicks, -kTimerSetEarlier);
  speaker_->speaker_off();
  speaker_->finish();

  const Recording recording = read(home_.out());
  const std::vector<Tone> tones = find_tones(recording);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(double(tones[0].length), samples_for_ticks(kToneTicks), 1.0);
  EXPECT_LT(tones[0].start + tones[0].length, recording.samples.size()) << "the stream ends in the tone";
}

TEST_F(AlsaSpeakerTest, AGateClosedWithoutTicksEndsAtOnce) {
  // A hand-back closes the gate between ticks, long after the last one.
  const int64_t on = monotonic_ns();
  speaker_->speaker_on(kToneDivisor);
  tick_late(*speaker_, on, 10, 0);
  sleep_until(on + kToneNs);
  const int64_t off = monotonic_ns();  // the sleep may have overslept on a busy machine
  speaker_->speaker_off();
  speaker_->finish();
  const Recording recording = read(home_.out());
  const std::vector<Tone> tones = find_tones(recording);
  ASSERT_EQ(tones.size(), 1u);
  // Closed about 230 ms after its tenth tick: it ends 15 ms before the close,
  // where the stream had been written to, not 230 ms back.
  EXPECT_GE(off - on, kToneNs);
  EXPECT_NEAR(testing::seconds(recording, tones[0].length), double(off - on) / 1e9 - 0.015, 0.001);
}

TEST(AlsaSpeaker, AMissingDeviceIsNamedWithTheReason) {
  AlsaHome home(AlsaHome::Device::kMissingCard);
  const auto speaker = AlsaSpeaker::open();
  EXPECT_FALSE(speaker);
  EXPECT_EQ(speaker.why().rfind("cannot open the default ALSA device: ", 0), 0u) << speaker.why();
  EXPECT_GT(speaker.why().size(), sizeof "cannot open the default ALSA device: ") << speaker.why();
}

}  // namespace
}  // namespace sentrik::terminal
