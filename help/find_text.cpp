// Finding text. The find window and the results are list windows: the
// find window has the line and no rows, its note telling the case rule;
// the results have rows and no line. The page under them is drawn again
// when they go, so the page is left as it was.
//
// A long search draws a bar in the loader's look on the line's row and
// reads the keyboard between buffers, so ESC stops it with the matches
// found so far.
#include "help/find_text.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "console/rounding.h"
#include "help/input_wait.h"
#include "help/message_windows.h"
#include "help/page_renderer.h"
#include "help/screen_layout.h"
#include "help/texts.h"

namespace help {
namespace {

// Documents shorter than this are searched at once, with no bar.
constexpr std::int64_t kBarDocumentBytes = 16 << 20;
template <std::size_t N>
void Format(FixedText<N>& text, const char* format, auto... values) {
  char bytes[N + 1];
  const int length = std::snprintf(bytes, sizeof bytes, format, values...);
  text.Assign({bytes, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(N)))});
}

// Waits for a key or a click: kExit for ALT-X, kEnded when no input can
// come any more, else kStay.
FindResult WaitForKeyOrClick(ViewState& state) {
  console::Key key;
  if (!WaitForKeyOrButton(state, key)) return FindResult::kEnded;
  if (key.IsExtended(console::kScanAltX)) return FindResult::kExit;
  if (!key.Empty()) return FindResult::kStay;
  return WaitForRelease(state) ? FindResult::kStay : FindResult::kEnded;
}

// The 1-based screen column where stored column `column` of `line` shows,
// or 0 when it shows nowhere: highlight markers take no cell, and nothing
// shows after a rule or past the text area.
int ShownColumn(std::string_view line, int column) {
  int screen = kTextLeft - 1;
  for (int i = 0; i < column && i < static_cast<int>(line.size()); ++i) {
    const auto byte = static_cast<std::uint8_t>(line[static_cast<std::size_t>(i)]);
    if (byte == format::kRuleMarker) return 0;
    if (byte != format::kHighlightMarker) ++screen;
    if (i + 1 == column)
      return byte == format::kHighlightMarker || screen > kTextRight ? 0 : screen;
  }
  return 0;
}

// Reads the name of the heading whose marker stands at `heading`; false
// when no heading line stands there.
bool ReadHeadingName(ViewState& state, std::int64_t heading, Name& name) {
  format::HeadingLineReader reader;
  name.Clear();
  for (std::int64_t at = heading + 1; at - heading <= format::kMaxLineLength + 3; ++at) {
    std::uint8_t byte = 0;
    if (state.DocumentFile.ReadByte(format::kDocumentBase + at, byte) != format::FileError::kOk)
      return false;
    const format::HeadingLineReader::State read = reader.Next(byte);
    if (read == format::HeadingLineReader::State::kBroken) return false;
    if (read == format::HeadingLineReader::State::kDone) {
      name.Assign(Slice(name.View(), 0, static_cast<std::size_t>(reader.NameLength())));
      return true;
    }
    (void)name.Append(static_cast<char>(byte));
  }
  return false;
}

void MarkTopic(const ViewState& state, FindState& find, const SearchPhrase& phrase) {
  find.mark_count = FindInTopic(state, phrase, find.marks);
}

// The page as it was, with the marks of the topic on show.
void RedrawPage(ViewState& state, const FindState& find) {
  RedrawTopic(state);
  DrawMatchMarks(state, find);
}

ListRow MatchRow(const void* items, int index) {
  const auto& find = *static_cast<const FindState*>(items);
  const TextMatch& match = find.results.kept[static_cast<std::size_t>(index)];
  char name[kMatchNameBytes + 1];
  const std::size_t name_length = match.topic.Size();
  std::copy_n(match.topic.View().data(), name_length, name);
  name[name_length] = '\0';
  if (match.place.line == 0) {
    Format(find.row, kNameMatchRowFormat, name);
  } else {
    Format(find.row, kMatchRowFormat, name, match.place.line);
  }
  const std::size_t lead = find.row.Size();
  (void)find.row.Append(Slice(match.snippet.View(), 0,
                              find.row.Size() < kListWidth ? kListWidth - find.row.Size() : 0));
  const std::size_t begin = lead + static_cast<std::size_t>(match.mark);
  return {find.row.View(), std::min(begin, find.row.Size()),
          std::min(begin + static_cast<std::size_t>(match.mark_length), find.row.Size())};
}

void SetListTexts(FindState& find) {
  const SearchResults& results = find.results;
  if (results.match_count == 1) {
    find.title.Assign(kOneMatchTitle);
  } else if (results.topic_count == 1) {
    Format(find.title, kMatchesInOneTopicTitle, static_cast<long long>(results.match_count));
  } else {
    Format(find.title, kMatchesTitle, static_cast<long long>(results.match_count),
           static_cast<long long>(results.topic_count));
  }
  find.note.Clear();
  if (results.stopped) {
    find.note.Assign(kStoppedNote);
  } else if (results.match_count > results.kept_count) {
    Format(find.note, kFirstListedNote, results.kept_count);
  }
}

