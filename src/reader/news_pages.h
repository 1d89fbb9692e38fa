// The news view's pages, laid out from a bulletin's items in the news store: pure
// text, in the caller's script, for a screen of a given size. The list shows a
// heading and then whole items (number, title, source and date, the start of the
// summary); one item shown alone gives its whole text and its link. A page never
// splits an item that fits on one; a taller item is cut, and its later parts begin
// with its title marked as continued.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/screen_size.h"
#include "files/news_store.h"

namespace zaq {

enum class NewsRole { Heading, Title, Source, Text, Link };

struct NewsLine {
  NewsRole role;
  std::string text;  // in the caller's script: UTF-8, or code page 437
};

using NewsPage = std::vector<NewsLine>;

struct NewsLayout {
  ScreenSize screen;  // the page takes every row but the last, the prompt's
  bool utf8 = false;  // the caller's terminal takes UTF-8
};

// The list of the bulletin's items under the heading "CATEGORY - N items - fetched ...".
std::vector<NewsPage> newsListPages(const StoredBulletin& bulletin, std::string_view category,
                                    const NewsLayout& layout);

// The item at `index` (0-based) whole: title, source and date, the full text (else the
// summary), and the link.
std::vector<NewsPage> newsItemPages(const StoredBulletin& bulletin, std::size_t index,
                                    const NewsLayout& layout);

// A line as the local screen shows it: code page 437, at most `columns` - 1 wide.
std::string localNewsLine(std::string_view line, const NewsLayout& layout);

}  // namespace zaq
