// The HTML export. Every page is built in memory and handed over whole,
// one topic at a time, so a large document never stands in memory as a
// site; the link search is built once and shared by every page.
#include "tools/html_export.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "format/look.h"
#include "tools/code_page.h"
#include "tools/link_targets.h"
#include "tools/topic_view.h"

namespace tools {
namespace {

// A file name of more bytes than this is cut (and made unique by a
// number): file systems take 255 bytes at most.
constexpr std::size_t kLongestStem = 120;

// The PC's text-mode palette, by colour number.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

constexpr const char* Colour(int number) { return kPalette[static_cast<std::size_t>(number)]; }

// Names that some systems keep for devices, whatever follows the dot.
bool IsReserved(std::string_view stem) {
  static constexpr std::string_view kReserved[] = {"index", "style", "con", "prn", "aux", "nul"};
  for (const std::string_view reserved : kReserved) {
    if (stem == reserved) return true;
  }
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
         stem[3] >= '0' && stem[3] <= '9';
}

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Letters in lower case and digits stand for themselves; every other byte
// is "_" and two hex digits. Names that differ only in case give one stem,
// which the numbering then tells apart; no stem holds "-".
std::string StemOf(std::string_view name) {
  std::string stem;
  for (const char c : name) {
    const char lower = LowerCase(c);
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
      stem += lower;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02x", static_cast<unsigned char>(c));
      stem += hex;
    }
  }
  if (stem.empty()) stem.push_back('_');
  return stem;
}

// Byte `byte`'s glyph, escaped where HTML gives the character a meaning.
void AppendCharacter(std::uint8_t byte, std::string& html) {
  switch (byte) {
    case '&':
      html += "&amp;";
      break;
    case '<':
      html += "&lt;";
      break;
    case '>':
      html += "&gt;";
      break;
    case '"':
      html += "&quot;";
      break;
    default:
      AppendGlyph(byte, html);
  }
}

void AppendText(std::string_view bytes, std::string& html) {
  for (const char c : bytes) AppendCharacter(static_cast<std::uint8_t>(c), html);
}

std::string Stylesheet() {
  char css[768];
  std::snprintf(css, sizeof css,
                "/* The viewer's text area: 72 columns in its colours. */\n"
                "body { margin: 2em; font-family: sans-serif; }\n"
                "pre.topic {\n"
                "  display: inline-block; margin: 0; padding: 1em 2ch;\n"
                "  width: %dch; white-space: pre; overflow-x: auto;\n"
                "  font-family: monospace; line-height: 1.2;\n"
                "  color: %s; background: %s;\n"
                "}\n"
                "pre.topic em { font-style: normal; color: %s; }\n"
                "pre.topic a { text-decoration: none; color: %s; }\n"
                "pre.topic a:focus, pre.topic a:hover { background: %s; }\n",
                format::kTextWidth, Colour(format::kTextForeground),
                Colour(format::kTextBackground), Colour(format::kHighlightForeground),
                Colour(format::kLinkForeground), Colour(format::kSelectedLinkBackground));
  return css;
}

void OpenPage(std::string_view title, std::string& html) {
  html +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>";
  AppendText(title, html);
  html += "</title>\n<link rel=\"stylesheet\" href=\"";
  html += kStylesheet;
  html += "\">\n</head>\n<body>\n";
}

void ClosePage(std::string& html) { html += "</body>\n</html>\n"; }

// The index page: the title, then every topic by name, case aside.
std::string IndexPage(std::string_view document, const DocumentLayout& layout,
                      const std::vector<std::string>& files) {
  const std::string_view title = document.substr(0, layout.title_end);
  std::vector<std::size_t> order(layout.topics.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<std::string> keys;  // the names in lower case
  keys.reserve(order.size());
  for (const TopicLayout& topic : layout.topics) {
    keys.emplace_back(topic.name);
    for (char& c : keys.back()) c = LowerCase(c);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (keys[a] != keys[b]) return keys[a] < keys[b];
    return layout.topics[a].name < layout.topics[b].name;
  });

  std::string html;
  OpenPage(title, html);
  html += "<h1>";
  AppendText(title, html);
  html += "</h1>\n<ul>\n";
  for (const std::size_t topic : order) {
    html += "<li><a href=\"" + files[topic] + "\">";
    AppendText(layout.topics[topic].name, html);
    html += "</a></li>\n";
  }
  html += "</ul>\n";
  ClosePage(html);
  return html;
}

// A page shows the text area's width, with the links drawn over the text.
constexpr ViewOptions kPageView = {static_cast<std::size_t>(format::kTextWidth), true};

// What a run of cells is drawn as.
struct CellLook {
  int link = -1;  // a resolved link's index, or -1
  bool highlight = false;
  bool operator==(const CellLook&) const = default;
};

class TopicPages {
 public:
  TopicPages(std::string_view document, const DocumentLayout& layout, const Locator& locator,
             Diagnostics& diagnostics, const std::vector<std::string>& files)
      : document_(document),
        locator_(locator),
        diagnostics_(diagnostics),
        files_(files),
        layout_(layout) {}

