// The viewer on an in-memory terminal of 24 and 23 rows: the topic window
// and its shadow whole from the terminal's top row, a window opened over
// it, the status row only where there is room for it, and nothing at all
// below 23 rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/memory_console.h"
#include "help/page/screen_frame.h"
#include "tests/help/fixture_keys.h"
#include "tests/help/fixture_screen.h"

namespace {

using console::memory::ShownRow;
using help::fixture::Join;
using help::fixture::kAltG;
using help::fixture::TopicBytes;
using help::fixture::Typed;

const std::string kTopics = TopicBytes("START", 1, "the start") +
                            TopicBytes("OTHER", 1, "the other") +
                            TopicBytes("Others", 1, "the others");

bool Has(const std::string& row, std::string_view text) {
  return row.find(text) != std::string::npos;
}

class SmallTerminalTest : public help::fixture::ViewerTest {};

TEST_F(SmallTerminalTest, TheTopicWindowAndItsShadowStandFromTheTopRow) {
  const struct {
    int lines;
    bool status_row;
  } cases[] = {{24, true}, {23, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " rows");
    SetUp();
    console::memory::SetLines(c.lines);
    Open(kTopics);
    state_->StatusLine.Assign("the status");
    help::DrawFrame(*state_);
    EXPECT_EQ(Run("START"), 1);
    // The topic window's top border, its first line, and its bottom border
    // with the buttons.
    EXPECT_EQ(ShownRow(1).substr(2, 3), "\xDA\xC4\xC4") << ShownRow(1);
    EXPECT_TRUE(Has(ShownRow(1), " START ")) << ShownRow(1);
    EXPECT_EQ(ShownRow(2).substr(3, 9), "the start");
    EXPECT_EQ(ShownRow(22).substr(2, 7), "\xC0\xC4\xC4\xC4?\xC4X") << ShownRow(22);
    // The shadow, under the window and one cell in, on the backdrop.
    EXPECT_EQ(ShownRow(23).substr(0, 6), "\xB1\xB1\xB1\xB0\xB0\xB0") << ShownRow(23);
    EXPECT_EQ(Has(ShownRow(24), "the status"), c.status_row) << ShownRow(24);
    EXPECT_EQ(ShownRow(25), "");
  }
}

TEST_F(SmallTerminalTest, AWindowOpensWholeOnTheRowsShown) {
  for (const int lines : {24, 23}) {
    SCOPED_TRACE(testing::Message() << lines << " rows");
    SetUp();
    console::memory::SetLines(lines);
    Open(kTopics);
    EXPECT_EQ(Run("START", Join({{kAltG}, Typed("ot")})), 1);
    // The go-to window's top border is the page's row 2.
    EXPECT_TRUE(Has(ShownRow(1), " Go to a topic: 2 of 3 ")) << ShownRow(1);
    EXPECT_EQ(ShownRow(2).substr(7, 3), "ot ");
    EXPECT_EQ(ShownRow(4).substr(8, 6), "OTHER ");
  }
}

TEST_F(SmallTerminalTest, BelowTheLeastSizeNoRowIsShown) {
  console::memory::SetLines(22);
  Open(kTopics);
  EXPECT_EQ(Run("START"), 1);
  EXPECT_EQ(ShownRow(1), "");
}

}  // namespace
