// The main loop: an outer pass per topic shown (push it onto the history,
// load it, draw its first page) and an inner pass per user event (draw the
// scroll bar, the buttons and the links, wait for a key or a mouse button,
// act on it). An action that shows another topic only sets CurrentTopic
// and ReloadPending; the outer pass does the rest.
//
// The waits block in the console between tries, so a viewer at rest costs
// nothing, and take nothing they do not act on: a key pressed while a
// button is held stays for the next pass.
#include "help/main_loop.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "console/rounding.h"
#include "help/find/find_window.h"
#include "help/find/goto_window.h"
#include "help/page/page_renderer.h"
#include "help/page/printing.h"
#include "help/page/topic_loader.h"
#include "help/state/screen_layout.h"
#include "help/windows/input_wait.h"
#include "help/windows/message_windows.h"
#include "mouse/mouse.h"

namespace help {
namespace {

constexpr int kExitStatus = 0;
constexpr int kEndedStatus = 1;

// HistoryStack holds entries 0 to kHistoryTop; entry 0 stays for good.
constexpr int kHistoryTop = std::tuple_size_v<decltype(ViewState::HistoryStack)> - 1;

// Lines of the text area below its first: a page is the first line and these.
constexpr int kFurtherLines = kTextRows - 1;

// The complaint when there is nothing to go back to: two short tones, each
// followed by an idle moment so they sound as two.
constexpr int kNoBackHertz = 500;
constexpr float kNoBackTicks = 0.5f;
constexpr int kNoBackIdleMs = 100;

// The main loop's own state: the last key read and what the pass asks of
// the outer loop.
struct LoopState {
  console::Key KeyText;
  bool ReloadPending = false;
  // Set when the viewer is to end, to its exit status.
  int ending_status = -1;
  // The heading of the topic requested, when a scan found it; -1 when the
  // topic is to be searched for by name.
  std::int64_t known_heading = -1;
  FindState& find;
  LineEditor find_line{kFindLineWidth};
};

// The find commands' state is large (the scan's buffer, the matches kept),
// so it lives in zeroed static storage as the view state does, and a page
// of it is touched only when a search fills it.
constinit FindState find_state{};

void PushHistory(ViewState& state) {
  if (state.HistoryDepth < kHistoryTop) {
    ++state.HistoryDepth;
  } else {
    for (int entry = 1; entry < kHistoryTop; ++entry) {
      state.HistoryStack[static_cast<std::size_t>(entry)] =
          state.HistoryStack[static_cast<std::size_t>(entry + 1)];
    }
  }
  state.HistoryStack[static_cast<std::size_t>(state.HistoryDepth)] = state.CurrentTopic;
}

// Waits for a key or a pressed button; false when no input can come any
// more. A key and a button may both be seen. The right button asks for
// nothing while "HELP" is on show, so there it is waited through rather
// than taken: held down, it would otherwise run pass after pass at once.
bool WaitForInput(ViewState& state, LoopState& loop) {
  return WaitForKeyOrButton(state, loop.KeyText, !ShowingHelp(state));
}

void RequestTopic(ViewState& state, LoopState& loop, std::string_view name) {
  state.CurrentTopic.Assign(name);
  loop.ReloadPending = true;
}

void Exit(LoopState& loop) {
  console::SetColor(kExitForeground, kExitBackground);
  console::ClearScreen();
  loop.ending_status = kExitStatus;
}

// One step back. The next push stores the same name in the same entry
// again, hence the fall by two.
void Back(ViewState& state, LoopState& loop) {
  if (state.HistoryDepth > 0) {
    RequestTopic(state, loop,
                 state.HistoryStack[static_cast<std::size_t>(state.HistoryDepth - 1)].View());
    state.HistoryDepth -= 2;
    return;
  }
  for (int tone = 0; tone < 2; ++tone) {
    console::Beep(kNoBackHertz, kNoBackTicks);
    console::Pause(kNoBackIdleMs);
  }
}

void NextLink(ViewState& state) {
  if (state.LinkCount > 0) {
    HighlightLink(state, state.SelectedLink, LinkLook::kPlain);
    ++state.SelectedLink;
  }
  if (state.SelectedLink > state.LinkCount) {
    state.SelectedLink = 1;
    HighlightLink(state, state.SelectedLink, LinkLook::kSelected);
  }
}

void PreviousLink(ViewState& state) {
  HighlightLink(state, state.SelectedLink, LinkLook::kPlain);
  --state.SelectedLink;
  if (state.SelectedLink < 1) state.SelectedLink = state.LinkCount;
  HighlightLink(state, state.SelectedLink, LinkLook::kSelected);
}

// The first link drawn under the click; 0 when none.
int LinkAt(const ViewState& state, int row, int column) {
  for (int link = 1; link <= state.LinkCount; ++link) {
    const LinkCells cells = ShownLinkCells(state, link);
    if (cells.row != 0 && row == cells.row && column >= cells.column &&
        column < cells.column + cells.width) {
      return link;
    }
  }
  return 0;
}

bool At(const ViewState& state, int row, int column) {
  return state.MouseRow == row && state.MouseColumn == column;
}

// A left click, acted on at its release: a button, an arrow (as its key,
// for the scroll list), or a link.
void Click(ViewState& state, LoopState& loop) {
  if (!WaitForRelease(state)) {
    loop.ending_status = kEndedStatus;
    return;
  }
  HighlightLink(state, state.SelectedLink, LinkLook::kPlain);
  if (At(state, kButtonRow, kHelpButtonColumn) && !ShowingHelp(state)) {
    RequestTopic(state, loop, format::kHelpTopic);
    return;
  }
  if (At(state, kButtonRow, kBackButtonColumn) && state.HistoryDepth > 0) {
    Back(state, loop);
    return;
  }
  if (At(state, kButtonRow, kExitButtonColumn)) {
    Exit(loop);
    return;
  }
  if (At(state, kDownArrowRow, kScrollBarColumn)) {
    loop.KeyText = console::ExtendedKey(console::kScanDown);
    return;
  }
  if (At(state, kUpArrowRow, kScrollBarColumn)) {
    loop.KeyText = console::ExtendedKey(console::kScanUp);
    return;
  }
  if (const int link = LinkAt(state, state.MouseRow, state.MouseColumn); link != 0) {
    state.SelectedLink = link;
    RequestTopic(state, loop, state.LinkTable[static_cast<std::size_t>(link)].name.View());
  }
  HighlightLink(state, state.SelectedLink, LinkLook::kSelected);
}

// ALT-G: the go-to window; the topic chosen is shown from the heading the
// index found, so a name the name search would miss still shows its own.
void GoToTopic(ViewState& state, LoopState& loop) {
  const GotoChoice choice = RunGotoWindow(state);
  switch (choice.outcome) {
    case GotoChoice::Outcome::kChosen:
      RequestTopic(state, loop, choice.name);
      loop.known_heading = choice.heading;
      return;
    case GotoChoice::Outcome::kClosed:
      return;
    case GotoChoice::Outcome::kExit:
      Exit(loop);
      return;
    case GotoChoice::Outcome::kEnded:
      loop.ending_status = kEndedStatus;
      return;
  }
}

// What a find command asks of the loop. A search started from the list
// runs here in turn, so that searches one after another do not nest.
void ActOnFind(ViewState& state, LoopState& loop, FindResult result) {
  while (result == FindResult::kFind) result = FindText(state, loop.find, loop.find_line);
  switch (result) {
    case FindResult::kOpen:
      RequestTopic(state, loop, loop.find.open_name.View());
      loop.known_heading = loop.find.open_heading;
      break;
    case FindResult::kFind:
      break;
    case FindResult::kGoTo:
      GoToTopic(state, loop);
      break;
    case FindResult::kExit:
      Exit(loop);
      break;
    case FindResult::kEnded:
      loop.ending_status = kEndedStatus;
      break;
    case FindResult::kStay:
      break;
  }
}

// The first entry that matches the input acts; the rest are skipped.
void Dispatch(ViewState& state, LoopState& loop) {
  const console::Key& key = loop.KeyText;
  if (key.IsCharacter(console::kTab)) {
    NextLink(state);
  } else if (key.IsExtended(console::kScanAltP)) {
    PrintTopic(state);
  } else if (key.IsExtended(console::kScanShiftTab)) {
    PreviousLink(state);
  } else if (key.IsCharacter('?') || (state.RightButton != 0 && !ShowingHelp(state))) {
    RequestTopic(state, loop, format::kHelpTopic);
  } else if (key.IsExtended(console::kScanAltX)) {
    Exit(loop);
  } else if (key.IsCharacter(console::kEnter) && state.SelectedLink >= 1) {
    RequestTopic(state, loop,
                 state.LinkTable[static_cast<std::size_t>(state.SelectedLink)].name.View());
  } else if (key.IsCharacter(console::kBackspace)) {
    Back(state, loop);
  } else if (key.IsExtended(console::kScanAltG)) {
    GoToTopic(state, loop);
  } else if (key.IsExtended(console::kScanAltF) || key.IsCharacter('/')) {
    ActOnFind(state, loop, FindText(state, loop.find, loop.find_line));
  } else if (key.IsExtended(console::kScanAltN)) {
    ActOnFind(state, loop, StepMatch(state, loop.find, +1));
  } else if (key.IsExtended(console::kScanAltR)) {
    ActOnFind(state, loop, StepMatch(state, loop.find, -1));
  } else if (key.IsExtended(console::kScanAltL)) {
    ActOnFind(state, loop, ShowMatchList(state, loop.find));
  } else if (state.LeftButton != 0) {
    Click(state, loop);
  }
}

void ClearRow(int row) {
  console::Locate(row, kTextLeft);
  PrintRun(' ', kTextWidth);
}

void ClearTextArea() {
  mouse::HideMouse();
  console::SetColor(kHighlightForeground, kTextBackground);
  for (int row = kTextTop; row <= kTextBottom; ++row) ClearRow(row);
}

void LineDown(ViewState& state) {
  mouse::HideMouse();
  ScrollWindow(kTextTop + 1, kTextBottom, -1);
  console::SetColor(kHighlightForeground, kTextBackground);
  ClearRow(kTextBottom);
  ++state.TopLine;
  DrawPage(state, state.TopLine + kFurtherLines, 0, kTextRows);
}

void LineUp(ViewState& state) {
  mouse::HideMouse();
  ScrollWindow(kTextTop, kTextBottom - 1, +1);
  console::SetColor(kHighlightForeground, kTextBackground);
  ClearRow(kTextTop);
  --state.TopLine;
  DrawPage(state, state.TopLine, 0, 1);
}

// A page on, but no further than the page that ends with the last line,
// and never above line 1 for a short topic.
void PageDown(ViewState& state) {
  const int last_page_top = state.LineCount - kFurtherLines;
  state.TopLine = std::max(std::min(state.TopLine + kFurtherLines, last_page_top), 1);
  ClearTextArea();
  DrawPage(state, state.TopLine, kFurtherLines, 1);
}

void PageUp(ViewState& state) {
  state.TopLine = std::max(state.TopLine - kFurtherLines, 1);
  ClearTextArea();
  DrawPage(state, state.TopLine, kFurtherLines, 1);
}

// Tested on KeyText whatever the dispatch did: a click on an arrow has
// put the arrow's key there.
void Scroll(ViewState& state, const console::Key& key) {
  if (key.IsExtended(console::kScanDown) && state.TopLine + kFurtherLines < state.LineCount) {
    LineDown(state);
  } else if (key.IsExtended(console::kScanPageDown)) {
    PageDown(state);
  } else if (key.IsExtended(console::kScanPageUp)) {
    PageUp(state);
  } else if (key.IsExtended(console::kScanUp) && state.TopLine > 1) {
    LineUp(state);
  }
}

// One user event: the furniture, the wait, the action.
void RunEvent(ViewState& state, LoopState& loop) {
  DrawFurniture(state);
  DrawMatchMarks(state, loop.find);
  if (!WaitForInput(state, loop)) {
    loop.ending_status = kEndedStatus;
    return;
  }
  Dispatch(state, loop);
  if (loop.ending_status >= 0) return;
  Scroll(state, loop.KeyText);
}

}  // namespace

int MainLoop(ViewState& state) {
  console::Locate(console::kKeep, console::kKeep, 1, kViewerCursorStart, kViewerCursorStop);
  state.HistoryDepth = -1;
  state.CurrentTopic = state.StartTopic;
  LoopState loop{.KeyText = {},
                 .ReloadPending = false,
                 .ending_status = -1,
                 .known_heading = -1,
                 .find = find_state,
                 .find_line = LineEditor(kFindLineWidth)};
  ForgetSearch(loop.find);
  for (;;) {
    loop.ReloadPending = false;
    PushHistory(state);
    if (loop.known_heading >= 0) {
      LoadTopicAt(state, state.CurrentTopic.View(), loop.known_heading);
      loop.known_heading = -1;
    } else if (!LoadTopic(state, state.CurrentTopic)) {
      return kEndedStatus;
    }
    DrawPage(state, 1, kFurtherLines, 1);
    state.TopLine = 1;
    ShowLoadedMatch(state, loop.find);
    while (!loop.ReloadPending) {
      RunEvent(state, loop);
      if (loop.ending_status >= 0) return loop.ending_status;
    }
  }
}

}  // namespace help
