// The markup scan of markup_limits.h fed any document, as XML (first byte even) or as
// HTML (odd), and checked against what libxml2 itself reads: whenever the scan lets a
// document through, no element libxml2 builds from it has more attributes than the limit.
#include "news/markup_limits.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <memory>
#include <string>

#include "support/fuzz_support.h"

using namespace zaq;

namespace {

void requireFewAttributes(const xmlNode* node) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    std::size_t count = 0;
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
      ++count;
    for (const xmlNs* declared = node->nsDef; declared; declared = declared->next) ++count;
    fuzz::require(count <= mostAttributes, "no element past the limit gets through the scan");
    requireFewAttributes(node->children);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  bool html = data[0] % 2 == 1;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string problem =
      html ? htmlMarkupProblem(text) : xmlMarkupProblem(text, declaredEncoding(text));
  if (!problem.empty()) return 0;
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
      html ? htmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                            HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NODEFDTD)
           : xmlReadMemory(
                 text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_RECOVER),
      xmlFreeDoc);
  if (document) requireFewAttributes(document->children);
  return 0;
}
