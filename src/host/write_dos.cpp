/*
 * Makes a configured copy of the DOS lock for --write-dos. The owner label and the target are
 * settled first, so a refusal there comes before the password is asked for. The password is then
 * hashed into a copy of the carried image under a fresh salt, and the copy replaces the target in
 * one step. The helpers hand back their reasons as text, and write_dos turns them into a refusal.
 */
#include "host/write_dos.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/dos_image.h"
#include "host/exit_status.h"
#include "host/owner_label.h"
#include "host/password_entry.h"
#include "host/secret_buffer.h"
#include "host/settings_commands.h"
#include "host/settings_file.h"

namespace sentrik::host {

namespace {

// The label to put in the copy, or why there is none. An empty `error` means that `cp437` may be
// used.
struct Owner {
  std::string cp437;
  std::string error;
};

// --set-owner's label, else the settings file's, else the login name.
Owner owner_for_copy(const ConfigPath& config, const Options& options) {
  // A label given on the command line is final: if it is bad, the error goes back and no other
  // source is tried.
  if (options.owner_given) {
    const OwnerLabel label = owner_label(options.owner);
    return {label.cp437, label.error};
  }
  const LoadedSettings settings = load_settings(config);
  // A settings file that was refused stops the copy, rather than letting the login name quietly
  // stand in for the owner it may hold.
  if (settings.status == LoadedSettings::Status::kRefused) return {"", settings.error};
  if (settings.status == LoadedSettings::Status::kLoaded && settings.values.owner) {
    const OwnerLabel label = owner_label(*settings.values.owner);
    if (!label.error.empty()) return {"", "the settings file " + config.path + ": " + label.error};
    return {label.cp437, ""};
  }
  return {default_owner_label(), ""};
}

// Why `path` must not be written over, or nothing.
std::optional<std::string> cannot_replace(const std::string& path) {
  struct stat st;
  // lstat does not follow a symbolic link, so a link is refused as not a plain file, even when it
  // points to one.
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return path + ": " + std::strerror(errno);
  }
  if (!S_ISREG(st.st_mode)) return path + " is not a plain file";
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return path + ": cannot be read";
  // The settings block is what marks a file as replaceable. A file with two magic tags gives npos
  // as well, and is left alone.
  if (find_settings_block(bytes) == std::string::npos) {
    return path + " exists and is not a Sentrik DOS program; it was left alone";
  }
  return std::nullopt;
}

// "LOCK.COM" gives ".", "/LOCK.COM" gives "/", and "out/LOCK.COM" gives "out".
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file beside the target, written, synced and renamed over it, so
// that no one ever sees half a program. Returns why not, or "".
std::string write_whole(const std::string& path, const std::string& bytes) {
  // In the target's own folder, since rename cannot move a file from one file system to another.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());  // mode 0600: the hash is nobody else's
  if (fd < 0) return "could not make a file beside " + path + ": " + std::strerror(errno);
  size_t done = 0;
  std::string error;
  // write may take only part of the bytes: if it takes 4096 of 10000, the next turn starts at
  // 4096. A call cut short by a signal is simply repeated.
  while (done < bytes.size() && error.empty()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = "could not write " + path + ": " + std::strerror(errno);
    else done += static_cast<size_t>(n);
  }
  // Must come before the rename, or a crash could leave the new name on a file whose bytes never
  // reached the disk.
  if (error.empty() && fsync(fd) != 0) error = "could not write " + path + ": " + std::strerror(errno);
  if (close(fd) != 0 && error.empty()) error = "could not write " + path + ": " + std::strerror(errno);
  if (error.empty() && rename(temporary.c_str(), path.c_str()) != 0) {
    error = "could not write " + path + ": " + std::strerror(errno);
  }
  if (!error.empty()) {
    unlink(temporary.c_str());
    return error;
  }
  // Syncing the folder makes the rename itself last through a crash. The new file is already in
  // place, so a failure here is not reported.
  const int folder = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return "";
}

}  // namespace

int write_dos(const ConfigPath& config, const Options& options) {
  const std::string& path = options.dos_file;
  const Owner owner = owner_for_copy(config, options);
  if (!owner.error.empty()) return refuse(owner.error + "; nothing was written");
  if (const std::optional<std::string> why = cannot_replace(path)) return refuse(*why);

  SecretBuffer password(kMaxPasswordLine);
  if (const int status = read_password_to_keep(password); status != kExitUnlocked) return status;
  uint8_t salt[dos::kSaltSize];
  randombytes_buf(salt, sizeof salt);
  const DosCopy copy = configure_dos_image(
      unconfigured_dos_image(), {owner.cp437, password.view(), salt, dos::kCopyIterations});
  // Done before the result is looked at, so the password is wiped on the refusal path too.
  password.wipe();
  if (!copy.error.empty()) return refuse(copy.error + "; nothing was written");
  if (const std::string error = write_whole(path, copy.image); !error.empty()) return refuse(error);
  std::fprintf(stderr,
               "sentrik: wrote %s, the lock for DOS; copy it to the DOS machine and start it "
               "there (see sentrik(1))\n",
               path.c_str());
  return kExitUnlocked;
}

}  // namespace sentrik::host
