// --sound alsa: the default ALSA device, one continuous 48 kHz mono stream
// that a feeder thread of its own keeps about 50 ms ahead of the clock. A
// tone's start is stamped with the clock and its end with the ticks counted
// since, so a late tick neither lengthens nor shortens what is heard; each
// change is played at its sample, 50 ms late, and tones that follow each
// other are one unbroken wave.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "terminal/sound/square_wave.h"
#include "posix/result.h"
#include "terminal/speaker_output.h"

typedef struct _snd_pcm snd_pcm_t;

namespace sentrik::terminal {

struct AlsaLibrary;

class AlsaSpeaker final : public SpeakerOutput {
 public:
  // The speaker, or why the default device does not open.
  static Result<std::unique_ptr<AlsaSpeaker>> open();
  ~AlsaSpeaker() override;

  void speaker_on(uint16_t divisor) override;
  void speaker_off() override;
  void tick(uint32_t timer_divisor) override;
  void finish() override;   // what was sent is played whole, then closed
  void abandon() override;  // dropped at once

 private:
  struct Change {
    int64_t at_ns;
    uint16_t divisor;  // 0: gate closed
  };
  enum class Stop { kNo, kDrain, kDrop };

  AlsaSpeaker(const AlsaLibrary& alsa, snd_pcm_t* pcm);
  void add_change(int64_t at_ns, uint16_t divisor);
  int64_t ticked_ns() const;
  void feed();
  void keep_up_with_the_device();
  bool write_frames(uint64_t until_frame);
  void close(Stop how);

  const AlsaLibrary& alsa_;
  snd_pcm_t* pcm_;
  SquareWave wave_;
  uint16_t divisor_ = 0;      // the feeder's, at frame written_
  int64_t start_ns_ = 0;      // clock time of frame 0, less the lead
  uint64_t written_ = 0;      // frames sent to the device
  // The gate as the ticks time it; used with ticks held, never by the feeder.
  bool gate_open_ = false;
  int64_t opened_ns_ = 0;
  uint64_t cycles_open_ = 0;  // timer input cycles ticked since it opened
  std::mutex mutex_;          // guards changes_ and stop_
  std::condition_variable wake_;
  std::vector<Change> changes_;
  Stop stop_ = Stop::kNo;
  std::thread feeder_;
};

}  // namespace sentrik::terminal
