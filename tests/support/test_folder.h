#pragma once

// A folder of its own for the running test, under the system's temp folder, removed with the
// handle: "party_<kind>_<pid>_<test name>".

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

class TestFolder {
 public:
  explicit TestFolder(const std::string& kind)
      : path_(std::filesystem::temp_directory_path() /
              ("party_" + kind + "_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(path_);
  }
  ~TestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
