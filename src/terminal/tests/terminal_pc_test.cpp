// The terminal PC's timer, speaker and waiting, driven by the core's own tone
// player in real time. The screen is not opened: drawing and keys are the
// end-to-end tests' part.
#include "terminal/terminal_pc.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "console/speaker_tone.h"

namespace sentrik::terminal {
namespace {

using namespace std::chrono_literals;

struct RecordingOutput : SpeakerOutput {
  std::mutex lock;
  std::vector<std::string> calls;
  uint32_t ticks = 0;
  uint32_t tick_divisor = 0;

  void speaker_on(uint16_t divisor) override { add("on " + std::to_string(divisor)); }
  void speaker_off() override { add("off"); }
  void tick(uint32_t divisor) override {
    std::lock_guard<std::mutex> hold(lock);
    ++ticks;
    tick_divisor = divisor;
  }
  void finish() override { add("finish"); }
  void abandon() override { add("abandon"); }
  void add(std::string call) {
    std::lock_guard<std::mutex> hold(lock);
    calls.push_back(std::move(call));
  }
};

// Takes what the outside wrote, as the program's signal handling would.
struct Events : RunEvents {
  int fd = -1;
  std::vector<unsigned char> seen;
  void readable(TerminalPc&) override {
    unsigned char byte;
    while (read(fd, &byte, 1) == 1) seen.push_back(byte);
  }
  void terminal_gone(TerminalPc&) override { seen.push_back(0); }
  void fault(TerminalPc&, const std::string& why) override { ADD_FAILURE() << why; }
};

struct TerminalPcTest : testing::Test {
  TerminalScreen screen;  // never opened
  RecordingOutput output;
  Events events;
  int pipe_ends[2];
  std::unique_ptr<TerminalPc> pc;

  void SetUp() override {
    ASSERT_EQ(pipe2(pipe_ends, O_NONBLOCK), 0);
    events.fd = pipe_ends[0];
    pc = std::make_unique<TerminalPc>(screen, output, false, Outside{pipe_ends[0], events});
  }
  void TearDown() override {
    pc.reset();
    close(pipe_ends[0]);
    close(pipe_ends[1]);
  }
};

TEST_F(TerminalPcTest, OneBeepIsOneToneOf144TicksThenTheTicksStop) {
  pc->take_over();
  SpeakerTone tone(*pc);
  tone.install();
  tone.beep();
  const auto start = std::chrono::steady_clock::now();
  tone.wait_for_silence();
  const auto took = std::chrono::steady_clock::now() - start;
  tone.remove();
  pc->hand_back();

  const std::string on = "on " + std::to_string(SpeakerTone::kToneDivisor);
  EXPECT_EQ(output.calls, (std::vector<std::string>{on, "off", "off", "finish"}));
  EXPECT_EQ(output.ticks, SpeakerTone::kToneTicks);
  EXPECT_EQ(output.tick_divisor, SpeakerTone::kToneTickDivisor);
  EXPECT_EQ(pc->ticks_delivered(), SpeakerTone::kToneTicks);
  EXPECT_EQ(pc->timer_wakeups(), 1u) << "the timer woke for ticks that change nothing";
  // Every 32nd tone tick stands for one tick of the system's own 18.2 Hz.
  EXPECT_EQ(pc->ticks_passed_on(), SpeakerTone::kToneTicks / SpeakerTone::kTicksPerSystemTick);
  // 144 ticks of 2048 cycles: 0.2472 s. The upper bound allows a busy machine.
  EXPECT_GE(took, 247ms);
  EXPECT_LT(took, 400ms);
}

TEST_F(TerminalPcTest, BackToBackTonesKeepTheSpeakerOn) {
  pc->take_over();
  SpeakerTone tone(*pc);
  tone.install();
  tone.beep();
  tone.beep();
  tone.beep();
  tone.wait_for_silence();
  tone.remove();
  pc->hand_back();
  EXPECT_EQ(output.ticks, 3u * SpeakerTone::kToneTicks);
  EXPECT_EQ(pc->timer_wakeups(), 3u);
  EXPECT_EQ(std::count(output.calls.begin(), output.calls.end(),
                       "on " + std::to_string(SpeakerTone::kToneDivisor)), 1);
}

TEST_F(TerminalPcTest, TheBellRingsOnceForEachRunOfTones) {
  TerminalPc bell_pc(screen, output, true, Outside{pipe_ends[0], events});
  bell_pc.take_over();
  SpeakerTone tone(bell_pc);
  tone.install();
  tone.beep();
  tone.beep();
  tone.wait_for_silence();
  EXPECT_EQ(bell_pc.bells_rung(), 1u);
  tone.beep();
  tone.wait_for_silence();
  tone.remove();
  bell_pc.hand_back();
  EXPECT_EQ(bell_pc.bells_rung(), 2u);
}

TEST_F(TerminalPcTest, WaitReturnsWhenTheOutsideSpeaksAndTellsTheProgram) {
  pc->take_over();
  const unsigned char bytes[] = {SIGWINCH, SIGTERM};
  std::thread later([&] {
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(write(pipe_ends[1], bytes, sizeof bytes), 2);
  });
  pc->wait();  // nothing else can end it: no ticks run, there is no screen
  later.join();
  EXPECT_EQ(events.seen, (std::vector<unsigned char>{SIGWINCH, SIGTERM}));
  pc->abandon();
  EXPECT_EQ(output.calls.back(), "abandon");
}

// wake() from another thread, as the background password check does, ends a
// wait that nothing else would.
TEST_F(TerminalPcTest, WakeEndsAWaitFromAnyThread) {
  pc->take_over();
  std::thread later([&] {
    std::this_thread::sleep_for(50ms);
    pc->wake();
  });
  pc->wait();
  later.join();
  EXPECT_TRUE(events.seen.empty());
  pc->abandon();
}

TEST_F(TerminalPcTest, VideoMemoryHoldsWhatWasStored) {
  pc->store_cell(24, 79, Cell{0xDB, 0x1E});
  EXPECT_EQ(pc->load_cell(24, 79).character, 0xDB);
  EXPECT_EQ(pc->load_cell(24, 79).attribute, 0x1E);
  EXPECT_EQ(pc->load_cell(0, 0).character, ' ');
  EXPECT_EQ(pc->load_cell(0, 0).attribute, 0x07);
}

}  // namespace
}  // namespace sentrik::terminal
