/*
 * Checks that plain structs survive the trip to JSON text and back, and that faulty text is
 * reported without spoiling the record. The structs come first, then their fields are registered
 * at global scope, and the tests pass those records to ToJsonText and FromJsonText. Reading merges
 * into an existing object, so many tests compare the result with a default-built record. The last
 * test reaches the same registered fields by name, with no JSON involved. Each test builds its own
 * records, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vexa/platform/storage/json_record.h"

namespace {

// The underlying type sets the range accepted on reading: 300 is refused as outside [-128, 127].
// Values are written as numbers, so Auto appears as 5.
enum class Mode : std::int8_t { Off = 0, On = 1, Auto = 5 };

struct Gear {
  float ratio = 1.5f;
  std::string label = "first";
};

// Holds one member of each kind the reader and writer must handle. Apart from the empty gears, the
// defaults differ from zero or empty, so a field that kept its default can be told from one that
// was cleared.
struct Tuning {
  float speed = 10.0f;
  int gear = 2;
  std::string name = "stock";
  bool enabled = true;
  double mass = 1350.0;
  Mode mode = Mode::Auto;
  std::uint8_t level = 7;
  std::vector<int> steps{1, 2};
  std::array<float, 3> offsets{0.5f, 0.5f, 0.5f};
  Gear top;
  std::vector<Gear> gears;
};

struct TunedTuning : Tuning {
  std::string extra = "x";
};

struct Pose {
  platform::Vector2 uv{0.5f, 0.25f};
  platform::Vector3 position{1, 2, 3};
  platform::Vector4 tint{1, 1, 1, 1};
  platform::Quaternion rotation;
  platform::Color color{1, 0.5f, 0, 1};
  platform::AnimationCurve curve{{0, 1}, {50, 0.5f}};
};

struct FloatBox {
  float value = 0;
  std::vector<float> values;
};

}  // namespace

// Key order in the text follows these lists, with the base's fields ahead of the derived ones. The
// exact-text comparisons below depend on it, so reordering a list changes their expected strings.
PLATFORM_FIELDS(Gear, ratio, label)
PLATFORM_FIELDS(Tuning, speed, gear, name, enabled, mass, mode, level, steps, offsets, top, gears)
PLATFORM_FIELDS_DERIVED(TunedTuning, Tuning, extra)
PLATFORM_FIELDS(FloatBox, value, values)
PLATFORM_FIELDS(Pose, uv, position, tint, rotation, color, curve)

namespace {

using platform::FromJsonText;
using platform::ToJsonText;

TEST(JsonRecordTest, WritesKeysInDeclarationOrderBaseFirst) {
  TunedTuning t;
  t.gears.push_back({2.25f, "second"});
  // Whole floats keep a trailing ".0" (10.0f gives 10.0) while integers do not (2 gives 2).
  EXPECT_EQ(ToJsonText(t),
            R"({"speed":10.0,"gear":2,"name":"stock","enabled":true,"mass":1350.0,"mode":5,"level":7,)"
            R"("steps":[1,2],"offsets":[0.5,0.5,0.5],"top":{"ratio":1.5,"label":"first"},)"
            R"("gears":[{"ratio":2.25,"label":"second"}],"extra":"x"})");
}

TEST(JsonRecordTest, MissingFieldsKeepDefaultsAndUnknownOnesAreIgnored) {
  TunedTuning t;
  // The nested "top" object names only its label, so its ratio must stay 1.5: nested records are
  // merged in place, not rebuilt.
  const auto result = FromJsonText(R"({"gear": 4, "unknown": [1, 2], "top": {"label": "sixth"}, "extra": "y"})", t);
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(t.gear, 4);
  EXPECT_EQ(t.top.label, "sixth");
  EXPECT_EQ(t.extra, "y");
  const Tuning defaults;
  EXPECT_EQ(t.speed, defaults.speed);
  EXPECT_EQ(t.name, defaults.name);
  EXPECT_EQ(t.top.ratio, defaults.top.ratio);
  EXPECT_EQ(t.steps, defaults.steps);
}

TEST(JsonRecordTest, RoundTripsEveryFieldKind) {
  Tuning t;
  t.speed = -3.25f;
  t.gear = -9;
  t.name = "Ünïcode ★";
  t.enabled = false;
  t.mass = 0.1;
  t.mode = Mode::On;
  t.level = 255;
  t.steps = {};
  t.offsets = {1, 2, 3};
  t.top = {9, "top"};
  t.gears = {{1, "a"}, {2, "b"}};
  Tuning back;
  // The written array is empty, so these three entries must be gone afterwards. A reader that
  // skipped empty arrays or appended to the old contents would leave them here.
  back.steps = {5, 5, 5};
  // The text read back is written with the second argument set, while the comparison below uses
  // the default form on both sides.
  ASSERT_TRUE(FromJsonText(ToJsonText(t, true), back).ok);
  EXPECT_EQ(ToJsonText(back), ToJsonText(t));
}

// A field of the wrong kind keeps its value and is reported by path; the
// fields around it are still read.
TEST(JsonRecordTest, ReportsFieldsOfTheWrongKindAndKeepsThem) {
  struct Case {
    const char* json;
    const char* reported;
  };
  // Floats do accept the strings "NaN", "Infinity" and "-Infinity", so "fast" fails for its
  // content and not merely for being a string. 1e39 fits a double but exceeds the largest float,
  // about 3.4e38.
  const Case cases[] = {
      {R"({"speed": "fast"})", "speed: expected a number, found a string"},
      {R"({"gear": 2.5})", "gear: expected an integer, found 2.5"},
      {R"({"gear": 3000000000})", "gear: 3000000000 is out of range"},
      {R"({"level": 256})", "level: 256 is out of range [0, 255]"},
      {R"({"level": -1})", "level: -1 is out of range [0, 255]"},
      {R"({"mode": 300})", "mode: 300 is out of range [-128, 127]"},
      {R"({"enabled": 1})", "enabled: expected a boolean, found number"},
      {R"({"name": null})", "name: expected a string, found null"},
      {R"({"steps": {"a": 1}})", "steps: expected an array, found object"},
      {R"({"offsets": [1, 2]})", "offsets: expected 3 elements, found 2"},
      {R"({"top": 3})", "top: expected an object, found number"},
      {R"({"gears": [{"ratio": 2}, {"ratio": true}]})", "gears[1].ratio: expected a number, found boolean"},
      {R"({"speed": 1e39})", "speed: the number is out of float range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Tuning t;
    t.gear = 2;
    // Puts a good field right after the opening brace: {"gear": 2.5} becomes {"name": "read",
    // "gear": 2.5}. This shows that one bad field does not stop the others from being read.
    const auto result = FromJsonText(std::string(c.json).insert(1, R"("name": "read", )"), t);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(c.reported), std::string::npos) << result.message;
    // The case that tests "name" itself now holds that key twice, so nothing is claimed about its
    // value.
    if (std::string(c.json).find("\"name\"") == std::string::npos) {
      EXPECT_EQ(t.name, "read");
    }
    // A plain narrowing cast would show up here: 256 would leave level at 0, and 300 would leave
    // mode at 44.
    const Tuning defaults;
    EXPECT_EQ(t.speed, defaults.speed);
    EXPECT_EQ(t.gear, defaults.gear);
    EXPECT_EQ(t.level, defaults.level);
    EXPECT_EQ(t.mode, defaults.mode);
  }
}

TEST(JsonRecordTest, ReadsWholeFloatsIntoIntegersAndPartialArraysInPlace) {
  Tuning t;
  // 3.0 has no fraction and is taken as 3, unlike the 2.5 refused above. The short offsets array
  // still fills its first slot, and the other two keep 0.5.
  auto result = FromJsonText(R"({"gear": 3.0, "offsets": [7], "steps": [4, "x", 6]})", t);
  EXPECT_EQ(t.gear, 3);
  EXPECT_EQ(t.offsets, (std::array<float, 3>{7, 0.5f, 0.5f}));
  // A bad vector element is reported and stays at its type's default.
  EXPECT_EQ(t.steps, (std::vector<int>{4, 0, 6}));
  // Searched for rather than compared whole, because the short offsets array is reported in the
  // same message.
  EXPECT_NE(result.message.find("steps[1]: expected an integer, found string"), std::string::npos) << result.message;
}

TEST(JsonRecordTest, MathValuesAreObjectsOfTheirComponents) {
  Pose pose;
  pose.rotation = {0.1f, -0.2f, 0.3f, 0.9f};
  // JSON has no literal for infinity, so this tangent must come out as the quoted text "Infinity".
  pose.curve.AddKey({100, 0, std::numeric_limits<float>::infinity(), 0});
  pose.curve.SetPostWrapMode(platform::WrapMode::PingPong);
  EXPECT_EQ(ToJsonText(pose),
            R"({"uv":{"x":0.5,"y":0.25},"position":{"x":1.0,"y":2.0,"z":3.0},)"
            R"("tint":{"x":1.0,"y":1.0,"z":1.0,"w":1.0},"rotation":{"x":0.1,"y":-0.2,"z":0.3,"w":0.9},)"
            R"("color":{"r":1.0,"g":0.5,"b":0.0,"a":1.0},)"
            R"("curve":{"keys":[{"time":0.0,"value":1.0,"inTangent":0.0,"outTangent":0.0},)"
            R"({"time":50.0,"value":0.5,"inTangent":0.0,"outTangent":0.0},)"
            R"({"time":100.0,"value":0.0,"inTangent":"Infinity","outTangent":0.0}],)"
            R"("preWrapMode":8,"postWrapMode":4}})");
  Pose back;
  ASSERT_TRUE(FromJsonText(ToJsonText(pose), back).ok);
  EXPECT_EQ(ToJsonText(back), ToJsonText(pose));
}

TEST(JsonRecordTest, MathValuesKeepWhatIsMissingOrWrong) {
  Pose pose;
  const auto result = FromJsonText(R"({"position": {"y": 7}, "rotation": {"x": 0.5}, "color": {"a": 0.25},)"
                                   R"("curve": {"keys": [{"time": 2, "value": 3}, {"time": 1}], "preWrapMode": 3}})",
                                   pose);
  EXPECT_TRUE(pose.position.Equals({1, 7, 3}));
  EXPECT_EQ(pose.rotation.x, 0.5f);
  EXPECT_EQ(pose.rotation.w, 1.0f);  // a missing component keeps its default
  EXPECT_EQ(pose.color.r, 1.0f);
  EXPECT_EQ(pose.color.a, 0.25f);
  // The two keys read replace the two default ones instead of joining them.
  ASSERT_EQ(pose.curve.length(), 2);
  EXPECT_EQ(pose.curve[0].time, 1.0f);  // keys come out sorted
  EXPECT_EQ(pose.curve[1].value, 3.0f);
  EXPECT_EQ(pose.curve.preWrapMode(), platform::WrapMode::ClampForever);
  // Compared whole: the missing components add no report of their own, and the refused wrap mode
  // is the only complaint although the keys beside it were read.
  EXPECT_EQ(result.message, "curve: preWrapMode: 3 is no wrap mode");

  // A bare array reads as the keys.
  ASSERT_TRUE(FromJsonText(R"({"curve": [{"time": 0, "value": 4}]})", pose).ok);
  ASSERT_EQ(pose.curve.length(), 1);
  // Time 10 lies past the only key, at time 0, so the curve holds that key's value.
  EXPECT_EQ(pose.curve.Evaluate(10), 4.0f);
}

TEST(JsonRecordTest, GarbageIsReportedAndChangesNothing) {
  // Some of these are valid JSON of the wrong shape: an array and null are not objects. 1e999 is
  // too large even for a double, unlike the 1e39 above.
  const char* texts[] = {"", "{", "nope", "{\"speed\": 1,}", "{\"speed\": 1e999}", "\xff\xfe", "[1, 2]", "null"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Tuning t;
    const auto result = FromJsonText(text, t);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.message.empty());
    EXPECT_EQ(ToJsonText(t), ToJsonText(Tuning{}));
  }
}

TEST(JsonRecordTest, WritesInvalidUtf8WithoutThrowing) {
  // The byte c3 opens a two-byte UTF-8 sequence, but a space follows it, so the sequence is
  // broken. The writer puts U+FFFD (ef bf bd) in its place and keeps the space.
  Gear g{1, "bad \xc3 text"};
  std::string text;
  EXPECT_NO_THROW(text = ToJsonText(g));
  Gear back;
  EXPECT_TRUE(FromJsonText(text, back).ok);
  EXPECT_EQ(back.label, "bad \xef\xbf\xbd text");
}

// Comparing bits tells -0.0 from 0.0, which == treats as equal.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(JsonRecordTest, FloatsAreWrittenShortestAndReadBackBitForBit) {
  struct Case {
    float value;
    const char* text;
  };
  // The text is the shortest that still reads back to the same float, so 0.1f gives 0.1 and not
  // 0.10000000149. The infinities carry their own quotes because they are written as JSON strings.
  const Case cases[] = {
      {0.1f, "0.1"},
      {1e-5f, "1e-05"},
      {16777216.0f, "16777216.0"},
      {240.0f, "240.0"},
      {1.0f / 3.0f, "0.33333334"},
      {-0.0f, "-0.0"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::min() / 4, "2.938736e-39"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::lowest(), "-3.4028235e+38"},
      {std::numeric_limits<float>::infinity(), "\"Infinity\""},
      {-std::numeric_limits<float>::infinity(), "\"-Infinity\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FloatBox box{c.value, {}};
    const std::string text = ToJsonText(box);
    EXPECT_EQ(text, std::string(R"({"value":)") + c.text + R"(,"values":[]})");
    FloatBox back;
    ASSERT_TRUE(FromJsonText(text, back).ok);
    EXPECT_EQ(Bits(back.value), Bits(c.value));
  }
}

TEST(JsonRecordTest, NaNIsWrittenAsTextAndReadBack) {
  FloatBox box{std::numeric_limits<float>::quiet_NaN(), {}};
  const std::string text = ToJsonText(box);
  EXPECT_EQ(text, R"({"value":"NaN","values":[]})");
  FloatBox back;
  ASSERT_TRUE(FromJsonText(text, back).ok);
  // NaN never equals itself, so only its kind is checked, not its exact bits.
  EXPECT_TRUE(std::isnan(back.value));
}

// Every finite float in a spread over the whole bit range comes back exactly.
TEST(JsonRecordTest, FloatSweepRoundTripsExactly) {
  FloatBox box;
  // A fixed seed gives the same values on every run, and the unsigned arithmetic below wraps
  // modulo 2^32 by definition.
  std::uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1664525u + 1013904223u;
    // All exponent bits set means infinity or NaN; those patterns are left out, so the list ends
    // up shorter than 20000.
    if ((state & 0x7f800000u) != 0x7f800000u) box.values.push_back(std::bit_cast<float>(state));
  }
  FloatBox back;
  ASSERT_TRUE(FromJsonText(ToJsonText(box), back).ok);
  // Must stop the test on a mismatch, since the loop below indexes both vectors by the same
  // position.
  ASSERT_EQ(back.values.size(), box.values.size());
  for (std::size_t i = 0; i < box.values.size(); ++i) ASSERT_EQ(Bits(back.values[i]), Bits(box.values[i])) << box.values[i];
}

TEST(JsonRecordTest, FieldsAreReachableByName) {
  TunedTuning t;
  std::vector<std::string> names;
  platform::ForEachField(t, [&](std::string_view name, auto&) { names.emplace_back(name); });
  EXPECT_EQ(names, (std::vector<std::string>{"speed", "gear", "name", "enabled", "mass", "mode", "level", "steps",
                                             "offsets", "top", "gears", "extra"}));

  // The pointer leads into t itself, so the write below changes t.gear directly.
  int* gear = platform::FindField<int>(t, "gear");
  ASSERT_NE(gear, nullptr);
  *gear = 6;
  EXPECT_EQ(t.gear, 6);
  // The type must match exactly: an int field is not converted for a float request but gives null,
  // just as an unknown name does.
  EXPECT_EQ(platform::FindField<float>(t, "gear"), nullptr);  // wrong type
  EXPECT_EQ(platform::FindField<int>(t, "nothing"), nullptr);
  const TunedTuning& constant = t;
  const std::string* extra = platform::FindField<std::string>(constant, "extra");
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(*extra, "x");
  EXPECT_TRUE(platform::VisitField(t, "top", [](auto& member) {
    // The lambda is compiled for the type of each field, and most have no label member, so the
    // test must be made at compile time.
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, Gear>) member.label = "visited";
  }));
  EXPECT_EQ(t.top.label, "visited");
}

}  // namespace
