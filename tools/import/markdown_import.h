// `zedhelp import`: Markdown files (CommonMark, with tables as GitHub
// writes them, read by the cmark-gfm library) as one help source that
// `check` passes.
//
// Each heading becomes a topic; the text before a file's first heading is a
// topic named after the file. A topic ends with links to the sections under
// it, so every topic is reached from the first: the first file's first
// topic, or, for several files, a contents topic listing every file's
// headings as they nest. The topics are named after their headings in
// capitals, as the viewer's command line reads a name, cut to fit a link on
// one line and made unique; no name is a prefix of an earlier one, since
// the viewer's search for a name stops at the first heading that begins
// with it. Each topic's text begins with its heading as written. Code
// blocks become examples. A generated HELP topic, which every document
// needs, comes last.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/source/diagnostics.h"

namespace tools {

// The most Markdown a file may hold, after gzip: its tree in cmark-gfm takes
// about 14 times the text for prose, so this one takes some 3.5 GB.
inline constexpr std::size_t kMarkdownSizeLimit = std::size_t{256} << 20;
// The most memory a file's tree may take, for the shapes of text that take
// up to 200 times their size; past it the import ends with a message.
inline constexpr std::size_t kMarkdownTreeLimit = std::size_t{4} << 30;

struct MarkdownFile {
  std::string path;  // as given: links between the files are resolved from it
  // The Markdown; without it the file at `path` is read, gzip or not.
  std::optional<std::string_view> text;
};

// The help source of `files`, in their order. `findings` gets one entry per
// file, each with that file's warnings at its lines: characters code page
// 437 lacks, written as the nearest it has, and links to headings that no
// file holds. The source has no errors for `check`, whatever the Markdown.
// A file that passes kMarkdownSizeLimit or is not UTF-8 text gets an error
// instead, and the source is empty; so it is when a file cannot be read,
// with `unreadable` (when given) set to why. A tree that would
// pass kMarkdownTreeLimit, or the memory there is, ends the program with
// a message on standard error and status 2: cmark-gfm cannot fail an
// allocation, and nothing is written before the trees are read.
std::string ImportMarkdown(std::span<const MarkdownFile> files, std::vector<Diagnostics>& findings,
                           std::string* unreadable = nullptr);

}  // namespace tools
