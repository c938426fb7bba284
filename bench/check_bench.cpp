// zedhelp check on a source built to be hard for it: a topic name of half
// the source beside a text line of arrows (byte 16, the heading marker)
// each followed by the name's first letter, at 50 KB, 200 KB and 400 KB,
// beside counting the same source's lines as `wc -l` does. The complexity
// fit (BigO) and the ratio at each size show whether the check stays
// linear: scanning the names after each code 16 made it quadratic.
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

void BM_CheckLongNameBesideArrows(benchmark::State& run) {
  const std::string& source = SourceOf(run.range(0));
  for (auto _ : run) {
    tools::Diagnostics diagnostics;
    tools::CheckSource(source, diagnostics);
    benchmark::DoNotOptimize(diagnostics.ErrorCount());
  }
  run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(source.size()));
  run.SetComplexityN(run.range(0));
}

void BM_CountLinesOfTheSameSource(benchmark::State& run) {
  const std::string& source = SourceOf(run.range(0));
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

BENCHMARK(BM_CheckLongNameBesideArrows)->Apply(AtSizes);
BENCHMARK(BM_CountLinesOfTheSameSource)->Apply(AtSizes);

}  // namespace
