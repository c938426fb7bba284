// A packed program of the test's own: the viewer's image as the built
// program holds it (zero-padded up to the document's place), followed by a
// document the test gives as bytes. Written to the test temp dir and
// removed again.
//
// Header-only, for the end-to-end tests that need content of their own.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "format/document_format.h"
#include "tests/help/fixture_document.h"

namespace e2e {

// A topic's bytes with the count byte its lines give.
inline std::string TopicBytes(std::string_view name, std::string_view text) {
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\r' ? 1 : 0;
  return help::fixture::TopicBytes(name, format::CountByteFor(static_cast<long long>(lines), false),
                                   text);
}

class TestProgram {
 public:
  explicit TestProgram(std::string_view document)
      : path_(help::fixture::TempProgramPath("zediru_e2e")) {
    std::string image(static_cast<std::size_t>(format::kImageLimit), '\0');
    std::FILE* built = std::fopen(ZEDIRU_PROGRAM, "rb");
    const bool read =
        built != nullptr && std::fread(image.data(), 1, image.size(), built) == image.size();
    if (built != nullptr) std::fclose(built);
    if (!read) {
      ADD_FAILURE() << "cannot read the image of " << ZEDIRU_PROGRAM;
      return;
    }
    if (!help::fixture::WriteProgramFile(path_, image, document) ||
        ::chmod(path_.c_str(), 0700) != 0) {
      ADD_FAILURE() << "cannot write " << path_;
    }
  }
  ~TestProgram() { std::remove(path_.c_str()); }
  TestProgram(const TestProgram&) = delete;
  TestProgram& operator=(const TestProgram&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace e2e
