// The stored loadout text: compact, keys in declaration order, floats back
// bit for bit; missing keys keep defaults, extra keys are ignored, and bad
// texts are refused whole.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/ui/VEXA_CustomizationLoadout.h"

namespace {

using QuorvaneGames::VEXA_CustomizationData;
using QuorvaneGames::VEXA_CustomizationLoadout;
using QuorvaneGames::VEXA_LoadoutRead;

// Every field as text, floats by their bits, so equal texts mean equal records
// field for field.
template <class R>
std::string LoadoutBits(const R& record) {
  // Builds one "name=value;" run per field by walking the record with ForEachField and calling
  // itself for nested records, so a paint comes out as "paint={r=...;g=...;b=...;a=...;};". Fields
  // come in the visitor's order, which lets two results be compared with a plain string
  // comparison.
  std::string out;
  platform::ForEachField(record, [&](std::string_view name, const auto& member) {
    using M = std::remove_cvref_t<decltype(member)>;
    out += std::string(name) + "=";
    // Floats go through their bit pattern because std::to_string keeps six decimals: 0.2f and the
    // next float above it would both print 0.200000 and a small loss would pass unseen. With
    // bit_cast, 1.0f prints as 1065353216 and its neighbour as 1065353217. The last branch
    // dereferences the member, so a new field type that is neither listed here nor pointer-like
    // fails to compile.
    if constexpr (std::is_same_v<M, float>)
      out += std::to_string(std::bit_cast<std::uint32_t>(member));
    else if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, int>)
      out += std::to_string(member);
    else if constexpr (std::is_same_v<M, platform::Color>)
      out += "{" + LoadoutBits(member) + "}";
    else
      out += "{" + LoadoutBits(*member) + "}";
    out += ";";
  });
  return out;
}

// The object's keys in the order they appear.
std::vector<std::string> KeysOf(const nlohmann::ordered_json& object) {
  // ordered_json keeps keys as they stood in the text. The plain nlohmann::json sorts them, and
  // the order checks would then say nothing about the writer.
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Serves three purposes: a record to write and read back, a target already holding other values
// before a read, and a source for copying. Its values must therefore stay different from the
// defaults where a test relies on seeing a change.
VEXA_CustomizationLoadout SampleLoadout() {
  VEXA_CustomizationLoadout loadout;
  loadout.paint = platform::Color(0.2f, 0.4f, 0.6f, 1.0f);
  loadout.spoiler = 2;
  loadout.wheel = 1;
  loadout.engineLevel = 3;
  loadout.decalIndexBack = 0;
  loadout.customizationData->initialized = true;
  // 61234.5 is exact in a float, while the 0.2, 0.4 and 0.6 of the paint are not; the paint is
  // what really tries the bit-for-bit promise.
  loadout.customizationData->suspensionSpringForceFront = 61234.5f;
  return loadout;
}

TEST(CustomizationLoadout, IsOneCompactTextInFieldOrderThatReadsBackBitForBit) {
  const VEXA_CustomizationLoadout loadout = SampleLoadout();
  const std::string text = QuorvaneGames::WriteLoadoutText(loadout);
  // Keys and values here hold no blanks of their own, so a space, newline or tab could only come
  // from formatting.
  EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos) << text;

  const auto json = nlohmann::ordered_json::parse(text);
  // The whole key list is compared, so adding, renaming or moving a written field fails here until
  // the list is changed to match.
  EXPECT_EQ(KeysOf(json), (std::vector<std::string>{"paint", "spoiler", "siren", "wheel", "engineLevel",
                                                     "handlingLevel", "brakeLevel", "speedLevel", "decalIndexFront",
                                                     "decalIndexBack", "decalIndexLeft", "decalIndexRight",
                                                     "neonIndex", "customizationData"}));
  EXPECT_EQ(KeysOf(json["paint"]), (std::vector<std::string>{"r", "g", "b", "a"}));
  EXPECT_EQ(KeysOf(json["customizationData"]),
            (std::vector<std::string>{"initialized", "suspensionDistanceFront", "suspensionDistanceRear",
                                      "suspensionSpringForceFront", "suspensionSpringForceRear",
                                      "suspensionDamperFront", "suspensionDamperRear", "suspensionTargetFront",
                                      "suspensionTargetRear", "cambersFront", "cambersRear", "gearShiftingThreshold",
                                      "clutchThreshold", "counterSteering", "steeringLimiter", "ABS", "ESP", "TCS",
                                      "SH", "NOS", "revLimiter", "automaticTransmission", "headlightColor",
                                      "wheelSmokeColor"}));
  // Guards the JSON type as well as the value: a spoiler written as 2.0, or a flag written as 1,
  // would fail.
  EXPECT_TRUE(json["spoiler"].is_number_integer());
  EXPECT_TRUE(json["customizationData"]["initialized"].is_boolean());

  VEXA_CustomizationLoadout read;
  // ASSERT rather than EXPECT, since comparing the fields of a failed read would only add noise.
  ASSERT_EQ(QuorvaneGames::ReadLoadoutText(text, read).outcome, VEXA_LoadoutRead::Outcome::Loadout);
  EXPECT_EQ(LoadoutBits(read), LoadoutBits(loadout));
}

