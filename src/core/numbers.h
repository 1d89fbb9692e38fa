// The two number conventions used wherever the door reads or writes a number in text.
#pragma once

#include <string>
#include <string_view>

namespace zaq {

// The leading number of a text: leading blanks skipped, an optional sign, digits and
// an optional decimal point with fraction. 0 when the text does not begin with one.
double leadingNumber(std::string_view text);

// Number-to-text form: a blank (not negative) or a minus sign, then the shortest
// digits that read back as the same single-precision value: " 5", " 1.5", "-2", " .5".
std::string numberText(double value);

}  // namespace zaq
