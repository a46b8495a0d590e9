// Text forms of numbers, booleans and vectors; UTF-16 measures of UTF-8 text.
#include "vexa/platform/app/text_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {
using namespace platform;

// Tables of values and expected texts pin down the number formatter and the UTF-8 measuring
// functions. Numbers go from the shortest general form through lettered patterns to custom digit
// patterns, and vectors apply such a pattern to each component. The expected strings are exact, so
// a change to rounding, exponent width or digit grouping fails a row. The last two tests count
// text in UTF-16 units, where malformed bytes give an empty optional instead of a result.
TEST(TextFormatTest, GeneralFormIsShortestRoundTrip) {
  struct Case {
    float value;
    const char* text;
  };
  // Rows from 0.0001 to 1e14 stay in fixed notation; 1e-5 and 1e15 switch to an exponent of at
  // least two digits. The digits are the fewest that read back as the same float, so one third
  // needs eight: 0.33333334.
  const Case floats[] = {
      {240.0f, "240"},
      {0.1f, "0.1"},
      {1e-5f, "1E-05"},
      {0.0001f, "0.0001"},
      {1e15f, "1E+15"},
      {1e14f, "100000000000000"},
      {16777216.0f, "16777216"},
      {-2.5f, "-2.5"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1.0f / 3.0f, "0.33333334"},
      {123456.7f, "123456.7"},
      {std::numeric_limits<float>::max(), "3.4028235E+38"},
      {std::numeric_limits<float>::denorm_min(), "1E-45"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
  };
  for (const Case& c : floats) {
    // A bare R or G and the ToText overload have to agree with FormatFloat on every row, the
    // non-finite ones included.
    EXPECT_EQ(FormatFloat(c.value), c.text);
    EXPECT_EQ(Format(c.value, "R"), c.text);
    EXPECT_EQ(Format(c.value, "G"), c.text);
    EXPECT_EQ(ToText(c.value), c.text);
  }
  struct DoubleCase {
    double value;
    const char* text;
  };
  // Size alone does not choose the notation: 1e15 takes an exponent, while the larger
  // 1234567890123456.8 is written in full.
  const DoubleCase doubles[] = {
      {0.1, "0.1"},
      {1e15, "1E+15"},
      {1e-7, "1E-07"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1234567890123456.8, "1234567890123456.8"},  // 17 digits stay fixed
      {5e-324, "5E-324"},
  };
  for (const DoubleCase& c : doubles) EXPECT_EQ(FormatDouble(c.value), c.text);
}

TEST(TextFormatTest, StandardPatterns) {
  struct Case {
    float value;
    const char* pattern;
    const char* text;
  };
  // Rounding works on the shortest decimal text, not on the stored binary value: 1.005f is stored
  // just below 1.005, yet F2 gives 1.01. G rounds first and picks the notation afterwards, so
  // 9.999 with three digits becomes 10, while 1000 needs a fourth digit and turns into 1E+03.
  // Without a precision, F and N use two decimals and E uses six.
  const Case cases[] = {
      {3.14159f, "F2", "3.14"},
      {3.14159f, "F", "3.14"},
      {3.14159f, "f2", "3.14"},
      {1.005f, "F2", "1.01"},  // the written value's half rounds away from zero
      {0.125f, "F2", "0.13"},
      {2.5f, "F0", "3"},
      {-2.5f, "F0", "-3"},
      {-0.001f, "F2", "0.00"},  // no minus sign on a zero result
      {999.996f, "F2", "1000.00"},
      {0.0f, "F3", "0.000"},
      {1e20f, "F0", "100000000000000000000"},
      {1234.5f, "E3", "1.235E+003"},
      {0.00012345f, "E2", "1.23E-004"},
      {0.0f, "E3", "0.000E+000"},
      {-1.5f, "e1", "-1.5e+000"},
      {1e-5f, "E", "1.000000E-005"},
      {1234.5f, "G3", "1.23E+03"},
      {123.456f, "G4", "123.5"},
      {0.0001234f, "G3", "0.000123"},
      {0.00001234f, "G3", "1.23E-05"},
      {100.0f, "G3", "100"},
      {1000.0f, "G3", "1E+03"},
      {9.999f, "G3", "10"},
      {0.0f, "G4", "0"},
      {12345.6f, "N0", "12,346"},
      {-1234.5f, "N1", "-1,234.5"},
      {999.5f, "N0", "1,000"},
      {12.5f, "N", "12.50"},
      {0.5f, "X", "0.5"},  // no meaning for floats: general form
      {0.5f, "D", "0.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.value, c.pattern), c.text) << c.value << " " << c.pattern;
  EXPECT_EQ(Format(1234567.25, "N2"), "1,234,567.25");
  // Non-finite values skip the pattern, be it lettered or custom.
  EXPECT_EQ(Format(std::numeric_limits<double>::quiet_NaN(), "F2"), "NaN");
  EXPECT_EQ(Format(-std::numeric_limits<float>::infinity(), "0.00"), "-Infinity");
  // Precision is capped, not unbounded.
  EXPECT_EQ(Format(1.0f, "F999999").size(), 2u + 999u);
}

TEST(TextFormatTest, CustomPatterns) {
  struct Case {
    float value;
    const char* pattern;
    const char* text;
  };
  // Rounding can change the section: 0.001 under one decimal becomes 0 and takes the third one.
  // The percent sign multiplies by 100, so 0.256 gives 25.6 and then 26%. A second section
  // supplies its own sign, which is why -2 prints as (2) with no minus.
  const Case cases[] = {
      {1.005f, "0.##", "1.01"},
      {1.0f, "0.##", "1"},
      {0.5f, "0.##", "0.5"},
      {2.345f, "0.00", "2.35"},
      {2.0f, "0.00", "2.00"},
      {2.6f, "0", "3"},
      {0.25f, "0.0", "0.3"},
      {1234567.0f, "#,0", "1,234,567"},
      {1234567.0f, "#,##0.00", "1,234,567.00"},
      {1234567.0f, "#,0,", "1,235"},  // a trailing comma divides by 1000
      {0.1f, "0.######", "0.1"},
      {0.5f, "#.##", ".5"},
      {0.0f, "#", ""},
      {7.0f, "00", "07"},
      {12.3f, "0.0 'km/h'", "12.3 km/h"},
      {0.256f, "0%", "26%"},
      {-1.5f, "0.0", "-1.5"},
      {-0.01f, "0.0", "0.0"},
      {-2.0f, "0;(0)", "(2)"},
      {0.0f, "0;(0);zero", "zero"},
      {0.001f, "0.0;(0.0);zero", "zero"},
      {5.0f, "'#'0", "#5"},
      {5.0f, "\\#0", "#5"},
      {5.0f, "abc", "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.value, c.pattern), c.text) << c.value << " " << c.pattern;
}

TEST(TextFormatTest, IntegersBooleansAndVectors) {
  EXPECT_EQ(Format(42, ""), "42");
  // The precision counts digits, not the minus sign.
  EXPECT_EQ(Format(-7, "D3"), "-007");
  EXPECT_EQ(Format(1234567, "N0"), "1,234,567");
  EXPECT_EQ(Format(5, "F2"), "5.00");
  EXPECT_EQ(Format(123456, "E2"), "1.23E+005");
  // The magnitude of this minimum does not fit a signed 64-bit integer, so plain negation would
  // overflow. The unsigned maximum below has 20 digits, more than a double can hold exactly.
  EXPECT_EQ(Format(std::numeric_limits<std::int64_t>::min(), "G"), "-9223372036854775808");
  EXPECT_EQ(Format(std::numeric_limits<std::uint64_t>::max(), "N0"), "18,446,744,073,709,551,615");
  EXPECT_EQ(Format(1500, "0,"), "2");
  EXPECT_EQ(ToText(std::size_t{3}), "3");
  EXPECT_EQ(ToText(-12), "-12");

  EXPECT_EQ(FormatBool(true), "True");
  EXPECT_EQ(FormatBool(false), "False");
  EXPECT_EQ(ToText(true), "True");

  EXPECT_EQ(FormatVector(Vector3(1, 2, 3)), "(1.00, 2.00, 3.00)");
  // Components default to two decimals, so -0.125 rounds away from zero to -0.13; quaternions use
  // five and colours three.
  EXPECT_EQ(ToText(Vector2(0.5f, -0.125f)), "(0.50, -0.13)");
  EXPECT_EQ(FormatVector(Vector3(1.25f, 0, -4), "F1"), "(1.3, 0.0, -4.0)");
  EXPECT_EQ(FormatVector(Vector4(1, 2, 3, 4), "0"), "(1, 2, 3, 4)");
  EXPECT_EQ(ToText(Quaternion::identity()), "(0.00000, 0.00000, 0.00000, 1.00000)");
  EXPECT_EQ(ToText(Color::red()), "RGBA(1.000, 0.000, 0.000, 1.000)");
}

TEST(TextFormatTest, Utf16LengthCountsUnitsAndRefusesMalformedText) {
  struct Case {
    std::string_view text;
    std::optional<std::size_t> units;
  };
  // Zero is a valid length, so the optional keeps an empty text distinct from a refused one.
  const Case cases[] = {
      {"", 0},
      {"a|b", 3},
      {"\xC3\xA9", 1},                  // é, two bytes, one unit
      {"\xE2\x82\xAC", 1},              // €, three bytes, one unit
      {"\xF0\x9F\x98\x80", 2},          // 😀, four bytes, a surrogate pair
      {"a\xC3\xA9\xF0\x9F\x98\x80", 4},
      {std::string_view("a\0b", 3), 3},  // NUL is a character
      {"\xF4\x8F\xBF\xBF", 2},          // U+10FFFF, the last code point
      {"\xC3", std::nullopt},           // cut sequence
      {"\x80", std::nullopt},           // stray continuation byte
      {"\xC0\xAF", std::nullopt},       // overlong "/"
      {"\xE0\x80\xAF", std::nullopt},   // overlong "/" in three bytes
      {"\xED\xA0\x80", std::nullopt},   // surrogate U+D800
      {"\xF4\x90\x80\x80", std::nullopt},  // above U+10FFFF
      {"\xFF", std::nullopt},
      {"\xC3\x28", std::nullopt},       // lead byte followed by an ASCII byte
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16Length(c.text), c.units) << testing::PrintToString(std::string(c.text));
}

TEST(TextFormatTest, Utf16PrefixCutsAtWholeCharactersOnly) {
  const std::string_view text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z: units 1, 1, 2, 1
  struct Case {
    std::size_t units;
    std::optional<std::string_view> prefix;
  };
  const Case cases[] = {
      {0, ""},
      {1, "a"},
      {2, "a\xC3\xA9"},
      {3, std::nullopt},  // between the two units of 😀
      {4, "a\xC3\xA9\xF0\x9F\x98\x80"},
      {5, text},
      {6, std::nullopt},  // runs past the end
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16Prefix(text, c.units), c.prefix) << c.units;
  // Only the part taken is checked: bad bytes after the cut do not matter,
  // bad bytes inside it do.
  EXPECT_EQ(Utf16Prefix("ab\xFF", 2), std::optional<std::string_view>("ab"));
  // The literal is split because b is a hex digit and would otherwise join the escape before it.
  EXPECT_EQ(Utf16Prefix("a\xFF" "b", 2), std::nullopt);
  EXPECT_EQ(Utf16Prefix("\xF0\x9F\x98", 2), std::nullopt);  // a cut sequence at the end
}

}  // namespace