TEST(CustomizationLoadout, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
  const std::string defaults = LoadoutBits(VEXA_CustomizationLoadout());
  struct Case {
    const char* text;
    std::string expected;
  };
  VEXA_CustomizationLoadout withSpoiler;
  withSpoiler.spoiler = 1;
  withSpoiler.customizationData->cambersRear = -2.5f;
  // The third row puts an unknown key at both levels, "turbo" at the root with nested content and
  // "glow" inside customizationData, and must still equal the second row. -2.5 is exact in binary,
  // so text and literal give the same bits.
  const Case cases[] = {
      {"{}", defaults},
      {R"({"spoiler":1,"customizationData":{"cambersRear":-2.5}})", LoadoutBits(withSpoiler)},
      {R"({"spoiler":1,"turbo":{"x":[1,2]},"customizationData":{"cambersRear":-2.5,"glow":true}})",
       LoadoutBits(withSpoiler)},
  };
  for (const Case& c : cases) {
    // The sample arrives with spoiler 2 and engineLevel 3. If reading merged into it, the "{}" row
    // would still show those instead of the defaults.
    VEXA_CustomizationLoadout read = SampleLoadout();  // reading starts from a fresh record
    ASSERT_EQ(QuorvaneGames::ReadLoadoutText(c.text, read).outcome, VEXA_LoadoutRead::Outcome::Loadout) << c.text;
    EXPECT_EQ(LoadoutBits(read), c.expected) << c.text;
  }
}

TEST(CustomizationLoadout, RefusesBadTextsWholeAndReadsNullAsNothing) {
  struct Case {
    std::string text;
    VEXA_LoadoutRead::Outcome outcome;
    const char* reason;  // a fragment of the reason
  };
  // Rows differ in where they fail. 1e39 is a valid JSON number that fits a double but exceeds the
  // largest float, about 3.4e38, so the field is at fault and not the syntax. In the "red" row a
  // good spoiler stands before the bad paint, which would expose a partial read. "null" is valid
  // JSON and gives Nothing, with the target left alone.
  const Case cases[] = {
      {R"({"paint":{"r":0.2,"g":)", VEXA_LoadoutRead::Outcome::Refused, "not valid JSON"},
      {"[]", VEXA_LoadoutRead::Outcome::Refused, "object"},
      {"5", VEXA_LoadoutRead::Outcome::Refused, "object"},
      {R"({"spoiler":3,"paint":"red"})", VEXA_LoadoutRead::Outcome::Refused, "paint"},
      {R"({"customizationData":{"suspensionSpringForceFront":"NaN"}})", VEXA_LoadoutRead::Outcome::Refused,
       "suspensionSpringForceFront"},
      {R"({"customizationData":{"suspensionSpringForceFront":1e39}})", VEXA_LoadoutRead::Outcome::Refused,
       "suspensionSpringForceFront"},
      {R"({"paint":{"r":"-Infinity"}})", VEXA_LoadoutRead::Outcome::Refused, "paint.r"},
      {R"({"wheel":1.5})", VEXA_LoadoutRead::Outcome::Refused, "wheel"},
      {std::string(1 << 20, '#'), VEXA_LoadoutRead::Outcome::Refused, "not valid JSON"},
      {"null", VEXA_LoadoutRead::Outcome::Nothing, ""},
  };
  const std::string authored = QuorvaneGames::WriteLoadoutText(SampleLoadout());
  for (const Case& c : cases) {
    VEXA_CustomizationLoadout loadout = SampleLoadout();
    const VEXA_LoadoutRead read = QuorvaneGames::ReadLoadoutText(c.text, loadout);
    // Keeps the 1,048,576-character row from flooding a failure message.
    const std::string shown = c.text.substr(0, 60);
    EXPECT_EQ(read.outcome, c.outcome) << shown;
    // An empty fragment is found at position 0 of any string, so the "null" row puts no demand on
    // the reason.
    EXPECT_NE(read.reason.find(c.reason), std::string::npos) << shown << ": " << read.reason;
    EXPECT_EQ(QuorvaneGames::WriteLoadoutText(loadout), authored) << shown;
  }
}

TEST(CustomizationLoadout, CopiesOwnTheirRecordAndNoPaintHasATolerance) {
  VEXA_CustomizationLoadout original = SampleLoadout();
  VEXA_CustomizationLoadout copy = original;
  copy.customizationData->cambersFront = 3.0f;
  // SampleLoadout leaves cambersFront alone, so the 0 is the default, still there after the copy
  // got 3.
  EXPECT_EQ(original.customizationData->cambersFront, 0.0f);
  EXPECT_NE(copy.customizationData, original.customizationData);

  // Colour is held at white so that alpha alone decides. The cut lies between 0.000009, which
  // still counts as no paint, and 0.0001, which is a real one.
  EXPECT_TRUE(VEXA_CustomizationLoadout::IsNoPaint({1, 1, 1, 0}));
  EXPECT_TRUE(VEXA_CustomizationLoadout::IsNoPaint({1, 1, 1, 0.000009f}));
  EXPECT_FALSE(VEXA_CustomizationLoadout::IsNoPaint({1, 1, 1, 0.0001f}));
  EXPECT_FALSE(VEXA_CustomizationLoadout::IsNoPaint({1, 1, 1, 1}));
}

}  // namespace
