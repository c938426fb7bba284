// Finding text. The find window and the results are list windows: the
// find window has the line and no rows, its note telling the case rule;
// the results have rows and no line. The page under them is drawn again
// when they go, so the page is left as it was.
//
// A long search draws a bar in the loader's look on the line's row and
// reads the keyboard between buffers, so ESC stops it with the matches
// found so far.
#include "help/find/find_window.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "console/rounding.h"
#include "help/page/page_renderer.h"
#include "help/state/screen_layout.h"
#include "help/state/texts.h"
#include "help/windows/input_wait.h"
#include "help/windows/message_windows.h"

namespace help {
namespace {

// Documents shorter than this are searched at once, with no bar and no
// stop.
constexpr std::int64_t kBarDocumentBytes = 16 << 20;
// Every byte the line takes is the phrase.
static_assert(kMaxPhrase >= static_cast<int>(LineEditor::kCapacity));
template <std::size_t N>
void Format(FixedText<N>& text, const char* format, auto... values) {
  char bytes[N + 1];
  const int length = std::snprintf(bytes, sizeof bytes, format, values...);
  text.Assign({bytes, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(N)))});
}

// Room for a count with its separators.
constexpr int kCountBytes = 32;

// `count` with a comma between each three digits: "7,774,775".
void FormatCount(char (&text)[kCountBytes], std::int64_t count) {
  char digits[kCountBytes];
  const int length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(count));
  int at = 0;
  for (int i = 0; i < length; ++i) {
    if (i > 0 && (length - i) % 3 == 0 && digits[i - 1] != '-') text[at++] = ',';
    text[at++] = digits[i];
  }
  text[at] = '\0';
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

// The page as it was, its scroll bar, buttons and links too, with the
// marks of the topic on show.
void RedrawPage(ViewState& state, const FindState& find) {
  RedrawTopic(state);
  DrawFurniture(state);
  DrawMatchMarks(state, find);
}

// The name column's width: the longest name kept, so that names that
// differ late look different, within room for the line and the text.
constexpr int kMinNameWidth = 8, kMaxNameWidth = kListWidth - 30;
// Bytes a name too long for its column keeps of its end.
constexpr int kNameTail = 6;

// `name` padded or cut to `width` cells: a long name keeps its start and
// its end, a "~" between.
void ColumnName(std::string_view name, int width, char* out) {
  const auto cells = static_cast<std::size_t>(width);
  std::size_t at = 0;
  if (name.size() <= cells) {
    std::copy_n(name.data(), name.size(), out);
    at = name.size();
  } else {
    const std::size_t head = cells - kNameTail - 1;
    std::copy_n(name.data(), head, out);
    out[head] = '~';
    std::copy_n(name.data() + name.size() - kNameTail, kNameTail, out + head + 1);
    at = cells;
  }
  std::fill(out + at, out + cells, ' ');
  out[cells] = '\0';
}

ListRow MatchRow(const void* items, int index) {
  const auto& find = *static_cast<const FindState*>(items);
  const TextMatch& match = find.results.kept[static_cast<std::size_t>(index)];
  char name[kMaxNameWidth + 1];
  ColumnName(match.topic.View(), find.name_width, name);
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
  find.name_width = kMinNameWidth;
  for (int i = 0; i < results.kept_count; ++i) {
    const auto size = static_cast<int>(results.kept[static_cast<std::size_t>(i)].topic.Size());
    find.name_width = std::clamp(size, find.name_width, kMaxNameWidth);
  }
  char matches[kCountBytes], topics[kCountBytes], kept[kCountBytes];
  FormatCount(matches, results.match_count);
  FormatCount(topics, results.topic_count);
  FormatCount(kept, results.kept_count);
  if (results.match_count == 1) {
    find.title.Assign(kOneMatchTitle);
  } else if (results.topic_count == 1) {
    Format(find.title, kMatchesInOneTopicTitle, matches);
  } else {
    Format(find.title, kMatchesTitle, matches, topics);
  }
  find.note.Clear();
  if (results.stopped) {
    find.note.Assign(kStoppedNote);
  } else if (results.match_count > results.kept_count) {
    Format(find.note, kFirstListedNote, kept);
  }
}

