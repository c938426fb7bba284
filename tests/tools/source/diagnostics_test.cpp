// How findings are printed: the count line, JSON strings, and columns
// turned from characters into bytes.
#include "tools/source/diagnostics.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/source/source_text.h"

namespace {

// Pins the exact text in which findings are printed. Diagnostics collects them by line and
// character column; Print then writes them, and PrintOptions decides whether columns are turned
// into bytes through the source and whether lines are traced to the file they came from. CountLine
// and JsonString are checked alone, as plain functions from input to text.
TEST(CountLine, CountsFindingsInWords) {
  const struct {
    std::size_t errors, warnings;
    const char* line;
  } cases[] = {
      {0, 0, "0 errors, 0 warnings"},
      {1, 0, "1 error, 0 warnings"},
      {0, 1, "0 errors, 1 warning"},
      {3, 2, "3 errors, 2 warnings"},
  };
  for (const auto& c : cases) EXPECT_EQ(tools::CountLine(c.errors, c.warnings), c.line);
}

TEST(JsonString, EscapesEveryByte) {
  const struct {
    std::string text, json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {std::string("\n\t\x01\x7F", 4) + std::string(1, '\0'),
       "\"\\n\\u0009\\u0001\\u007f\\u0000\""},
      {"é►", "\"é►\""},
      {"a\xFF"
       "b\xC3",
       "\"a\\ufffdb\\ufffd\""},
  };
  for (const auto& c : cases) EXPECT_EQ(tools::JsonString(c.text), c.json) << c.text;
}

// One finding at a character column of `source`, printed with byte columns.
TEST(Diagnostics, PrintsColumnsInBytes) {
  // The place counts characters, byte_column the bytes expected in print. In "é│x" the x is
  // character 3, but é takes two bytes and │ three, so it prints as 6.
  const struct {
    std::string what, source;
    tools::Place place;
    std::size_t byte_column;
  } cases[] = {
      {"ASCII before it", "abc\n", {1, 3}, 3},
      {"two- and three-byte characters before it", "é│x\n", {1, 3}, 6},
      {"on a later line", "é\nab│c\n", {2, 4}, 6},
      {"a byte-order mark is not a column",
       "\xEF\xBB\xBF"
       "é!\n",
       {1, 2},
       3},
      {"a byte that is not UTF-8 is one column",
       "\xFF"
       "a\n",
       {1, 2},
       2},
      {"past the end of the line, a byte a column", "é\n", {1, 4}, 5},
      {"a line ending in CR LF", "é\r\nx\n", {2, 1}, 1},
  };
  for (const auto& c : cases) {
    tools::Diagnostics diagnostics;
    diagnostics.Error(c.place, "m");
    tools::PrintOptions options;
    // Named, not a temporary, because options keeps a pointer to it that Print uses.
    const tools::SourceInMemory source(c.source);
    options.byte_columns_of = &source;
    std::ostringstream out;
    diagnostics.Print(out, "f", options);
    EXPECT_EQ(out.str(), "f:" + std::to_string(c.place.line) + ":" + std::to_string(c.byte_column) +
                             ": error: m\n")
        << c.what;
  }
}

// The other place a message names is written as its own place is, file
// and byte column included; what keeps input from being read comes first.
TEST(Diagnostics, PrintsOtherPlacesAndCausesAsTheirOwn) {
  // Lines 1-2 are main.zhs's, 3 on are chap.zhs's from its line 1.
  class TwoFiles : public tools::LineOrigins {
   public:
    Origin OriginOf(std::size_t line) const override {
      return line < 3 ? Origin{"main.zhs", line} : Origin{"chap.zhs", line - 2};
    }
    std::string Chain(std::size_t line) const override {
      return line < 3 ? "" : "included from main.zhs:2";
    }
  } origins;
  const tools::SourceInMemory source("@topic HELP\n@include chap.zhs\né @topic HELP\n");
  tools::Diagnostics diagnostics;
  diagnostics.Error({3, 3}, "defined at " + std::string(tools::kOtherPlace) + " too", {}, {1, 1});
  diagnostics.Warning({1, 2}, "seen at " + std::string(tools::kOtherPlace), {}, {3, 3});
  diagnostics.Cause({2, 10}, "cannot read");
  tools::PrintOptions options;
  options.origins = &origins;
  std::ostringstream characters, bytes;
  diagnostics.Print(characters, "main.zhs", options);
  // Set after the first Print, which must still count characters; the same findings are then
  // printed a second time.
  options.byte_columns_of = &source;
  diagnostics.Print(bytes, "main.zhs", options);
  EXPECT_EQ(characters.str(),
            "main.zhs:2:10: error: cannot read\n"
            "main.zhs:1:2: warning: seen at chap.zhs:1:3\n"
            "chap.zhs:1:3: error: defined at main.zhs:1:1 too (included from main.zhs:2)\n");
  EXPECT_EQ(bytes.str(),
            "main.zhs:2:10: error: cannot read\n"
            "main.zhs:1:2: warning: seen at chap.zhs:1:4\n"
            "chap.zhs:1:4: error: defined at main.zhs:1:1 too (included from main.zhs:2)\n");
}

}  // namespace
