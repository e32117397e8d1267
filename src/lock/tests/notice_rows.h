// The notice screen as every test of it expects it: the rows of
// notice_screen.txt beside this file (SENTRIK_NOTICE_FIXTURE), with OWNER
// replaced by the owner's label.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace sentrik::testing {

inline std::vector<std::string> notice_rows(const std::string& owner) {
  std::ifstream fixture(SENTRIK_NOTICE_FIXTURE);
  std::vector<std::string> rows;
  for (std::string row; std::getline(fixture, row);) {
    if (const size_t at = row.find("OWNER"); at != std::string::npos) row.replace(at, 5, owner);
    rows.push_back(row);
  }
  EXPECT_EQ(rows.size(), 13u) << SENTRIK_NOTICE_FIXTURE;
  return rows;
}

}  // namespace sentrik::testing
