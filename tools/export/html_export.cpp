// The HTML export. A first reading of every topic finds where each link
// leads and which words lead to each underscore topic (which the index and
// the titles show in place of its run of underscores); then every page is
// built in memory and handed over whole, one topic at a time, so a large
// document never stands in memory as a site, only its search index does.
#include "tools/export/html_export.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "format/look.h"
#include "tools/document/code_page.h"
#include "tools/document/link_targets.h"
#include "tools/document/topic_view.h"
#include "tools/export/content_hash.h"
#include "tools/export/site_assets.h"
#include "tools/export/site_folder.h"
#include "tools/export/topic_blocks.h"

namespace tools {
namespace {

// A stem of more bytes than this is cut (and made unique by a number):
// file systems take 255 bytes at most.
constexpr std::size_t kLongestStem = 120;

// How many of the words that lead to an underscore topic its title shows.
constexpr std::size_t kWordsNamed = 3;
// The bytes of its first line that name an underscore topic no link names.
constexpr std::size_t kFirstLineNamed = 40;

// The files that grow with the topics (the search index, the index of
// topics, the contents) go out in pieces of about this size.
constexpr std::size_t kFileChunk = 1 << 20;

// The search index's script around its entries.
constexpr std::string_view kSearchDataBegin = "window.zediruSearch = [";
constexpr std::string_view kSearchDataEnd = "\n];\n";

// The site's own anchors hold "_", which no stem does.
constexpr std::string_view kTopicsAnchor = "_topics";

constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; base-uri 'none'; "
    "form-action 'none'";

// The stems of the site's own pages, and names some systems keep for
// devices whatever follows the dot.
bool IsReserved(std::string_view stem) {
  static constexpr std::string_view kReserved[] = {"index", "topics", "con", "prn", "aux", "nul"};
  for (const std::string_view reserved : kReserved) {
    if (stem == reserved) return true;
  }
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
         stem[3] >= '0' && stem[3] <= '9';
}

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::string StemOf(std::string_view name) {
  std::string stem;
  bool gap = false;
  for (const char c : name) {
    const char lower = LowerCase(c);
    if (!IsLetterOrDigit(lower)) {
      gap = true;
      continue;
    }
    if (gap && !stem.empty()) stem += '-';
    gap = false;
    stem += lower;
  }
  if (stem.size() > kLongestStem) stem.resize(kLongestStem);
  while (stem.ends_with('-')) stem.pop_back();
  if (stem.empty()) stem = "topic";
  if (IsReserved(stem)) stem += "-topic";
  return stem;
}

bool IsUnderscoreName(std::string_view name) {
  return !name.empty() && name.find_first_not_of('_') == std::string_view::npos;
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

// `glyphs` (UTF-8) as a JSON string. A < is escaped, so that no text
// closes the script it stands in on a page of its own.
void AppendJson(std::string_view glyphs, std::string& json) {
  json += '"';
  for (const char c : glyphs) {
    if (c == '<') {
      json += "\\u003c";
    } else if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      json += ' ';
    } else {
      json += c;
    }
  }
  json += '"';
}

// The glyphs of `bytes`, blanks at both ends and control bytes left out.
std::string Label(std::string_view bytes) {
  std::string label;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x20) label += c;
  }
  const std::size_t begin = label.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  return label.substr(begin, label.find_last_not_of(' ') + 1 - begin);
}

// A page in the terminal look shows the text area's width, with the links
// drawn over the text; in the document look every cell, and a link's word.
constexpr ViewOptions kPageView = {static_cast<std::size_t>(format::kTextWidth), true};
constexpr ViewOptions kDocumentView = {0, false};

// The contents nest no deeper than this: a long chain of links stays readable.
constexpr std::size_t kDeepestContents = 4;

// What a run of cells is drawn as.
struct CellLook {
  int link = -1;  // a resolved link's index, or -1
  bool highlight = false;
  bool operator==(const CellLook&) const = default;
};

// One name in the index of topics.
struct IndexEntry {
  std::string label;  // in the document's bytes
  std::string key;    // the label in small letters
  std::size_t topic = 0;
};

// The letter an entry is listed under, in small letters; ' ' for the
// group of the rest.
char GroupOf(const IndexEntry& entry) {
  const char first = entry.key.empty() ? ' ' : entry.key[0];
  return first >= 'a' && first <= 'z' ? first : ' ';
}

}  // namespace

class HtmlSite::Builder {
 public:
  explicit Builder(const HtmlOptions& options) : options_(options) {}

  void Read(std::string_view piece, std::size_t base, const DocumentLayout& written);
  void Resolve(std::string_view piece, std::size_t base, const DocumentLayout& written) {
    targets_.ResolvePiece(piece, base, written);
  }
  void Finish(const DocumentLayout& layout, std::span<const LineMark> marks);
  std::vector<std::string> Files() const;
  bool Write(std::string_view piece, std::size_t base, const DocumentLayout& written,
             const SiteWriter& write);
  bool Close(const SiteWriter& write);

