#include "terminal/sound/speaker_choice.h"

#include "terminal/sound/alsa_speaker.h"
#include "terminal/sound/console_speaker.h"
#include "terminal/sound/speaker_fanout.h"
#include "terminal/sound/wav_recorder.h"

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

std::unique_ptr<SpeakerOutput> open_heard(SoundMode mode, int tty_fd,
                                          const TerminalOutputs& terminal,
                                          const std::function<void(const std::string&)>& report,
                                          std::string& refusal) {
  std::string why_not;
  switch (mode) {
    case SoundMode::kConsole:
      if (auto speaker = ConsoleSpeaker::open(tty_fd, why_not)) return speaker;
      refusal = "--sound console: " + why_not;
      return nullptr;
    case SoundMode::kAlsa:
      if (auto speaker = AlsaSpeaker::open(why_not)) return speaker;
      refusal = "--sound alsa: " + why_not;
      return nullptr;
    case SoundMode::kBell:
      return terminal.bell();
    case SoundMode::kOff:
      return terminal.off();
    case SoundMode::kAuto:
      break;
  }
  if (auto speaker = ConsoleSpeaker::open(tty_fd, why_not)) return speaker;
  report("console speaker unavailable: " + why_not);
  if (auto speaker = AlsaSpeaker::open(why_not)) return speaker;
  report("ALSA unavailable: " + why_not + "; the terminal bell sounds instead");
  return terminal.bell();
}

}  // namespace

bool parse_sound_mode(std::string_view word, SoundMode& mode) {
  for (const ModeName& name : kModeNames) {
    if (name.word == word) {
      mode = name.mode;
      return true;
    }
  }
  return false;
}

std::unique_ptr<SpeakerOutput> open_sound(SoundMode mode, int tty_fd,
                                          const std::string& sound_file,
                                          const TerminalOutputs& terminal,
                                          const std::function<void(const std::string&)>& report,
                                          std::string& refusal) {
  std::unique_ptr<SpeakerOutput> heard = open_heard(mode, tty_fd, terminal, report, refusal);
  if (heard == nullptr || sound_file.empty()) return heard;
  std::string why_not;
  std::unique_ptr<SpeakerOutput> recorder = WavRecorder::create(sound_file, why_not);
  if (recorder == nullptr) {
    refusal = "--sound-file: " + why_not;
    return nullptr;  // the heard output closes unheard
  }
  return std::make_unique<SpeakerFanout>(std::move(recorder), std::move(heard));
}

}  // namespace sentrik::terminal
