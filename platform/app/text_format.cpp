#include "vexa/platform/app/text_format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace platform {
namespace {

// Precisions above this are cut to it; it bounds the text a pattern can ask for.
constexpr int kMaxPrecision = 999;

// A finite number as decimal digits: |value| = 0.d0 d1 ... d(count-1) x 10^scale,
// with no trailing zero digits. Zero has no digits.
struct Decimal {
  bool negative = false;
  int scale = 0;
  int count = 0;
  char digits[32] = {};

  bool IsZero() const { return count == 0; }
  // The digit at index i, '0' outside the stored digits.
  char At(int i) const { return i >= 0 && i < count ? digits[i] : '0'; }
  void TrimZeros() {
    while (count > 0 && digits[count - 1] == '0') --count;
  }
};

template <typename T>
Decimal FromFloating(T value) {
  Decimal d;
  d.negative = std::signbit(value);
  if (value == 0) return d;
  // The shortest digits that read back to the same value, as "d.ddde+XX".
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific);
  const char* p = text;
  for (; p < written.ptr && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.count++] = *p;
  }
  int exponent = 0;
  if (p < written.ptr) {
    ++p;  // 'e'
    const bool negativeExponent = *p == '-';
    ++p;  // sign
    std::from_chars(p, written.ptr, exponent);
    if (negativeExponent) exponent = -exponent;
  }
  d.scale = exponent + 1;
  d.TrimZeros();
  return d;
}

Decimal FromInteger(std::uint64_t magnitude, bool negative) {
  Decimal d;
  d.negative = negative && magnitude != 0;
  if (magnitude == 0) return d;
  const auto written = std::to_chars(d.digits, d.digits + sizeof d.digits, magnitude);
  d.count = static_cast<int>(written.ptr - d.digits);
  d.scale = d.count;
  d.TrimZeros();
  return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the first
// digit dropped. keep <= 0 can leave a single "1" one place up, or zero.
void Round(Decimal& d, int keep) {
  if (keep >= d.count) return;
  if (keep < 0) {
    d.count = 0;
    return;
  }
  const bool up = d.digits[keep] >= '5';
  d.count = keep;
  if (up) {
    int k = keep;
    while (k > 0 && d.digits[k - 1] == '9') --k;
    if (k == 0) {
      d.digits[0] = '1';
      d.count = 1;
      d.scale += 1;
    } else {
      d.digits[k - 1] = static_cast<char>(d.digits[k - 1] + 1);
      d.count = k;
    }
  }
  d.TrimZeros();
}

void AppendExponent(std::string& out, int exponent, char letter, int minDigits) {
  out += letter;
  out += exponent < 0 ? '-' : '+';
  const std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
  if (static_cast<int>(digits.size()) < minDigits) out.append(static_cast<std::size_t>(minDigits) - digits.size(), '0');
  out += digits;
}

// The integer digits (at least minDigits, zero padded), grouped by three when asked.
void AppendInteger(std::string& out, const Decimal& d, int minDigits, bool group) {
  std::string digits;
  if (!d.IsZero()) {
    for (int i = 0; i < d.scale; ++i) digits += d.At(i);
  }
  if (static_cast<int>(digits.size()) < minDigits) {
    digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
  }
  if (!group) {
    out += digits;
    return;
  }
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
}

std::string Fixed(Decimal d, int decimals, bool group) {
  Round(d, d.scale + decimals);
  std::string out;
  if (d.negative && !d.IsZero()) out += '-';
  AppendInteger(out, d, 1, group);
  if (decimals > 0) {
    out += '.';
    for (int k = 0; k < decimals; ++k) out += d.At(d.scale + k);
  }
  return out;
}

std::string Exponential(Decimal d, int decimals, char letter) {
  Round(d, decimals + 1);
  std::string out;
  if (d.negative && !d.IsZero()) out += '-';
  out += d.At(0);
  if (decimals > 0) {
    out += '.';
    for (int k = 1; k <= decimals; ++k) out += d.At(k);
  }
  AppendExponent(out, d.IsZero() ? 0 : d.scale - 1, letter, 3);
  return out;
}

// Fixed notation while the exponent lies in (-5, maxDigits), else d.dddE+XX.
std::string General(const Decimal& d, int maxDigits, char letter, bool signedZero) {
  if (d.IsZero()) return d.negative && signedZero ? "-0" : "0";
  std::string out;
  if (d.negative) out += '-';
  const int exponent = d.scale - 1;
  if (exponent > -5 && exponent < maxDigits) {
    if (d.scale <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-d.scale), '0');
      out.append(d.digits, static_cast<std::size_t>(d.count));
    } else if (d.scale >= d.count) {
      out.append(d.digits, static_cast<std::size_t>(d.count));
      out.append(static_cast<std::size_t>(d.scale - d.count), '0');
    } else {
      out.append(d.digits, static_cast<std::size_t>(d.scale));
      out += '.';
      out.append(d.digits + d.scale, static_cast<std::size_t>(d.count - d.scale));
    }
    return out;
  }
  out += d.digits[0];
  if (d.count > 1) {
    out += '.';
    out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
  }
  AppendExponent(out, exponent, letter, 2);
  return out;
}

