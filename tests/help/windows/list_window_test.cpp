// The list window on the in-memory console and mouse: its look, the
// selection's moves and scrolling, what comes back to the caller for each
// key and click, and the line inside it.
#include "help/windows/list_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/memory_console.h"
#include "tests/help/fixture_screen.h"

namespace {

using console::CharacterKey;
using console::ExtendedKey;
using console::Key;
using console::memory::Attribute;
using console::memory::Character;
using console::memory::ScreenText;
using help::ListEvent;
using help::ListWindow;

constexpr std::uint8_t kItemAttribute = 0x30;      // 0 on 3
constexpr std::uint8_t kSelectedAttribute = 0x1F;  // 15 on 1
constexpr std::uint8_t kMarkAttribute = 0x0E;      // 14 on 0

struct Items {
  std::vector<std::string> names;
  std::size_t mark_begin = 0, mark_end = 0;
};

help::ListRow RowOf(const void* items, int index) {
  const auto& list = *static_cast<const Items*>(items);
  return {list.names[static_cast<std::size_t>(index)], list.mark_begin, list.mark_end};
}

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back("item " + std::to_string(i));
  return names;
}

class ListWindowTest : public help::fixture::ScreenTest {
 protected:
  void Show(std::vector<std::string> names, help::LineEditor* line = nullptr) {
    items_.names = std::move(names);
    window_.title = "Pick one";
    window_.line = line;
    window_.items = &items_;
    window_.row = RowOf;
    window_.item_count = static_cast<int>(items_.names.size());
    help::DrawListWindow(*state_, window_);
  }

  ListEvent Take() { return help::TakeListInput(*state_, window_, key_); }

  // The text of item row `row` (0-based) without the blank before it.
  static std::string RowText(int row, int first_item_row, int length = 10) {
    return ScreenText(first_item_row + row, 9, length);
  }

  Items items_;
  ListWindow window_;
  Key key_;
};

TEST_F(ListWindowTest, ALineOverRowsInTheMessageWindowsLook) {
  help::LineEditor line(help::kListWidth);
  line.Assign("ite");
  Show(Numbered(3), &line);
  // 16 item rows, the line and its rule: rows 2 to 21, the shadow on 22.
  EXPECT_EQ(ScreenText(2, 6, 2), " \xDA");
  EXPECT_NE(ScreenText(2, 6, 68).find(" Pick one "), std::string::npos);
  EXPECT_EQ(ScreenText(3, 8, 4), "ite ");
  EXPECT_EQ(Attribute(3, 8), 0x0F);  // the line: 15 on 0
  EXPECT_EQ(ScreenText(4, 7, 2), "\xC3\xC4");
  EXPECT_EQ(Character(4, 72), 0xB4);
  EXPECT_EQ(ScreenText(5, 8, 8), " item 1 ");
  EXPECT_EQ(Attribute(5, 8), kSelectedAttribute);
  EXPECT_EQ(Attribute(5, 71), kSelectedAttribute);
  EXPECT_EQ(ScreenText(6, 9, 6), "item 2");
  EXPECT_EQ(Attribute(6, 9), kItemAttribute);
  EXPECT_EQ(ScreenText(8, 8, 64), std::string(64, ' '));  // no fourth item
  EXPECT_EQ(ScreenText(21, 6, 2), " \xC0");
  EXPECT_EQ(ScreenText(22, 8, 3), "\xB0\xB0\xB0");  // the shadow row
  EXPECT_EQ(ScreenText(10, 74, 2), "\xB0\xB0");
  // The cursor stands, shown, behind the typed text.
  const auto cursor = console::memory::Cursor();
  EXPECT_EQ(cursor.row, 3);
  EXPECT_EQ(cursor.column, 11);
  EXPECT_TRUE(cursor.visible);
  EXPECT_LE(cursor.start, cursor.stop);
}

