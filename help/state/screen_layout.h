// Where everything stands on the 80x25 screen, and in which colours.
// Rows and columns count from 1; a colour code is foreground + 16 x
// background.
#pragma once

#include <cstdint>

#include "format/look.h"

namespace help {

// Backdrop and status row.
inline constexpr int kBackdropRows = 24;
inline constexpr std::uint8_t kBackdropGlyph = 177;  // ▒
inline constexpr int kBackdropForeground = 8, kBackdropBackground = 0;
inline constexpr int kStatusRow = 25;
inline constexpr int kStatusForeground = 0, kStatusBackground = 3;
using format::kStatusTitleWidth;

// The topic window.
inline constexpr int kTopicWindowLeft = 2, kTopicWindowTop = 2;
inline constexpr int kTopicWindowRight = 77, kTopicWindowBottom = 23;
inline constexpr int kTopicWindowColor = 23;  // 7 on 1

// The text area inside it: 20 rows of 72 cells.
inline constexpr int kTextTop = 3, kTextBottom = 22;
using format::kTextLeft;
using format::kTextWidth;
inline constexpr int kTextRight = kTextLeft + kTextWidth - 1;
inline constexpr int kTextRows = kTextBottom - kTextTop + 1;
// First column past the text area; drawing stops short of it.
inline constexpr int kTextEnd = kTextRight + 1;
using format::kHighlightForeground;
using format::kLinkBackground;
using format::kLinkForeground;
using format::kRuleGlyph;
using format::kSelectedLinkBackground;
using format::kTextBackground;
using format::kTextForeground;

// The scroll bar, on the window's right border.
inline constexpr int kScrollBarColumn = 76;
inline constexpr int kUpArrowRow = 3, kDownArrowRow = 22;
inline constexpr int kTrackTop = 4, kTrackBottom = 21;
inline constexpr std::uint8_t kUpArrowGlyph = 24;    // ↑
inline constexpr std::uint8_t kDownArrowGlyph = 25;  // ↓
inline constexpr std::uint8_t kTrackGlyph = 177;     // ▒
inline constexpr std::uint8_t kThumbGlyph = 219;     // █
inline constexpr int kArrowForeground = 0, kArrowBackground = 7;

// The buttons, on the window's bottom border.
inline constexpr int kButtonRow = 23;
inline constexpr int kBackButtonColumn = 5, kHelpButtonColumn = 7, kExitButtonColumn = 9;
inline constexpr std::uint8_t kBackGlyph = 17;     // ◄
inline constexpr std::uint8_t kNoBackGlyph = 196;  // ─
inline constexpr std::uint8_t kHelpButtonGlyph = '?', kExitButtonGlyph = 'X';

// The screen the viewer leaves behind when the user exits.
inline constexpr int kExitForeground = 15, kExitBackground = 0;

// The search messages.
inline constexpr int kMessageLeft = 20, kMessageTop = 12;
inline constexpr int kMessageRight = 60, kMessageBottom = 14;
inline constexpr int kSearchingColor = 63;  // 15 on 3
inline constexpr int kNotFoundColor = 42;   // 10 on 2
inline constexpr int kProgressColumn = 22;
inline constexpr int kProgressForeground = 1;
inline constexpr std::uint8_t kProgressGlyph = 219;  // █
// The single-precision value nearest 20/7, a hair above it.
inline constexpr float kProgressDivisor = 2.857142925f;

// Message window pieces.
inline constexpr std::uint8_t kFrameTopLeft = 218, kFrameTopRight = 191;
inline constexpr std::uint8_t kFrameBottomLeft = 192, kFrameBottomRight = 217;
inline constexpr std::uint8_t kFrameHorizontal = 196, kFrameVertical = 179;
inline constexpr std::uint8_t kShadowGlyph = 176;  // ░
inline constexpr int kShadowForeground = 8, kShadowBackground = 0;
inline constexpr int kTitleForeground = 0;

// The list windows (the go-to window, the search results): centred over
// the topic window with their shadow, in the search window's colours.
inline constexpr int kListLeft = 6, kListRight = 73;
inline constexpr int kListWidth = kListRight - kListLeft - 3;  // cells inside the frame
inline constexpr int kListColor = 63;                          // 15 on 3
inline constexpr int kListMaxRows = 16;
// Rows 1-24 above the status row are what the window centres on.
inline constexpr int kListAreaRows = kBackdropRows;
inline constexpr int kListItemForeground = 0, kListItemBackground = 3;
inline constexpr int kListSelectedForeground = 15, kListSelectedBackground = 1;
inline constexpr int kListMarkForeground = 14, kListMarkBackground = 0;
inline constexpr int kListFieldForeground = 15, kListFieldBackground = 0;
inline constexpr std::uint8_t kFrameTeeRight = 195, kFrameTeeLeft = 180;           // ├ ┤
inline constexpr std::uint8_t kListMoreAboveGlyph = 24, kListMoreBelowGlyph = 25;  // ↑ ↓

// Finding text: a match marked in the text area (the text colours
// reversed), the lines shown above a match opened, and where the match
// counter stands, on the topic window's bottom border right of the buttons.
inline constexpr int kMatchForeground = 1, kMatchBackground = 7;
// The match being visited stands out from the others.
inline constexpr int kVisitedMatchForeground = 15, kVisitedMatchBackground = 4;
inline constexpr int kMatchContextLines = 3;
inline constexpr int kMatchCounterRow = kButtonRow, kMatchCounterRight = kTextRight;
inline constexpr int kMatchCounterForeground = 0, kMatchCounterBackground = 7;
inline constexpr int kFindProgressForeground = 1;
inline constexpr std::uint8_t kFindProgressGlyph = 219;  // █

// Cursor shapes: an underline at start-up, none in the main loop.
inline constexpr int kStartupCursorStart = 7, kStartupCursorStop = 8;
inline constexpr int kViewerCursorStart = 1, kViewerCursorStop = 0;

}  // namespace help
