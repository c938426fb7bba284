// `zedhelp export --html`: a document as a static site. Each topic has a
// page (or, with `single`, a section of one page), its links real links to
// the topics the viewer would open. In the document look a topic's lines
// are read for the structure they carry (tools/export/topic_blocks.h):
// paragraphs that reflow, lists, headings, preformatted blocks and code,
// beside a table of contents that one shared script builds on every page;
// in the terminal look its text stands in one monospaced block like the
// viewer's text area. Every page has the same header: the document's
// title, the first topic, the index of topics and a search box, and the
// previous and next topics once. The first topic is index.html, where the
// viewer starts. The site's own script searches a static index written
// with it; without scripts the pages work in full and the search box stays
// hidden.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/document/document_layout.h"
#include "tools/document/line_marks.h"

namespace tools {

// The site's own files. Page files are topic stems (below) and ".html",
// so only the two pages' stems need keeping from the topics.
inline constexpr std::string_view kIndexPage = "index.html";    // the first topic
inline constexpr std::string_view kTopicsPage = "topics.html";  // the index of topics
inline constexpr std::string_view kStylesheet = "style.css";
inline constexpr std::string_view kSearchScript = "search.js";
inline constexpr std::string_view kSearchData = "search-index.js";
inline constexpr std::string_view kContentsScript = "contents.js";   // the document look's
inline constexpr std::string_view kAuthorStylesheet = "author.css";  // --css FILE, copied

enum class SiteLook { kDocument, kTerminal };

struct HtmlOptions {
  bool single = false;  // the whole document as one page, a section a topic
  // The one page holds its style and scripts, allowed by their hashes:
  // a file that stands alone.
  bool self_contained = false;
  SiteLook look = SiteLook::kDocument;
  // In the terminal look, on a narrow screen the text block scales down to
  // the width, so that its lines and drawings stay whole; `wrap` wraps its
  // lines instead.
  bool wrap = false;
  std::string author_style;  // an author's stylesheet, after the site's; empty for none
};

// The stem of each topic named in `names` (as the site shows it: an
// underscore topic by the word that leads to it), in order: the letters
// and digits in small letters, each run of other bytes one "-" between
// them ("EX_BACKUP" is "ex-backup"), "topic" when none is left; cut when
// long. Stems are unique, numbered ("-2") where one would repeat, and none
// is a name the site itself uses or one some systems keep for devices
// ("index" gives "index-topic"). A stem names a page ("ex-backup.html")
// or, on a single page, the topic's anchor.
std::vector<std::string> TopicStems(std::span<const std::string_view> names);

// Receives each file of the site: its name in the site's folder and its
// bytes, or the next of them. False when they could not be taken; the
// export stops there.
using SiteWriter = std::function<bool(const std::string& file, std::string_view bytes)>;

// Whether `file` may come to a SiteWriter in several calls: the files that
// grow with the topics (the search index, the index of topics and the
// contents). Every other file comes in one.
bool ComesInPieces(std::string_view file);

// The site of a document, read in three passes over its bytes: the first
// finds the links and the words of underscore topics, the second where the
// viewer's search takes each link, and the third writes the pages, each
// page handed over whole, one topic at a time, so that no pass needs the
// document whole. Each pass takes the document's pieces in order, as the
// compiler hands them out: whole topics, from one heading up to the next,
// with `written`, the layout so far, holding at least the topics that
// begin in the piece. A link to no topic is left plain text (the checker
// reports it).
class HtmlSite {
 public:
  explicit HtmlSite(const HtmlOptions& options);
  // The site of `document` whole (laid out as `layout`, which must have no
  // fault and must outlive the site), read once; Write(write) writes it.
  // `marks`, in document order, are the lines the compiler marked:
  // examples and navigation.
  HtmlSite(std::string_view document, const DocumentLayout& layout, const HtmlOptions& options,
           std::span<const LineMark> marks = {});
  ~HtmlSite();
  HtmlSite(const HtmlSite&) = delete;
  HtmlSite& operator=(const HtmlSite&) = delete;

  // The first pass, then the second, each piece of the document in order.
  void Read(std::string_view piece, std::size_t base, const DocumentLayout& written);
  void Resolve(std::string_view piece, std::size_t base, const DocumentLayout& written);
  // After them: the whole layout, with the topics' names, and the marks.
  void Finish(const DocumentLayout& layout, std::span<const LineMark> marks);

  // Once finished: the names of the files the third pass hands over.
  std::vector<std::string> Files() const;
  // The third pass: hands each page of the piece's topics to `write`, and
  // the search index as it grows; false when `write` failed. A file may
  // come in several calls, each adding to what the calls before gave.
  bool Write(std::string_view piece, std::size_t base, const DocumentLayout& written,
             const SiteWriter& write);
  // After it: the rest of the site.
  bool Close(const SiteWriter& write);
  // The third pass and the rest, for a site of a document read whole.
  bool Write(const SiteWriter& write);

 private:
  class Builder;
  std::unique_ptr<Builder> builder_;
  std::size_t topics_ = 0;
  std::string_view document_;
  const DocumentLayout* layout_ = nullptr;
};

}  // namespace tools
