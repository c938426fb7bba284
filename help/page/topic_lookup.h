// Topic lookup: finds a topic's heading in the document by its name.
#pragma once

#include <string_view>

#include "help/state/view_state.h"

namespace help {

// Shows "Searching...", then looks for code 16 followed by `name` in
// 16,000-byte windows 15,900 bytes apart. Found: sets TopicOffset and
// ExpectedLines. Not found: shows "Search string not found." and sets
// `not_found` to 1, leaving TopicOffset and ExpectedLines as they were.
void FindTopic(ViewState& state, std::string_view name, int& not_found);

// For a heading whose place is already known (from a scan of the whole
// document, which also finds the headings that FindTopic cannot: a name
// given twice, or one that an earlier, longer name begins). Shows
// "Searching..." as FindTopic does, so the loader's bar has its row, reads
// the heading line whose marker stands at document position `heading`,
// and sets TopicOffset and ExpectedLines from it. A line that cannot be
// read, or that is no heading line, is an error for the trap, and both
// keep their values.
void FindTopicAt(ViewState& state, std::int64_t heading);

}  // namespace help
