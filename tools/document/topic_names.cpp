// The topic names of a document as a stream. Only what decides where a
// heading line and a topic's text end is followed: the title line, the
// heading line as the viewer reads it, and in the text the end marker and
// the line ends, after which a byte goes unread.
#include "tools/document/topic_names.h"

#include <algorithm>

namespace tools {

using format::kEndMarker;
using format::kHeadingMarker;
using format::kLineEnd;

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
        at = std::find(at, end, kLineEnd);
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
        at = std::find(at, end, kHeadingMarker);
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
      case State::kText: {
        const std::uint8_t byte = *at++;
        if (skip_next_) {
          skip_next_ = false;
        } else if (byte == kEndMarker) {
          end_marker_ = !end_marker_;  // 17 17 is no marker
        } else if (end_marker_) {
          // The byte after the marker closes the topic.
          end_marker_ = false;
          state_ = State::kGap;
        } else if (byte == kLineEnd) {
          skip_next_ = true;
        }
        break;
      }
      case State::kStop:
        break;
    }
  }
}

}  // namespace tools
