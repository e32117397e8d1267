#include "terminal/terminal_screen.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terminal/cell_style.h"
#include "terminal/cp437.h"
#include "terminal/terminal_check.h"
#include "terminal/terminfo_words.h"

namespace sentrik::terminal {

namespace {

// The kernel's devices: the virtual consoles (/dev/ttyN) and their screen
// memory (/dev/vcsN).
constexpr unsigned kConsoleMajor = 4;
constexpr unsigned kConsoleMemoryMajor = 7;
constexpr unsigned kMostConsoles = 63;

constexpr int kAnsiBlack = 0;
constexpr int kAnsiLightGrey = 7;

// Shown alone while the terminal is smaller than the lock's screen.
std::string size_request() {
  return "Locked. Make this terminal at least " + std::to_string(kMinColumns) + " x " + std::to_string(kMinRows) +
         " to see the lock.";
}

// The errors with which write(2) says the output is lost; a refresh may
// leave others (EINTR, EAGAIN) that it retried.
bool output_failed(int error) {
  return error == EIO || error == ENOSPC || error == EBADF || error == EPIPE || error == EFBIG ||
         error == EDQUOT || error == ENXIO || error == EINVAL || error == EFAULT;
}

// A refresh's result, with errno cleared before it: ncurses drops what it
// could not write and says nothing, so the error its write(2) left is the
// only trace.
Result<void> sent(bool refreshed) {
  const int error = errno;
  if (!refreshed || output_failed(error)) {
    return failure(std::string("could not write to the terminal: ") + std::strerror(error != 0 ? error : EIO));
  }
  return {};
}

// The screen memory of the virtual console on standard output (character
// device 4, minor N: /dev/vcsN), or none.
UniqueFd open_console_memory() {
  struct stat console;
  if (fstat(STDOUT_FILENO, &console) != 0 || !S_ISCHR(console.st_mode) || major(console.st_rdev) != kConsoleMajor ||
      minor(console.st_rdev) < 1 || minor(console.st_rdev) > kMostConsoles) {
    return UniqueFd();
  }
  const std::string path = "/dev/vcs" + std::to_string(minor(console.st_rdev));
  UniqueFd memory(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat opened;
  // Only the console's own memory: device 7, the same minor.
  if (memory && (fstat(memory.get(), &opened) != 0 || !S_ISCHR(opened.st_mode) ||
                 major(opened.st_rdev) != kConsoleMemoryMajor || minor(opened.st_rdev) != minor(console.st_rdev))) {
    return UniqueFd();
  }
  return memory;
}

}  // namespace

TerminalScreen::~TerminalScreen() { close(); }

void TerminalScreen::keys_read() {
  if (screen_ != nullptr && virtual_console_) reset_prog_mode();
}

void TerminalScreen::fresh_screen() {
  if (screen_ == nullptr || !virtual_console_) return;
  reset_prog_mode();
  clearok(stdscr, TRUE);
}

// What the lock wrote itself marked the screen memory as written: read, so
// that only another's write marks it again. One byte is enough.
void TerminalScreen::take_own_writes() {
  if (!console_memory_) return;
  char byte;
  (void)!pread(console_memory_.get(), &byte, 1, 0);
}

Result<void> TerminalScreen::open(const termios* found) {
  if (screen_ != nullptr) return {};
  unicode_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  virtual_console_ = static_cast<bool>(virtual_console(STDOUT_FILENO));
  if (virtual_console_) console_memory_ = open_console_memory();
  shell_modes_.reset();
  if (found != nullptr) {
    shell_modes_.emplace(STDIN_FILENO, *found);
  } else if (Result<TerminalModes> now = TerminalModes::read(STDIN_FILENO)) {
    shell_modes_.emplace(*now);
  }
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    return failure(std::string("could not start the terminal's screen handling for TERM=") +
                   (getenv("TERM") != nullptr ? getenv("TERM") : "(unset)"));
  }
  set_term(screen_);
  prepare_hurried_close();
  raw();
  noecho();
  nonl();
  // ncurses neither decodes the keys nor switches the keypad to transmit
  // mode, and does not cut a screen update short while typed bytes wait.
  keypad(stdscr, FALSE);
  typeahead(-1);
  intrflush(stdscr, FALSE);
  curs_set(0);
  cursor_shown_ = cursor_wanted_ = false;
  if (has_colors() && start_color() == OK) colours_ = COLORS;
  std::memset(pairs_, 0, sizeof pairs_);
  next_pair_ = 1;
  clear_to_black();
  measure();
  return {};
}

// Copied into the screen's own buffer now: a dying process writes it as it is.
void TerminalScreen::prepare_hurried_close() {
  const std::string words = give_back_words(sizeof hurried_close_);
  std::memcpy(hurried_close_, words.data(), words.size());
  hurried_close_length_ = words.size();
}

void TerminalScreen::close_in_a_hurry() const {
  if (screen_ == nullptr) return;
  (void)!write(STDOUT_FILENO, hurried_close_, hurried_close_length_);
  if (shell_modes_) shell_modes_->give_back(TypedAhead::kKept);
}

void TerminalScreen::close() {
  if (screen_ == nullptr) return;
  curs_set(1);
  endwin();
  end_screen();
  // ncurses gives back the modes it found, which a supervisor's hold set.
  if (shell_modes_) shell_modes_->give_back(TypedAhead::kKept);
}

void TerminalScreen::leave_held() {
  if (screen_ == nullptr) return;
  if (cursor_shown_) set_cursor_shown(false);
  // Without endwin, which would leave the alternate screen and set the
  // modes back: nothing more is written.
  end_screen();
}

void TerminalScreen::end_screen() {
  console_memory_ = UniqueFd();
  if (size_request_ != nullptr) delwin(size_request_);
  size_request_ = nullptr;
  delscreen(screen_);
  screen_ = nullptr;
}

short TerminalScreen::pair_for(int16_t foreground, int16_t background) {
  // ncurses' own pair 0 is light grey on black: text in it, the lock's
  // usual, needs no colour sent before it nor a reset after it.
  if (colours_ == 0 || (foreground == kAnsiLightGrey && background == kAnsiBlack)) return 0;
  short& pair = pairs_[foreground & 15][background & 7];
  if (pair == 0) {
    // Pairs are made as colours come into use; the lock uses only a few.
    if (next_pair_ >= COLOR_PAIRS) return 1;
    pair = next_pair_++;
    init_pair(pair, foreground, background);
  }
  return pair;
}

void TerminalScreen::clear_to_black() {
  cchar_t blank;
  const wchar_t space[] = {L' ', L'\0'};
  setcchar(&blank, space, A_NORMAL, pair_for(kAnsiLightGrey, kAnsiBlack), nullptr);
  wbkgrndset(stdscr, &blank);
  werase(stdscr);
  clearok(stdscr, TRUE);
}

void TerminalScreen::draw(uint8_t row, uint8_t column, Cell cell) {
  if (screen_ == nullptr) return;
  CellStyle style = cell_style(cell.attribute, colours_);
  wchar_t glyph[] = {L' ', L'\0'};
  if (!style.hidden) {
    glyph[0] = unicode_ ? static_cast<wchar_t>(cp437_to_unicode(cell.character))
                        : static_cast<wchar_t>(cp437_to_ascii(cell.character));
  }
  // On a virtual console the console's own memory is the PC's screen, read
  // by whoever reads the console (and bytes cost nothing there): every cell
  // keeps its colours. Elsewhere a blank costs only its byte.
  if (glyph[0] == L' ' && !virtual_console_) style = blank_style(cell.attribute, colours_);
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.blink) attributes |= A_BLINK;
  if (style.reverse) attributes |= A_REVERSE;
  cchar_t drawn;
  setcchar(&drawn, glyph, attributes, pair_for(style.foreground, style.background), nullptr);
  // Cells off a shrunken terminal are simply not drawn.
  mvwadd_wch(stdscr, row, column, &drawn);
}

