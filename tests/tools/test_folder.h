// A folder of the test's own, for the tests that work on real files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/scratch_folder.h"
#include "tools/files/file_io.h"

namespace tools::testing {

class TestFolder : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::string bytes, error;
    EXPECT_TRUE(tools::ReadFile(Path(name), bytes, error)) << error;
    return bytes;
  }

  tests::ScratchFolder folder_{"zedhelp"};
  std::filesystem::path dir_ = folder_.Path();
};

}  // namespace tools::testing
