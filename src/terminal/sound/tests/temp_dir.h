// A fresh folder of the test's own under the system's temporary folder
// ($TMPDIR when set); empty when none could be made.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace sentrik::terminal::testing {

inline std::string make_temp_dir(const std::string& prefix) {
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  return mkdtemp(name.data()) != nullptr ? name : std::string();
}

}  // namespace sentrik::terminal::testing
