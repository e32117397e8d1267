// The recorder on a clock of the test's own: tones are as long as their ticks
// say, whatever the clock does meanwhile; silences as long as the clock says.
#include "terminal/sound/wav_recorder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "console/speaker_tone.h"
#include "terminal/sound/tests/temp_dir.h"
#include "terminal/sound/tests/wav_measure.h"

namespace sentrik::terminal {
namespace {

using testing::find_tones;
using testing::Recording;
using testing::Tone;

constexpr uint16_t kToneDivisor = SpeakerTone::kToneDivisor;
constexpr uint32_t kTickDivisor = SpeakerTone::kToneTickDivisor;
constexpr int kToneTicks = SpeakerTone::kToneTicks;
// The clock counts nanoseconds; this is one millisecond of it.
constexpr int64_t kMs = 1'000'000;

class WavRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::make_temp_dir("sentrik-wav");
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/rec.wav";
  }
  void TearDown() override {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }

  // The recorder reads now_ through the captured `this` whenever it asks the time, so moving now_
  // is all a test does to let time pass. Returns null after a failed creation, with the reason
  // already reported.
  std::unique_ptr<WavRecorder> start() {
    auto recorder = WavRecorder::create(path_, [this] { return now_; });
    EXPECT_TRUE(recorder) << recorder.why();
    return recorder ? std::move(*recorder) : nullptr;
  }
  // Ticks as the tone player gives them, the clock wandering as a busy
  // scheduler would make it.
  void play_ticks(WavRecorder& recorder, int ticks) {
    // A tick of 2048 cycles lasts 1.716 ms, but the clock moves 5 ms on each seventh and 1 ms
    // otherwise. Over 144 ticks that is 21 x 5 + 123 x 1 = 228 ms against the tone's real 247.2
    // ms, so a tone timed by the clock would come out visibly wrong.
    for (int i = 0; i < ticks; ++i) {
      now_ += (i % 7 == 0) ? 5 * kMs : 1 * kMs;
      recorder.tick(kTickDivisor);
    }
  }
  // The file is under its final name only after finish() or abandon(), so one of them has to come
  // first. The sample counts in the tests assume the rate checked here.
  Recording read() {
    Recording recording;
    std::string why_not;
    EXPECT_TRUE(testing::read_wav(path_, recording, why_not)) << why_not;
    EXPECT_EQ(recording.rate, 48000u);
    return recording;
  }

  std::string dir_, path_;
  // Not zero, so that a recorder taking the clock's value itself for elapsed time would write
  // 48000 samples too many.
  int64_t now_ = 1000 * kMs;
};

TEST_F(WavRecorderTest, OneBeepIsItsTicksLongAfterTheSilenceBeforeIt) {
  auto recorder = start();
  now_ += 1000 * kMs;
  recorder->speaker_on(kToneDivisor);
  play_ticks(*recorder, kToneTicks - 1);
  // It has to come before speaker_off(): a tick reports the period just passed, and once the gate
  // is closed it is ignored, which would leave the tone about 82 samples short.
  recorder->tick(kTickDivisor);  // the tick on which the tone ends
  recorder->speaker_off();
  now_ += 300 * kMs;
  recorder->finish();

  const Recording recording = read();
  const std::vector<Tone> tones = find_tones(recording);
  ASSERT_EQ(tones.size(), 1u);
  // One second of clock before the tone, at 48000 samples a second.
  EXPECT_EQ(tones[0].start, 48000u);
  // 144 x 2048 / 1 193 182 s = 11 863.9 samples: 0.2472 s.
  EXPECT_EQ(tones[0].length, testing::samples_of_tones(1));
  EXPECT_NEAR(tones[0].hz, 799.7, 0.1);
  // The closing silence runs from speaker_off() to finish(): 300 ms at 48 samples each, 14400 in
  // all.
  EXPECT_EQ(recording.samples.size() - tones[0].start - tones[0].length, 300u * 48);
}

TEST_F(WavRecorderTest, BackToBackTonesAreOneToneWithTheFractionCarried) {
  auto recorder = start();
  recorder->speaker_on(kToneDivisor);
  for (int tone = 0; tone < 51; ++tone) {
    // The gate is already open here, so this call may only set the divisor. If it wrote silence
    // from the clock as the first call does, zeros would split the tone.
    recorder->speaker_on(kToneDivisor);  // a tone that follows starts on a tick
    play_ticks(*recorder, kToneTicks);
  }
  recorder->speaker_off();
  recorder->finish();

  const std::vector<Tone> tones = find_tones(read());
  ASSERT_EQ(tones.size(), 1u);
  // 7344 x 2048 x 48000 / 1 193 182 = 605 058.2; rounding each tick's 82.4
  // samples would be off by thousands.
  EXPECT_EQ(tones[0].length, testing::samples_of_tones(51));
  EXPECT_NEAR(tones[0].length / 48000.0, 12.607, 0.002);
  EXPECT_NEAR(tones[0].hz, 799.7, 0.05);
}

TEST_F(WavRecorderTest, SilencesBetweenRunsOfTonesAreTheClocksWithTheFractionCarried) {
  auto recorder = start();
  for (int run = 0; run < 3; ++run) {
    now_ += 10 * kMs + 1001;  // 480.048 samples
    recorder->speaker_on(kToneDivisor);
    play_ticks(*recorder, kToneTicks);
    recorder->speaker_off();
  }
  now_ += 20'831'250;  // 999.9 samples, 1000 with the 3 x 0.048 carried
  recorder->finish();

  const Recording recording = read();
  const std::vector<Tone> tones = find_tones(recording);
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0].start, 480u);
  EXPECT_EQ(tones[1].start - (tones[0].start + tones[0].length), 480u);
  EXPECT_EQ(tones[2].start - (tones[1].start + tones[1].length), 480u);
  // 11 863.9 samples a tone, the fraction carried from one to the next.
  EXPECT_EQ(tones[0].length, testing::samples_of_tones(1));
  // The first tone is exactly 11863.887 samples and writes 11863. The 0.887 left over makes the
  // second 11864.773 and the third 11864.660, so both write 11864.
  EXPECT_EQ(tones[1].length, 11864u);
  EXPECT_EQ(tones[2].length, 11864u);
  EXPECT_EQ(recording.samples.size() - (tones[2].start + tones[2].length), 1000u);
}

