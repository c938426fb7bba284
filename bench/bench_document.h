// Benchmark documents: program files with many ordinary topics and the
// wanted heading at the very end, written once per run into the temporary
// directory and reused by every benchmark that asks for the same size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// The name of the topic that stands last in every benchmark document.
inline constexpr const char* kLastTopic = "THE LAST TOPIC";
// A word that stands once in every benchmark document, in its last topic,
// and its spelling there.
inline constexpr const char* kRareWord = "zanzibar";
inline constexpr const char* kRareWordExact = "Zanzibar";

// Path of a packed program file whose document is about `bytes` long.
const std::string& ProgramWithDocumentOf(std::int64_t bytes);

// Path of a packed program file whose document holds `topics` topics of
// the same kind, the last one kLastTopic.
const std::string& ProgramWithTopics(long topics);

// Path of a packed program file whose document holds a one-line topic for
// each of `names`; written at the first call, the same file after it.
const std::string& ProgramWithNames(const std::vector<std::string>& names);

// Path of a packed program file holding `document`, known by `holds`;
// written at the first call for `holds`, the same file after it.
const std::string& ProgramHolding(const std::string& holds, std::string_view document);

// Reads the open file `fd` from its start to its end through `buffer`, the
// least a scan of the file must do; gives the bytes read.
std::int64_t ReadThrough(int fd, std::vector<char>& buffer);

}  // namespace bench
