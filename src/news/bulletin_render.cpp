// The bulletin writer: each feed's items chosen by age and count, all of them merged
// newest first with repeats left out, then every text turned into code page 437 and
// wrapped at 79 columns. Dates are written with English names of our own, so that the
// bulletin reads the same whatever the locale; the time zone is the system's.
#include "news/bulletin_render.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "core/wall_time_text.h"
#include "news/feed_parser.h"
#include "platform/system_clock.h"
#include "text/text_lines.h"
#include "text/to_code_page_437.h"
#include "text/word_wrap.h"

namespace zaq {

namespace {

constexpr std::size_t width = 79;
constexpr std::size_t mostItems = 30;
constexpr std::size_t headingLines = 3;
constexpr std::size_t summaryLines = 4;
constexpr std::size_t newestWhenAllOld = 5;
constexpr std::string_view lineEnd = "\r\n";

struct Chosen {
  const FeedItem* item;
  std::size_t feed;  // its index in the bulletin's feeds
};

bool newerFirst(const Chosen& a, const Chosen& b) { return newerFirst(*a.item, *b.item); }

// A feed's items without its repeats: one item per guid, and of items without one, one
// per link and title (a podcast may link every episode to its home page).
std::vector<Chosen> withoutRepeats(const BulletinFeed& source, std::size_t index) {
  std::vector<Chosen> items;
  std::set<std::string> guids;
  std::set<std::pair<std::string, std::string>> linksAndTitles;
  for (const FeedItem& item : source.feed->items) {
    if (hasNothingToShow(item)) continue;
    bool repeat = !item.guid.empty() ? !guids.insert(item.guid).second
                                     : (!item.link.empty() || !item.title.empty()) &&
                                           !linksAndTitles.insert({item.link, item.title}).second;
    if (!repeat) items.push_back({&item, index});
  }
  return items;
}

// Each feed's newest items within its age, or its few newest when none is; then all of
// them newest first, an item whose guid or link an earlier one of another feed has left
// out, at most mostItems.
std::vector<Chosen> chooseItems(const std::vector<BulletinFeed>& feeds, std::int64_t now,
                                std::vector<std::size_t>& newestOnly) {
  std::vector<Chosen> all;
  for (std::size_t index = 0; index < feeds.size(); ++index) {
    const BulletinFeed& source = feeds[index];
    if (source.feed == nullptr) continue;
    std::vector<Chosen> items = withoutRepeats(source, index);
    std::stable_sort(items.begin(), items.end(), newerFirst);
    auto limit = static_cast<std::size_t>(std::max(source.maxItems, 0));
    auto tooOld = [&](const Chosen& chosen) {
      return source.maxDays > 0 && chosen.item->published.has_value() &&
             *chosen.item->published < now - static_cast<std::int64_t>(source.maxDays) * 86400;
    };
    std::vector<Chosen> recent;
    std::copy_if(items.begin(), items.end(), std::back_inserter(recent),
                 [&](const Chosen& chosen) { return !tooOld(chosen); });
    if (recent.empty() && !items.empty() && limit > 0) {
      newestOnly.push_back(index);
      recent.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                       {items.size(), newestWhenAllOld, limit})));
    }
    all.insert(all.end(), recent.begin(),
               recent.begin() + static_cast<std::ptrdiff_t>(std::min(recent.size(), limit)));
  }
  std::stable_sort(all.begin(), all.end(), newerFirst);

  std::vector<Chosen> kept;
  std::map<std::string, std::size_t> guids, links;  // and the feed that showed it
  auto shownByAnother = [](const std::map<std::string, std::size_t>& seen, const std::string& key,
                           std::size_t feed) {
    auto at = seen.find(key);
    return !key.empty() && at != seen.end() && at->second != feed;
  };
  for (const Chosen& chosen : all) {
    if (kept.size() == mostItems) break;
    const FeedItem& item = *chosen.item;
    if (shownByAnother(guids, item.guid, chosen.feed) ||
        shownByAnother(links, item.link, chosen.feed))
      continue;
    if (!item.guid.empty()) guids.emplace(item.guid, chosen.feed);
    if (!item.link.empty()) links.emplace(item.link, chosen.feed);
    kept.push_back(chosen);
  }
  return kept;
}

