// Text scan: what a reader sees of the document, searched for a phrase.
//
// What is searched is each topic's text as the topic loader stores it,
// less the link, underscore-link and highlight markers, and each topic's
// name. A blank in the phrase matches any run of blanks and tabs holding
// at most one line end, so a phrase that the author's line breaks split is
// still found, but never the end of a line with nothing to see on it. A
// phrase in small letters ignores case, code-page-437 accented and Greek
// letters too (é matches É, σ Σ); one capital letter makes it exact.
//
// The scan reads the document through one fixed buffer whatever its size
// and is resumable, so its caller can show progress and stop it between
// steps. No terminal code: tests drive it directly.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "format/document_format.h"
#include "help/state/view_state.h"

namespace help {

// Longest phrase a search takes, in bytes: the whole of the find window's line.
inline constexpr int kMaxPhrase = 255;
// Matches the results keep; all are counted.
inline constexpr int kKeptMatches = 1000;
// Bytes of a topic's name, and of the text around a match, a kept match holds.
inline constexpr int kMatchNameBytes = 64;
inline constexpr int kSnippetBytes = 64;
// Visible bytes a snippet shows before its match at most.
inline constexpr int kSnippetLead = 20;
// Lines of a topic the viewer shows; later lines are not searched.
inline constexpr int kSearchedLines = format::kMaxTopicLines;

// A phrase made ready for matching: runs of blanks become one, and the
// case rule is chosen.
class SearchPhrase {
 public:
  // Takes `text`; false (the phrase then finds nothing) when it holds no
  // byte but blanks. Cut to kMaxPhrase bytes.
  bool Set(std::string_view text);
  bool IgnoresCase() const { return ignore_case_; }
  bool Empty() const { return size_ == 0; }
  int Size() const { return size_; }
  std::uint16_t At(int index) const { return values_[static_cast<std::size_t>(index)]; }
  // The bytes of the phrase the scan looks for first, by the index of the
  // first and their number: the first byte that is not a blank until
  // ChooseKey picks, by `counts` of each byte value in the text, the run of
  // one to three neighbours, none of them a blank, that the counts make
  // least common, the wider on a tie.
  int KeyIndex() const { return key_index_; }
  int KeyWidth() const { return key_width_ + 1; }
  void ChooseKey(std::span<const std::uint32_t, 256> counts);
  // Blanks of the phrase before its key byte: the line ends a match may
  // cross before it.
  int BlanksBeforeKey() const;
  // What a text byte compares as under the phrase's case rule.
  std::uint8_t Fold(std::uint8_t byte) const {
    return ignore_case_ ? format::SmallLetter(byte) : byte;
  }

 private:
  std::array<std::uint16_t, kMaxPhrase> values_{};
  int size_ = 0;
  bool ignore_case_ = false;
  int key_index_ = 0;
  int key_width_ = 0;  // less one: a scan in static storage costs no image bytes
};

// Where a match begins: its topic line (0 for the topic's name) and the
// 1-based column in the line as stored, highlight markers counted.
struct TextPlace {
  int line = 0;
  int column = 0;
};

// Finds a phrase in a stream of visible text fed one byte at a time.
// Matches do not overlap: none begins at or before the end of the last
// one found, also across Reset, so that text fed again after a reset finds
// only what a single reading finds.
class TextMatcher {
 public:
  TextMatcher() = default;
  explicit TextMatcher(const SearchPhrase& phrase) : phrase_(&phrase) { Reset(); }
  // Forgets everything fed; the next byte begins fresh text.
  void Reset();
  // Takes no match that begins before document position `position`.
  void StartAt(std::int64_t position) { next_start_ = position; }
  // Reset, at the start of a line after the line end before it, as if that
  // line end had just been fed after a line with (`after_text`) or
  // without visible text.
  void ResumeAtLineStart(bool after_text, TextPlace place, std::int64_t position);
  // A visible byte at `place`, from document position `position`. True
  // when it ends a match; MatchStart then tells where it began.
  bool Feed(std::uint8_t byte, TextPlace place, std::int64_t position);
  // A line end after the text fed.
  bool FeedLineEnd(TextPlace place, std::int64_t position);
  TextPlace MatchStart() const { return match_start_; }
  std::int64_t MatchStartPosition() const { return match_start_position_; }
  // Visible bytes fed since the phrase's key byte was last fed.
  int SinceKey() const { return since_key_; }
  // Where the next match may begin.
  std::int64_t NextStart() const { return next_start_; }

