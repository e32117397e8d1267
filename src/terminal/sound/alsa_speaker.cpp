#include "terminal/sound/alsa_speaker.h"

#include <algorithm>
#include <chrono>

#include "terminal/sound/alsa_library.h"
#include "terminal/sound/monotonic_clock.h"

namespace sentrik::terminal {
namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;
// How far the stream runs ahead of the clock: the latency heard.
constexpr uint64_t kLeadFrames = kSampleRate / 20;  // 50 ms
// The device buffer has room for twice the lead, so that the clock, not a
// full buffer, paces the feeder.
constexpr unsigned kBufferMicroseconds = 100'000;
// Changes are stamped, so waking seldom costs no precision.
constexpr std::chrono::milliseconds kFeedInterval{10};
// The stream is written only up to this long ago, so that a tone's end, timed
// by a tick that woke late, still falls on its own sample. Ticks here come at
// most a few milliseconds late; the lead above covers it.
constexpr int64_t kLateTickAllowanceNs = 15'000'000;
constexpr size_t kChunkFrames = 480;

// Library messages would land in the middle of the lock's screen; every
// failure is reported by this backend in its own words instead.
void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

uint64_t frames_since(int64_t from_ns, int64_t now_ns) {
  return now_ns <= from_ns ? 0 : uint64_t(now_ns - from_ns) * kSampleRate / kNsPerSecond;
}

}  // namespace

Result<std::unique_ptr<AlsaSpeaker>> AlsaSpeaker::open() {
  const Result<const AlsaLibrary*> library = alsa_library();
  if (!library) return library.error();
  const AlsaLibrary& alsa = **library;
  alsa.snd_lib_error_set_handler(quiet_alsa_errors);
  snd_pcm_t* pcm = nullptr;
  // Opened without waiting, so that a device busy with another program is
  // reported instead of holding the lock's start; written to with waits.
  int error = alsa.snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (error < 0) {
    return failure(std::string("cannot open the default ALSA device: ") + alsa.snd_strerror(error));
  }
  error = alsa.snd_pcm_nonblock(pcm, 0);
  if (error >= 0) error = alsa.snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                             kSampleRate, 1, kBufferMicroseconds);
  snd_pcm_sw_params_t* sw = nullptr;
  if (error >= 0) error = alsa.snd_pcm_sw_params_malloc(&sw);
  if (error >= 0) error = alsa.snd_pcm_sw_params_current(pcm, sw);
  // The stream starts once the lead is in, not when the buffer is full.
  if (error >= 0) error = alsa.snd_pcm_sw_params_set_start_threshold(pcm, sw, kLeadFrames);
  if (error >= 0) error = alsa.snd_pcm_sw_params(pcm, sw);
  if (sw != nullptr) alsa.snd_pcm_sw_params_free(sw);
  if (error < 0) {
    alsa.snd_pcm_close(pcm);
    return failure(std::string("the default ALSA device cannot play 48 kHz 16-bit mono: ") +
                   alsa.snd_strerror(error));
  }
  std::unique_ptr<AlsaSpeaker> speaker(new AlsaSpeaker(alsa, pcm));
  speaker->feeder_ = std::thread(&AlsaSpeaker::feed, speaker.get());
  return Result<std::unique_ptr<AlsaSpeaker>>(std::move(speaker));
}

AlsaSpeaker::AlsaSpeaker(const AlsaLibrary& alsa, snd_pcm_t* pcm) : alsa_(alsa), pcm_(pcm) {
  changes_.reserve(64);
  start_ns_ = monotonic_ns() - int64_t(kLeadFrames * kNsPerSecond / kSampleRate);
}

AlsaSpeaker::~AlsaSpeaker() { close(Stop::kDrop); }

void AlsaSpeaker::add_change(int64_t at_ns, uint16_t divisor) {
  std::lock_guard<std::mutex> lock(mutex_);
  changes_.push_back({at_ns, divisor});
}

// While the gate is open, time is what the ticks counted, but never earlier
// than the stream has been written (a gate closed between ticks, by a
// hand-back, closes about now). The ticks count from when the timer was set,
// a moment before the gate opened, so their time may run a hair past now.
int64_t AlsaSpeaker::ticked_ns() const {
  const int64_t now = monotonic_ns();
  if (!gate_open_) return now;
  const int64_t ticked = opened_ns_ + int64_t(cycles_open_ * kNsPerSecond / kTimerInputHz);
  return std::max(ticked, now - kLateTickAllowanceNs);
}

