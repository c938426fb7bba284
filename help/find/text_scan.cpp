// The document-wide text scan. Two modes take turns:
//
// - The slow mode reads byte by byte as the topic loader does (end-marker
//   pairs, the byte after a line end unread, markers dropped) and feeds the
//   matcher. It knows exactly where it is: line, column, and the start of
//   each of the last 64 lines.
// - The fast mode runs over 64-byte blocks of topic text with SIMD
//   compares, counting line ends and noting line starts, until a block holds
//   a candidate (the phrase's key byte in either case, for a key of two or
//   three bytes followed by the next or by a marker), an end marker, or a line
//   end whose next byte is another line end. Candidates it can settle from
//   the stored bytes alone it counts or passes and runs on. Otherwise the
//   slow mode takes over from the start of the line the phrase may begin
//   on (as many lines back as the phrase has blanks before its key byte)
//   and hands back once no match can still be open.
//
// Bytes re-read after a hand-over would find the matches found before
// again; the matcher takes only matches that begin past the last one.
#include "help/find/text_scan.h"

#include <algorithm>
#include <cstring>

#include "help/find/block_masks.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace help {
namespace {

using scan::BlockMasks;
using scan::KeyBytes;

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kTab = 9;

// The capital of a small letter; the byte itself when it has none.
std::uint8_t CapitalLetter(std::uint8_t byte) {
  for (int capital = 0; capital < 256; ++capital) {
    const auto candidate = static_cast<std::uint8_t>(capital);
    if (candidate != byte && format::SmallLetter(candidate) == byte) return candidate;
  }
  return byte;
}

bool IsBlank(std::uint8_t byte) { return byte == kBlank || byte == kTab; }

bool IsLinkMarker(std::uint8_t byte) {
  return byte == format::kLinkMarker || byte == format::kUnderscoreLinkMarker;
}

// Bytes of the stored line that show no cell.
bool IsUnseen(std::uint8_t byte) {
  return IsLinkMarker(byte) || byte == format::kHighlightMarker || byte == format::kEndMarker;
}

// The fast mode's run over whole 64-byte blocks (and the two bytes after
// each, for a wider key): counts line ends until a block holds a candidate or
// an event (an end marker, or a line end right after a line end) or the
// bytes run out. The block that stops the run is left to the caller, its
// masks in `block`. Line starts are not noted here: the caller finds the
// few it needs, from the bytes, when the slow mode takes over.
struct FastRun {
  const std::uint8_t* bytes = nullptr;  // the buffer
  std::size_t at = 0, size = 0;         // next block, bytes in the buffer
  KeyBytes keys;
  std::uint64_t carry = 0;  // the last block ended with a line end
  int line = 0;
  // Out: whether a block stopped the run, and what it holds.
  bool stopped = false;
  BlockMasks block;
  std::uint64_t events = 0;  // end markers and doubled line ends
};

// The bits set in `bits`. Without -mpopcnt the builtin calls libgcc_s,
// which the viewer does not otherwise link; the AVX2 run counts with the
// instruction instead.
int CountBits(std::uint64_t bits) {
  int count = 0;
  for (; bits != 0; bits &= bits - 1) ++count;
  return count;
}

using MasksFunction = BlockMasks (*)(const std::uint8_t*, const KeyBytes&);
using CountFunction = int (*)(std::uint64_t);

template <MasksFunction kMasks, CountFunction kCount>
[[gnu::always_inline]] inline void RunBlocks(FastRun& run) {
  constexpr std::size_t kBlock = 64;
  // In registers while the run lasts, not in `run`.
  std::size_t at = run.at;
  std::uint64_t carry = run.carry;
  int line = run.line;
  for (; at + kBlock + 1 < run.size; at += kBlock) {
    BlockMasks masks = kMasks(run.bytes + at, run.keys);
    if (line > kSearchedLines) masks.keys = 0;
    const std::uint64_t doubled = masks.line_ends & ((masks.line_ends << 1) | carry);
    const std::uint64_t events = masks.end_markers | doubled;
    if ((events | masks.keys) != 0) {
      run.stopped = true;
      run.block = masks;
      run.events = events;
      break;
    }
    line += kCount(masks.line_ends);
    carry = masks.line_ends >> 63;
  }
  run.at = at;
  run.carry = carry;
  run.line = line;
}

#if defined(__x86_64__)
__attribute__((target("avx2,popcnt"))) int CountBitsPopcnt(std::uint64_t bits) {
  return __builtin_popcountll(bits);
}
// The loop every byte of a search passes is built for speed, not size;
// clang has no such attribute.
#if defined(__clang__)
#define ZEDIRU_FAST_LOOP
#else
#define ZEDIRU_FAST_LOOP optimize("O2")
#endif
__attribute__((target("avx2,popcnt"), ZEDIRU_FAST_LOOP)) void RunBlocksAvx2(FastRun& run) {
  RunBlocks<scan::MasksAvx2, CountBitsPopcnt>(run);
}
void RunBlocksSse2(FastRun& run) { RunBlocks<scan::MasksSse2, CountBits>(run); }

// AVX2 and POPCNT in the processor and its registers saved by the system. Asked of
// the processor directly: the compiler's own probe costs kilobytes.
bool HasAvx2() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned kPopcnt = 1u << 23, kOsxsave = 1u << 27, kAvx = 1u << 28;
  if ((ecx & (kPopcnt | kOsxsave | kAvx)) != (kPopcnt | kOsxsave | kAvx)) return false;
  unsigned saved_low = 0, saved_high = 0;
  __asm__("xgetbv" : "=a"(saved_low), "=d"(saved_high) : "c"(0));
  constexpr unsigned kXmmYmm = 6;
  if ((saved_low & kXmmYmm) != kXmmYmm) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & (1u << 5)) != 0;
}

