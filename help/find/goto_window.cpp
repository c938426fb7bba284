// The go-to window: the topic index shown in a list window under an
// editable line. Both are kept for the run, the index with the room its
// names took; it is built afresh at each opening, so it always matches the
// document. Up and Down move the list here, so the line's history is not
// used.
#include "help/find/goto_window.h"

#include <cstdio>

#include "console/console.h"
#include "help/find/topic_index.h"
#include "help/page/page_renderer.h"
#include "help/state/screen_layout.h"
#include "help/state/texts.h"
#include "help/windows/list_window.h"

namespace help {
namespace {

struct GotoWindow {
  TopicIndex index;
  LineEditor line{kListWidth};
  std::array<char, kListWidth + 1> title{};
  std::array<char, kListWidth + 1> note{};
};

GotoWindow& TheWindow() {
  // One for the run: its names' room is taken as they are found and kept.
  static GotoWindow window;
  return window;
}

ListRow IndexRow(const void* items, int match) {
  const auto& index = *static_cast<const TopicIndex*>(items);
  const TopicIndex::Span span = index.SpanOf(match);
  return {index.Name(index.Match(match)), span.at, span.at + span.length};
}

// The list after the line changed: the matches, the first of them
// selected, the title's count.
void Refilter(GotoWindow& goto_window, ListWindow& window) {
  goto_window.index.Filter(goto_window.line.Text());
  window.item_count = goto_window.index.MatchCount();
  window.first_shown = 0;
  SelectListItem(window, 0);
  const int written = std::snprintf(goto_window.title.data(), goto_window.title.size(),
                                    kGotoTitleFormat, window.item_count, goto_window.index.Kept());
  window.title = {goto_window.title.data(),
                  static_cast<std::size_t>(std::max(0, std::min(written, kListWidth)))};
}

void Complete(ViewState& state, GotoWindow& goto_window, ListWindow& window) {
  const std::string_view completion = goto_window.index.Completion();
  if (completion.empty()) {
    BeepRefusal();
    return;
  }
  goto_window.line.Assign(completion);
  Refilter(goto_window, window);
  DrawListWindow(state, window);
}

}  // namespace

GotoChoice RunGotoWindow(ViewState& state) {
  GotoWindow& goto_window = TheWindow();
  goto_window.line.Clear();
  ListWindow window;
  window.line = &goto_window.line;
  window.items = &goto_window.index;
  window.row = IndexRow;

  // A large document, or one not yet in the page cache, takes a while to
  // read: the window shows at once (a pause of 0 sends the screen).
  window.title = kGotoTitle;
  window.note = kGotoReadingNote;
  DrawListWindow(state, window);
  console::Pause(0);
  const format::FileError read = goto_window.index.Build(state.DocumentFile);
  if (read != format::FileError::kOk) RecordError(state, ErrorNumberFor(read));

  window.note = {};
  if (goto_window.index.Kept() < goto_window.index.Found()) {
    const int written =
        std::snprintf(goto_window.note.data(), goto_window.note.size(), kGotoBoundFormat,
                      goto_window.index.Kept(), static_cast<long long>(goto_window.index.Found()));
    window.note = {goto_window.note.data(),
                   static_cast<std::size_t>(std::max(0, std::min(written, kListWidth)))};
  }
  Refilter(goto_window, window);
  DrawListWindow(state, window);

  GotoChoice choice;
  for (;;) {
    console::Key key;
    switch (TakeListInput(state, window, key)) {
      case ListEvent::kEdited:
        Refilter(goto_window, window);
        DrawListWindow(state, window);
        continue;
      case ListEvent::kKey:
        if (key.IsCharacter(console::kTab)) Complete(state, goto_window, window);
        continue;
      case ListEvent::kChosen:
        if (window.item_count == 0) {
          BeepRefusal();
          continue;
        }
        choice.outcome = GotoChoice::Outcome::kChosen;
        choice.name = goto_window.index.Name(goto_window.index.Match(window.selected));
        choice.heading = goto_window.index.Heading(goto_window.index.Match(window.selected));
        break;
      case ListEvent::kClosed:
        choice.outcome = GotoChoice::Outcome::kClosed;
        RedrawTopic(state);
        break;
      case ListEvent::kExit:
        choice.outcome = GotoChoice::Outcome::kExit;
        break;
      case ListEvent::kEnded:
        choice.outcome = GotoChoice::Outcome::kEnded;
        break;
    }
    EndListWindow();
    return choice;
  }
}

}  // namespace help