 private:
  // Calls `each(topic, view_document, view_layout)` for each topic that
  // begins in the piece, laid out for the piece's own bytes.
  template <typename Each>
  static void EachTopic(std::string_view piece, std::size_t base, const DocumentLayout& written,
                        Each each);
  void ReadTopic(std::size_t topic, std::string_view document, const TopicLayout& layout);
  // Writes topic `topic`'s page, or its section of the one page.
  bool WriteTopic(std::size_t topic, std::string_view document, const TopicLayout& layout,
                  const SiteWriter& write);
  // Hands the search index's entries so far over, but on one page, which
  // holds them.
  bool FlushSearch(const SiteWriter& write, bool last);
  std::string Href(std::size_t topic) const {
    if (options_.single) return "#" + std::string(stems_[topic]);
    return topic == 0 ? std::string(kIndexPage) : std::string(stems_[topic]) + ".html";
  }
  std::string TopicsHref() const {
    return options_.single ? "#" + std::string(kTopicsAnchor) : std::string(kTopicsPage);
  }

  void OpenPage(std::string_view heading, std::string& html) const;
  void AppendHeader(std::size_t topic, bool neighbours, std::string& html) const;
  void AppendNeighbours(std::size_t topic, std::string& html) const;
  // With `spill`, hands `html` over whenever it has grown to a piece;
  // false when `spill` failed.
  bool AppendTopicsIndex(const char* heading, const char* group, std::string& html,
                         const std::function<bool(std::string&)>& spill = {}) const;
  void AppendTopicText(std::string_view document, const TopicLayout& topic, std::string& html);
  void AppendLine(std::span<const ViewCell> cells, const std::vector<int>& targets,
                  std::string& html) const;
  void AppendSearchEntry(std::size_t topic);

  bool Document() const { return options_.look == SiteLook::kDocument; }
  // The marks of topic `topic`.
  std::span<const LineMark> MarksOf(std::size_t topic) const;
  // The line where topic `topic`'s navigation lines begin, or SIZE_MAX.
  std::size_t NavigationOf(std::size_t topic) const;
  // The contents: each topic under the one whose link reached it first.
  void MakeContents(const std::vector<std::vector<std::string>>& links);
  void AppendContentsList(std::string& html) const;
  bool WriteContents(const SiteWriter& write) const;  // the data, then the script
  void AppendContentsNav(std::string& html) const;
  void AppendTopicBlocks(std::size_t topic, std::string_view document, const TopicLayout& layout,
                         int heading_level, std::string& html);
  void AppendPiece(const LinePiece& piece, const std::vector<int>& targets, bool trim,
                   std::string& html) const;
  void OpenMain(std::string& html) const;
  void AppendNeighboursNav(std::size_t topic, const std::string& label, std::string& html) const;
  // The whole page of a self-contained site, its style and scripts inline.
  std::string SelfContained(std::string_view body) const;

  const HtmlOptions options_;
  LineMarks marks_;
  std::vector<std::pair<std::uint8_t, std::uint32_t>> contents_;  // depth, topic, in order
  // Each topic's page name, and below its name as shown, kept one after
  // another in `kept_`: a string of its own for each cost as much again.
  std::vector<std::string_view> stems_;
  NameCopies kept_;
  std::string title_;
  std::size_t count_ = 0;   // topics
  std::string first_name_;  // the first topic's, for a document of no title
  // What the first reading gathers for each topic read: an underscore
  // topic is named by the words whose links lead to it, each once; one no
  // link reaches, by its first line.
  struct UnderscoreLink {
    std::string name, word;
  };
  std::vector<UnderscoreLink> underscore_links_;
  // The first line of each underscore topic that has one, in topic order:
  // only those are named by it, and only its first bytes.
  std::vector<std::pair<std::size_t, std::string>> first_lines_;
  // Each topic's links, with their lines, for the contents: records of a
  // fixed size, their names one after another in one string, since a
  // string and a list of them for each topic cost several times the bytes.
  struct ContentsLink {
    std::size_t name_end = 0;  // in contents_names_
    std::uint32_t topic = 0, line = 0;
  };
  std::vector<ContentsLink> contents_links_;
  std::string contents_names_;
  std::string single_;                   // the one page, as it grows
  std::string page_;                     // the page being built
  std::vector<std::string_view> names_;  // in the document's bytes
  std::vector<IndexEntry> index_;
  // The search index's script so far, its entries written as the pages
  // are: built in place, since it is about as large as the document.
  std::string search_;
  std::size_t searched_ = 0;  // topics in the index
  LinkTargets targets_;
  TopicView view_;
};

