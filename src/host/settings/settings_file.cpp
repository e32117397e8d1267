#include "host/settings/settings_file.h"

#include "host/settings/atomic_file.h"
#include "host/settings/owned_way.h"
#include "posix/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace sentrik::host {

namespace {

constexpr size_t kMaxFileSize = 64 * 1024;  // far more than two settings need
constexpr mode_t kFileMode = 0600;

// The cure for a file that is someone else's: one of the user's own.
std::string make_your_own(const ConfigPath& config) {
  const std::string own = another_own_place(config);
  if (own.empty()) return "move it away, then make your own with: sentrik --set-password";
  const ConfigPath named{own, ConfigSource::kCommandLine};
  return "make your own with: " + sentrik_command(named, "--set-password") + " (and lock with --config " +
         shell_word(own) + ")";
}

// Why the settings file could not be opened, with the cure where there is
// one; nothing where the reason is not a file the user may not read.
std::optional<Failure> unreadable_cure(const ConfigPath& config) {
  const std::string& path = config.path;
  struct stat st;
  if (access(path.c_str(), R_OK) == 0 || errno != EACCES || stat(path.c_str(), &st) != 0) return std::nullopt;
  if (st.st_uid != geteuid()) {
    return failure("cannot read the settings file " + path + ": it belongs to user id " +
                   std::to_string(st.st_uid) + ", who alone may read it; " + make_your_own(config));
  }
  if ((st.st_mode & S_IRUSR) == 0) {
    return failure("cannot read the settings file " + path +
                   ": its mode lets not even you read it; fix it with: chmod 600 " + shell_word(path));
  }
  return std::nullopt;
}

// Why a file opened as the settings file may not be read, or nothing: only a
// regular file of the user's own that no one else can change is read, and
// with kOwnerOnly readers one that no one else can read.
Result<void> check_opened(const struct stat& st, const ConfigPath& config, SettingsReaders readers) {
  const std::string& path = config.path;
  if (st.st_uid != geteuid()) {
    return failure("the settings file " + path + " belongs to user id " + std::to_string(st.st_uid) +
                   ", not to you; " + make_your_own(config));
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return failure("the settings file " + path +
                   " can be changed by other users; fix it with: chmod 600 " + shell_word(path));
  }
  if (readers == SettingsReaders::kOwnerOnly && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return failure("the settings file " + path + " can be read by other users; fix it with: chmod 600 " + shell_word(path));
  }
  return {};
}

// The whole file `name` in `folder` (AT_FDCWD: `name` is the path), or
// nothing when there is none; opened without blocking, and refused, naming
// it, when it is anything but a regular file of a settings file's size.
// `readers`: the file's owner and mode are checked too.
Result<std::optional<std::string>> read_settings(const ConfigPath& config, int folder, const std::string& name,
                                                 std::optional<SettingsReaders> readers,
                                                 const std::string& shown = "") {
  const std::string what = "the settings file " + config.path;
  const int flags = folder == AT_FDCWD ? O_RDONLY : O_RDONLY | O_NOFOLLOW;
  const Result<std::optional<CheckedFile>> file = open_checked(folder, name, flags, kMaxFileSize, what);
  if (!file) {
    if (std::optional<Failure> cure = unreadable_cure(config)) return *cure;
    const bool not_regular = file.why().find("not a regular file") != std::string::npos;
    return failure(file.why() + (not_regular ? "; " + how_to_name_another_file(config) : ""));
  }
  if (!*file) return std::optional<std::string>();
  if (readers) {
    if (const Result<void> readable = check_opened((*file)->st, config, *readers); !readable) return readable.error();
  } else if (const Result<void> ours = check_way_part((*file)->st, shown); !ours) {
    // Its lines would go into the file written: not another user's.
    return failure("cannot write the settings file " + config.path + ": " + ours.why());
  }
  Result<std::string> text = read_checked(**file, kMaxFileSize, what);
  if (!text) return text.error();
  return std::optional<std::string>(std::move(*text));
}

// The way refused, and what to do instead.
Failure way_refused(const Result<OwnedWay>& way) {
  return failure(way.why() + "; run sentrik as the user whose file it is, or name a file of your own with --config");
}

Failure malformed(const ConfigPath& config, const std::string& why) {
  return failure("the settings file " + config.path + " is malformed on " + why +
                 "; correct or remove that line");
}

// The way to where a settings file would be, walked without making
// anything; or why it cannot be made there: a folder at the path, a way
// another user controls, or a folder missing but for the default place.
// Asked before a password is, so that a slip in --config costs no typing.
Result<OwnedWay> way_to_store(const ConfigPath& config) {
  struct stat st;
  if (stat(config.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return failure("the settings file " + config.path + " is a folder; " + how_to_name_another_file(config) +
                   ", such as " + shell_word(config.path + "/sentrik.conf") + "; nothing was changed");
  }
  Result<OwnedWay> way = owned_way(config.path, WayMissing::kEndsIt);
  if (!way) return way_refused(way);
  // Only the default place is made: a folder missing elsewhere is most
  // likely a slip in the path, which would make a settings file nobody reads.
  if (!way->missing_folder.empty() && !in_default_place(config)) {
    return failure("the folder " + way->missing_folder + " of the settings file " + config.path +
                   " does not exist; check the name, or make it first with: mkdir -p " +
                   shell_word(way->missing_folder) + "; nothing was changed");
  }
  return way;
}

}  // namespace

Result<LoadedSettings> load_settings(const ConfigPath& config, SettingsReaders readers) {
  const Result<std::optional<std::string>> text = read_settings(config, AT_FDCWD, config.path, readers);
  if (!text) return text.error();
  if (!*text) return LoadedSettings{false, {}};
  const Result<SettingsValues> values = parse_settings(**text);
  if (!values) return malformed(config, values.why());
  return LoadedSettings{true, *values};
}

Result<void> store_settings(const ConfigPath& config, const SettingChanges& changes) {
  if (const Result<OwnedWay> place = way_to_store(config); !place) return place.error();
  // Resolved once, folders made: the file read is the file written, in the
  // folder held.
  const Result<OwnedWay> way = owned_way(config.path);
  if (!way) return way_refused(way);
  // The new file, written by this user with mode 0600, also mends one whose
  // owner or mode was unsafe; but one that cannot be parsed is left alone, as
  // its lines would be lost.
  const Result<std::optional<std::string>> text = read_settings(config, way->folder.get(), way->name, std::nullopt, way->shown);
  if (!text) return text.error();
  const std::string old = text->value_or("");
  const Result<SettingsValues> values = parse_settings(old);
  if (!values) return malformed(config, values.why());
  std::string updated = old;
  for (const Setting& setting : changes(*values)) {
    updated = setting.removed ? without_setting(updated, setting.key)
                              : with_setting(updated, setting.key, setting.value);
  }
  return write_file_atomically_at(way->folder.get(), way->name, way->shown, updated, kFileMode);
}

Result<void> settings_can_be_stored(const ConfigPath& config) {
  const Result<OwnedWay> way = way_to_store(config);
  if (!way) return way.error();
  const Result<std::optional<std::string>> text = read_settings(config, way->folder.get(), way->name, std::nullopt, way->shown);
  if (!text) return text.error();
  if (const Result<SettingsValues> values = parse_settings(text->value_or("")); !values) {
    return malformed(config, values.why());
  }
  return {};
}

Result<void> store_setting(const ConfigPath& config, std::string_view key, std::string_view value) {
  return store_settings(config, [&](const SettingsValues&) { return std::vector<Setting>{{key, value}}; });
}

}  // namespace sentrik::host
