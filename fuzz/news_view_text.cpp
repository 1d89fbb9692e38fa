// The news view's pages from any stored text: fields split at NUL bytes from the input
// (title, source, summary, full text, link, again for a second item), laid out for
// both scripts on a screen whose size the first two bytes give. No page may be taller
// than the screen, no line wider, and no line may hold a control byte or, for a UTF-8
// caller, broken UTF-8 or a C1 control.
#include <string>
#include <string_view>
#include <vector>

#include "reader/news_pages.h"
#include "support/fuzz_support.h"
#include "text/terminal_text.h"
#include "text/utf8.h"

using namespace zaq;

namespace {

void requireSoundUtf8(std::string_view text) {
  Utf8Decoder decoder;
  std::size_t whole = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::optional<char32_t> c = feedUtf8(decoder, static_cast<unsigned char>(text[at]));
    if (!c) continue;
    fuzz::require(*c >= 0x20 && (*c < 0x7F || *c > 0x9F), "no control character");
    whole = at + 1;
  }
  fuzz::require(whole == text.size() && terminalSafeUtf8(text) == text, "sound UTF-8");
}

void requireFits(const std::vector<NewsPage>& pages, const NewsLayout& layout) {
  fuzz::require(!pages.empty(), "at least one page");
  for (const NewsPage& page : pages) {
    fuzz::require(page.size() < static_cast<std::size_t>(layout.screen.rows), "fits the rows");
    for (const NewsLine& line : page) {
      std::size_t width = layout.utf8 ? terminalWidth(line.text) : line.text.size();
      fuzz::require(width < static_cast<std::size_t>(layout.screen.columns), "fits the columns");
      for (unsigned char byte : line.text)
        fuzz::require(byte >= 32 && byte != 127, "no control byte");
      if (layout.utf8) requireSoundUtf8(line.text);
      fuzz::require(localNewsLine(line.text, layout).size() < 80, "fits the local screen");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const ScreenSize screen{20 + data[0] % 60, 40 + data[1] % 100};
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::vector<std::string> fields;
  while (!rest.empty() && fields.size() < 10) {
    std::size_t end = std::min(rest.find('\0'), rest.size());
    fields.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  fields.resize(10);
  StoredBulletin bulletin;
  bulletin.name = "HEADLINE.ZAQ";
  bulletin.fetchedAt = 1'798'120'800;
  for (std::size_t i = 0; i < 2; ++i) {
    StoredItem item;
    item.title = fields[5 * i];
    item.source = fields[5 * i + 1];
    item.summary = fields[5 * i + 2];
    item.fullText = fields[5 * i + 3];
    item.link = fields[5 * i + 4];
    item.published = bulletin.fetchedAt - static_cast<std::int64_t>(i) * 3600;
    bulletin.items.push_back(std::move(item));
  }
  for (bool utf8 : {false, true}) {
    const NewsLayout layout{screen, utf8};
    requireFits(newsListPages(bulletin, "HEADLINES", layout), layout);
    for (std::size_t i = 0; i < bulletin.items.size(); ++i)
      requireFits(newsItemPages(bulletin, i, layout), layout);
  }
  return 0;
}
