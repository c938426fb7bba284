// Test fixture: a help document in a program file of its own. The file is
// written to the test temp dir as kImageLimit zero bytes followed by the
// document, so document position p is file position kDocumentBase + p,
// and it is opened as the view state's DocumentFile.
//
// Header-only, so any unit test can use it without a build change.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/document_format.h"
#include "help/state/view_state.h"

namespace help::fixture {

// The view state is some 19 MB, too big for a test's stack.
inline std::unique_ptr<ViewState> NewViewState() { return std::make_unique<ViewState>(); }

// A heading line, `text` (lines separated by 13 10) and the end marker with
// its closing 13 10.
inline std::string TopicBytes(std::string_view name, std::uint8_t count, std::string_view text) {
  std::string bytes(1, static_cast<char>(format::kHeadingMarker));
  bytes.append(name);
  bytes.push_back(static_cast<char>(count));
  bytes.append("\r\n");
  bytes.append(text);
  bytes.push_back(static_cast<char>(format::kEndMarker));
  bytes.append("\r\n");
  return bytes;
}

// `count` one-line topics named `stem` and their number, 0 to count - 1,
// in that order: a document of many names for the go-to window.
inline std::string NumberedTopics(std::string_view stem, int count) {
  std::string bytes;
  for (int number = 0; number < count; ++number) {
    bytes += TopicBytes(std::string(stem) + std::to_string(number), 1, "text");
  }
  return bytes;
}

// Sets TopicLines 1 to lines.size() and LineCount, as a load would.
inline void SetTopicLines(ViewState& state, const std::vector<std::string>& lines) {
  int number = 0;
  for (const std::string& line : lines) {
    state.TopicLines.BeginLine(++number);
    for (const char c : line) {
      if (!state.TopicLines.AppendTo(number, c)) ADD_FAILURE() << "line " << number << " is full";
    }
  }
  state.LineCount = number;
}

// A path in the test temp dir that no other fixture of this process uses.
inline std::string TempProgramPath(std::string_view stem) {
  static int serial = 0;
  return ::testing::TempDir() + std::string(stem) + "_" + std::to_string(::getpid()) + "_" +
         std::to_string(serial++) + ".exe";
}

// Writes a program file: `image` zero-padded to kImageLimit bytes, then
// `document` at DocumentBase. False when it cannot be written whole.
inline bool WriteProgramFile(const std::string& path, std::string_view image,
                             std::string_view document) {
  std::string head(image.substr(0, static_cast<std::size_t>(format::kImageLimit)));
  head.resize(static_cast<std::size_t>(format::kImageLimit), '\0');
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
                       std::fwrite(document.data(), 1, document.size(), file) == document.size();
  return std::fclose(file) == 0 && written;
}

class FixtureDocument {
 public:
  // Writes the program file and opens it as state.DocumentFile.
  FixtureDocument(ViewState& state, std::string_view document)
      : path_(TempProgramPath("zediru_fixture")) {
    if (!WriteProgramFile(path_, {}, document)) ADD_FAILURE() << "cannot write " << path_;
    if (state.DocumentFile.Open(path_.c_str()) != format::FileError::kOk) {
      ADD_FAILURE() << "cannot open " << path_;
    }
  }
  ~FixtureDocument() { std::remove(path_.c_str()); }
  FixtureDocument(const FixtureDocument&) = delete;
  FixtureDocument& operator=(const FixtureDocument&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace help::fixture
