/*
 * Creates, parses, prints and hashes 16-byte identifiers. Parsing picks the form by the trimmed
 * length alone, then one digit reader handles them all, with or without hyphens. Printing walks
 * the same byte order, so parsing any printed form gives back an equal value.
 */
#include "vexa/platform/app/guid.h"

#include <mutex>
#include <random>

namespace platform {

namespace {

constexpr char kHex[] = "0123456789abcdef";
// Offsets of the hyphens in the hyphenated form.
constexpr bool IsHyphenAt(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// Returns 0 to 15, or -1 for a character that is no hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view Trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Reads 32 hex digits, with hyphens at the fixed places when `hyphens`.
std::optional<Guid> ParseDigits(std::string_view s, bool hyphens) {
  // With the length fixed, exactly 32 digits remain once the four hyphens are skipped, so nibble /
  // 2 stays within the 16 bytes.
  if (s.size() != (hyphens ? 36u : 32u)) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (hyphens && IsHyphenAt(i)) {
      if (s[i] != '-') return std::nullopt;
      continue;
    }
    const int v = HexValue(s[i]);
    if (v < 0) return std::nullopt;
    // The first digit of a pair fills the high half: "4f" gives 4 << 4, then | 15, which is 0x4F.
    bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? v << 4 : v));
    ++nibble;
  }
  return Guid(bytes);
}

}  // namespace

Guid Guid::NewGuid() {
  static std::mutex mutex;
  static std::random_device device;
  std::array<std::uint8_t, 16> bytes{};
  {
    // The standard does not promise that one random_device may be called from several threads at
    // once, so callers take turns.
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < 16; i += 4) {
      const std::uint32_t r = device();
      // Each 32-bit draw fills four bytes, lowest bits first.
      for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
    }
  }
  // Overwrites the high half of byte 6, so the 13th hex digit is always 4.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  // Sets the top two bits to 10, so the 17th hex digit is 8, 9, a or b.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Guid(bytes);
}

std::optional<Guid> Guid::Parse(std::string_view text) {
  const std::string_view s = Trim(text);
  if (s.size() == 32) return ParseDigits(s, false);
  if (s.size() == 36) return ParseDigits(s, true);
  // The brackets must match in kind; substr then drops both and leaves the 36-character form.
  if (s.size() == 38 && ((s.front() == '{' && s.back() == '}') || (s.front() == '(' && s.back() == ')')))
    return ParseDigits(s.substr(1, 36), true);
  return std::nullopt;
}

std::string Guid::ToString(Format format) const {
  std::string out;
  out.reserve(38);
  const bool hyphens = format != Format::Digits;
  if (format == Format::Braces) out += '{';
  if (format == Format::Parentheses) out += '(';
  for (std::size_t i = 0; i < 16; ++i) {
    // Byte indices, not text offsets: two digits per byte put the hyphens at offsets 8, 13, 18 and
    // 23, where parsing expects them.
    if (hyphens && (i == 4 || i == 6 || i == 8 || i == 10)) out += '-';
    out += kHex[bytes_[i] >> 4];
    out += kHex[bytes_[i] & 0x0F];
  }
  if (format == Format::Braces) out += '}';
  if (format == Format::Parentheses) out += ')';
  return out;
}

bool Guid::isEmpty() const {
  for (std::uint8_t b : bytes_)
    if (b != 0) return false;
  return true;
}

}  // namespace platform

std::size_t std::hash<platform::Guid>::operator()(const platform::Guid& g) const noexcept {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  // Xor comes before the multiplication, and unsigned overflow wraps modulo 2^64 as the hash
  // intends.
  for (std::uint8_t b : g.bytes()) h = (h ^ b) * 1099511628211ull;
  return static_cast<std::size_t>(h);
}
