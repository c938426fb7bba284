// Markdown to help source. cmark-gfm parses each file into a tree of
// blocks and inlines; the topics are the runs of top-level blocks between
// headings. A block is laid out as lines of fragments (text, a link to a
// topic, a rule) with their highlight, and only the finished line is
// written in the source language, so that escapes and the highlight
// markers that must close at each line's end are decided in one place.
#include "tools/import/markdown_import.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "format/document_format.h"
#include "format/look.h"
#include "tools/document/code_page.h"

namespace tools {
namespace {

// A section is split before it passes this many lines, which leaves the
// limit of a topic some room.
constexpr std::size_t kPartLines = 480;
// Links a part may hold besides the one to the next part.
constexpr std::size_t kPartLinks = format::kMaxTopicLinks - 2;
// Names are cut to this many characters, so that a link to the next part,
// " » 12" and " (12)" added, still fits on a line after "Next: ".
constexpr std::size_t kNameLength = 56;
constexpr std::size_t kTabStop = 8;
// Blocks or inlines nested deeper than this are written as their plain
// text: no real document comes near it, and it bounds the stack.
constexpr int kMaxNesting = 16;
// A code line longer than this, which no reader reads in a window of 80
// columns, goes on in the next; the document's own limit is 32,767 bytes.
constexpr std::size_t kExampleLineLength = 4096;
constexpr int kWidth = format::kTextWidth;

constexpr std::string_view kBullet = "• ";
constexpr std::string_view kQuoteBar = "│ ";
constexpr std::string_view kContentsName = "CONTENTS";
// Joins a section's name to the number of its part. Headings' names never
// hold it, so no part's name begins another section's name.
constexpr std::string_view kPartMark = "»";

// The width of converted text: every character is one cell.
std::size_t WidthOf(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The first `width` characters of `text`, as bytes.
std::size_t BytesOfWidth(std::string_view text, std::size_t width) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (seen++ == width) break;
  }
  return at;
}

struct Fragment {
  // kVerbatim is an example's text, written as it stands; kDirective a
  // line of its own that opens or closes an example.
  enum class Kind { kText, kLink, kRule, kVerbatim, kDirective };
  std::string text;  // converted; for a link, the topic's name
  Kind kind = Kind::kText;
  bool highlight = false;
};
using Line = std::vector<Fragment>;

std::size_t WidthOf(const Line& line) {
  std::size_t width = 0;
  for (const Fragment& fragment : line) width += WidthOf(fragment.text);
  return width;
}

std::size_t LinksOf(const Line& line) {
  return static_cast<std::size_t>(std::count_if(
      line.begin(), line.end(), [](const Fragment& f) { return f.kind == Fragment::Kind::kLink; }));
}

// `text` in a text line: markup characters escaped.
void AppendEscaped(std::string_view text, bool line_start, std::string& out) {
  for (const char c : text) {
    const bool markup = c == '\\' || c == '[' || c == ']' || c == '{' || c == '}' || c == '*';
    if (markup || (line_start && (c == '#' || c == '@'))) out += '\\';
    out += c;
    line_start = false;
  }
}

// `line` as a source line. A highlight closes at the line's end, where the
// viewer ends it anyway; markers before a link on its line would draw the
// link off its text, so the link's line gives up the highlight before it.
std::string WriteLine(const Line& line) {
  const bool verbatim = std::any_of(line.begin(), line.end(), [](const Fragment& f) {
    return f.kind == Fragment::Kind::kVerbatim || f.kind == Fragment::Kind::kDirective;
  });
  if (verbatim) {
    // An example's line, and the indent of the list or quote it stands in,
    // which holds no markup.
    std::string out;
    for (const Fragment& fragment : line) out += fragment.text;
    return out;
  }
  std::size_t last_link = 0;
  for (std::size_t index = 0; index < line.size(); ++index) {
    if (line[index].kind == Fragment::Kind::kLink) last_link = index + 1;
  }
  std::string out;
  bool on = false;
  for (std::size_t index = 0; index < line.size(); ++index) {
    const Fragment& fragment = line[index];
    const bool wanted = fragment.highlight && index >= last_link && !fragment.text.empty();
    if (wanted != on && fragment.kind != Fragment::Kind::kRule) {
      out += '*';
      on = wanted;
    }
    switch (fragment.kind) {
      case Fragment::Kind::kText:
        AppendEscaped(fragment.text, out.empty(), out);
        break;
      case Fragment::Kind::kLink:
        out += '[';
        out += fragment.text;
        out += ']';
        break;
      case Fragment::Kind::kRule:
        out += '~';
        break;
      case Fragment::Kind::kVerbatim:
      case Fragment::Kind::kDirective:
        break;
    }
  }
  if (on) out += '*';
  if (!out.empty() && out.back() == ' ') out += "\\&";
  return out;
}

Line TextLine(std::string text, bool highlight = false) {
  return {Fragment{std::move(text), Fragment::Kind::kText, highlight}};
}
Line ExampleLine(std::string text) {
  return {Fragment{std::move(text), Fragment::Kind::kVerbatim}};
}
Line DirectiveLine(std::string_view directive) {
  return {Fragment{std::string(directive), Fragment::Kind::kDirective}};
}
Line LinkLine(std::string_view lead, std::string name, std::string_view tail = {}) {
  Line line;
  if (!lead.empty()) line.push_back({std::string(lead)});
  line.push_back({std::move(name), Fragment::Kind::kLink});
  if (!tail.empty()) line.push_back({std::string(tail)});
  return line;
}

// `lines` behind `first` on the first line and `rest` on the others; empty
// lines stay empty.
bool IsDirectiveLine(const Line& line) {
  return line.size() == 1 && line[0].kind == Fragment::Kind::kDirective;
}

void AddIndented(std::vector<Line>&& lines, std::string_view first, std::string_view rest,
                 std::vector<Line>& out) {
  bool first_done = false;
  for (Line& line : lines) {
    // An example's directives stand at the line's start; its first line
    // takes the marker.
    if (IsDirectiveLine(line)) {
      out.push_back(std::move(line));
      continue;
    }
    const std::string_view prefix = first_done ? rest : first;
    first_done = true;
    if (line.empty()) {
      const std::size_t kept = prefix.find_last_not_of(' ');
      if (kept != std::string_view::npos)
        out.push_back(TextLine(std::string(prefix.substr(0, kept + 1))));
      else
        out.emplace_back();
      continue;
    }
    line.insert(line.begin(), Fragment{std::string(prefix)});
    out.push_back(std::move(line));
  }
}

// Words laid into lines of at most `width` cells. A word is one or more
// fragments with no break between them; a word wider than a line is cut.
class Wrapper {
 public:
  explicit Wrapper(std::size_t width) : width_(std::max<std::size_t>(width, 8)) {}

