// The PC over a Linux terminal: video memory drawn through ncurses, the
// terminal's bytes read and decoded into PC key codes, a tick thread for the
// timer, the speaker sent to a SpeakerOutput. The lock's thread does
// everything but the ticks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "console/pc.h"
#include "posix/unique_fd.h"
#include "terminal/key_decoder.h"
#include "terminal/key_queue.h"
#include "terminal/speaker_output.h"
#include "terminal/terminal_screen.h"
#include "terminal/tick_thread.h"

namespace sentrik::terminal {

class TerminalPc;

// What comes from outside while the PC waits, told on the lock's thread: the
// program's own descriptor became readable (its signals, say), the terminal
// hung up, or it could not be written or read. What each means for the run
// is the program's to say.
class RunEvents {
 public:
  virtual void readable(TerminalPc& pc) = 0;
  virtual void terminal_gone(TerminalPc& pc) = 0;
  virtual void fault(TerminalPc& pc, const std::string& why) = 0;

 protected:
  ~RunEvents() = default;
};

struct Outside {
  int fd;  // watched while the PC waits
  RunEvents& events;
};

class TerminalPc final : public Pc, private TickSink {
 public:
  // `screen` is open; the PC draws on it and never closes it. With
  // `ring_bell`, the terminal's bell rings once at the start of each run of
  // tones, beside whatever `speaker` does (the bell has no pitch or length).
  TerminalPc(TerminalScreen& screen, SpeakerOutput& speaker, bool ring_bell, Outside outside);
  ~TerminalPc();
  TerminalPc(const TerminalPc&) = delete;
  TerminalPc& operator=(const TerminalPc&) = delete;

  void store_cell(uint8_t row, uint8_t column, Cell cell) override;
  // A fill of the whole screen is the clear that starts a fresh screen.
  void fill_cells(uint8_t row, uint8_t column, uint16_t count, Cell cell) override;
  Cell load_cell(uint8_t row, uint8_t column) override;
  void place_cursor(uint8_t row, uint8_t column) override;
  void show_cursor(bool visible) override;
  bool key_waiting() override;
  KeyCode take_key() override;
  void set_timer_divisor(uint32_t divisor) override;
  void set_tick_handler(TickHandler handler, void* context) override;
  void hold_ticks() override;
  void release_ticks() override;
  void speaker_on(uint16_t divisor) override;
  void speaker_off() override;
  void pass_tick_on() override;
  void wait() override;
  void take_over() override;
  void hand_back() override;

  // The run ends here: sound stops at once and the ticks end. The caller
  // then gives the terminal back.
  void abandon();
  // Makes wait() return; safe from any thread and from a signal handler.
  void wake() override;
  // The terminal changed size: the screen is drawn again, cut to fit.
  void redraw();
  // The process was stopped and has continued: the terminal's modes are the
  // lock's again, whatever was done to them meanwhile, and the screen is
  // drawn anew.
  void resume();

  uint64_t ticks_delivered() const { return ticks_.ticks_run(); }
  uint64_t timer_wakeups() const { return ticks_.stretches_run(); }
  uint64_t ticks_passed_on() const { return ticks_passed_on_.load(); }
  uint64_t bells_rung() const { return bells_rung_; }

 private:
  void on_tick(uint32_t divisor) override;
  void read_keys();
  void queue(std::optional<KeyCode> key);
  // When the decoder's wait for the rest of a sequence runs out.
  std::chrono::steady_clock::time_point quiet_at() const;
  void hang_up();
  void send_screen();  // what was drawn, to the terminal
  void ring_bell_if_due();  // on the lock's thread, between screen updates, never inside a sequence

  TerminalScreen& screen_;
  SpeakerOutput& speaker_;
  const bool ring_bell_;
  std::atomic<bool> sounding_{false};  // the speaker, as the bell sees it
  std::atomic<bool> bell_due_{false};
  Outside outside_;
  TickThread ticks_;
  UniqueFd wake_fd_;  // an eventfd the tick thread counts up, so no wake-up is lost

  Cell video_[kScreenRows][kScreenColumns];
  static constexpr size_t kReadBytes = 256;  // at a time
  uint8_t read_buffer_[kReadBytes] = {};  // what one read took, wiped once decoded
  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point last_read_at_;  // the last bytes came
  std::chrono::steady_clock::time_point pending_since_;  // the decoder's sequences began
  KeyQueue keys_;
  uint64_t keys_arrived_ = 0;       // keys ever queued
  uint64_t keys_seen_by_wait_ = 0;  // of them, when wait last returned
  bool terminal_gone_ = false;
  bool locked_ = false;  // in memory that is never swapped out
  uint64_t bells_rung_ = 0;

  // Set by the lock's thread with ticks held, read by the tick thread.
  TickHandler handler_ = nullptr;
  void* handler_context_ = nullptr;
  std::atomic<uint64_t> ticks_passed_on_{0};
};

}  // namespace sentrik::terminal
