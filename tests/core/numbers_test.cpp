// The leading number of a text and the number-to-text form.
#include "core/numbers.h"

#include <gtest/gtest.h>

#include "core/failure.h"

namespace zaq {
namespace {

TEST(LeadingNumber, TakesBlanksSignDigitsAndFraction) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"  42", 42},
      {"-2", -2},
      {"+3", 3},
      {"1.5", 1.5},
      {".5", 0.5},
      {"5.", 5},
      {"19200 BAUD", 19200},
      {"7,1", 7},
      {"12abc", 12},
      {"1E5", 1},
      {"  -0.25x", -0.25},
      {"- 5", 0},
      {"-", 0},
      {".", 0},
      {"--5", 0},
      {"\t5", 0},
      {"0007", 7},
      {"-1 ", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(leadingNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(LeadingNumber, OddInputsNeverFail) {
  const std::string odd[] = {std::string(1000, '9'),
                             std::string("\0\0", 2),
                             "\xff\xfe",
                             std::string(500, ' ') + "3",
                             "1.2.3",
                             "+-1",
                             "9e9999"};
  for (const std::string& text : odd) EXPECT_NO_THROW(leadingNumber(text));
  EXPECT_EQ(leadingNumber(std::string(500, ' ') + "3"), 3);
  EXPECT_EQ(leadingNumber("1.2.3"), 1.2);
  EXPECT_EQ(leadingNumber("9e9999"), 9);
}

TEST(NumberText, BlankOrMinusThenShortestDigits) {
  struct Case {
    double value;
    const char* expected;
  } cases[] = {
      {5, " 5"},
      {1.5, " 1.5"},
      {-2, "-2"},
      {19200, " 19200"},
      {0, " 0"},
      {-0.0, " 0"},
      {0.1, " .1"},
      {1.0 / 3, " .33333334"},
      {2400.25, " 2400.25"},
      {1e20, " 100000000000000000000"},
      {-0.5, "-.5"},
      {1e-7, " .0000001"},
      {123456.789, " 123456.79"},
      {16777217, " 16777216"},
      {-1234.5, "-1234.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.expected) << c.value;
}

TEST(NumberText, ReadsBackAsTheSameSingleValue) {
  for (double value : {0.1, 3.14159, 2400.0, 19200.0, -7.0, 123456.789, 1e-7}) {
    EXPECT_EQ(static_cast<float>(leadingNumber(numberText(value))), static_cast<float>(value))
        << value;
  }
}

TEST(NumberText, BeyondSinglePrecisionIsAnOverflow) {
  for (double value : {1e39, -1e300, leadingNumber(std::string(400, '9'))}) {
    try {
      numberText(value);
      ADD_FAILURE() << value;
    } catch (const DoorFailure& failure) {
      EXPECT_EQ(failure.code, code::Overflow);
    }
  }
}

}  // namespace
}  // namespace zaq
