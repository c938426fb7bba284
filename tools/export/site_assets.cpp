// The stylesheet and the search script of an exported site.
//
// The text block scales with the window so that 72 columns fit a phone's
// width (its font size is the width over the columns, padding and a
// monospaced font's character width of about 0.6em), or wraps; its lines
// stand one em apart so that box-drawing rows join without gaps. The page
// itself never scrolls sideways: a block wider still scrolls in itself.
#include "tools/export/site_assets.h"

#include <array>

#include "format/look.h"

namespace tools {
namespace {

// The PC's text-mode palette, by colour number.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

std::string Colour(int number) { return kPalette[static_cast<std::size_t>(number)]; }

// The text area and its padding of two columns a side, in columns.
constexpr int kBlockColumns = format::kTextWidth + 4;

constexpr std::string_view kScript =
    R"js(// The site's search. Words typed into the box list the topics whose names
// hold every word, then those whose text does, each with the line of its
// first match. The pages need none of it: the box stays hidden without it.
(function () {
  "use strict";
  var kMostShown = 50;
  var form = document.getElementById("_search");
  var box = document.getElementById("_words");
  var results = document.getElementById("_results");
  var topics = window.zediruSearch;
  if (!form || !box || !results || !Array.isArray(topics)) return;
  topics.forEach(function (topic) {
    topic.lowerName = topic.name.toLowerCase();
    topic.lowerLines = topic.lines.map(function (line) { return line.toLowerCase(); });
    topic.lowerText = topic.lowerLines.join("\n");
  });

  function holdsEvery(text, words) {
    return words.every(function (word) { return text.indexOf(word) >= 0; });
  }

  // The matches of `query`, names first; null when it holds no word.
  function find(query) {
    var words = query.toLowerCase().split(/\s+/).filter(function (word) { return word !== ""; });
    if (words.length === 0) return null;
    var byName = [], byText = [];
    topics.forEach(function (topic) {
      if (holdsEvery(topic.lowerName, words)) {
        byName.push({ topic: topic, line: "" });
      } else if (holdsEvery(topic.lowerText, words)) {
        var at = topic.lowerLines.findIndex(function (line) {
          return line.indexOf(words[0]) >= 0;
        });
        byText.push({ topic: topic, line: topic.lines[at].trim() });
      }
    });
    return byName.concat(byText);
  }

  function show() {
    var found = find(box.value);
    results.replaceChildren();
    results.hidden = found === null;
    if (found === null) return;
    var count = document.createElement("p");
    count.textContent = found.length === 0 ? "No topic holds every word."
        : found.length === 1 ? "1 topic" : found.length + " topics";
    if (found.length > kMostShown) count.textContent += ", the first " + kMostShown + " shown";
    results.appendChild(count);
    if (found.length === 0) return;
    var list = document.createElement("ol");
    found.slice(0, kMostShown).forEach(function (match) {
      var item = document.createElement("li");
      var link = document.createElement("a");
      link.href = match.topic.href;
      link.textContent = match.topic.name;
      item.appendChild(link);
      if (match.line !== "") {
        var line = document.createElement("span");
        line.className = "line";
        line.textContent = match.line;
        item.appendChild(line);
      }
      list.appendChild(item);
    });
    results.appendChild(list);
  }

  box.addEventListener("input", show);
  // "/" finds, as in the viewer, wherever the reader is not typing.
  document.addEventListener("keydown", function (event) {
    var target = event.target;
    if (event.key !== "/" || event.ctrlKey || event.altKey || event.metaKey ||
        (target instanceof HTMLElement && target.closest("input, textarea, select"))) return;
    event.preventDefault();
    box.focus();
  });
  box.addEventListener("keydown", function (event) {
    if (event.key !== "Escape") return;
    box.value = "";
    show();
  });
  form.addEventListener("submit", function (event) {
    event.preventDefault();
    var first = results.querySelector("a");
    if (first) first.click();
  });
  form.hidden = false;
})();
)js";

}  // namespace

std::string SiteStylesheet() {
  const std::string text = Colour(format::kTextForeground);
  const std::string background = Colour(format::kTextBackground);
  const std::string columns = std::to_string(kBlockColumns);
  return "/* The site's look; the text block is the viewer's text area. */\n"
         "body { margin: 0; font-family: sans-serif; line-height: 1.4; color: #000; "
         "background: #fff; overflow-wrap: anywhere; }\n"
         "header { padding: 0.5rem 1rem; color: #000; background: #aaaaaa; }\n"
         "header a { color: #000; }\n"
         "header .site { margin: 0 0 0.25rem; font-weight: bold; }\n"
         "nav ul { display: flex; flex-wrap: wrap; gap: 0.25rem 1.25rem; margin: 0; padding: 0; "
         "list-style: none; }\n"
         ".search { margin: 0.5rem 0 0; }\n"
         ".search input { box-sizing: border-box; max-width: 100%; font: inherit; }\n"
         ".results { margin: 0.5rem 0 0; padding: 0.25rem 0.75rem; background: #fff; }\n"
         ".results p { margin: 0.25rem 0; }\n"
         ".results .line { display: block; font-family: monospace, monospace; "
         "white-space: pre-wrap; overflow-wrap: anywhere; }\n"
         "main { padding: 1rem; }\n"
         "h1 { font-size: 1.5rem; margin: 0 0 0.75rem; }\n"
         "h2 { font-size: 1.25rem; margin: 1.5rem 0 0.5rem; }\n"
         "section > nav { margin: 0 0 0.5rem; }\n"
         ".letters { margin: 0 0 1rem; }\n"
         "pre.topic {\n"
         "  box-sizing: border-box; width: max-content; max-width: 100%; margin: 0;\n"
         "  padding: 1em 2ch; overflow-x: auto; white-space: pre;\n"
         "  font-family: monospace, monospace; line-height: 1;\n"
         "  font-size: min(1rem, calc((100vw - 2rem) / " +
         columns + " / 0.62));\n" + "  color: " + text + "; background: " + background +
         ";\n"
         "}\n"
         "pre.topic.wrap { width: auto; max-width: " +
         columns +
         "ch; font-size: 1rem; white-space: pre-wrap; overflow-wrap: anywhere; }\n"
         "pre.topic em { font-style: normal; color: " +
         Colour(format::kHighlightForeground) +
         "; }\n"
         "pre.topic a { text-decoration: underline 1px; text-underline-offset: 0.1em; color: " +
         Colour(format::kLinkForeground) +
         "; }\n"
         "pre.topic a:focus, pre.topic a:hover { outline: none; background: " +
         Colour(format::kSelectedLinkBackground) +
         "; }\n"
         "@media print {\n"
         "  header, .results, section > nav { display: none; }\n"
         "  pre.topic { max-width: none; font-size: 10pt; color: #000; background: none; }\n"
         "  pre.topic em { color: #000; font-weight: bold; }\n"
         "  pre.topic a { color: #000; text-decoration: underline; }\n"
         "}\n";
}

std::string_view SiteScript() { return kScript; }

}  // namespace tools
