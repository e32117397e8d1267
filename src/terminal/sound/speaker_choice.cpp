/*
 * Opens the output a sound mode asks for and, when a file is named, puts a WAV recorder beside it.
 * open_sound has open_heard settle the heard output first, so a backend that is refused returns
 * before a recording is created. One table of words serves both directions, parsing a word and
 * naming a mode.
 */
#include "terminal/sound/speaker_choice.h"

#include "terminal/sound/alsa_speaker.h"
#include "terminal/sound/console_speaker.h"
#include "terminal/sound/speaker_fanout.h"
#include "terminal/sound/wav_recorder.h"
#include "terminal/silent_output.h"

namespace sentrik::terminal {
namespace {

struct ModeName {
  std::string_view word;
  SoundMode mode;
};
constexpr ModeName kModeNames[] = {{"auto", SoundMode::kAuto},
                                   {"console", SoundMode::kConsole},
                                   {"alsa", SoundMode::kAlsa},
                                   {"bell", SoundMode::kBell},
                                   {"off", SoundMode::kOff}};


// The output is a real object even here, because SpeakerFanout calls both of its outputs without a
// null check.
Sound bell() { return Sound{std::make_unique<SilentOutput>(), true}; }

// A backend asked for by name is tried alone, and its failure is returned. Only kAuto breaks out
// of the switch to try them in turn, and it cannot fail, since bell() opens no device.
Result<Sound> open_heard(SoundMode mode, int tty_fd,
                         const std::function<void(const std::string&)>& report) {
  switch (mode) {
    case SoundMode::kConsole:
      if (auto speaker = ConsoleSpeaker::open(tty_fd)) return Sound{std::move(*speaker)};
      else return failure("--sound console: " + speaker.why());
    case SoundMode::kAlsa:
      if (auto speaker = AlsaSpeaker::open()) return Sound{std::move(*speaker)};
      else return failure("--sound alsa: " + speaker.why());
    case SoundMode::kBell:
      return bell();
    case SoundMode::kOff:
      return Sound{std::make_unique<SilentOutput>()};
    case SoundMode::kAuto:
      break;
  }
  auto console = ConsoleSpeaker::open(tty_fd);
  if (console) return Sound{std::move(*console)};
  report("console speaker unavailable: " + console.why());
  auto alsa = AlsaSpeaker::open();
  if (alsa) return Sound{std::move(*alsa)};
  report("ALSA unavailable: " + alsa.why() + "; the terminal bell sounds instead");
  return bell();
}

}  // namespace

// The match is exact and minds case: "ALSA" returns false and leaves `mode` as it was.
bool parse_sound_mode(std::string_view word, SoundMode& mode) {
  for (const ModeName& name : kModeNames) {
    if (name.word == word) {
      mode = name.mode;
      return true;
    }
  }
  return false;
}

std::string_view sound_mode_word(SoundMode mode) {
  for (const ModeName& name : kModeNames) {
    if (name.mode == mode) return name.word;
  }
  // Reached only by a value outside the table, which holds all five modes.
  return "auto";
}

Result<Sound> open_sound(SoundMode mode, int tty_fd, const std::string& sound_file,
                         const std::function<void(const std::string&)>& report) {
  Result<Sound> heard = open_heard(mode, tty_fd, report);
  if (!heard || sound_file.empty()) return heard;
  auto recorder = WavRecorder::create(sound_file);
  if (!recorder) return failure("--sound-file: " + recorder.why());  // the heard output closes unheard
  // Only the output is replaced, so the bell flag from open_heard stays.
  heard->output = std::make_unique<SpeakerFanout>(std::move(*recorder), std::move(heard->output));
  return heard;
}

}  // namespace sentrik::terminal
