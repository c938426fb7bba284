// The files every exported site carries besides its pages: the
// stylesheet, in the document look or the viewer's, the search script,
// and the document look's contents script.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// The terminal look's stylesheet. Its colours come from the viewer's look.
std::string SiteStylesheet();

// The document look's stylesheet: prose that reflows at any width, the
// contents a side bar on a wide screen and a menu on a narrow one, light
// or dark as the reader's system is set.
std::string DocumentStylesheet();

// The contents script. It reads the global `zediruContents`, an array of
// [depth, href, name] in order, when there is one, and builds the nested
// list in the "_contents" nav's details; it opens them on a wide screen.
std::string_view ContentsScript();

// The search script. It reads the topics from the global `zediruSearch`,
// an array of {name, href, lines}, which the site's search index sets; it
// needs the form "_search" holding the box "_words", and "_results".
std::string_view SiteScript();

}  // namespace tools
