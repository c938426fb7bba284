// zedhelp check on sources built to be hard for it, at 50 KB, 200 KB and
// 400 KB, beside counting the same source's lines as `wc -l` does. The
// complexity fit (BigO) and the ratio at each size show whether the check
// stays linear. One source is a topic name of half the source beside a
// text line of arrows (byte 16, the heading marker) each followed by the
// name's first letter: scanning the names after each code 16 made it
// quadratic. The other is one line of links to no topic: placing each
// finding by lexing its line from the start made that quadratic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "tools/command_line.h"

namespace {

const std::string& SourceOf(std::int64_t bytes) {
  static std::map<std::int64_t, std::string> sources;
  std::string& source = sources[bytes];
  if (!source.empty()) return source;
  const auto half = static_cast<std::size_t>(bytes / 2);
  source = "@title T\n@topic HELP\n";
  for (std::size_t pair = 0; pair < half / 4; ++pair)
    source +=
        "\xE2\x96\xBA"
        "A";  // ►A
  source += "\n[HELP]\n@topic " + std::string(half, 'A') + "\nx\n";
  return source;
}

const std::string& OneLineOf(std::int64_t bytes) {
  static std::map<std::int64_t, std::string> sources;
  std::string& source = sources[bytes];
  if (!source.empty()) return source;
  source = "@title T\n@topic HELP\n";
  for (int link = 0; source.size() < static_cast<std::size_t>(bytes); ++link) {
    source += "[X" + std::to_string(link) + "] ";
  }
  source += '\n';
  return source;
}

void Check(benchmark::State& run, const std::string& source) {
  for (auto _ : run) {
    tools::Diagnostics diagnostics;
    tools::CheckSource(source, diagnostics);
    benchmark::DoNotOptimize(diagnostics.ErrorCount());
  }
  run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(source.size()));
  run.SetComplexityN(run.range(0));
}

void CountLines(benchmark::State& run, const std::string& source) {
  for (auto _ : run) {
    std::size_t lines = 0;
    for (const char* at = source.data();
         (at = static_cast<const char*>(std::memchr(at, '\n', source.data() + source.size() - at)));
         ++at) {
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(source.size()));
  run.SetComplexityN(run.range(0));
}

// The three sizes, fitted to a line: both must come out O(N).
void AtSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(50'000)->Arg(200'000)->Arg(400'000);
  benchmark->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void BM_CheckLongNameBesideArrows(benchmark::State& run) { Check(run, SourceOf(run.range(0))); }
void BM_CountLinesOfTheSameSource(benchmark::State& run) {
  CountLines(run, SourceOf(run.range(0)));
}
void BM_CheckOneLineOfBrokenLinks(benchmark::State& run) { Check(run, OneLineOf(run.range(0))); }
void BM_CountLinesOfTheOneLine(benchmark::State& run) { CountLines(run, OneLineOf(run.range(0))); }

BENCHMARK(BM_CheckLongNameBesideArrows)->Apply(AtSizes);
BENCHMARK(BM_CountLinesOfTheSameSource)->Apply(AtSizes);
BENCHMARK(BM_CheckOneLineOfBrokenLinks)->Apply(AtSizes);
BENCHMARK(BM_CountLinesOfTheOneLine)->Apply(AtSizes);

}  // namespace
