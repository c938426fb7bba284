// zedhelp import on any Markdown, as one file and as two that link to
// each other: whatever the input, the source it writes must pass check
// with no error, and so compile. Bytes that are not UTF-8 text are
// refused with an error, and then nothing is written.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command_line.h"
#include "tools/import/markdown_import.h"

namespace {

void ExpectClean(const std::vector<tools::MarkdownFile>& files) {
  std::vector<tools::Diagnostics> findings;
  const std::string source = tools::ImportMarkdown(files, findings);
  if (findings.size() != files.size()) std::abort();
  std::size_t errors = 0;
  for (const tools::Diagnostics& file : findings) errors += file.ErrorCount();
  if ((errors > 0) != source.empty()) std::abort();
  if (errors > 0) return;
  tools::Diagnostics check;
  tools::CheckSource(source, check);
  if (check.ErrorCount() > 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view markdown(reinterpret_cast<const char*>(data), size);
  ExpectClean({{"doc.md", markdown}});
  const std::size_t half = size / 2;
  ExpectClean({{"a.md", markdown.substr(0, half)}, {"sub/../b.md", markdown.substr(half)}});
  return 0;
}
