// The news view: a bulletin that zaqnews wrote shown as its items, from the news
// store, in the caller's own script, a screenful of whole items at a time.
#pragma once

#include <string>
#include <vector>

namespace zaq {

struct NewsViewState {
  // Why the news view could not show a bulletin, each said once in this call's log.
  std::vector<std::string> notes;
};

extern NewsViewState newsViewState;

// Shows the bulletin's items and returns true once the caller has read past the last
// page (Q leaves for the menu, as at the page prompt). False, having shown nothing,
// when the plain pager is to show the file: --plain-bulletins, no store, no items of
// this bulletin in it, a bulletin file changed since zaqnews wrote it, or a store that
// cannot be read (said once per call in the call log).
bool showNewsView(const std::string& fileName);

}  // namespace zaq
