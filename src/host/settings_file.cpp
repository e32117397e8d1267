#include "host/settings_file.h"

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

std::string failure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

LoadedSettings refused(std::string error) {
  return {LoadedSettings::Status::kRefused, {}, "", std::move(error)};
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes `folder` and the folders above it that are missing.
bool make_folders(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
  const std::string parent = folder_of(folder);
  if (parent != folder && !make_folders(parent)) return false;
  return mkdir(folder.c_str(), kFolderMode) == 0 || errno == EEXIST;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

enum class ReadResult { kRead, kMissing, kFailed };

// The whole file into `text`. With `checked`, only a regular file of the
// user's own that no one else can change is read.
ReadResult read_settings(const ConfigPath& config, bool checked, std::string& text,
                         std::string& error) {
  const std::string& path = config.path;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::kMissing;
    error = failure("cannot read the settings file", path);
    return ReadResult::kFailed;
  }
  struct stat st;
  // The checks are made on the file that was opened, not on its name.
  if (fstat(fd, &st) != 0) {
    error = failure("cannot examine the settings file", path);
  } else if (!S_ISREG(st.st_mode)) {
    error = "the settings file " + path + " is not a regular file; " + how_to_name_another_file(config);
  } else if (static_cast<size_t>(st.st_size) > kMaxFileSize) {
    error = "the settings file " + path + " is too large to be a settings file";
  } else if (checked && st.st_uid != geteuid()) {
    error = "the settings file " + path + " belongs to user id " + std::to_string(st.st_uid) +
            ", not to you; make your own with: " + sentrik_command(config, "--set-password");
  } else if (checked && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    error = "the settings file " + path +
            " can be changed by other users; fix it with: chmod 600 " + path;
  }
  if (error.empty()) {
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
    if (got < 0) error = failure("cannot read the settings file", path);
  }
  close(fd);
  return error.empty() ? ReadResult::kRead : ReadResult::kFailed;
}

// Where a new file for `path` goes: the file itself, or, where `path` is a
// symbolic link (settings kept with other dotfiles in a repository, say),
// the file at the end of its links, so that the link stays as it is.
bool write_target(const std::string& path, std::string& target, std::string& error) {
  constexpr int kMaxLinks = 40;  // as the kernel allows
  target = path;
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) {
      if (errno == ENOENT) return true;
      error = failure("cannot examine the settings file", target);
      return false;
    }
    if (!S_ISLNK(st.st_mode)) return true;
    std::string next(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
    const ssize_t length = readlink(target.c_str(), next.data(), next.size());
    if (length < 0) {
      error = failure("cannot read the symbolic link", target);
      return false;
    }
    next.resize(static_cast<size_t>(length));
    target = next.front() == '/' ? next : folder_of(target) + "/" + next;
  }
  error = "the settings file " + path + " is a chain of more than " + std::to_string(kMaxLinks) +
          " symbolic links";
  return false;
}

std::string malformed(const ConfigPath& config, const ParsedSettings& parsed) {
  return "the settings file " + config.path + " is malformed on line " +
         std::to_string(parsed.error_line) + ": " + parsed.error + "; correct or remove that line";
}

}  // namespace

LoadedSettings load_settings(const ConfigPath& config) {
  std::string text;
  std::string error;
  switch (read_settings(config, true, text, error)) {
    case ReadResult::kMissing: return {LoadedSettings::Status::kMissing, {}, "", ""};
    case ReadResult::kFailed: return refused(error);
    case ReadResult::kRead: break;
  }
  const ParsedSettings parsed = parse_settings(text);
  if (!parsed.values) return refused(malformed(config, parsed));
  return {LoadedSettings::Status::kLoaded, *parsed.values, std::move(text), ""};
}

std::string store_setting(const ConfigPath& config, std::string_view key, std::string_view value) {
  // The new file, written by this user with mode 0600, also mends one whose
  // owner or mode was unsafe; but one that cannot be parsed is left alone, as
  // its lines would be lost.
  std::string text;
  std::string error;
  if (read_settings(config, false, text, error) == ReadResult::kFailed) return error;
  if (const ParsedSettings parsed = parse_settings(text); !parsed.values) return malformed(config, parsed);
  const std::string updated = with_setting(text, key, value);

  std::string path;
  if (!write_target(config.path, path, error)) return error;
  const std::string folder = folder_of(path);
  if (!make_folders(folder)) return failure("cannot make the settings folder", folder);
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());  // mode 0600
  if (fd < 0) return failure("cannot make a new settings file beside", path);
  const bool written = fchmod(fd, kFileMode) == 0 && write_all(fd, updated) && fsync(fd) == 0;
  error = written ? "" : failure("cannot write the new settings file", temporary);
  if (close(fd) != 0 && error.empty()) error = failure("cannot write the new settings file", temporary);
  if (error.empty() && rename(temporary.c_str(), path.c_str()) != 0) {
    error = failure("cannot put the new settings file in place of", path);
  }
  if (!error.empty()) {
    unlink(temporary.c_str());
    return error;
  }
  // The rename itself is made durable by syncing the folder.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return "";
}

}  // namespace sentrik::host
