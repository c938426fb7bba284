// Topic search: finds a topic's heading in the document.
#pragma once

#include <string_view>

#include "help/view_state.h"

namespace help {

// Shows "Searching...", then looks for code 16 followed by `name` in
// 16,000-byte windows 15,900 bytes apart. Found: sets TopicOffset and
// ExpectedLines. Not found: shows "Search string not found." and sets
// `not_found` to 1, leaving TopicOffset and ExpectedLines as they were.
void FindTopic(ViewState& state, std::string_view name, int& not_found);

}  // namespace help