void RunFast(FastRun& run) {
  static const bool avx2 = HasAvx2();
  if (avx2) {
    RunBlocksAvx2(run);
  } else {
    RunBlocksSse2(run);
  }
}
#else
void RunFast(FastRun& run) { RunBlocks<scan::MasksScalar, CountBits>(run); }
#endif

}  // namespace

bool SearchPhrase::Set(std::string_view text) {
  size_ = 0;
  ignore_case_ = true;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (format::IsCapital(byte)) ignore_case_ = false;
  }
  for (const char c : text) {
    if (size_ == kMaxPhrase) break;
    const auto byte = static_cast<std::uint8_t>(c);
    if (IsBlank(byte)) {
      if (size_ > 0 && values_[static_cast<std::size_t>(size_ - 1)] == kBlank) continue;
      values_[static_cast<std::size_t>(size_++)] = kBlank;
      continue;
    }
    values_[static_cast<std::size_t>(size_++)] = Fold(byte);
  }
  key_index_ = -1;
  key_width_ = 0;
  for (int i = 0; i < size_ && key_index_ < 0; ++i) {
    if (At(i) != kBlank) key_index_ = i;
  }
  if (key_index_ < 0) size_ = 0;  // blanks alone find nothing
  return size_ > 0;
}

void SearchPhrase::ChooseKey(std::span<const std::uint32_t, 256> counts) {
  const auto count_of = [&](int index) {
    const auto value = static_cast<std::uint8_t>(At(index));
    const std::uint8_t other = ignore_case_ ? CapitalLetter(value) : value;
    return std::uint64_t{counts[value]} + (other != value ? counts[other] : 0) + 1;
  };
  // Each run of one to three bytes is scored by how often the counts say
  // it stands, were its bytes independent: its counts' product over the
  // total once for each byte past the first (scaled to whole numbers by
  // the total), so that a rare pair wins over a common run of three. A
  // tie goes to the wider run, which stops the fast mode less often.
  std::uint64_t total = 1;
  for (const std::uint32_t count : counts) total += count;
  std::uint64_t least = ~std::uint64_t{0};
  for (int width = 3; width > 0; --width) {
    for (int i = 0; i + width <= size_; ++i) {
      std::uint64_t score = width < 3 ? (width < 2 ? total * total : total) : 1;
      for (int j = i; j < i + width && score != 0; ++j) {
        score = At(j) == kBlank ? 0 : score * count_of(j);
      }
      if (score == 0 || score >= least) continue;
      least = score;
      key_index_ = i;
      key_width_ = width - 1;
    }
  }
}

int SearchPhrase::BlanksBeforeKey() const {
  int blanks = 0;
  for (int i = 0; i < key_index_; ++i) blanks += At(i) == kBlank ? 1 : 0;
  return blanks;
}

void TextMatcher::Reset() {
  count_ = 0;
  blank_run_ = 0;
  line_has_text_ = false;
  since_key_ = 1 << 20;
}

void TextMatcher::ResumeAtLineStart(bool after_text, TextPlace place, std::int64_t position) {
  Reset();
  line_has_text_ = after_text;
  (void)FeedLineEnd(place, position);
}

