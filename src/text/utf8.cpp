#include "text/utf8.h"

namespace zaq {

void appendUtf8(std::string& bytes, char32_t character) {
  auto put = [&bytes](char32_t byte) { bytes += static_cast<char>(byte); };
  if (character < 0x80) {
    put(character);
  } else if (character < 0x800) {
    put(0xC0 | (character >> 6));
    put(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    put(0xE0 | (character >> 12));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  } else {
    put(0xF0 | (character >> 18));
    put(0x80 | ((character >> 12) & 0x3F));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  }
}

std::string utf8Of(char32_t character) {
  std::string bytes;
  appendUtf8(bytes, character);
  return bytes;
}

std::optional<char32_t> feedUtf8(Utf8Decoder& d, unsigned char byte) {
  if (byte < 0x80) {
    d.pendingBytes = 0;
    return byte;
  }
  if (byte < 0xC0) {
    if (d.pendingBytes == 0) return std::nullopt;
    d.value = d.value << 6 | static_cast<char32_t>(byte & 0x3F);
    if (--d.pendingBytes > 0) return std::nullopt;
    if (d.value < d.minimum || (d.value >= 0xD800 && d.value <= 0xDFFF) || d.value > 0x10FFFF)
      return std::nullopt;
    return d.value;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    d = {static_cast<char32_t>(byte & 0x1F), 1, 0x80};
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    d = {static_cast<char32_t>(byte & 0x0F), 2, 0x800};
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    d = {static_cast<char32_t>(byte & 0x07), 3, 0x10000};
  } else {
    d.pendingBytes = 0;  // C0, C1, F5..FF begin no character
  }
  return std::nullopt;
}

}  // namespace zaq
