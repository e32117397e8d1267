// A test library, preloaded into the program (LD_PRELOAD), that makes one
// call of the C library fail in the middle of a run, as a full disk, a
// broken terminal or a full memory would, or at start, as a library that is
// not installed or a libsodium that computes wrongly would. Nothing of it
// is in the product.
//
//   SENTRIK_TEST_FAULT        write (to standard output), read (from
//                             standard input), malloc, mmap (of memory,
//                             as the password hash takes its own), fork,
//                             dlopen (the library is not found), or pwhash
//                             (libsodium's crypto_pwhash gives a wrong hash)
//   SENTRIK_TEST_FAULT_ARMED  a file; the fault waits until it exists
//   SENTRIK_TEST_FAULT_ERRNO  the error number the failed call sets (EIO
//                             when unset; malloc sets ENOMEM)
//   SENTRIK_TEST_FAULT_COUNT  calls that fail, one after another (1 when
//                             unset)
//   SENTRIK_TEST_FAULT_MIN_BYTES  with malloc or mmap: only allocations of
//                             at least this size count (all when unset), so
//                             that one large allocation is hit, whatever
//                             small ones other code makes meanwhile
//   SENTRIK_TEST_FAULT_NAME   with dlopen: only libraries whose name starts
//                             so count (all when unset)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(size_t size);

namespace {

enum class Call { kNone, kWrite, kRead, kMalloc, kMmap, kFork, kDlopen, kPwhash };

struct Fault {
  Call call = Call::kNone;
  const char* armed = nullptr;
  int error = EIO;
  long count = 1;
  size_t min_bytes = 0;
  const char* name = nullptr;
};

Fault configured;  // empty until the library's constructor has run

// Read once as the library loads: getenv allocates nothing.
__attribute__((constructor)) void configure() {
  const char* call = getenv("SENTRIK_TEST_FAULT");
  if (call == nullptr) return;
  Fault f;
  if (strcmp(call, "write") == 0) f.call = Call::kWrite;
  if (strcmp(call, "read") == 0) f.call = Call::kRead;
  if (strcmp(call, "malloc") == 0) f.call = Call::kMalloc;
  if (strcmp(call, "mmap") == 0) f.call = Call::kMmap;
  if (strcmp(call, "fork") == 0) f.call = Call::kFork;
  if (strcmp(call, "dlopen") == 0) f.call = Call::kDlopen;
  if (strcmp(call, "pwhash") == 0) f.call = Call::kPwhash;
  f.name = getenv("SENTRIK_TEST_FAULT_NAME");
  f.armed = getenv("SENTRIK_TEST_FAULT_ARMED");
  if (const char* error = getenv("SENTRIK_TEST_FAULT_ERRNO")) f.error = atoi(error);
  if (const char* count = getenv("SENTRIK_TEST_FAULT_COUNT")) f.count = atol(count);
  if (const char* bytes = getenv("SENTRIK_TEST_FAULT_MIN_BYTES")) f.min_bytes = strtoul(bytes, nullptr, 10);
  if (f.call == Call::kMalloc || f.call == Call::kMmap) f.error = ENOMEM;
  if (f.call == Call::kFork && getenv("SENTRIK_TEST_FAULT_ERRNO") == nullptr) f.error = EAGAIN;
  configured = f;
}

std::atomic<long> seen_since_armed{0};
std::atomic<bool> armed{false};

// Whether this call is one that fails.
bool fails(Call call) {
  const Fault& f = configured;
  if (f.call != call || f.armed == nullptr) return false;
  if (!armed) {
    if (syscall(SYS_faccessat, AT_FDCWD, f.armed, F_OK, 0) != 0) return false;
    armed = true;
  }
  const long n = seen_since_armed.fetch_add(1);
  return n < f.count;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t length) {
  if (fd == STDOUT_FILENO && fails(Call::kWrite)) {
    errno = configured.error;
    return -1;
  }
  return syscall(SYS_write, fd, bytes, length);
}

ssize_t read(int fd, void* bytes, size_t length) {
  if (fd == STDIN_FILENO && fails(Call::kRead)) {
    errno = configured.error;
    return -1;
  }
  return syscall(SYS_read, fd, bytes, length);
}

void* malloc(size_t size) {
  if (size >= configured.min_bytes && fails(Call::kMalloc)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  if (length >= configured.min_bytes && fails(Call::kMmap)) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
}

pid_t fork() {
  if (fails(Call::kFork)) {
    errno = configured.error;
    return -1;
  }
  static const auto real_fork = reinterpret_cast<pid_t (*)()>(dlsym(RTLD_NEXT, "fork"));
  return real_fork();
}

// Fails as the loader does for a file that is not there, so that dlerror()
// tells the program why in the loader's own words.
void* dlopen(const char* file, int flags) {
  static const auto real_dlopen = reinterpret_cast<void* (*)(const char*, int)>(dlsym(RTLD_NEXT, "dlopen"));
  const Fault& f = configured;
  if (file != nullptr && (f.name == nullptr || strncmp(file, f.name, strlen(f.name)) == 0) &&
      fails(Call::kDlopen)) {
    char missing[256] = "/nonexistent/";
    strncat(missing, file, sizeof missing - strlen(missing) - 1);
    return real_dlopen(missing, flags);
  }
  return real_dlopen(file, flags);
}

// As libsodium declares it; the real one is the next in the search order.
int crypto_pwhash(unsigned char* out, unsigned long long outlen, const char* passwd,
                  unsigned long long passwdlen, const unsigned char* salt, unsigned long long opslimit,
                  size_t memlimit, int alg) {
  using Pwhash = int (*)(unsigned char*, unsigned long long, const char*, unsigned long long,
                         const unsigned char*, unsigned long long, size_t, int);
  static const auto real_pwhash = reinterpret_cast<Pwhash>(dlsym(RTLD_NEXT, "crypto_pwhash"));
  const int result = real_pwhash(out, outlen, passwd, passwdlen, salt, opslimit, memlimit, alg);
  if (result == 0 && outlen > 0 && fails(Call::kPwhash)) out[0] ^= 1;
  return result;
}

}  // extern "C"