template <typename Each>
void HtmlSite::Builder::EachTopic(std::string_view piece, std::size_t base,
                                  const DocumentLayout& written, Each each) {
  const auto& topics = written.topics;
  auto topic = std::lower_bound(
      topics.begin(), topics.end(), base,
      [](const TopicLayout& t, std::size_t position) { return t.heading < position; });
  for (; topic != topics.end() && topic->heading < base + piece.size(); ++topic) {
    TopicLayout own = *topic;
    own.text_begin -= base;  // all a view reads of it
    each(static_cast<std::size_t>(topic - topics.begin()), piece, own);
  }
}

void HtmlSite::Builder::Read(std::string_view piece, std::size_t base,
                             const DocumentLayout& written) {
  if (base == 0) title_ = piece.substr(0, written.title_end);
  EachTopic(piece, base, written,
            [this](std::size_t topic, std::string_view document, const TopicLayout& layout) {
              ReadTopic(topic, document, layout);
            });
}

void HtmlSite::Builder::ReadTopic(std::size_t topic, std::string_view document,
                                  const TopicLayout& layout) {
  ViewTopic(document, layout, {0, false}, view_);
  if (Document()) {
    for (const ViewLink& link : view_.links) {
      contents_names_ += link.name;
      contents_links_.push_back({contents_names_.size(), static_cast<std::uint32_t>(topic),
                                 static_cast<std::uint32_t>(link.line)});
    }
  }
  const bool named_by_line =
      IsUnderscoreName(layout.name) && (first_lines_.empty() || first_lines_.back().first < topic);
  for (std::size_t line = 0; named_by_line && line < view_.LineCount(); ++line) {
    std::string bytes;
    for (const ViewCell& cell : view_.Line(line)) bytes += static_cast<char>(cell.byte);
    if (std::string label = Label(bytes); !label.empty()) {
      first_lines_.emplace_back(topic, label.substr(0, kFirstLineNamed));
      break;
    }
  }
  for (const ViewLink& link : view_.links) {
    targets_.Add(link.name);
    std::string word = Label(link.text);
    if (IsUnderscoreName(link.name) && !word.empty()) {
      underscore_links_.push_back({link.name, std::move(word)});
    }
  }
}

void HtmlSite::Builder::Finish(const DocumentLayout& layout, std::span<const LineMark> marks) {
  marks_.assign(marks.begin(), marks.end());
  targets_.EndPieces();
  const std::size_t count = count_ = layout.topics.size();
  if (count > 0) first_name_ = layout.topics[0].name;
  if (Document()) {
    // The navigation lines' links say nothing of where a topic belongs.
    std::vector<std::vector<std::string>> links(count);
    std::size_t name_begin = 0;
    std::size_t topic = SIZE_MAX, navigation = SIZE_MAX;
    for (const ContentsLink& link : contents_links_) {
      const std::string_view name =
          std::string_view(contents_names_).substr(name_begin, link.name_end - name_begin);
      name_begin = link.name_end;
      if (link.topic >= count) continue;
      if (link.topic != topic) navigation = NavigationOf(topic = link.topic);
      if (link.line < navigation) {
        links[link.topic].emplace_back(name);
      }
    }
    contents_links_ = {};
    contents_names_ = {};
    MakeContents(links);
  }
  std::vector<std::vector<std::string>> words(count);
  std::unordered_set<std::string> seen;  // topic number, a 0 byte, word
  for (UnderscoreLink& link : underscore_links_) {
    const int target = targets_.TopicOf(link.name);
    if (target < 0 || static_cast<std::size_t>(target) >= count ||
        !seen.insert(std::to_string(target) + '\0' + link.word).second) {
      continue;
    }
    words[static_cast<std::size_t>(target)].push_back(std::move(link.word));
  }
  underscore_links_ = {};

  names_.resize(count);
  std::string shown;
  for (std::size_t topic = 0; topic < count; ++topic) {
    const std::string_view name = layout.topics[topic].name;
    std::vector<std::string> labels = {std::string(name)};
    if (IsUnderscoreName(name) && !words[topic].empty()) {
      labels = words[topic];
    } else if (IsUnderscoreName(name)) {
      const auto line = std::lower_bound(first_lines_.begin(), first_lines_.end(), topic,
                                         [](const std::pair<std::size_t, std::string>& kept,
                                            std::size_t wanted) { return kept.first < wanted; });
      if (line != first_lines_.end() && line->first == topic) labels = {line->second};
    }
    for (std::size_t at = 0; at < labels.size(); ++at) {
      const std::string& label = labels[at];
      // A title names the first few words.
      if (at < kWordsNamed) shown += (at > 0 ? ", " : "") + label;
      if (at == kWordsNamed) shown += ", ...";
      IndexEntry entry{label, label, topic};
      for (char& c : entry.key) c = LowerCase(c);
      index_.push_back(std::move(entry));
    }
    names_[topic] = kept_.Keep(shown);
    shown.clear();
  }
  first_lines_ = {};
  {
    const std::vector<std::string> stems = TopicStems(names_);
    stems_.reserve(stems.size());
    for (const std::string& stem : stems) stems_.push_back(kept_.Keep(stem));
  }
  // Grouped by letter, the rest first.
  std::stable_sort(index_.begin(), index_.end(), [](const IndexEntry& a, const IndexEntry& b) {
    if (GroupOf(a) != GroupOf(b)) return GroupOf(a) < GroupOf(b);
    if (a.key != b.key) return a.key < b.key;
    return a.label < b.label;
  });
  // From here on only a key's first letter is read, for its group.
  for (IndexEntry& entry : index_) entry.key = entry.key.substr(0, 1);
  // The index holds the text once more, in UTF-8 and JSON, but goes out a
  // piece at a time: room for one piece of it is made once.
  search_.reserve(kFileChunk + kFileChunk / 4);
  search_ = kSearchDataBegin;
}