  // Finds every link's topic, in a first reading of every topic.
  void ResolveLinks();

  std::string Page(const TopicLayout& topic);

 private:
  void AppendLine(std::span<const ViewCell> cells, const std::vector<int>& targets,
                  std::string& html);

  std::string_view document_;
  const Locator& locator_;
  Diagnostics& diagnostics_;
  const std::vector<std::string>& files_;
  const DocumentLayout& layout_;
  LinkTargets targets_;
  TopicView view_;
};

void TopicPages::ResolveLinks() {
  for (const TopicLayout& topic : layout_.topics) {
    ViewTopic(document_, topic, kPageView, view_);
    for (const ViewLink& link : view_.links) targets_.Add(link.name);
  }
  targets_.Resolve(document_, layout_);
}

std::string TopicPages::Page(const TopicLayout& topic) {
  ViewTopic(document_, topic, kPageView, view_);
  std::vector<int> targets;  // the page of each link, -1 for none
  targets.reserve(view_.links.size());
  for (const ViewLink& link : view_.links) {
    const int target = targets_.TopicOf(link.name);
    if (target < 0) {
      Report(diagnostics_, locator_, Severity::kWarning, link.position,
             "link to no topic " + Quote(link.name) + ": it is exported as plain text");
    }
    targets.push_back(target);
  }

  std::string html;
  OpenPage(topic.name, html);
  html += "<p><a href=\"";
  html += kIndexPage;
  html += "\">Back to contents</a></p>\n<h1>";
  AppendText(topic.name, html);
  html += "</h1>\n<pre class=\"topic\">\n";
  for (std::size_t line = 0; line < view_.LineCount(); ++line) {
    if (line > 0) html += '\n';
    AppendLine(view_.Line(line), targets, html);
  }
  html += "</pre>\n";
  ClosePage(html);
  return html;
}

void TopicPages::AppendLine(std::span<const ViewCell> cells, const std::vector<int>& targets,
                            std::string& html) {
  CellLook open;
  const auto close = [&] {
    if (open.link >= 0) {
      html += "</a>";
    } else if (open.highlight) {
      html += "</em>";
    }
    open = {};
  };
  for (const ViewCell& cell : cells) {
    CellLook look;
    if (cell.link >= 0 && targets[static_cast<std::size_t>(cell.link)] >= 0) {
      look.link = cell.link;
    } else {
      look.highlight = cell.highlight && cell.link < 0;
    }
    if (look != open) {
      close();
      if (look.link >= 0) {
        html += "<a href=\"";
        html += files_[static_cast<std::size_t>(targets[static_cast<std::size_t>(look.link)])];
        html += "\">";
      } else if (look.highlight) {
        html += "<em>";
      }
      open = look;
    }
    AppendCharacter(cell.byte, html);
  }
  close();
}

}  // namespace

std::vector<std::string> PageFileNames(const DocumentLayout& layout) {
  std::vector<std::string> files;
  files.reserve(layout.topics.size());
  std::unordered_set<std::string> used;
  // The next number to try after each stem, so that many names cut to one
  // stem cost no more than one try each.
  std::unordered_map<std::string, std::size_t> next_number;
  for (const TopicLayout& topic : layout.topics) {
    std::string stem = StemOf(topic.name);
    if (stem.size() > kLongestStem) stem.resize(kLongestStem);
    std::string file = stem;
    if (IsReserved(stem) || used.contains(stem)) {
      std::size_t& number = next_number.try_emplace(stem, 2).first->second;
      do {
        file.assign(stem).append(1, '-').append(std::to_string(number++));
      } while (used.contains(file));
    }
    used.insert(file);
    files.push_back(file + ".html");
  }
  return files;
}

bool ExportHtml(std::string_view document, const DocumentLayout& layout, const Locator& locator,
                Diagnostics& diagnostics, const SiteWriter& write) {
  const std::vector<std::string> files = PageFileNames(layout);
  if (!write(std::string(kStylesheet), Stylesheet())) return false;
  if (!write(std::string(kIndexPage), IndexPage(document, layout, files))) return false;
  TopicPages pages(document, layout, locator, diagnostics, files);
  pages.ResolveLinks();
  for (std::size_t topic = 0; topic < layout.topics.size(); ++topic) {
    if (!write(files[topic], pages.Page(layout.topics[topic]))) return false;
  }
  return true;
}

}  // namespace tools