// The shortest form: fixed below 15 digits of exponent, or below the digit
// count when the value needs more digits than that.
std::string Shortest(const Decimal& d) { return General(d, d.count > 15 ? d.count : 15, 'E', true); }

// ---- Custom patterns -------------------------------------------------------

// One section of a custom pattern, read into its digit layout and literals.
struct CustomLayout {
  std::string prefix;        // text before the first digit place
  std::string middleBefore;  // text among the integer places
  std::string middleAfter;   // text among the decimal places
  std::string suffix;        // text after the last digit place
  int minInteger = 0;        // integer digits always shown
  int minDecimals = 0;       // decimals always shown
  int maxDecimals = 0;       // decimals shown at most
  bool group = false;        // thousands separators
  int scaleShift = 0;        // powers of ten from "%" (+2) and scaling "," (-3)
  bool hasPlaces = false;    // any "0" or "#" at all (else only the text shows)
};

CustomLayout ReadSection(std::string_view section) {
  CustomLayout layout;
  bool seenDigit = false;
  bool seenPoint = false;
  int pendingCommas = 0;
  bool firstZeroSeen = false;
  int integerPlaces = 0;
  int zeroStart = -1;  // integer place index of the first '0'
  int decimalPlaces = 0;
  std::string literal;  // text since the last digit place
  auto flushLiteral = [&]() {
    if (!seenDigit) {
      layout.prefix += literal;
    } else if (!seenPoint) {
      layout.middleBefore += literal;
    } else {
      layout.middleAfter += literal;
    }
    literal.clear();
  };
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '0' || c == '#') {
      flushLiteral();
      if (!seenPoint) {
        if (pendingCommas > 0 && integerPlaces > 0) layout.group = true;
        pendingCommas = 0;
        if (c == '0' && !firstZeroSeen) {
          firstZeroSeen = true;
          zeroStart = integerPlaces;
        }
        ++integerPlaces;
      } else {
        ++decimalPlaces;
        if (c == '0') layout.minDecimals = decimalPlaces;
      }
      seenDigit = true;
    } else if (c == '.' && !seenPoint) {
      if (seenDigit) layout.scaleShift -= 3 * pendingCommas;
      pendingCommas = 0;
      flushLiteral();
      seenPoint = true;
      seenDigit = true;  // text after the point belongs to the number's tail
    } else if (c == ',' && !seenPoint) {
      ++pendingCommas;
    } else if (c == '%') {
      layout.scaleShift += 2;
      literal += c;
    } else if (c == '\\' && i + 1 < section.size()) {
      literal += section[++i];
    } else if (c == '\'' || c == '"') {
      const std::size_t end = section.find(c, i + 1);
      const std::size_t stop = end == std::string_view::npos ? section.size() : end;
      literal.append(section.substr(i + 1, stop - i - 1));
      i = stop;
    } else {
      literal += c;
    }
  }
  if (!seenPoint && integerPlaces > 0) layout.scaleShift -= 3 * pendingCommas;
  layout.suffix = literal;
  layout.hasPlaces = integerPlaces + decimalPlaces > 0;
  layout.minInteger = zeroStart < 0 ? 0 : integerPlaces - zeroStart;
  layout.maxDecimals = decimalPlaces;
  return layout;
}