 private:
  static constexpr std::size_t kRing = 256;  // a power of two above kMaxPhrase
  static constexpr std::uint16_t kSeparator = ' ';
  static constexpr std::uint16_t kBreak = 256;  // matches nothing
  bool Push(std::uint16_t value, TextPlace place, std::int64_t position);

  const SearchPhrase* phrase_ = nullptr;
  std::array<std::uint16_t, kRing> values_{};
  std::array<TextPlace, kRing> places_{};
  std::array<std::int64_t, kRing> positions_{};
  std::size_t count_ = 0;        // values pushed since the last reset
  int blank_run_ = 0;            // 0 none, 1 blanks, 2 blanks with a line end
  bool line_has_text_ = false;   // a byte but a blank fed since the last line end
  std::int64_t next_start_ = 0;  // where the next match may begin: past the last one
  int since_key_ = 0;
  TextPlace match_start_;
  std::int64_t match_start_position_ = 0;
};

// One match in the topic on show: where it begins and the place of its
// last byte (a line end after a line's last column).
struct TopicMark {
  TextPlace start;
  TextPlace end;
};

// Finds the phrase in TopicLines 1 to LineCount as a reader sees them.
// Writes up to marks.size() matches in order and returns how many.
int FindInTopic(const ViewState& state, const SearchPhrase& phrase, std::span<TopicMark> marks);

struct TextMatch {
  std::int64_t heading = 0;  // document position of the topic's heading marker
  std::int64_t end = 0;      // document position of the match's last byte
  TextPlace place;
  FixedText<kMatchNameBytes> topic;  // the topic's name, cut
  FixedText<kSnippetBytes> snippet;  // the line's visible text around the match
  int mark = 0;                      // the match within the snippet, 0-based
  int mark_length = 0;
};

// A place a scan can take up at and count on from exactly: the heading of
// the topic holding match number `index` (0-based), and where it begins.
struct ScanStart {
  std::int64_t heading = 0;
  std::int64_t match_start = 0;
  std::int64_t index = 0;
};

// Scan starts a search keeps, spread evenly over its matches.
inline constexpr int kScanStarts = 256;

struct SearchResults {
  std::array<TextMatch, kKeptMatches> kept;
  int kept_count = 0;
  std::int64_t first_kept = 0;  // the number of kept[0] among all matches
  std::int64_t match_count = 0;
  std::int64_t topic_count = 0;
  bool stopped = false;  // the reader stopped the search before the end
  // Every start_stride-th match, from the first: a seek for any match
  // scans at most start_stride matches.
  std::array<ScanStart, kScanStarts> starts;
  int start_count = 0;
  std::int64_t start_stride = 0;
};

// The scan of the whole document for one phrase.
class DocumentScan {
 public:
  // Starts a scan of `file`'s document; results are cleared.
  void Begin(format::ProgramFile& file, const SearchPhrase& phrase, SearchResults& results);
  // Starts a scan that looks for one match: the first numbered `index` or
  // later whose topic's heading stands at `heading` or later, taking up at
  // `from` (at or before it). Found, it is results.kept[0], its number
  // results.first_kept; the scan then ends.
  void Seek(format::ProgramFile& file, const SearchPhrase& phrase, SearchResults& results,
            const ScanStart& from, std::int64_t index, std::int64_t heading);
  // Scans on for about one buffer. False once the document's end is
  // reached or a read failed; the results then hold everything found.
  [[nodiscard]] bool Continue();
  // Document bytes scanned so far, and the document's length.
  std::int64_t Scanned() const { return buffer_start_ + static_cast<std::int64_t>(at_); }
  std::int64_t DocumentLength() const { return document_length_; }
  // The read failure that ended the scan, if any.
  format::FileError Failure() const { return failure_; }