// Puts the visited match's line on the text area's fourth row, or as near
// as the topic's start and end let it.
void ScrollToMatch(ViewState& state, const FindState& find) {
  const int line = std::max(find.visit.place.line, 1);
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

// Sets the state to show the visited match. In the topic already on show
// the page only scrolls to it; otherwise the main loop is to load it.
FindResult OpenMatch(ViewState& state, FindState& find) {
  find.visited = true;
  const TextMatch& match = find.visit;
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

// Makes the first match numbered `index` or later, in a topic whose
// heading stands at `heading` or later, the visited one: from the kept
// list, or by a scan from the nearest start the search kept. False when
// no counted match is such.
bool FindMatch(ViewState& state, FindState& find, std::int64_t index, std::int64_t heading) {
  const SearchResults& results = find.results;
  for (int i = 0; i < results.kept_count; ++i) {
    const TextMatch& match = results.kept[static_cast<std::size_t>(i)];
    if (i < index || match.heading < heading) continue;
    find.visit = match;
    find.visit_index = i;
    return true;
  }
  if (results.kept_count == results.match_count) return false;
  ScanStart from;
  for (int i = 0; i < results.start_count; ++i) {
    const ScanStart& start = results.starts[static_cast<std::size_t>(i)];
    // A start in a topic before `heading` lies before the match sought,
    // whatever its number.
    if ((start.index <= index && start.heading <= heading) || start.heading < heading) from = start;
  }
  find.scan.Seek(state.DocumentFile, find.phrase, find.seek, from, index, heading);
  while (find.scan.Continue()) {
  }
  if (find.seek.kept_count == 0 || find.seek.first_kept >= results.match_count) return false;
  find.visit = find.seek.kept[0];
  find.visit_index = find.seek.first_kept;
  return true;
}

// Scans the whole document for the phrase, with a bar on the find
// window's line row for a long document; ESC stops it.
FindResult Search(ViewState& state, FindState& find) {
  find.scan.Begin(state.DocumentFile, find.phrase, find.results);
  const bool bar = find.scan.DocumentLength() > kBarDocumentBytes;
  const int bar_row = console::CursorRow() + 2;  // under the line and its rule
  int cells_shown = -1;
  while (find.scan.Continue()) {
    // A short document is searched at once: keys typed ahead wait for
    // what comes after.
    if (!bar) continue;
    const console::Key key = console::ReadKey();
    if (key.IsCharacter(console::kEscape) || key.IsExtended(console::kScanAltX)) {
      find.results.stopped = true;
      if (key.IsExtended(console::kScanAltX)) return FindResult::kExit;
      break;
    }
    const auto cells =
        static_cast<int>(console::RoundDown(static_cast<double>(find.scan.Scanned()) * kListWidth /
                                            static_cast<double>(find.scan.DocumentLength())));
    if (cells != cells_shown) {
      cells_shown = cells;
      console::Locate(bar_row, kListLeft + 2);
      console::SetColor(kFindProgressForeground, kListColor / 16);
      PrintRun(kFindProgressGlyph, cells);
    }
    console::FlushIfDue();
  }
  find.searched = true;
  find.visited = false;
  return FindResult::kStay;
}

// A message over the page until a key or a click; the page comes back.
FindResult ShowMessage(ViewState& state, FindState& find, std::string_view text) {
  RedrawPage(state, find);
  DrawWindow(state, kListLeft, kMessageTop, kListRight, kMessageBottom, kNotFoundColor, {});
  WindowPrintCentered(state, text);
  const FindResult result = WaitForKeyOrClick(state);
  if (result == FindResult::kStay) RedrawPage(state, find);
  return result;
}

// Says that the search found nothing, naming the phrase as typed.
FindResult NothingFound(ViewState& state, FindState& find, std::string_view typed) {
  FixedText<kListWidth> text;
  Format(text, find.results.stopped ? kNothingFoundYetFormat : kNothingFoundFormat,
         static_cast<int>(std::min<std::size_t>(typed.size(), kListWidth)), typed.data());
  return ShowMessage(state, find, text.View());
}

// ALT-X, or input gone: the window goes and the command ends with it.
bool LeavesTheViewer(ListEvent event, FindResult& result) {
  if (event != ListEvent::kExit && event != ListEvent::kEnded) return false;
  EndListWindow();
  result = event == ListEvent::kExit ? FindResult::kExit : FindResult::kEnded;
  return true;
}

// "/", ALT-F and ALT-G from inside a window: the window goes and the
// command runs as from the page.
bool StartsACommand(ViewState& state, FindState& find, const console::Key& key,
                    FindResult& result) {
  if (key.IsExtended(console::kScanAltF) || key.IsCharacter('/')) {
    result = FindResult::kFind;
  } else if (key.IsExtended(console::kScanAltG)) {
    result = FindResult::kGoTo;
  } else {
    return false;
  }
  EndListWindow();
  RedrawPage(state, find);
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
    if (event == ListEvent::kKey && StartsACommand(state, find, key, left)) return left;
    if (event == ListEvent::kChosen) {
      EndListWindow();
      find.visit = find.results.kept[static_cast<std::size_t>(list.selected)];
      find.visit_index = list.selected;
      return OpenMatch(state, find);
    }
    if (event == ListEvent::kClosed) {
      EndListWindow();
      RedrawPage(state, find);
      return FindResult::kStay;
    }
  }
}

// Whether a search has been run; says so when not.
bool HasSearched(ViewState& state, FindState& find, FindResult& result) {
  if (find.searched) return true;
  result = ShowMessage(state, find, kNoSearchYetText);
  return false;
}

// The document position of the topic on show's heading marker, or a byte
// after the end of the topic before it.
std::int64_t ShownHeading(const ViewState& state) {
  return state.TopicOffset - 3 - static_cast<std::int64_t>(state.CurrentTopic.Size());
}

}  // namespace