// Splits a custom pattern at ";" outside quotes and escapes (up to three sections).
int SplitSections(std::string_view pattern, std::string_view (&sections)[3]) {
  int n = 0;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < pattern.size() && n < 2; ++i) {
    const char c = pattern[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\\') {
      ++i;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      sections[n++] = pattern.substr(start, i - start);
      start = i + 1;
    }
  }
  sections[n++] = pattern.substr(start);
  return n;
}

std::string ApplyLayout(Decimal d, const CustomLayout& layout, bool showSign) {
  if (!layout.hasPlaces) return layout.prefix + layout.middleBefore + layout.middleAfter + layout.suffix;
  if (!d.IsZero()) d.scale += layout.scaleShift;
  Round(d, d.scale + layout.maxDecimals);
  std::string number;
  AppendInteger(number, d, layout.minInteger, layout.group);
  number += layout.middleBefore;
  std::string decimals;
  for (int k = 0; k < layout.maxDecimals; ++k) decimals += d.At(d.scale + k);
  while (static_cast<int>(decimals.size()) > layout.minDecimals && decimals.back() == '0') decimals.pop_back();
  if (!decimals.empty()) number += '.' + decimals;
  number += layout.middleAfter;
  std::string out;
  if (showSign && d.negative && !d.IsZero()) out += '-';
  return out + layout.prefix + number + layout.suffix;
}

std::string Custom(const Decimal& d, std::string_view pattern) {
  std::string_view sections[3];
  const int count = SplitSections(pattern, sections);
  int chosen = 0;
  if (d.IsZero() && count == 3) {
    chosen = 2;
  } else if (d.negative && !d.IsZero() && count >= 2 && !sections[1].empty()) {
    chosen = 1;
  }
  const CustomLayout layout = ReadSection(sections[chosen]);
  // A value that rounds to zero takes the zero section when there is one.
  if (chosen != 2 && count == 3) {
    Decimal rounded = d;
    if (!rounded.IsZero()) rounded.scale += layout.scaleShift;
    Round(rounded, rounded.scale + layout.maxDecimals);
    if (rounded.IsZero()) return ApplyLayout(d, ReadSection(sections[2]), false);
  }
  return ApplyLayout(d, layout, chosen == 0);
}

// ---- Standard patterns -----------------------------------------------------

struct Standard {
  char letter = 0;     // upper-case specifier letter; 0 for a custom pattern
  bool lower = false;  // written in lower case (sets the exponent letter)
  int precision = -1;  // -1 when absent
};

Standard ParseStandard(std::string_view pattern) {
  Standard s;
  if (pattern.empty()) {
    s.letter = 'G';
    return s;
  }
  const char c = pattern[0];
  const bool isLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (!isLetter || pattern.size() > 10) return s;
  int precision = 0;
  for (std::size_t i = 1; i < pattern.size(); ++i) {
    if (pattern[i] < '0' || pattern[i] > '9') return s;
    precision = precision * 10 + (pattern[i] - '0');
  }
  s.lower = c >= 'a';
  s.letter = static_cast<char>(s.lower ? c - 'a' + 'A' : c);
  s.precision = pattern.size() > 1 ? (precision > kMaxPrecision ? kMaxPrecision : precision) : -1;
  return s;
}

