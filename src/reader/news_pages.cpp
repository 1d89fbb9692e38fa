// Every text is made safe on its way in (terminalSafeUtf8, or toCodePage437, which
// leaves no control byte either), then wrapped in terminal columns for a UTF-8
// caller or in bytes for a code page 437 one. Lines are one column short of the
// screen, so that no terminal wraps them on its own.
#include "reader/news_pages.h"

#include <algorithm>
#include <optional>

#include "core/wall_time_text.h"
#include "platform/system_clock.h"
#include "text/terminal_text.h"
#include "text/text_lines.h"
#include "text/to_code_page_437.h"
#include "text/word_wrap.h"

namespace zaq {

namespace {

constexpr std::size_t widestLine = 131;  // a line longer than this is hard to read
constexpr std::size_t summaryLines = 3;  // of an item in the list
constexpr std::string_view continued = " (continued)";

// "Thu 24 Dec 2026 15:05" in local time, as the bulletin files write dates.
std::string dateOf(std::int64_t seconds) {
  const std::optional<WallTime> local = localWallTime(seconds);
  return local ? wallTimeText(*local, WallTimeForm::Bulletin) : std::string();
}

struct Block {
  NewsPage lines;
  NewsLine continuedLine;  // heads each later part of a block cut across pages
};

std::size_t lineWidth(const NewsLayout& layout) {
  return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(layout.screen.columns, 20)) - 1,
                                 19, widestLine);
}

// A text's width and its start that fits `width`, in the caller's script.
std::size_t widthOf(std::string_view text, const NewsLayout& layout) {
  return layout.utf8 ? terminalWidth(text) : text.size();
}
std::string cutTo(std::string_view text, std::size_t width, const NewsLayout& layout) {
  return std::string(layout.utf8 ? firstColumns(text, width) : text.substr(0, width));
}

// Stored text of one line (or one paragraph) in the caller's script: a line feed the
// store should not hold there is a blank like any other control.
std::string inScript(std::string_view text, const NewsLayout& layout) {
  if (!layout.utf8) return toCodePage437(text);
  std::string safe = terminalSafeUtf8(text);
  std::replace(safe.begin(), safe.end(), '\n', ' ');
  return safe;
}

// One paragraph of stored UTF-8 in the caller's script, wrapped.
std::vector<std::string> wrapped(std::string_view paragraph, std::size_t width,
                                 const NewsLayout& layout) {
  std::string text = inScript(paragraph, layout);
  return layout.utf8 ? wrapTerminalColumns(text, width) : wrapWords(text, width);
}

// The paragraphs of a stored text (separated by '\n'), the empty ones left out.
std::vector<std::string_view> paragraphsOf(std::string_view text) {
  std::vector<std::string_view> paragraphs;
  for (const std::string_view line : textLines(text))
    if (!line.empty()) paragraphs.push_back(line);
  return paragraphs;
}

void addLines(NewsPage& lines, NewsRole role, const std::vector<std::string>& texts,
              std::string_view indent) {
  for (const std::string& text : texts) lines.push_back({role, std::string(indent) + text});
}

// "Source - Thu 24 Dec 2026 15:05", either part alone when the other is missing.
std::string sourceAndDate(const StoredItem& item, std::size_t width, const NewsLayout& layout) {
  std::string date = item.published ? dateOf(*item.published) : "";
  std::vector<std::string> source = wrapped(item.source, width, layout);
  std::string text = source.empty() ? "" : source.front();
  if (date.empty()) return text;
  if (text.empty()) return date;
  std::size_t room = width > date.size() + 3 ? width - date.size() - 3 : 0;
  return cutTo(text, room, layout) + " - " + date;
}

// The numbered title, its later lines under the first one's text.
void addTitle(NewsPage& lines, const StoredItem& item, std::string_view number, std::size_t width,
              const NewsLayout& layout) {
  const std::string indent(number.size(), ' ');
  std::vector<std::string> title = wrapped(item.title, width - number.size(), layout);
  if (title.empty()) title.push_back("(untitled)");
  for (std::size_t i = 0; i < title.size(); ++i)
    lines.push_back({NewsRole::Title, std::string(i == 0 ? number : indent) + title[i]});
}

// The title's first line cut to leave room for " (continued)".
NewsLine continuedTitle(const NewsLine& first, std::size_t width, const NewsLayout& layout) {
  std::size_t room = width - continued.size();
  std::string text =
      widthOf(first.text, layout) > room ? cutTo(first.text, room, layout) : first.text;
  return {NewsRole::Title, text + std::string(continued)};
}

