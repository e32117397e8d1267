// The terminal PC's timer, speaker and waiting, driven by the core's own tone
// player in real time. The screen is not opened: drawing and keys are the
// end-to-end tests' part.
#include "terminal/terminal_pc.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string_view>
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

// Whether `fd` has bytes to read within a while.
bool eventually_readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 5000) == 1;
}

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

// What a read of the terminal took is gone once its keys are queued: no
// copy as typed is left behind, not even in the stack a call below left.
// The screen is opened on a pseudo-terminal put in place of standard input
// and output for the while.
class TerminalPcReadTest : public testing::Test {
 protected:
  void SetUp() override {
    winsize size{25, 80, 0, 0};
    int slave = -1;
    ASSERT_EQ(openpty(&master_, &slave, nullptr, nullptr, &size), 0);
    std::fflush(stdout);
    saved_in_ = dup(STDIN_FILENO);
    saved_out_ = dup(STDOUT_FILENO);
    ASSERT_GE(dup2(slave, STDIN_FILENO), 0);
    ASSERT_GE(dup2(slave, STDOUT_FILENO), 0);
    close(slave);
    setenv("TERM", "xterm", 1);
    opened_ = static_cast<bool>(screen_.open());
  }
  void TearDown() override { give_back(); }
  // Standard input and output as they were, so that what the test says is seen.
  void give_back() {
    if (master_ < 0) return;
    pc_.reset();
    screen_.close();
    std::fflush(stdout);
    dup2(saved_in_, STDIN_FILENO);
    dup2(saved_out_, STDOUT_FILENO);
    close(saved_in_);
    close(saved_out_);
    close(master_);
    master_ = -1;
  }

  int master_ = -1, saved_in_ = -1, saved_out_ = -1;
  bool opened_ = false;
  TerminalScreen screen_;
  RecordingOutput output_;
  Events events_;
  std::unique_ptr<TerminalPc> pc_;
};

// Calls `f` this many KiB down the stack, so that whatever its frames leave
// lies below what the caller later uses.
template <class F>
[[gnu::noinline]] void deep_down(int kib, F f) {
  volatile char room[1024];
  room[0] = 0;
  if (kib > 0) {
    deep_down(kib - 1, f);
  } else {
    f();
  }
  room[1] = room[0];
}

// Where `bytes` are in this thread's stack, as they stand.
bool on_the_stack(std::string_view bytes) {
  std::ifstream maps("/proc/self/maps");
  unsigned long start = 0, end = 0;
  for (std::string line; std::getline(maps, line);) {
    if (line.size() > 7 && line.compare(line.size() - 7, 7, "[stack]") == 0) {
      std::sscanf(line.c_str(), "%lx-%lx", &start, &end);
    }
  }
  if (start == 0) return false;
  std::vector<char> copy(end - start);
  const int memory = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  const ssize_t got = pread(memory, copy.data(), copy.size(), static_cast<off_t>(start));
  close(memory);
  return got > 0 && std::string_view(copy.data(), static_cast<size_t>(got)).find(bytes) != std::string_view::npos;
}

TEST_F(TerminalPcReadTest, WhatWasReadIsWipedOnceItsKeysAreQueued) {
  if (!opened_) give_back();
  ASSERT_TRUE(opened_);
  static const char kTyped[] = "qZ%&~^Qz";  // written from here, never copied to the stack
  const std::string_view typed(kTyped, sizeof kTyped - 1);
  events_.fd = -1;
  pc_ = std::make_unique<TerminalPc>(screen_, output_, false, Outside{-1, events_});
  ASSERT_EQ(write(master_, kTyped, typed.size()), static_cast<ssize_t>(typed.size()));
  ASSERT_TRUE(eventually_readable(STDIN_FILENO));
  deep_down(128, [&] { ASSERT_TRUE(pc_->key_waiting()); });
  size_t same = 0;  // the keys' characters, compared and not kept
  for (size_t i = 0; pc_->key_waiting(); ++i) same += (pc_->take_key() & 0xFF) == uint8_t(kTyped[i % typed.size()]);
  const bool left = on_the_stack(typed);
  give_back();
  EXPECT_EQ(same, typed.size());
  EXPECT_FALSE(left) << "the typed bytes were left in the stack";
}

}  // namespace
}  // namespace sentrik::terminal