std::string FormatDecimal(const Decimal& d, std::string_view pattern, bool isInteger) {
  const Standard s = ParseStandard(pattern);
  if (s.letter == 0) return Custom(d, pattern);
  const char exponentLetter = s.lower ? 'e' : 'E';
  switch (s.letter) {
    case 'F': return Fixed(d, s.precision < 0 ? 2 : s.precision, false);
    case 'N': return Fixed(d, s.precision < 0 ? 2 : s.precision, true);
    case 'E': return Exponential(d, s.precision < 0 ? 6 : s.precision, exponentLetter);
    case 'D':
      if (isInteger) {
        std::string out = d.negative ? "-" : "";
        AppendInteger(out, d, s.precision < 1 ? 1 : s.precision, false);
        return out;
      }
      break;
    case 'G':
      if (s.precision > 0) {
        Decimal rounded = d;
        Round(rounded, s.precision);
        return General(rounded, s.precision, exponentLetter, false);
      }
      break;
    default: break;
  }
  // "G", "R", and letters with no meaning here: the general form; whole
  // numbers in full.
  if (isInteger) return General(d, std::numeric_limits<int>::max(), 'E', false);
  return General(d, d.count > 15 ? d.count : 15, exponentLetter, true);
}

template <typename T>
std::string FormatFloating(T value, std::string_view pattern) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return FormatDecimal(FromFloating(value), pattern, false);
}

template <typename V>
std::string Parenthesised(const char* lead, const V& v, int parts, std::string_view pattern) {
  std::string out = lead;
  out += '(';
  for (int i = 0; i < parts; ++i) {
    if (i > 0) out += ", ";
    out += Format(v[i], pattern);
  }
  out += ')';
  return out;
}

}  // namespace

std::string FormatFloat(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return Shortest(FromFloating(value));
}

std::string FormatDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return Shortest(FromFloating(value));
}

std::string Format(float value, std::string_view pattern) { return FormatFloating(value, pattern); }
std::string Format(double value, std::string_view pattern) { return FormatFloating(value, pattern); }

std::string FormatInteger(std::uint64_t magnitude, bool negative, std::string_view pattern) {
  return FormatDecimal(FromInteger(magnitude, negative), pattern, true);
}

std::string FormatBool(bool value) { return value ? "True" : "False"; }

std::string FormatVector(Vector2 v, std::string_view pattern) { return Parenthesised("", v, 2, pattern); }
std::string FormatVector(Vector3 v, std::string_view pattern) { return Parenthesised("", v, 3, pattern); }
std::string FormatVector(Vector4 v, std::string_view pattern) { return Parenthesised("", v, 4, pattern); }

std::string FormatQuaternion(Quaternion q, std::string_view pattern) {
  return Parenthesised("", Vector4(q.x, q.y, q.z, q.w), 4, pattern);
}

std::string FormatColor(Color c, std::string_view pattern) {
  return Parenthesised("RGBA", Vector4(c.r, c.g, c.b, c.a), 4, pattern);
}

namespace {

// The byte length of the well-formed UTF-8 sequence the text starts with; 0
// when it starts with none.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  // Sequence length, payload bits of the lead byte and the smallest code
  // point of that length (below it the form is overlong).
  std::size_t length = 4;
  std::uint32_t code = lead & 0x07u;
  std::uint32_t smallest = 0x10000;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1Fu;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0Fu;
    smallest = 0x800;
  } else if ((lead & 0xF8) != 0xF0) {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3Fu);
  }
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Four-byte sequences are the characters above U+FFFF: two UTF-16 units.
std::size_t Utf16Units(std::size_t sequenceLength) { return sequenceLength == 4 ? 2 : 1; }

}  // namespace

std::optional<std::size_t> Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  while (!utf8.empty()) {
    const std::size_t length = Utf8SequenceLength(utf8);
    if (length == 0) return std::nullopt;
    units += Utf16Units(length);
    utf8.remove_prefix(length);
  }
  return units;
}

std::optional<std::string_view> Utf16Prefix(std::string_view utf8, std::size_t units) {
  std::size_t bytes = 0;
  std::size_t taken = 0;
  while (taken < units) {
    if (bytes == utf8.size()) return std::nullopt;
    const std::size_t length = Utf8SequenceLength(utf8.substr(bytes));
    if (length == 0) return std::nullopt;
    taken += Utf16Units(length);
    bytes += length;
  }
  if (taken != units) return std::nullopt;
  return utf8.substr(0, bytes);
}

}  // namespace platform
