// The lexer's bytes and findings for multi-byte characters: ordinary
// glyphs are copied without a step of their own, everything else takes
// the full step, and the two must meet at every boundary.
#include "tools/source/source_lexer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/document/code_page.h"

namespace {

struct Lexed {
  std::string bytes;
  std::string findings;  // "line:column: message" a line
};

Lexed Lex(std::string_view content) {
  tools::Diagnostics diagnostics;
  Lexed lexed;
  tools::LexContent(content, tools::LexMode::kText, 1, 1, lexed.bytes, &diagnostics);
  std::ostringstream out;
  for (const tools::Diagnostic& finding : diagnostics.Items()) {
    out << finding.place.line << ":" << finding.place.column << ": " << finding.message << "\n";
  }
  lexed.findings = out.str();
  return lexed;
}

TEST(LexContent, MultiByteCharactersAtEveryBoundary) {
  const struct {
    const char* what;
    std::string content, bytes, findings;
  } cases[] = {
      {"two- and three-byte glyphs in a run", "é│►x", "\x82\xB3\x10x", ""},
      {"glyphs between markup", "*é*[│]", "\x13\x82\x13\x14\xB3\x14", ""},
      {"a glyph after an escape", "\\*é", "*\x82", ""},
      {"a glyph of a document code stops the run", "é◄é", "\x82\x82",
       "1:2: '◄' is byte 17, the end marker, which the viewer never shows: write \\x11 for the "
       "raw byte\n"},
      {"no code-page-437 form", "é–é", "\x82\x82", "1:2: '–' (U+2013) has no code-page-437 form\n"},
      {"a four-byte character", "é😀é", "\x82\x82",
       "1:2: '😀' (U+1F600) has no code-page-437 form\n"},
      {"a two-byte form cut off at the end", "é\xC3", "\x82",
       "1:2: the source is not valid UTF-8 here\n"},
      {"a three-byte form cut off at the end", "é\xE2\x94", "\x82",
       "1:2: the source is not valid UTF-8 here\n1:3: the source is not valid UTF-8 here\n"},
      {"a lead byte without its continuation", "\xC3x", "x",
       "1:1: the source is not valid UTF-8 here\n"},
      {"an overlong form", "\xE0\x80\xB3", "",
       "1:1: the source is not valid UTF-8 here\n1:2: the source is not valid UTF-8 here\n"
       "1:3: the source is not valid UTF-8 here\n"},
      {"an overlong two-byte form of ASCII", "\xC1\xA1", "",
       "1:1: the source is not valid UTF-8 here\n1:2: the source is not valid UTF-8 here\n"},
      {"a surrogate", "\xED\xA0\x80", "",
       "1:1: the source is not valid UTF-8 here\n1:2: the source is not valid UTF-8 here\n"
       "1:3: the source is not valid UTF-8 here\n"},
      {"a continuation byte alone", "é\x80é", "\x82\x82",
       "1:2: the source is not valid UTF-8 here\n"},
  };
  for (const auto& c : cases) {
    const Lexed lexed = Lex(c.content);
    EXPECT_EQ(lexed.bytes, c.bytes) << c.what;
    EXPECT_EQ(lexed.findings, c.findings) << c.what;
  }
}

// Every character that has a glyph gives its byte, in a run of others as
// alone, and every other character a finding at its own column: checked
// against the glyph table read the other way.
TEST(LexContent, EveryGlyphGivesItsByte) {
  for (char32_t code_point = 0x80; code_point <= tools::kLastGlyph; ++code_point) {
    if (code_point >= 0xD800 && code_point <= 0xDFFF) continue;
    std::string character;
    tools::AppendUtf8(code_point, character);
    int byte = -1;
    for (int candidate = 1; candidate < 256; ++candidate) {
      if (tools::GlyphOf(static_cast<std::uint8_t>(candidate)) == code_point) byte = candidate;
    }
    const bool code = byte == 13 || (byte >= 17 && byte <= 20);
    const Lexed lexed = Lex("a" + character + character + "b");
    if (byte < 0 || code) {
      EXPECT_EQ(lexed.bytes, "ab") << std::hex << static_cast<unsigned>(code_point);
      EXPECT_NE(lexed.findings.find("1:3: "), std::string::npos)
          << std::hex << static_cast<unsigned>(code_point);
    } else {
      const std::string glyph(1, static_cast<char>(byte));
      EXPECT_EQ(lexed.bytes, "a" + glyph + glyph + "b")
          << std::hex << static_cast<unsigned>(code_point);
      EXPECT_EQ(lexed.findings, "") << std::hex << static_cast<unsigned>(code_point);
    }
  }
}

// The copy gathers characters in a buffer of its own: a line longer than
// it, of glyphs and of plain runs of every length, comes out whole.
TEST(LexContent, LongRunsComeOutWhole) {
  std::string content, bytes;
  for (int length = 1; length < 600; length += 37) {
    content += std::string(static_cast<std::size_t>(length), 'x');
    bytes += std::string(static_cast<std::size_t>(length), 'x');
    for (int glyph = 0; glyph < length; ++glyph) {
      content += "─";
      bytes += '\xC4';
    }
  }
  const Lexed lexed = Lex(content);
  EXPECT_EQ(lexed.bytes, bytes);
  EXPECT_EQ(lexed.findings, "");
}

}  // namespace

namespace {

// A character code page 437 lacks gets the hint of the form import writes
// for it, from the one table both read.
TEST(LexContent, SuggestsThePlainFormImportWrites) {
  const struct {
    const char* character;
    const char* hint;
  } cases[] = {
      {"’", "write ' in its place"},
      {"—", "write -- in its place"},
      {"“", "write \" in its place"},
      {"”", "write \" in its place"},
      {"ő", "write o in its place"},
      {"\u200B", "leave it out: it takes no room"},
      {"😀", ""},
  };
  for (const auto& c : cases) {
    tools::Diagnostics diagnostics;
    std::string bytes;
    tools::LexContent(c.character, tools::LexMode::kText, 1, 1, bytes, &diagnostics);
    ASSERT_EQ(diagnostics.Items().size(), 1u) << c.character;
    EXPECT_EQ(diagnostics.Items()[0].hint, c.hint) << c.character;
  }
}

}  // namespace