void HtmlSite::Builder::OpenPage(std::string_view heading, std::string& html) const {
  html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += kGeneratorMeta;
  html += "\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // A self-contained page names its policy with its inline blocks' hashes.
  if (!options_.self_contained) {
    html += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    html += kContentSecurityPolicy;
    html += "\">\n";
  }
  if (Document()) html += "<meta name=\"color-scheme\" content=\"light dark\">\n";
  html += "<title>";
  if (!heading.empty()) {
    AppendText(heading, html);
    if (!title_.empty()) html += " — ";
  }
  AppendText(title_, html);
  html += "</title>\n";
  if (options_.self_contained) return;  // SelfContained() adds the rest of the head
  html += "<link rel=\"stylesheet\" href=\"";
  html += kStylesheet;
  html += "\">\n";
  if (!options_.author_style.empty()) {
    html += "<link rel=\"stylesheet\" href=\"";
    html += kAuthorStylesheet;
    html += "\">\n";
  }
  if (Document()) {
    html += "<script src=\"";
    html += kContentsScript;
    html += "\" defer></script>\n";
  }
  html += "<script src=\"";
  html += kSearchData;
  html += "\" defer></script>\n<script src=\"";
  html += kSearchScript;
  html += "\" defer></script>\n</head>\n<body>\n";
}

std::string HtmlSite::Builder::SelfContained(std::string_view body) const {
  std::string style = Document() ? DocumentStylesheet() : SiteStylesheet();
  const std::string& data = search_;  // closed by Close()
  std::vector<std::string> scripts = {data, std::string(SiteScript())};
  if (Document()) scripts.emplace_back(ContentsScript());
  std::string policy = "default-src 'none'; style-src " + PolicyHash(style);
  if (!options_.author_style.empty()) policy += " " + PolicyHash(options_.author_style);
  policy += "; script-src";
  for (const std::string& script : scripts) policy += " " + PolicyHash(script);
  policy += "; base-uri 'none'; form-action 'none'";
  std::string page;
  const std::size_t head_end = body.find("</title>\n") + 9;
  const std::size_t body_end = body.rfind("</body>");
  page.append(body.substr(0, head_end));
  page += "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">\n";
  page += "<style>" + style + "</style>\n";
  if (!options_.author_style.empty()) page += "<style>" + options_.author_style + "</style>\n";
  page += "</head>\n<body>\n";
  page.append(body.substr(head_end, body_end - head_end));
  // At the end, as the files' scripts wait for the page to be read.
  for (const std::string& script : scripts) page += "<script>" + script + "</script>\n";
  page.append(body.substr(body_end));
  return page;
}

// The header of every page: in the terminal look, on a topic's page, with
// its neighbours; the document look has them once, after the text.
void HtmlSite::Builder::AppendHeader(std::size_t topic, bool neighbours, std::string& html) const {
  html += "<header>\n<p class=\"site\"><a href=\"" + Href(0) + "\">";
  AppendText(title_.empty() ? first_name_ : title_, html);
  html += "</a></p>\n<nav aria-label=\"Site\">\n<ul>\n";
  if (neighbours && !Document()) AppendNeighbours(topic, html);
  html += "<li><a href=\"" + Href(0) + "\">First topic</a></li>\n";
  html += "<li><a href=\"" + TopicsHref() + "\">Index of topics</a></li>\n</ul>\n</nav>\n";
  html +=
      "<form id=\"_search\" class=\"search\" role=\"search\" hidden>\n"
      "<label for=\"_words\">Search</label>\n"
      "<input id=\"_words\" type=\"search\" autocomplete=\"off\">\n"
      "</form>\n"
      "<div id=\"_results\" class=\"results\" aria-live=\"polite\" hidden>&nbsp;</div>\n"
      "</header>\n";
}

std::span<const LineMark> HtmlSite::Builder::MarksOf(std::size_t topic) const {
  const auto [from, to] = std::equal_range(
      marks_.begin(), marks_.end(), LineMark{static_cast<std::uint32_t>(topic), 0, {}},
      [](const LineMark& a, const LineMark& b) { return a.topic < b.topic; });
  return {from, to};
}

