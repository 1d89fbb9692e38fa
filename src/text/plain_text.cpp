/*
 * Replaces control bytes one for one; the length stays, and bytes from 128 up pass.
 */
#include "text/plain_text.h"

namespace zaq {

std::string controlsAsQuestionMarks(std::string_view text) {
  std::string plain(text);
  for (char& c : plain)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return plain;
}

}  // namespace zaq