// Brings the current match's line into the text area, a few lines below
// its top when it has to move.
void ScrollToMatch(ViewState& state, const FindState& find) {
  const TextMatch& match = find.results.kept[static_cast<std::size_t>(find.current)];
  const int line = std::max(match.place.line, 1);
  if (line >= state.TopLine && line < state.TopLine + kTextRows) return;
  const int last_top = std::max(state.LineCount - (kTextRows - 1), 1);
  state.TopLine = std::clamp(line - kMatchContextLines, 1, last_top);
}

// The marks of the last search when its marks are on, else none.
void RestoreMarks(const ViewState& state, FindState& find) {
  if (find.marks_on) {
    MarkTopic(state, find, find.phrase);
  } else {
    find.mark_count = 0;
  }
}

// Sets the state to show kept match `index`. In the topic already on show
// the page only scrolls to it; otherwise the main loop is to load it.
FindResult OpenMatch(ViewState& state, FindState& find, int index) {
  find.current = index;
  find.opened = true;
  const TextMatch& match = find.results.kept[static_cast<std::size_t>(index)];
  if (find.marks_on && find.shown_heading == match.heading) {
    ScrollToMatch(state, find);
    RedrawPage(state, find);
    return FindResult::kStay;
  }
  if (!ReadHeadingName(state, match.heading, find.open_name)) {
    BeepRefusal();
    RedrawPage(state, find);
    return FindResult::kStay;
  }
  find.open_pending = true;
  find.open_heading = match.heading;
  return FindResult::kOpen;
}

// Scans the whole document for the phrase, with a bar on the find
// window's line row for a long document; ESC stops it.
FindResult Search(ViewState& state, FindState& find) {
  find.scan.Begin(state.DocumentFile, find.phrase, find.results);
  const bool bar = find.scan.DocumentLength() > kBarDocumentBytes;
  const int bar_row = console::CursorRow();
  int cells_shown = -1;
  while (find.scan.Continue()) {
    const console::Key key = console::ReadKey();
    if (key.IsCharacter(console::kEscape) || key.IsExtended(console::kScanAltX)) {
      find.results.stopped = true;
      if (key.IsExtended(console::kScanAltX)) return FindResult::kExit;
      break;
    }
    if (bar) {
      const auto cells = static_cast<int>(
          console::RoundDown(static_cast<double>(find.scan.Scanned()) * kListWidth /
                             static_cast<double>(find.scan.DocumentLength())));
      if (cells != cells_shown) {
        cells_shown = cells;
        console::Locate(bar_row, kListLeft + 2);
        console::SetColor(kFindProgressForeground, kListColor / 16);
        PrintRun(kFindProgressGlyph, cells);
      }
    }
    console::FlushIfDue();
  }
  find.searched = true;
  find.opened = false;
  return FindResult::kStay;
}

FindResult NothingFound(ViewState& state, FindState& find) {
  DrawWindow(state, kMessageLeft, kMessageTop, kMessageRight, kMessageBottom, kNotFoundColor, {});
  WindowPrintCentered(state, kNothingFoundText);
  const FindResult result = WaitForKeyOrClick(state);
  if (result == FindResult::kStay) RedrawPage(state, find);
  return result;
}

// ALT-X, or input gone: the window goes and the command ends with it.
bool LeavesTheViewer(ListEvent event, FindResult& result) {
  if (event != ListEvent::kExit && event != ListEvent::kEnded) return false;
  EndListWindow();
  result = event == ListEvent::kExit ? FindResult::kExit : FindResult::kEnded;
  return true;
}

FindResult ListMatches(ViewState& state, FindState& find, int selected) {
  SetListTexts(find);
  ListWindow list;
  list.title = find.title.View();
  list.note = find.note.View();
  list.items = &find;
  list.row = MatchRow;
  list.item_count = find.results.kept_count;
  list.rows = std::min(find.results.kept_count, kListMaxRows);
  SelectListItem(list, selected);
  DrawListWindow(state, list);
  for (;;) {
    console::Key key;
    const ListEvent event = TakeListInput(state, list, key);
    FindResult left = FindResult::kStay;
    if (LeavesTheViewer(event, left)) return left;
    if (event == ListEvent::kChosen) {
      EndListWindow();
      return OpenMatch(state, find, list.selected);
    }
    if (event == ListEvent::kClosed) {
      EndListWindow();
      RedrawPage(state, find);
      return FindResult::kStay;
    }
  }
}

}  // namespace

void ForgetSearch(FindState& find) {
  find.searched = false;
  find.results.kept_count = 0;
  find.results.match_count = 0;
  find.opened = false;
  find.open_pending = false;
  find.marks_on = false;
  find.mark_count = 0;
  find.notice = FindNotice::kNone;
}

