// The topic index: every heading of the document, its name and place,
// sorted alphabetically, and the names that match a typed text, best
// first. No terminal code: the go-to window shows it, the tests drive it.
//
// The document is read once per Build through one buffer of fixed size.
// The names are stored once, one after another, and the entries point into
// them; both grow with the names found, so a small document touches little
// memory and a large one what its names take: the names, and 32 bytes an
// entry (64 while they are sorted). The room is kept from one Build to the
// next until Release, so opening the window again allocates nothing; the
// viewer's one index keeps it for the run. Only when memory runs out, or a
// room would pass 4 GiB (67 million names, or 4 GiB of them), are the rest
// counted but not kept (Kept() < Found() says so). A name longer than
// kMaxNameBytes is kept cut to that length.
//
// A heading is what the loader would read as one: the first code 16 after
// the title line and after each topic's end, the end found as the loader
// finds it (code 17 and one more byte; 17 17 vanishes; the byte after a
// line end goes unread). So a code 16 inside a topic's text is no heading,
// and a name given twice or begun by an earlier, longer name is listed
// with its own place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/document_format.h"

namespace help {

class TopicIndex {
 public:
  static constexpr std::size_t kMaxNameBytes = 255;

  TopicIndex() = default;
  TopicIndex(const TopicIndex&) = delete;
  TopicIndex& operator=(const TopicIndex&) = delete;

  // How a name matches the typed text, best first.
  enum class Rank : std::uint8_t {
    kNone,
    kExact,      // the name itself
    kBeginning,  // the name begins with it
    kWord,       // a word of the name begins with it
    kInside,     // the name holds it
    kInOrder,    // the name holds its bytes in order
  };

  // Gives back the index's room; it is empty then, as before the first Build.
  void Release();

  // Reads every heading of the document in `file` and sorts the names,
  // case ignored, then by their bytes, then by place. A failed read ends
  // the reading with the names found so far kept, and is returned. The
  // match list then holds every name.
  [[nodiscard]] format::FileError Build(format::ProgramFile& file);

  int Kept() const { return kept_; }
  std::int64_t Found() const { return found_; }

  // Entry `entry` (0 to Kept() - 1) in alphabetical order: its name and
  // the document position of its heading marker.
  std::string_view Name(int entry) const;
  std::int64_t Heading(int entry) const { return entries_.data()[Index(entry)].heading; }

  // Keeps the entries whose name matches `typed`, case ignored (code page
  // 437's accented letters too), best rank first and alphabetically within
  // a rank. An empty text keeps every entry.
  void Filter(std::string_view typed);
  int MatchCount() const { return match_count_; }
  // The entry of match `match` (0 to MatchCount() - 1).
  int Match(int match) const { return entries_.data()[Index(match)].match; }
  // Where in its name match `match` holds the typed text, to be marked:
  // bytes [at, at + length); length 0 when its letters only stand in
  // order, or nothing was typed.
  struct Span {
    std::size_t at = 0, length = 0;
  };
  Span SpanOf(int match) const;

  // The longest beginning, case ignored, that the matches of the last
  // Filter that begin with the typed text share, in the letters of the
  // first of them. Empty when none begins with it or it would not be
  // longer than the typed text.
  std::string_view Completion() const;

  // How `name` matches `typed`, whose bytes are already small letters;
  // `at` is where it holds the typed text, for the ranks that hold it whole.
  static Rank RankOf(std::string_view name, std::string_view typed, std::size_t& at);

 private:
  struct Entry {
    // The name's first eight small letters, the first in the top byte:
    // most comparisons of the sort end here.
    std::uint64_t key = 0;
    std::int64_t heading = 0;
    std::uint32_t name_at = 0;
    // The last Filter's list: the entry of the match at this entry's place.
    int match = 0;
    std::uint32_t letters = 0;  // a bit for each small letter of the name
    std::uint8_t name_length = 0;
    // The last Filter's verdict, and where the name holds the typed text.
    Rank rank = Rank::kNone;
    std::uint8_t match_at = 0;
  };
  // Room that grows by doubling as it fills; what it has not been given
  // to hold is never touched.
  template <typename T>
  struct Room {
    void* block = nullptr;
    std::size_t capacity = 0;  // in items
    T* data() const { return static_cast<T*>(block); }
    // Makes room for at least `count` items; false, and nothing changed,
    // when memory is short.
    bool Hold(std::size_t count) {
      return count <= capacity || Grow(block, capacity, count, sizeof(T));
    }
  };
  // Moves or grows `block` to hold at least `count` items of `size` bytes
  // and sets `capacity`; false, and both unchanged, when memory is short.
  static bool Grow(void*& block, std::size_t& capacity, std::size_t count, std::size_t size);
  enum class Mode : std::uint8_t { kTitle, kGap, kHeading, kSkip, kText };

  static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
  void Reset();
  // Takes the bytes of one buffer; `base` is the document position of the first.
  void Scan(const std::uint8_t* bytes, std::size_t size, std::int64_t base);
  std::size_t ScanTitle(const std::uint8_t* bytes, std::size_t at, std::size_t size,
                        std::int64_t base);
  std::size_t ScanGap(const std::uint8_t* bytes, std::size_t at, std::size_t size,
                      std::int64_t base);
  std::size_t ScanHeading(const std::uint8_t* bytes, std::size_t at, std::size_t size);
  std::size_t ScanText(const std::uint8_t* bytes, std::size_t at, std::size_t size);
  void SkipTo(std::int64_t position, Mode then);
  void Keep(std::int64_t name_length);
  bool Before(const Entry& a, const Entry& b) const;
  void Sort();

  // The reading's state between buffers.
  Mode mode_ = Mode::kTitle;
  Mode after_skip_ = Mode::kGap;
  std::int64_t skip_to_ = 0;
  std::int64_t heading_ = 0;
  format::HeadingLineReader heading_line_;
  std::size_t name_bytes_ = 0;  // of the heading being read, kept in the arena's free room
  std::int64_t line_ends_ = 0;  // 13s in a row just before the text's next byte
  bool end_marker_ = false;     // a 17 was read last in the text

  int kept_ = 0;
  std::int64_t found_ = 0;
  std::size_t arena_used_ = 0;
  std::size_t typed_length_ = 0;
  int beginning_count_ = 0;  // matches of the ranks kExact and kBeginning
  int match_count_ = 0;

  std::array<std::uint8_t, 1 << 16> buffer_{};
  Room<char> arena_;
  Room<Entry> entries_;  // and behind them, while they are sorted, the merge sort's other half
};

}  // namespace help