bool TextMatcher::Push(std::uint16_t value, TextPlace place, std::int64_t position) {
  const std::size_t slot = count_ % kRing;
  values_[slot] = value;
  places_[slot] = place;
  positions_[slot] = position;
  ++count_;
  const auto size = static_cast<std::size_t>(phrase_->Size());
  if (count_ < size || value != phrase_->At(static_cast<int>(size) - 1)) return false;
  const std::size_t first = count_ - size;
  for (std::size_t i = 0; i + 1 < size; ++i) {
    if (values_[(first + i) % kRing] != phrase_->At(static_cast<int>(i))) return false;
  }
  if (positions_[first % kRing] < next_start_) return false;
  match_start_ = places_[first % kRing];
  match_start_position_ = positions_[first % kRing];
  next_start_ = position + 1;
  return true;
}

bool TextMatcher::Feed(std::uint8_t byte, TextPlace place, std::int64_t position) {
  if (IsBlank(byte)) {
    if (blank_run_ != 0) return false;
    blank_run_ = 1;
    return Push(kSeparator, place, position);
  }
  blank_run_ = 0;
  line_has_text_ = true;
  const std::uint8_t value = phrase_->Fold(byte);
  ++since_key_;
  if (value == phrase_->At(phrase_->KeyIndex())) since_key_ = 0;
  return Push(value, place, position);
}

bool TextMatcher::FeedLineEnd(TextPlace place, std::int64_t position) {
  const bool after_text = line_has_text_;
  const bool was_blank = blank_run_ != 0;
  line_has_text_ = false;
  blank_run_ = 2;
  // The end of a line with nothing to see on it: the phrase's blank spans
  // no empty line, not even the topic's first.
  if (!after_text) return Push(kBreak, place, position);
  return was_blank ? false : Push(kSeparator, place, position);
}

int FindInTopic(const ViewState& state, const SearchPhrase& phrase, std::span<TopicMark> marks) {
  if (phrase.Empty()) return 0;
  TextMatcher matcher(phrase);
  std::size_t count = 0;
  // Positions are those of the bytes in the lines laid end to end.
  std::int64_t position = 0;
  const auto record = [&](TextPlace end) {
    if (count < marks.size()) marks[count++] = {matcher.MatchStart(), end};
  };
  const int lines = std::min(state.LineCount, kSearchedLines);
  for (int number = 1; number <= lines; ++number) {
    const std::string_view line = state.TopicLines.Line(number);
    for (std::size_t i = 0; i < line.size(); ++i, ++position) {
      const auto byte = static_cast<std::uint8_t>(line[i]);
      const TextPlace place{number, static_cast<int>(i) + 1};
      if (byte != format::kHighlightMarker && matcher.Feed(byte, place, position)) record(place);
    }
    const TextPlace end{number, static_cast<int>(line.size()) + 1};
    if (number < lines && matcher.FeedLineEnd(end, position++)) record(end);
  }
  return static_cast<int>(count);
}

void DocumentScan::Begin(format::ProgramFile& file, const SearchPhrase& phrase,
                         SearchResults& results) {
  Seek(file, phrase, results, {}, 0, 0);
  keep_one_ = false;
  results.start_stride = kKeptMatches;
}

void DocumentScan::Seek(format::ProgramFile& file, const SearchPhrase& phrase,
                        SearchResults& results, const ScanStart& from, std::int64_t index,
                        std::int64_t heading) {
  file_ = &file;
  phrase_ = phrase;
  results_ = &results;
  results.kept_count = 0;
  results.first_kept = 0;
  results.match_count = from.index;
  results.topic_count = 0;
  results.stopped = false;
  results.start_count = 0;
  results.start_stride = 0;
  keep_index_ = index;
  keep_heading_ = heading;
  keep_one_ = true;
  done_ = false;
  key_chosen_ = false;
  buffer_start_ = from.heading;
  size_ = 0;
  at_ = 0;
  document_length_ = std::max<std::int64_t>(file.Length() - (format::kDocumentBase - 1), 0);
  failure_ = format::FileError::kOk;
  // A seek takes up at a heading: the title is behind it.
  part_ = phrase.Empty() ? Part::kEnd : from.heading > 0 ? Part::kBetween : Part::kTitle;
  fast_ = false;
  skip_next_ = false;
  end_pending_ = false;
  line_ = 0;
  column_ = 0;
  counted_heading_ = -1;
  carry_ = 0;
  slow_until_ = 0;
  tail_ = false;
  matcher_ = TextMatcher(phrase_);
  matcher_.StartAt(from.match_start);
}

