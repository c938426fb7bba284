// Benchmark documents: program files with many ordinary topics and the
// wanted heading at the very end, written once per run into the temporary
// directory and reused by every benchmark that asks for the same size.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// The name of the topic that stands last in every benchmark document.
inline constexpr const char* kLastTopic = "THE LAST TOPIC";

// Path of a packed program file whose document is about `bytes` long.
const std::string& ProgramWithDocumentOf(std::int64_t bytes);

// Path of a packed program file whose document holds `topics` topics of
// the same kind, the last one kLastTopic.
const std::string& ProgramWithTopics(long topics);

}  // namespace bench
