/*
 * Loads a WAV file into a Recording, then cuts its samples into tones wherever a sample is exactly
 * 0. read_wav walks the file's chunks and stops at the first data chunk, which must come after a
 * usable format chunk. find_tones relies on the rate read there, since crossing_hz needs it to
 * turn distances in samples into hertz.
 */
#include "terminal/sound/tests/wav_measure.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace sentrik::terminal::testing {
namespace {

// Each byte is widened before its shift, so a top byte of 0x80 or more cannot overflow a signed
// int; reading bytewise also needs no alignment.
uint32_t u32(const unsigned char* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
uint16_t u16(const unsigned char* at) { return uint16_t(at[0] | at[1] << 8); }

// N crossings span N - 1 half periods, and the cut-off half waves at either end are left out.
// Crossings at samples 30, 60 and 90 at 48000 Hz give (3 - 1) / 2 periods in 60 / 48000 s: 800 Hz.
double crossing_hz(const int16_t* samples, size_t count, uint32_t rate) {
  size_t first = 0, last = 0, crossings = 0;
  for (size_t i = 1; i < count; ++i) {
    if ((samples[i] > 0) != (samples[i - 1] > 0)) {
      if (crossings++ == 0) first = i;
      last = i;
    }
  }
  // A single crossing spans no time, and the division below would be by zero.
  if (crossings < 2) return 0;
  return (crossings - 1) / 2.0 / (double(last - first) / rate);
}

}  // namespace

bool read_wav(const std::string& path, Recording& recording, std::string& why_not) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    why_not = path + ": not a WAV file";
    return false;
  }
  bool have_format = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = u32(&bytes[at + 4]);
    // An empty chunk at the end has its body just past the bytes.
    const unsigned char* body = bytes.data() + at + 8;
    // Cannot wrap below zero: the loop condition guarantees the eight bytes of the chunk header.
    const size_t room = bytes.size() - at - 8;
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16 && room >= 16) {
      if (u16(body) != 1 || u16(body + 2) != 1 || u16(body + 14) != 16) {
        why_not = path + ": not 16-bit mono PCM";
        return false;
      }
      recording.rate = u32(body + 4);
      have_format = true;
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      if (!have_format || size > room) {
        why_not = path + ": data chunk without format or past the end";
        return false;
      }
      recording.samples.resize(size / 2);
      for (size_t i = 0; i < size / 2; ++i) {
        recording.samples[i] = static_cast<int16_t>(u16(body + 2 * i));
      }
      return true;
    }
    // Chunk bodies are padded to an even size that the size field leaves out: a body of 5 bytes
    // moves `at` by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  why_not = path + ": no data chunk";
  return false;
}

std::vector<Tone> find_tones(const Recording& recording) {
  std::vector<Tone> tones;
  const std::vector<int16_t>& s = recording.samples;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == 0) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < s.size() && s[end] != 0) ++end;
    tones.push_back({i, end - i, crossing_hz(&s[i], end - i, recording.rate)});
    i = end;
  }
  return tones;
}

}  // namespace sentrik::terminal::testing
