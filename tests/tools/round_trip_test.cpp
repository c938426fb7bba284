// Decompiling and compiling again gives the same bytes: for the manual,
// for tricky documents the compiler writes, for hand-made ones, and for
// any bytes the layout reader takes whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "tools/document/document_layout.h"
#include "tools/files/file_io.h"
#include "tools/pack/decompiler.h"
#include "tools/source/source_compiler.h"

namespace {

std::string Compile(const std::string& source) {
  tools::Diagnostics diagnostics;
  const tools::Compiled compiled = tools::CompileSource(source, diagnostics);
  EXPECT_EQ(diagnostics.ErrorCount(), 0u) << source;
  // The checker takes the compiler's layout for the layout reader's.
  EXPECT_TRUE(compiled.Layout() == tools::ReadLayout(compiled.document)) << source;
  return compiled.document;
}

// Decompiles `document` and compiles the source again.
std::string RoundTrip(const std::string& document, std::string* source_out = nullptr) {
  const tools::DocumentLayout layout = tools::ReadLayout(document);
  EXPECT_EQ(layout.fault, "");
  const std::string source = tools::DecompileDocument(document, layout);
  if (source_out != nullptr) *source_out = source;
  return Compile(source);
}

TEST(RoundTrip, Manual) {
  std::string source;
  std::string error;
  ASSERT_TRUE(tools::ReadFile(ZEDIRU_SOURCE_DIR "/docs/manual.zhs", source, error)) << error;
  const std::string document = Compile(source);
  EXPECT_EQ(RoundTrip(document), document);
}

TEST(RoundTrip, TrickySources) {
  const std::string first_of_13 =
      "@title T\n@topic A\n" + std::string("l\n").append("l\nl\nl\nl\nl\nl\nl\nl\nl\nl\nl\nl\n");
  const std::string sources[] = {
      "@title T\n@topic A\nA {word} and [A], {x}.\n@topic ___\nu\n",
      "@title T\n@topic A\n*bold* [A] *x*[A]\n",
      "@title T\n@topic A\n~\nab ~\n  ~  \n",
      "@title T\n@topic A\n☺☻♥♦♣♠•◘○◙♂♀\\x0D\\x0D♫☼►\\x11\\x11§▬↨↑↓→←∟↔▲▼⌂\\x00 \n",
      first_of_13,
      "@title T\n@topic A\n\n\n\\&\n",
      "@title T\n@topic A\n\\# not a comment\n\\@ not a directive\nends in blanks  \\&\n",
      "@title T\n@topic A\n[ope}n {mixed]\n",
      "@title \\x0DT\n@topic A\nx\n",
  };
  for (const std::string& source : sources) {
    const std::string document = Compile(source);
    std::string decompiled;
    EXPECT_EQ(RoundTrip(document, &decompiled), document) << source << "\n--\n" << decompiled;
  }
}

TEST(RoundTrip, HandMadeDocuments) {
  const std::string documents[] = {
      // blank lines between topics, as a hand-made document has them
      std::string("T\r\n\x10"
                  "A\x01\r\nx\x11\r\n\r\n\r\n\x10"
                  "B\x05\r\ny\x11\r\n"),
      // a count byte of 13 in a later heading, a closing byte other than 13
      std::string("T\r\n\x10"
                  "A\x01\r\nx\x11Z\x10"
                  "B\r\r\ny\x11\r\n"),
      // no end marker at all; an end marker as the last byte
      std::string("T\r\n\x10"
                  "A\x01\r\nxyz"),
      std::string("T\r\n\x10"
                  "A\x01\r\nxyz\x11"),
      // a line end whose second byte is a code 17, skipped unread
      std::string("T\r\n\x10"
                  "A\x01\r\nab\r\x11"
                  "cd\x11\r\n"),
      // bytes between topics past what a source line holds, any byte among them
      std::string("T\r\n\x10"
                  "A\x01\r\nx\x11\r\n") +
          std::string(40000, '\0') + std::string(30000, '@') + "\x10" + "B\x01\r\ny\x11\r\n",
      // a count byte of 0, a heading marker as count byte
      std::string("T\r\n\x10"
                  "A") +
          '\0' +
          "\r\nx\x11\r\n\x10"
          "B\x10\r\ny\x11\r\n",
  };
  for (const std::string& document : documents) {
    std::string source;
    EXPECT_EQ(RoundTrip(document, &source), document) << source;
  }
}

// Random documents made of the bytes that matter most: every one the
// layout reader takes whole must come back byte for byte.
TEST(RoundTrip, RandomDocuments) {
  std::mt19937 random(12345);
  const char alphabet[] = {'\x10', '\x11', '\r', '\n', '\x12', '\x13', '\x14', '~',    'A',
                           'B',    '\\',   '[',  '#',  '@',    ' ',    '\0',   '\x82', '\xFF'};
  int whole = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string document = "T\r\n\x10";
    const auto length = std::uniform_int_distribution<int>(1, 40)(random);
    for (int at = 0; at < length; ++at) {
      document +=
          alphabet[std::uniform_int_distribution<std::size_t>(0, sizeof alphabet - 1)(random)];
    }
    if (!tools::ReadLayout(document).fault.empty()) continue;
    ++whole;
    std::string source;
    ASSERT_EQ(RoundTrip(document, &source), document) << source;
  }
  EXPECT_GT(whole, 1000);
}

}  // namespace
