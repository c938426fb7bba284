// The topic index: a scan of the document in one pass, a buffer at a
// time, as a small machine (title, gap, heading line, skip, text) whose
// state carries from one buffer to the next; then a sort of the names.
//
// In a topic's text only the end marker decides anything, so the scan
// jumps from one code 17 to the next with memchr. Whether a 17 is read at
// all depends on the 13s right before it: in a run of them the first is
// read and skips the second, the third is read, and so on, so a 17 behind
// an odd run is the unread byte after a line end. The run is counted
// across buffers.
#include "help/find/topic_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "help/state/view_state.h"

namespace help {
namespace {

bool SameIgnoringCase(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (format::SmallLetter(static_cast<std::uint8_t>(a[i])) != static_cast<std::uint8_t>(b[i])) {
      return false;
    }
  }
  return true;
}

// Letters and digits; every byte of code page 437's upper half counts, so
// that accented letters do not split a word.
bool IsWordByte(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
         (byte >= 'A' && byte <= 'Z') || byte >= 128;
}

bool HoldsInOrder(std::string_view name, std::string_view typed) {
  std::size_t next = 0;
  for (const char c : name) {
    if (format::SmallLetter(static_cast<std::uint8_t>(c)) ==
            static_cast<std::uint8_t>(typed[next]) &&
        ++next == typed.size()) {
      return true;
    }
  }
  return false;
}

// A bit for a small letter by its low five bits. A name can match only a
// text whose every bit it holds; other bytes share the bits, which lets a
// name through to the full test but never keeps one out.
constexpr std::uint32_t LetterBit(std::uint8_t small) { return std::uint32_t{1} << (small & 31); }

// Name order: case ignored, then the bytes themselves, so that the order
// is the same on every run.
int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const std::uint8_t x = format::SmallLetter(static_cast<std::uint8_t>(a[i]));
    const std::uint8_t y = format::SmallLetter(static_cast<std::uint8_t>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int bytes = std::memcmp(a.data(), b.data(), common);
  return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

// Each room holds at most 4 GiB, so that a name's place in the arena
// fits 32 bits.
constexpr std::size_t kMostRoomBytes = std::size_t{1} << 32;

}  // namespace

bool TopicIndex::Grow(void*& block, std::size_t& capacity, std::size_t count, std::size_t size) {
  // Doubling keeps the copies few; a large block grows where it stands,
  // its new pages untouched until written.
  const std::size_t grown = std::max(count, capacity * 2);
  if (grown > kMostRoomBytes / size) return false;
  void* moved = std::realloc(block, grown * size);
  if (moved == nullptr) return false;
  block = moved;
  capacity = grown;
  return true;
}

void TopicIndex::Release() {
  Reset();
  std::free(arena_.block);
  std::free(entries_.block);
  arena_ = {};
  entries_ = {};
  Filter({});
}

std::string_view TopicIndex::Name(int entry) const {
  const Entry& e = entries_.data()[Index(entry)];
  return {arena_.data() + e.name_at, e.name_length};
}

void TopicIndex::Reset() {
  mode_ = Mode::kTitle;
  heading_line_ = format::HeadingLineReader{};
  line_ends_ = 0;
  end_marker_ = false;
  kept_ = 0;
  found_ = 0;
  arena_used_ = 0;
}

format::FileError TopicIndex::Build(format::ProgramFile& file) {
  Reset();
  format::FileError result = format::FileError::kOk;
  for (std::int64_t start = 0; format::kDocumentBase + start <= file.Length();) {
    std::size_t got = 0;
    result = file.ReadBlock(format::kDocumentBase + start, buffer_, got);
    if (result != format::FileError::kOk || got == 0) break;
    Scan(buffer_.data(), got, start);
    start += static_cast<std::int64_t>(got);
  }
  // Room for the sort's other half; short of it, the names read first are kept.
  if (!entries_.Hold(2 * static_cast<std::size_t>(kept_))) {
    kept_ = static_cast<int>(entries_.capacity / 2);
  }
  Sort();
  Filter({});
  return result;
}

bool TopicIndex::Before(const Entry& a, const Entry& b) const {
  if (a.key != b.key) return a.key < b.key;
  const int order = CompareNames({arena_.data() + a.name_at, a.name_length},
                                 {arena_.data() + b.name_at, b.name_length});
  return order != 0 ? order < 0 : a.heading < b.heading;
}

// A merge sort from the bottom up, between the entries and as many places
// behind them: n log n whatever order the document holds its topics
// in, reading both arrays straight through.
void TopicIndex::Sort() {
  const auto count = static_cast<std::size_t>(kept_);
  Entry* from = entries_.data();
  Entry* to = entries_.data() + count;
  for (std::size_t width = 1; width < count; width *= 2) {
    for (std::size_t left = 0; left < count; left += 2 * width) {
      const std::size_t middle = std::min(left + width, count);
      const std::size_t right = std::min(left + 2 * width, count);
      std::size_t a = left, b = middle, out = left;
      while (a < middle && b < right) to[out++] = Before(from[b], from[a]) ? from[b++] : from[a++];
      while (a < middle) to[out++] = from[a++];
      while (b < right) to[out++] = from[b++];
    }
    std::swap(from, to);
  }
  if (from != entries_.data()) std::copy(from, from + count, entries_.data());
}

void TopicIndex::Scan(const std::uint8_t* bytes, std::size_t size, std::int64_t base) {
  std::size_t at = 0;
  while (at < size) {
    switch (mode_) {
      case Mode::kTitle:
        at = ScanTitle(bytes, at, size, base);
        break;
      case Mode::kGap:
        at = ScanGap(bytes, at, size, base);
        break;
      case Mode::kHeading:
        at = ScanHeading(bytes, at, size);
        break;
      case Mode::kSkip: {
        const std::int64_t left = skip_to_ - (base + static_cast<std::int64_t>(at));
        if (left > static_cast<std::int64_t>(size - at)) return;
        at += static_cast<std::size_t>(std::max<std::int64_t>(left, 0));
        mode_ = after_skip_;
        break;
      }
      case Mode::kText:
        at = ScanText(bytes, at, size);
        break;
    }
  }
}

void TopicIndex::SkipTo(std::int64_t position, Mode then) {
  mode_ = Mode::kSkip;
  skip_to_ = position;
  after_skip_ = then;
  line_ends_ = 0;
  end_marker_ = false;
}

// The title line's first byte is title text whatever it is; the line ends
// at the first 13 after it, and one more byte.
std::size_t TopicIndex::ScanTitle(const std::uint8_t* bytes, std::size_t at, std::size_t size,
                                  std::int64_t base) {
  if (base + static_cast<std::int64_t>(at) == 0) ++at;
  const void* line_end = std::memchr(bytes + at, format::kLineEnd, size - at);
  if (line_end == nullptr) return size;
  const auto end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(line_end) - bytes);
  SkipTo(base + static_cast<std::int64_t>(end) + 2, Mode::kGap);
  return end + 1;
}

