// Named field access and enumeration member names: a declared non-public
// field reads and writes through its typed handle, names that are not
// declared (or a field asked for with another type) answer none, the field
// list carries each field's type (and an enumeration's member names), member
// names come in value order, and a field's value reads as text by its name.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "vexa/platform/app/reflection.h"

namespace reflection_test {

class Gauge {
  PLATFORM_REFLECTION_ACCESS(Gauge)

 public:
  int needle = 3;
  int Marks() const { return marks_; }

 private:
  int marks_ = 7;
  std::string label_ = "oil";
};

// Declared out of value order, with one value named twice.
enum class Dial { High = 2, Off = 0, Low = 1, Max = 2 };

}  // namespace reflection_test

PLATFORM_REFLECTED_FIELDS(reflection_test::Gauge, PLATFORM_REFLECT(needle), PLATFORM_REFLECT_AS("numMarks", marks_),
                          PLATFORM_REFLECT_AS("label", label_))
PLATFORM_ENUM_MEMBERS(reflection_test::Dial, High, Off, Low, Max)

namespace {

using reflection_test::Dial;
using reflection_test::Gauge;

TEST(Reflection, ADeclaredPrivateFieldReadsAndWritesThroughItsHandle) {
  const auto handle = platform::FindFieldHandle<int, Gauge>("numMarks");
  ASSERT_TRUE(handle.has_value());
  EXPECT_EQ(handle->name(), "numMarks");
  Gauge gauge;
  EXPECT_EQ(handle->Get(gauge), 7);
  handle->Set(gauge, 42);
  EXPECT_EQ(gauge.Marks(), 42);
  const Gauge& constGauge = gauge;
  EXPECT_EQ(handle->Get(constGauge), 42);
}

TEST(Reflection, ANameThatIsNotDeclaredOrAFieldOfAnotherTypeAnswersNone) {
  EXPECT_FALSE((platform::FindFieldHandle<int, Gauge>("marks_")));   // declared under another name
  EXPECT_FALSE((platform::FindFieldHandle<int, Gauge>("missing")));
  EXPECT_FALSE((platform::FindFieldHandle<float, Gauge>("needle")));  // the field is an int
  EXPECT_TRUE((platform::FindFieldHandle<std::string, Gauge>("label")));
}

TEST(Reflection, TheFieldListNamesEachFieldWithItsTypeInDeclarationOrder) {
  const auto fields = platform::FieldsOf<Gauge>();
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].name, "needle");
  EXPECT_EQ(fields[1].name, "numMarks");
  EXPECT_EQ(fields[2].name, "label");
  EXPECT_EQ(fields[0].type, std::type_index(typeid(int)));
  EXPECT_EQ(fields[2].type, std::type_index(typeid(std::string)));
  EXPECT_EQ(fields[1].typeName, "int");
}

TEST(Reflection, EnumerationMemberNamesComeInValueOrder) {
  const auto names = platform::EnumMemberNames<Dial>();
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "Off");
  EXPECT_EQ(names[1], "Low");
  EXPECT_EQ(names[2], "High");  // equal values keep their declaration order
  EXPECT_EQ(names[3], "Max");
  EXPECT_EQ(platform::EnumMemberName(Dial::Max), "High");
  EXPECT_FALSE(platform::EnumMemberName(static_cast<Dial>(9)));
  EXPECT_EQ(platform::EnumMemberByName<Dial>("Low"), Dial::Low);
  EXPECT_FALSE(platform::EnumMemberByName<Dial>("low"));
}

}  // namespace

namespace reflection_test {

enum class Gear { Reverse = -1, Neutral = 0, Drive = 1 };
enum class Unnamed { A, B };

// A type with enumeration fields, one of them without declared members.
class Gearbox {
  PLATFORM_REFLECTION_ACCESS(Gearbox)

 public:
  Gear gear = Gear::Drive;
  Unnamed unnamed = Unnamed::B;
  bool locked = false;
  int count = -4;
  std::string label = "box";

 private:
  Gear held_ = static_cast<Gear>(7);
};

}  // namespace reflection_test

PLATFORM_ENUM_MEMBERS(reflection_test::Gear, Reverse, Neutral, Drive)
PLATFORM_REFLECTED_FIELDS(reflection_test::Gearbox, PLATFORM_REFLECT(gear), PLATFORM_REFLECT(unnamed),
                          PLATFORM_REFLECT(locked), PLATFORM_REFLECT(count), PLATFORM_REFLECT(label),
                          PLATFORM_REFLECT_AS("held", held_))

namespace {

using reflection_test::Gearbox;

TEST(Reflection, AnEnumerationFieldListsItsMemberNamesAndOthersNone) {
  const auto fields = platform::FieldsOf<Gearbox>();
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_EQ(fields[0].enumMembers, (std::vector<std::string_view>{"Reverse", "Neutral", "Drive"}));
  EXPECT_TRUE(fields[1].enumMembers.empty());  // an enumeration without declared members
  EXPECT_TRUE(fields[2].enumMembers.empty());
  EXPECT_EQ(fields[5].enumMembers.size(), 3u);
}

TEST(Reflection, AFieldValueReadsAsTextByItsName) {
  Gearbox box;
  struct Case {
    const char* name;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"gear", "Drive"},   {"unnamed", "1"},       {"locked", "False"}, {"count", "-4"},
      {"held", "7"},       {"label", std::nullopt}, {"missing", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::FieldValueText(box, c.name), c.text) << c.name;
  box.gear = reflection_test::Gear::Reverse;
  EXPECT_EQ(platform::FieldValueText(box, "gear"), "Reverse");
}

}  // namespace