  // Text that breaks at its spaces; with `whole`, only where it must.
  void Add(std::string_view text, bool highlight, bool whole) {
    if (whole) {
      AddToWord({std::string(text), Fragment::Kind::kText, highlight});
      return;
    }
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t space = text.find(' ', at);
      const std::size_t end = space == std::string_view::npos ? text.size() : space;
      if (end > at)
        AddToWord({std::string(text.substr(at, end - at)), Fragment::Kind::kText, highlight});
      if (space == std::string_view::npos) break;
      EndWord();
      at = space + 1;
    }
  }
  void AddLink(std::string name) { AddToWord({std::move(name), Fragment::Kind::kLink, false}); }
  void Break() {
    EndWord();
    EndLine();
    broken_ = true;
  }
  std::vector<Line> Finish() {
    EndWord();
    if (!line_.empty()) EndLine();
    while (!lines_.empty() && lines_.back().empty()) lines_.pop_back();
    return std::move(lines_);
  }

 private:
  void AddToWord(Fragment fragment) {
    word_width_ += WidthOf(fragment.text);
    word_.push_back(std::move(fragment));
  }
  void EndWord() {
    if (word_.empty()) return;
    if (!line_.empty() && line_width_ + 1 + word_width_ > width_) EndLine();
    if (!line_.empty()) {
      line_.push_back(
          {" ", Fragment::Kind::kText, line_.back().highlight && word_.front().highlight});
      ++line_width_;
    }
    for (Fragment& fragment : word_) {
      // Only text is cut: a link's name is short enough for any line. The
      // cuts walk on through the text, which may be a long line's worth.
      std::size_t width = WidthOf(fragment.text);
      if (fragment.kind == Fragment::Kind::kText && line_width_ + width > width_) {
        std::string_view rest = fragment.text;
        while (line_width_ + width > width_) {
          const std::size_t room = width_ - line_width_;
          const std::size_t cut = BytesOfWidth(rest, room);
          line_.push_back({std::string(rest.substr(0, cut)), fragment.kind, fragment.highlight});
          rest.remove_prefix(cut);
          width -= room;
          EndLine();
        }
        fragment.text = std::string(rest);
      }
      line_width_ += width;
      line_.push_back(std::move(fragment));
    }
    word_.clear();
    word_width_ = 0;
  }
  void EndLine() {
    if (line_.empty() && !broken_) return;
    // A line keeps one fragment per run of text alike, not one per word.
    Line merged;
    for (Fragment& fragment : line_) {
      if (!merged.empty() && fragment.kind == Fragment::Kind::kText &&
          merged.back().kind == Fragment::Kind::kText &&
          merged.back().highlight == fragment.highlight) {
        merged.back().text += fragment.text;
      } else {
        merged.push_back(std::move(fragment));
      }
    }
    lines_.push_back(std::move(merged));
    line_.clear();
    line_width_ = 0;
    broken_ = false;
  }

  std::size_t width_;
  std::vector<Line> lines_;
  Line line_;
  std::size_t line_width_ = 0;
  Line word_;
  std::size_t word_width_ = 0;
  bool broken_ = false;  // a hard break asked for the line just ended
};

// Whether a code point past ASCII is punctuation or a symbol rather than a
// letter or digit, by the blocks that hold them: an anchor drops them.
bool IsSign(char32_t code_point) {
  return (code_point >= 0x00A0 && code_point <= 0x00BF) || code_point == 0x00D7 ||
         code_point == 0x00F7 || (code_point >= 0x2000 && code_point <= 0x2BFF) ||
         (code_point >= 0x3000 && code_point <= 0x303F) ||
         (code_point >= 0xFE00 && code_point <= 0xFE0F) || code_point >= 0x1F000;
}

// A heading's anchor as GitHub forms it from the heading's text: small
// letters, punctuation and symbols dropped but for "-" and "_", each space
// a "-".
std::string AnchorOf(std::string_view heading) {
  std::string anchor;
  std::size_t at = 0;
  while (at < heading.size()) {
    char32_t code_point = 0;
    const std::size_t length = DecodeUtf8(heading.substr(at), code_point);
    if (length > 1 && !IsSign(code_point)) anchor.append(heading.substr(at, length));
    at += std::max<std::size_t>(length, 1);
    if (length != 1) continue;
    const auto byte = static_cast<unsigned char>(code_point);
    if (std::isalnum(byte) != 0 || byte == '-' || byte == '_') {
      anchor += static_cast<char>(std::tolower(byte));
    } else if (byte == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[at + 1])) != 0 &&
        std::isxdigit(static_cast<unsigned char>(text[at + 2])) != 0) {
      out += static_cast<char>(std::stoi(std::string(text.substr(at + 1, 2)), nullptr, 16));
      at += 2;
    } else {
      out += text[at];
    }
  }
  return out;
}

// An address with a scheme ("https:", "mailto:") or a host ("//...").
bool IsExternal(std::string_view url) {
  if (url.starts_with("//")) return true;
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  return std::all_of(url.begin(), url.begin() + static_cast<long>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
  });
}