 private:
  enum class Part { kTitle, kBetween, kName, kHeadingEnd, kText, kEnd };
  static constexpr std::size_t kBufferBytes = 1 << 18;
  // What stays of the last buffer when the next is read: the lines a
  // phrase may begin on before its key byte.
  static constexpr std::size_t kKeptBytes = 1 << 16;
  static constexpr std::size_t kLineStarts = 64;  // a power of two

  enum class Verdict { kNo, kYes, kMaybe };
  bool Refill();
  void AddStart(std::int64_t index, std::int64_t match_start);
  // Counts a match beginning at `match_start`; returns its number.
  std::int64_t Count(std::int64_t match_start);
  // Whether match number `index`, in the topic being read, is to be kept.
  bool Keeps(std::int64_t index) const;
  Verdict Verify(std::int64_t key_position, std::int64_t& first, std::int64_t& last) const;
  // Settles a block's candidates (`keys`, bits from `block_start`, the
  // block's first line `line`) where the stored bytes alone tell: a match
  // not to be kept is counted, a candidate that is no match is passed.
  // Returns the bit of the first candidate the slow mode must read, or -1.
  int SettleCandidates(std::int64_t block_start, std::uint64_t keys, std::uint64_t line_ends,
                       int line);
  void ChooseKey();
  void ScanFast();
  void ScanSlow();
  void StepSlow(std::uint8_t byte, std::int64_t position);
  void Restart(std::size_t lines_back);
  void BeginTopicText(std::int64_t position);
  void PushLineStart(std::int64_t position);
  void FindLineStarts(std::int64_t position, int line);
  [[gnu::noinline]] void FindPendingLineStarts();
  bool IsKey(std::uint8_t byte) const { return byte == key_ || byte == key_other_; }
  bool LineHasText(int line) const;
  void Record(std::int64_t end_position);

  format::ProgramFile* file_ = nullptr;
  SearchPhrase phrase_;
  SearchResults* results_ = nullptr;
  std::array<std::uint8_t, kBufferBytes> buffer_{};
  std::int64_t buffer_start_ = 0;  // document position of buffer_[0]
  std::size_t size_ = 0;           // bytes in the buffer
  std::size_t at_ = 0;             // next byte to scan
  std::int64_t document_length_ = 0;
  format::FileError failure_ = format::FileError::kOk;

  Part part_ = Part::kTitle;
  bool fast_ = false;
  bool skip_next_ = false;    // the byte after a line end goes unread
  bool end_pending_ = false;  // an end marker was read last
  int line_ = 0;
  int column_ = 0;               // stored bytes of the line so far
  bool column_known_ = false;    // false after the slow mode took up mid-line
  std::int64_t fast_start_ = 0;  // document position where the fast mode began
  // Where the fast mode last stopped at an event, on line starts_line_,
  // while the starts of the lines before are still to find; 0: none.
  std::int64_t starts_pending_ = 0;
  int starts_line_ = 0;
  std::int64_t heading_ = 0;
  format::HeadingLineReader heading_line_;
  std::int64_t text_start_ = 0;  // document position of the topic's first text byte
  FixedText<format::kMaxLineLength> name_;
  std::array<std::int64_t, kLineStarts> line_starts_{};  // by line number, the last 64
  std::int64_t counted_heading_ = 0;
  std::uint8_t key_ = 0, key_other_ = 0;      // the key byte in both cases
  std::uint8_t next_ = 0, next_other_ = 0;    // for a wider key, the byte after it
  std::uint8_t third_ = 0, third_other_ = 0;  // and for the widest, the one after that
  bool common_key_ = false;                   // the key byte stands in most blocks
  bool direct_ = false;
  TextMatcher matcher_;
  std::uint64_t carry_ = 0;      // a line end stood last in the block before
  std::int64_t slow_until_ = 0;  // the slow scan goes at least this far
  bool tail_ = false;            // the document's last bytes: no fast scan
  bool key_chosen_ = false;
  // What is kept: matches from this number and this heading on; with
  // keep_one_, the first such ends the scan (done_).
  std::int64_t keep_index_ = 0;
  std::int64_t keep_heading_ = 0;
  bool keep_one_ = false;
  bool done_ = false;
};

}  // namespace help
