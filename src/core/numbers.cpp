// Reading the leading number of a text and writing a number as text: the two forms
// in which every number of DOOR.DEF, the drop files, the command line and the
// caller's answers is read, and in which the door writes numbers back out.
#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/failure.h"

namespace zaq {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double leadingNumber(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  std::size_t start = pos;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  std::size_t digits = 0;
  while (pos < text.size() && isDigit(text[pos])) ++pos, ++digits;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos, ++digits;
  }
  if (digits == 0) return 0;
  // strtod needs a terminated copy; it reads exactly the sign, digits and fraction
  // matched above (no exponent, no hex) and gives infinity for absurdly long digits.
  std::string number(text.substr(start, pos - start));
  return std::strtod(number.c_str(), nullptr);
}

std::string numberText(double value) {
  // A value beyond single precision (or not a number) cannot be written: an overflow.
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) raiseFailure(code::Overflow);
  float single = static_cast<float>(value);
  if (single == 0) single = 0;  // no "-0"
  // The shortest digits that read back as the same single value come out in
  // scientific form ("-1.5e+03"); they are written out in plain positional form.
  char scientific[64];  // ample: at most 9 digits, a sign, a point and "e+38"
  char* end = std::to_chars(scientific, scientific + sizeof scientific, single,
                            std::chars_format::scientific)
                  .ptr;
  std::string_view form(scientific, static_cast<std::size_t>(end - scientific));
  bool negative = form[0] == '-';
  if (negative) form.remove_prefix(1);
  std::size_t e = form.find('e');
  std::string digits(form.substr(0, e));
  if (digits.size() > 1) digits.erase(1, 1);  // the decimal point after the first digit
  int exponent = std::atoi(std::string(form.substr(e + 1)).c_str());
  int point = exponent + 1;  // digits before the decimal point
  std::string text;
  if (point <= 0)  // no digit before the point, as the shortest form has it: " .5"
    text.append(1, '.').append(static_cast<std::size_t>(-point), '0').append(digits);
  else if (static_cast<std::size_t>(point) >= digits.size())
    text = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  else
    text = digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  text.insert(text.begin(), negative ? '-' : ' ');
  return text;
}

}  // namespace zaq
