// The whole of a file, as bytes; empty when it cannot be read.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace sentrik::host::testing {

inline std::string file_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace sentrik::host::testing
