#include "news/stored_items.h"

#include <sys/stat.h>

#include <cstdio>

#include "news/feed_parser.h"
#include "news/news_state.h"
#include "text/terminal_text.h"

namespace zaq {

namespace {

// The guid; else the link; else a hash of the title and the date, so that an item
// keeps its id from one run to the next.
std::string itemId(const FeedItem& item) {
  if (!item.guid.empty()) return item.guid;
  if (!item.link.empty()) return item.link;
  std::string named = item.title + '\n' + (item.published ? std::to_string(*item.published) : "");
  char hash[32];
  std::snprintf(hash, sizeof hash, "hash:%016llx",
                static_cast<unsigned long long>(documentHash(named)));
  return hash;
}

std::string oneLineText(const std::string& text) {
  std::string line = terminalSafeUtf8(text, NewsStoreLimits::line);
  for (char& c : line)
    if (c == '\n') c = ' ';
  return line;
}

}  // namespace

StoredBulletin storedBulletin(const std::string& name, const std::string& file,
                              const std::vector<BulletinFeed>& feeds, std::int64_t now) {
  using L = NewsStoreLimits;
  StoredBulletin stored;
  stored.name = name;
  stored.fetchedAt = now;
  struct stat status {};
  if (stat(file.c_str(), &status) == 0) {
    stored.fileSize = status.st_size;
    stored.fileModifiedNs =
        std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
  }
  for (const BulletinItem& chosen : bulletinItems(feeds, now)) {
    const FeedItem& item = *chosen.item;
    // The summary a bulletin shows, and the full text where it is more than that.
    std::string summary = summaryText(item);
    std::string fullText = plainText(item.content);
    if (fullText == summary) fullText.clear();
    stored.items.push_back({.id = oneLineText(itemId(item)),
                            .title = oneLineText(item.title),
                            .source = oneLineText(chosen.feed->title),
                            .published = item.published,
                            .firstSeen = now,
                            .summary = terminalSafeUtf8(summary, L::summary),
                            .fullText = terminalSafeUtf8(fullText, L::fullText),
                            .link = oneLineText(item.link)});
  }
  return stored;
}

}  // namespace zaq