// The key byte is the phrase's least common in the document's first
// buffer, so that the fast mode stops as seldom as it can.
void DocumentScan::ChooseKey() {
  std::array<std::uint32_t, 256> counts{};
  for (std::size_t i = 0; i < size_; ++i) ++counts[buffer_[i]];
  phrase_.ChooseKey(counts);
  const int key = phrase_.KeyIndex();
  key_ = static_cast<std::uint8_t>(phrase_.At(key));
  key_other_ = phrase_.IgnoresCase() ? CapitalLetter(key_) : key_;
  const int width = phrase_.KeyWidth();
  next_ = width > 1 ? static_cast<std::uint8_t>(phrase_.At(key + 1)) : 0;
  next_other_ = phrase_.IgnoresCase() ? CapitalLetter(next_) : next_;
  third_ = width > 2 ? static_cast<std::uint8_t>(phrase_.At(key + 2)) : 0;
  third_other_ = phrase_.IgnoresCase() ? CapitalLetter(third_) : third_;
  // More than one in 512 bytes: in most 64-byte blocks.
  const std::uint32_t key_count = counts[key_] + (key_other_ != key_ ? counts[key_other_] : 0);
  common_key_ = std::uint64_t{key_count} * 512 > size_;
  // Candidates are settled in the fast mode when a match's first and last
  // bytes are no blanks: its place is then its bytes' place.
  direct_ = width > 1 && phrase_.At(0) != kBlank && phrase_.At(phrase_.Size() - 1) != kBlank;
}

bool DocumentScan::Refill() {
  // Keep the last stretch read, and anything not yet scanned.
  std::size_t keep_from = size_ > kKeptBytes ? size_ - kKeptBytes : 0;
  keep_from = std::min(keep_from, at_);
  const std::size_t kept = size_ - keep_from;
  if (kept > 0 && keep_from > 0) std::memmove(buffer_.data(), buffer_.data() + keep_from, kept);
  buffer_start_ += static_cast<std::int64_t>(keep_from);
  at_ -= keep_from;
  size_ = kept;
  const std::int64_t next = buffer_start_ + static_cast<std::int64_t>(size_);
  if (next >= document_length_) return false;
  std::size_t got = 0;
  const format::FileError read = file_->ReadBlock(
      format::kDocumentBase + next, {buffer_.data() + size_, kBufferBytes - size_}, got);
  if (read != format::FileError::kOk) {
    failure_ = read;
    return false;
  }
  size_ += got;
  return got > 0;
}

bool DocumentScan::Continue() {
  if (part_ == Part::kEnd || done_) return false;
  const bool more = Refill();
  if (!key_chosen_) ChooseKey();
  key_chosen_ = true;
  if (!more) {
    // The document's last bytes, or a read that failed: scan what is here.
    tail_ = true;
    if (fast_) Restart(static_cast<std::size_t>(phrase_.BlanksBeforeKey()));
    if (failure_ == format::FileError::kOk) {
      while (at_ < size_ && !done_) ScanSlow();
    }
    part_ = Part::kEnd;
    return false;
  }
  for (;;) {
    if (fast_) {
      ScanFast();
      if (fast_) return true;  // the rest of the buffer is short of a block
    } else {
      ScanSlow();
      if (done_) return false;
      if (at_ >= size_) return true;
    }
  }
}

void DocumentScan::PushLineStart(std::int64_t position) {
  line_starts_[static_cast<std::size_t>(line_) % kLineStarts] = position;
}

// The fast mode counts lines without noting where they start: this notes
// the starts of the lines the slow mode may look back to, from the line
// ends the fast mode passed before `position`, on whose line `line` it
// stopped. Earlier lines the slow mode noted itself.
void DocumentScan::FindLineStarts(std::int64_t position, int line) {
  const int lowest =
      std::max(line_ - phrase_.BlanksBeforeKey() - 1, line - static_cast<int>(kLineStarts) + 2);
  const std::int64_t from = std::max(fast_start_, buffer_start_);
  for (std::int64_t at = position - 1; at >= from && line >= lowest && line > 1; --at) {
    if (buffer_[static_cast<std::size_t>(at - buffer_start_)] == format::kLineEnd) {
      line_starts_[static_cast<std::size_t>(line--) % kLineStarts] = at + 2;
    }
  }
}

