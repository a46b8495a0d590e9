// Named field access and enumeration member names: a declared non-public
// field reads and writes through its typed handle, names that are not
// declared (or a field asked for with another type) answer none, the field
// list carries each field's type, and member names come in value order.

#include <gtest/gtest.h>

#include <string>
#include <typeindex>

#include "platform/app/reflection.h"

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
