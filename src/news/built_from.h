// What each bulletin was last built from, kept in the state directory beside the feeds'
// copies ("HEADLINE.ZAQ.built"): for each of its NEWS.DEF lines, the feed's address, its
// settings and which kept copy it was built with (the copy file's inode, time and size:
// a copy is replaced whole, so a new copy is a new file, even when a run was killed
// before it could save the feed's state). A run rebuilds a bulletin
// whose record differs from what its feeds' kept copies are now, so that a bulletin
// follows its copies after any run that kept a copy but did not get to write the
// bulletin (a full disk, a kill, --print).
#pragma once

#include <string>
#include <vector>

namespace zaq {

struct BuiltFromLine {
  std::string address;
  int maxItems = 0, maxDays = 0;
  std::string copy;  // goodCopyIdentity; empty: no copy of the feed went into the bulletin
};

// The record's text of those lines.
std::string builtFromText(const std::vector<BuiltFromLine>& lines);

// The kept record of the bulletin; empty when there is none.
std::string loadBuiltFrom(const std::string& stateDirectory, const std::string& bulletin);
// Empty, or what failed (see replaceFile).
std::string saveBuiltFrom(const std::string& stateDirectory, const std::string& bulletin,
                          const std::string& text);

}  // namespace zaq