// The text of an HTML block or tag run without its tags and comments, the
// common entities read.
std::string TextOfHtml(std::string_view html) {
  std::string text;
  std::size_t at = 0;
  while (at < html.size()) {
    if (html.substr(at).starts_with("<!--")) {
      const std::size_t end = html.find("-->", at + 4);
      at = end == std::string_view::npos ? html.size() : end + 3;
    } else if (html[at] == '<') {
      const std::size_t end = html.find('>', at);
      at = end == std::string_view::npos ? html.size() : end + 1;
      text += ' ';
    } else if (html[at] == '&') {
      static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
          {"&amp;", "&"},   {"&lt;", "<"},  {"&gt;", ">"},
          {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
      const auto* entity =
          std::find_if(std::begin(kEntities), std::end(kEntities),
                       [&](const auto& e) { return html.substr(at).starts_with(e.first); });
      if (entity == std::end(kEntities)) {
        text += '&';
        ++at;
      } else {
        text += entity->second;
        at += entity->first.size();
      }
    } else {
      text += html[at] == '\n' ? ' ' : html[at];
      ++at;
    }
  }
  return text;
}

// `text` with a to z in capitals, as the viewer's command line reads a name.
std::string InCapitals(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The values of the name and id attributes in the tags of `html`, small
// letters: the anchors the hosting sites honour besides the headings'.
std::vector<std::string> HtmlAnchors(std::string_view html) {
  std::vector<std::string> anchors;
  for (std::size_t open = html.find('<'); open != std::string_view::npos;
       open = html.find('<', open + 1)) {
    const std::string_view tag = html.substr(open, html.find('>', open) - open);
    for (const std::string_view attribute : {"name=", "id="}) {
      for (std::size_t at = tag.find(attribute); at != std::string_view::npos;
           at = tag.find(attribute, at + 1)) {
        const char before = tag[at - 1];  // the tag's "<" at least stands before
        if (before != ' ' && before != '\t' && before != '\n') continue;
        std::size_t begin = at + attribute.size();
        const char quote = begin < tag.size() ? tag[begin] : ' ';
        std::size_t end;
        if (quote == '"' || quote == '\'') {
          end = tag.find(quote, ++begin);
        } else {
          end = tag.find_first_of(" \t\n/", begin);
        }
        std::string value(tag.substr(begin, std::min(end, tag.size()) - begin));
        std::transform(value.begin(), value.end(), value.begin(), [](char c) {
          return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        });
        if (!value.empty()) anchors.push_back(std::move(value));
      }
    }
  }
  return anchors;
}

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

struct NodeFree {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
using Tree = std::unique_ptr<cmark_node, NodeFree>;

// cmark-gfm's allocations, counted: a tree that would pass its limit, or
// the memory there is, ends the program with a message instead of leaving
// the answer to the kernel. cmark_mem carries no context, so the count is
// the program's; the trees are read one at a time.
std::size_t tree_bytes = 0;
const char* tree_path = "";

[[noreturn]] void TreeTooLarge() {
  // No allocation here: there may be no memory left.
  char message[512];
  const int length = std::snprintf(
      message, sizeof message,
      "zedhelp: %s: reading this Markdown takes more than %zu GiB of memory, or more than "
      "there is; nothing was written\n",
      tree_path, kMarkdownTreeLimit >> 30);
  if (length > 0) {
    [[maybe_unused]] const ssize_t written =
        ::write(STDERR_FILENO, message, std::min<std::size_t>(length, sizeof message - 1));
  }
  std::_Exit(2);  // as for any input that cannot be read
}

std::size_t TreeRoom() {
  return tree_bytes >= kMarkdownTreeLimit ? 0 : kMarkdownTreeLimit - tree_bytes;
}

void* CountedCalloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > TreeRoom() / size) TreeTooLarge();
  void* block = std::calloc(count, size);
  if (block == nullptr) TreeTooLarge();
  tree_bytes += malloc_usable_size(block);
  return block;
}

void* CountedRealloc(void* block, std::size_t size) {
  const std::size_t before = block == nullptr ? 0 : malloc_usable_size(block);
  if (size > before && size - before > TreeRoom()) TreeTooLarge();
  void* moved = std::realloc(block, size);
  if (moved == nullptr && size != 0) TreeTooLarge();
  tree_bytes -= std::min(tree_bytes, before);
  if (moved != nullptr) tree_bytes += malloc_usable_size(moved);
  return moved;
}

void CountedFree(void* block) {
  if (block == nullptr) return;
  tree_bytes -= std::min(tree_bytes, malloc_usable_size(block));
  std::free(block);
}

cmark_mem counted_memory = {CountedCalloc, CountedRealloc, CountedFree};

struct ParserFree {
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
using Parser = std::unique_ptr<cmark_parser, ParserFree>;

Parser NewParser() {
  cmark_gfm_core_extensions_ensure_registered();
  Parser parser(cmark_parser_new_with_mem(CMARK_OPT_DEFAULT, &counted_memory));
  for (const char* name : {"table", "strikethrough", "autolink"}) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
  }
  return parser;
}

// Text checked to be UTF-8 a chunk at a time: a character cut between two
// chunks waits for the next. NUL is no text either.
class Utf8Check {
 public:
  // How many bytes from the front of `text` end whole characters, or npos
  // at a fault, whose place and byte are then kept.
  std::size_t Whole(std::string_view text, bool last) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
      const unsigned char byte = bytes[at];
      if (byte >= 0x80) {
        char32_t code_point = 0;
        const std::size_t length = DecodeUtf8(text.substr(at), code_point);
        if (length == 0) {
          if (!last && Begun(text.substr(at))) return at;
          byte_ = byte;
          return std::string_view::npos;
        }
        at += length;
        ++place_.column;
        continue;
      }
      if (byte == 0) {
        byte_ = 0;
        return std::string_view::npos;
      }
      if (byte == '\n') {
        ++place_.line;
        place_.column = 1;
      } else {
        ++place_.column;
      }
      ++at;
    }
    return at;
  }
  Place place() const { return place_; }
  unsigned char byte() const { return byte_; }

 private:
  // Whether `tail` is the beginning of a character the next chunk ends.
  static bool Begun(std::string_view tail) {
    const auto lead = static_cast<unsigned char>(tail[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || tail.size() >= length) return false;
    return std::all_of(tail.begin() + 1, tail.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
  }
  Place place_;
  unsigned char byte_ = 0;
};

// Where a file's bytes come from: its text given, or the file itself
// through zlib, which reads a file that is not gzip as it stands.
class MarkdownReader {
 public:
  explicit MarkdownReader(const MarkdownFile& file) : file_(file) {}
  ~MarkdownReader() {
    if (gz_ != nullptr) gzclose(gz_);
  }
  MarkdownReader(const MarkdownReader&) = delete;
  MarkdownReader& operator=(const MarkdownReader&) = delete;

  // False with `error` set when the file cannot be opened.
  bool Open(std::string& error) {
    if (file_.text) {
      size_ = file_.text->size();
      return true;
    }
    // Opened without waiting, which a FIFO would do for a writer.
    const int fd = ::open(file_.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, O_RDONLY) != 0) {
      error = "cannot read " + file_.path + ": " +
              (fd < 0 ? std::strerror(errno) : "not a regular file");
      if (fd >= 0) ::close(fd);
      return false;
    }
    size_ = static_cast<std::size_t>(info.st_size);
    gz_ = gzdopen(fd, "rb");
    if (gz_ == nullptr) {
      ::close(fd);
      error = "cannot read " + file_.path + ": out of memory";
      return false;
    }
    gzbuffer(gz_, 1 << 17);
    return true;
  }
  // Appends the next chunk to `out`: false at the end; false with `error`
  // set when the file cannot be read on.
  bool Next(std::string& out, std::string& error) {
    constexpr std::size_t kChunk = 1 << 20;
    if (file_.text) {
      const std::string_view rest = file_.text->substr(std::min(at_, file_.text->size()));
      if (rest.empty()) return false;
      const std::string_view chunk = rest.substr(0, kChunk);
      out.append(chunk);
      at_ += chunk.size();
      return true;
    }
    const std::size_t before = out.size();
    out.resize(before + kChunk);
    const int read = gzread(gz_, out.data() + before, static_cast<unsigned>(kChunk));
    out.resize(before + static_cast<std::size_t>(std::max(read, 0)));
    // A gzip file cut short ends its reads with an error of its own.
    int code = Z_OK;
    const char* why = gzerror(gz_, &code);
    if (read < 0 || (code != Z_OK && code != Z_STREAM_END)) {
      // zlib leads its message with "<fd:3>: ", the name it has for the file.
      std::string_view said = why;
      if (said.starts_with("<fd:")) said.remove_prefix(std::min(said.find(": ") + 2, said.size()));
      error = "cannot read " + file_.path + ": " +
              (code == Z_ERRNO ? std::string(std::strerror(errno)) : std::string(said));
      return false;
    }
    at_ += static_cast<std::size_t>(std::max(read, 0));
    return read > 0;
  }
  std::size_t BytesRead() const { return at_; }
  // The file's size as it stands, gzip or not.
  std::size_t Size() const { return size_; }

 private:
  const MarkdownFile& file_;
  gzFile gz_ = nullptr;
  std::size_t at_ = 0;
  std::size_t size_ = 0;
};