TEST_F(ListWindowTest, AWindowFitsTheRowsAskedForAndTheNote) {
  window_.rows = 2;
  window_.note = "first 2 kept";
  Show(Numbered(2));
  // Two rows: the window takes rows 10 to 13 of the 24 above the status row.
  EXPECT_EQ(ScreenText(10, 6, 2), " \xDA");
  EXPECT_EQ(RowText(0, 11), "item 1    ");
  EXPECT_EQ(ScreenText(13, 6, 2), " \xC0");
  EXPECT_NE(ScreenText(13, 6, 68).find(" first 2 kept "), std::string::npos);
  EXPECT_FALSE(console::memory::Cursor().visible &&
               console::memory::Cursor().start <= console::memory::Cursor().stop);
}

TEST_F(ListWindowTest, AMarkInARow) {
  items_.mark_begin = 2;
  items_.mark_end = 4;
  Show({"a match here", "another match"});
  // Rows start on 4 with no line: the first item is selected.
  EXPECT_EQ(Attribute(4, 10), kSelectedAttribute);
  EXPECT_EQ(Attribute(4, 11), 0x1E);  // marked on the selected row: 14 on 1
  EXPECT_EQ(Attribute(5, 10), kItemAttribute);
  EXPECT_EQ(Attribute(5, 11), kMarkAttribute);
  EXPECT_EQ(Attribute(5, 12), kMarkAttribute);
  EXPECT_EQ(Attribute(5, 13), kItemAttribute);
}

