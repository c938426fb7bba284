// The stylesheets and scripts of an exported site.
//
// The document look sets prose at 1.0625rem (17 px by default) whatever the
// width, wraps any word too long for it, and lets only a <pre> scroll
// sideways; from 64em on, the contents stand in a side bar of their own.
//
// In the terminal look:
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

// The number indexes the table directly, so it must be from 0 to 15: nothing checks it, and a
// negative one would turn into a huge index in the cast. The result is ready to stand in a
// stylesheet as it is, so that 4 gives "#aa0000".
std::string Colour(int number) { return kPalette[static_cast<std::size_t>(number)]; }

// The text area and its padding of two columns a side, in columns.
constexpr int kBlockColumns = format::kTextWidth + 4;

// The elements and `window.zediruSearch` must exist when this runs, or it returns and the form
// stays hidden; the form is shown last, once every handler is in place. Small-letter copies are
// made once, so a keystroke only scans them. `lowerLines` keeps the order of `lines`, so a place
// found in one serves in the other. Words hold no white space and so never match across the "\n"
// joins: a topic found by text has a line with `words[0]`, and `at` is not -1. For "Copy file",
// "copy" on one line and "file" on another still match, and the line with "copy" is shown.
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

// Each entry is a depth, a link and a name, and `lists[d]` is the open list at depth d. For depths
// 0, 1, 1, 0 the second entry opens a list inside the first item, the third joins it, and the
// fourth pops back to the root. The test of `last` puts a first entry deeper than 0 in the root,
// as there is no item yet to nest it in. An address that ends in "/" counts as index.html, so the
// first topic is still marked as current. The 64em here must stay equal to the one in
// DocumentStylesheet().
constexpr std::string_view kContentsScript =
    R"js(// The site's contents, nested as the topics' links nest them, built once
// from the data the site wrote beside it: every page shares one list.
(function () {
  "use strict";
  var nav = document.getElementById("_contents");
  if (!nav) return;
  var details = nav.querySelector("details");
  var entries = window.zediruContents;
  if (Array.isArray(entries) && details) {
    var here = location.pathname.split("/").pop() || "index.html";
    var root = document.createElement("ul");
    var lists = [root], last = null;
    entries.forEach(function (entry) {
      var depth = entry[0];
      while (lists.length - 1 < depth && last) {
        var nested = document.createElement("ul");
        last.appendChild(nested);
        lists.push(nested);
      }
      while (lists.length - 1 > depth) lists.pop();
      var item = document.createElement("li");
      var link = document.createElement("a");
      link.href = entry[1];
      link.textContent = entry[2];
      if (entry[1] === here) link.setAttribute("aria-current", "page");
      item.appendChild(link);
      lists[lists.length - 1].appendChild(item);
      last = item;
    });
    details.insertBefore(root, details.querySelector(".topics"));
  }
  // A side bar on a wide screen, a menu to open on a narrow one.
  var wide = window.matchMedia("(min-width: 64em)");
  function fit() { if (details) details.open = wide.matches; }
  fit();
  wide.addEventListener("change", fit);
})();
)js";

}  // namespace

