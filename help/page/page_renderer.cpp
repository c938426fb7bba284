// Page renderer: topic lines into the text area (rows 3-22, columns 4-75),
// the look of one link, and the move of text-area rows inside the video
// page.
//
// Drawing sets foregrounds only, on the blue its caller has set. In a line
// the highlight marker switches between text and highlight colour and the
// rule marker draws to column 75; nothing is drawn from column 76 on, a
// link's look included. The switch starts off on every line, but the
// colour carries over to the lines after it in the same call.
#include "help/page/page_renderer.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "console/rounding.h"
#include "help/state/screen_layout.h"
#include "help/windows/message_windows.h"
#include "mouse/mouse.h"

namespace help {
namespace {

// The text-area cells of one row in the video page: columns 4-75.
constexpr int kRowAreaOffset = (kTextLeft - 1) * 2;
constexpr int kRowAreaBytes = kTextWidth * 2;

constexpr char kHighlightCode = static_cast<char>(format::kHighlightMarker);
constexpr char kLineCodes[] = {kHighlightCode, static_cast<char>(format::kRuleMarker)};

// The part of `text` that fits in the text area when drawn from screen
// column `column`.
std::string_view CutAtTextEnd(std::string_view text, int column) {
  return Slice(text, 0, static_cast<std::size_t>(std::max(kTextEnd - column, 0)));
}

void DrawLine(std::string_view line) {
  console::Locate(console::kKeep, kTextLeft);
  bool highlight = false;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t code = std::min(line.find_first_of({kLineCodes, 2}, at), line.size());
    console::PrintText(CutAtTextEnd(Slice(line, at, code - at), console::CursorColumn()));
    if (code == line.size()) break;
    if (static_cast<std::uint8_t>(line[code]) == format::kHighlightMarker) {
      highlight = !highlight;
      console::SetColor(highlight ? kHighlightForeground : kTextForeground);
    } else {
      PrintRun(kRuleGlyph, kTextEnd - console::CursorColumn());
    }
    at = code + 1;
  }
  console::PrintLine({});
}

}  // namespace

void DrawPage(const ViewState& state, int first_line, int further_lines, int window_row) {
  console::SetColor(kTextForeground);
  const int last_line = std::min(first_line + further_lines, state.LineCount);
  console::Locate(window_row + kTextTop - 1);
  mouse::HideMouse();
  for (int line = first_line; line <= last_line; ++line) DrawLine(state.TopicLines.Line(line));
  mouse::ShowMouse();
}

LinkCells ShownLinkCells(const ViewState& state, int link) {
  LinkCells cells;
  if (link < 1 || link > format::kMaxTopicLinks) return cells;
  const LinkEntry& entry = state.LinkTable[static_cast<std::size_t>(link)];
  if (entry.line < state.TopLine || entry.line > state.TopLine + kTextRows - 1) return cells;
  const std::string_view before =
      Slice(state.TopicLines.Line(entry.line), 0, static_cast<std::size_t>(entry.column - 1));
  const std::string_view name = entry.name.View();
  const auto markers = [](std::string_view text) {
    return static_cast<int>(std::count(text.begin(), text.end(), kHighlightCode));
  };
  cells.row = entry.line + kTextTop - state.TopLine;
  cells.column = entry.column - markers(before) + kTextLeft - 1;
  cells.width = static_cast<int>(name.size()) - markers(name);
  return cells;
}

void HighlightLink(const ViewState& state, int link, LinkLook look) {
  mouse::HideMouse();
  const LinkCells cells = ShownLinkCells(state, link);
  if (cells.row == 0) return;
  console::Locate(cells.row, cells.column);
  console::SetColor(kLinkForeground,
                    look == LinkLook::kSelected ? kSelectedLinkBackground : kLinkBackground);
  // Cut as its line is: past the text area it would cover the scroll bar
  // and the shadow, and wrap onto the frame's next row, where no redraw
  // reaches.
  const std::string_view name = state.LinkTable[static_cast<std::size_t>(link)].name.View();
  std::size_t at = 0;
  while (at < name.size()) {
    const std::size_t code = std::min(name.find(kHighlightCode, at), name.size());
    console::PrintText(CutAtTextEnd(Slice(name, at, code - at), console::CursorColumn()));
    at = code + 1;
  }
  console::PrintLine({});
}

