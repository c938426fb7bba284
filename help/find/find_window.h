// Finding text: the find window (ALT-F or "/"), the search of the whole
// document with its progress, the list of matches, opening a match with
// every match of the search marked in its topic, and stepping from match
// to match (ALT-N, ALT-R) or back to the list (ALT-L).
//
// The main loop owns one FindState and calls in here from one branch per
// key; a command that is to show another topic says so (kOpen) and leaves
// the topic's name and heading in the state for the main loop's next load.
#pragma once

#include <array>
#include <cstdint>

#include "help/find/text_scan.h"
#include "help/state/view_state.h"
#include "help/windows/line_editor.h"
#include "help/windows/list_window.h"

namespace help {

// Matches of the search marked in the topic on show, at most.
inline constexpr int kMaxTopicMarks = 2000;

enum class FindResult {
  kStay,   // the page is as it was (or scrolled to a match in it)
  kOpen,   // show open_name at open_heading: a match in another topic
  kFind,   // "/" or ALT-F in the list: the find window, from the page
  kGoTo,   // ALT-G in the list: the go-to window, from the page
  kExit,   // ALT-X: the viewer is to end as from the page
  kEnded,  // no more input can come
};

enum class FindNotice { kNone, kWrappedToStart, kWrappedToEnd, kOnlyMatch };

// Every member starts at zero, so the main loop's one FindState lies in
// zeroed static storage and costs no page until a search fills it.
struct FindState {
  SearchPhrase phrase;  // of the last search run
  bool searched = false;
  SearchResults results;
  DocumentScan scan;  // the search's, then each seek's past the kept matches
  SearchResults seek;
  bool visited = false;  // a match of the search has been opened: `visit`
  TextMatch visit;
  std::int64_t visit_index = 0;  // its number among all matches, 0-based

  // A match to show, for the main loop's next load.
  bool open_pending = false;
  Name open_name;
  std::int64_t open_heading = 0;

  // The marks in the topic on show; with marks_on, the topic is the one
  // opened from a match, whose heading is shown_heading.
  bool marks_on = false;
  std::array<TopicMark, kMaxTopicMarks> marks{};
  int mark_count = 0;
  std::int64_t shown_heading = 0;
  FindNotice notice = FindNotice::kNone;

  // Texts the windows show, built here; a row is built while drawing.
  int name_width = 0;  // of the list's name column
  FixedText<kListWidth> title;
  FixedText<kListWidth> note;
  mutable FixedText<kListWidth> row;
};

// Forgets the last search and its marks, for a main loop that starts
// afresh; the earlier lines typed stay for Up and Down.
void ForgetSearch(FindState& find);

// The cells of the find window's line.
inline constexpr int kFindLineWidth = kListWidth - 2;

// ALT-F and "/": asks for the text on `line`, marks it in the topic on
// show as it is typed (the page moving to the first match below it; ESC
// puts it back), searches the whole document on ENTER (on an empty line,
// the last phrase again) and lists the matches. When nothing is found it
// says so, naming the phrase, and goes back to the line.
FindResult FindText(ViewState& state, FindState& find, LineEditor& line);

// ALT-L: the list of the last search again, at the match last opened.
// Says so when there has been no search.
FindResult ShowMatchList(ViewState& state, FindState& find);

// ALT-N (step +1) and ALT-R (step -1): the next or the previous match of
// the last search, round the end, every one counted in document order.
// From the match last opened while its topic is on show; from another
// topic, the first match after its start or the last before it. Says so
// when there has been no search.
FindResult StepMatch(ViewState& state, FindState& find, int step);

// After each load: when it showed the match asked for, brings the match's
// line into the text area and marks the search's matches; after any other
// load, the marks go.
void ShowLoadedMatch(ViewState& state, FindState& find);

// Draws the marks over the text area's rows and, while there are marks,
// "match 3 of 37" on the topic window's bottom border.
void DrawMatchMarks(const ViewState& state, const FindState& find);

}  // namespace help
