// The topic names of a document as a stream. Only what decides where a
// heading line and a topic's text end is followed: the title line, the
// heading line as the viewer reads it, and in the text the end marker and
// the line ends, after which a byte goes unread.
#include "tools/document/topic_names.h"

#include <algorithm>
#include <cstring>

namespace tools {

using format::kEndMarker;
using format::kHeadingMarker;
using format::kLineEnd;

namespace {

// The first `byte` in [at, end), or end.
const std::uint8_t* Find(const std::uint8_t* at, const std::uint8_t* end, std::uint8_t byte) {
  const void* found = std::memchr(at, byte, static_cast<std::size_t>(end - at));
  return found != nullptr ? static_cast<const std::uint8_t*>(found) : end;
}

}  // namespace

void TopicNameReader::TakeHeading(std::uint8_t byte) {
  if (!heading_.NameEnded() && byte != kLineEnd) {
    if (name_.size() < kLongestName) {
      name_.push_back(static_cast<char>(byte));
    } else {
      name_too_long_ = true;
    }
  }
  switch (heading_.Next(byte)) {
    case format::HeadingLineReader::State::kReading:
      return;
    case format::HeadingLineReader::State::kBroken:
      state_ = State::kStop;  // the layout stops reading here
      return;
    case format::HeadingLineReader::State::kDone:
      break;
  }
  name_.resize(static_cast<std::size_t>(
      std::min<std::int64_t>(heading_.NameLength(), static_cast<std::int64_t>(name_.size()))));
  // A count of 13 puts the name's 13 one byte further on: the heading line
  // then ends with the byte after that 13, not yet read.
  heading_tail_ = heading_.Count() == kLineEnd ? 1 : 0;
  state_ = State::kHeadingTail;
  if (heading_tail_ == 0) {
    if (!name_too_long_) sink_(name_);
    state_ = State::kText;
  }
}

// The text's end is found by the end markers alone, with memchr: a line
// end makes the byte after it go unread, so a run of them before a 17
// takes turns, and an odd run leaves the 17 unread.
const std::uint8_t* TopicNameReader::TakeText(const std::uint8_t* at, const std::uint8_t* end) {
  if (end_marker_) {
    // The byte after a 17: another 17 takes the first back, any other ends
    // the topic.
    end_marker_ = false;
    state_ = *at == kEndMarker ? State::kText : State::kGap;
    skip_next_ = false;
    return at + 1;
  }
  const std::uint8_t* const stop = Find(at, end, kEndMarker);
  // Whether the line ends just before `stop` leave its byte unread.
  const std::uint8_t* run = stop;
  while (run > at && run[-1] == kLineEnd) --run;
  const bool odd = ((stop - run) & 1) != 0;
  skip_next_ = (run == at ? skip_next_ : false) != odd;
  if (stop == end) return end;
  if (!skip_next_) end_marker_ = true;
  skip_next_ = false;
  return stop + 1;
}

void TopicNameReader::Take(std::string_view piece) {
  const auto* at = reinterpret_cast<const std::uint8_t*>(piece.data());
  const auto* const end = at + piece.size();
  while (at < end && state_ != State::kStop) {
    switch (state_) {
      case State::kTitleFirst:  // the title's first byte, whatever it is
        ++at;
        state_ = State::kTitle;
        break;
      case State::kTitle:
        at = Find(at, end, kLineEnd);
        if (at < end) {
          ++at;
          state_ = State::kTitleFeed;
        }
        break;
      case State::kTitleFeed:
        ++at;
        state_ = State::kGap;
        break;
      case State::kGap:
        at = Find(at, end, kHeadingMarker);
        if (at < end) {
          ++at;
          heading_ = {};
          name_.clear();
          name_too_long_ = false;
          state_ = State::kHeading;
        }
        break;
      case State::kHeading:
        TakeHeading(*at++);
        break;
      case State::kHeadingTail:
        ++at;
        if (--heading_tail_ == 0) {
          if (!name_too_long_) sink_(name_);
          state_ = State::kText;
        }
        break;
      case State::kText:
        at = TakeText(at, end);
        break;
      case State::kStop:
        break;
    }
  }
}

}  // namespace tools
