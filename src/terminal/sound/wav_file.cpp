#include "terminal/sound/wav_file.h"

#include <cerrno>
#include <cstring>

#include "terminal/sound/square_wave.h"

namespace sentrik::terminal {
namespace {

constexpr uint32_t kHeaderBytes = 44;
// A WAV file counts its bytes in 32 bits; a recording stops growing there
// (about 12 hours at this rate).
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - kHeaderBytes;

void put_u32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void put_u16(unsigned char* at, uint16_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
}

void make_header(unsigned char (&header)[kHeaderBytes], uint32_t data_bytes) {
  std::memcpy(header, "RIFF", 4);
  put_u32(header + 4, kHeaderBytes - 8 + data_bytes);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put_u32(header + 16, 16);                   // size of the format chunk
  put_u16(header + 20, 1);                    // PCM
  put_u16(header + 22, 1);                    // mono
  put_u32(header + 24, kSampleRate);
  put_u32(header + 28, kSampleRate * 2);      // bytes a second
  put_u16(header + 32, 2);                    // bytes a frame
  put_u16(header + 34, 16);                   // bits a sample
  std::memcpy(header + 36, "data", 4);
  put_u32(header + 40, data_bytes);
}

}  // namespace

bool WavFile::create(const std::string& path, std::string& why_not) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    why_not = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  unsigned char header[kHeaderBytes];
  make_header(header, 0);
  if (std::fwrite(header, 1, kHeaderBytes, file_) != kHeaderBytes) {
    why_not = "cannot write " + path + ": " + std::strerror(errno);
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  data_bytes_ = 0;
  return true;
}

void WavFile::append(const int16_t* samples, size_t count) {
  if (file_ == nullptr) return;
  if (count > (kMaxDataBytes - data_bytes_) / 2) count = (kMaxDataBytes - data_bytes_) / 2;
  unsigned char bytes[512];
  while (count > 0) {
    const size_t n = count < sizeof bytes / 2 ? count : sizeof bytes / 2;
    for (size_t i = 0; i < n; ++i) put_u16(bytes + 2 * i, static_cast<uint16_t>(samples[i]));
    std::fwrite(bytes, 2, n, file_);
    data_bytes_ += static_cast<uint32_t>(2 * n);
    samples += n;
    count -= n;
  }
}

void WavFile::append_silence(uint64_t count) {
  static constexpr int16_t kZeros[256] = {};
  while (count > 0) {
    const size_t n = count < 256 ? static_cast<size_t>(count) : 256;
    append(kZeros, n);
    count -= n;
    if (data_bytes_ >= kMaxDataBytes - 1) return;
  }
}

void WavFile::close() {
  if (file_ == nullptr) return;
  unsigned char header[kHeaderBytes];
  make_header(header, data_bytes_);
  if (std::fseek(file_, 0, SEEK_SET) == 0) std::fwrite(header, 1, kHeaderBytes, file_);
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace sentrik::terminal
