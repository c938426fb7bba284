// ALT-G: the go-to window on a 10,000-topic document, from the key to the
// list drawn, beside reading the same file once through a 64 KB buffer;
// one typed character's filter over 100,000 names, beside a plain
// case-sensitive find of the same text in every name; and, for
// bench/goto_speed.py, each key of a name typed on a given document.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_document.h"
#include "console/memory_console.h"
#include "help/find/goto_window.h"
#include "help/find/topic_index.h"
#include "mouse/memory_mouse.h"

namespace {

constexpr long kTopics = 10000;
constexpr int kNames = 100000;

// Opens the window with no input waiting: it reads the document, sorts
// and lists the names, draws itself and returns at once.
void BM_GotoWindowOpens(benchmark::State& run) {
  const std::string& path = bench::ProgramWithTopics(kTopics);
  auto state = std::make_unique<help::ViewState>();
  if (state->DocumentFile.Open(path.c_str()) != format::FileError::kOk) {
    run.SkipWithError("cannot open the benchmark document");
    return;
  }
  console::memory::Reset();
  mouse::memory::Reset();
  for (auto _ : run) {
    const help::GotoChoice choice = help::RunGotoWindow(*state);
    benchmark::DoNotOptimize(choice.heading);
  }
  run.SetBytesProcessed(run.iterations() * state->DocumentFile.Length());
}

void BM_ReadThrough64KBuffer(benchmark::State& run) {
  const std::string& path = bench::ProgramWithTopics(kTopics);
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(1 << 16);
  std::int64_t length = 0;
  for (auto _ : run) length = bench::ReadThrough(fd, buffer);
  ::close(fd);
  run.SetBytesProcessed(run.iterations() * length);
}

// Names like a large manual's: two words of a small vocabulary and a
// number, so that a letter matches at every rank.
std::string NameOf(int number) {
  static const char* const kWords[] = {"Loading",  "printer", "Topic", "search", "Window",
                                       "history",  "Mouse",   "link",  "Screen", "keys",
                                       "Document", "index",   "Help",  "frame",  "Colour"};
  constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
  return std::string(kWords[number % kWordCount]) + " " +
         kWords[(number / kWordCount) % kWordCount] + " " + std::to_string(number);
}

std::vector<std::string> ManyNames() {
  std::vector<std::string> names;
  names.reserve(kNames);
  for (int number = 0; number < kNames; ++number) names.push_back(NameOf(number));
  return names;
}

const char* const kTyped[] = {"e", "ind", "xyz"};

void BM_FilterOneCharacter(benchmark::State& run) {
  auto state = std::make_unique<help::ViewState>();
  auto index = std::make_unique<help::TopicIndex>();
  if (state->DocumentFile.Open(bench::ProgramWithNames(ManyNames()).c_str()) !=
          format::FileError::kOk ||
      index->Build(state->DocumentFile) != format::FileError::kOk || index->Kept() != kNames) {
    run.SkipWithError("cannot index the benchmark document");
    return;
  }
  const std::string_view typed = kTyped[run.range(0)];
  for (auto _ : run) {
    index->Filter(typed);
    benchmark::DoNotOptimize(index->MatchCount());
  }
  run.SetLabel(std::string("\"") + std::string(typed) + "\", " +
               std::to_string(index->MatchCount()) + " listed");
  index->Release();
  run.SetItemsProcessed(run.iterations() * kNames);
}

void BM_FindInEveryName(benchmark::State& run) {
  const std::vector<std::string> names = ManyNames();
  const std::string_view typed = kTyped[run.range(0)];
  for (auto _ : run) {
    int found = 0;
    for (const std::string& name : names) found += name.find(typed) != std::string::npos;
    benchmark::DoNotOptimize(found);
  }
  run.SetItemsProcessed(run.iterations() * kNames);
}

// The document of $ZEDIRU_GOTO_FILE indexed once for every benchmark of it,
// and its names as plain strings for the reference.
struct IndexedFile {
  std::unique_ptr<help::ViewState> state = std::make_unique<help::ViewState>();
  std::unique_ptr<help::TopicIndex> index = std::make_unique<help::TopicIndex>();
  std::vector<std::string> names;
  bool ok = false;
};

IndexedFile& TheIndexedFile() {
  static IndexedFile file;
  if (file.ok || file.state->DocumentFile.IsOpen()) return file;
  const char* path = std::getenv("ZEDIRU_GOTO_FILE");
  if (path == nullptr || file.state->DocumentFile.Open(path) != format::FileError::kOk ||
      file.index->Build(file.state->DocumentFile) != format::FileError::kOk) {
    return file;
  }
  for (int entry = 0; entry < file.index->Kept(); ++entry) {
    file.names.emplace_back(file.index->Name(entry));
  }
  file.ok = true;
  return file;
}

// The opening's work on that document: its index built, beside reading
// the file once through a 64 KB buffer.
void BM_GotoIndexOfFile(benchmark::State& run) {
  IndexedFile& file = TheIndexedFile();
  if (!file.ok) {
    run.SkipWithError("set ZEDIRU_GOTO_FILE to a program file");
    return;
  }
  for (auto _ : run) {
    benchmark::DoNotOptimize(file.index->Build(file.state->DocumentFile));
  }
  run.counters["topics"] = file.index->Kept();
  run.SetBytesProcessed(run.iterations() * file.state->DocumentFile.Length());
}

void BM_ReadThroughFile(benchmark::State& run) {
  const char* path = std::getenv("ZEDIRU_GOTO_FILE");
  const int fd = path == nullptr ? -1 : ::open(path, O_RDONLY);
  if (fd < 0) {
    run.SkipWithError("set ZEDIRU_GOTO_FILE to a program file");
    return;
  }
  std::vector<char> buffer(1 << 16);
  std::int64_t length = 0;
  for (auto _ : run) length = bench::ReadThrough(fd, buffer);
  ::close(fd);
  run.SetBytesProcessed(run.iterations() * length);
}

// One key of the name: the filter for the first `length` bytes typed.
void GotoKeyOfFile(benchmark::State& run, const std::string& typed) {
  IndexedFile& file = TheIndexedFile();
  if (!file.ok) {
    run.SkipWithError("cannot index $ZEDIRU_GOTO_FILE");
    return;
  }
  for (auto _ : run) {
    file.index->Filter(typed);
    benchmark::DoNotOptimize(file.index->MatchCount());
  }
  run.counters["matches"] = file.index->MatchCount();
  run.SetItemsProcessed(run.iterations() * file.index->Kept());
}

void FindKeyInEveryNameOfFile(benchmark::State& run, const std::string& typed) {
  IndexedFile& file = TheIndexedFile();
  if (!file.ok) {
    run.SkipWithError("cannot index $ZEDIRU_GOTO_FILE");
    return;
  }
  for (auto _ : run) {
    int found = 0;
    for (const std::string& name : file.names) found += name.find(typed) != std::string::npos;
    benchmark::DoNotOptimize(found);
  }
  run.SetItemsProcessed(run.iterations() * file.index->Kept());
}

// Registered only when a name is given: one pair per key of it.
const bool kKeysOfFileRegistered = [] {
  const char* name = std::getenv("ZEDIRU_GOTO_NAME");
  if (name == nullptr) return false;
  for (std::size_t length = 1; length <= std::strlen(name); ++length) {
    const std::string typed(name, length);
    char title[64];
    std::snprintf(title, sizeof title, "BM_GotoKeyOfFile/%zu", length);
    benchmark::RegisterBenchmark(title, GotoKeyOfFile, typed)->Unit(benchmark::kMillisecond);
    std::snprintf(title, sizeof title, "BM_FindKeyInEveryNameOfFile/%zu", length);
    benchmark::RegisterBenchmark(title, FindKeyInEveryNameOfFile, typed)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

BENCHMARK(BM_GotoIndexOfFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadThroughFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GotoWindowOpens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadThrough64KBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterOneCharacter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInEveryName)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
