#include "terminal/terminal_pc.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "terminal/tone_stretch.h"

namespace sentrik::terminal {

namespace {

constexpr Cell kBlank{' ', 0x07};

// A lone ESC is the Esc key once the terminal has been quiet this long;
// until then a `[` or `O` may follow it, the rest of a key's sequence sent
// apart (over a slow line, a byte every 30 ms say). The wait that editors
// take (vim's ttimeoutlen): Esc still acts at once to the hand, and a key
// typed after it within the wait is Esc and that key all the same.
constexpr std::chrono::milliseconds kEscapeWait{100};
// A begun sequence (or a run of them, each begun inside the last) that has
// not ended this long after its first ESC is dropped, so that a broken or
// hostile terminal cannot hold what is typed after it any longer. Even at
// 110 baud a key's longest sequence comes within it.
constexpr std::chrono::milliseconds kSequenceWait{1000};

// Rounded up, and 0 once it has passed.
int ms_until(std::chrono::steady_clock::time_point when) {
  using std::chrono::milliseconds;
  const auto left = std::chrono::ceil<milliseconds>(when - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<milliseconds::rep>(left.count(), 0));
}

// Straight to the kernel: under AddressSanitizer mlock(2) is intercepted and
// only pretends, and the memory would stay swappable while it said locked.
bool lock_in_memory(const void* start, size_t length) {
  return syscall(SYS_mlock, start, length) == 0;
}
void unlock_memory(const void* start, size_t length) { syscall(SYS_munlock, start, length); }

// Not left out as a store nobody reads.
void wipe(void* start, size_t length) { explicit_bzero(start, length); }

}  // namespace

TerminalPc::TerminalPc(TerminalScreen& screen, SpeakerOutput& speaker, bool ring_bell,
                       Outside outside)
    : screen_(screen),
      speaker_(speaker),
      ring_bell_(ring_bell),
      outside_(outside),
      ticks_(*this),
      wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      decoder_(!screen.unicode()) {
  if (!wake_fd_) {
    throw std::system_error(errno, std::generic_category(), "could not make the tick wake-up");
  }
  for (auto& row : video_) {
    for (Cell& cell : row) cell = kBlank;
  }
  // Video memory holds the hidden entry, the queue its keys, and the read
  // buffer what was typed: keep them out of swap. Best effort: without the
  // right to lock memory the lock still runs.
  locked_ = lock_in_memory(this, sizeof *this);
}

TerminalPc::~TerminalPc() {
  ticks_.stop();  // before the wake-up closes, with the members
  wipe(&video_, sizeof video_);
  if (locked_) unlock_memory(this, sizeof *this);
}

void TerminalPc::store_cell(uint8_t row, uint8_t column, Cell cell) {
  if (row >= kScreenRows || column >= kScreenColumns) return;
  video_[row][column] = cell;
  screen_.draw(row, column, cell);
}

void TerminalPc::fill_cells(uint8_t row, uint8_t column, uint16_t count, Cell cell) {
  Pc::fill_cells(row, column, count, cell);
  if (row == 0 && column == 0 && count == kScreenRows * kScreenColumns) screen_.fresh_screen();
}

Cell TerminalPc::load_cell(uint8_t row, uint8_t column) {
  if (row >= kScreenRows || column >= kScreenColumns) return kBlank;
  return video_[row][column];
}

void TerminalPc::place_cursor(uint8_t row, uint8_t column) { screen_.place_cursor(row, column); }

void TerminalPc::show_cursor(bool visible) { screen_.show_cursor(visible); }

void TerminalPc::send_screen() {
  if (const Result<void> sent = screen_.update(); !sent) outside_.events.fault(*this, sent.why());
}

// Takes the bytes the terminal has, no more than the queue has room for
// keys (a byte gives one key at most, and a lone ESC before them one more).
// A sequence left unfinished ends when the decoder's wait runs out. While
// the terminal is too small to show the lock, what is typed waits in it.
void TerminalPc::read_keys() {
  const int fd = screen_.input_fd();
  while (fd >= 0 && !terminal_gone_ && !keys_.full() && !screen_.too_small()) {
    const size_t room = keys_.room() - (decoder_.pending() ? 1 : 0);
    if (room == 0) break;
    pollfd input{fd, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) break;
    if (!(input.revents & POLLIN)) {
      hang_up();
      break;
    }
    uint8_t* const bytes = read_buffer_;
    const size_t asked = std::min(sizeof read_buffer_, room);
    const ssize_t got = read(fd, bytes, asked);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) break;
    if (got == 0 || (got < 0 && errno == EIO)) {  // how a terminal says it has hung up
      hang_up();
      break;
    }
    if (got < 0) {
      outside_.events.fault(*this, system_failure("could not read the terminal").why);
      break;
    }
    screen_.keys_read();
    const auto now = std::chrono::steady_clock::now();
    for (ssize_t i = 0; i < got; ++i) {
      const bool was_pending = decoder_.pending();
      for (const KeyCode key : decoder_.feed(bytes[i])) queue(key);
      if (!was_pending && decoder_.pending()) pending_since_ = now;
    }
    wipe(bytes, static_cast<size_t>(got));  // the keys are queued; the typed bytes go
    // A full read may have left the rest of the same burst in the terminal.
    if (static_cast<size_t>(got) < asked) decoder_.read_ended();
    last_read_at_ = now;
  }
  if (decoder_.pending() && !keys_.full() && std::chrono::steady_clock::now() >= quiet_at()) {
    queue(decoder_.quiet());
  }
}