std::size_t TopicIndex::ScanGap(const std::uint8_t* bytes, std::size_t at, std::size_t size,
                                std::int64_t base) {
  const void* marker = std::memchr(bytes + at, format::kHeadingMarker, size - at);
  if (marker == nullptr) return size;
  const auto found = static_cast<std::size_t>(static_cast<const std::uint8_t*>(marker) - bytes);
  heading_ = base + static_cast<std::int64_t>(found);
  heading_line_ = format::HeadingLineReader{};
  name_bytes_ = 0;
  // Short of room the name is kept only if it fits what there is.
  static_cast<void>(arena_.Hold(arena_used_ + kMaxNameBytes + 1));
  mode_ = Mode::kHeading;
  return found + 1;
}

// The bytes before the line's first 13 are the name and perhaps the count
// byte; they are put in the arena's free room as they come, and kept once
// the reader says how many are the name.
std::size_t TopicIndex::ScanHeading(const std::uint8_t* bytes, std::size_t at, std::size_t size) {
  if (!heading_line_.NameEnded()) {
    // The bytes before the first 13 in one piece.
    const void* line_end = std::memchr(bytes + at, format::kLineEnd, size - at);
    const std::size_t end =
        line_end == nullptr
            ? size
            : static_cast<std::size_t>(static_cast<const std::uint8_t*>(line_end) - bytes);
    if (end > at) {
      const std::size_t room =
          std::min(kMaxNameBytes + 1 - std::min(name_bytes_, kMaxNameBytes + 1),
                   arena_.capacity - std::min(arena_used_ + name_bytes_, arena_.capacity));
      const std::size_t kept = std::min(end - at, room);
      if (kept > 0) std::memcpy(arena_.data() + arena_used_ + name_bytes_, bytes + at, kept);
      name_bytes_ += kept;
      heading_line_.TakeRun(static_cast<std::int64_t>(end - at), bytes[end - 1]);
      at = end;
    }
  }
  for (; at < size; ++at) {
    const format::HeadingLineReader::State state = heading_line_.Next(bytes[at]);
    if (state == format::HeadingLineReader::State::kReading) continue;
    if (state == format::HeadingLineReader::State::kDone) {
      Keep(heading_line_.NameLength());
      SkipTo(heading_ + heading_line_.NameLength() + 4, Mode::kText);
    } else {
      // A heading line with no name: read on as the loader would, from
      // the byte after the line end's second byte.
      SkipTo(heading_ + 3, Mode::kText);
    }
    return at + 1;
  }
  return size;
}

