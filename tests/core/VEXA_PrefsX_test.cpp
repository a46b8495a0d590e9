// Typed values in the key-value store: the exact stored texts, the defaults,
// the refusals and damaged texts read back.
#include "vexa/core/assets/VEXA_PrefsX.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vexa/platform/storage/key_value_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using QuorvaneGames::VEXA_PrefsX;
using platform::Color;
using platform::LogKind;
using platform::Prefs;
using platform::Quaternion;
using platform::Vector2;
using platform::Vector3;

// Float components as bit patterns, so comparisons are exact (the math
// types compare with a tolerance).
std::vector<std::uint32_t> Bits(std::initializer_list<float> parts) {
  // The patterns keep what a float comparison loses: -0 differs from 0, and a NaN equals itself
  // when its bits match.
  std::vector<std::uint32_t> bits;
  for (float f : parts) bits.push_back(std::bit_cast<std::uint32_t>(f));
  return bits;
}
// These overloads must stay above the template below. Its call to Bits finds them by ordinary
// lookup at the point of definition, because the argument types live in another namespace.
std::vector<std::uint32_t> Bits(Vector2 v) { return Bits({v.x, v.y}); }
std::vector<std::uint32_t> Bits(Vector3 v) { return Bits({v.x, v.y, v.z}); }
std::vector<std::uint32_t> Bits(Quaternion q) { return Bits({q.x, q.y, q.z, q.w}); }
std::vector<std::uint32_t> Bits(Color c) { return Bits({c.r, c.g, c.b, c.a}); }
template <class T>
std::vector<std::uint32_t> Bits(const std::vector<T>& values) {
  std::vector<std::uint32_t> bits;
  for (const T& v : values) {
    // There is no overload for a lone float, so that case is handled here; the other element types
    // are flattened component by component in order.
    if constexpr (std::is_same_v<T, float>) {
      bits.push_back(std::bit_cast<std::uint32_t>(v));
    } else {
      const std::vector<std::uint32_t> part = Bits(v);
      bits.insert(bits.end(), part.begin(), part.end());
    }
  }
  return bits;
}

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

class PrefsXTest : public platform_test::RuntimeTest {
 protected:
  // The lines logged while the call ran.
  std::vector<platform::LogLine> LinesOf(const std::function<void()>& call) {
    // The capture lives only for this call, so messages logged before or after it don't reach the
    // returned lines.
    platform_test::LogCapture capture;
    call();
    return capture.lines();
  }
  void ExpectOneLine(const std::vector<platform::LogLine>& lines, LogKind kind, const std::string& text) {
    // A failed assertion leaves only this helper, not the calling test. It also keeps the checks
    // below from indexing an empty list, as does the condition in the failure message.
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? std::string("no line") : lines[0].text);
    EXPECT_EQ(lines[0].kind, kind);
    EXPECT_EQ(lines[0].text, text);
  }
  // Acts on whichever store is current at the time of the call, so a test that takes the store
  // away has to lift the refusal first.
  void RefuseWrites(bool refuse) { Prefs::current()->SetWriteFailureForTesting(refuse); }
};

