// Bytes that hold a password: in locked memory (never swapped out), guarded
// against overruns, wiped when freed.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <new>
#include <string_view>

namespace sentrik::host {

class SecretBuffer {
 public:
  explicit SecretBuffer(size_t capacity)
      : bytes_(static_cast<char*>(sodium_malloc(capacity))), capacity_(capacity) {
    if (bytes_ == nullptr) throw std::bad_alloc();
    sodium_memzero(bytes_, capacity_);
  }
  ~SecretBuffer() { sodium_free(bytes_); }
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  char* data() { return bytes_; }
  size_t capacity() const { return capacity_; }
  size_t size() const { return size_; }
  void set_size(size_t size) { size_ = size; }
  std::string_view view() const { return {bytes_, size_}; }
  void wipe() {
    sodium_memzero(bytes_, capacity_);
    size_ = 0;
  }

 private:
  char* bytes_;
  size_t capacity_;
  size_t size_ = 0;
};

}  // namespace sentrik::host
