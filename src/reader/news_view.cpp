// The news view's screens and prompts. Each page is cleared and drawn line by line
// through the door's output, so every line passes the carrier and time checks; each
// prompt is read with readLine, so it waits as the page prompt does (inactivity,
// carrier, the time limit, the sysop's keys). The list's prompt takes C, P, Q or an
// item's number; an item's own pages take C, P and Q, C on its last page leading back
// to the list.
#include "reader/news_view.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "core/door_state.h"
#include "core/failure.h"
#include "core/menu_entries.h"
#include "files/call_log.h"
#include "files/file_lookup.h"
#include "files/news_store.h"
#include "reader/news_marks.h"
#include "reader/news_pages.h"
#include "term/caller_charset.h"
#include "term/caller_screen.h"
#include "term/input.h"
#include "term/output.h"
#include "term/prompts.h"
#include "term/terminal_state.h"

namespace zaq {

NewsViewState newsViewState;

namespace {

constexpr int red = 1, green = 2, yellow = 3, blue = 4, cyan = 6, white = 7;

// The new list holds at most this many of the newest items; marking all read at its
// end takes in the older ones too.
constexpr std::size_t newListMost = 500;

// Says in the call log why the plain pager shows a bulletin, once per call.
void noteOnce(const std::string& note) {
  logEventOnce(newsViewState.notes, "news view not used: " + note);
}

// The store's items for the bulletin, when the view may show them.
std::optional<StoredBulletin> itemsToShow(const MenuEntry& entry) {
  const std::string store = lookUpFile(newsStoreName);
  struct stat status {};
  if (lstat(store.c_str(), &status) != 0) return std::nullopt;  // no zaqnews here
  NewsStoreRead read = readNewsStore(store, entry.fileName);
  if (!read.problem.empty()) {
    noteOnce(store + ": " + read.problem + "; the bulletins are shown plain");
    return std::nullopt;
  }
  if (!read.bulletin || read.bulletin->items.empty()) return std::nullopt;
  const std::string file = lookUpFile(std::string(entry.fileName));
  if (!bulletinFileAsStored(file, *read.bulletin)) {
    noteOnce(file + " has changed since zaqnews wrote it; it is shown plain");
    return std::nullopt;
  }
  return std::move(read.bulletin);
}

void setColour(int foreground, bool bright) {
  TextStyle& style = terminalState.textStyle;
  style.foreground = foreground;
  style.background = blue;
  style.bright = bright ? 1 : 0;
  style.blink = 0;
}

void colourFor(NewsRole role) {
  switch (role) {
    case NewsRole::Heading:
      return setColour(white, true);
    case NewsRole::Title:
      return setColour(yellow, true);
    case NewsRole::Source:
      return setColour(cyan, false);
    case NewsRole::Text:
      return setColour(white, false);
    case NewsRole::Link:
      return setColour(green, true);
  }
}

void printNewsLine(std::string_view local, std::string_view text, const NewsLayout& layout) {
  if (layout.utf8)
    printLineInScripts(local, text);
  else
    printLine(text);
}

// A new item's title: its number, the tag in white on red, then the rest.
void printTagged(const NewsLine& line, const NewsLayout& layout) {
  const std::string local = layout.utf8 ? localNewsLine(line.text, layout) : line.text;
  const std::size_t tagEnd = line.tagAt + newTag.size();
  printText(std::string_view(line.text).substr(0, line.tagAt));
  TextStyle& style = terminalState.textStyle;
  style.foreground = white;
  style.background = red;
  style.bright = 1;
  printText(newTag);
  colourFor(line.role);
  printNewsLine(std::string_view(local).substr(std::min(tagEnd, local.size())),
                std::string_view(line.text).substr(tagEnd), layout);
}

// Draws the page, then marks its items read: it is on the caller's screen.
void showPage(const NewsPage& page, const NewsLayout& layout, const StoredBulletin& bulletin) {
  setColour(white, false);
  clearScreen();
  std::vector<std::string> shown;
  for (const NewsLine& line : page) {
    colourFor(line.role);
    if (line.tagAt != std::string::npos)
      printTagged(line, layout);
    else
      printNewsLine(layout.utf8 ? localNewsLine(line.text, layout) : std::string(), line.text,
                    layout);
    if (line.item < bulletin.items.size()) shown.push_back(bulletin.items[line.item].id);
  }
  markShown(shown);
}

enum class Move { Next, Previous, Item, MarkAll };

struct Answer {
  Move move;
  std::size_t item = 0;  // 1-based, for Move::Item
};

// The prompt on the screen's last row, asked until the answer is one it takes: C, P,
// Q (which leaves for the menu), M when `markAll`, or, when `items` is not 0, a number
// from 1 to items written as the list shows it.
Answer ask(const std::string& longPrompt, const std::string& shortPrompt, std::size_t items,
           const ScreenSize& screen, bool markAll = false) {
  const std::string& prompt =
      static_cast<int>(longPrompt.size()) + 6 < screen.columns ? longPrompt : shortPrompt;
  for (;;) {
    setColour(white, true);
    placedText(screen.rows, 1, prompt, false);
    std::string answer = readLine();
    if (answer == "C" || answer == "c") return {Move::Next};
    if (answer == "P" || answer == "p") return {Move::Previous};
    if (answer == "Q" || answer == "q") throw ReturnToMenu{};
    if (markAll && (answer == "M" || answer == "m")) return {Move::MarkAll};
    if (items > 0 && !answer.empty() && answer.size() <= 3 && answer[0] != '0' &&
        answer.find_first_not_of("0123456789") == std::string::npos) {
      auto number = static_cast<std::size_t>(std::stoi(answer));
      if (number <= items) return {Move::Item, number};
    }
  }
}

std::string pageOf(std::size_t at, std::size_t pages) {
  return "page " + std::to_string(at + 1) + " of " + std::to_string(pages);
}

// The layout for the caller's screen as it is now.
NewsLayout currentLayout() {
  updateCallerScreen();
  return {callerScreen.size, callerCharset.utf8};
}

// The number of the first item a list's page shows (its title, or its title marked as
// continued), 0 when it shows none.
std::size_t firstItemOn(const NewsPage& page) {
  for (const NewsLine& line : page)
    if (line.role == NewsRole::Title) return line.item + 1;
  return 0;
}

// The page of the new layout to show after a resize: in a list the one that holds the
// first item the old page showed; in one item's pages the one as far through it.
std::size_t pageAfterResize(const std::vector<NewsPage>& before, std::size_t at,
                            const std::vector<NewsPage>& after, bool list) {
  if (list) {
    const std::size_t item = firstItemOn(before[at]);
    for (std::size_t page = 0; page < after.size(); ++page) {
      const std::size_t first = firstItemOn(after[page]);
      const std::size_t next = page + 1 < after.size() ? firstItemOn(after[page + 1]) : 0;
      if (first == item || (first < item && (next == 0 || next > item))) return page;
    }
  }
  return std::min(after.size() - 1, at * after.size() / before.size());
}

// Pages through what `layOut` makes for the caller's screen: returns after C on the
// last page. `items` is the list's item count (0 for one item's own pages), its numbers
// taken as answers. The size is read at each page, so a resize shows at the next one,
// the pages laid out again. With `markAll`, the last page's prompt also takes M, which
// marks every new item read and returns.
void pageThrough(const std::function<std::vector<NewsPage>(const NewsLayout&)>& layOut,
                 std::string_view what, std::size_t items, const StoredBulletin& bulletin,
                 void (*markAll)() = nullptr) {
  NewsLayout layout = currentLayout();
  std::vector<NewsPage> pages = layOut(layout);
  std::size_t at = 0;
  for (;;) {
    showPage(pages[at], layout, bulletin);
    std::string where = std::string(what) + pageOf(at, pages.size());
    const bool offerMarkAll = markAll != nullptr && at + 1 == pages.size();
    const std::string mark = offerMarkAll ? " (M)ark all read" : "";
    Answer answer = items > 0
                        ? ask(where + " - (C)ontinue (P)revious" + mark + " (Q)uit or item 1-" +
                                  std::to_string(items) + ": ",
                              where + (offerMarkAll ? " C/P/M/Q/1-" : " C/P/Q/1-") +
                                  std::to_string(items) + ": ",
                              items, layout.screen, offerMarkAll)
                        : ask(where + " - (C)ontinue (P)revious (Q)uit: ", where + " C/P/Q: ", 0,
                              layout.screen);
    if (answer.move == Move::MarkAll) {
      markAll();
      return;
    }
    if (answer.move == Move::Next) {
      if (at + 1 == pages.size()) return;
      ++at;
    } else if (answer.move == Move::Previous) {
      if (at > 0) --at;
    } else {
      const std::size_t index = answer.item - 1;
      pageThrough(
          [&bulletin, index](const NewsLayout& l) { return newsItemPages(bulletin, index, l); },
          "item " + std::to_string(answer.item) + ", ", 0, bulletin);
    }
    // The next page is laid out again when the screen was resized meanwhile.
    if (NewsLayout now = currentLayout(); !(now.screen == layout.screen)) {
      std::vector<NewsPage> resized = layOut(now);
      at = pageAfterResize(pages, at, resized, items > 0);
      pages = std::move(resized);
      layout = now;
    }
  }
}

}  // namespace

bool showNewsView(const std::string& fileName) {
  if (doorConfig.plainBulletins) return false;
  const MenuEntry* entry = menuEntryForBulletin(fileName);
  if (entry == nullptr) return false;
  std::optional<StoredBulletin> bulletin = itemsToShow(*entry);
  if (!bulletin) return false;
  const std::string category = categoryTitle(*entry);
  std::vector<bool> isNew;
  if (keepingMarks())
    for (const StoredItem& item : bulletin->items) isNew.push_back(isNewToCaller(item));
  pageThrough([&bulletin, &category, &isNew](
                  const NewsLayout& l) { return newsListPages(*bulletin, category, l, isNew); },
              "", bulletin->items.size(), *bulletin);
  return true;
}

namespace {

void markEverythingRead() {
  std::optional<NewItems> now = newItemsNow();
  if (!now) return;
  std::vector<std::string> ids;
  for (const auto& [name, items] : now->byBulletin)
    for (const StoredItem& item : items) ids.push_back(item.id);
  markShown(ids);
}

}  // namespace

void showNewItems() {
  std::optional<NewItems> now = newItemsNow();
  if (!now) return;
  StoredBulletin list;
  for (const auto& [name, fresh] : now->byBulletin) {
    const MenuEntry* entry = menuEntryForBulletin(name);
    if (entry == nullptr) continue;
    NewsStoreRead read = readNewsStore(lookUpFile(newsStoreName), name);
    if (!read.bulletin) continue;
    for (StoredItem& item : read.bulletin->items) {
      if (!isNewToCaller(item)) continue;
      item.source = categoryTitle(*entry) + (item.source.empty() ? "" : " - " + item.source);
      list.items.push_back(std::move(item));
    }
  }
  // Newest first; an undated item by when zaqnews first saw it.
  std::stable_sort(list.items.begin(), list.items.end(),
                   [](const StoredItem& a, const StoredItem& b) {
                     return a.published.value_or(a.firstSeen) > b.published.value_or(b.firstSeen);
                   });
  if (list.items.size() > newListMost) list.items.resize(newListMost);
  pageThrough([&list](const NewsLayout& l) { return newItemsListPages(list, l); }, "",
              list.items.size(), list, markEverythingRead);
}

}  // namespace zaq
