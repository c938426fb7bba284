// The drawing and loading paths of one key press, each beside the least
// work that could do its job: DrawPage beside a plain copy of the 80x25
// cells, ScrollWindow beside a memmove of the text area, LoadTopic of a
// 500-line, 50-link topic beside reading its bytes once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_document.h"
#include "console/console.h"
#include "console/memory_console.h"
#include "help/page/page_renderer.h"
#include "help/page/topic_loader.h"

namespace {

// A topic of 500 lines of 72 characters with highlights, and a link on
// every tenth line: 50 in all.
std::string BigTopicDocument() {
  // The literal is split before BIG because B is a hex digit: written as one, the escape would
  // take it in and the heading marker, byte 16, would be lost.
  std::string document =
      "Bench\r\n\x10"
      "BIG\xF4\r\n";
  for (int line = 1; line <= 500; ++line) {
    std::string text = "Line " + std::to_string(line) + " with \x13highlighted\x13 text";
    if (line % 10 == 0) text += " and a \x14link\x14";
    text.resize(72, '.');
    document += text;
    document += line < 500 ? "\r\n" : "\x11\r\n";
  }
  return document;
}

help::ViewState& LoadedState() {
  static auto state = [] {
    auto s = std::make_unique<help::ViewState>();
    const std::string& program = bench::ProgramHolding("page", BigTopicDocument());
    if (s->DocumentFile.Open(program.c_str()) != format::FileError::kOk) std::abort();
    s->CurrentTopic.Assign("BIG");
    s->HistoryDepth = 0;
    s->HistoryStack[0].Assign("BIG");
    console::memory::Reset();
    if (!help::LoadTopic(*s, s->CurrentTopic)) std::abort();
    return s;
  }();
  return *state;
}

void BM_LoadTopic(benchmark::State& run) {
  help::ViewState& state = LoadedState();
  for (auto _ : run) {
    if (!help::LoadTopic(state, state.CurrentTopic)) run.SkipWithError("load failed");
    benchmark::DoNotOptimize(state.LineCount);
  }
}

void BM_ReadTopicBytesOnce(benchmark::State& run) {
  help::ViewState& state = LoadedState();
  // The document is 37,015 bytes: 14 before the first line, 500 lines of 74, and the closing
  // marker. One buffer has room for it all.
  std::uint8_t buffer[40000];
  for (auto _ : run) {
    std::size_t got = 0;
    if (state.DocumentFile.ReadBlock(format::kDocumentBase, buffer, got) !=
        format::FileError::kOk) {
      run.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_DrawPage(benchmark::State& run) {
  help::ViewState& state = LoadedState();
  for (auto _ : run) {
    help::DrawPage(state, 1, 19, 1);
    benchmark::DoNotOptimize(console::VideoPeek(2 * console::kRowBytes + 6));
  }
}

void BM_CopyScreenCells(benchmark::State& run) {
  static std::uint8_t source[console::kVideoPageBytes], target[console::kVideoPageBytes];
  for (auto _ : run) {
    // Makes the compiler treat the source as possibly changed, so that it cannot move the copy out
    // of the loop.
    benchmark::DoNotOptimize(source);
    std::memcpy(target, source, sizeof target);
    benchmark::DoNotOptimize(target);
  }
}

void BM_ScrollWindow(benchmark::State& run) {
  // Called only for its setup, so that the console is reset and the topic loaded before the timing
  // starts.
  LoadedState();
  for (auto _ : run) {
    help::ScrollWindow(4, 22, -1);
    benchmark::DoNotOptimize(console::VideoPeek(2 * console::kRowBytes + 6));
  }
}

void BM_MoveTextAreaCells(benchmark::State& run) {
  static std::uint8_t page[console::kVideoPageBytes];
  for (auto _ : run) {
    // Rows go from the top down, so that each is copied before the next one overwrites it. Row 4
    // moves from offset 486 to 326, which is row 3, column 4; 144 bytes are 72 cells.
    for (int row = 4; row <= 22; ++row) {
      std::memmove(page + (row - 2) * console::kRowBytes + 6,
                   page + (row - 1) * console::kRowBytes + 6, 144);
    }
    benchmark::DoNotOptimize(page);
  }
}

BENCHMARK(BM_LoadTopic);
BENCHMARK(BM_ReadTopicBytesOnce);
BENCHMARK(BM_DrawPage);
BENCHMARK(BM_CopyScreenCells);
BENCHMARK(BM_ScrollWindow);
BENCHMARK(BM_MoveTextAreaCells);

}  // namespace
