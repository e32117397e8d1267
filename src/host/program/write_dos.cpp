#include "host/program/write_dos.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/checks/secret_buffer.h"
#include "host/process/refusal.h"
#include "host/program/dos_image.h"
#include "host/settings/atomic_file.h"
#include "host/settings/owner_label.h"
#include "host/settings/password_entry.h"
#include "host/settings/settings_commands.h"
#include "host/settings/settings_file.h"
#include "posix/checked_file.h"

namespace sentrik::host {

namespace {

// --set-owner's label, else the settings file's, else the login name.
Result<std::string> owner_for_copy(const DosCopyRequest& copy) {
  if (copy.owner) return owner_label(*copy.owner);
  const Result<LoadedSettings> settings = load_settings(copy.config);
  if (!settings) return settings.error();
  return owner_for(copy.config, settings->values, std::nullopt);
}

// A .COM program is at most 64 KiB; anything larger is no copy of ours.
constexpr size_t kMostImageBytes = 64 * 1024;

// Whether `path` may be written over: missing, or a copy of ours. Opened
// without blocking and checked before it is read: a FIFO there is refused
// at once.
Result<void> may_replace(const std::string& path) {
  const Result<std::optional<CheckedFile>> file =
      open_checked(AT_FDCWD, path, O_RDONLY | O_NOFOLLOW, kMostImageBytes, path);
  if (!file) return failure(file.why() + "; it was left alone");
  if (!*file) return {};
  const Result<std::string> bytes = read_checked(**file, kMostImageBytes, path);
  if (!bytes) return failure(bytes.why() + "; it was left alone");
  if (find_settings_block(*bytes) == std::string::npos) {
    return failure(path + " exists and is not a Sentrik DOS program; it was left alone");
  }
  return {};
}

constexpr mode_t kCopyMode = 0600;  // the hash is nobody else's

std::string file_name_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int write_dos(const DosCopyRequest& request) {
  const std::string& path = request.file;
  const Result<std::string> owner = owner_for_copy(request);
  if (!owner) return refuse(owner.why() + "; nothing was written");
  if (const Result<void> free = may_replace(path); !free) return refuse(free.why());

  // Named for the copy, so that it is not taken for the lock password's.
  const std::string question = "Password for " + file_name_of(path) + ": ";
  SecretBuffer password(kMaxPasswordLine);
  if (const Result<void> kept = read_password_to_keep(password, question.c_str()); !kept) {
    return refuse(kept.why());
  }
  uint8_t salt[dos::kSaltSize];
  randombytes_buf(salt, sizeof salt);
  const Result<std::string> copy = configure_dos_image(
      unconfigured_dos_image(), {*owner, password.view(), salt, dos::kCopyIterations, request.until_match});
  password.wipe();
  if (!copy) return refuse(copy.why() + "; nothing was written");
  if (const Result<void> written = write_file_atomically(path, *copy, kCopyMode); !written) {
    return refuse(written.why());
  }
  std::fprintf(stderr,
               "sentrik: wrote %s, the lock for DOS; copy it to the DOS machine and start it "
               "there (see sentrik(1))\n",
               path.c_str());
  return kExitSuccess;
}

}  // namespace sentrik::host