std::string_view TypeOf(cmark_node* node) { return cmark_node_get_type_string(node); }
std::string_view LiteralOf(cmark_node* node) {
  const char* literal = cmark_node_get_literal(node);
  return literal == nullptr ? std::string_view() : literal;
}

// A run of top-level blocks: the text before a file's first heading, or a
// heading and the blocks up to the next one.
struct Section {
  std::size_t file = 0;
  int level = 0;  // 0 before the first heading
  std::vector<cmark_node*> blocks;
  std::string title;  // the heading's text, converted
  std::string name;
  std::vector<std::size_t> children;
  std::vector<Line> lines;
};

struct Topic {
  std::string name;
  std::vector<Line> lines;
};

void KeepSearchesApart(std::vector<Topic>& topics);

// Names topics: unique, no prefix of an earlier one (the search would stop
// at that one's heading), and none but the help topic's beginning with
// HELP, which comes last.
class Namer {
 public:
  std::string Take(std::string_view wanted) {
    std::string base;
    for (const char c : wanted) {
      const bool dropped = c == '[' || c == ']' || c == '{' || c == '}' || c == '*' || c == '\\';
      if (!dropped && !(c == ' ' && (base.empty() || base.back() == ' '))) base += c;
    }
    // The part mark is kept for parts; a blank that is no space would let
    // a name end in the glyph of count byte 255.
    for (const auto& [from, to] : {std::pair{U'»', ">"}, std::pair{U'\u00A0', " "}}) {
      std::string glyph;
      AppendUtf8(from, glyph);
      for (std::size_t at; (at = base.find(glyph)) != std::string::npos;) {
        base.replace(at, glyph.size(), to);
      }
    }
    if (WidthOf(base) > kNameLength) {
      base.resize(BytesOfWidth(base, kNameLength));
      const std::size_t space = base.rfind(' ');
      if (space != std::string::npos && space > kNameLength / 2) base.resize(space);
    }
    base = Trimmed(base);
    if (base.empty()) base = "Section";
    // In capitals, as the viewer's command line reads a topic's name, so
    // that every topic opens from there too.
    base = InCapitals(base);
    if (base.starts_with(format::kHelpTopic)) base.insert(0, "ABOUT ");
    std::string name = base;
    // Numbers go on from the last one a base took, so a heading repeated
    // throughout a long file costs no search through those before it.
    int& number = next_numbers_.try_emplace(base, 2).first->second;
    while (Clashes(name)) name = base + " (" + std::to_string(number++) + ")";
    names_.insert(name);
    return name;
  }

 private:
  // The names that begin with `name` follow it in order, so the first
  // name from `name` on tells.
  bool Clashes(const std::string& name) const {
    const auto next = names_.lower_bound(name);
    return next != names_.end() && next->starts_with(name);
  }
  std::set<std::string> names_;
  std::map<std::string, int> next_numbers_;
};

class Importer {
 public:
  Importer(std::span<const MarkdownFile> files, std::vector<Diagnostics>& findings)
      : files_(files), findings_(findings) {
    findings_.assign(files.size(), Diagnostics());
    reported_.resize(files.size());
    warned_deep_.resize(files.size());
    warned_long_code_.resize(files.size());
  }

  std::string Run();
  const std::string& Unreadable() const { return unreadable_; }

 private:
  // `file`'s tree, read a chunk at a time; null, with an error in the
  // file's findings or in unreadable_, when it cannot be had.
  Tree Read(std::size_t file);
  void CollectSections(std::size_t file);
  void LinkSections(std::size_t file);
  // The <a name> and id anchors in `node`'s HTML.
  static std::vector<std::string> AnchorsIn(cmark_node* node);
  void Render(Section& section);
  // Converted text: every character one code page 437 has, and not one
  // the source language reserves; each substitute is reported once a file.
  std::string Convert(std::string_view text);

  void Blocks(cmark_node* first, std::size_t width, bool tight, std::vector<Line>& out);
  void Block(cmark_node* node, std::size_t width, bool tight, std::vector<Line>& out);
  void Paragraph(cmark_node* node, std::size_t width, bool highlight, std::vector<Line>& out);
  void CodeBlock(cmark_node* node, std::size_t width, std::vector<Line>& out);
  void List(cmark_node* node, std::size_t width, std::vector<Line>& out);
  void Table(cmark_node* node, std::size_t width, std::vector<Line>& out);
  void Inlines(cmark_node* first, bool highlight, Wrapper& out);
  void Inline(cmark_node* node, bool highlight, Wrapper& out);
  void Link(cmark_node* node, bool highlight, Wrapper& out);
  // The text of `node`'s inlines, as a reader sees it; converted unless
  // `converted` is false.
  std::string PlainText(cmark_node* node, bool converted = true);
  // The section a link's address names among the files, or -1.
  long TargetOf(std::string_view url);
  void Warn(std::string message) { findings_[file_].Warning(place_, std::move(message)); }
  // Whether `depth` passes the nesting written as it stands, warning once
  // a file when it does.
  bool TooDeep(int depth);
  // Counts a level of nesting while it lives.
  struct Nesting {
    explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    int& depth_;
  };

  std::string WriteTopics();
  // `lines` as topic `name`, or as its parts when they pass a topic's
  // limits, each but the last ending with a link to the next.
  void AddTopic(const std::string& name, std::vector<Line> lines, std::vector<Topic>& topics);

  std::span<const MarkdownFile> files_;
  std::vector<Diagnostics>& findings_;
  std::vector<Tree> trees_;
  std::vector<Section> sections_;
  std::vector<std::size_t> roots_;  // each file's first section
  std::vector<std::map<std::string, std::size_t>> anchors_;
  std::map<std::filesystem::path, std::size_t> file_numbers_;
  std::vector<std::set<char32_t>> reported_;  // per file
  std::size_t file_ = 0;                      // the file being read, for findings
  Place place_;
  std::string contents_name_;
  std::string unreadable_;
  int block_depth_ = 0;
  int inline_depth_ = 0;
  std::vector<bool> warned_deep_;  // per file
  std::vector<bool> warned_long_code_;
};

std::string Importer::Run() {
  for (std::size_t file = 0; file < files_.size(); ++file) {
    file_ = file;
    Tree tree = Read(file);
    if (tree == nullptr) return {};
    trees_.push_back(std::move(tree));
    std::error_code error;
    const std::filesystem::path path = std::filesystem::weakly_canonical(files_[file].path, error);
    file_numbers_.emplace(error ? std::filesystem::path(files_[file].path) : path, file);
  }
  Namer namer;
  if (files_.size() > 1) contents_name_ = namer.Take(kContentsName);
  anchors_.resize(files_.size());
  for (std::size_t file = 0; file < files_.size(); ++file) {
    file_ = file;
    CollectSections(file);
  }
  for (Section& section : sections_) section.name = namer.Take(section.title);
  for (std::size_t file = 0; file < files_.size(); ++file) LinkSections(file);
  for (Section& section : sections_) {
    file_ = section.file;
    Render(section);
    section.blocks.clear();
  }
  trees_.clear();  // every line is laid out: the Markdown is no longer needed
  return WriteTopics();
}

