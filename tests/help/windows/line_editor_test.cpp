// The editable line: editing keys on a table of scripts, the room and a
// paste past it, the history, and what shows of a long text.
#include "help/windows/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/memory_console.h"
#include "mouse/memory_mouse.h"

namespace {

using console::CharacterKey;
using console::ExtendedKey;
using console::Key;
using help::LineEditor;
using Edit = LineEditor::Edit;

// The cells shown, not a limit on the text. The cursor behind the last character takes a cell too,
// so at the end of a long text nine characters show.
constexpr int kWidth = 10;

// A script: characters stand for themselves, except the letters after a
// backslash: <L>eft, <R>ight, <H>ome, <E>nd, <D>elete, <B>ACKSPACE, <U>
// Ctrl-U, <W> Ctrl-W, <^> Up, <v> Down, <?> a character code page 437
// lacks, <n> ENTER.
std::vector<Key> Keys(std::string_view script) {
  std::vector<Key> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    // A backslash that ends the script stands for itself; without the length check the switch
    // below would read past the end.
    if (script[i] != '\\' || i + 1 == script.size()) {
      // The cast keeps bytes above 127 positive where char is signed.
      keys.push_back(CharacterKey(static_cast<std::uint8_t>(script[i])));
      continue;
    }
    // The increment steps onto the letter and the loop's own increment steps past it, so two
    // script characters make one key.
    switch (script[++i]) {
      case 'L':
        keys.push_back(ExtendedKey(console::kScanLeft));
        break;
      case 'R':
        keys.push_back(ExtendedKey(console::kScanRight));
        break;
      case 'H':
        keys.push_back(ExtendedKey(console::kScanHome));
        break;
      case 'E':
        keys.push_back(ExtendedKey(console::kScanEnd));
        break;
      case 'D':
        keys.push_back(ExtendedKey(console::kScanDelete));
        break;
      case 'B':
        keys.push_back(CharacterKey(console::kBackspace));
        break;
      case 'U':
        keys.push_back(CharacterKey(console::kCtrlU));
        break;
      case 'W':
        keys.push_back(CharacterKey(console::kCtrlW));
        break;
      case '^':
        keys.push_back(ExtendedKey(console::kScanUp));
        break;
      case 'v':
        keys.push_back(ExtendedKey(console::kScanDown));
        break;
      case '?':
        keys.push_back(ExtendedKey(console::kScanUnknownCharacter));
        break;
      case 'n':
        keys.push_back(CharacterKey(console::kEnter));
        break;
      default:
        // An unknown letter fails the test but adds no key, and the rest of the script is still
        // turned into keys.
        ADD_FAILURE() << "no key for \\" << script[i];
    }
  }
  return keys;
}

// Runs `script`; "\n" (ENTER) keeps the line in the history and clears it.
// The last key's edit goes to `last`.
void Type(LineEditor& line, std::string_view script, Edit* last = nullptr) {
  for (const Key key : Keys(script)) {
    // The edit is stored before ENTER is acted on, so a script ending in "\n" reports what Take
    // said and not what Remember or Clear did.
    const Edit edit = line.Take(key);
    if (last != nullptr) *last = edit;
    // The editor leaves ENTER to its caller, and this helper plays that part. The key is checked
    // as well, since TAB and ESC come back as kIgnored too. Remember has to come before Clear,
    // which would leave it no text to keep.
    if (edit == Edit::kIgnored && key.IsCharacter(console::kEnter)) {
      line.Remember();
      line.Clear();
    }
  }
}

// The text with the cursor shown as "|", built by appending: GCC 12 sees
// a false overlap in insert.
std::string WithCursor(const LineEditor& line) {
  // The cursor is an index from 0 to the text's length, and substr allows the length itself:
  // "help" with the cursor at 2 gives "he|lp", and at 4 "help|".
  std::string text(line.Text().substr(0, line.Cursor()));
  text.push_back('|');
  return text.append(line.Text().substr(line.Cursor()));
}

