/*
 * Checks Base64 and Guid by writing values as text, reading them back and feeding both parsers
 * malformed strings. Fixed expected texts back up the round trips, since an encoder and decoder
 * sharing one mistake would still agree with each other. A refusal shows as a false result, and
 * for Base64 it also carries an error text and no bytes.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/app/base64.h"
#include "vexa/platform/app/guid.h"

namespace {

using platform::Base64;
using platform::Guid;

TEST(Base64Test, RoundTripsZeroToTenBytes) {
  const char* known[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
  const std::string foobar = "foobar";
  for (std::size_t n = 0; n <= 6; ++n) EXPECT_EQ(Base64::Encode(foobar.substr(0, n)), known[n]);
  for (std::size_t n = 0; n <= 10; ++n) {
    std::vector<std::uint8_t> bytes;
    // The subtraction wraps as unsigned and the cast keeps the low byte: 255, 218, 181 and so on
    // down to 33, then 252 at i = 7.
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(0xFF - i * 37));
    const std::string text = Base64::Encode(bytes);
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    const auto decoded = Base64::Decode(text);
    ASSERT_TRUE(decoded) << text << ": " << decoded.error;
    EXPECT_EQ(decoded.bytes, bytes) << text;
  }
}

TEST(Base64Test, RefusesBadInput) {
  // Zh== and Zm9= have a valid shape but nonzero leftover bits: h is 33 (100001) and a lone byte
  // takes only its top two bits, so Zg== is the one accepted spelling.
  for (std::string_view bad : {"A=B", "ABC", "A", "AB=C", "A===", "====", "Zg=", "Zh==", "Zm9=", "Zm9v!A==",
                               "Zm 9v", "Zm9v\nYg==", "Zg==Zg=="}) {
    const auto decoded = Base64::Decode(bad);
    EXPECT_FALSE(decoded) << bad;
    EXPECT_TRUE(decoded.bytes.empty()) << bad;
    EXPECT_FALSE(decoded.error.empty()) << bad;
  }
}

TEST(GuidTest, RoundTripsThroughEveryTextForm) {
  const Guid g = Guid::NewGuid();
  EXPECT_FALSE(g.isEmpty());
  EXPECT_NE(g, Guid::NewGuid());
  EXPECT_EQ(g.bytes()[6] >> 4, 4);  // version 4
  for (auto format : {Guid::Format::Digits, Guid::Format::Hyphens, Guid::Format::Braces, Guid::Format::Parentheses}) {
    const std::string text = g.ToString(format);
    EXPECT_EQ(Guid::Parse(text), g) << text;
  }
  const std::string digits = g.ToString(Guid::Format::Digits);
  EXPECT_EQ(digits.size(), 32u);
  EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(GuidTest, ParsesKnownTextsAndRefusesOthers) {
  const auto parsed = Guid::Parse(" {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} ");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->ToString(), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
  EXPECT_EQ(Guid::Parse("00000000000000000000000000000000"), Guid());
  EXPECT_TRUE(Guid::Parse("00000000-0000-0000-0000-000000000000")->isEmpty());
  // The third text still has 36 characters: an extra digit makes up for its missing first hyphen,
  // so checking the length alone would let it through.
  for (std::string_view bad : {"", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f", "0a1b2c3d4e5f-6071-8293-a4b5c6d7e8f9a",
                               "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9)", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8fg",
                               "0a1b2c3d+4e5f-6071-8293-a4b5c6d7e8f9", "not a guid"})
    EXPECT_FALSE(Guid::Parse(bad)) << bad;
}

}  // namespace