Tree Importer::Read(std::size_t file) {
  MarkdownReader reader(files_[file]);
  if (!reader.Open(unreadable_)) return nullptr;
  const auto too_large = [&] {
    findings_[file].Error({},
                          "more than " + std::to_string(kMarkdownSizeLimit >> 20) +
                              " MiB of Markdown, which import does not read: its tree would "
                              "take several GB of memory",
                          "split it into smaller files");
    return nullptr;
  };
  // A gzip file of more than the limit holds more still.
  if (reader.Size() > kMarkdownSizeLimit) return too_large();
  tree_path = files_[file].path.c_str();
  const Parser parser = NewParser();
  Utf8Check check;
  std::string pending;
  for (bool more = true; more;) {
    more = reader.Next(pending, unreadable_);
    if (!unreadable_.empty()) return nullptr;
    if (reader.BytesRead() > kMarkdownSizeLimit) return too_large();
    const std::size_t whole = check.Whole(pending, !more);
    if (whole == std::string_view::npos) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(check.byte()));
      findings_[file].Error(
          check.place(),
          "this is not UTF-8 text: " +
              (check.byte() == 0 ? std::string("a NUL byte") : "byte " + std::string(byte)) +
              " here",
          "convert it to UTF-8 first, for example with iconv");
      return nullptr;
    }
    cmark_parser_feed(parser.get(), pending.data(), whole);
    pending.erase(0, whole);
  }
  return Tree(cmark_parser_finish(parser.get()));
}

std::string Importer::Convert(std::string_view text) {
  std::string out, scratch;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F && byte != '~') {
      out += text[at++];
      continue;
    }
    char32_t code_point = 0xFFFD;
    const std::size_t length = std::max<std::size_t>(DecodeUtf8(text.substr(at), code_point), 1);
    const bool at_word = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n';
    at += length;
    if (code_point == '~' && at_word && at < text.size() && text[at] == '/') {
      // The home folder, as the shell spells it; a tilde is the rule marker.
      out += "$HOME";
      continue;
    }
    const std::string_view nearest = NearestOf(code_point, scratch);
    const bool itself = nearest.size() == length && text.substr(at - length, length) == nearest;
    if (!itself && code_point != '\t' && reported_[file_].insert(code_point).second) {
      std::string shown;
      AppendUtf8(code_point, shown);
      char number[16];
      std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code_point));
      // Some are in the code page, but stand for the document's codes.
      const char* why = ByteOf(code_point) >= 0 ? " stands for one of the document's codes"
                                                : " is not in code page 437";
      Warn((code_point >= 0x20 ? "'" + shown + "' (" + number + ")" : std::string(number)) + why +
           ": written as " +
           (nearest.empty() ? std::string("nothing") : "'" + std::string(nearest) + "'"));
    }
    out += nearest;
  }
  return out;
}

std::vector<std::string> Importer::AnchorsIn(cmark_node* node) {
  std::vector<std::string> anchors;
  if (cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK) return HtmlAnchors(LiteralOf(node));
  cmark_iter* iter = cmark_iter_new(node);
  while (cmark_iter_next(iter) != CMARK_EVENT_DONE) {
    cmark_node* at = cmark_iter_get_node(iter);
    const cmark_node_type type = cmark_node_get_type(at);
    if (type != CMARK_NODE_HTML_INLINE && type != CMARK_NODE_HTML_BLOCK) continue;
    std::vector<std::string> found = HtmlAnchors(LiteralOf(at));
    std::move(found.begin(), found.end(), std::back_inserter(anchors));
  }
  cmark_iter_free(iter);
  return anchors;
}

void Importer::CollectSections(std::size_t file) {
  std::map<std::string, int> seen_anchors;
  const std::size_t first_section = sections_.size();
  // The text before the first heading, or a file with none, is a topic
  // named after the file.
  const auto add_file_topic = [&] {
    Section& section = sections_.emplace_back();
    section.file = file;
    std::filesystem::path path = files_[file].path;
    if (path.extension() == ".gz") path = path.stem();
    section.title = Convert(path.stem().string());
  };
  std::vector<std::string> pending_anchors;  // for the next section
  const auto take_anchors = [&](std::vector<std::string>& anchors) {
    for (std::string& anchor : anchors) {
      anchors_[file].emplace(std::move(anchor), sections_.size() - 1);
    }
    anchors.clear();
  };
  cmark_node* next = nullptr;
  for (cmark_node* node = cmark_node_first_child(trees_[file].get()); node != nullptr;
       node = next) {
    next = cmark_node_next(node);
    place_ = {static_cast<std::size_t>(std::max(cmark_node_get_start_line(node), 1)),
              static_cast<std::size_t>(std::max(cmark_node_get_start_column(node), 1))};
    // <a name> and id anchors: in a block of HTML alone before a heading
    // they mark the heading, elsewhere the section they stand in.
    std::vector<std::string> anchors = AnchorsIn(node);
    const bool heading = cmark_node_get_type(node) == CMARK_NODE_HEADING;
    const bool alone = cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK &&
                       Trimmed(TextOfHtml(LiteralOf(node))).empty();
    if (alone || heading || sections_.size() == first_section) {
      std::move(anchors.begin(), anchors.end(), std::back_inserter(pending_anchors));
      anchors.clear();
    }
    if (heading) {
      Section section;
      section.file = file;
      section.level = cmark_node_get_heading_level(node);
      section.title = PlainText(node);
      std::string anchor = AnchorOf(PlainText(node, false));
      const int repeats = seen_anchors[anchor]++;
      if (repeats > 0) anchor += "-" + std::to_string(repeats);
      anchors_[file].emplace(anchor, sections_.size());
      sections_.push_back(std::move(section));
      take_anchors(pending_anchors);
      cmark_node_free(node);  // all that is needed of it is taken
      continue;
    }
    if (sections_.size() == first_section && !alone) add_file_topic();
    if (sections_.size() > first_section) {
      sections_.back().blocks.push_back(node);
      take_anchors(anchors);
      if (!alone) take_anchors(pending_anchors);
    }
  }
  if (sections_.size() == first_section) add_file_topic();
  take_anchors(pending_anchors);
  roots_.push_back(first_section);
}

void Importer::LinkSections(std::size_t file) {
  // Each heading lists those right under it; the rest hang on the file's
  // first topic, so that a link leads to each.
  const std::size_t root = roots_[file];
  std::vector<std::size_t> open;  // the headings above the one read
  for (std::size_t index = root; index < sections_.size() && sections_[index].file == file;
       ++index) {
    if (index == root) continue;
    const int level = sections_[index].level;
    while (!open.empty() && sections_[open.back()].level >= level) open.pop_back();
    sections_[open.empty() ? root : open.back()].children.push_back(index);
    open.push_back(index);
  }
}

