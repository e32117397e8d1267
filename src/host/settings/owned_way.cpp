#include "host/settings/owned_way.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "posix/retry.h"

namespace sentrik::host {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows
constexpr mode_t kFolderMode = 0700;

std::string user_named(uid_t uid) {
  const passwd* user = getpwuid(uid);
  const std::string id = "uid " + std::to_string(uid);
  return user != nullptr && user->pw_name != nullptr ? "user " + std::string(user->pw_name) + " (" + id + ")"
                                                     : "the user of " + id;
}

}  // namespace

Result<void> check_way_part(const struct stat& st, const std::string& shown) {
  const bool link = S_ISLNK(st.st_mode), folder = S_ISDIR(st.st_mode);
  const std::string what = (link ? "the symbolic link " : folder ? "the folder " : "the file ") + shown;
  if (st.st_uid != 0 && st.st_uid != geteuid()) {
    return failure(what + " belongs to " + user_named(st.st_uid) + ", who is neither root nor you" +
                   (link     ? " and could point it anywhere"
                    : folder ? " and could put anything in its place"
                             : " and could have put anything in it"));
  }
  // A sticky folder (/tmp) lets no one else move what is not theirs.
  if (folder && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
    return failure(what + " can be changed by other users, who could put anything in its place");
  }
  return {};
}

namespace {

std::deque<std::string> parts_of(const std::string& path) {
  std::deque<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    const size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) {
      std::string part = path.substr(at, slash - at);
      if (part != ".") parts.push_back(std::move(part));
    }
    at = slash + 1;
  }
  return parts;
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The folder `path` starts from, opened and checked.
Result<UniqueFd> start_of(const std::string& path, std::string& shown) {
  shown = path.front() == '/' ? "/" : ".";
  UniqueFd folder(open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  if (!folder || fstat(folder.get(), &st) != 0) return system_failure("cannot open the folder " + shown);
  if (Result<void> fine = check_way_part(st, shown); !fine) return fine.error();
  return folder;
}

}  // namespace

Result<OwnedWay> owned_way(const std::string& path, WayMissing missing) {
  const auto refuse = [&](const std::string& why) {
    return failure("cannot write the settings file " + path + ": " + why);
  };
  if (path.empty()) return refuse("it has no name");
  std::string shown;
  Result<UniqueFd> start = start_of(path, shown);
  if (!start) return refuse(start.why());
  UniqueFd folder = std::move(*start);
  std::deque<std::string> parts = parts_of(path);
  if (parts.empty()) return refuse(shown + " is a folder");
  int links = 0;
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    const bool last = parts.empty();
    const std::string here = joined(shown, part);
    UniqueFd opened(retry_on_signal([&] { return openat(folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (!opened && errno == ENOENT) {
      if (last) return OwnedWay{std::move(folder), part, here, {}};
      if (missing == WayMissing::kEndsIt) {
        std::string missing_folder = here;
        for (size_t i = 0; i + 1 < parts.size(); ++i) missing_folder = joined(missing_folder, parts[i]);
        return OwnedWay{std::move(folder), part, here, std::move(missing_folder)};
      }
      if (mkdirat(folder.get(), part.c_str(), kFolderMode) != 0 && errno != EEXIST) {
        return refuse(std::string("cannot make the folder ") + here + ": " + std::strerror(errno));
      }
      opened.reset(retry_on_signal([&] { return openat(folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    }
    struct stat st;
    if (!opened || fstat(opened.get(), &st) != 0) {
      return refuse(std::string("cannot open ") + here + ": " + std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode)) {
      if (Result<void> fine = check_way_part(st, here); !fine) return refuse(fine.why());
      if (++links > kMaxLinks) return refuse("more than " + std::to_string(kMaxLinks) + " symbolic links on the way");
      // The link that was checked, read through its own descriptor.
      std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
      const ssize_t length = readlinkat(opened.get(), "", target.data(), target.size());
      if (length <= 0 || static_cast<size_t>(length) >= target.size()) {
        return refuse("cannot read the symbolic link " + here);
      }
      target.resize(static_cast<size_t>(length));
      std::deque<std::string> ahead = parts_of(target);
      parts.insert(parts.begin(), ahead.begin(), ahead.end());
      if (target.front() == '/') {
        Result<UniqueFd> root = start_of(target, shown);
        if (!root) return refuse(root.why());
        folder = std::move(*root);
      }
      if (parts.empty()) return refuse("the symbolic link " + here + " names a folder");
      continue;
    }
    if (last) {
      if (S_ISDIR(st.st_mode)) return refuse(here + " is a folder");
      return OwnedWay{std::move(folder), part, here, {}};
    }
    if (!S_ISDIR(st.st_mode)) return refuse(here + " is not a folder");
    if (Result<void> fine = check_way_part(st, here); !fine) return refuse(fine.why());
    // O_PATH for the walk; a folder to work in is opened again through it.
    UniqueFd next(openat(opened.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!next) return refuse(std::string("cannot open the folder ") + here + ": " + std::strerror(errno));
    folder = std::move(next);
    shown = here;
  }
  return refuse("it has no name");
}

}  // namespace sentrik::host
