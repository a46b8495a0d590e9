/*
 * Encoding packs three bytes at a time into a 24-bit value and emits it as four 6-bit alphabet
 * indices. Decoding maps characters back through a table built at compile time from the same
 * alphabet, and gathers their bits until a byte is complete. Neither direction keeps state between
 * calls.
 */
#include "vexa/platform/app/base64.h"

#include <array>

namespace platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeValues() {
  std::array<std::int8_t, 256> values{};
  // -1 marks every character outside the alphabet, "=" included.
  for (auto& v : values) v = -1;
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return values;
}
constexpr std::array<std::int8_t, 256> kValues = MakeValues();

Base64Decoded Refuse(std::string error) {
  Base64Decoded result;
  result.error = std::move(error);
  return result;
}

}  // namespace

std::string Base64::Encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The absent bytes count as zero bits, so the single byte 0x4D becomes "TQ==".
    std::uint32_t v = std::uint32_t(bytes[i]) << 16;
    if (rest == 2) v |= std::uint32_t(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64::Encode(std::string_view bytes) {
  return Encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Base64Decoded Base64::Decode(std::string_view text) {
  if (text.size() % 4 != 0) return Refuse("the length is not a multiple of 4");
  std::size_t padding = 0;
  // A non-empty text has at least four characters here, so size() - 2 is a valid index.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t dataChars = text.size() - padding;
  Base64Decoded result;
  result.bytes.reserve(text.size() / 4 * 3);
  std::uint32_t accumulator = 0;
  int bits = 0;
  for (std::size_t i = 0; i < dataChars; ++i) {
    const std::int8_t v = kValues[static_cast<unsigned char>(text[i])];
    // The trailing padding is already excluded, so "=" met here is misplaced, as the second
    // character of "A===" is.
    if (v < 0) return Refuse(text[i] == '=' ? "padding in the middle" : "a character outside the alphabet");
    accumulator = (accumulator << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      result.bytes.push_back(static_cast<std::uint8_t>(accumulator >> bits));
      // Keeps just the bits not yet written out; the check after the loop relies on this. "TR=="
      // yields 0x4D and leaves 1, so it is refused.
      accumulator &= (1u << bits) - 1u;
    }
  }
  if (accumulator != 0) return Refuse("non-zero padding bits");
  result.ok = true;
  return result;
}

}  // namespace platform