void Importer::Render(Section& section) {
  std::vector<Line>& lines = section.lines;
  // The name is in capitals: the text begins with the heading as its
  // author wrote it, highlighted alone, which the site shows as the
  // page's heading.
  if (section.level > 0 && !section.title.empty()) {
    Wrapper wrapper(kWidth);
    wrapper.Add(section.title, true, false);
    lines = wrapper.Finish();
  }
  for (cmark_node* block : section.blocks) {
    std::vector<Line> block_lines;
    Block(block, kWidth, false, block_lines);
    // Each block is freed once laid out, so that the lines grow into the
    // memory the tree gives back.
    cmark_node_free(block);
    if (block_lines.empty()) continue;
    if (!lines.empty()) lines.emplace_back();
    std::move(block_lines.begin(), block_lines.end(), std::back_inserter(lines));
  }
  if (lines.empty() && section.children.empty()) lines.push_back(TextLine("(empty)", true));
  if (section.children.empty()) return;
  if (!lines.empty()) lines.emplace_back();
  for (const std::size_t child : section.children) {
    lines.push_back(LinkLine(kBullet, sections_[child].name));
  }
}

void Importer::Blocks(cmark_node* first, std::size_t width, bool tight, std::vector<Line>& out) {
  for (cmark_node* node = first; node != nullptr; node = cmark_node_next(node)) {
    std::vector<Line> lines;
    Block(node, width, tight, lines);
    if (lines.empty()) continue;
    if (!out.empty() && !tight) out.emplace_back();
    std::move(lines.begin(), lines.end(), std::back_inserter(out));
  }
}

void Importer::Block(cmark_node* node, std::size_t width, bool tight, std::vector<Line>& out) {
  if (const int line = cmark_node_get_start_line(node); line > 0) {
    place_ = {static_cast<std::size_t>(line),
              static_cast<std::size_t>(std::max(cmark_node_get_start_column(node), 1))};
  }
  const Nesting nesting(block_depth_);
  if (TooDeep(block_depth_)) {
    Wrapper wrapper(width);
    wrapper.Add(PlainText(node), false, false);
    for (Line& line : wrapper.Finish()) out.push_back(std::move(line));
    return;
  }
  switch (cmark_node_get_type(node)) {
    case CMARK_NODE_PARAGRAPH:
      Paragraph(node, width, false, out);
      return;
    case CMARK_NODE_HEADING:  // inside a list or quote: no topic of its own
      Paragraph(node, width, true, out);
      return;
    case CMARK_NODE_CODE_BLOCK:
      CodeBlock(node, width, out);
      return;
    case CMARK_NODE_LIST:
      List(node, width, out);
      return;
    case CMARK_NODE_BLOCK_QUOTE: {
      std::vector<Line> lines;
      const std::size_t bar = WidthOf(kQuoteBar);
      Blocks(cmark_node_first_child(node), width > bar + 8 ? width - bar : 8, tight, lines);
      AddIndented(std::move(lines), kQuoteBar, kQuoteBar, out);
      return;
    }
    case CMARK_NODE_THEMATIC_BREAK:
      out.push_back({Fragment{{}, Fragment::Kind::kRule}});
      return;
    case CMARK_NODE_HTML_BLOCK: {
      Wrapper wrapper(width);
      wrapper.Add(Convert(TextOfHtml(LiteralOf(node))), false, false);
      for (Line& line : wrapper.Finish()) out.push_back(std::move(line));
      return;
    }
    default:
      break;
  }
  if (TypeOf(node) == "table") {
    Table(node, width, out);
    return;
  }
  Blocks(cmark_node_first_child(node), width, tight, out);
}

void Importer::Paragraph(cmark_node* node, std::size_t width, bool highlight,
                         std::vector<Line>& out) {
  Wrapper wrapper(width);
  Inlines(cmark_node_first_child(node), highlight, wrapper);
  for (Line& line : wrapper.Finish()) out.push_back(std::move(line));
}

void Importer::CodeBlock(cmark_node* node, std::size_t width, std::vector<Line>& out) {
  // An example of the lines exactly, tabs as the spaces they stand for,
  // a line past the text area kept whole. A line the source would read as
  // the example's end or an include cannot stand in one: then each line
  // is text, one past the text area going on in the next.
  std::string_view literal = LiteralOf(node);
  if (literal.ends_with('\n')) literal.remove_suffix(1);
  std::vector<std::string> texts;
  bool example = true;
  std::size_t at = 0;
  while (at <= literal.size()) {
    const std::size_t end = std::min(literal.find('\n', at), literal.size());
    std::string expanded;
    for (const char c : literal.substr(at, end - at)) {
      if (c == '\t') {
        expanded.append(kTabStop - WidthOf(expanded) % kTabStop, ' ');
      } else {
        expanded += c;
      }
    }
    std::string text = Convert(expanded);
    if (text.starts_with("@end") || text.starts_with("@include")) example = false;
    texts.push_back(std::move(text));
    at = end + 1;
  }
  if (example) out.push_back(DirectiveLine("@example"));
  for (const std::string& text : texts) {
    // No line of a document is longer than this; none that is read is.
    const std::size_t cut_at = example ? kExampleLineLength : width;
    std::string_view rest = text;
    do {
      if (example && rest.size() > cut_at && !warned_long_code_[file_]) {
        warned_long_code_[file_] = true;
        Warn("a code line of more than " + std::to_string(kExampleLineLength) +
             " characters goes on in the next line");
      }
      const std::size_t cut = BytesOfWidth(rest, cut_at);
      out.push_back(example ? ExampleLine(std::string(rest.substr(0, cut)))
                            : TextLine(std::string(rest.substr(0, cut))));
      rest.remove_prefix(cut);
    } while (!rest.empty());
  }
  if (example) out.push_back(DirectiveLine("@end example"));
}

void Importer::List(cmark_node* node, std::size_t width, std::vector<Line>& out) {
  const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
  const bool tight = cmark_node_get_list_tight(node) != 0;
  const char delimiter = cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM ? ')' : '.';
  int number = cmark_node_get_list_start(node);
  // Ordered items line up on the widest number.
  int last = number;
  for (cmark_node* item = cmark_node_first_child(node); item != nullptr;
       item = cmark_node_next(item))
    ++last;
  const std::size_t number_width = std::to_string(std::max(last - 1, number)).size() + 2;
  for (cmark_node* item = cmark_node_first_child(node); item != nullptr;
       item = cmark_node_next(item), ++number) {
    std::string marker(kBullet);
    if (ordered) {
      marker = std::to_string(number) + delimiter;
      marker.resize(number_width, ' ');
    }
    const std::size_t marker_width = WidthOf(marker);
    std::vector<Line> lines;
    Blocks(cmark_node_first_child(item), width > marker_width + 8 ? width - marker_width : 8, tight,
           lines);
    if (lines.empty()) lines.emplace_back();
    if (!out.empty() && !tight) out.emplace_back();
    AddIndented(std::move(lines), marker, std::string(marker_width, ' '), out);
  }
}