// Finds the line starts an event's hand-over left to find, if any: only
// when the slow mode needs them, since most events end the topic.
void DocumentScan::FindPendingLineStarts() {
  if (starts_pending_ == 0) return;
  FindLineStarts(starts_pending_, starts_line_);
  starts_pending_ = 0;
}

void DocumentScan::BeginTopicText(std::int64_t position) {
  part_ = Part::kText;
  starts_pending_ = 0;
  line_ = 1;
  column_ = 0;
  column_known_ = true;
  skip_next_ = false;
  end_pending_ = false;
  PushLineStart(position);
  matcher_.Reset();
}

void DocumentScan::ScanFast() {
  FastRun run;
  run.bytes = buffer_.data();
  run.at = at_;
  run.size = size_;
  run.keys = {key_,         key_other_,         next_,      next_other_, third_,
              third_other_, phrase_.KeyWidth(), common_key_};
  run.carry = carry_;
  run.line = line_;
  constexpr std::size_t kBlock = 64;
  for (;;) {
    run.stopped = false;
    RunFast(run);
    if (!run.stopped) break;
    const std::int64_t block_start = buffer_start_ + static_cast<std::int64_t>(run.at);
    const std::uint64_t line_ends = run.block.line_ends;
    const int unsettled = run.events == 0 && direct_
                              ? SettleCandidates(block_start, run.block.keys, line_ends, run.line)
                              : 0;
    if (unsettled < 0) {
      run.line += CountBits(line_ends);
      run.carry = line_ends >> 63;
      run.at += kBlock;
      continue;
    }
    // The slow mode takes over at the first candidate or event it must see.
    const std::uint64_t events = run.events | run.block.keys;
    const int first = run.events == 0 && direct_ ? unsettled : __builtin_ctzll(events);
    at_ = run.at;
    line_ = run.line + CountBits(line_ends & ((std::uint64_t{1} << first) - 1));
    const std::int64_t event = block_start + first;
    slow_until_ = event + 1;
    if (run.block.keys != 0) {
      // A phrase may begin lines before a candidate anywhere in the block.
      FindLineStarts(event, line_);
      Restart(static_cast<std::size_t>(phrase_.BlanksBeforeKey()));
      return;
    }
    // No match can be open here, so the slow mode takes up at the event
    // itself, not knowing the column: a key byte later on this line makes
    // it start the line again.
    fast_ = false;
    starts_pending_ = event;
    starts_line_ = line_;
    at_ = static_cast<std::size_t>(event - buffer_start_);
    skip_next_ = event - 1 >= fast_start_ && buffer_[at_ - 1] == format::kLineEnd;
    end_pending_ = false;
    column_known_ = false;
    matcher_.Reset();
    return;
  }
  at_ = run.at;
  carry_ = run.carry;
  line_ = run.line;
}

// What the stored bytes around a candidate tell: a match there (kYes, its
// first and last visible bytes in `first` and `last`), no match with its
// key there (kNo), or only the slow mode can tell, for an end marker, a
// line end, a tab or a run of blanks on the way (kMaybe). Link and
// highlight markers are passed over, as a reader sees past them. Read
// outward from the key, so that a difference is final only when every
// byte before it is plain.
DocumentScan::Verdict DocumentScan::Verify(std::int64_t key_position, std::int64_t& first,
                                           std::int64_t& last) const {
  const std::uint8_t* bytes = buffer_.data();
  const auto end = static_cast<std::int64_t>(size_) - 1;  // a byte kept after each for blanks
  const auto compare = [&](int i, std::int64_t at) {
    const std::uint8_t byte = bytes[at];
    if (phrase_.At(i) != kBlank) {
      // A line end or a tab reads as a blank, any other control byte as
      // itself: never as a letter of the phrase.
      if (byte < kBlank) return byte == format::kEndMarker ? Verdict::kMaybe : Verdict::kNo;
      return byte != kBlank && phrase_.Fold(byte) == phrase_.At(i) ? Verdict::kYes : Verdict::kNo;
    }
    if (byte < kBlank) return Verdict::kMaybe;
    if (byte != kBlank) return Verdict::kNo;
    const bool alone = bytes[at - 1] > kBlank && bytes[at + 1] > kBlank;
    return alone ? Verdict::kYes : Verdict::kMaybe;
  };
  const auto passed = [&](std::uint8_t byte) {
    return IsLinkMarker(byte) || byte == format::kHighlightMarker;
  };
  std::int64_t at = key_position - buffer_start_;
  for (int i = phrase_.KeyIndex(); i < phrase_.Size(); ++i, ++at) {
    while (at < end && passed(bytes[at])) ++at;
    if (at >= end) return Verdict::kMaybe;
    if (const Verdict verdict = compare(i, at); verdict != Verdict::kYes) return verdict;
    last = at;
  }
  at = key_position - buffer_start_;
  first = at;
  for (int i = phrase_.KeyIndex() - 1; i >= 0; --i) {
    --at;
    while (at > 0 && passed(bytes[at])) --at;
    if (at <= 0) return Verdict::kMaybe;
    if (const Verdict verdict = compare(i, at); verdict != Verdict::kYes) return verdict;
    first = at;
  }
  if (first == 0) return Verdict::kMaybe;
  // The byte after a line end goes unread.
  if (bytes[first - 1] == format::kLineEnd) return Verdict::kMaybe;
  first += buffer_start_;
  last += buffer_start_;
  return Verdict::kYes;
}

