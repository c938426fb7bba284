// The names of a document's topics, read a piece at a time as they come
// from the file, so that a long document is never held whole: the names
// ReadLayout gives, in order, for the completion of a topic argument.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "format/document_format.h"

namespace tools {

class TopicNameReader {
 public:
  // Called with each name as stored (code page 437), once its heading
  // line is whole.
  using NameSink = std::function<void(std::string_view)>;

  explicit TopicNameReader(NameSink sink) : sink_(std::move(sink)) {}

  // Takes the document's next bytes.
  void Take(std::string_view piece);

 private:
  enum class State { kTitleFirst, kTitle, kTitleFeed, kGap, kHeading, kHeadingTail, kText, kStop };
  // Longer names are left out: no command line could name them.
  static constexpr std::size_t kLongestName = 4096;

  void TakeHeading(std::uint8_t byte);
  // Reads topic text from `at`; where reading goes on.
  const std::uint8_t* TakeText(const std::uint8_t* at, const std::uint8_t* end);

  NameSink sink_;
  State state_ = State::kTitleFirst;
  format::HeadingLineReader heading_;
  std::string name_;  // the heading line's bytes before its first 13
  bool name_too_long_ = false;
  int heading_tail_ = 0;     // bytes of the heading line still to come
  bool end_marker_ = false;  // a 17 was read last in the text
  bool skip_next_ = false;   // the byte after a line end is skipped unread
};

}  // namespace tools