void Importer::Table(cmark_node* node, std::size_t width, std::vector<Line>& out) {
  // Each cell on one line; the columns as wide as their widest cell, when
  // the table fits the text area, and each row as a list of its cells
  // under their headers when it does not.
  const uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(node);
  const std::size_t columns = cmark_gfm_extensions_get_table_columns(node);
  std::vector<std::vector<Line>> rows;
  for (cmark_node* row = cmark_node_first_child(node); row != nullptr; row = cmark_node_next(row)) {
    std::vector<Line>& cells = rows.emplace_back();
    for (cmark_node* cell = cmark_node_first_child(row); cell != nullptr;
         cell = cmark_node_next(cell)) {
      Wrapper wrapper(SIZE_MAX / 2);
      Inlines(cmark_node_first_child(cell), rows.size() == 1, wrapper);
      Line line;
      for (Line& part : wrapper.Finish()) {
        if (!line.empty()) line.push_back({" "});
        std::move(part.begin(), part.end(), std::back_inserter(line));
      }
      cells.push_back(std::move(line));
    }
    cells.resize(columns);
  }
  if (rows.empty()) return;
  std::vector<std::size_t> widths(columns, 0);
  for (const auto& cells : rows) {
    for (std::size_t column = 0; column < columns; ++column) {
      widths[column] = std::max(widths[column], WidthOf(cells[column]));
    }
  }
  std::size_t total = 0;
  for (const std::size_t column_width : widths) total += column_width + 3;
  if (total - 3 <= width) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
      Line line;
      for (std::size_t column = 0; column < columns; ++column) {
        Line& cell = rows[row][column];
        const std::size_t room = widths[column] - WidthOf(cell);
        const char alignment = alignments == nullptr ? 0 : static_cast<char>(alignments[column]);
        const std::size_t before = alignment == 'r' ? room : alignment == 'c' ? room / 2 : 0;
        if (column > 0) line.push_back({" │ "});
        line.push_back({std::string(before, ' ')});
        std::move(cell.begin(), cell.end(), std::back_inserter(line));
        line.push_back({std::string(room - before, ' ')});
      }
      while (!line.empty() && line.back().kind == Fragment::Kind::kText &&
             line.back().text.find_first_not_of(' ') == std::string::npos) {
        line.pop_back();
      }
      out.push_back(std::move(line));
      if (row > 0) continue;
      std::string rule;
      for (std::size_t column = 0; column < columns; ++column) {
        if (column > 0) rule += "─┼─";
        for (std::size_t cell = 0; cell < widths[column]; ++cell) rule += "─";
      }
      out.push_back(TextLine(rule));
    }
    return;
  }
  for (std::size_t row = 1; row < rows.size(); ++row) {
    if (row > 1) out.emplace_back();
    std::vector<Line> lines;
    for (std::size_t column = 0; column < columns; ++column) {
      Wrapper wrapper(width - WidthOf(kBullet));
      for (const Fragment& fragment : rows[0][column]) {
        if (fragment.kind == Fragment::Kind::kLink)
          wrapper.AddLink(fragment.text);
        else
          wrapper.Add(fragment.text, true, true);
      }
      wrapper.Add(": ", true, false);
      for (const Fragment& fragment : rows[row][column]) {
        if (fragment.kind == Fragment::Kind::kLink)
          wrapper.AddLink(fragment.text);
        else
          wrapper.Add(fragment.text, fragment.highlight, false);
      }
      for (Line& line : wrapper.Finish()) lines.push_back(std::move(line));
    }
    AddIndented(std::move(lines), kBullet, std::string(WidthOf(kBullet), ' '), out);
  }
}

void Importer::Inlines(cmark_node* first, bool highlight, Wrapper& out) {
  for (cmark_node* node = first; node != nullptr; node = cmark_node_next(node)) {
    Inline(node, highlight, out);
  }
}

void Importer::Inline(cmark_node* node, bool highlight, Wrapper& out) {
  const Nesting nesting(inline_depth_);
  if (TooDeep(inline_depth_)) {
    out.Add(PlainText(node), highlight, false);
    return;
  }
  switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
      out.Add(Convert(LiteralOf(node)), highlight, false);
      return;
    case CMARK_NODE_SOFTBREAK:
      out.Add(" ", highlight, false);
      return;
    case CMARK_NODE_LINEBREAK:
      out.Break();
      return;
    case CMARK_NODE_CODE:
      out.Add(Convert(LiteralOf(node)), highlight, true);
      return;
    case CMARK_NODE_HTML_INLINE: {
      const std::string_view tag = LiteralOf(node);
      if (tag.starts_with("<br") || tag.starts_with("<BR")) out.Break();
      return;
    }
    case CMARK_NODE_EMPH:
    case CMARK_NODE_STRONG:
      Inlines(cmark_node_first_child(node), true, out);
      return;
    case CMARK_NODE_LINK:
      Link(node, highlight, out);
      return;
    case CMARK_NODE_IMAGE:
      out.Add(PlainText(node), highlight, false);
      return;
    default:
      Inlines(cmark_node_first_child(node), highlight, out);
      return;
  }
}

void Importer::Link(cmark_node* node, bool highlight, Wrapper& out) {
  const char* written = cmark_node_get_url(node);
  const std::string url = written == nullptr ? std::string() : written;
  const std::string text = Trimmed(PlainText(node));
  const long target = IsExternal(url) ? -1 : TargetOf(url);
  if (target >= 0) {
    // A link shows the name of its topic: the text goes before it when it
    // says something else.
    const std::string& name = sections_[static_cast<std::size_t>(target)].name;
    if (InCapitals(text) == name || text.empty()) {
      out.AddLink(name);
      return;
    }
    Inlines(cmark_node_first_child(node), highlight, out);
    out.Add(" (", highlight, false);
    out.AddLink(name);
    out.Add(")", false, true);
    return;
  }
  Inlines(cmark_node_first_child(node), highlight, out);
  if (url.empty() || url.starts_with('#')) return;
  // An address keeps its tilde as the escape URLs have for it, which leads
  // to the same place: the tilde itself is the rule marker.
  std::string address = PercentDecoded(url);
  for (std::size_t at; (at = address.find('~')) != std::string::npos;) {
    address.replace(at, 1, "%7E");
  }
  std::string shown = Convert(address);
  if (shown.starts_with("mailto:")) shown.erase(0, 7);
  if (shown == text) return;
  // The address may stand on the next line, but is never broken itself.
  if (!text.empty()) out.Add(" ", false, false);
  out.Add("(" + shown + ")", false, true);
}

