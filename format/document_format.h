// The help document: its place in the program file, its byte codes, and
// the reader every part of the viewer and every tool uses to get at it.
//
// The document starts at 1-based file position DocumentBase of the program
// file and runs to the file's end. It is code-page-437 text: a title line,
// then topics, each a heading line (16, name, count byte, 13, 10), lines of
// text separated by 13 and one more byte, and an end marker 17 with one
// closing byte. Document position p is file position DocumentBase + p.
//
// This library has no terminal code: the tools link it too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace format {

// 1-based file position of the document's first byte.
inline constexpr std::int64_t kDocumentBase = 65564;
// The room for the viewer's image before it.
inline constexpr std::int64_t kImageLimit = kDocumentBase - 1;
// The ELF note that marks a program image as this viewer's, so that the
// packer tells it from any other program: owner "ZEDiru", this type, no
// descriptor.
inline constexpr char kViewerNoteName[] = "ZEDiru";
inline constexpr std::uint32_t kViewerNoteType = 1;

// Byte codes of the document.
inline constexpr std::uint8_t kHeadingMarker = 16;
inline constexpr std::uint8_t kEndMarker = 17;
inline constexpr std::uint8_t kUnderscoreLinkMarker = 18;
inline constexpr std::uint8_t kHighlightMarker = 19;
inline constexpr std::uint8_t kLinkMarker = 20;
inline constexpr std::uint8_t kLineEnd = 13;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kRuleMarker = 126;  // "~"

// Limits of a topic as the viewer holds it.
inline constexpr int kMaxTopicLines = 500;
inline constexpr int kMaxTopicLinks = 50;
inline constexpr int kMaxLineLength = 32767;
// The topic search reads the document in windows of kSearchWindowBytes
// whose starts lie kSearchWindowStep apart; the tools model it to the byte.
inline constexpr std::size_t kSearchWindowBytes = 16000;
inline constexpr std::int64_t kSearchWindowStep = 15900;
// Longest name the search is sure to find across its window overlap.
inline constexpr int kMaxSearchName =
    static_cast<int>(static_cast<std::int64_t>(kSearchWindowBytes) - kSearchWindowStep);

// The name of the help topic, which every document should hold.
inline constexpr char kHelpTopic[] = "HELP";

// The count byte a heading should carry for a topic of `line_count` lines:
// the count itself within 1 to 255, but never 13 in the first topic's
// heading, where the start-up reads the name up to the first 13; 14 keeps
// the progress bar from running past the full mark.
constexpr std::uint8_t CountByteFor(long long line_count, bool first_topic) {
  if (line_count < 1) return 1;
  if (line_count > 255) return 255;
  if (first_topic && line_count == kLineEnd) return kLineEnd + 1;
  return static_cast<std::uint8_t>(line_count);
}

// Letter case in code page 437: each capital's small letter, for the
// ASCII letters, the accented capitals that have a small form (Ç ç,
// Ü ü, É é, Ä ä, Å å, Æ æ, Ö ö, Ñ ñ) and the Greek ones that do (Σ σ,
// Φ φ); every other byte is itself. A
// search that ignores case compares bytes through this table.
inline constexpr std::array<std::uint8_t, 256> kSmallLetter = [] {
  std::array<std::uint8_t, 256> small{};
  for (int byte = 0; byte < 256; ++byte) small[byte] = static_cast<std::uint8_t>(byte);
  for (int byte = 'A'; byte <= 'Z'; ++byte) small[byte] = static_cast<std::uint8_t>(byte + 32);
  constexpr std::uint8_t kPairs[][2] = {{128, 135}, {154, 129}, {144, 130}, {142, 132}, {143, 134},
                                        {146, 145}, {153, 148}, {165, 164}, {228, 229}, {232, 237}};
  for (const auto& pair : kPairs) small[pair[0]] = pair[1];
  return small;
}();

constexpr std::uint8_t SmallLetter(std::uint8_t byte) { return kSmallLetter[byte]; }
constexpr bool IsCapital(std::uint8_t byte) { return kSmallLetter[byte] != byte; }

// Reads a heading line from the byte after its marker: the name, the count
// byte, 13 and one more byte. The name runs to the byte before the count
// byte, which is the byte before the first 13, or that 13 itself when a
// second 13 follows it (a count of 13). The loader's TopicOffset for the
// heading is then the marker's position + NameLength() + 3, the topic's
// text starts one byte after it. Fed a byte, or a run of name bytes, at a
// time, so a reader with a bounded buffer can take a heading line of any
// length.
class HeadingLineReader {
 public:
  enum class State { kReading, kDone, kBroken };

  // Takes the next byte; kDone once the name and the count are known,
  // kBroken for a line with neither (13 right after the marker).
  State Next(std::uint8_t byte) {
    if (state_ != State::kReading) return state_;
    ++taken_;
    if (first_line_end_ == 0) {
      if (byte == kLineEnd) first_line_end_ = taken_;
      if (byte != kLineEnd) before_line_end_ = byte;
      return state_;
    }
    if (byte == kLineEnd) {
      name_length_ = first_line_end_ - 1;
      count_ = kLineEnd;
      state_ = State::kDone;
    } else if (first_line_end_ == 1) {
      state_ = State::kBroken;
    } else {
      name_length_ = first_line_end_ - 2;
      count_ = before_line_end_;
      state_ = State::kDone;
    }
    return state_;
  }