std::size_t HtmlSite::Builder::NavigationOf(std::size_t topic) const {
  for (const LineMark& mark : MarksOf(topic)) {
    if (mark.kind == LineMark::Kind::kNavigation) return mark.line;
  }
  return SIZE_MAX;
}

void HtmlSite::Builder::MakeContents(const std::vector<std::vector<std::string>>& links) {
  // Breadth first from the first topic, then from each topic not reached
  // yet: a topic's place is under the nearest topic that links to it.
  const std::size_t count = count_;
  std::vector<std::vector<std::uint32_t>> children(count);
  std::vector<bool> placed(count, false);
  std::vector<std::uint32_t> roots, queue;
  for (std::size_t start = 0; start < count; ++start) {
    if (placed[start]) continue;
    placed[start] = true;
    roots.push_back(static_cast<std::uint32_t>(start));
    queue.assign(1, static_cast<std::uint32_t>(start));
    for (std::size_t at = 0; at < queue.size(); ++at) {
      for (const std::string& name : links[queue[at]]) {
        const int target = targets_.TopicOf(name);
        if (target < 0 || placed[static_cast<std::size_t>(target)]) continue;
        placed[static_cast<std::size_t>(target)] = true;
        children[queue[at]].push_back(static_cast<std::uint32_t>(target));
        queue.push_back(static_cast<std::uint32_t>(target));
      }
    }
  }
  // The first topic's children stand beside it: it is where the site begins.
  std::vector<std::pair<std::uint8_t, std::uint32_t>> stack;
  const auto push_children = [&](std::uint32_t topic, std::uint8_t depth) {
    for (auto child = children[topic].rbegin(); child != children[topic].rend(); ++child) {
      stack.emplace_back(depth, *child);
    }
  };
  for (auto root = roots.rbegin(); root != roots.rend(); ++root) stack.emplace_back(0, *root);
  while (!stack.empty()) {
    const auto [depth, topic] = stack.back();
    stack.pop_back();
    contents_.emplace_back(depth, topic);
    const std::size_t deeper = topic == 0 ? 0 : std::min<std::size_t>(depth + 1, kDeepestContents);
    push_children(topic, static_cast<std::uint8_t>(deeper));
  }
}

void HtmlSite::Builder::AppendContentsList(std::string& html) const {
  std::size_t depth = 0;
  html += "<ul>\n";
  for (std::size_t at = 0; at < contents_.size(); ++at) {
    const auto [entry_depth, topic] = contents_[at];
    for (; depth < entry_depth; ++depth) html += "\n<ul>\n";
    for (; depth > entry_depth; --depth) html += "</li>\n</ul>\n";
    if (at > 0 && html.back() != '\n') html += "</li>\n";
    html += "<li><a href=\"" + Href(topic) + "\">";
    AppendText(names_[topic], html);
    html += "</a>";
  }
  for (; depth > 0; --depth) html += "</li>\n</ul>\n";
  if (!contents_.empty()) html += "</li>\n";
  html += "</ul>\n";
}

bool HtmlSite::Builder::WriteContents(const SiteWriter& write) const {
  const std::string file(kContentsScript);
  std::string data = "window.zediruContents = [";
  std::string glyphs;
  for (std::size_t at = 0; at < contents_.size(); ++at) {
    const auto [depth, topic] = contents_[at];
    data += at == 0 ? "\n[" : ",\n[";
    data += std::to_string(depth) + ",";
    AppendJson(Href(topic), data);
    data += ",";
    glyphs.clear();
    for (const char c : names_[topic]) AppendGlyph(static_cast<std::uint8_t>(c), glyphs);
    AppendJson(glyphs, data);
    data += "]";
    if (data.size() >= kFileChunk) {
      if (!write(file, data)) return false;
      data.clear();
    }
  }
  data += "\n];\n";
  data += ContentsScript();
  return write(file, data);
}

// The contents: on a page, a place the shared script fills, and a link to
// the index of topics that works without it; on one page, the list itself.
void HtmlSite::Builder::AppendContentsNav(std::string& html) const {
  html +=
      "<nav id=\"_contents\" class=\"contents\" aria-label=\"Contents\">\n<details>\n"
      "<summary>Contents</summary>\n";
  if (options_.single) AppendContentsList(html);
  html += "<p class=\"topics\"><a href=\"" + TopicsHref() + "\">Index of topics</a></p>\n";
  html += "</details>\n</nav>\n";
}

void HtmlSite::Builder::AppendNeighbours(std::size_t topic, std::string& html) const {
  const auto append = [&](std::size_t neighbour, const char* rel, const char* what) {
    html += "<li><a rel=\"";
    html += rel;
    html += "\" href=\"" + Href(neighbour) + "\">";
    html += what;
    AppendText(names_[neighbour], html);
    html += "</a></li>\n";
  };
  if (topic > 0) append(topic - 1, "prev", "Previous: ");
  if (topic + 1 < count_) append(topic + 1, "next", "Next: ");
}