int DocumentScan::SettleCandidates(std::int64_t block_start, std::uint64_t keys,
                                   std::uint64_t line_ends, int line) {
  for (; keys != 0; keys &= keys - 1) {
    const int bit = __builtin_ctzll(keys);
    // A block holds at most 64 line ends: count them only near the last line searched.
    if (line + 64 > kSearchedLines &&
        line + CountBits(line_ends & ((std::uint64_t{1} << bit) - 1)) > kSearchedLines) {
      continue;
    }
    std::int64_t first = 0, last = 0;
    const Verdict verdict = Verify(block_start + bit, first, last);
    if (verdict == Verdict::kNo) continue;
    if (verdict == Verdict::kMaybe) return bit;
    if (first < matcher_.NextStart()) continue;  // it overlaps the last match
    if (Keeps(results_->match_count)) return bit;
    Count(first);
    matcher_.StartAt(last + 1);
  }
  return -1;
}

bool DocumentScan::Keeps(std::int64_t index) const {
  return results_->kept_count < kKeptMatches && index >= keep_index_ && heading_ >= keep_heading_;
}

// Takes up the slow scan at the start of a line `lines_back` lines before
// the current one, or the oldest such line still known and in the buffer.
void DocumentScan::Restart(std::size_t lines_back) {
  fast_ = false;
  int line = line_ - static_cast<int>(std::min<std::size_t>(lines_back, kLineStarts - 1));
  line = std::max(line, 1);
  while (line < line_ &&
         line_starts_[static_cast<std::size_t>(line) % kLineStarts] < buffer_start_) {
    ++line;
  }
  line_ = line;
  const std::int64_t start = line_starts_[static_cast<std::size_t>(line) % kLineStarts];
  at_ = static_cast<std::size_t>(std::max<std::int64_t>(start - buffer_start_, 0));
  column_ = 0;
  column_known_ = true;
  skip_next_ = false;
  end_pending_ = false;
  matcher_.Reset();
  // The line end before this line, as the matcher would have seen it.
  if (line > 1) matcher_.ResumeAtLineStart(LineHasText(line - 1), {line - 1, 0}, start - 2);
}

// Whether `line`, the one before the line the slow scan takes up at, shows
// anything but blanks. Taken to when its bytes are no longer known.
bool DocumentScan::LineHasText(int line) const {
  if (line + static_cast<int>(kLineStarts) <= line_) return true;
  const std::int64_t from = line_starts_[static_cast<std::size_t>(line) % kLineStarts];
  const std::int64_t to = line_starts_[static_cast<std::size_t>(line + 1) % kLineStarts] - 2;
  if (from < buffer_start_) return true;
  for (std::int64_t at = from; at < to; ++at) {
    const std::uint8_t byte = buffer_[static_cast<std::size_t>(at - buffer_start_)];
    if (!IsUnseen(byte) && !IsBlank(byte)) return true;
  }
  return false;
}

