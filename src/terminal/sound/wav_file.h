// A 48 kHz 16-bit mono WAV file written as it goes, under a temporary name
// beside it; closing fills in the header's sizes and puts the file in place,
// so the name never holds half a recording. Each file says in its header
// that sentrik wrote it: only such a file is ever replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "posix/result.h"

namespace sentrik::terminal {

class WavFile {
 public:
  WavFile() = default;
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;
  ~WavFile() { (void)close(); }

  // Why not, when the file cannot be made or `path` is something other than
  // an earlier recording.
  Result<void> create(const std::string& path);
  void append(const int16_t* samples, size_t count);
  void append_silence(uint64_t count);
  // Writes the sizes, closes and renames; the file is then complete. Or why
  // the recording was not kept (nothing is left under either name then).
  Result<void> close();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string temporary_;
  uint32_t data_bytes_ = 0;
  bool failed_ = false;  // a write of the samples failed
};

}  // namespace sentrik::terminal
