#include "host/settings/settings_file.h"

#include "host/settings/atomic_file.h"
#include "posix/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sentrik::host {

namespace {

constexpr size_t kMaxFileSize = 64 * 1024;  // far more than two settings need
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

// What failed on which file, and the system's reason.

// Makes `folder` and the folders above it that are missing.
bool make_folders(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
  const std::string parent = folder_of(folder);
  if (parent != folder && !make_folders(parent)) return false;
  return mkdir(folder.c_str(), kFolderMode) == 0 || errno == EEXIST;
}


// The cure for a file that is someone else's: one of the user's own.
std::string make_your_own(const ConfigPath& config) {
  const std::string own = another_own_place(config);
  if (own.empty()) return "move it away, then make your own with: sentrik --set-password";
  const ConfigPath named{own, ConfigSource::kCommandLine};
  return "make your own with: " + sentrik_command(named, "--set-password") + " (and lock with --config " +
         shell_word(own) + ")";
}

// Why the settings file could not be opened, with the cure where there is one.
Failure why_unreadable(const ConfigPath& config, int error) {
  const std::string& path = config.path;
  struct stat st;
  if (error == EACCES && stat(path.c_str(), &st) == 0) {
    if (st.st_uid != geteuid()) {
      return failure("cannot read the settings file " + path + ": it belongs to user id " +
                     std::to_string(st.st_uid) + ", who alone may read it; " + make_your_own(config));
    }
    if ((st.st_mode & S_IRUSR) == 0) {
      return failure("cannot read the settings file " + path + ": its mode lets not even you read it; fix it with: chmod 600 " +
                     shell_word(path));
    }
  }
  errno = error;
  return system_failure("cannot read the settings file " + path);
}

// Why a file opened as the settings file may not be read, or nothing. With
// `checked`, only a regular file of the user's own that no one else can
// change is read, and with kOwnerOnly readers one that no one else can read.
Result<void> check_opened(int fd, const ConfigPath& config, bool checked, SettingsReaders readers) {
  const std::string& path = config.path;
  struct stat st;
  // The checks are made on the file that was opened, not on its name.
  if (fstat(fd, &st) != 0) return system_failure("cannot examine the settings file " + path);
  if (!S_ISREG(st.st_mode)) {
    return failure("the settings file " + path + " is not a regular file; " + how_to_name_another_file(config));
  }
  if (static_cast<size_t>(st.st_size) > kMaxFileSize) {
    return failure("the settings file " + path + " is too large to be a settings file");
  }
  if (checked && st.st_uid != geteuid()) {
    return failure("the settings file " + path + " belongs to user id " + std::to_string(st.st_uid) +
                   ", not to you; " + make_your_own(config));
  }
  if (checked && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return failure("the settings file " + path +
                   " can be changed by other users; fix it with: chmod 600 " + shell_word(path));
  }
  if (checked && readers == SettingsReaders::kOwnerOnly && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return failure("the settings file " + path + " can be read by other users; fix it with: chmod 600 " + shell_word(path));
  }
  return {};
}

// The whole file, or nothing when there is none.
Result<std::optional<std::string>> read_settings(const ConfigPath& config, bool checked,
                                                 SettingsReaders readers = SettingsReaders::kAnyone) {
  const std::string& path = config.path;
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    if (errno == ENOENT) return std::optional<std::string>();
    return why_unreadable(config, errno);
  }
  std::string text;
  Result<void> readable = check_opened(fd.get(), config, checked, readers);
  if (readable) {
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd.get(), chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
    if (got < 0) readable = system_failure("cannot read the settings file " + path);
  }
  if (!readable) return readable.error();
  return std::optional<std::string>(std::move(text));
}

// Where a new file for `path` goes: the file itself, or, where `path` is a
// symbolic link (settings kept with other dotfiles in a repository, say),
// the file at the end of its links, so that the link stays as it is.
Result<std::string> write_target(const std::string& path) {
  constexpr int kMaxLinks = 40;  // as the kernel allows
  std::string target = path;
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) {
      if (errno == ENOENT) return target;
      return system_failure("cannot examine the settings file " + target);
    }
    if (!S_ISLNK(st.st_mode)) return target;
    std::string next(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
    const ssize_t length = readlink(target.c_str(), next.data(), next.size());
    if (length < 0) return system_failure("cannot read the symbolic link " + target);
    next.resize(static_cast<size_t>(length));
    target = next.front() == '/' ? next : folder_of(target) + "/" + next;
  }
  return failure("the settings file " + path + " is a chain of more than " + std::to_string(kMaxLinks) +
                 " symbolic links");
}

Failure malformed(const ConfigPath& config, const std::string& why) {
  return failure("the settings file " + config.path + " is malformed on " + why +
                 "; correct or remove that line");
}

}  // namespace

Result<LoadedSettings> load_settings(const ConfigPath& config, SettingsReaders readers) {
  const Result<std::optional<std::string>> text = read_settings(config, true, readers);
  if (!text) return text.error();
  if (!*text) return LoadedSettings{false, {}};
  const Result<SettingsValues> values = parse_settings(**text);
  if (!values) return malformed(config, values.why());
  return LoadedSettings{true, *values};
}

Result<void> store_settings(const ConfigPath& config, const SettingChanges& changes) {
  // The new file, written by this user with mode 0600, also mends one whose
  // owner or mode was unsafe; but one that cannot be parsed is left alone, as
  // its lines would be lost.
  const Result<std::optional<std::string>> text = read_settings(config, false);
  if (!text) return text.error();
  const std::string old = text->value_or("");
  const Result<SettingsValues> values = parse_settings(old);
  if (!values) return malformed(config, values.why());
  std::string updated = old;
  for (const Setting& setting : changes(*values)) {
    updated = setting.removed ? without_setting(updated, setting.key)
                              : with_setting(updated, setting.key, setting.value);
  }

  const Result<std::string> target = write_target(config.path);
  if (!target) return target.error();
  if (const Result<void> place = settings_place(config); !place) return place;
  const std::string& path = *target;
  const std::string folder = folder_of(path);
  if (!make_folders(folder)) return system_failure("cannot make the settings folder " + folder);
  return write_file_atomically(path, updated, kFileMode);
}

Result<void> settings_place(const ConfigPath& config) {
  const Result<std::string> target = write_target(config.path);
  if (!target) return target.error();
  const std::string& path = *target;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return failure("the settings file " + config.path + " is a folder; " + how_to_name_another_file(config) +
                   ", such as " + shell_word(path + "/sentrik.conf") + "; nothing was changed");
  }
  // Only the default place is made: a folder missing elsewhere is most
  // likely a slip in the path, which would make a settings file nobody reads.
  const std::string folder = folder_of(path);
  if (!in_default_place(config) && stat(folder.c_str(), &st) != 0 && errno == ENOENT) {
    return failure("the folder " + folder + " of the settings file " + config.path +
                   " does not exist; check the name, or make it first with: mkdir -p " + shell_word(folder) +
                   "; nothing was changed");
  }
  return {};
}

Result<void> store_setting(const ConfigPath& config, std::string_view key, std::string_view value) {
  return store_settings(config, [&](const SettingsValues&) { return std::vector<Setting>{{key, value}}; });
}

}  // namespace sentrik::host