void ScrollWindow(int first_row, int last_row, int shift) {
  // Every source cell is read before any is written, so the rows may
  // overlap either way. The range is kept on the screen, so the buffer
  // always holds it.
  first_row = std::max(first_row, 1);
  last_row = std::min(last_row, console::kRows);
  std::array<std::uint8_t, static_cast<std::size_t>(console::kRows * kRowAreaBytes)> cells;
  for (int row = first_row; row <= last_row; ++row) {
    const int source = (row - 1) * console::kRowBytes + kRowAreaOffset;
    for (int i = 0; i < kRowAreaBytes; ++i) {
      cells[static_cast<std::size_t>((row - first_row) * kRowAreaBytes + i)] =
          console::VideoPeek(source + i);
    }
  }
  for (int row = first_row; row <= last_row; ++row) {
    const int target = (row + shift - 1) * console::kRowBytes + kRowAreaOffset;
    for (int i = 0; i < kRowAreaBytes; ++i) {
      console::VideoPoke(target + i,
                         cells[static_cast<std::size_t>((row - first_row) * kRowAreaBytes + i)]);
    }
  }
}

}  // namespace help

namespace help {

bool ShowingHelp(const ViewState& state) { return state.CurrentTopic == format::kHelpTopic; }

namespace {

// The thumb's row: the ratio is held in single precision, as the viewer
// always held it, and the row is then rounded to the nearest, ties to
// even. For 54 lines the single 1/34 lies a hair above the true value and
// puts the thumb on row 5, where the exact value would give row 4.
int ThumbRow(const ViewState& state) {
  int track_lines = state.LineCount - kTextRows;
  if (track_lines < 1) track_lines = 1;
  const float ratio = static_cast<float>(state.TopLine - 1) / static_cast<float>(track_lines);
  return static_cast<int>(console::RoundNearestEven(
      static_cast<double>(ratio) * (kTrackBottom - kTrackTop) + kTrackTop));
}

void DrawGlyph(int row, int column, std::uint8_t glyph) {
  console::Locate(row, column);
  PrintRun(glyph, 1);
}

void DrawScrollBar(const ViewState& state) {
  console::SetColor(kTextForeground, kTextBackground);
  for (int row = kTrackTop; row <= kTrackBottom; ++row) {
    DrawGlyph(row, kScrollBarColumn, kTrackGlyph);
  }
  DrawGlyph(ThumbRow(state), kScrollBarColumn, kThumbGlyph);
  console::SetColor(kArrowForeground, kArrowBackground);
  DrawGlyph(kUpArrowRow, kScrollBarColumn, kUpArrowGlyph);
  DrawGlyph(kDownArrowRow, kScrollBarColumn, kDownArrowGlyph);
}

void DrawButtons(const ViewState& state) {
  console::SetColor(kTextForeground, kTextBackground);
  DrawGlyph(kButtonRow, kBackButtonColumn, state.HistoryDepth > 0 ? kBackGlyph : kNoBackGlyph);
  // On "HELP" itself the border stays where the button would be.
  if (!ShowingHelp(state)) DrawGlyph(kButtonRow, kHelpButtonColumn, kHelpButtonGlyph);
  DrawGlyph(kButtonRow, kExitButtonColumn, kExitButtonGlyph);
}

// Every link plain, then the selected one in its selected look.
void DrawLinks(const ViewState& state) {
  for (int link = 1; link <= state.LinkCount; ++link) HighlightLink(state, link, LinkLook::kPlain);
  HighlightLink(state, state.SelectedLink, LinkLook::kSelected);
}

}  // namespace

void DrawFurniture(ViewState& state) {
  DrawScrollBar(state);
  DrawButtons(state);
  DrawLinks(state);
}

void RedrawTopic(ViewState& state) {
  DrawWindow(state, kTopicWindowLeft, kTopicWindowTop, kTopicWindowRight, kTopicWindowBottom,
             kTopicWindowColor, state.CurrentTopic.View());
  console::Locate(kTextTop, kTextLeft);
  console::SetColor(kTextForeground, kTextBackground);
  DrawPage(state, state.TopLine, kTextRows - 1, 1);
}

}  // namespace help