void AlsaSpeaker::speaker_on(uint16_t divisor) {
  if (!gate_open_) {
    opened_ns_ = monotonic_ns();
    cycles_open_ = 0;
  }
  add_change(ticked_ns(), divisor);
  gate_open_ = true;
}

void AlsaSpeaker::tick(uint32_t timer_divisor) {
  if (gate_open_) cycles_open_ += timer_divisor;
}

void AlsaSpeaker::speaker_off() {
  add_change(ticked_ns(), 0);
  gate_open_ = false;
}

void AlsaSpeaker::finish() { close(Stop::kDrain); }

void AlsaSpeaker::abandon() { close(Stop::kDrop); }

void AlsaSpeaker::close(Stop how) {
  if (pcm_ == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = how;
  }
  wake_.notify_one();
  feeder_.join();
  if (how == Stop::kDrain) {
    alsa_.snd_pcm_drain(pcm_);
  } else {
    alsa_.snd_pcm_drop(pcm_);
  }
  alsa_.snd_pcm_close(pcm_);
  pcm_ = nullptr;
}

void AlsaSpeaker::feed() {
  std::vector<Change> pending;
  pending.reserve(64);
  size_t next = 0;  // first change in `pending` not yet played
  auto deadline = std::chrono::steady_clock::now();
  for (;;) {
    Stop stop;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_until(lock, deadline, [this] { return stop_ != Stop::kNo; });
      stop = stop_;
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(next));
      next = 0;
      pending.insert(pending.end(), changes_.begin(), changes_.end());
      changes_.clear();
    }
    if (stop == Stop::kDrop) return;
    keep_up_with_the_device();
    // A drain takes everything: no change can come after finish.
    const int64_t now = monotonic_ns();
    uint64_t due = frames_since(start_ns_, stop == Stop::kDrain ? now : now - kLateTickAllowanceNs);
    // A tone's end is stamped from the ticks, which count from a moment
    // before the gate opened: it may lie a little past the clock's now when
    // finish comes at once. The drain runs on to the frame after each change.
    if (stop == Stop::kDrain) {
      for (size_t i = next; i < pending.size(); ++i)
        due = std::max(due, frames_since(start_ns_, pending[i].at_ns) + 1);
    }
    // Each change takes effect at the frame its clock time maps to; one that
    // came after the frames of its time were sent takes effect at once.
    while (written_ < due) {
      uint64_t until = due;
      if (next < pending.size()) {
        const uint64_t at = frames_since(start_ns_, pending[next].at_ns);
        if (at <= written_) {
          divisor_ = pending[next++].divisor;
          continue;
        }
        if (at < until) until = at;
      }
      if (!write_frames(until)) return;
    }
    // On a drain the frames sent reach past every change, all of them
    // stamped before finish was called.
    if (stop == Stop::kDrain) return;
    deadline += kFeedInterval;
  }
}

// A device whose clock runs slower than the system's fills its buffer, and
// the stream would fall ever further behind; then the frames it is late by,
// past the lead, are skipped (one short jump every few minutes at 100 ppm).
void AlsaSpeaker::keep_up_with_the_device() {
  snd_pcm_uframes_t buffer = 0, period = 0;
  const snd_pcm_sframes_t room = alsa_.snd_pcm_avail_update(pcm_);
  if (room < 0 || uint64_t(room) >= kChunkFrames) return;
  if (alsa_.snd_pcm_get_params(pcm_, &buffer, &period) < 0 || buffer <= uint64_t(room)) return;
  const uint64_t queued = buffer - uint64_t(room);
  if (queued > kLeadFrames) {
    start_ns_ += int64_t((queued - kLeadFrames) * kNsPerSecond / kSampleRate);
  }
}

bool AlsaSpeaker::write_frames(uint64_t until_frame) {
  int16_t samples[kChunkFrames];
  while (written_ < until_frame) {
    const uint64_t left = until_frame - written_;
    const size_t n = left < kChunkFrames ? static_cast<size_t>(left) : kChunkFrames;
    wave_.fill(samples, n, divisor_);
    snd_pcm_sframes_t sent = alsa_.snd_pcm_writei(pcm_, samples, n);
    if (sent < 0) {
      if (alsa_.snd_pcm_recover(pcm_, static_cast<int>(sent), 1) < 0) return false;
      // After an underrun the stream restarts from here with a fresh lead.
      start_ns_ = monotonic_ns() - int64_t((written_ + kLeadFrames) * kNsPerSecond / kSampleRate);
      continue;
    }
    written_ += static_cast<uint64_t>(sent);
  }
  return true;
}

}  // namespace sentrik::terminal