// The document look's stylesheet is fixed text and takes nothing from the viewer's colours, unlike
// SiteStylesheet(). On screen its colours go through the custom properties in `:root`, and the
// dark scheme only sets those anew, so a rule with a colour written out would not follow the
// reader's scheme. Print sets black on white for the body itself, whichever scheme is in use.
std::string DocumentStylesheet() {
  // Several rules rest on the cascade. `main ul` comes after `nav ul` with equal weight and would
  // indent the lists of links inside `main`, so `main nav ul` takes that padding off again.
  // `min-width: 0` and `minmax(0, 1fr)` let the text column be narrower than its longest
  // preformatted line; without them a wide <pre> would stretch the grid instead of scrolling in
  // itself. The summary is hidden on a wide screen only while the contents are open, so a closed
  // list can still be opened there. Print wraps <pre> because paper cannot scroll.
  return R"css(/* The site's look: documentation that reads on any screen. */
:root {
  color-scheme: light dark;
  --text: #1b1b1b; --background: #ffffff; --muted: #555555; --line: #d0d0d0;
  --link: #0b57a4; --code-background: #f3f3f3; --bar: #f7f7f7;
}
@media (prefers-color-scheme: dark) {
  :root {
    --text: #e6e6e6; --background: #161616; --muted: #a8a8a8; --line: #3a3a3a;
    --link: #8cc4ff; --code-background: #242424; --bar: #1e1e1e;
  }
}
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body {
  margin: 0; font-family: system-ui, sans-serif; font-size: 1.0625rem; line-height: 1.6;
  color: var(--text); background: var(--background); overflow-wrap: anywhere;
}
a { color: var(--link); }
a:focus-visible { outline: 2px solid var(--link); outline-offset: 2px; }
header { padding: 0.5rem 1rem; border-bottom: 1px solid var(--line); background: var(--bar); }
header .site { margin: 0 0 0.25rem; font-weight: bold; }
nav ul { margin: 0; padding: 0; list-style: none; }
header nav ul, .neighbours ul { display: flex; flex-wrap: wrap; gap: 0.25rem 1.25rem; }
.search { margin: 0.5rem 0 0; }
.search input { box-sizing: border-box; max-width: 100%; font: inherit; }
.results { margin: 0.5rem 0 0; }
.results p { margin: 0.25rem 0; }
.results .line { display: block; color: var(--muted); }
.page { box-sizing: border-box; max-width: 76rem; margin: 0 auto; }
.contents { padding: 0.5rem 1rem; border-bottom: 1px solid var(--line); }
.contents summary { cursor: pointer; font-weight: bold; }
.contents ul ul { padding-left: 1rem; }
.contents li { margin: 0.2rem 0; }
.contents a[aria-current="page"] { font-weight: bold; color: var(--text); }
.contents .topics { margin: 0.5rem 0 0; }
main { box-sizing: border-box; min-width: 0; max-width: 48rem; padding: 1rem; }
h1 { font-size: 1.75rem; line-height: 1.25; margin: 0.5rem 0 1rem; }
h2 { font-size: 1.375rem; line-height: 1.3; margin: 1.75rem 0 0.5rem; }
h3 { font-size: 1.125rem; margin: 1.5rem 0 0.5rem; }
p, ul, ol { margin: 0 0 1rem; }
main ul, main ol { padding-left: 1.5rem; }
main nav ul { padding-left: 0; }
pre {
  box-sizing: border-box; max-width: 100%; margin: 0 0 1rem; padding: 0.75rem 1rem;
  overflow-x: auto; font-family: ui-monospace, monospace; font-size: 0.9375rem;
  line-height: 1.35; overflow-wrap: normal; white-space: pre;
  background: var(--code-background); border-radius: 4px;
}
pre.text { line-height: 1.2; background: none; border: 1px solid var(--line); }
code { font-family: ui-monospace, monospace; }
em { font-style: normal; font-weight: bold; }
hr { border: 0; border-top: 1px solid var(--line); margin: 1.5rem 0; }
.neighbours { margin: 2rem 0 0; padding: 0.75rem 0 0; border-top: 1px solid var(--line); }
section > .neighbours { margin: 1rem 0 2rem; }
.letters { margin: 0 0 1rem; }
.letters ul { display: flex; flex-wrap: wrap; gap: 0.25rem 1rem; }
@media (min-width: 64em) {
  .page { display: grid; grid-template-columns: 17rem minmax(0, 1fr); gap: 1rem; }
  .contents {
    position: sticky; top: 0; align-self: start; max-height: 100vh; overflow-y: auto;
    border-bottom: 0; border-right: 1px solid var(--line); box-sizing: border-box;
  }
  .contents details[open] > summary { display: none; }
}
@media print {
  header, .contents, .neighbours, .results { display: none; }
  body { font-size: 11pt; color: #000; background: #fff; }
  pre { white-space: pre-wrap; background: none; }
}
)css";
}

// The view is of a constant that lasts as long as the program, so a caller may keep it without a
// copy.
std::string_view ContentsScript() { return kContentsScript; }

// The terminal look's stylesheet is put together at each call from the constants of format/look.h,
// so a change to the viewer's colours or text width reaches the exported pages with no edit here.
// Print drops those colours, and highlighted text, no longer told apart by colour, turns bold.
std::string SiteStylesheet() {
  const std::string text = Colour(format::kTextForeground);
  const std::string background = Colour(format::kTextBackground);
  // One number serves both the scaled font size and the greatest width of a wrapped block, so the
  // two forms of the block agree on how wide it is.
  const std::string columns = std::to_string(kBlockColumns);
  // In the font size, 2rem is the padding of `main` on both sides, and 0.62 is a little over the
  // usual 0.6em character so that rounding does not bring up a scroll bar. If `columns` were 72, a
  // window of 360 px with a 16 px root would give (360 - 32) / 72 / 0.62, about 7.3 px; from about
  // 746 px on, `min` holds it at 1rem. The block's 2ch of padding a side are the 4 columns added
  // in kBlockColumns, and `border-box` counts them in the wrapped width. Naming `monospace` twice
  // keeps browsers from shrinking the result lines to their smaller monospaced default.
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

// The search script is the same text for every site: topics reach it only through the index
// written beside it, which a page has to load first. Like ContentsScript(), this views a constant
// that is never freed.
std::string_view SiteScript() { return kScript; }

}  // namespace tools
