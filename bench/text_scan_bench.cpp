// The document-wide text scan on 1 MB, 100 MB and 1 GB documents for a
// word that stands once, in the last topic, case ignored and exact,
// beside reading the same file through a buffer of the same size with a
// memchr over it for the word's first byte: the least work a scan can do.
// bench/text_scan_speed.py sets the scan beside grep, ripgrep and less.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_document.h"
#include "help/find/text_scan.h"

namespace {

constexpr std::int64_t kSizes[] = {1 << 20, 100 << 20, std::int64_t{1} << 30};
constexpr std::size_t kReadBytes = 1 << 18;

// Scans the program file at `path` for `word` on every iteration; the
// count of matches is kept for the caller to check.
void Scan(benchmark::State& run, const char* path, const char* word, std::int64_t& matches) {
  format::ProgramFile file;
  if (file.Open(path) != format::FileError::kOk) {
    run.SkipWithError("cannot open the program file");
    return;
  }
  help::SearchPhrase phrase;
  phrase.Set(word);
  auto scan = std::make_unique<help::DocumentScan>();
  auto results = std::make_unique<help::SearchResults>();
  for (auto _ : run) {
    scan->Begin(file, phrase, *results);
    while (scan->Continue()) {
    }
    benchmark::DoNotOptimize(results->match_count);
  }
  matches = results->match_count;
  run.SetBytesProcessed(run.iterations() * file.Length());
}

void Scan(benchmark::State& run, const char* word) {
  std::int64_t matches = 0;
  Scan(run, bench::ProgramWithDocumentOf(run.range(0)).c_str(), word, matches);
  if (matches != 1) run.SkipWithError("the word was not found once");
}

void BM_TextScanIgnoringCase(benchmark::State& run) { Scan(run, bench::kRareWord); }
void BM_TextScanExact(benchmark::State& run) { Scan(run, bench::kRareWordExact); }

// The process's peak resident size since its exec, from /proc (the
// rusage figure also counts the process it was forked from).
long PeakResidentKb() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[128];
  long peak = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld", &peak) == 1) break;
  }
  std::fclose(status);
  return peak;
}

// The scan of the program file named by $ZEDIRU_SCAN_FILE for
// $ZEDIRU_SCAN_WORD, for bench/text_scan_speed.py; skipped without them.
void BM_TextScanOfFile(benchmark::State& run) {
  const char* path = std::getenv("ZEDIRU_SCAN_FILE");
  const char* word = std::getenv("ZEDIRU_SCAN_WORD");
  if (path == nullptr || word == nullptr) {
    run.SkipWithError("set ZEDIRU_SCAN_FILE and ZEDIRU_SCAN_WORD");
    return;
  }
  std::int64_t matches = 0;
  Scan(run, path, word, matches);
  run.counters["matches"] = static_cast<double>(matches);
  run.counters["peak_kB"] = static_cast<double>(PeakResidentKb());
}

void BM_ReadAndMemchr(benchmark::State& run) {
  const std::string& path = bench::ProgramWithDocumentOf(run.range(0));
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(kReadBytes);
  off_t length = 0;
  for (auto _ : run) {
    off_t at = 0;
    ssize_t got = 0;
    while ((got = ::pread(fd, buffer.data(), buffer.size(), at)) > 0) {
      benchmark::DoNotOptimize(
          std::memchr(buffer.data(), bench::kRareWord[0], static_cast<std::size_t>(got)));
      at += got;
    }
    length = at;
  }
  ::close(fd);
  run.SetBytesProcessed(run.iterations() * length);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const std::int64_t size : kSizes) b->Arg(size);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TextScanIgnoringCase)->Apply(Sizes);
BENCHMARK(BM_TextScanExact)->Apply(Sizes);
BENCHMARK(BM_ReadAndMemchr)->Apply(Sizes);
BENCHMARK(BM_TextScanOfFile)->Unit(benchmark::kMillisecond);

}  // namespace