// "Thu 24 Dec 2026 15:05" in local time.
std::string localTimeText(std::int64_t seconds) {
  const std::optional<WallTime> local = localWallTime(seconds);
  return local ? wallTimeText(*local, WallTimeForm::Bulletin) : std::string();
}

// The lines of UTF-8 paragraphs (separated by '\n') in code page 437, at most `most` of
// them and `columns` wide; a text cut short ends in "...".
std::vector<std::string> wrappedLines(std::string_view paragraphs, std::size_t most,
                                      std::size_t columns = width) {
  std::vector<std::string> lines;
  bool cut = false;
  for (const std::string_view paragraph : textLines(paragraphs)) {
    for (std::string& line : wrapWords(toCodePage437(paragraph), columns)) {
      if (lines.size() == most) {
        cut = true;
        break;
      }
      lines.push_back(std::move(line));
    }
    if (cut) break;
  }
  if (cut) {
    std::string& last = lines.back();
    while (last.size() + 3 > columns) {
      std::size_t blank = last.rfind(' ');
      last.resize(blank == std::string::npos || blank == 0 ? columns - 3 : blank);
    }
    // One ellipsis, where the text had its own at the cut.
    while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
    last += "...";
  }
  return lines;
}

void appendLines(const std::vector<std::string>& lines, std::string& out) {
  for (const std::string& line : lines) {
    out += line;
    out += lineEnd;
  }
}

std::string headingText(std::string_view category, const std::vector<BulletinFeed>& feeds,
                        std::int64_t now) {
  std::string heading(category);
  heading += " - updated " + localTimeText(now);
  std::vector<std::string_view> titles;
  for (const BulletinFeed& source : feeds)
    if (source.feed != nullptr && !source.feed->title.empty() &&
        std::find(titles.begin(), titles.end(), source.feed->title) == titles.end())
      titles.push_back(source.feed->title);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    heading += i == 0 ? " - " : ", ";
    heading += titles[i];
  }
  return heading;
}

}  // namespace

std::vector<BulletinItem> bulletinItems(const std::vector<BulletinFeed>& feeds, std::int64_t now) {
  std::vector<std::size_t> newestOnly;
  std::vector<BulletinItem> items;
  for (const Chosen& chosen : chooseItems(feeds, now, newestOnly))
    items.push_back({chosen.item, feeds[chosen.feed].feed});
  return items;
}

Bulletin renderBulletin(std::string_view category, const std::vector<BulletinFeed>& feeds,
                        std::int64_t now) {
  Bulletin bulletin;
  std::string& out = bulletin.bytes;
  appendLines(wrappedLines(headingText(category, feeds, now), headingLines), out);
  std::vector<Chosen> items = chooseItems(feeds, now, bulletin.newestOnly);
  bulletin.items = items.size();
  std::set<std::size_t> feedsShown;
  for (const Chosen& chosen : items) feedsShown.insert(chosen.feed);
  bulletin.feedsShown = feedsShown.size();
  if (items.empty()) {
    out += lineEnd;
    appendLines(wrappedLines("No news at present.", 1), out);
  }
  for (const Chosen& chosen : items) {
    out += lineEnd;
    const FeedItem& item = *chosen.item;
    const Feed& feed = *feeds[chosen.feed].feed;
    appendLines(wrappedLines(item.title, std::numeric_limits<std::size_t>::max()), out);
    // The source's name cut so that the date always fits.
    std::string date = item.published ? localTimeText(*item.published) : std::string();
    std::vector<std::string> source =
        wrappedLines(feed.title, 1, date.empty() ? width : width - date.size() - 3);
    if (!date.empty()) source = {source.empty() ? date : source[0] + " - " + date};
    appendLines(source, out);
    // Only the items shown are turned from HTML into text.
    if (std::string summary = summaryText(item); summary != item.title)
      appendLines(wrappedLines(summary, summaryLines), out);
  }
  return bulletin;
}

}  // namespace zaq
