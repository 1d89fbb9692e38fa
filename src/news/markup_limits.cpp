// The scan walks code units: every unit below 0x80 is ASCII, every other one an opaque
// part of a name or of text. Start tags are read as HTML allows them (values quoted,
// unquoted or none), which covers XML's stricter form; comments, processing
// instructions and CDATA sections are passed over, since what they hold is no markup
// of the document (an HTML summary in a CDATA section is scanned when it is read).
#include "news/markup_limits.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <memory>

#include "text/ascii_case.h"
#include "text/blanks.h"
#include "text/control_characters.h"

namespace zaq {

namespace {

// The document as code units of one width and byte order.
template <std::size_t Width, bool BigEndian>
struct Units {
  std::string_view bytes;

  std::size_t size() const { return bytes.size() / Width; }
  char32_t operator[](std::size_t index) const {
    if constexpr (Width == 1) {
      return static_cast<unsigned char>(bytes[index]);
    } else {
      char32_t unit = 0;
      for (std::size_t i = 0; i < Width; ++i) {
        auto byte =
            static_cast<unsigned char>(bytes[index * Width + (BigEndian ? i : Width - 1 - i)]);
        unit = unit << 8 | byte;
      }
      return unit;
    }
  }
  // Where the first `unit` at or after `from` stands, size() when none does; bytes are
  // searched with memchr, since most of a document is text between its tags.
  std::size_t find(char32_t unit, std::size_t from) const {
    if constexpr (Width == 1) {
      std::size_t at = bytes.find(static_cast<char>(unit), from);
      return at == std::string_view::npos ? size() : at;
    } else {
      while (from < size() && (*this)[from] != unit) ++from;
      return from;
    }
  }
};

bool isBlank(char32_t unit) { return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n'; }

template <class Units>
class Scan {
 public:
  explicit Scan(Units units) : units_(units) {}

  // Empty, or the first problem met.
  std::string run(bool xml) {
    while ((at_ = units_.find('<', at_)) < units_.size()) {
      if (++at_ >= units_.size()) break;
      char32_t next = units_[at_];
      if (next == '!') {
        if (startsWith("!--")) {
          skipPast("-->");
        } else if (xml && startsWith("![CDATA[")) {
          skipPast("]]>");
        } else if (xml && (startsWith("!ENTITY") || startsWith("!ATTLIST"))) {
          return "its DTD declares entities or attribute defaults, which no feed needs";
        } else if (xml) {
          skipDeclaration();
        }
      } else if (next == '?') {
        skipPast(xml ? "?>" : ">");
      } else if (isNameStart(next)) {
        if (attributesOfStartTag() > mostAttributes)
          return "an element has more than " + std::to_string(mostAttributes) +
                 " attributes, more than any feed needs";
      }
    }
    return "";
  }

 private:
  Units units_;
  std::size_t at_ = 0;

  static bool isNameStart(char32_t unit) {
    return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || unit == '_' ||
           unit == ':' || unit >= 0x80;
  }
  bool startsWith(std::string_view text) const {
    if (at_ + text.size() > units_.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (units_[at_ + i] != static_cast<unsigned char>(text[i])) return false;
    return true;
  }
  void skipPast(std::string_view end) {
    while ((at_ = units_.find(static_cast<unsigned char>(end[0]), at_)) < units_.size() &&
           !startsWith(end))
      ++at_;
    at_ += end.size();
  }
  // A declaration such as <!DOCTYPE or <!NOTATION, to its '>' or to the '[' of a
  // DOCTYPE's own declarations; its quoted literals are passed over whole, since a "<?"
  // or "<!--" in one starts nothing.
  void skipDeclaration() {
    while (at_ < units_.size() && units_[at_] != '>' && units_[at_] != '[') {
      char32_t unit = units_[at_++];
      if (unit == '"' || unit == '\'') at_ = units_.find(unit, at_) + 1;
    }
  }
  void skipWhile(bool (*test)(char32_t)) {
    while (at_ < units_.size() && test(units_[at_])) ++at_;
  }
  // From the element's name to its '>': how many attributes it has.
  std::size_t attributesOfStartTag() {
    auto inName = [](char32_t unit) {
      return !isBlank(unit) && unit != '>' && unit != '/' && unit != '=';
    };
    std::size_t count = 0;
    skipWhile(+inName);
    while (at_ < units_.size()) {
      skipWhile(isBlank);
      if (at_ >= units_.size() || units_[at_] == '>') break;
      if (units_[at_] == '/' || units_[at_] == '=') {
        ++at_;
        continue;
      }
      ++count;
      if (count > mostAttributes) return count;
      skipWhile(+inName);
      skipWhile(isBlank);
      if (at_ >= units_.size() || units_[at_] != '=') continue;
      ++at_;
      skipWhile(isBlank);
      if (at_ < units_.size() && (units_[at_] == '"' || units_[at_] == '\'')) {
        char32_t quote = units_[at_++];
        at_ = units_.find(quote, at_);
        ++at_;
      } else {
        skipWhile(+[](char32_t unit) { return !isBlank(unit) && unit != '>'; });
      }
    }
    return count;
  }
};

template <std::size_t Width, bool BigEndian = false>
std::string scan(std::string_view document, bool xml) {
  return Scan(Units<Width, BigEndian>{document}).run(xml);
}

// Whether ASCII markup stays itself in that encoding, shifts included: ISO-2022's ESC
// sequences and SO/SI, UTF-7's '+' and '&' do not.
bool keepsAsciiMarkup(const std::string& encoding) {
  std::string lower = lowerAscii(encoding);
  // libxml2 reads a document whose first bytes are ASCII as 8-bit, whatever these say.
  if (lower.starts_with("utf-16") || lower.starts_with("utf16") || lower.starts_with("ucs") ||
      lower.starts_with("utf-32") || lower.starts_with("iso-10646"))
    return true;
  xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str());
  if (handler == nullptr) return true;  // libxml2 refuses the document itself
  const std::string probe = "<?a b=\"c\" d='e'?>\t\r\n<f:g h=i/>[]!-\x1B(B\x0E\x0F+-&-";
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> in(xmlBufferCreate(), xmlBufferFree),
      out(xmlBufferCreate(), xmlBufferFree);
  bool same = false;
  if (in && out &&
      xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(probe.data()),
                   static_cast<int>(probe.size())) == 0) {
    xmlCharEncInFunc(handler, out.get(), in.get());
    same = xmlBufferLength(out.get()) == static_cast<int>(probe.size()) &&
           std::string_view(reinterpret_cast<const char*>(xmlBufferContent(out.get())),
                            probe.size()) == probe;
  }
  xmlCharEncCloseFunc(handler);
  return same;
}

}  // namespace

std::string_view summaryPart(std::string_view text) {
  if (text.size() <= longestSummary) return text;
  std::size_t end = longestSummary;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string declaredEncoding(std::string_view document) {
  if (document.starts_with("\xEF\xBB\xBF")) document.remove_prefix(3);
  if (!document.starts_with("<?xml")) return "";
  std::string_view declaration = document.substr(0, document.find("?>"));
  std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return "";
  at = declaration.find_first_of("\"'", at);
  if (at == std::string_view::npos) return "";
  std::size_t end = declaration.find(declaration[at], at + 1);
  if (end == std::string_view::npos) return "";
  return withoutWhiteSpaceAround(declaration.substr(at + 1, end - at - 1));
}

std::string xmlMarkupProblem(std::string_view document, const std::string& encoding) {
  auto starts = [&](std::string_view bytes) { return document.starts_with(bytes); };
  using namespace std::string_view_literals;
  if (starts("\0\0\0<"sv) || starts("\0\0\xFE\xFF"sv)) return scan<4, true>(document, true);
  if (starts("<\0\0\0"sv) || starts("\xFF\xFE\0\0"sv)) return scan<4>(document, true);
  if (starts("\xFE\xFF"sv) || starts("\0<"sv)) return scan<2, true>(document, true);
  if (starts("\xFF\xFE"sv) || starts("<\0"sv)) return scan<2>(document, true);
  if (starts("\x4C\x6F\xA7\x94"sv)) return "it is written in EBCDIC, which no feed is";
  if (!encoding.empty() && !keepsAsciiMarkup(encoding))
    // The name is the document's own: libxml2 looks it up only to its first NUL, so
    // a line feed or other control may follow what it found.
    return "it is written in " + controlsAsQuestionMarks(encoding) +
           ", which zaqnews does not read";
  return scan<1>(document, true);
}

std::string htmlMarkupProblem(std::string_view html) {
  // An attribute takes two bytes at the least (a letter of its name, and a blank, '/' or
  // '=' before the next), so HTML shorter than one past the limit takes cannot break it:
  // most summaries are.
  if (html.size() < 2 * (mostAttributes + 1)) return "";
  return scan<1>(html, false);
}

}  // namespace zaq