// Pins the stored format as well as the round trip, since values already saved must remain
// readable. Single vectors, quaternions and colours go through the float array form, while the
// array setters store a kind of their own. All cases share one key, so each one also overwrites a
// value of another kind.
TEST_F(PrefsXTest, EverySetStoresItsExactTextAndItsGetterReadsItBack) {
  struct Case {
    const char* name;
    std::function<bool()> set;
    std::string text;
    std::function<void()> check;
  };
  // The strings are stored joined without separators after the first bar, so they are cut apart by
  // length. Lengths count UTF-16 units: 3 for "a|b", 1 for é and 2 for the emoji. A bar inside a
  // string is therefore ordinary text.
  const std::vector<std::string> strings = {"a|b", "\xC3\xA9", "\xF0\x9F\x98\x80"};  // "a|b", "é", "😀"
  const Case cases[] = {
      {"vector3", [] { return VEXA_PrefsX::SetVector3("k", {1, 2, 3}); }, "AAAAgD8AAABAAABAQA==",
       [] { EXPECT_EQ(Bits(VEXA_PrefsX::GetVector3("k")), Bits({1, 2, 3})); }},
      {"int array", [] { return VEXA_PrefsX::SetIntArray("k", std::vector<int>{1, -2, 3}); },
       "AQEAAAD+////AwAAAA==", [] { EXPECT_EQ(VEXA_PrefsX::GetIntArray("k"), (std::vector<int>{1, -2, 3})); }},
      {"string array", [&] { return VEXA_PrefsX::SetStringArray("k", strings); },
       "AwMBAg==|a|b\xC3\xA9\xF0\x9F\x98\x80", [&] { EXPECT_EQ(VEXA_PrefsX::GetStringArray("k"), strings); }},
      // A 2D vector is a float array of two elements.
      {"vector2", [] { return VEXA_PrefsX::SetVector2("k", {0.5f, -2}); }, "AAAAAD8AAADA",
       [] {
         EXPECT_EQ(Bits(VEXA_PrefsX::GetVector2("k")), Bits({0.5f, -2}));
         // The same key reads back as a float array, which shows that the vector has no kind of
         // its own in the store.
         EXPECT_EQ(Bits(VEXA_PrefsX::GetFloatArray("k")), Bits({0.5f, -2}));
       }},
      {"quaternion", [] { return VEXA_PrefsX::SetQuaternion("k", Quaternion::identity()); },
       "AAAAAAAAAAAAAAAAAAAAgD8=",
       [] { EXPECT_EQ(Bits(VEXA_PrefsX::GetQuaternion("k")), Bits(Quaternion::identity())); }},
      {"colour", [] { return VEXA_PrefsX::SetColor("k", {1, 0.5f, 0.25f, 1}); }, "AAAAgD8AAAA/AACAPgAAgD8=",
       [] { EXPECT_EQ(Bits(VEXA_PrefsX::GetColor("k")), Bits({1, 0.5f, 0.25f, 1})); }},
      {"float array keeps -0", [] { return VEXA_PrefsX::SetFloatArray("k", std::vector<float>{-0.0f, 1.5f}); },
       "AAAAAIAAAMA/", [] { EXPECT_EQ(Bits(VEXA_PrefsX::GetFloatArray("k")), Bits({-0.0f, 1.5f})); }},
      {"vector2 array", [] { return VEXA_PrefsX::SetVector2Array("k", std::vector<Vector2>{{1, 2}, {3, 4}}); },
       "BAAAgD8AAABAAABAQAAAgEA=",
       [] { EXPECT_EQ(Bits(VEXA_PrefsX::GetVector2Array("k")), Bits({1, 2, 3, 4})); }},
      {"vector3 array", [] { return VEXA_PrefsX::SetVector3Array("k", std::vector<Vector3>{{1, 2, 3}}); },
       "BQAAgD8AAABAAABAQA==", [] { EXPECT_EQ(Bits(VEXA_PrefsX::GetVector3Array("k")), Bits({1, 2, 3})); }},
      {"quaternion array",
       [] { return VEXA_PrefsX::SetQuaternionArray("k", std::vector<Quaternion>{Quaternion::identity()}); },
       "BgAAAAAAAAAAAAAAAAAAgD8=",
       [] { EXPECT_EQ(Bits(VEXA_PrefsX::GetQuaternionArray("k")), Bits({0, 0, 0, 1})); }},
      {"colour array", [] { return VEXA_PrefsX::SetColorArray("k", std::vector<Color>{Color::red()}); },
       "BwAAgD8AAAAAAAAAAAAAgD8=", [] { EXPECT_EQ(Bits(VEXA_PrefsX::GetColorArray("k")), Bits({1, 0, 0, 1})); }},
      // Bytes 2, 3, 0, 0, 0 and 0b101.
      {"booleans", [] { return VEXA_PrefsX::SetBoolArray("k", {true, false, true}); }, "AgMAAAAF",
       [] { EXPECT_EQ(VEXA_PrefsX::GetBoolArray("k"), (std::vector<bool>{true, false, true})); }},
      // Nine booleans spill into a second byte: 0xFF, then 0x01.
      {"nine booleans", [] { return VEXA_PrefsX::SetBoolArray("k", std::vector<bool>(9, true)); }, "AgkAAAD/AQ==",
       [] { EXPECT_EQ(VEXA_PrefsX::GetBoolArray("k"), std::vector<bool>(9, true)); }},
      {"empty int array", [] { return VEXA_PrefsX::SetIntArray("k", {}); }, "AQ==",
       [] { EXPECT_TRUE(VEXA_PrefsX::GetIntArray("k").empty()); }},
      {"empty bool array", [] { return VEXA_PrefsX::SetBoolArray("k", {}); }, "AgAAAAA=",
       [] { EXPECT_TRUE(VEXA_PrefsX::GetBoolArray("k").empty()); }},
      {"empty string array", [] { return VEXA_PrefsX::SetStringArray("k", {}); }, "Aw==|",
       [] { EXPECT_TRUE(VEXA_PrefsX::GetStringArray("k").empty()); }},
      {"empty strings", [] { return VEXA_PrefsX::SetStringArray("k", std::vector<std::string>{"", "x", ""}); },
       "AwABAA==|x",
       [] { EXPECT_EQ(VEXA_PrefsX::GetStringArray("k"), (std::vector<std::string>{"", "x", ""})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = LinesOf([&] {
      EXPECT_TRUE(c.set());
      // The text is compared before the getter runs, so a setter and getter that agree on a wrong
      // format still fail.
      EXPECT_EQ(Prefs::GetString("k"), c.text);
      c.check();
    });
    // Neither writing nor reading a valid value may log anything, and that includes the empty
    // arrays.
    EXPECT_TRUE(lines.empty()) << lines.front().text;
  }
}

// A 64-bit value is split over two integer keys, named with the suffixes _lowBits and _highBits;
// nothing is stored under the plain key. Joining them must not extend the sign of the low half:
// for 2^33 - 1 the halves are -1 and 1, and a sign-extended -1 would spoil the upper 32 bits.
TEST_F(PrefsXTest, LongsAreTwoIntegerHalvesWithTheLowHalfReadUnsigned) {
  VEXA_PrefsX::SetLong("k", 8589934591);  // 2^33 - 1
  // The default of 5 matches neither expected half, so a missing key can't pass for a stored one.
  EXPECT_EQ(Prefs::GetInt("k_lowBits", 5), -1);
  EXPECT_EQ(Prefs::GetInt("k_highBits", 5), 1);
  EXPECT_EQ(VEXA_PrefsX::GetLong("k"), 8589934591);
  EXPECT_EQ(VEXA_PrefsX::GetLong("k", 7), 8589934591);

  // 0x80000000 is the smallest value whose low half reads as a negative integer while its high
  // half is 0. The two limits put the sign bit and the full range of both halves to the test.
  for (const std::int64_t value : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{0x80000000},
                                   std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    VEXA_PrefsX::SetLong("v", value);
    EXPECT_EQ(VEXA_PrefsX::GetLong("v"), value);
  }
  VEXA_PrefsX::SetLong("v", -1);
  EXPECT_EQ(Prefs::GetInt("v_lowBits"), -1);
  EXPECT_EQ(Prefs::GetInt("v_highBits"), -1);

  EXPECT_EQ(VEXA_PrefsX::GetLong("absent"), 0);
  // A negative default has to survive the split too: -(2^33 - 1) has the high half -2 and the low
  // half 1.
  EXPECT_EQ(VEXA_PrefsX::GetLong("absent", -8589934591), -8589934591);
  EXPECT_EQ(VEXA_PrefsX::GetLong("absent", std::numeric_limits<std::int64_t>::min()),
            std::numeric_limits<std::int64_t>::min());
  // Each half falls back on its own: a stored low half with the default's high half.
  ASSERT_TRUE(Prefs::SetInt("half_lowBits", 3));
  // The default contributes 5 as its high half and 0 as its low half. The stored 3 replaces only
  // the low one, giving 21474836480 + 3.
  EXPECT_EQ(VEXA_PrefsX::GetLong("half", std::int64_t{5} << 32), (std::int64_t{5} << 32) | 3);
}

// Booleans are kept as integers, and reading compares with 1 rather than testing for non-zero. A
// stored 2 is therefore false, even when the default is true.
TEST_F(PrefsXTest, BooleansAreTrueOnlyForAStoredOne) {
  EXPECT_TRUE(VEXA_PrefsX::GetBool("absent", true));
  EXPECT_FALSE(VEXA_PrefsX::GetBool("absent", false));
  EXPECT_FALSE(VEXA_PrefsX::GetBool("absent"));
  ASSERT_TRUE(Prefs::SetInt("two", 2));
  EXPECT_FALSE(VEXA_PrefsX::GetBool("two"));
  EXPECT_FALSE(VEXA_PrefsX::GetBool("two", true));  // the key is there: the default plays no part

  EXPECT_TRUE(VEXA_PrefsX::SetBool("flag", true));
  EXPECT_EQ(Prefs::GetInt("flag"), 1);
  EXPECT_TRUE(VEXA_PrefsX::GetBool("flag"));
  EXPECT_TRUE(VEXA_PrefsX::GetBool("flag", false));
  EXPECT_TRUE(VEXA_PrefsX::SetBool("flag", false));
  // With 9 as the default, a 0 here proves that false was really written and not merely left
  // absent.
  EXPECT_EQ(Prefs::GetInt("flag", 9), 0);
  EXPECT_FALSE(VEXA_PrefsX::GetBool("flag", true));
}

// Separates three situations that are easy to confuse: an absent key takes the caller's default, a
// present but unsuitable value takes the getter's own fallback, and a present empty array stays
// empty.
TEST_F(PrefsXTest, DefaultsApplyOnlyToAbsentKeys) {
  // For arrays the default is one element and a count, so 7 and 3 give three sevens.
  EXPECT_EQ(VEXA_PrefsX::GetIntArray("absent", 7, 3), (std::vector<int>{7, 7, 7}));
  EXPECT_EQ(Bits(VEXA_PrefsX::GetFloatArray("absent", 0.5f, 2)), Bits({0.5f, 0.5f}));
  EXPECT_EQ(Bits(VEXA_PrefsX::GetVector2Array("absent", {1, 2}, 1)), Bits({1, 2}));
  EXPECT_EQ(Bits(VEXA_PrefsX::GetVector3Array("absent", {1, 2, 3}, 2)), Bits({1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(Bits(VEXA_PrefsX::GetQuaternionArray("absent", {1, 2, 3, 4}, 1)), Bits({1, 2, 3, 4}));
  EXPECT_EQ(Bits(VEXA_PrefsX::GetColorArray("absent", Color::white(), 1)), Bits({1, 1, 1, 1}));
  EXPECT_EQ(VEXA_PrefsX::GetBoolArray("absent", true, 2), (std::vector<bool>{true, true}));
  EXPECT_EQ(VEXA_PrefsX::GetStringArray("absent", "x", 2), (std::vector<std::string>{"x", "x"}));
  EXPECT_EQ(Bits(VEXA_PrefsX::GetVector3("absent", {4, 5, 6})), Bits({4, 5, 6}));
  EXPECT_EQ(Bits(VEXA_PrefsX::GetQuaternion("absent", {1, 2, 3, 4})), Bits({1, 2, 3, 4}));
  EXPECT_EQ(Bits(VEXA_PrefsX::GetColor("absent", Color::red())), Bits(Color::red()));
  EXPECT_EQ(Bits(VEXA_PrefsX::GetVector2("absent", {8, 9})), Bits({8, 9}));
  // Without a default an absent key reads as the fallback value, with no message.
  const auto lines = LinesOf([] {
    EXPECT_TRUE(VEXA_PrefsX::GetIntArray("absent").empty());
    EXPECT_TRUE(VEXA_PrefsX::GetBoolArray("absent").empty());
    EXPECT_TRUE(VEXA_PrefsX::GetStringArray("absent").empty());
    // The fallbacks differ by type: a quaternion becomes the identity rotation, while a colour
    // becomes all zeros, alpha included.
    EXPECT_EQ(Bits(VEXA_PrefsX::GetQuaternion("absent")), Bits(Quaternion::identity()));
    EXPECT_EQ(Bits(VEXA_PrefsX::GetColor("absent")), Bits({0, 0, 0, 0}));
  });
  EXPECT_TRUE(lines.empty());

  // A negative or zero size gives an empty array.
  EXPECT_TRUE(VEXA_PrefsX::GetIntArray("absent", 7, -1).empty());
  EXPECT_TRUE(VEXA_PrefsX::GetIntArray("absent", 7, 0).empty());
  EXPECT_TRUE(VEXA_PrefsX::GetBoolArray("absent", true, -5).empty());
  // The smallest integer checks that a negative size is not turned into a huge unsigned length.
  EXPECT_TRUE(VEXA_PrefsX::GetStringArray("absent", "x", std::numeric_limits<int>::min()).empty());
  EXPECT_TRUE(VEXA_PrefsX::GetColorArray("absent", Color::red(), -2).empty());

  // A present key reads through the plain getter, even when that is a fallback.
  ASSERT_TRUE(VEXA_PrefsX::SetFloatArray("three", std::vector<float>{1, 2, 3}));
  // Three floats are too few for the four parts of a quaternion, so the result is the identity.
  // The next check passes a default and still gets the identity, because the key exists.
  EXPECT_EQ(Bits(VEXA_PrefsX::GetQuaternion("three")), Bits(Quaternion::identity()));
  EXPECT_EQ(Bits(VEXA_PrefsX::GetQuaternion("three", {5, 5, 5, 5})), Bits(Quaternion::identity()));
  ASSERT_TRUE(VEXA_PrefsX::SetFloatArray("two", std::vector<float>{1, 2}));
  // Two floats can't fill three parts: the whole vector falls back to zero, without keeping the 1
  // and 2 or taking the default.
  EXPECT_EQ(Bits(VEXA_PrefsX::GetVector3("two", {4, 5, 6})), Bits({0, 0, 0}));
  // Extra elements are ignored.
  EXPECT_EQ(Bits(VEXA_PrefsX::GetVector2("three", {9, 9})), Bits({1, 2}));
  ASSERT_TRUE(VEXA_PrefsX::SetIntArray("empty", {}));
  // An empty array is a stored value like any other, so the three sevens of the default are not
  // used.
  EXPECT_TRUE(VEXA_PrefsX::GetIntArray("empty", 7, 3).empty());
  ASSERT_TRUE(Prefs::SetString("damaged", "not base64"));
  // Damage doesn't count as absence either: the result is empty rather than three times true.
  EXPECT_TRUE(VEXA_PrefsX::GetBoolArray("damaged", true, 3).empty());
}

// The limit applies to each string and is counted in UTF-16 units, neither in bytes nor in
// characters. One bad string refuses the whole array.
TEST_F(PrefsXTest, StringsLongerThan255UnitsAreRefusedAndTheOldValueStays) {
  const std::vector<std::string> longest = {Repeat("\xC3\xA9", 255)};  // 255 x é: 255 units, 510 bytes
  // The 510 bytes of this string pass because they are only 255 units, which a limit on bytes
  // would refuse.
  ASSERT_TRUE(VEXA_PrefsX::SetStringArray("k", longest));
  EXPECT_EQ(VEXA_PrefsX::GetStringArray("k"), longest);
  // Kept as the reference for the refusals below: each must leave exactly this text behind.
  const std::string stored = Prefs::GetString("k");

  struct Case {
    const char* name;
    std::vector<std::string> strings;
    std::string message;
  };
  const Case cases[] = {
      {"256 units as 128 surrogate pairs", {"ok", Repeat("\xF0\x9F\x98\x80", 128)},
       "Strings cannot be longer than 255 characters when setting k"},
      {"256 ASCII characters", {Repeat("a", 256)}, "Strings cannot be longer than 255 characters when setting k"},
      {"not UTF-8", {"a", "\xFF"}, "Strings must be UTF-8 text when setting k"},
  };
  // The surrogate pair case is only 128 characters but 2 x 128 = 256 units, one too many. Its
  // first string is valid, as is the first in the UTF-8 case, so a good beginning must not be
  // written on its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = LinesOf([&] { EXPECT_FALSE(VEXA_PrefsX::SetStringArray("k", c.strings)); });
    ExpectOneLine(lines, LogKind::Error, c.message);
    EXPECT_EQ(Prefs::GetString("k"), stored);
  }
}

// The kind is named from the stored data alone. A single Vector3 is reported as a Float array
// because that is how it is stored, and a kind without a name is shown as its number.
TEST_F(PrefsXTest, ShowArrayTypeNamesTheStoredKind) {
  struct Case {
    const char* name;
    std::function<void()> store;
    LogKind kind;
    std::string message;  // empty: nothing logged
  };
  const Case cases[] = {
      {"vector3 array", [] { VEXA_PrefsX::SetVector3Array("k", std::vector<Vector3>{{1, 2, 3}}); }, LogKind::Log,
       "k is a Vector3 array"},
      {"vector3 is a float array", [] { VEXA_PrefsX::SetVector3("k", {1, 2, 3}); }, LogKind::Log,
       "k is a Float array"},
      {"booleans", [] { VEXA_PrefsX::SetBoolArray("k", {true}); }, LogKind::Log, "k is a Bool array"},
      {"strings", [] { VEXA_PrefsX::SetStringArray("k", std::vector<std::string>{"x|y"}); }, LogKind::Log,
       "k is a String array"},
      {"kind byte 9", [] { Prefs::SetString("k", "CQAAAAA="); }, LogKind::Log, "k is a 9 array"},
      {"not Base64", [] { Prefs::SetString("k", "CQ!A"); }, LogKind::Error, "Corrupt preference file for k"},
      {"empty text", [] { Prefs::SetString("k", ""); }, LogKind::Log, ""},
      {"absent", [] { Prefs::DeleteKey("k"); }, LogKind::Log, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Storing happens outside the capture, so only what ShowArrayType logs is judged.
    c.store();
    const auto lines = LinesOf([] { VEXA_PrefsX::ShowArrayType("k"); });
    // An absent key and an empty text are both silent here, and the kind in those rows plays no
    // part. Reading an empty text as an array, by contrast, is reported as corrupt.
    if (c.message.empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      ExpectOneLine(lines, c.kind, c.message);
    }
  }
}

// A failed write must reach the caller as false and leave the earlier value whole. This covers a
// store that refuses and then no store at all.
TEST_F(PrefsXTest, ARefusedWriteMakesEverySetReturnFalseAndKeepsTheOldValue) {
  ASSERT_TRUE(Prefs::SetString("k", "old"));
  // The integer 2 is neither of the values SetBool stores, so any write that slipped through would
  // be visible.
  ASSERT_TRUE(Prefs::SetInt("n", 2));
  // The old values have to be in place before this, since the refusal would block them as well.
  RefuseWrites(true);
  const std::vector<std::string> strings = {"a"};
  const std::pair<const char*, std::function<bool()>> sets[] = {
      {"SetBool", [] { return VEXA_PrefsX::SetBool("n", true); }},
      {"SetVector2", [] { return VEXA_PrefsX::SetVector2("k", {1, 2}); }},
      {"SetVector3", [] { return VEXA_PrefsX::SetVector3("k", {1, 2, 3}); }},
      {"SetQuaternion", [] { return VEXA_PrefsX::SetQuaternion("k", {}); }},
      {"SetColor", [] { return VEXA_PrefsX::SetColor("k", {}); }},
      {"SetIntArray", [] { return VEXA_PrefsX::SetIntArray("k", std::vector<int>{1}); }},
      {"SetFloatArray", [] { return VEXA_PrefsX::SetFloatArray("k", std::vector<float>{1}); }},
      {"SetVector2Array", [] { return VEXA_PrefsX::SetVector2Array("k", std::vector<Vector2>{{}}); }},
      {"SetVector3Array", [] { return VEXA_PrefsX::SetVector3Array("k", std::vector<Vector3>{{}}); }},
      {"SetQuaternionArray", [] { return VEXA_PrefsX::SetQuaternionArray("k", std::vector<Quaternion>{{}}); }},
      {"SetColorArray", [] { return VEXA_PrefsX::SetColorArray("k", std::vector<Color>{{}}); }},
      {"SetBoolArray", [] { return VEXA_PrefsX::SetBoolArray("k", {true}); }},
      {"SetStringArray", [&] { return VEXA_PrefsX::SetStringArray("k", strings); }},
  };
  for (const auto& [name, set] : sets) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(set());
    // Both keys are checked after every setter, whichever of them it writes to.
    EXPECT_EQ(Prefs::GetString("k"), "old");
    EXPECT_EQ(Prefs::GetInt("n"), 2);
  }
  // No result is looked at for SetLong, so the refusal is shown by the store: neither half may
  // appear.
  VEXA_PrefsX::SetLong("long", 5);
  EXPECT_FALSE(Prefs::HasKey("long_lowBits"));
  EXPECT_FALSE(Prefs::HasKey("long_highBits"));
  // Lifted while the store is still current, because the next step removes it.
  RefuseWrites(false);

  // With no store at all the writes are refused the same way.
  Prefs::SetCurrent(nullptr);
  EXPECT_FALSE(VEXA_PrefsX::SetIntArray("k", std::vector<int>{1}));
  EXPECT_FALSE(VEXA_PrefsX::SetBool("n", true));
}

// Each text is written straight into the store, past the typed setters, and then read as a chosen
// type. The reader must return an empty array, log exactly one error and leave the text alone.
// Length is judged before kind: one Vector2 is 1 + 8 bytes, which fits no whole Vector3, so it
// counts as corrupt instead of as the wrong type.
TEST_F(PrefsXTest, DamagedTextsAreCorruptWithAnEmptyResultAndTheStoreUnchanged) {
  struct Case {
    const char* name;
    std::string text;
    std::function<bool()> readIsEmpty;
    std::string message;
  };
  // These readers decide how a row's text is interpreted, so the same stored kind can be tried
  // against a matching or a foreign type.
  const auto ints = [] { return VEXA_PrefsX::GetIntArray("k").empty(); };
  const auto floats = [] { return VEXA_PrefsX::GetFloatArray("k").empty(); };
  const auto vector3s = [] { return VEXA_PrefsX::GetVector3Array("k").empty(); };
  const auto bools = [] { return VEXA_PrefsX::GetBoolArray("k").empty(); };
  const auto strings = [] { return VEXA_PrefsX::GetStringArray("k").empty(); };
  const std::string corrupt = "Corrupt preference file for k";
  // The boolean rows attack the count that precedes the bits. A count of 9 needs two bytes but has
  // one, 2^31 - 1 would need 2^28 bytes, and a block of 4 bytes is shorter than the five that hold
  // kind and count. In the string rows the lengths must fit the text: one unit of an emoji would
  // cut its pair in half.
  const Case cases[] = {
      {"int array not Base64", "AQ=!", ints, corrupt},
      {"float array of bad length", "AQEAAAD+", floats, corrupt},  // 6 bytes
      {"bool array not Base64", "Ag AAAA=", bools, corrupt},
      {"string header not Base64", "A!==|a", strings, corrupt},
      {"bool count of -1", "Av////8=", bools, corrupt},
      {"bool count of 2^31 - 1", "Av///38A", bools, corrupt},
      {"bool count of 9 in one byte", "AgkAAAD/", bools, corrupt},
      {"bool block of 4 bytes", "AgEAAA==", bools, corrupt},
      {"string header running past the text", "AwU=|abc", strings, corrupt},
      {"string bar at position 2", "Aw|abc", strings, corrupt},
      {"string text without a bar", "AwMBAg==", strings, corrupt},
      {"string ending inside a character", "AwE=|\xF0\x9F\x98\x80", strings, corrupt},
      {"strings not UTF-8", "AwE=|a\xFF", strings, corrupt},
      {"int array of 3 bytes", "AQAA", ints, corrupt},
      {"empty text", "", ints, corrupt},
      {"one vector2 read as vector3s", "BAAAgD8AAABA", vector3s, corrupt},
      // The length fits but the kind does not.
      {"two vector2 read as floats", "BAAAgD8AAABAAABAQAAAgEA=", floats, "k is not a Float array"},
      {"int array read as booleans", "AQEAAAACAAAA", bools, "k is not a boolean array"},
      {"empty bool array read as ints", "AgAAAAA=", ints, "k is not a Int32 array"},
      {"float header read as strings", "AAE=|x", strings, "k is not a string array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Prefs::SetString("k", c.text));
    const auto lines = LinesOf([&] { EXPECT_TRUE(c.readIsEmpty()); });
    // Exactly one line is allowed, so a reader that reports the damage must stop there and not add
    // a complaint about the kind.
    ExpectOneLine(lines, LogKind::Error, c.message);
    // The default "gone" tells a deleted key from the row whose stored text is empty.
    EXPECT_EQ(Prefs::GetString("k", "gone"), c.text);
  }
  // The single values fall back and name the same damage.
  ASSERT_TRUE(Prefs::SetString("k", "AQ=!"));
  // The key is present, so the red default is ignored and the colour falls back to zeros, with the
  // same message as the arrays give.
  const auto lines = LinesOf([] { EXPECT_EQ(Bits(VEXA_PrefsX::GetColor("k", Color::red())), Bits({0, 0, 0, 0})); });
  ExpectOneLine(lines, LogKind::Error, corrupt);
}

// Values at the edges of their types must come back bit for bit, which fails if storage goes
// through decimal text or any arithmetic.
TEST_F(PrefsXTest, ExtremeValuesSurviveExactly) {
  // A quiet NaN with extra payload bits: a store that kept only "not a number" would return a
  // different pattern.
  const float nan = std::bit_cast<float>(0x7FC01234u);
  const std::vector<float> floats = {nan, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
                                     -std::numeric_limits<float>::max()};
  ASSERT_TRUE(VEXA_PrefsX::SetFloatArray("f", floats));
  // Compared as bits because a NaN is unequal to itself as a float.
  EXPECT_EQ(Bits(VEXA_PrefsX::GetFloatArray("f")), Bits(floats));
  const std::vector<int> ints = {std::numeric_limits<int>::min(), -1, 0, std::numeric_limits<int>::max()};
  ASSERT_TRUE(VEXA_PrefsX::SetIntArray("i", ints));
  EXPECT_EQ(VEXA_PrefsX::GetIntArray("i"), ints);
  std::vector<bool> bools(1000);
  // True at every third index. The pattern doesn't line up with groups of eight, so swapped bits
  // or shifted bytes would show; 1000 values fill exactly 125 bytes.
  for (std::size_t i = 0; i < bools.size(); ++i) bools[i] = (i * 7) % 3 == 0;
  ASSERT_TRUE(VEXA_PrefsX::SetBoolArray("b", bools));
  EXPECT_EQ(VEXA_PrefsX::GetBoolArray("b"), bools);
  // A string array whose text holds NUL bytes and bars of its own.
  const std::vector<std::string> strings = {std::string("a\0|", 3), "|", "", "\xE2\x82\xAC"};
  // The first string is built with an explicit length of 3, as its NUL would otherwise end it
  // after one character. The euro sign takes three bytes but counts as one unit, so mixing up the
  // two measures would shift the cut.
  ASSERT_TRUE(VEXA_PrefsX::SetStringArray("s", strings));
  EXPECT_EQ(VEXA_PrefsX::GetStringArray("s"), strings);
}

}  // namespace