TEST(LineEditorTest, EditingKeys) {
  // Ctrl-W first takes the blanks left of the cursor, then the word before them, and leaves the
  // blanks before that word: "find  this  " becomes "find  ". Inside a word only the part left of
  // the cursor goes, so "one two" with the cursor before the last "o" becomes "one o".
  const struct {
    const char* name;
    std::string_view script;
    const char* result;
  } cases[] = {
      {"typing", "help", "help|"},
      {"insert before the cursor", "hlp\\L\\Le", "he|lp"},
      {"Home then a character", "elp\\Hh", "h|elp"},
      {"End after Home", "abc\\H\\E", "abc|"},
      {"Left stops at the start", "ab\\L\\L\\L", "|ab"},
      {"Right stops at the end", "ab\\R", "ab|"},
      {"BACKSPACE", "abc\\B", "ab|"},
      {"BACKSPACE at the start", "abc\\H\\B", "|abc"},
      {"BACKSPACE in the middle", "abc\\L\\B", "a|c"},
      {"Delete under the cursor", "abc\\H\\D", "|bc"},
      {"Delete at the end", "abc\\D", "abc|"},
      {"Ctrl-U clears", "abc def\\L\\U", "|"},
      {"Ctrl-W drops the word", "find this\\W", "find |"},
      {"Ctrl-W takes the blanks before the word", "find  this  \\W", "find  |"},
      {"Ctrl-W in the middle of a word", "one two\\L\\W", "one |o"},
      {"Ctrl-W at the start", "ab\\H\\W", "|ab"},
      {"a character code page 437 lacks", "a\\?b", "ab|"},
      {"ENTER, TAB and ESC are the caller's", "a\t\x1b", "a|"},
  };
  for (const auto& c : cases) {
    LineEditor line(kWidth);
    Type(line, c.script);
    EXPECT_EQ(WithCursor(line), c.result) << c.name;
  }
}

TEST(LineEditorTest, WhatEachKeyDidIsReported) {
  // kUnchanged and kIgnored differ: the first is for a key the editor owns that had nothing to do,
  // such as Left or BACKSPACE on an empty line or Up with no history; the second hands the key to
  // the caller.
  const struct {
    std::string_view script;
    Edit edit;
  } cases[] = {
      {"a", Edit::kChanged},     {"a\\L", Edit::kMoved},    {"\\L", Edit::kUnchanged},
      {"\\B", Edit::kUnchanged}, {"\\?", Edit::kRefused},   {"\t", Edit::kIgnored},
      {"\\n", Edit::kIgnored},   {"\\^", Edit::kUnchanged}, {"\x01", Edit::kIgnored},
  };
  for (const auto& c : cases) {
    LineEditor line(kWidth);
    Edit last = Edit::kIgnored;
    Type(line, c.script, &last);
    EXPECT_EQ(last, c.edit) << c.script;
  }
  // Scripts have no letter for ALT-G, so this key is given to Take directly.
  LineEditor line(kWidth);
  EXPECT_EQ(line.Take(ExtendedKey(console::kScanAltG)), Edit::kIgnored);
}

TEST(LineEditorTest, APastePastTheRoomIsCutAndBeepsOnce) {
  LineEditor line(kWidth);
  const std::string paste(LineEditor::kCapacity + 500, 'x');
  // Counts over the whole paste by calling Take directly, as Type reports only the last key's
  // edit. Of the 500 characters past the room just the first is answered with kRefused, so a
  // caller that beeps on it beeps once.
  int refused = 0;
  for (const char c : paste) {
    if (line.Take(CharacterKey(static_cast<std::uint8_t>(c))) == Edit::kRefused) ++refused;
  }
  EXPECT_EQ(line.Text(), paste.substr(0, LineEditor::kCapacity));
  EXPECT_EQ(refused, 1);
  // Room made, then filled again: the next overflow says so again.
  Type(line, "\\Bab");
  // BACKSPACE frees one place, "a" fills it and "b" no longer fits, so the text is full again and
  // ends in "a".
  EXPECT_EQ(line.Text().size(), LineEditor::kCapacity);
  EXPECT_EQ(line.Text().back(), 'a');
  // The cursor stays in view at the far end.
  EXPECT_EQ(line.Cursor() - line.FirstShown(), static_cast<std::size_t>(kWidth - 1));
}

