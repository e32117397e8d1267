#include "host/tests/lock_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace sentrik::host::testing {

namespace {
constexpr int kStartQuietMs = 300;  // the notice drawn, the prompt waiting
// The verdict given, its beep heard to the end (0.25 s; tones typed faster
// run together), the notice drawn again.
constexpr useconds_t kAfterEntryUs = 450'000;
}  // namespace

LockSession::LockSession(std::vector<std::string> command, const std::vector<std::string>& environment,
                         std::string recording)
    : recording_(std::move(recording)) {
  command.insert(command.end(), {"--sound", "off", "--sound-file", recording_});
  run_ = std::make_unique<ProgramRun>(command, environment);
  run_->settle(kStartQuietMs);
}

void LockSession::enter(const std::string& typed) { type_at_once(typed + "\r"); }

void LockSession::type_at_once(const std::string& keys) {
  run_->type(keys);
  usleep(kAfterEntryUs);
}

int LockSession::end() {
  int64_t ended_ns = 0;
  return run_->wait_for_exit(ended_ns);
}

std::vector<terminal::testing::Tone> LockSession::tones() const {
  terminal::testing::Recording recording;
  std::string why_not;
  if (!terminal::testing::read_wav(recording_, recording, why_not)) {
    ADD_FAILURE() << "no recording: " << why_not;
    return {};
  }
  return terminal::testing::find_tones(recording);
}

}  // namespace sentrik::host::testing

namespace sentrik::host::testing {

size_t LockSession::tone_samples() const {
  size_t samples = 0;
  for (const terminal::testing::Tone& tone : tones()) samples += tone.length;
  return samples;
}

}  // namespace sentrik::host::testing
