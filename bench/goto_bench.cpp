// ALT-G: the go-to window on a 10,000-topic document, from the key to the
// list drawn, beside reading the same file once through a 64 KB buffer;
// and one typed character's filter over 100,000 names, beside a plain
// case-sensitive find of the same text in every name.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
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

BENCHMARK(BM_GotoWindowOpens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadThrough64KBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterOneCharacter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInEveryName)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
