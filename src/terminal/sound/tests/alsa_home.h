// A temporary HOME whose .asoundrc makes the default ALSA device what a test
// needs: the file plugin, which writes the stream to a WAV file and needs no
// sound card, or a card that does not exist.
#pragma once

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "terminal/sound/tests/temp_dir.h"

namespace sentrik::terminal::testing {

class AlsaHome {
 public:
  enum class Device { kFilePlugin, kMissingCard };

  explicit AlsaHome(Device device) {
    dir_ = make_temp_dir("sentrik-alsa");
    if (dir_.empty()) ADD_FAILURE() << "cannot make a temporary folder";
    out_ = dir_ + "/out.wav";
    std::ofstream rc(dir_ + "/.asoundrc");
    if (device == Device::kFilePlugin) {
      rc << "pcm.!default { type file slave.pcm \"null\" file \"" << out_
         << "\" format \"wav\" }\n";
    } else {
      rc << "pcm.!default { type hw card 77 }\n";
    }
    rc.close();
    const char* home = std::getenv("HOME");
    if (home != nullptr) old_home_ = home;
    setenv("HOME", dir_.c_str(), 1);
    snd_config_update_free_global();  // read the new .asoundrc
  }
  ~AlsaHome() {
    unlink(out_.c_str());
    unlink((dir_ + "/.asoundrc").c_str());
    rmdir(dir_.c_str());
    setenv("HOME", old_home_.c_str(), 1);
    snd_config_update_free_global();
  }

  // Where the file plugin writes the stream.
  const std::string& out() const { return out_; }

 private:
  std::string dir_, out_, old_home_;
};

}  // namespace sentrik::terminal::testing