  // Takes `count` bytes (at least 1) before the line's first 13, none of
  // them a 13, the last `last`: as Next() on each, at once.
  void TakeRun(std::int64_t count, std::uint8_t last) {
    taken_ += count;
    before_line_end_ = last;
  }

  // Whether the line's first 13 has been taken.
  bool NameEnded() const { return first_line_end_ != 0; }
  std::int64_t NameLength() const { return name_length_; }
  std::uint8_t Count() const { return count_; }

 private:
  State state_ = State::kReading;
  std::int64_t taken_ = 0;
  std::int64_t first_line_end_ = 0;  // 1-based among the bytes taken; 0: none yet
  std::uint8_t before_line_end_ = 0;
  std::int64_t name_length_ = 0;
  std::uint8_t count_ = 0;
};

// How the viewer reads a topic's bytes, one after another from the byte
// after its heading line: the end-marker machine (17 then another byte ends
// the topic; 17 17 vanishes) and the two link markers sharing one pending
// start. The topic loader and the checker both read topics through it, so
// they cannot disagree.
enum class TopicStep {
  kStore,       // append the byte to the current line
  kDrop,        // the byte is consumed and not stored
  kNewLine,     // begin a new line; the next byte is skipped unread
  kLinkClosed,  // a link pair closed: see ClosedLinkColumn, ClosedLinkIsUnderscore
  kDone,        // the topic has ended; this byte is consumed
};

// Whether the scanner acts on `byte`. Any other byte is kStore and leaves
// the scanner as it was, unless an end marker is pending: then every byte
// ends the topic. A reader may take a run of such bytes without the scanner.
constexpr bool IsScannerCode(std::uint8_t byte) {
  return byte == kEndMarker || byte == kLinkMarker || byte == kUnderscoreLinkMarker ||
         byte == kLineEnd;
}

class TopicScanner {
 public:
  // The step for `byte`, given the current line's stored length so far.
  TopicStep Next(std::uint8_t byte, std::size_t line_length);

  // An end marker was read last: the next byte decides what it means.
  bool EndMarkerPending() const { return end_marker_seen_; }

  // 1-based column in its line where the open link began; 0 when none.
  std::size_t PendingLinkStart() const { return pending_link_start_; }
  // After kLinkClosed: the column where the link began, and whether the
  // closing marker was the underscore-link marker.
  std::size_t ClosedLinkColumn() const { return closed_link_column_; }
  bool ClosedLinkIsUnderscore() const { return closed_underscore_; }

 private:
  bool end_marker_seen_ = false;
  std::size_t pending_link_start_ = 0;
  std::size_t closed_link_column_ = 0;
  bool closed_underscore_ = false;
};

enum class FileError {
  kOk = 0,
  kNotOpen,     // no file is open
  kOpenFailed,  // the file cannot be opened for reading
  kReadFailed,  // the system refused a read
};

const char* FileErrorText(FileError error);

// A file read by 1-based position. Reads at or past the end yield code 0
// and no error. Single-byte reads are served from a block buffer, so that
// reading a topic byte by byte costs one system read per block, not per
// byte; the results are those of one positioned read per byte.
class ProgramFile {
 public:
  ProgramFile() = default;
  ~ProgramFile();
  ProgramFile(const ProgramFile&) = delete;
  ProgramFile& operator=(const ProgramFile&) = delete;

  // Opens `path` for reading, closing any file open before. It never
  // blocks, and takes only a regular file. On failure no file is open.
  [[nodiscard]] FileError Open(const char* path);
  void Close();
  bool IsOpen() const { return open_; }
  // Why the last Open failed, as an errno value (EISDIR or ENXIO for a
  // file that is not a regular one); 0 when it succeeded or none was made.
  int OpenErrno() const { return open_errno_; }

  // The file's length in bytes; 0 when none is open.
  std::int64_t Length() const { return length_; }

  // The byte at 1-based `position` into `byte` (0 past the end). On
  // failure `byte` is untouched.
  [[nodiscard]] FileError ReadByte(std::int64_t position, std::uint8_t& byte);

  // Up to buffer.size() bytes from 1-based `position`; `got` is how many
  // exist there (fewer near the end, 0 past it). On failure `got` is
  // untouched.
  [[nodiscard]] FileError ReadBlock(std::int64_t position, std::span<std::uint8_t> buffer,
                                    std::size_t& got);

 private:
  static constexpr std::size_t kBlockBytes = 65536;
  // Every member starts at zero, so a ProgramFile in static storage costs
  // no page until it is used.
  bool open_ = false;
  int fd_ = 0;
  std::int64_t length_ = 0;
  int open_errno_ = 0;
  std::int64_t block_start_ = 0;  // 1-based position of block_[0]; 0: none
  std::size_t block_size_ = 0;
  std::uint8_t block_[kBlockBytes] = {};
};

}  // namespace format
