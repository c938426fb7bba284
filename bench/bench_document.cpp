// Writes benchmark documents: topics of 40 lines of plain text with a few
// links and highlights, like a real manual, then the last topic.
#include "bench/bench_document.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include "help/document_format.h"

namespace bench {
namespace {

std::string OrdinaryTopic(long number) {
  std::string topic = "\x10Topic " + std::to_string(number) + "\x28\r\n";
  for (int line = 0; line < 40; ++line) {
    topic += "This is line ";
    topic += std::to_string(line);
    topic += " of an ordinary topic, with \x13highlighted\x13 words and a \x14link\x14.\r\n";
  }
  topic += "End of topic.\x11\r\n\r\n";
  return topic;
}

// A document of at least `bytes` bytes or of `topics` topics, whichever
// comes first.
std::string WriteProgram(std::int64_t bytes, long topics) {
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/zediru_bench_" +
                           std::to_string(bytes) + "_" + std::to_string(topics) + "_" +
                           std::to_string(::getpid()) + ".exe";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  const std::string image(static_cast<std::size_t>(help::kImageLimit), '\0');
  std::fwrite(image.data(), 1, image.size(), file);
  std::string chunk = "Benchmark document\r\n";
  std::int64_t written = 0;
  for (long number = 1; written < bytes && number < topics; ++number) {
    chunk += OrdinaryTopic(number);
    if (chunk.size() > (1 << 20)) {
      std::fwrite(chunk.data(), 1, chunk.size(), file);
      written += static_cast<std::int64_t>(chunk.size());
      chunk.clear();
    }
  }
  chunk += std::string("\x10") + kLastTopic + "\x03\r\nThe end.\r\nReally.\r\nDone.\x11\r\n";
  std::fwrite(chunk.data(), 1, chunk.size(), file);
  if (std::fclose(file) != 0) std::abort();
  return path;
}

struct Programs {
  std::map<std::pair<std::int64_t, long>, std::string> paths;
  ~Programs() {
    for (const auto& [bytes, path] : paths) std::remove(path.c_str());
  }
};

}  // namespace

namespace {

const std::string& ProgramOf(std::int64_t bytes, long topics) {
  static Programs programs;
  auto [it, inserted] = programs.paths.try_emplace(std::make_pair(bytes, topics));
  if (inserted) it->second = WriteProgram(bytes, topics);
  return it->second;
}

}  // namespace

const std::string& ProgramWithDocumentOf(std::int64_t bytes) {
  return ProgramOf(bytes, std::numeric_limits<long>::max());
}

const std::string& ProgramWithTopics(long topics) {
  return ProgramOf(std::numeric_limits<std::int64_t>::max(), topics);
}

}  // namespace bench