// Lays the blocks on pages of `capacity` lines, each page beginning with `heading`:
// whole blocks, a blank line between two; a block that does not fit on an empty page
// is cut, each later part headed by its continued line.
std::vector<NewsPage> layPages(const std::vector<Block>& blocks, const NewsPage& heading,
                               std::size_t capacity) {
  capacity = std::max(capacity, heading.size() + 2);
  std::vector<NewsPage> pages;
  NewsPage page = heading;
  bool pageHasBlock = false;
  for (const Block& block : blocks) {
    std::size_t gap = pageHasBlock ? 1 : 0;
    if (page.size() + gap + block.lines.size() > capacity && pageHasBlock) {
      pages.push_back(std::move(page));
      page = heading;
      pageHasBlock = false;
      gap = 0;
    }
    if (gap == 1) page.push_back({NewsRole::Text, ""});
    pageHasBlock = true;
    for (const NewsLine& line : block.lines) {
      if (page.size() == capacity) {
        pages.push_back(std::move(page));
        page = heading;
        page.push_back(block.continuedLine);
      }
      page.push_back(line);
    }
  }
  if (pageHasBlock || pages.empty()) pages.push_back(std::move(page));
  return pages;
}

std::size_t capacityOf(const NewsLayout& layout) {
  return static_cast<std::size_t>(std::max(layout.screen.rows, 3) - 1);
}

}  // namespace

std::vector<NewsPage> newsListPages(const StoredBulletin& bulletin, std::string_view category,
                                    const NewsLayout& layout) {
  const std::size_t width = lineWidth(layout);
  const std::size_t count = bulletin.items.size();
  std::string heading =
      std::string(category) + " - " + std::to_string(count) + (count == 1 ? " item" : " items");
  if (std::string fetched = dateOf(bulletin.fetchedAt); !fetched.empty())
    heading += " - fetched " + fetched;
  NewsPage top = {{NewsRole::Heading, heading.substr(0, width)}, {NewsRole::Text, ""}};

  // Numbers right-aligned, so that every title starts in one column.
  const std::size_t digits = std::to_string(count).size();
  std::vector<Block> blocks;
  for (std::size_t i = 0; i < count; ++i) {
    const StoredItem& item = bulletin.items[i];
    std::string number = std::to_string(i + 1) + ". ";
    number.insert(0, digits + 2 - number.size(), ' ');
    const std::string indent(number.size(), ' ');
    const std::size_t textWidth = width - indent.size();
    Block block;
    addTitle(block.lines, item, number, width, layout);
    block.continuedLine = continuedTitle(block.lines.front(), width, layout);
    if (std::string source = sourceAndDate(item, textWidth, layout); !source.empty())
      block.lines.push_back({NewsRole::Source, indent + source});
    if (item.summary != item.title) {
      std::vector<std::string> summary;
      bool cut = false;
      for (std::string_view paragraph : paragraphsOf(item.summary)) {
        for (std::string& line : wrapped(paragraph, textWidth, layout)) {
          if (summary.size() == summaryLines) cut = true;
          if (cut) break;
          summary.push_back(std::move(line));
        }
        if (cut) break;
      }
      if (cut) {
        std::string& last = summary.back();
        last = cutTo(last, textWidth - 3, layout) + "...";
      }
      addLines(block.lines, NewsRole::Text, summary, indent);
    }
    blocks.push_back(std::move(block));
  }
  return layPages(blocks, top, capacityOf(layout));
}

std::vector<NewsPage> newsItemPages(const StoredBulletin& bulletin, std::size_t index,
                                    const NewsLayout& layout) {
  const std::size_t width = lineWidth(layout);
  const StoredItem& item = bulletin.items.at(index);
  const std::string number = std::to_string(index + 1) + ". ";
  Block block;
  addTitle(block.lines, item, number, width, layout);
  block.continuedLine = continuedTitle(block.lines.front(), width, layout);
  if (std::string source = sourceAndDate(item, width, layout); !source.empty())
    block.lines.push_back({NewsRole::Source, source});
  const std::string& text = item.fullText.empty() ? item.summary : item.fullText;
  for (std::string_view paragraph : paragraphsOf(text)) {
    block.lines.push_back({NewsRole::Text, ""});
    addLines(block.lines, NewsRole::Text, wrapped(paragraph, width, layout), "");
  }
  if (!item.link.empty()) {
    block.lines.push_back({NewsRole::Text, ""});
    // A link is cut where the line ends, never at a blank: it has none to keep.
    std::string link = inScript(item.link, layout);
    while (!link.empty()) {
      std::string piece = cutTo(link, width, layout);
      if (piece.empty()) break;
      block.lines.push_back({NewsRole::Link, piece});
      link.erase(0, piece.size());
    }
  }
  return layPages({block}, {}, capacityOf(layout));
}

std::string localNewsLine(std::string_view line, const NewsLayout& layout) {
  const std::size_t width = lineWidth(NewsLayout{{layout.screen.rows, 80}, false});
  std::string local = layout.utf8 ? toCodePage437(line) : std::string(line);
  if (local.size() > width) local.resize(width);
  return local;
}

}  // namespace zaq