FindResult FindText(ViewState& state, FindState& find, LineEditor& line) {
  find.notice = FindNotice::kNone;
  line.Clear();
  ListWindow window;
  window.title = kFindTitle;
  window.line = &line;
  window.rows = 0;
  SearchPhrase typed;
  const auto draw = [&] {
    typed.Set(line.Text());
    window.note = typed.IgnoresCase() ? kCaseIgnoredNote : kCaseExactNote;
    DrawListWindow(state, window);
  };
  draw();
  for (;;) {
    console::Key key;
    const ListEvent event = TakeListInput(state, window, key);
    FindResult left = FindResult::kStay;
    if (LeavesTheViewer(event, left)) return left;
    switch (event) {
      case ListEvent::kEdited:
        // The matches in the topic on show, as the reader types.
        if (typed.Set(line.Text())) {
          MarkTopic(state, find, typed);
        } else {
          RestoreMarks(state, find);
        }
        RedrawTopic(state);
        DrawMatchMarks(state, find);
        draw();
        break;
      case ListEvent::kChosen: {
        if (typed.Empty()) break;  // an empty line searches nothing
        find.phrase = typed;
        line.Remember();
        window.note = kSearchStopNote;
        DrawListWindow(state, window);
        const FindResult searched = Search(state, find);
        EndListWindow();
        RestoreMarks(state, find);
        if (searched != FindResult::kStay) return searched;
        if (find.results.match_count == 0) return NothingFound(state, find);
        return ListMatches(state, find, 0);
      }
      case ListEvent::kClosed:
        EndListWindow();
        RestoreMarks(state, find);
        RedrawPage(state, find);
        return FindResult::kStay;
      default:
        break;
    }
  }
}

FindResult ShowMatchList(ViewState& state, FindState& find) {
  if (!find.searched || find.results.kept_count == 0) {
    BeepRefusal();
    return FindResult::kStay;
  }
  return ListMatches(state, find, find.opened ? find.current : 0);
}

FindResult StepMatch(ViewState& state, FindState& find, int step) {
  const int kept = find.results.kept_count;
  if (!find.searched || kept == 0) {
    BeepRefusal();
    return FindResult::kStay;
  }
  find.notice = FindNotice::kNone;
  int next = !find.opened ? (step > 0 ? 0 : kept - 1) : find.current + step;
  if (find.results.match_count == 1) {
    find.notice = FindNotice::kOnlyMatch;
  } else if (next >= kept) {
    next = 0;
    find.notice = FindNotice::kWrappedToStart;
  } else if (next < 0) {
    next = kept - 1;
    find.notice = FindNotice::kWrappedToEnd;
  }
  return OpenMatch(state, find, std::clamp(next, 0, kept - 1));
}

void ShowLoadedMatch(ViewState& state, FindState& find) {
  if (!find.open_pending) {
    find.marks_on = false;
    find.mark_count = 0;
    find.notice = FindNotice::kNone;
    return;
  }
  find.shown_heading = find.open_heading;
  find.open_pending = false;
  find.marks_on = true;
  MarkTopic(state, find, find.phrase);
  const int top_line = state.TopLine;
  ScrollToMatch(state, find);
  if (state.TopLine != top_line) RedrawTopic(state);
}

void DrawMatchMarks(const ViewState& state, const FindState& find) {
  if (find.mark_count == 0) return;
  const int last_line = std::min(state.TopLine + kTextRows - 1, state.LineCount);
  for (int i = 0; i < find.mark_count; ++i) {
    const TopicMark& mark = find.marks[static_cast<std::size_t>(i)];
    const int first = std::max(mark.start.line, state.TopLine);
    const int last = std::min(mark.end.line, last_line);
    for (int line = first; line <= last; ++line) {
      const std::string_view text = state.TopicLines.Line(line);
      const int from = line == mark.start.line ? mark.start.column : 1;
      const int to = line == mark.end.line ? mark.end.column : static_cast<int>(text.size());
      const int row = line + kTextTop - state.TopLine;
      for (int column = from; column <= to; ++column) {
        const int shown = ShownColumn(text, column);
        if (shown == 0) continue;
        console::Locate(row, shown);
        console::SetColor(kMatchForeground, kMatchBackground);
        PrintRun(console::VideoPeek((row - 1) * console::kRowBytes + (shown - 1) * 2), 1);
      }
    }
  }
  if (!find.marks_on || !find.opened) return;
  const char* notice = "";
  const SearchResults& results = find.results;
  const bool all_listed = !results.stopped && results.match_count == results.kept_count;
  if (find.notice == FindNotice::kWrappedToStart) {
    notice = all_listed ? kWrappedToStartText : kWrappedToFirstListedText;
  }
  if (find.notice == FindNotice::kWrappedToEnd) {
    notice = all_listed ? kWrappedToEndText : kWrappedToLastListedText;
  }
  if (find.notice == FindNotice::kOnlyMatch) notice = kOnlyMatchText;
  char counter[kListWidth + 1];
  const int length = std::snprintf(counter, sizeof counter, kMatchCounter, find.current + 1,
                                   static_cast<long long>(results.match_count), notice);
  const int shown = std::clamp(length, 0, kListWidth);
  console::Locate(kMatchCounterRow, kMatchCounterRight - shown + 1);
  console::SetColor(kMatchCounterForeground, kMatchCounterBackground);
  console::PrintText({counter, static_cast<std::size_t>(shown)});
}

}  // namespace help