std::chrono::steady_clock::time_point TerminalPc::quiet_at() const {
  const auto limit = pending_since_ + kSequenceWait;
  if (decoder_.waiting() == KeyDecoder::Waiting::kForTheEnd) return limit;
  return std::min(limit, last_read_at_ + kEscapeWait);
}

void TerminalPc::queue(std::optional<KeyCode> key) {
  if (!key) return;
  keys_.push(*key);
  ++keys_arrived_;
}

// The terminal is gone: the program ends the run.
void TerminalPc::hang_up() {
  if (terminal_gone_) return;
  terminal_gone_ = true;
  outside_.events.terminal_gone(*this);
}

bool TerminalPc::key_waiting() {
  if (keys_.empty()) read_keys();
  return !keys_.empty();
}

KeyCode TerminalPc::take_key() { return keys_.empty() ? 0 : keys_.pop(); }

void TerminalPc::set_timer_divisor(uint32_t divisor) { ticks_.set_divisor(divisor, ticks_at_once(divisor)); }

void TerminalPc::set_tick_handler(TickHandler handler, void* context) {
  handler_ = handler;
  handler_context_ = context;
}

void TerminalPc::hold_ticks() { ticks_.hold(); }
void TerminalPc::release_ticks() { ticks_.release(); }

void TerminalPc::speaker_on(uint16_t divisor) {
  speaker_.speaker_on(divisor);
  if (!sounding_.exchange(true) && ring_bell_) bell_due_.store(true);
}

void TerminalPc::speaker_off() {
  speaker_.speaker_off();
  sounding_.store(false);
}
void TerminalPc::pass_tick_on() { ticks_passed_on_.fetch_add(1); }

void TerminalPc::on_tick(uint32_t divisor) {
  // The period just passed is heard before the handler changes the speaker.
  if (divisor != kSystemTimerDivisor) speaker_.tick(divisor);
  if (handler_ != nullptr) {
    handler_(handler_context_);
  } else {
    pass_tick_on();
  }
}

void TerminalPc::wake() {
  const uint64_t one = 1;
  (void)!write(wake_fd_.get(), &one, sizeof one);
}

void TerminalPc::redraw() {
  screen_.resize();
  for (uint8_t row = 0; row < kScreenRows; ++row) {
    for (uint8_t column = 0; column < kScreenColumns; ++column) {
      screen_.draw(row, column, video_[row][column]);
    }
  }
}

void TerminalPc::resume() {
  screen_.resume();
  redraw();
}

void TerminalPc::ring_bell_if_due() {
  if (!bell_due_.exchange(false)) return;
  screen_.ring_bell();
  ++bells_rung_;
}

void TerminalPc::wait() {
  ring_bell_if_due();
  send_screen();
  // A key that came since the last wait wakes it; one that waits unread (in
  // the alarm, say) does not, or the wait would spin on it.
  if (keys_arrived_ != keys_seen_by_wait_) {
    keys_seen_by_wait_ = keys_arrived_;
    return;
  }
  pollfd fds[4] = {
      {screen_.input_fd(), POLLIN, 0},
      {wake_fd_.get(), POLLIN, 0},
      {outside_.fd, POLLIN, 0},
      {screen_.foreign_writes_fd(), POLLPRI, 0},
  };
  // A terminal that has hung up stays readable; it is no longer waited on.
  // While the key queue is full, or the terminal too small, the keys wait
  // in the terminal, which is watched for its hang-up only.
  const bool reading = !terminal_gone_ && !keys_.full() && !screen_.too_small();
  if (terminal_gone_) fds[0].fd = -1;
  if (!reading) fds[0].events = 0;
  // Then an unfinished sequence waits for the rest until the decoder's wait
  // runs out.
  const int timeout_ms = reading && decoder_.pending() ? ms_until(quiet_at()) : -1;
  if (poll(fds, 4, timeout_ms) < 0) return;  // a signal: what it sent is read next time
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hang_up();
  if (fds[1].revents & POLLIN) {
    uint64_t count;
    (void)!read(wake_fd_.get(), &count, sizeof count);
  }
  if (fds[2].revents & POLLIN) outside_.events.readable(*this);
  // Another wrote to the console: its modes and its screen are the lock's
  // again at once (the update of the next wait).
  if (fds[3].revents & (POLLERR | POLLHUP | POLLNVAL)) {
    screen_.stop_watching_writes();
  } else if (fds[3].revents & POLLPRI) {
    screen_.written_by_another();
  }
  read_keys();
  keys_seen_by_wait_ = keys_arrived_;
}

void TerminalPc::take_over() {
  screen_.show_cursor(false);
  ticks_.start();
}

void TerminalPc::hand_back() {
  ticks_.stop();
  ticks_.set_divisor(kSystemTimerDivisor);
  speaker_.finish();
  ring_bell_if_due();
  screen_.show_cursor(true);
  send_screen();
}

void TerminalPc::abandon() {
  ticks_.stop();
  speaker_.abandon();
}

}  // namespace sentrik::terminal
