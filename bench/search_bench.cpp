// FindTopic for a heading at the end of 1 MB, 100 MB and 1 GB documents,
// beside (a) reading the same file through one 16,000-byte buffer and
// nothing else, and (b) memmem over the same bytes already in memory.
// FindTopic / (a) says what the scan costs beside the copy.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_document.h"
#include "console/memory_console.h"
#include "help/page/topic_lookup.h"

namespace {

constexpr std::int64_t kSizes[] = {1 << 20, 100 << 20, std::int64_t{1} << 30};

void BM_FindTopic(benchmark::State& run) {
  const std::string& path = bench::ProgramWithDocumentOf(run.range(0));
  auto state = std::make_unique<help::ViewState>();
  if (state->DocumentFile.Open(path.c_str()) != format::FileError::kOk) {
    run.SkipWithError("cannot open the benchmark document");
    return;
  }
  console::memory::Reset();
  for (auto _ : run) {
    int not_found = 0;
    help::FindTopic(*state, bench::kLastTopic, not_found);
    benchmark::DoNotOptimize(state->TopicOffset);
    if (not_found != 0) run.SkipWithError("the last topic was not found");
  }
  run.SetBytesProcessed(run.iterations() * state->DocumentFile.Length());
}

void BM_ReadThrough16000ByteBuffer(benchmark::State& run) {
  const std::string& path = bench::ProgramWithDocumentOf(run.range(0));
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(16000);
  std::int64_t length = 0;
  for (auto _ : run) length = bench::ReadThrough(fd, buffer);
  ::close(fd);
  run.SetBytesProcessed(run.iterations() * length);
}

void BM_MemmemInMemory(benchmark::State& run) {
  const std::string& path = bench::ProgramWithDocumentOf(run.range(0));
  const int fd = ::open(path.c_str(), O_RDONLY);
  const off_t length = ::lseek(fd, 0, SEEK_END);
  std::vector<char> bytes(static_cast<std::size_t>(length));
  if (::pread(fd, bytes.data(), bytes.size(), 0) != length) {
    run.SkipWithError("short read");
  }
  ::close(fd);
  const std::string pattern = std::string("\x10") + bench::kLastTopic;
  for (auto _ : run) {
    benchmark::DoNotOptimize(::memmem(bytes.data(), bytes.size(), pattern.data(), pattern.size()));
  }
  run.SetBytesProcessed(run.iterations() * length);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const std::int64_t size : kSizes) b->Arg(size);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FindTopic)->Apply(Sizes);
BENCHMARK(BM_ReadThrough16000ByteBuffer)->Apply(Sizes);
BENCHMARK(BM_MemmemInMemory)->Apply(Sizes);

}  // namespace