void DocumentScan::ScanSlow() {
  while (at_ < size_ && !done_) {
    if (part_ == Part::kBetween) {
      const void* marker = std::memchr(buffer_.data() + at_, format::kHeadingMarker, size_ - at_);
      if (marker == nullptr) {
        at_ = size_;
        return;
      }
      at_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(marker) - buffer_.data());
      heading_ = buffer_start_ + static_cast<std::int64_t>(at_);
      heading_line_ = format::HeadingLineReader();
      name_.Clear();
      part_ = Part::kName;
      ++at_;
      continue;
    }
    if (part_ == Part::kName && !heading_line_.NameEnded()) {
      // The name's bytes up to the heading line's first 13 at once.
      const auto* from = reinterpret_cast<const char*>(buffer_.data() + at_);
      const void* end = std::memchr(from, format::kLineEnd, size_ - at_);
      const std::size_t run = end != nullptr
                                  ? static_cast<std::size_t>(static_cast<const char*>(end) - from)
                                  : size_ - at_;
      if (run > 0) {
        (void)name_.Append({from, run});
        heading_line_.TakeRun(static_cast<std::int64_t>(run), buffer_[at_ + run - 1]);
        at_ += run;
        continue;
      }
    }
    const std::int64_t position = buffer_start_ + static_cast<std::int64_t>(at_);
    const std::uint8_t byte = buffer_[at_];
    if (!column_known_ && part_ == Part::kText && IsKey(byte)) {
      FindPendingLineStarts();
      slow_until_ = position + 1;
      Restart(static_cast<std::size_t>(phrase_.BlanksBeforeKey()));
      continue;
    }
    StepSlow(byte, position);
    ++at_;
    if (part_ == Part::kText && !tail_ && !skip_next_ && !end_pending_ && position >= slow_until_ &&
        matcher_.SinceKey() >= phrase_.Size()) {
      FindPendingLineStarts();
      fast_ = true;
      fast_start_ = position + 1;
      carry_ = 0;
      return;
    }
  }
}

void DocumentScan::StepSlow(std::uint8_t byte, std::int64_t position) {
  switch (part_) {
    case Part::kTitle:
      if (position > 0 && byte == format::kLineEnd) part_ = Part::kBetween;
      return;
    case Part::kName: {
      (void)name_.Append(static_cast<char>(byte));
      const format::HeadingLineReader::State heading = heading_line_.Next(byte);
      if (heading == format::HeadingLineReader::State::kBroken) part_ = Part::kBetween;
      if (heading != format::HeadingLineReader::State::kDone) return;
      const auto name_length = static_cast<std::size_t>(heading_line_.NameLength());
      name_.Assign(Slice(name_.View(), 0, name_length));
      matcher_.Reset();
      const std::string_view name = name_.View();
      // A match holds the key's bytes in a row (a name has no markers): a
      // name without them is not read.
      bool keyed = false;
      const int width = phrase_.KeyWidth();
      for (std::size_t i = 0; i + static_cast<std::size_t>(width) <= name.size(); ++i) {
        const auto at = [&](std::size_t offset) {
          return static_cast<std::uint8_t>(name[i + offset]);
        };
        keyed |= IsKey(at(0)) && (width < 2 || at(1) == next_ || at(1) == next_other_) &&
                 (width < 3 || at(2) == third_ || at(2) == third_other_);
      }
      for (std::size_t i = 0; keyed && i < name.size(); ++i) {
        const auto at = static_cast<std::int64_t>(i);
        if (matcher_.Feed(static_cast<std::uint8_t>(name[i]), {0, static_cast<int>(i) + 1},
                          heading_ + 1 + at)) {
          Record(heading_ + 1 + at);
        }
      }
      // The text begins after the heading line's 13 and the byte after it.
      text_start_ = heading_ + heading_line_.NameLength() + 4;
      part_ = Part::kHeadingEnd;
      if (position + 1 == text_start_) BeginTopicText(text_start_);
      return;
    }
    case Part::kHeadingEnd:
      if (position + 1 == text_start_) BeginTopicText(text_start_);
      return;
    case Part::kText:
      break;
    case Part::kBetween:
    case Part::kEnd:
      return;
  }
  if (skip_next_) {
    skip_next_ = false;
    return;
  }
  if (byte == format::kEndMarker) {
    end_pending_ = !end_pending_;
    return;
  }
  if (end_pending_) {
    end_pending_ = false;
    part_ = Part::kBetween;
    return;
  }
  const bool searched = line_ <= kSearchedLines;
  if (byte == format::kLineEnd) {
    if (line_ < kSearchedLines && matcher_.FeedLineEnd({line_, column_ + 1}, position))
      Record(position);
    ++line_;
    column_ = 0;
    skip_next_ = true;
    PushLineStart(position + 2);
    return;
  }
  if (IsLinkMarker(byte)) return;
  ++column_;
  if (byte == format::kHighlightMarker || !searched) return;
  if (matcher_.Feed(byte, {line_, column_}, position)) Record(position);
}