void TerminalScreen::place_cursor(uint8_t row, uint8_t column) {
  cursor_row_ = row;
  cursor_column_ = column;  // where update() leaves the terminal's cursor
}

void TerminalScreen::show_cursor(bool visible) { cursor_wanted_ = visible; }

// ncurses writes a change of the cursor's visibility at once, apart from the
// update: it is made only here, so that hiding and showing it again between
// two updates sends nothing, and the cursor is hidden before the screen
// changes and shown after, where it is to stand.
Result<void> TerminalScreen::update() {
  if (screen_ == nullptr) return {};
  if (too_small_) return show_size_request();
  errno = 0;
  if (!cursor_wanted_ && cursor_shown_) set_cursor_shown(false);
  wmove(stdscr, cursor_row_, cursor_column_);
  const bool refreshed = wrefresh(stdscr) != ERR;
  if (cursor_wanted_ && !cursor_shown_) set_cursor_shown(true);
  const Result<void> result = sent(refreshed);
  take_own_writes();
  return result;
}

void TerminalScreen::set_cursor_shown(bool shown) {
  curs_set(shown ? 1 : 0);
  cursor_shown_ = shown;
}

void TerminalScreen::ring_bell() {
  if (screen_ != nullptr) beep();
}

void TerminalScreen::resize() {
  if (screen_ == nullptr) return;
  if (const Result<WindowSize> size = window_size(STDOUT_FILENO)) resize_term(size->height, size->width);
  clear_to_black();
  measure();
}

void TerminalScreen::measure() {
  too_small_ = !big_enough(COLS, LINES);
  if (size_request_ != nullptr) delwin(size_request_);
  size_request_ = nullptr;
}

Result<void> TerminalScreen::show_size_request() {
  errno = 0;
  if (cursor_shown_) set_cursor_shown(false);
  if (size_request_ == nullptr) {
    size_request_ = newwin(LINES, COLS, 0, 0);
    if (size_request_ == nullptr) return failure("could not make the terminal's screen: too little memory");
    mvwaddnstr(size_request_, 0, 0, size_request().c_str(), COLS);
    clearok(size_request_, TRUE);
  }
  const Result<void> result = sent(wrefresh(size_request_) != ERR);
  take_own_writes();
  return result;
}

void TerminalScreen::resume() {
  if (screen_ != nullptr) reset_prog_mode();
}

int TerminalScreen::input_fd() const { return screen_ != nullptr ? STDIN_FILENO : -1; }

}  // namespace sentrik::terminal
