// The bulletin writer: each feed's items chosen by age and count, all of them merged
// newest first with repeats left out, then every text turned into code page 437 and
// wrapped at 79 columns. Dates are written with English names of our own, so that the
// bulletin reads the same whatever the locale; the time zone is the system's.
#include "news/bulletin_render.h"

#include <algorithm>
#include <optional>
#include <set>

#include "core/wall_time_text.h"
#include "platform/system_clock.h"
#include "text/text_lines.h"
#include "text/to_code_page_437.h"
#include "text/word_wrap.h"

namespace zaq {

namespace {

constexpr std::size_t width = 79;
constexpr std::size_t mostItems = 30;
constexpr std::size_t headingLines = 3;
constexpr std::size_t titleLines = 3;
constexpr std::size_t summaryLines = 4;
constexpr std::string_view lineEnd = "\r\n";

bool itemNewerFirst(const BulletinItem& a, const BulletinItem& b) {
  return newerFirst(*a.item, *b.item);
}

}  // namespace

std::vector<BulletinItem> bulletinItems(const std::vector<BulletinFeed>& feeds, std::int64_t now) {
  std::vector<BulletinItem> all;
  for (const BulletinFeed& source : feeds) {
    if (source.feed == nullptr) continue;
    std::vector<BulletinItem> fromFeed;
    for (const FeedItem& item : source.feed->items) {
      bool tooOld = source.maxDays > 0 && item.published.has_value() &&
                    *item.published < now - static_cast<std::int64_t>(source.maxDays) * 86400;
      bool empty = item.title.empty() && item.summary.empty();
      if (!tooOld && !empty) fromFeed.push_back({&item, source.feed});
    }
    std::stable_sort(fromFeed.begin(), fromFeed.end(), itemNewerFirst);
    std::size_t taken =
        std::min(fromFeed.size(), static_cast<std::size_t>(std::max(source.maxItems, 0)));
    all.insert(all.end(), fromFeed.begin(), fromFeed.begin() + static_cast<std::ptrdiff_t>(taken));
  }
  std::stable_sort(all.begin(), all.end(), itemNewerFirst);

  std::vector<BulletinItem> kept;
  std::set<std::string> links, titles;
  for (const BulletinItem& chosen : all) {
    if (kept.size() == mostItems) break;
    const std::string& link = chosen.item->link;
    const std::string& title = chosen.item->title;
    if ((!link.empty() && links.contains(link)) || (!title.empty() && titles.contains(title)))
      continue;
    if (!link.empty()) links.insert(link);
    if (!title.empty()) titles.insert(title);
    kept.push_back(chosen);
  }
  return kept;
}

namespace {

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

std::string renderBulletin(std::string_view category, const std::vector<BulletinFeed>& feeds,
                           std::int64_t now) {
  std::string out;
  appendLines(wrappedLines(headingText(category, feeds, now), headingLines), out);
  std::vector<BulletinItem> items = bulletinItems(feeds, now);
  if (items.empty()) {
    out += lineEnd;
    appendLines(wrappedLines("No news at present.", 1), out);
  }
  for (const BulletinItem& chosen : items) {
    out += lineEnd;
    const FeedItem& item = *chosen.item;
    appendLines(wrappedLines(item.title, titleLines), out);
    // The source's name cut so that the date always fits.
    std::string date = item.published ? localTimeText(*item.published) : std::string();
    std::vector<std::string> source =
        wrappedLines(chosen.feed->title, 1, date.empty() ? width : width - date.size() - 3);
    if (!date.empty()) source = {source.empty() ? date : source[0] + " - " + date};
    appendLines(source, out);
    if (item.summary != item.title) appendLines(wrappedLines(item.summary, summaryLines), out);
  }
  return out;
}

}  // namespace zaq
