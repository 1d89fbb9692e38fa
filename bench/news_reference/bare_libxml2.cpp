// The bare libxml2 reader that bench/news_bench.py measures zaqnews against: the least a
// program can do with a feed file and libxml2. It reads the file, parses it as XML
// (no network, no entity loading), and prints the text of the title and the summary
// (description, summary or content) of every item or entry, one line each, with no
// HTML, date or state handling and no bulletin to write. Linked as zaqnews is.
//
// usage: bare_libxml2 FEED
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool named(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

void printText(const xmlNode* node) {
  xmlChar* text = xmlNodeGetContent(node);
  if (text) std::puts(reinterpret_cast<const char*>(text));
  xmlFree(text);
}

void printItems(const xmlNode* node) {
  for (; node; node = node->next) {
    if (named(node, "item") || named(node, "entry")) {
      for (const xmlNode* field = node->children; field; field = field->next)
        if (named(field, "title") || named(field, "description") || named(field, "summary") ||
            named(field, "content"))
          printText(field);
    } else {
      printItems(node->children);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: bare_libxml2 FEED\n", stderr);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  xmlDoc* document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), argv[1], nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOCDATA);
  if (!document) return 1;
  printItems(xmlDocGetRootElement(document));
  xmlFreeDoc(document);
  return 0;
}
