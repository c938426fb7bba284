// Topic loader: reads the topic found by FindTopic into TopicLines and
// LinkTable with a progress bar, then draws the topic window.
#pragma once

#include "help/state/view_state.h"

namespace help {

// Loads `name` (the main loop passes CurrentTopic). When the topic is
// missing, waits for a key and falls back to the previous topic in the
// history, setting `name` to it. Returns false when the viewer must end:
// the start topic is missing, or no key can come any more. On return
// LinkCount holds the number of links found and SelectedLink the first of
// them, 0 when there are none.
[[nodiscard]] bool LoadTopic(ViewState& state, Name& name);

// Loads the topic whose heading marker stands at document position
// `heading`, titled `name`, without searching for it by name: so a topic
// that the name search would miss is shown as listed. The viewer goes on
// whatever happens; a failed read keeps what was read and draws no topic
// window, as in LoadTopic.
void LoadTopicAt(ViewState& state, std::string_view name, std::int64_t heading);

}  // namespace help
