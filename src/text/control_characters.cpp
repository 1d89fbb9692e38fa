#include "text/control_characters.h"

namespace zaq {

std::string controlsAsQuestionMarks(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      plain += '?';  // a C1 control in UTF-8
      ++i;
    } else if (byte >= 0xC3 && byte <= 0xF4 && next >= 0x80 && next <= 0xBF) {
      // A letter of more than one byte: its continuation bytes are no controls.
      std::size_t length = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      std::size_t end = i + 1;
      while (end < text.size() && end < i + length &&
             (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
      if (end != i + length) {
        plain += '?';  // cut short: its lead byte alone
        continue;
      }
      plain.append(text.substr(i, length));
      i = end - 1;
    } else if (byte < 32 || byte == 127 || (byte >= 0x80 && byte <= 0x9F)) {
      plain += '?';
    } else {
      plain += static_cast<char>(byte);
    }
  }
  return plain;
}

}  // namespace zaq