void ForgetSearch(FindState& find) {
  find.searched = false;
  find.results.kept_count = 0;
  find.results.match_count = 0;
  find.visited = false;
  find.open_pending = false;
  find.marks_on = false;
  find.mark_count = 0;
  find.notice = FindNotice::kNone;
}

// While the reader types: when no mark shows in the text area but one
// lies below it, the page moves to the first such, on the fourth row.
void ScrollToTypedMatch(ViewState& state, const FindState& find) {
  const int below = state.TopLine + kTextRows;
  for (int i = 0; i < find.mark_count; ++i) {
    const int line = find.marks[static_cast<std::size_t>(i)].start.line;
    if (line >= state.TopLine && line < below) return;
    if (line < below) continue;
    const int last_top = std::max(state.LineCount - (kTextRows - 1), 1);
    state.TopLine = std::clamp(line - kMatchContextLines, 1, last_top);
    return;
  }
}

FindResult FindText(ViewState& state, FindState& find, LineEditor& line) {
  find.notice = FindNotice::kNone;
  line.Clear();
  const int top_line = state.TopLine;  // where ESC puts the page back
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
          ScrollToTypedMatch(state, find);
        } else {
          RestoreMarks(state, find);
        }
        RedrawPage(state, find);
        draw();
        break;
      case ListEvent::kChosen: {
        // ENTER on an empty line runs the last search again.
        if (line.Text().empty() && line.Older() == LineEditor::Edit::kChanged) draw();
        if (typed.Empty()) break;
        find.phrase = typed;
        line.Remember();
        // A row under the line for the bar, so that the phrase stays in view.
        window.note = kSearchStopNote;
        window.rows = 1;
        DrawListWindow(state, window);
        const FindResult searched = Search(state, find);
        window.rows = 0;
        EndListWindow();
        RestoreMarks(state, find);
        if (searched != FindResult::kStay) return searched;
        if (find.results.match_count > 0) return ListMatches(state, find, 0);
        // Back to the line, the phrase kept for mending.
        const FindResult told = NothingFound(state, find, line.Text());
        if (told != FindResult::kStay) return told;
        draw();
        break;
      }
      case ListEvent::kClosed:
        EndListWindow();
        state.TopLine = top_line;
        RestoreMarks(state, find);
        RedrawPage(state, find);
        return FindResult::kStay;
      default:
        break;
    }
  }
}

