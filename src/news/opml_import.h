// NEWS.DEF lines from the OPML export of another feed reader: each outline with an
// xmlUrl is a feed, placed in the bulletin whose subject its category names (the folder
// it stands in, or its category attribute), else written as a comment for the sysop to
// place.
#pragma once

#include <string>
#include <string_view>

namespace zaq {

struct OpmlImport {
  bool ok = false;
  std::string lines;  // ok: NEWS.DEF's text, comments included
  std::string error;  // not ok: "line 3: ...", "not an OPML file (root element <rss>)", or
                      // "names no feed (no outline has an xmlUrl)"
};

OpmlImport importOpml(std::string_view document);

}  // namespace zaq