TEST(LineEditorTest, HistoryStepsBackAndReturnsToWhatWasTyped) {
  LineEditor line(kWidth);
  // The repeated "two" is kept once and the empty line not at all, which leaves "one", "two" and
  // "three", with "draft" as the unfinished text.
  Type(line, "one\\ntwo\\ntwo\\n\\nthree\\ndraft");
  // The steps build on each other, on one line. Up stays on the oldest entry, and Down past the
  // newest brings back "draft" and stays there.
  const struct {
    std::string_view keys;
    const char* text;
  } steps[] = {
      {"\\^", "three"}, {"\\^", "two"},   {"\\^", "one"},   {"\\^", "one"},
      {"\\v", "two"},   {"\\v", "three"}, {"\\v", "draft"}, {"\\v", "draft"},
  };
  for (const auto& step : steps) {
    Type(line, step.keys);
    EXPECT_EQ(line.Text(), step.text) << "after " << step.keys;
  }
  // An entry taken from the history and edited becomes the text typed.
  Type(line, "\\^\\^!\\^");
  // Two steps up from "draft" reach "two", and "!" makes it "two!". That is now the text typed, so
  // the next Up starts again from the newest entry; had the place in the history been kept, it
  // would give "one".
  EXPECT_EQ(line.Text(), "three");
}

TEST(LineEditorTest, HistoryKeepsTheNewestEntries) {
  LineEditor line(kWidth);
  // Enters five more lines than the history holds, named "0" upwards, so "0" to "4" are pushed out
  // and "5" is the oldest left.
  for (int entry = 0; entry < LineEditor::kHistoryEntries + 5; ++entry) {
    Type(line, std::to_string(entry) + "\\n");
  }
  // Steps up five times more than there are entries, which also shows that the extra steps stay on
  // the oldest.
  for (int entry = 0; entry < LineEditor::kHistoryEntries + 5; ++entry) Type(line, "\\^");
  EXPECT_EQ(line.Text(), "5");  // the oldest kept
}

// The tests above look only at the LineEditor itself; these read the shared in-memory screen and
// cursor, so both it and the mouse are reset first.
class LineEditorDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::memory::Reset();
    mouse::memory::Reset();
  }
};

TEST_F(LineEditorDrawTest, ALongTextScrollsToKeepTheCursorShown) {
  // The cursor column is 10 plus the cursor's index less the first index shown. With 15 characters
  // and the cursor behind them the text starts at index 6, "g", and the cursor stands in column 10
  // + 15 - 6 = 19. After six BACKSPACEs nine characters are left, which fit beside the cursor, so
  // the start shows again.
  const struct {
    const char* name;
    std::string_view script;
    const char* shown;
    int cursor_column;
  } cases[] = {
      {"short, padded", "abc", "abc       ", 13},
      {"full width: the cursor has a cell of its own", "abcdefghij", "bcdefghij ", 19},
      {"longer", "abcdefghijklmno", "ghijklmno ", 19},
      {"Home shows the start", "abcdefghijklmno\\H", "abcdefghij", 10},
      {"back to the end", "abcdefghijklmno\\H\\E", "ghijklmno ", 19},
      {"shrunk: no blank room while text is hidden", "abcdefghijklmno\\B\\B\\B\\B\\B\\B",
       "abcdefghi ", 19},
  };
  for (const auto& c : cases) {
    LineEditor line(kWidth);
    Type(line, c.script);
    line.Draw(5, 10);
    // Compares all ten cells, so the blanks that pad a short text and the cursor's own blank cell
    // are checked as well.
    EXPECT_EQ(console::memory::ScreenText(5, 10, kWidth), c.shown) << c.name;
    EXPECT_EQ(console::memory::Cursor().row, 5) << c.name;
    EXPECT_EQ(console::memory::Cursor().column, c.cursor_column) << c.name;
  }
}

}  // namespace