TEST_F(ListWindowTest, KeysMoveAndScrollTheSelection) {
  const struct {
    const char* name;
    std::vector<Key> keys;
    int selected;
    int first_shown;
  } cases[] = {
      {"Down", {ExtendedKey(console::kScanDown)}, 1, 0},
      {"Up at the top stays", {ExtendedKey(console::kScanUp)}, 0, 0},
      {"PgDn", {ExtendedKey(console::kScanPageDown)}, 16, 1},
      {"PgDn twice",
       {ExtendedKey(console::kScanPageDown), ExtendedKey(console::kScanPageDown)},
       32,
       17},
      {"End", {ExtendedKey(console::kScanEnd)}, 39, 24},
      {"End, then Up stays on the last page",
       {ExtendedKey(console::kScanEnd), ExtendedKey(console::kScanUp)},
       38,
       24},
      {"End, then PgUp",
       {ExtendedKey(console::kScanEnd), ExtendedKey(console::kScanPageUp)},
       23,
       23},
      {"End, then Home", {ExtendedKey(console::kScanEnd), ExtendedKey(console::kScanHome)}, 0, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    window_ = ListWindow{};
    Show(Numbered(40));
    for (const Key key : c.keys) Type({key});
    EXPECT_EQ(Take(), ListEvent::kEnded) << c.name;
    EXPECT_EQ(window_.selected, c.selected) << c.name;
    EXPECT_EQ(window_.first_shown, c.first_shown) << c.name;
    // What is on screen follows: the first row and the selection's colours.
    EXPECT_EQ(RowText(0, 4), "item " + std::to_string(c.first_shown + 1) +
                                 std::string(c.first_shown + 1 < 10 ? 4 : 3, ' '))
        << c.name;
    EXPECT_EQ(Attribute(4 + c.selected - c.first_shown, 10), kSelectedAttribute) << c.name;
    // Arrows on the frame say that items lie hidden above or below.
    EXPECT_EQ(Character(4, 72), c.first_shown > 0 ? 24 : 0xB3) << c.name;
    EXPECT_EQ(Character(19, 72), c.first_shown + 16 < 40 ? 25 : 0xB3) << c.name;
  }
}

TEST_F(ListWindowTest, WhatComesBackToTheCaller) {
  const struct {
    const char* name;
    Key key;
    ListEvent event;
  } cases[] = {
      {"ENTER", CharacterKey(console::kEnter), ListEvent::kChosen},
      {"ESC", CharacterKey(console::kEscape), ListEvent::kClosed},
      {"ALT-X", ExtendedKey(console::kScanAltX), ListEvent::kExit},
      {"TAB", CharacterKey(console::kTab), ListEvent::kKey},
      {"BACKSPACE on a list without a line", CharacterKey(console::kBackspace), ListEvent::kKey},
      {"a letter on a list without a line", CharacterKey('q'), ListEvent::kKey},
  };
  for (const auto& c : cases) {
    SetUp();
    Show(Numbered(3));
    Type({c.key});
    EXPECT_EQ(Take(), c.event) << c.name;
    EXPECT_EQ(key_.Text(), c.key.Text()) << c.name;
  }
}

TEST_F(ListWindowTest, TheLineTakesWhatItEdits) {
  help::LineEditor line(help::kListWidth);
  Show(Numbered(3), &line);
  EXPECT_TRUE(console::memory::PasteMode());  // a paste is text for the line
  Type({CharacterKey('a')});
  EXPECT_EQ(Take(), ListEvent::kEdited);
  EXPECT_EQ(line.Text(), "a");
  // A move of the line's cursor, a refused character (with a beep) and the
  // selection's keys stay inside; then ENTER comes back.
  Type({ExtendedKey(console::kScanLeft), ExtendedKey(console::kScanUnknownCharacter),
        ExtendedKey(console::kScanDown), ExtendedKey(console::kScanHome),
        CharacterKey(console::kEnter)});
  EXPECT_EQ(Take(), ListEvent::kChosen);
  EXPECT_EQ(line.Cursor(), 0u);
  EXPECT_EQ(window_.selected, 1);
  EXPECT_EQ(console::memory::Beeps().size(), 1u);
  EXPECT_EQ(console::memory::Cursor().column, 8);  // the line's cursor, at its start
}

TEST_F(ListWindowTest, ALineWithoutRowsTakesUpAndDownForItsHistory) {
  help::LineEditor line(help::kListWidth);
  line.Assign("earlier");
  line.Remember();
  line.Clear();
  window_.rows = 0;
  Show({}, &line);
  // One body row: the window is rows 11 to 13, as the search messages.
  EXPECT_EQ(ScreenText(11, 6, 2), " \xDA");
  EXPECT_EQ(ScreenText(13, 6, 2), " \xC0");
  Type({ExtendedKey(console::kScanUp)});
  EXPECT_EQ(Take(), ListEvent::kEdited);
  EXPECT_EQ(line.Text(), "earlier");
}

TEST_F(ListWindowTest, Clicks) {
  const struct {
    const char* name;
    int row, column;
    ListEvent event;
    int selected;
  } cases[] = {
      {"on an item", 6, 30, ListEvent::kChosen, 2},
      {"on an item's first cell", 4, 8, ListEvent::kChosen, 0},
      {"outside, left of the window", 6, 5, ListEvent::kClosed, 0},
      {"outside, below it", 23, 30, ListEvent::kClosed, 0},
      {"on the shadow", 10, 74, ListEvent::kClosed, 0},
      // A click that does nothing leaves the window waiting, here until
      // the script ends.
      {"on a row with no item", 12, 30, ListEvent::kEnded, 0},
      {"on the frame", 3, 30, ListEvent::kEnded, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    window_ = ListWindow{};
    Show(Numbered(5));
    Click(c.row, c.column);
    EXPECT_EQ(Take(), c.event) << c.name;
    EXPECT_EQ(window_.selected, c.selected) << c.name;
  }
}

TEST_F(ListWindowTest, TheWheelMovesTheSelection) {
  Show(Numbered(40));
  console::memory::PushTerminalBytes("\x1b[<65;30;8M");  // a notch down
  EXPECT_EQ(Take(), ListEvent::kEnded);
  EXPECT_EQ(window_.selected, 3);
}

TEST_F(ListWindowTest, NoItemsAtAll) {
  Show({});
  Type({ExtendedKey(console::kScanDown), ExtendedKey(console::kScanEnd)});
  Click(4, 30);
  EXPECT_EQ(Take(), ListEvent::kEnded);
  EXPECT_EQ(window_.selected, 0);
}

}  // namespace