bool HtmlSite::Builder::AppendTopicsIndex(const char* heading, const char* group, std::string& html,
                                          const std::function<bool(std::string&)>& spill) const {
  html += "<";
  html += heading;
  html += " id=\"" + std::string(kTopicsAnchor) + "\">Index of topics</";
  html += heading;
  html += ">\n";
  // The groups' labels, in the entries' order.
  std::vector<std::pair<char, std::string>> groups;
  for (const IndexEntry& entry : index_) {
    const char letter = GroupOf(entry);
    if (groups.empty() || groups.back().first != letter) {
      groups.emplace_back(letter, letter == ' ' ? std::string("Other")
                                                : std::string(1, static_cast<char>(letter - 32)));
    }
  }
  const auto anchor = [](char letter) {
    return letter == ' ' ? std::string("_other") : std::string("_letter-") + letter;
  };
  html += "<nav class=\"letters\" aria-label=\"Letters\">\n<ul>\n";
  for (const auto& [letter, label] : groups) {
    html += "<li><a href=\"#" + anchor(letter) + "\">" + label + "</a></li>\n";
  }
  html += "</ul>\n</nav>\n";
  std::size_t at = 0;
  for (const auto& [letter, label] : groups) {
    html += "<";
    html += group;
    html += " id=\"" + anchor(letter) + "\">" + label + "</";
    html += group;
    html += ">\n<ul>\n";
    for (; at < index_.size(); ++at) {
      const IndexEntry& entry = index_[at];
      if (GroupOf(entry) != letter) break;
      html += "<li><a href=\"" + Href(entry.topic) + "\">";
      AppendText(entry.label, html);
      html += "</a></li>\n";
      if (spill && html.size() >= kFileChunk && !spill(html)) return false;
    }
    html += "</ul>\n";
  }
  return true;
}

void HtmlSite::Builder::AppendTopicText(std::string_view document, const TopicLayout& topic,
                                        std::string& html) {
  ViewTopic(document, topic, kPageView, view_);
  std::vector<int> targets;  // the topic of each link, -1 for none
  targets.reserve(view_.links.size());
  for (const ViewLink& link : view_.links) targets.push_back(targets_.TopicOf(link.name));
  html += options_.wrap ? "<pre class=\"topic wrap\">\n" : "<pre class=\"topic\">\n";
  for (std::size_t line = 0; line < view_.LineCount(); ++line) {
    if (line > 0) html += '\n';
    AppendLine(view_.Line(line), targets, html);
  }
  html += "</pre>\n";
}

void HtmlSite::Builder::AppendTopicBlocks(std::size_t topic, std::string_view document,
                                          const TopicLayout& layout, int heading_level,
                                          std::string& html) {
  ViewTopic(document, layout, kDocumentView, view_);
  std::vector<int> targets;  // the topic of each link, -1 for none
  targets.reserve(view_.links.size());
  for (const ViewLink& link : view_.links) targets.push_back(targets_.TopicOf(link.name));
  const std::string heading = "h" + std::to_string(heading_level);
  const auto prose = [&](const std::vector<LinePiece>& pieces) {
    for (std::size_t at = 0; at < pieces.size(); ++at) {
      if (at > 0) html += '\n';  // reflows as a blank
      AppendPiece(pieces[at], targets, true, html);
    }
  };
  const auto lines = [&](std::vector<LinePiece> pieces) {
    while (!pieces.empty() && pieces.back().begin == pieces.back().end) pieces.pop_back();
    for (std::size_t at = 0; at < pieces.size(); ++at) {
      if (at > 0) html += '\n';
      AppendPiece(pieces[at], targets, false, html);
    }
  };
  // A <pre> may scroll on its own, so it takes the focus for the keys to.
  for (const TopicBlock& block : TopicBlocks(view_, MarksOf(topic))) {
    const std::vector<LinePiece>& first = block.items.front();
    switch (block.kind) {
      case TopicBlock::Kind::kParagraph:
        html += "<p>";
        prose(first);
        html += "</p>\n";
        break;
      case TopicBlock::Kind::kHeading:
        html += "<" + heading + ">";
        // Its highlight made it a heading: the heading's own look is enough.
        for (const LinePiece& piece : first) {
          const std::size_t start = view_.line_starts[piece.line];
          for (std::size_t at = start + piece.begin; at < start + piece.end; ++at) {
            view_.cells[at].highlight = false;
          }
          AppendPiece(piece, targets, true, html);
        }
        html += "</" + heading + ">\n";
        break;
      case TopicBlock::Kind::kList:
      case TopicBlock::Kind::kOrderedList: {
        const char* list = block.kind == TopicBlock::Kind::kList ? "ul" : "ol";
        html += "<" + std::string(list) + ">\n";
        for (const std::vector<LinePiece>& item : block.items) {
          html += "<li>";
          prose(item);
          html += "</li>\n";
        }
        html += "</" + std::string(list) + ">\n";
        break;
      }
      case TopicBlock::Kind::kPreformatted:
        html += "<pre class=\"text\" tabindex=\"0\">";
        lines(first);
        html += "</pre>\n";
        break;
      case TopicBlock::Kind::kExample:
        html += "<pre class=\"example\" tabindex=\"0\"><code>";
        lines(first);
        html += "</code></pre>\n";
        break;
      case TopicBlock::Kind::kRule:
        html += "<hr>\n";
        break;
    }
  }
}