FindResult ShowMatchList(ViewState& state, FindState& find) {
  FindResult result = FindResult::kStay;
  if (!HasSearched(state, find, result)) return result;
  if (find.results.kept_count == 0) {
    BeepRefusal();
    return FindResult::kStay;
  }
  const bool listed = find.visited && find.visit_index < find.results.kept_count;
  return ListMatches(state, find, listed ? static_cast<int>(find.visit_index) : 0);
}

FindResult StepMatch(ViewState& state, FindState& find, int step) {
  FindResult result = FindResult::kStay;
  if (!HasSearched(state, find, result)) return result;
  const std::int64_t count = find.results.match_count;
  if (count == 0) {
    BeepRefusal();
    return FindResult::kStay;
  }
  find.notice = FindNotice::kNone;
  std::int64_t next = find.visit_index + step;
  if (!find.visited || !find.marks_on || find.shown_heading != find.visit.heading) {
    // From the topic on show: the matches from its start on come next.
    const std::int64_t here =
        FindMatch(state, find, 0, ShownHeading(state)) ? find.visit_index : count;
    next = step > 0 ? here : here - 1;
  }
  if (count == 1) {
    find.notice = FindNotice::kOnlyMatch;
  } else if (next >= count) {
    find.notice = FindNotice::kWrappedToStart;
  } else if (next < 0) {
    find.notice = FindNotice::kWrappedToEnd;
  }
  if (next >= count) next = 0;
  if (next < 0) next = count - 1;
  if (!FindMatch(state, find, next, 0)) {
    BeepRefusal();
    return FindResult::kStay;
  }
  return OpenMatch(state, find);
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
    const bool visited = find.marks_on && find.visited &&
                         find.visit.place.line == mark.start.line &&
                         find.visit.place.column == mark.start.column;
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
        if (visited) {
          console::SetColor(kVisitedMatchForeground, kVisitedMatchBackground);
        } else {
          console::SetColor(kMatchForeground, kMatchBackground);
        }
        PrintRun(console::VideoPeek((row - 1) * console::kRowBytes + (shown - 1) * 2), 1);
      }
    }
  }
  if (!find.marks_on || !find.visited) return;
  const char* notice = "";
  const SearchResults& results = find.results;
  if (find.notice == FindNotice::kWrappedToStart) {
    notice = results.stopped ? kWrappedToFirstFoundText : kWrappedToStartText;
  }
  if (find.notice == FindNotice::kWrappedToEnd) {
    notice = results.stopped ? kWrappedToLastFoundText : kWrappedToEndText;
  }
  if (find.notice == FindNotice::kOnlyMatch) notice = kOnlyMatchText;
  char counter[kListWidth + 1];
  char visit[kCountBytes], all[kCountBytes];
  FormatCount(visit, find.visit_index + 1);
  FormatCount(all, results.match_count);
  const int length = std::snprintf(counter, sizeof counter, kMatchCounter, visit, all, notice);
  const int shown = std::clamp(length, 0, kListWidth);
  console::Locate(kMatchCounterRow, kMatchCounterRight - shown + 1);
  console::SetColor(kMatchCounterForeground, kMatchCounterBackground);
  console::PrintText({counter, static_cast<std::size_t>(shown)});
}

}  // namespace help
