#include "terminal/sound/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "posix/checked_file.h"
#include "posix/retry.h"
#include "posix/unique_fd.h"
#include "terminal/sound/square_wave.h"

namespace sentrik::terminal {
namespace {

// RIFF, the format chunk, a LIST chunk that names the program, and the
// data chunk's own header.
constexpr char kSoftware[] = "sentrik";  // with its NUL: an even size, as RIFF wants
constexpr uint32_t kSoftwareBytes = sizeof kSoftware;
constexpr uint32_t kListBytes = 4 + 8 + kSoftwareBytes;  // "INFO", "ISFT" chunk
constexpr uint32_t kHeaderBytes = 12 + 24 + 8 + kListBytes + 8;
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
  unsigned char* at = header;
  const auto put = [&at](const void* bytes, size_t size) {
    std::memcpy(at, bytes, size);
    at += size;
  };
  const auto u32 = [&at](uint32_t value) {
    put_u32(at, value);
    at += 4;
  };
  const auto u16 = [&at](uint16_t value) {
    put_u16(at, value);
    at += 2;
  };
  put("RIFF", 4);
  u32(kHeaderBytes - 8 + data_bytes);
  put("WAVEfmt ", 8);
  u32(16);                  // size of the format chunk
  u16(1);                   // PCM
  u16(1);                   // mono
  u32(kSampleRate);
  u32(kSampleRate * 2);     // bytes a second
  u16(2);                   // bytes a frame
  u16(16);                  // bits a sample
  put("LIST", 4);
  u32(kListBytes);
  put("INFOISFT", 8);
  u32(kSoftwareBytes);
  put(kSoftware, kSoftwareBytes);
  put("data", 4);
  u32(data_bytes);
}

// Whether `path` is free to be written: missing, or a recording of ours,
// whose header is ours but for the sizes. Opened without blocking: a FIFO
// there is refused at once, unread.
Result<void> may_replace(const std::string& path) {
  const Result<std::optional<CheckedFile>> file =
      open_checked(AT_FDCWD, path, O_RDONLY | O_NOFOLLOW, kHeaderBytes + size_t{kMaxDataBytes}, "the sound file " + path);
  if (!file) return failure(file.why() + "; name a new file");
  if (!*file) return {};
  unsigned char found[kHeaderBytes] = {};
  size_t got = 0;
  while (got < kHeaderBytes) {
    const ssize_t n = retry_on_signal([&] { return read((*file)->fd.get(), found + got, kHeaderBytes - got); });
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  unsigned char ours[kHeaderBytes];
  make_header(ours, 0);
  // The sizes (bytes 4-7 and the last four) differ from file to file.
  if (got != kHeaderBytes || std::memcmp(found, ours, 4) != 0 ||
      std::memcmp(found + 8, ours + 8, kHeaderBytes - 12) != 0) {
    return failure(path + " exists and is not a recording made by sentrik; name a new file");
  }
  return {};
}

}  // namespace

Result<void> WavFile::create(const std::string& path) {
  if (Result<void> free = may_replace(path); !free) return free;
  temporary_ = path + ".XXXXXX";
  // Close-on-exec: no program the lock starts (PAM's helpers, tmux) holds it.
  UniqueFd fd(mkostemp(temporary_.data(), O_CLOEXEC));
  if (!fd) return system_failure("cannot create " + path);
  // The permissions a plain new file would get; mkstemp's are 0600.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd.get(), 0666 & ~mask);
  file_ = fdopen(fd.get(), "wb");
  if (file_ != nullptr) (void)fd.release();  // the stream closes it from now on
  unsigned char header[kHeaderBytes];
  make_header(header, 0);
  if (file_ == nullptr || std::fwrite(header, 1, kHeaderBytes, file_) != kHeaderBytes) {
    const Failure cannot = system_failure("cannot write " + path);
    if (file_ != nullptr) std::fclose(file_);
    unlink(temporary_.c_str());
    file_ = nullptr;
    return cannot;
  }
  path_ = path;
  data_bytes_ = 0;
  failed_ = false;
  return {};
}

void WavFile::append(const int16_t* samples, size_t count) {
  if (file_ == nullptr) return;
  if (count > (kMaxDataBytes - data_bytes_) / 2) count = (kMaxDataBytes - data_bytes_) / 2;
  unsigned char bytes[512];
  while (count > 0) {
    const size_t n = count < sizeof bytes / 2 ? count : sizeof bytes / 2;
    for (size_t i = 0; i < n; ++i) put_u16(bytes + 2 * i, static_cast<uint16_t>(samples[i]));
    if (std::fwrite(bytes, 2, n, file_) != n) failed_ = true;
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

Result<void> WavFile::close() {
  if (file_ == nullptr) return {};
  unsigned char header[kHeaderBytes];
  make_header(header, data_bytes_);
  bool written = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
                 std::fwrite(header, 1, kHeaderBytes, file_) == kHeaderBytes && std::fflush(file_) == 0;
  int error = written ? 0 : errno;
  if (std::fclose(file_) != 0 && written) {
    written = false;
    error = errno;
  }
  file_ = nullptr;
  if (written && rename(temporary_.c_str(), path_.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (written) return {};
  unlink(temporary_.c_str());
  return failure("the recording " + path_ + " was not kept: it could not be written or put in place (" +
                 std::strerror(error) + ")");
}

}  // namespace sentrik::terminal
