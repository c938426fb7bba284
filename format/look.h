// The text area's look, which the viewer draws and the authoring tool's
// exports copy: its width in cells, its colours and the rule's glyph.
// Colours are the 16 text-mode palette numbers (0 black ... 15 white).
#pragma once

#include <cstdint>

namespace format {

// The screen is 80 columns wide; a topic line shows in 72 cells from
// screen column 4, and the status row shows 61 cells of the title before
// its help hint.
inline constexpr int kScreenColumns = 80;
inline constexpr int kTextWidth = 72;
inline constexpr int kTextLeft = 4;
inline constexpr int kStatusTitleWidth = 61;
inline constexpr int kTextForeground = 7, kHighlightForeground = 15;
inline constexpr int kTextBackground = 1;
inline constexpr int kLinkForeground = 14;
inline constexpr int kLinkBackground = 1, kSelectedLinkBackground = 5;
// What a line of rule markers is drawn with.
inline constexpr std::uint8_t kRuleGlyph = 196;  // ─

}  // namespace format
