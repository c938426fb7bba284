// Test fixture: a stand-in print spooler. A folder of its own in the test
// temp dir holds a directory with an "lp" shell script, for the test to
// put on PATH; a capturing one keeps what it is sent in a file beside it.
//
// Header-only, shared by the unit and the end-to-end printing tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/scratch_folder.h"

namespace help::fixture {

class StandInSpooler {
 public:
  // The folder goes with all it holds, whatever a test or the viewer left
  // in it (an "lp" that records its pid, say).
  StandInSpooler() {
    if (::mkdir(Directory().c_str(), 0700) != 0) ADD_FAILURE() << "cannot make " << Directory();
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
  std::string Capture() const { return folder_.Path("printed"); }

  tests::ScratchFolder folder_{"zediru_spooler"};
  std::string directory_ = folder_.Path("bin");
};

}  // namespace help::fixture
