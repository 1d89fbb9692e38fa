// Shared pieces of the reader tests: counting texts in what the caller received, and
// the bytes of the page prompt as a caller without ANSI colour receives them.
#pragma once

#include <string>

namespace zaq::test {

inline int occurrences(const std::string& haystack, const std::string& needle) {
  int found = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    ++found;
  return found;
}

inline const std::string pagePromptText = "PRESS (C)ONTINUE OR (Q)UIT";

// The page prompt with ANSI colour off: the colour step's line end, then the prompt
// placed at row 24, column 28.
inline const std::string plainPagePrompt = "\r\n\x1b[24;28H" + pagePromptText;

}  // namespace zaq::test