long Importer::TargetOf(std::string_view url) {
  const std::size_t hash = url.find('#');
  std::string path = PercentDecoded(url.substr(0, std::min(url.find('?'), hash)));
  const std::string fragment =
      hash == std::string_view::npos ? std::string() : PercentDecoded(url.substr(hash + 1));
  std::size_t file = file_;
  if (!path.empty()) {
    if (path.starts_with('/')) return -1;
    const std::filesystem::path base = std::filesystem::path(files_[file_].path).parent_path();
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(base / path, error);
    const auto found = file_numbers_.find(error ? (base / path).lexically_normal() : resolved);
    if (found == file_numbers_.end()) return -1;
    file = found->second;
  }
  if (fragment.empty()) return path.empty() ? -1 : static_cast<long>(roots_[file]);
  std::string anchor = fragment;
  std::transform(anchor.begin(), anchor.end(), anchor.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  const auto found = anchors_[file].find(anchor);
  if (found != anchors_[file].end()) return static_cast<long>(found->second);
  Warn("link to '#" + Convert(fragment) + "': " + files_[file].path +
       " has no heading of that anchor");
  return path.empty() ? -1 : static_cast<long>(roots_[file]);
}

std::string Importer::PlainText(cmark_node* node, bool converted) {
  // Walked with cmark's iterator, not by recursion: `node` may nest as
  // deep as its file does.
  std::string text;
  const auto add = [&](std::string_view literal) {
    text += converted ? Convert(literal) : std::string(literal);
  };
  cmark_iter* iter = cmark_iter_new(node);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* at = cmark_iter_get_node(iter);
    if (at == node && event == CMARK_EVENT_EXIT) continue;
    switch (cmark_node_get_type(at)) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
        add(LiteralOf(at));
        break;
      case CMARK_NODE_CODE_BLOCK:
        add(LiteralOf(at));
        text += ' ';
        break;
      case CMARK_NODE_HTML_BLOCK:
        add(TextOfHtml(LiteralOf(at)));
        text += ' ';
        break;
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
        text += ' ';
        break;
      case CMARK_NODE_PARAGRAPH:
      case CMARK_NODE_HEADING:
        if (event == CMARK_EVENT_EXIT) text += ' ';
        break;
      default:
        break;
    }
  }
  cmark_iter_free(iter);
  return text;
}

bool Importer::TooDeep(int depth) {
  if (depth <= kMaxNesting) return false;
  if (!warned_deep_[file_]) {
    warned_deep_[file_] = true;
    Warn("Markdown nested deeper than " + std::to_string(kMaxNesting) +
         " levels: what lies deeper is written as plain text");
  }
  return true;
}

std::string Importer::WriteTopics() {
  std::vector<Topic> topics;
  if (!contents_name_.empty()) {
    // Each file's headings as they nest, each level indented under the
    // one above.
    std::vector<Line> lines;
    for (std::size_t file = 0; file < files_.size(); ++file) {
      std::vector<std::pair<std::size_t, std::size_t>> open{{roots_[file], 0}};
      while (!open.empty()) {
        const auto [index, depth] = open.back();
        open.pop_back();
        lines.push_back(
            LinkLine(std::string(2 * depth, ' ') + std::string(kBullet), sections_[index].name));
        const std::vector<std::size_t>& children = sections_[index].children;
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
          open.emplace_back(*child, depth + 1);
        }
      }
    }
    AddTopic(contents_name_, std::move(lines), topics);
  }
  for (Section& section : sections_) AddTopic(section.name, std::move(section.lines), topics);
  const std::string& first = contents_name_.empty() ? sections_[0].name : contents_name_;
  AddTopic(std::string(format::kHelpTopic),
           {TextLine("TAB and Shift-TAB select a link, ENTER follows it, BACKSPACE goes back."),
            TextLine("Up, Down, PgUp and PgDn scroll; ALT-F finds a word; ALT-X leaves."),
            LinkLine("Back to ", first, ".")},
           topics);
  KeepSearchesApart(topics);

  std::string out = "# Made by zedhelp import from";
  for (const MarkdownFile& file : files_) out += " " + file.path;
  out += ".\n";
  std::string title = sections_[roots_[0]].title;
  for (const Section& section : sections_) {
    if (section.file != 0) break;
    if (section.level > 0) {
      title = section.title;
      break;
    }
  }
  title.erase(std::remove(title.begin(), title.end(), '\\'), title.end());
  title = Trimmed(title.substr(0, BytesOfWidth(title, 61)));
  out += "@title " + (title.empty() ? std::string("Help") : title) + "\n";
  for (const Topic& topic : topics) {
    out += "\n@topic " + topic.name + "\n";
    for (const Line& line : topic.lines) out += WriteLine(line) + "\n";
  }
  return out;
}

void Importer::AddTopic(const std::string& name, std::vector<Line> lines,
                        std::vector<Topic>& topics) {
  // A part ends where the lines or the links would pass a topic's limits,
  // at the last empty line when that leaves it at least half full.
  std::size_t part = 1;
  std::size_t begin = 0;
  bool in_example = false;
  while (true) {
    std::size_t end = begin, links = 0;
    while (end < lines.size() && end - begin < kPartLines - 2 &&
           links + LinksOf(lines[end]) <= kPartLinks) {
      links += LinksOf(lines[end++]);
    }
    if (end == begin && end < lines.size()) ++end;  // a line of its own, whatever it holds
    const bool last = end == lines.size();
    if (!last) {
      for (std::size_t at = end; at > begin + (end - begin) / 2; --at) {
        if (lines[at - 1].empty()) {
          end = at;
          break;
        }
      }
    }
    Topic& topic = topics.emplace_back();
    topic.name =
        part == 1 ? name : name + " " + std::string(kPartMark) + " " + std::to_string(part);
    // An example cut by the part's end closes there and opens again in the
    // next part.
    if (in_example) topic.lines.push_back(DirectiveLine("@example"));
    for (std::size_t at = begin; at < end; ++at) {
      if (IsDirectiveLine(lines[at])) in_example = lines[at][0].text == "@example";
    }
    std::move(lines.begin() + static_cast<long>(begin), lines.begin() + static_cast<long>(end),
              std::back_inserter(topic.lines));
    if (last) return;
    ++part;
    if (in_example) topic.lines.push_back(DirectiveLine("@end example"));
    topic.lines.push_back({Fragment{{}, Fragment::Kind::kRule}});
    topic.lines.push_back(
        LinkLine("Next: ", name + " " + std::string(kPartMark) + " " + std::to_string(part)));
    begin = end;
  }
}

void KeepSearchesApart(std::vector<Topic>& topics) {
  // In a heading the name is followed by the topic's count byte, so the
  // search for "Step 12" stops at the heading of an earlier "Step 1" of 50
  // lines (count byte "2"). Such a topic gets an empty line more, which
  // changes its count byte; no name ends in the glyph of byte 255, the
  // count of any longer topic.
  std::unordered_map<std::string, std::size_t> numbers;
  for (std::size_t index = 0; index < topics.size(); ++index) {
    numbers.emplace(topics[index].name, index);
  }
  for (std::size_t index = 0; index < topics.size(); ++index) {
    std::vector<Line>& lines = topics[index].lines;
    while (lines.size() <= 255) {
      std::string caught = topics[index].name;
      AppendGlyph(format::CountByteFor(static_cast<long long>(lines.size()), index == 0), caught);
      const auto found = numbers.find(caught);
      if (found == numbers.end() || found->second < index) break;
      lines.insert(lines.end() - (lines.empty() ? 0 : 1), Line());
    }
  }
}

}  // namespace

std::string ImportMarkdown(std::span<const MarkdownFile> files, std::vector<Diagnostics>& findings,
                           std::string* unreadable) {
  Importer importer(files, findings);
  std::string source = importer.Run();
  if (unreadable != nullptr) *unreadable = importer.Unreadable();
  return source;
}

}  // namespace tools
