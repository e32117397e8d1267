// The terminal as the PC's screen, through ncurses: cells drawn at the
// top-left in the terminal's colours, the rest black. It puts the terminal in
// raw mode; the bytes typed are left to the PC to read and decode. Only the
// lock's own thread calls it (ncurses is not thread-safe).
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/pc.h"
#include "posix/result.h"
#include "posix/terminal_modes.h"
#include "posix/unique_fd.h"

struct screen;   // ncurses' SCREEN
struct _win_st;  // ncurses' WINDOW

namespace sentrik::terminal {

class TerminalScreen {
 public:
  TerminalScreen() = default;
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Takes the terminal: the alternate screen, raw keys, no echo; or why it
  // could not. Pairs with close(), or with leave_held(). `found`, when
  // given, are the modes the terminal had before a supervisor held it: the
  // typed-ahead keys are read by them, and close() gives them back.
  Result<void> open(const termios* found = nullptr);
  // Gives the terminal back as it was: normal screen, cursor shown, the line
  // settings it had. Safe to call when not open.
  void close();
  // Ends the screen, leaving the terminal held for the supervisor's next
  // run: raw, unechoed, on the lock's screen as drawn, the cursor hidden.
  void leave_held();
  bool is_open() const { return screen_ != nullptr; }
  // The terminal's own modes back, the normal screen and a visible cursor,
  // with nothing but write(2) and tcsetattr(3): for a process that is dying
  // of a fault, in its signal handler, where ncurses cannot be called.
  void close_in_a_hurry() const;

  void draw(uint8_t row, uint8_t column, Cell cell);
  void place_cursor(uint8_t row, uint8_t column);
  void show_cursor(bool visible);
  // Sends what was drawn, with the cursor where it was placed and shown or
  // hidden as it was last asked: one write, and one more for the cursor's
  // visibility where that changes. Or why the terminal could not be written.
  Result<void> update();
  void ring_bell();
  // The terminal changed size: everything is drawn again by the caller after
  // this. While it is smaller than the lock's screen, update() shows a
  // blank screen with one line that asks for the size instead.
  void resize();
  bool too_small() const { return too_small_; }
  // The process was stopped and has continued: the terminal's modes are set
  // as open() set them. The caller then draws everything again.
  void resume();

  // On a virtual console, which root may change from another (stty -F,
  // a write to /dev/tty0), the console stays the lock's own:
  // A key was read: the modes are set again, so that at most the key after
  // a change is echoed by them.
  void keys_read();
  // A fresh screen (a clear of the whole screen): the modes set again, and
  // the next update draws everything whole, so that what another wrote
  // over the screen goes and the cursor stands where it is placed.
  void fresh_screen();
  // Readable for poll(2) as POLLPRI when another wrote to the console (the
  // kernel echoing a key, root's printf): its screen memory, /dev/vcsN.
  // Each update takes the lock's own writes from it. -1 when there is none
  // (no virtual console, or one whose memory this process may not read).
  int foreign_writes_fd() const { return console_memory_.get(); }
  // Another wrote: as a fresh screen.
  void written_by_another() { fresh_screen(); }
  // The screen memory cannot be watched after all (poll says it failed).
  void stop_watching_writes() { console_memory_ = UniqueFd(); }

  // Where the typed bytes are read; -1 while not open.
  int input_fd() const;
  // Whether the locale's characters are UTF-8 (else bytes 80h-9Fh are
  // controls); known once open.
  bool unicode() const { return unicode_; }

 private:
  short pair_for(int16_t foreground, int16_t background);
  void prepare_hurried_close();
  void clear_to_black();
  void set_cursor_shown(bool shown);
  void measure();
  Result<void> show_size_request();
  void end_screen();

  void take_own_writes();

  ::screen* screen_ = nullptr;
  UniqueFd console_memory_;  // /dev/vcsN of the virtual console, watched for others' writes
  bool unicode_ = false;
  bool virtual_console_ = false;  // the screen is the console's own memory
  int colours_ = 0;
  short pairs_[16][8] = {};
  short next_pair_ = 1;
  uint8_t cursor_row_ = 0;
  uint8_t cursor_column_ = 0;
  bool cursor_wanted_ = false;
  bool cursor_shown_ = false;
  bool too_small_ = false;
  ::_win_st* size_request_ = nullptr;  // the screen while too small
  // The modes the shell had, given back by close() and close_in_a_hurry();
  // none when they could not be read.
  std::optional<TerminalModes> shell_modes_;
  // What else close_in_a_hurry() needs, taken while the terminal was opened.
  char hurried_close_[128] = {};
  size_t hurried_close_length_ = 0;
};

}  // namespace sentrik::terminal