// Keeps a scan start for every start_stride-th match; when the table is
// full, every other one goes and the stride doubles.
void DocumentScan::AddStart(std::int64_t index, std::int64_t match_start) {
  SearchResults& results = *results_;
  if (results.start_stride == 0 || index % results.start_stride != 0) return;
  if (results.start_count == kScanStarts) {
    for (int i = 0; i < kScanStarts / 2; ++i) {
      results.starts[static_cast<std::size_t>(i)] = results.starts[static_cast<std::size_t>(2 * i)];
    }
    results.start_count = kScanStarts / 2;
    results.start_stride *= 2;
    if (index % results.start_stride != 0) return;
  }
  results.starts[static_cast<std::size_t>(results.start_count++)] = {heading_, match_start, index};
}

std::int64_t DocumentScan::Count(std::int64_t match_start) {
  const std::int64_t index = results_->match_count++;
  if (heading_ != counted_heading_) {
    counted_heading_ = heading_;
    ++results_->topic_count;
  }
  AddStart(index, match_start);
  return index;
}

void DocumentScan::Record(std::int64_t end_position) {
  const std::int64_t index = results_->match_count;
  const bool keeps = Keeps(index);
  Count(matcher_.MatchStartPosition());
  if (!keeps) return;
  if (results_->kept_count == 0) results_->first_kept = index;
  done_ = keep_one_;
  TextMatch& match = results_->kept[static_cast<std::size_t>(results_->kept_count++)];
  match.heading = heading_;
  match.end = end_position;
  match.place = matcher_.MatchStart();
  match.topic.Assign(name_.View());
  match.snippet.Clear();
  match.mark = 0;
  match.mark_length = 0;
  // The snippet: the visible bytes of the match's first line around it.
  std::string_view line;
  std::int64_t line_position = 0;
  if (match.place.line == 0) {
    line = name_.View();
    line_position = heading_ + 1;
  } else {
    line_position = line_starts_[static_cast<std::size_t>(match.place.line) % kLineStarts];
    if (line_position < buffer_start_) return;
    const auto from = static_cast<std::size_t>(line_position - buffer_start_);
    if (from > size_) return;
    const auto* bytes = reinterpret_cast<const char*>(buffer_.data());
    const void* end = std::memchr(bytes + from, format::kLineEnd, size_ - from);
    const std::size_t to =
        end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes) : size_;
    line = {bytes + from, to - from};
  }
  const std::int64_t start = matcher_.MatchStartPosition();
  int visible_before = 0;
  for (std::size_t i = 0; i < line.size() && line_position + static_cast<std::int64_t>(i) < start;
       ++i) {
    if (!IsUnseen(static_cast<std::uint8_t>(line[i]))) ++visible_before;
  }
  // The context begins at a word at most kSnippetLead bytes before the
  // match, or at the match itself.
  const int lead_from = std::max(visible_before - kSnippetLead, 0);
  int visible = 0, shown_from = -1;
  std::uint8_t previous = kBlank;
  const auto show = [&](std::uint8_t byte, std::int64_t position) {
    if (!match.snippet.Append(static_cast<char>(byte))) return false;
    if (position >= start && position <= end_position) ++match.mark_length;
    return true;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(line[i]);
    if (IsUnseen(byte)) continue;
    const int shown = visible++;
    if (shown_from < 0) {
      const bool word = shown >= lead_from && IsBlank(previous) && !IsBlank(byte);
      previous = byte;
      if (!word && shown < visible_before) continue;
      shown_from = shown;
    }
    if (!show(byte, line_position + static_cast<std::int64_t>(i))) break;
  }
  match.mark = visible_before - std::max(shown_from, 0);
  // A match that runs on past the line end shows the next line's text too.
  const std::int64_t line_end = line_position + static_cast<std::int64_t>(line.size());
  if (match.place.line == 0 || end_position <= line_end || !show(kBlank, line_end)) return;
  bool leading = true;
  for (std::int64_t at = line_end + 2; at - buffer_start_ < static_cast<std::int64_t>(size_);
       ++at) {
    const std::uint8_t byte = buffer_[static_cast<std::size_t>(at - buffer_start_)];
    if (byte == format::kLineEnd) return;
    if (IsUnseen(byte) || (leading && IsBlank(byte))) continue;
    leading = false;
    if (!show(byte, at)) return;
  }
}

}  // namespace help
