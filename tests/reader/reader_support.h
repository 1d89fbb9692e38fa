// Shared pieces of the reader tests: the bytes of the page prompt as a caller without
// ANSI colour receives them.
#pragma once

#include <string>

namespace zaq::test {

inline const std::string pagePromptText = "PRESS (C)ONTINUE OR (Q)UIT";

// The page prompt with ANSI colour off: the colour step's line end, then the prompt
// placed at row 24, column 28.
inline const std::string plainPagePrompt = "\r\n\x1b[24;28H" + pagePromptText;

}  // namespace zaq::test
