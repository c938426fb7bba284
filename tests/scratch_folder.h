// A folder of a test's own under the test temporary folder. Its name comes
// from mkdtemp, so that parallel tests, other checkouts and a run killed
// earlier never share it; it goes, with all it holds, when the object
// does, after a failed assertion too.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tests {

class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view stem = "zediru") {
    std::string pattern = ::testing::TempDir() + std::string(stem) + "_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make " << pattern;
      return;
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The path of `name` in the folder.
  std::string Path(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace tests
