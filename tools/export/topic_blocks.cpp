// The reading of a topic's lines as blocks, one line at a time: each line
// is told apart by its first cells and its look, then joined to the block
// open before it or begins one of its own.
#include "tools/export/topic_blocks.h"

#include "format/look.h"

namespace tools {
namespace {

constexpr std::uint8_t kBullet = 7;    // •
constexpr std::uint8_t kPointer = 16;  // ►
// A list marker may stand this far in.
constexpr std::size_t kDeepestMarker = 3;
constexpr std::uint8_t kDoubleRule = 205;  // ═
// A longer line is prose, whatever its look.
constexpr std::size_t kLongestHeading = 60;

// What a line is, by itself.
enum class LineKind { kBlank, kText, kItem, kOrderedItem, kPreformatted, kRule, kExample };

struct LineInfo {
  LineKind kind = LineKind::kText;
  std::size_t begin = 0;  // the first cell of its text (past a list marker)
  std::size_t end = 0;    // past its last
  bool all_highlighted = false;
  bool indented = false;  // preformatted for its indent alone
};

bool IsBoxDrawing(std::uint8_t byte) { return byte >= 0xB0 && byte <= 0xDF; }
bool IsDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// A line of rule glyphs or of =, at least three.
bool IsRule(std::span<const ViewCell> cells, std::size_t begin) {
  if (cells.size() - begin < 3) return false;
  const std::uint8_t first = cells[begin].byte;
  if (first != format::kRuleGlyph && first != kDoubleRule && first != '=') return false;
  for (std::size_t at = begin; at < cells.size(); ++at) {
    if (cells[at].byte != first) return false;
  }
  return true;
}

// Whether a line ends as a sentence or a clause does: no heading does.
bool EndsSentence(std::span<const ViewCell> cells) {
  if (cells.empty()) return false;
  const std::uint8_t last = cells.back().byte;
  return last == '.' || last == ':' || last == ',' || last == ';';
}

LineInfo Classify(std::span<const ViewCell> cells) {
  LineInfo info;
  info.end = cells.size();
  std::size_t begin = 0;
  while (begin < cells.size() && cells[begin].byte == ' ') ++begin;
  if (begin == cells.size()) {
    info.kind = LineKind::kBlank;
    return info;
  }
  info.begin = begin;
  if (IsRule(cells, begin)) {
    info.kind = LineKind::kRule;
    return info;
  }
  bool highlighted = true;
  std::size_t blanks = 0;
  for (std::size_t at = begin; at < cells.size(); ++at) {
    const ViewCell& cell = cells[at];
    if (IsBoxDrawing(cell.byte)) info.kind = LineKind::kPreformatted;
    blanks = cell.byte == ' ' ? blanks + 1 : 0;
    if (blanks == 3) info.kind = LineKind::kPreformatted;
    if (cell.byte != ' ' && (!cell.highlight || cell.link >= 0)) highlighted = false;
  }
  info.all_highlighted = highlighted;
  if (info.kind == LineKind::kPreformatted) return info;
  // A marker and a blank, then text.
  const auto marker_ends = [&](std::size_t at) {
    return at + 1 < cells.size() && cells[at].byte == ' ' && cells[at + 1].byte != ' ';
  };
  const std::uint8_t lead = cells[begin].byte;
  const bool marker =
      lead == '-' || lead == '*' || lead == '+' || lead == kBullet || lead == kPointer;
  if (begin <= kDeepestMarker && marker && !cells[begin].highlight && marker_ends(begin + 1)) {
    info.kind = LineKind::kItem;
    info.begin = begin + 2;
    return info;
  }
  std::size_t digits = begin;
  while (digits < cells.size() && digits - begin < 3 && IsDigit(cells[digits].byte)) ++digits;
  if (begin <= kDeepestMarker && digits > begin && digits < cells.size() &&
      (cells[digits].byte == '.' || cells[digits].byte == ')') && marker_ends(digits + 1)) {
    info.kind = LineKind::kOrderedItem;
    info.begin = digits + 2;
    return info;
  }
  if (begin > 0) {
    info.kind = LineKind::kPreformatted;
    info.indented = true;
  }
  return info;
}

}  // namespace

std::vector<TopicBlock> TopicBlocks(const TopicView& view, std::span<const LineMark> marks) {
  const std::size_t count = view.LineCount();
  std::vector<LineInfo> lines(count);
  std::size_t shown = count;  // the navigation lines' first, or the end
  for (std::size_t line = 0; line < count; ++line) lines[line] = Classify(view.Line(line));
  std::vector<bool> begins_example(count, false);
  for (const LineMark& mark : marks) {
    if (mark.line >= count) continue;
    if (mark.kind == LineMark::Kind::kNavigation) {
      shown = std::min<std::size_t>(shown, mark.line);
      continue;
    }
    lines[mark.line].kind = LineKind::kExample;
    lines[mark.line].begin = 0;
    lines[mark.line].end = view.Line(mark.line).size();
    begins_example[mark.line] = mark.kind == LineMark::Kind::kExampleBegins;
  }

  std::vector<TopicBlock> blocks;
  const auto begin_block = [&](TopicBlock::Kind kind) -> TopicBlock& {
    blocks.push_back({kind, {{}}});
    return blocks.back();
  };
  const auto is_blank_or_end = [&](std::size_t line) {
    return line >= shown || lines[line].kind == LineKind::kBlank;
  };
  // The kind of the block the last line went to, open for the next one.
  enum class Open { kNone, kParagraph, kList, kPreformatted, kExample };
  Open open = Open::kNone;
  bool blank_in_list = false;  // a blank has followed the list's last item
  // The rule that makes line `line` a heading: right under it, or under
  // the blank under it, the line standing apart above; 0 when none does.
  const auto heading_rule = [&](std::size_t line) -> std::size_t {
    const LineInfo& info = lines[line];
    const bool text = info.kind == LineKind::kText || info.indented;
    if (!text || info.end - info.begin > kLongestHeading || EndsSentence(view.Line(line))) return 0;
    if (line > 0 && !is_blank_or_end(line - 1) && lines[line - 1].kind != LineKind::kRule) return 0;
    if (line + 1 < shown && lines[line + 1].kind == LineKind::kRule) return line + 1;
    if (line + 2 < shown && lines[line + 1].kind == LineKind::kBlank &&
        lines[line + 2].kind == LineKind::kRule) {
      return line + 2;
    }
    return 0;
  };
  for (std::size_t line = 0; line < shown; ++line) {
    const LineInfo& info = lines[line];
    if (const std::size_t rule = heading_rule(line);
        rule != 0 && (open != Open::kList || blank_in_list)) {
      // A rule above it too frames it: the heading stands for both.
      if (line > 0 && lines[line - 1].kind == LineKind::kRule && !blocks.empty() &&
          blocks.back().kind == TopicBlock::Kind::kRule) {
        blocks.pop_back();
      }
      begin_block(TopicBlock::Kind::kHeading).items.back().push_back({line, info.begin, info.end});
      open = Open::kNone;
      line = rule;
      continue;
    }
    const LinePiece piece{line, info.begin, info.end};
    switch (info.kind) {
      case LineKind::kBlank:  // an example's own blanks are marked as its lines
        if (open == Open::kList) {
          blank_in_list = true;
        } else {
          open = Open::kNone;
        }
        continue;
      case LineKind::kExample:
        if (open != Open::kExample || begins_example[line]) begin_block(TopicBlock::Kind::kExample);
        open = Open::kExample;
        blocks.back().items.back().push_back(piece);
        continue;
      case LineKind::kRule:
        begin_block(TopicBlock::Kind::kRule);
        open = Open::kNone;
        continue;
      case LineKind::kItem:
      case LineKind::kOrderedItem: {
        const TopicBlock::Kind kind =
            info.kind == LineKind::kItem ? TopicBlock::Kind::kList : TopicBlock::Kind::kOrderedList;
        if (open == Open::kList && blocks.back().kind == kind) {
          blocks.back().items.emplace_back();
        } else {
          begin_block(kind);
        }
        blocks.back().items.back().push_back(piece);
        open = Open::kList;
        blank_in_list = false;
        continue;
      }
      case LineKind::kPreformatted:
        // An indented line right under an item goes on with it.
        if (open == Open::kList && !blank_in_list && view.Line(line)[0].byte == ' ') {
          blocks.back().items.back().push_back(piece);
          continue;
        }
        if (open != Open::kPreformatted) begin_block(TopicBlock::Kind::kPreformatted);
        open = Open::kPreformatted;
        blocks.back().items.back().push_back({line, 0, info.end});
        continue;
      case LineKind::kText:
        break;
    }
    if (open == Open::kList && !blank_in_list) {
      blocks.back().items.back().push_back(piece);
      continue;
    }
    // A heading too: a line highlighted whole, standing alone, or a
    // topic's first line standing alone that ends as no sentence does.
    const bool alone = (line == 0 || is_blank_or_end(line - 1)) && is_blank_or_end(line + 1);
    const bool lead = line == 0 && !EndsSentence(view.Line(line));
    if ((info.all_highlighted || lead) && alone && info.end - info.begin <= kLongestHeading) {
      begin_block(TopicBlock::Kind::kHeading).items.back().push_back(piece);
      open = Open::kNone;
      continue;
    }
    if (open != Open::kParagraph) begin_block(TopicBlock::Kind::kParagraph);
    open = Open::kParagraph;
    blocks.back().items.back().push_back(piece);
  }
  return blocks;
}

}  // namespace tools
