// How a binary document falls into its parts, read the way the viewer
// reads it: the title line, bytes before the first heading, then topics,
// each a heading line, the text the loader reads (through the format's
// TopicScanner, the byte after each line end skipped unread), its end
// marker and closing byte, and the bytes after it up to the next code 16.
//
// A heading line is read by the viewer's own format::HeadingLineReader. Since
// a name ends only where the 13 stands, "16 A B 13 13" could be name "A"
// with count "B" or name "AB" with count 13; the viewer, and so the layout,
// takes the second, which is what the compiler writes for a 13-line topic.
// Both readings are the same bytes, so decompiling either way gives them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/document_format.h"

namespace tools {

enum class TopicEnd : std::uint8_t {
  kClosed,           // end marker and closing byte
  kMarkerAtFileEnd,  // the end marker is the document's last byte
  kMissing,          // the document ends first: the loader would read code 0 on
};

// One for every topic, held for the whole document: the small fields go
// last, so that no padding stands between them.
struct TopicLayout {
  std::size_t heading = 0;     // position of the code 16
  std::string_view name;       // into the document
  std::size_t line_end = 0;    // position of the heading line's 13
  std::size_t text_begin = 0;  // the loader's first byte
  std::size_t text_end = 0;    // position of the end marker, or the document's end
  std::size_t gap_begin = 0;   // after the closing byte
  std::size_t gap_end = 0;     // the next heading, or the document's end
  int line_count = 0;          // lines the loader makes of the text
  std::uint8_t count = 0;      // the count byte
  TopicEnd end = TopicEnd::kClosed;

  bool operator==(const TopicLayout&) const = default;
};

struct DocumentLayout {
  std::size_t title_end = 0;  // position of the title line's 13
  std::size_t gap_begin = 0;  // bytes between the title line and the first heading
  std::size_t gap_end = 0;
  std::vector<TopicLayout> topics;
  // Empty when every part is whole; otherwise why reading stopped, at
  // `fault_position`, and `topics` holds the parts read before.
  std::string fault;
  std::size_t fault_position = 0;

  bool operator==(const DocumentLayout&) const = default;
};

// Copies of the topics' names, for a reader that lets the document's
// bytes go behind it: one after another in blocks that never move, so
// that each copy stays where it was made and costs its bytes, not a
// string's header and an allocation of its own.
class NameCopies {
 public:
  std::string_view Keep(std::string_view name);

 private:
  static constexpr std::size_t kBlock = std::size_t{64} << 10;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // the last block's room
  std::size_t room_ = 0;
};

// Splits `document` into its parts. Never fails: a document that is cut
// off or lacks a title line gets `fault` set.
DocumentLayout ReadLayout(std::string_view document);

// The same, handing each topic to `each_topic` as it is read, before it is
// kept: a reader of a large document may copy the name out and let the
// bytes before the topic's gap_end go.
DocumentLayout ReadLayout(std::string_view document,
                          const std::function<void(TopicLayout&)>& each_topic);

// Reads one topic's text the way the viewer's loader does, one byte per
// Next(), keeping the current line's stored bytes and the link entries as
// they close.
//
// `document` may be a piece of the document that starts at document
// position `base` and holds the whole topic: positions in and out are the
// document's.
class TopicReader {
 public:
  TopicReader(std::string_view document, std::size_t text_begin, std::size_t base = 0)
      : document_(document), base_(base), next_(text_begin - base) {}

  // Reads the next byte. False, reading nothing, once the topic has ended
  // (the step before was kDone) or the document has no byte left.
  bool Next();
  // Like Next(), but a run of bytes that the loader stores as they are
  // comes in one kStore step: Position() is its first byte, RunLength() its
  // length, Byte() its last byte. Highlight and rule markers, which the
  // checker looks at, still come one a step.
  bool NextRun();

  std::size_t Position() const { return base_ + position_; }  // of the byte just read
  std::size_t RunLength() const { return run_length_; }
  std::uint8_t Byte() const { return byte_; }
  format::TopicStep Step() const { return step_; }
  bool Ended() const { return ended_; }  // kDone was read
  // When the document ran out: whether its last byte was a pending end
  // marker, which the loader closes with the code 0 it reads past the end.
  bool MarkerAtFileEnd() const;

  int LineNumber() const { return line_number_; }
  std::size_t LineLength() const { return line_length_; }  // stored bytes so far
  std::size_t PendingLinkStart() const { return scanner_.PendingLinkStart(); }
  std::size_t PendingLinkPosition() const { return base_ + pending_link_position_; }

  // After kLinkClosed: the entry as the loader makes it, and where its
  // opening marker stood.
  std::size_t LinkColumn() const { return scanner_.ClosedLinkColumn(); }
  bool LinkIsUnderscore() const { return scanner_.ClosedLinkIsUnderscore(); }
  std::size_t LinkOpenPosition() const { return base_ + link_open_position_; }
  // The entry's name, until the next step; for an underscore link false
  // when the loader would ask for a run of fewer than no underscores.
  bool LinkName(std::string_view& name) const;
  // The stored bytes from the entry's column on, which the screen shows
  // for it: for a link its name, for an underscore link its word.
  const std::string& LinkText() const { return link_text_; }

 private:
  std::string_view document_;
  std::size_t base_;
  std::size_t next_;
  std::size_t position_ = 0;  // in document_, as are the other positions kept
  std::size_t run_length_ = 1;
  std::uint8_t byte_ = 0;
  format::TopicStep step_ = format::TopicStep::kStore;
  bool ended_ = false;
  format::TopicScanner scanner_;
  // Appends the `length` bytes from `from` to the line: only their count,
  // and the bytes themselves while a link is open, since nothing else
  // needs them (copying every line was a fifth of a check).
  void Store(std::size_t from, std::size_t length);

  int line_number_ = 1;
  std::size_t line_length_ = 0;
  bool recording_ = false;
  std::size_t record_from_ = 0;  // the open link's column in the line, from 0
  std::string link_text_;
  mutable std::string underscores_;  // the longest run of them asked for
  std::size_t pending_link_position_ = 0;
  std::size_t link_open_position_ = 0;
};

}  // namespace tools
