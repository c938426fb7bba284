// `zedhelp import`: Markdown files (CommonMark, with tables as GitHub
// writes them, read by the cmark-gfm library) as one help source that
// `check` passes.
//
// Each heading becomes a topic; the text before a file's first heading is a
// topic named after the file. A topic ends with links to the sections under
// it, so every topic is reached from the first: the first file's first
// topic, or, for several files, a contents topic listing each file. The
// topics are named after their headings, cut to fit a link on one line and
// made unique; no name is a prefix of an earlier one, since the viewer's
// search for a name stops at the first heading that begins with it. A
// generated HELP topic, which every document needs, comes last.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/source/diagnostics.h"

namespace tools {

struct MarkdownFile {
  std::string path;  // as given: links between the files are resolved from it
  std::string_view text;
};

// The help source of `files`, in their order. `findings` gets one entry per
// file, each with that file's warnings at its lines: characters code page
// 437 lacks, written as the nearest it has, and links to headings that no
// file holds. The source has no errors for `check`, whatever the Markdown.
std::string ImportMarkdown(std::span<const MarkdownFile> files, std::vector<Diagnostics>& findings);

}  // namespace tools