TEST_F(WavRecorderTest, TicksWhileTheGateIsClosedAddNothingBesideTheClock) {
  auto recorder = start();
  recorder->speaker_on(kToneDivisor);
  play_ticks(*recorder, kToneTicks);
  recorder->speaker_off();
  // These ticks would add about 8239 samples if they counted. The clock stands still meanwhile, so
  // the gap must be just the 50 ms that follow: 2400 samples.
  for (int i = 0; i < 100; ++i) recorder->tick(kTickDivisor);
  now_ += 50 * kMs;
  recorder->speaker_on(kToneDivisor);
  play_ticks(*recorder, kToneTicks);
  recorder->speaker_off();
  recorder->finish();

  const std::vector<Tone> tones = find_tones(read());
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[1].start - (tones[0].start + tones[0].length), 2400u);
}

TEST_F(WavRecorderTest, AnAbandonedRecordingIsAValidFileUpToThere) {
  auto recorder = start();
  recorder->speaker_on(kToneDivisor);
  play_ticks(*recorder, 50);
  // The gate is still open, so the file ends with the last tick's samples and no silence after
  // them. Closing also fills in the sizes, without which read_wav would find an empty data chunk.
  recorder->abandon();

  const std::vector<Tone> tones = find_tones(read());
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].length, 4119u);  // 50 x 82.39
}

TEST_F(WavRecorderTest, TheNameHoldsOnlyWholeRecordingsAndOnlyThoseAreReplaced) {
  {
    auto recorder = start();
    EXPECT_NE(access(path_.c_str(), F_OK), 0) << "the name holds a recording still being made";
    recorder->speaker_on(kToneDivisor);
    play_ticks(*recorder, kToneTicks);
    recorder->finish();
  }
  ASSERT_EQ(find_tones(read()).size(), 1u);
  start()->finish();  // an earlier recording is ours to replace
  EXPECT_TRUE(find_tones(read()).empty());
  EXPECT_EQ(std::system(("test $(ls -A '" + dir_ + "' | wc -l) -eq 1").c_str()), 0)
      << "a temporary file was left beside the recording";

  // Anything else at the name is kept, and refused with the reason.
  const std::string other = dir_ + "/other.wav";
  for (const char* content : {"not a recording", ""}) {
    { std::ofstream(other) << content; }
    const auto recorder = WavRecorder::create(other);
    EXPECT_FALSE(recorder) << "'" << content << "'";
    EXPECT_EQ(recorder.why(), other + " exists and is not a recording made by sentrik; name a new file");
  }
  std::ifstream kept(other);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "");
  unlink(other.c_str());
  // What is no regular file is refused at once, unread: a FIFO would wait
  // for a writer.
  const auto folder = WavRecorder::create(dir_);
  EXPECT_FALSE(folder);
  EXPECT_EQ(folder.why(), "the sound file " + dir_ + " is a folder, not a regular file; name a new file");
  ASSERT_EQ(mkfifo(other.c_str(), 0600), 0);
  const auto fifo = WavRecorder::create(other);
  EXPECT_FALSE(fifo);
  EXPECT_EQ(fifo.why(), "the sound file " + other + " is a FIFO (named pipe), not a regular file; name a new file");
  unlink(other.c_str());
}

// The file being made is no program's but this one's, and a recording that
// cannot be put in place says so rather than vanish.
TEST_F(WavRecorderTest, TheTemporaryFileIsCloseOnExecAndALostRecordingIsSaid) {
  auto recorder = start();
  int found = -1;
  for (int fd = 0; fd < 1024 && found < 0; ++fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length > 0 && std::string(target, size_t(length)).rfind(path_ + ".", 0) == 0) found = fd;
  }
  ASSERT_GE(found, 0) << "no descriptor of the temporary file";
  EXPECT_NE(fcntl(found, F_GETFD) & FD_CLOEXEC, 0) << "a program started now would hold the recording";

  recorder->speaker_on(kToneDivisor);
  play_ticks(*recorder, kToneTicks);
  EXPECT_EQ(recorder->lost(), "");
  // A folder now holds the name, with something in it: the rename fails.
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((path_ + "/in").c_str(), 0700), 0);
  recorder->finish();
  EXPECT_EQ(recorder->lost(), "the recording " + path_ +
                                  " was not kept: it could not be written or put in place (Is a directory)");
  rmdir((path_ + "/in").c_str());
  rmdir(path_.c_str());
  EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir_ + "')\"").c_str()), 0) << "the temporary file was left";
}

// A missing path counts as free to write, so the failure comes from making the temporary file; the
// message must still give the name asked for, without the temporary suffix.
TEST(WavRecorderCreate, NamesTheFileAndTheReasonWhenItCannotBeMade) {
  const auto recorder = WavRecorder::create("no-such-dir/rec.wav");
  EXPECT_FALSE(recorder);
  EXPECT_EQ(recorder.why(), "cannot create no-such-dir/rec.wav: No such file or directory");
}

}  // namespace
}  // namespace sentrik::terminal
