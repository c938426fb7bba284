// Test fixture: a stand-in print spooler. A directory of its own in the
// test temp dir holds an "lp" shell script, for the test to put on PATH;
// a capturing one keeps what it is sent in a file beside it.
//
// Header-only, shared by the unit and the end-to-end printing tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace help::fixture {

class StandInSpooler {
 public:
  StandInSpooler() {
    // mkdtemp, not a name from the pid: a folder left by an earlier run
    // that was killed would otherwise collide with a reused pid.
    std::string pattern = ::testing::TempDir() + "zediru_spooler_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make " << pattern;
    directory_ = pattern;
  }
  ~StandInSpooler() {
    Remove();
    std::remove(Capture().c_str());
    ::rmdir(directory_.c_str());
  }
  StandInSpooler(const StandInSpooler&) = delete;
  StandInSpooler& operator=(const StandInSpooler&) = delete;

  // The directory that holds "lp"; nothing else is in it.
  const std::string& Directory() const { return directory_; }

  // An "lp" that runs `body` under /bin/sh. The directory is all of PATH
  // in the tests, so the body names its commands by their paths.
  void Write(const std::string& body) const {
    std::ofstream(Script()) << "#!/bin/sh\n" << body << "\n";
    if (::chmod(Script().c_str(), 0700) != 0) ADD_FAILURE() << "cannot write " << Script();
  }
  // An "lp" that keeps what it is sent, for Printed.
  void WriteCapturing() const { Write("exec /bin/cat > '" + Capture() + "'"); }
  // No "lp" at all.
  void Remove() const { std::remove(Script().c_str()); }

  // What a capturing "lp" was sent last.
  std::string Printed() const {
    std::ifstream file(Capture(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

 private:
  std::string Script() const { return directory_ + "/lp"; }
  std::string Capture() const { return directory_ + ".printed"; }

  std::string directory_;
};

}  // namespace help::fixture