void HtmlSite::Builder::AppendPiece(const LinePiece& piece, const std::vector<int>& targets,
                                    bool trim, std::string& html) const {
  std::span<const ViewCell> cells = view_.Line(piece.line).subspan(piece.begin);
  cells = cells.first(piece.end - piece.begin);
  while (trim && !cells.empty() && cells.front().byte == ' ') cells = cells.subspan(1);
  AppendLine(cells, targets, html);
}

void HtmlSite::Builder::AppendLine(std::span<const ViewCell> cells, const std::vector<int>& targets,
                                   std::string& html) const {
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
        html += Href(static_cast<std::size_t>(targets[static_cast<std::size_t>(look.link)]));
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

// The topic in `view_` as the search reads it: its name and its lines as
// shown.
void HtmlSite::Builder::AppendSearchEntry(std::size_t topic) {
  std::string glyphs;
  for (const char c : names_[topic]) AppendGlyph(static_cast<std::uint8_t>(c), glyphs);
  search_ += searched_++ == 0 ? "\n{\"name\":" : ",\n{\"name\":";
  AppendJson(glyphs, search_);
  search_ += ",\"href\":";
  AppendJson(Href(topic), search_);
  search_ += ",\"lines\":[";
  for (std::size_t line = 0; line < view_.LineCount(); ++line) {
    glyphs.clear();
    for (const ViewCell& cell : view_.Line(line)) AppendGlyph(cell.byte, glyphs);
    if (line > 0) search_ += ',';
    AppendJson(glyphs, search_);
  }
  search_ += "]}";
}

std::vector<std::string> HtmlSite::Builder::Files() const {
  std::vector<std::string> files;
  if (options_.single) {
    files.emplace_back(kIndexPage);
    if (options_.self_contained) return files;
  } else {
    for (std::size_t topic = 0; topic < stems_.size(); ++topic) files.push_back(Href(topic));
    files.emplace_back(kTopicsPage);
  }
  for (const std::string_view file : {kSearchData, kStylesheet, kSearchScript}) {
    files.emplace_back(file);
  }
  if (Document()) files.emplace_back(kContentsScript);
  if (!options_.author_style.empty()) files.emplace_back(kAuthorStylesheet);
  return files;
}

bool HtmlSite::Builder::FlushSearch(const SiteWriter& write, bool last) {
  if (last) search_ += kSearchDataEnd;
  if (options_.self_contained || (!last && search_.size() < kFileChunk)) return true;
  const bool written = write(std::string(kSearchData), search_);
  search_.clear();
  return written;
}

// The document look's pages: the contents beside the text.
void HtmlSite::Builder::OpenMain(std::string& html) const {
  if (!Document()) {
    html += "<main>\n";
    return;
  }
  html += "<div class=\"page\">\n";
  AppendContentsNav(html);
  html += "<main id=\"_main\">\n";
}

void HtmlSite::Builder::AppendNeighboursNav(std::size_t topic, const std::string& label,
                                            std::string& html) const {
  html += Document() ? "<nav class=\"neighbours\" aria-label=\"" : "<nav aria-label=\"";
  AppendText(label, html);
  html += "\">\n<ul>\n";
  AppendNeighbours(topic, html);
  html += "</ul>\n</nav>\n";
}

bool HtmlSite::Builder::Write(std::string_view piece, std::size_t base,
                              const DocumentLayout& written, const SiteWriter& write) {
  if (base == 0 && options_.single) {
    OpenPage({}, single_);
    AppendHeader(0, false, single_);
    OpenMain(single_);
    single_ += "<h1>";
    AppendText(title_, single_);
    single_ += "</h1>\n";
  }
  bool ok = true;
  EachTopic(piece, base, written,
            [&](std::size_t topic, std::string_view document, const TopicLayout& layout) {
              ok = ok && topic < count_ && WriteTopic(topic, document, layout, write);
            });
  return ok;
}

bool HtmlSite::Builder::WriteTopic(std::size_t topic, std::string_view document,
                                   const TopicLayout& layout, const SiteWriter& write) {
  if (options_.single) {
    std::string& html = single_;
    html += "<section id=\"";
    html += stems_[topic];
    html += "\">\n<h2>";
    AppendText(names_[topic], html);
    html += "</h2>\n";
    const std::string label = std::string(names_[topic]) + ": previous and next";
    if (Document()) {
      AppendTopicBlocks(topic, document, layout, 3, html);
      AppendNeighboursNav(topic, label, html);
    } else {
      AppendNeighboursNav(topic, label, html);
      AppendTopicText(document, layout, html);
    }
    html += "</section>\n";
  } else {
    std::string& html = page_;
    html.clear();
    OpenPage(names_[topic], html);
    AppendHeader(topic, true, html);
    OpenMain(html);
    html += "<h1>";
    AppendText(names_[topic], html);
    html += "</h1>\n";
    if (Document()) {
      AppendTopicBlocks(topic, document, layout, 2, html);
      AppendNeighboursNav(topic, "Previous and next", html);
    } else {
      AppendTopicText(document, layout, html);
    }
    html += Document() ? "</main>\n</div>\n" : "</main>\n";
    html += "</body>\n</html>\n";
    if (!write(Href(topic), html)) return false;
  }
  AppendSearchEntry(topic);
  return FlushSearch(write, false);
}

bool HtmlSite::Builder::Close(const SiteWriter& write) {
  const char* close_main = Document() ? "</main>\n</div>\n" : "</main>\n";
  if (!FlushSearch(write, true)) return false;
  if (options_.single) {
    std::string& html = single_;
    html += "<section>\n";
    AppendTopicsIndex("h2", "h3", html);
    html += "</section>\n";
    html += close_main;
    html += "</body>\n</html>\n";
    if (options_.self_contained) return write(std::string(kIndexPage), SelfContained(html));
    if (!write(std::string(kIndexPage), html)) return false;
  } else {
    std::string& html = page_;
    html.clear();
    OpenPage("Index of topics", html);
    AppendHeader(0, false, html);
    OpenMain(html);
    const std::string file(kTopicsPage);
    const auto spill = [&](std::string& piece) {
      const bool written = write(file, piece);
      piece.clear();
      return written;
    };
    if (!AppendTopicsIndex("h1", "h2", html, spill)) return false;
    html += close_main;
    html += "</body>\n</html>\n";
    if (!write(file, html)) return false;
  }
  if (!write(std::string(kStylesheet), Document() ? DocumentStylesheet() : SiteStylesheet()) ||
      !write(std::string(kSearchScript), std::string(SiteScript()))) {
    return false;
  }
  if (Document() && !WriteContents(write)) return false;
  return options_.author_style.empty() ||
         write(std::string(kAuthorStylesheet), options_.author_style);
}

bool ComesInPieces(std::string_view file) {
  return file == kSearchData || file == kTopicsPage || file == kContentsScript;
}

std::vector<std::string> TopicStems(std::span<const std::string_view> names) {
  std::vector<std::string> stems;
  stems.reserve(names.size());
  std::unordered_set<std::string> used;
  // The next number to try after each stem, so that many names cut to one
  // stem cost no more than one try each.
  std::unordered_map<std::string, std::size_t> next_number;
  for (const std::string_view name : names) {
    const std::string stem = StemOf(name);
    std::string unique = stem;
    if (used.contains(stem)) {
      std::size_t& number = next_number.try_emplace(stem, 2).first->second;
      do {
        unique.assign(stem).append(1, '-').append(std::to_string(number++));
      } while (used.contains(unique));
    }
    used.insert(unique);
    stems.push_back(std::move(unique));
  }
  return stems;
}

HtmlSite::HtmlSite(const HtmlOptions& options) : builder_(std::make_unique<Builder>(options)) {}

HtmlSite::HtmlSite(std::string_view document, const DocumentLayout& layout,
                   const HtmlOptions& options, std::span<const LineMark> marks)
    : HtmlSite(options) {
  document_ = document;
  layout_ = &layout;
  Read(document, 0, layout);
  Resolve(document, 0, layout);
  Finish(layout, marks);
}

HtmlSite::~HtmlSite() = default;

void HtmlSite::Read(std::string_view piece, std::size_t base, const DocumentLayout& written) {
  builder_->Read(piece, base, written);
}

void HtmlSite::Resolve(std::string_view piece, std::size_t base, const DocumentLayout& written) {
  builder_->Resolve(piece, base, written);
}

void HtmlSite::Finish(const DocumentLayout& layout, std::span<const LineMark> marks) {
  builder_->Finish(layout, marks);
  topics_ = layout.topics.size();
}

std::vector<std::string> HtmlSite::Files() const {
  return topics_ == 0 ? std::vector<std::string>() : builder_->Files();
}

bool HtmlSite::Write(std::string_view piece, std::size_t base, const DocumentLayout& written,
                     const SiteWriter& write) {
  return topics_ == 0 || builder_->Write(piece, base, written, write);
}

bool HtmlSite::Close(const SiteWriter& write) { return topics_ == 0 || builder_->Close(write); }

bool HtmlSite::Write(const SiteWriter& write) {
  return Write(document_, 0, *layout_, write) && Close(write);
}

}  // namespace tools
