// A 48 kHz 16-bit mono WAV file written as it goes; the header's sizes are
// filled in when it is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sentrik::terminal {

class WavFile {
 public:
  WavFile() = default;
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;
  ~WavFile() { close(); }

  // False with the reason in `why_not` when the file cannot be made.
  bool create(const std::string& path, std::string& why_not);
  void append(const int16_t* samples, size_t count);
  void append_silence(uint64_t count);
  // Writes the sizes and closes; the file is then complete.
  void close();

 private:
  std::FILE* file_ = nullptr;
  uint32_t data_bytes_ = 0;
};

}  // namespace sentrik::terminal
