#pragma once

// Folders of a test's own under the temp folder.

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// "<prefix>-<pid>-<running test's name>" under the temp folder, empty.
inline std::filesystem::path ScratchDir(const std::string& prefix) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              (prefix + "-" + std::to_string(::getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return dir;
}

}  // namespace testsupport
