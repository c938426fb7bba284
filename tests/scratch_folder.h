// A folder of a test's own under the test temporary folder. Its name comes
// from mkdtemp, so that parallel tests, other checkouts and a run killed
// earlier never share it; it goes, with all it holds, when the object
// does, after a failed assertion too.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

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

// Whether a process of `user` and `group` may pass through every folder
// above `path`: one that runs as another user (a spooler's filter, a
// viewer run as nobody) must, to reach a scratch folder or the build tree.
inline bool PassableBy(const std::string& path, uid_t user, gid_t group) {
  for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
       slash = path.rfind('/', slash - 1)) {
    struct stat info {};
    if (::stat(path.substr(0, slash).c_str(), &info) != 0) return false;
    const mode_t pass = info.st_uid == user ? S_IXUSR : info.st_gid == group ? S_IXGRP : S_IXOTH;
    if ((info.st_mode & pass) == 0) return false;
  }
  return true;
}

}  // namespace tests