void TopicIndex::Keep(std::int64_t name_length) {
  ++found_;
  const auto length = static_cast<std::size_t>(
      std::min<std::int64_t>(name_length, static_cast<std::int64_t>(kMaxNameBytes)));
  const auto next = static_cast<std::size_t>(kept_) + 1;
  if (length > name_bytes_ || !entries_.Hold(next)) return;
  Entry& entry = entries_.data()[Index(kept_++)];
  entry.heading = heading_;
  entry.name_at = static_cast<std::uint32_t>(arena_used_);
  entry.name_length = static_cast<std::uint8_t>(length);
  entry.letters = 0;
  for (std::size_t i = 0; i < 8 || i < length; ++i) {
    const std::uint8_t byte =
        i < length ? format::SmallLetter(static_cast<std::uint8_t>(arena_.data()[arena_used_ + i]))
                   : 0;
    if (i < 8) entry.key = entry.key << 8 | byte;
    entry.letters |= LetterBit(byte);
  }
  arena_used_ += length;
}

std::size_t TopicIndex::ScanText(const std::uint8_t* bytes, std::size_t at, std::size_t size) {
  while (at < size) {
    if (end_marker_) {
      end_marker_ = false;
      if (bytes[at] == format::kEndMarker) {
        ++at;  // 17 17 vanishes
        continue;
      }
      mode_ = Mode::kGap;  // the byte after the 17 ends the topic and is consumed
      return at + 1;
    }
    const void* found = std::memchr(bytes + at, format::kEndMarker, size - at);
    const std::size_t stop =
        found == nullptr
            ? size
            : static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes);
    std::size_t run = 0;
    while (run < stop - at && bytes[stop - 1 - run] == format::kLineEnd) ++run;
    const std::int64_t line_ends =
        static_cast<std::int64_t>(run) + (run == stop - at ? line_ends_ : 0);
    if (found == nullptr) {
      line_ends_ = line_ends;
      return size;
    }
    line_ends_ = 0;
    // Behind an odd run of 13s the 17 is the unread byte after a line end.
    end_marker_ = line_ends % 2 == 0;
    at = stop + 1;
  }
  return size;
}

