// Writes benchmark documents: topics of 40 lines of plain text with a few
// links and highlights, like a real manual, then the last topic; or one
// one-line topic for each of a list of names.
#include "bench/bench_document.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#include "format/document_format.h"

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

// Every program file written in this run, removed at its end.
struct Programs {
  std::map<std::string, std::string> paths;  // by what they hold
  ~Programs() {
    for (const auto& [holds, path] : paths) std::remove(path.c_str());
  }
};

Programs& ThePrograms() {
  static Programs programs;
  return programs;
}

// Opens a new program file for the document that `holds` says, with the
// image's room written; the caller writes the document and closes it.
std::FILE* CreateProgram(const std::string& holds, std::string& path) {
  const char* dir = std::getenv("TMPDIR");
  path = std::string(dir != nullptr ? dir : "/tmp") + "/zediru_bench_" + holds + "_" +
         std::to_string(::getpid()) + ".exe";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  const std::string image(static_cast<std::size_t>(format::kImageLimit), '\0');
  std::fwrite(image.data(), 1, image.size(), file);
  return file;
}

void Close(std::FILE* file) {
  if (std::fclose(file) != 0) std::abort();
}

// A document of at least `bytes` bytes or of `topics` topics, whichever
// comes first.
std::string WriteProgram(const std::string& holds, std::int64_t bytes, long topics) {
  std::string path;
  std::FILE* file = CreateProgram(holds, path);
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
  chunk += std::string("\x10") + kLastTopic +
           "\x03\r\nThe end.\r\nReally, \x14Zanzibar\x14.\r\nDone.\x11\r\n";
  std::fwrite(chunk.data(), 1, chunk.size(), file);
  Close(file);
  return path;
}

const std::string& ProgramOf(std::int64_t bytes, long topics) {
  const std::string holds = std::to_string(bytes) + "_" + std::to_string(topics);
  auto [it, inserted] = ThePrograms().paths.try_emplace(holds);
  if (inserted) it->second = WriteProgram(holds, bytes, topics);
  return it->second;
}

}  // namespace

const std::string& ProgramWithDocumentOf(std::int64_t bytes) {
  return ProgramOf(bytes, std::numeric_limits<long>::max());
}

const std::string& ProgramWithTopics(long topics) {
  return ProgramOf(std::numeric_limits<std::int64_t>::max(), topics);
}

const std::string& ProgramWithNames(const std::vector<std::string>& names) {
  std::string document = "Names\r\n";
  for (const std::string& name : names) {
    document.append("\x10").append(name).append("\x01\r\nA line.\x11\r\n");
  }
  return ProgramHolding("names", document);
}

const std::string& ProgramHolding(const std::string& holds, std::string_view document) {
  auto [it, inserted] = ThePrograms().paths.try_emplace(holds);
  if (!inserted) return it->second;
  std::FILE* file = CreateProgram(holds, it->second);
  std::fwrite(document.data(), 1, document.size(), file);
  Close(file);
  return it->second;
}

std::int64_t ReadThrough(int fd, std::vector<char>& buffer) {
  off_t at = 0;
  ssize_t got = 0;
  while ((got = ::pread(fd, buffer.data(), buffer.size(), at)) > 0) {
    benchmark::DoNotOptimize(buffer.data());
    at += got;
  }
  return at;
}

}  // namespace bench
