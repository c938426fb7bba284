// The text export: the title, each topic under its name, lines as the
// viewer shows them but uncut, links as their text.
#include "tools/export/text_export.h"

#include <gtest/gtest.h>

#include "tools/source/source_compiler.h"

namespace {

TEST(ExportText, WritesEveryTopicUnderItsName) {
  tools::Diagnostics diagnostics;
  const tools::Compiled compiled = tools::CompileSource(
      "@title Tool <help>\n"
      "@topic HELP\n"
      "See [MORE] and a {word}, *bright*.\n"
      "ab~\n"
      "x~not shown\n"  // the rule fills the line, as on the screen
      "\n"
      "é \\x00 ☺ & " +
          std::string(80, 'x') +
          "\n"
          "@topic MORE\n"
          "x\n"
          "@topic ___\n"
          "@topic é\n"
          "y\n",
      diagnostics);
  ASSERT_EQ(diagnostics.ErrorCount(), 0u);
  std::string rule;
  for (int i = 0; i < 70; ++i) rule += "─";
  EXPECT_EQ(tools::ExportText(compiled.document, compiled.Layout()),
            "Tool <help>\n"
            "\n"
            "HELP\n"
            "====\n"
            "\n"
            "See MORE and a word, bright.\n"
            "ab" +
                rule +
                "\n"
                "x" +
                rule + "─" +
                "\n"
                "\n"
                "é   ☺ & " +
                std::string(80, 'x') +
                "\n"
                "\n"
                "MORE\n"
                "====\n"
                "\n"
                "x\n"
                "\n"
                "___\n"
                "===\n"
                "\n"
                "\n"
                "\n"
                "é\n"
                "=\n"
                "\n"
                "y\n");
}

}  // namespace