TopicIndex::Rank TopicIndex::RankOf(std::string_view name, std::string_view typed,
                                    std::size_t& at) {
  at = 0;
  if (typed.empty()) return Rank::kBeginning;
  if (name.size() < typed.size()) return Rank::kNone;
  if (SameIgnoringCase(name.data(), typed.data(), typed.size())) {
    return name.size() == typed.size() ? Rank::kExact : Rank::kBeginning;
  }
  Rank rank = Rank::kNone;
  const auto first = static_cast<std::uint8_t>(typed[0]);
  for (std::size_t from = 1; from + typed.size() <= name.size(); ++from) {
    if (format::SmallLetter(static_cast<std::uint8_t>(name[from])) != first ||
        !SameIgnoringCase(name.data() + from, typed.data(), typed.size())) {
      continue;
    }
    if (!IsWordByte(static_cast<std::uint8_t>(name[from - 1]))) {
      at = from;
      return Rank::kWord;
    }
    // The first place it stands inside a word, unless a word begins with it later.
    if (rank == Rank::kNone) at = from;
    rank = Rank::kInside;
  }
  if (rank != Rank::kNone) return rank;
  return HoldsInOrder(name, typed) ? Rank::kInOrder : Rank::kNone;
}

void TopicIndex::Filter(std::string_view typed) {
  std::array<char, kMaxNameBytes> small{};
  typed_length_ = std::min(typed.size(), small.size());
  std::uint32_t letters = 0;
  for (std::size_t i = 0; i < typed_length_; ++i) {
    const std::uint8_t letter = format::SmallLetter(static_cast<std::uint8_t>(typed[i]));
    small[i] = static_cast<char>(letter);
    letters |= LetterBit(letter);
  }
  const std::string_view wanted(small.data(), typed_length_);

  constexpr int kRanks = static_cast<int>(Rank::kInOrder) + 1;
  std::array<int, kRanks + 1> starts{};
  for (int entry = 0; entry < kept_; ++entry) {
    std::size_t at = 0;
    Entry& e = entries_.data()[Index(entry)];
    // Most names of a large document lack a letter of a longer text: they
    // are passed over without reading them.
    e.rank = (e.letters & letters) != letters
                 ? Rank::kNone
                 : RankOf({arena_.data() + e.name_at, e.name_length}, wanted, at);
    e.match_at = static_cast<std::uint8_t>(at);
    ++starts[static_cast<std::size_t>(e.rank) + 1];
  }
  // Counting sort by rank: entries stay alphabetical within each rank.
  starts[static_cast<std::size_t>(Rank::kNone) + 1] = 0;
  for (std::size_t rank = 1; rank <= kRanks; ++rank) starts[rank] += starts[rank - 1];
  match_count_ = starts[kRanks];
  beginning_count_ = starts[static_cast<std::size_t>(Rank::kBeginning) + 1];
  for (int entry = 0; entry < kept_; ++entry) {
    const Rank rank = entries_.data()[Index(entry)].rank;
    if (rank == Rank::kNone) continue;
    entries_.data()[Index(starts[static_cast<std::size_t>(rank)]++)].match = entry;
  }
}

TopicIndex::Span TopicIndex::SpanOf(int match) const {
  const Entry& entry = entries_.data()[Index(Match(match))];
  if (entry.rank == Rank::kInOrder) return {};
  return {entry.match_at, typed_length_};
}

std::string_view TopicIndex::Completion() const {
  // Only names that begin with the typed text can extend it; a beginning
  // that the others share would replace what the reader typed.
  const int shared_by = beginning_count_;
  if (shared_by == 0) return {};
  const std::string_view first = Name(Match(0));
  std::size_t common = first.size();
  for (int match = 1; match < shared_by && common > typed_length_; ++match) {
    const std::string_view name = Name(Match(match));
    std::size_t same = 0;
    const std::size_t most = std::min(common, name.size());
    while (same < most && format::SmallLetter(static_cast<std::uint8_t>(name[same])) ==
                              format::SmallLetter(static_cast<std::uint8_t>(first[same]))) {
      ++same;
    }
    common = same;
  }
  if (common <= typed_length_) return {};
  return Slice(first, 0, common);
}

}  // namespace help
