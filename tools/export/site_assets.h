// The two files every exported site carries besides its pages: the
// stylesheet, in the viewer's look, and the search script.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// The stylesheet. Its colours come from the viewer's look.
std::string SiteStylesheet();

// The search script. It reads the topics from the global `zediruSearch`,
// an array of {name, href, lines}, which the site's search index sets; it
// needs the form "_search" holding the box "_words", and "_results".
std::string_view SiteScript();

}  // namespace tools
