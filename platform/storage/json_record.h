#pragma once
// Plain records by field name: a field list per record type, declared once next
// to the type, and JSON reading and writing through it.
//
//   struct Gear { float ratio = 1; int index = 0; std::string label; };
//   PLATFORM_FIELDS(QuorvaneGames::Gear, ratio, index, label)
//
// The field list serves writing (keys in declaration order), reading (unknown
// keys ignored, missing keys keep the record's current values, a key of the
// wrong JSON type keeps its value and is reported), asset loading and named
// field access (ForEachField, VisitField, FindField).
//
// Supported field types: bool, integers, float, double, enums (as their integer
// value), std::string, std::vector<T>, std::array<T, N>, records with a field
// list (the math value types are records of their components: {"x", "y",
// "z", "w"}, {"r", "g", "b", "a"}; an AnimationCurve is {"keys": [...],
// "preWrapMode", "postWrapMode"}), and every type with a JsonCodec specialisation (asset references, see
// asset.h). Floats are written in their shortest round-trip form and read back
// bit for bit; NaN and the infinities are written as "NaN", "Infinity" and
// "-Infinity". Nothing here throws: bad input is reported in a JsonResult.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/math/vector4.h"

namespace platform {

// The field list of a record type; specialised by PLATFORM_FIELDS.
template <class T>
struct FieldList;

template <class T>
concept HasFields = requires { FieldList<T>::kFields; };

// JSON form of a type that is neither a built-in nor a record; specialise it
// with
//   static nlohmann::ordered_json Write(const T& value);
//   static void Read(const nlohmann::json& json, T& value, JsonReader& reader);
template <class T>
struct JsonCodec {};

// Outcome of a read: ok, or the reasons it was not, one per line ("speed:
// expected a number, found string"). Fields named in the message kept the
// values they had; everything else was read.
struct JsonResult {
  bool ok = true;
  std::string message;
  explicit operator bool() const { return ok; }
};

namespace detail {

template <class Owner, class M>
struct FieldEntry {
  std::string_view name;
  M Owner::*member;
};

template <class Owner, class M>
constexpr FieldEntry<Owner, M> MakeField(std::string_view name, M Owner::*member) {
  return {name, member};
}

template <class From, class To>
using CopyConst = std::conditional_t<std::is_const_v<From>, const To, To>;

}  // namespace detail

// Calls visitor(name, member) for every field of the record in declaration
// order, the base type's fields first; member is const when the record is.
template <class R, class Visitor>
  requires HasFields<std::remove_const_t<R>>
void ForEachField(R& record, Visitor&& visitor) {
  using List = FieldList<std::remove_const_t<R>>;
  using Base = typename List::Base;
  if constexpr (!std::is_void_v<Base>) ForEachField(static_cast<detail::CopyConst<R, Base>&>(record), visitor);
  std::apply([&](const auto&... field) { (visitor(field.name, record.*(field.member)), ...); }, List::kFields);
}

// Calls visitor(member) for the field named `name`; false when there is none.
template <class R, class Visitor>
  requires HasFields<std::remove_const_t<R>>
bool VisitField(R& record, std::string_view name, Visitor&& visitor) {
  bool found = false;
  ForEachField(record, [&](std::string_view fieldName, auto& member) {
    if (!found && fieldName == name) {
      found = true;
      visitor(member);
    }
  });
  return found;
}

// The field named `name` when it exists and is of type M, else nullptr.
template <class M, class R>
  requires HasFields<std::remove_const_t<R>>
detail::CopyConst<R, M>* FindField(R& record, std::string_view name) {
  detail::CopyConst<R, M>* result = nullptr;
  VisitField(record, name, [&](auto& member) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, M>) result = &member;
  });
  return result;
}

// Reading state: the path of the value being read and the issues found so far.
class JsonReader {
 public:
  // Reads `value` from `json`; on a mismatch `value` keeps what it held and
  // the reason is noted.
  template <class T>
  void Read(const nlohmann::json& json, T& value);
  // Reads `value` from the member `key` of `object` when the member exists.
  template <class T>
  void ReadMember(const nlohmann::json& object, std::string_view key, T& value);

  // Notes an issue at the current path.
  void Fail(std::string_view reason);
  // Notes that `json` is not of the expected kind ("a number", "an object").
  void Expected(std::string_view what, const nlohmann::json& json);

  JsonResult result() const { return {issues_ == 0, message_}; }

 private:
  void ReadFloat(const nlohmann::json& json, float& value);
  void ReadDouble(const nlohmann::json& json, double& value);
  void ReadString(const nlohmann::json& json, std::string& value);
  void ReadBool(const nlohmann::json& json, bool& value);
  // Integers travel as 64 bits; `minimum`/`maximum` bound the target type.
  bool ReadSigned(const nlohmann::json& json, std::int64_t minimum, std::int64_t maximum, std::int64_t& value);
  bool ReadUnsigned(const nlohmann::json& json, std::uint64_t maximum, std::uint64_t& value);
  bool ExpectArray(const nlohmann::json& json);

  // Appends ".key" or "[index]" to the path for the scope's lifetime.
  class PathScope {
   public:
    PathScope(JsonReader& reader, std::string_view key);
    PathScope(JsonReader& reader, std::size_t index);
    ~PathScope();
    PathScope(const PathScope&) = delete;
    PathScope& operator=(const PathScope&) = delete;

   private:
    JsonReader& reader_;
    std::size_t length_;
  };

  std::string path_;
  std::string message_;
  int issues_ = 0;
};

namespace detail {

// The double whose shortest text equals the float's shortest text: what a
// float is written as. Finite input only.
double FloatAsWritten(float value);
// NaN and the infinities as their text, else nullptr. Decided on the bits, so
// a signalling NaN raises no floating-point exception.
const char* NonFiniteText(float value);
const char* NonFiniteText(double value);

template <class T>
concept HasCodec = requires(const T& value, T& target, const nlohmann::json& json, JsonReader& reader) {
  { JsonCodec<T>::Write(value) } -> std::convertible_to<nlohmann::ordered_json>;
  JsonCodec<T>::Read(json, target, reader);
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

template <class T>
inline constexpr bool kUnsupported = false;

}  // namespace detail

// The JSON form of any supported value.
template <class T>
nlohmann::ordered_json ToJson(const T& value) {
  if constexpr (detail::HasCodec<T>) {
    return JsonCodec<T>::Write(value);
  } else if constexpr (HasFields<T>) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    ForEachField(value, [&](std::string_view name, const auto& member) { out[std::string(name)] = ToJson(member); });
    return out;
  } else if constexpr (std::is_same_v<T, bool>) {
    return value;
  } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    if (const char* text = detail::NonFiniteText(value)) return text;
    if constexpr (std::is_same_v<T, float>)
      return detail::FloatAsWritten(value);
    else
      return value;
  } else if constexpr (std::is_enum_v<T>) {
    return ToJson(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return static_cast<std::int64_t>(value);
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<std::uint64_t>(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value;
  } else if constexpr (detail::IsVector<T>::value || detail::IsArray<T>::value) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < value.size(); ++i) out.push_back(ToJson(value[i]));
    return out;
  } else {
    static_assert(detail::kUnsupported<T>, "no JSON form for this field type: give it a field list or a JsonCodec");
  }
}

// The JSON text of a value; `pretty` indents by two spaces. Invalid UTF-8 in
// strings is replaced, never thrown.
template <class T>
std::string ToJsonText(const T& value, bool pretty = false);

// Reads a value from JSON; see JsonResult.
template <class T>
JsonResult FromJson(const nlohmann::json& json, T& value) {
  JsonReader reader;
  try {
    reader.Read(json, value);
  } catch (const std::exception& e) {
    reader.Fail(e.what());
  }
  return reader.result();
}

// A curve's keys (sorted on reading) and wrap modes. A bare array reads as
// the keys alone.
template <>
struct JsonCodec<AnimationCurve> {
  static nlohmann::ordered_json Write(const AnimationCurve& curve);
  static void Read(const nlohmann::json& json, AnimationCurve& curve, JsonReader& reader);
};

template <class T>
JsonResult FromJson(const nlohmann::ordered_json& json, T& value) {
  return FromJson(nlohmann::json(json), value);
}

// Parses `text` into `json`; on failure the result says why and `json` is null.
JsonResult ParseJson(std::string_view text, nlohmann::json& json);
std::string DumpJson(const nlohmann::ordered_json& json, bool pretty);

// Reads a value from JSON text; text that is not JSON changes nothing.
template <class T>
JsonResult FromJsonText(std::string_view text, T& value) {
  nlohmann::json json;
  JsonResult parsed = ParseJson(text, json);
  if (!parsed) return parsed;
  return FromJson(json, value);
}

template <class T>
std::string ToJsonText(const T& value, bool pretty) {
  return DumpJson(ToJson(value), pretty);
}

template <class T>
void JsonReader::ReadMember(const nlohmann::json& object, std::string_view key, T& value) {
  auto it = object.find(key);
  if (it == object.end()) return;
  PathScope scope(*this, key);
  Read(*it, value);
}

template <class T>
void JsonReader::Read(const nlohmann::json& json, T& value) {
  if constexpr (detail::HasCodec<T>) {
    JsonCodec<T>::Read(json, value, *this);
  } else if constexpr (HasFields<T>) {
    if (!json.is_object()) return Expected("an object", json);
    ForEachField(value, [&](std::string_view name, auto& member) { ReadMember(json, name, member); });
  } else if constexpr (std::is_same_v<T, bool>) {
    ReadBool(json, value);
  } else if constexpr (std::is_same_v<T, float>) {
    ReadFloat(json, value);
  } else if constexpr (std::is_same_v<T, double>) {
    ReadDouble(json, value);
  } else if constexpr (std::is_enum_v<T>) {
    auto raw = static_cast<std::underlying_type_t<T>>(value);
    Read(json, raw);
    value = static_cast<T>(raw);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    std::int64_t raw = 0;
    if (ReadSigned(json, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), raw))
      value = static_cast<T>(raw);
  } else if constexpr (std::is_integral_v<T>) {
    std::uint64_t raw = 0;
    if (ReadUnsigned(json, std::numeric_limits<T>::max(), raw)) value = static_cast<T>(raw);
  } else if constexpr (std::is_same_v<T, std::string>) {
    ReadString(json, value);
  } else if constexpr (detail::IsVector<T>::value) {
    // Elements start from their type's defaults; a bad element is reported
    // and stays at that default.
    if (!ExpectArray(json)) return;
    T elements;
    elements.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
      typename T::value_type element{};
      PathScope scope(*this, i);
      Read(json[i], element);
      elements.push_back(std::move(element));
    }
    value = std::move(elements);
  } else if constexpr (detail::IsArray<T>::value) {
    // Elements read in place: a short array leaves the rest as they were.
    if (!ExpectArray(json)) return;
    if (json.size() != value.size())
      Fail("expected " + std::to_string(value.size()) + " elements, found " + std::to_string(json.size()));
    for (std::size_t i = 0; i < value.size() && i < json.size(); ++i) {
      PathScope scope(*this, i);
      Read(json[i], value[i]);
    }
  } else {
    static_assert(detail::kUnsupported<T>, "no JSON form for this field type: give it a field list or a JsonCodec");
  }
}

}  // namespace platform

// ---------------------------------------------------------------------------
// Field list declarations. Use them at global scope, after the type:
//   PLATFORM_FIELDS(QuorvaneGames::VEXA_Output, NM, RPM)
//   PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_Settings, platform::Asset, verboseLog, ...)
// The derived form lists the base type's fields first (the base needs a field
// list of its own).

#define PLATFORM_DETAIL_PARENS ()
#define PLATFORM_DETAIL_EXPAND(...) PLATFORM_DETAIL_EXPAND4(PLATFORM_DETAIL_EXPAND4(PLATFORM_DETAIL_EXPAND4(PLATFORM_DETAIL_EXPAND4(__VA_ARGS__))))
#define PLATFORM_DETAIL_EXPAND4(...) PLATFORM_DETAIL_EXPAND3(PLATFORM_DETAIL_EXPAND3(PLATFORM_DETAIL_EXPAND3(PLATFORM_DETAIL_EXPAND3(__VA_ARGS__))))
#define PLATFORM_DETAIL_EXPAND3(...) PLATFORM_DETAIL_EXPAND2(PLATFORM_DETAIL_EXPAND2(PLATFORM_DETAIL_EXPAND2(PLATFORM_DETAIL_EXPAND2(__VA_ARGS__))))
#define PLATFORM_DETAIL_EXPAND2(...) PLATFORM_DETAIL_EXPAND1(PLATFORM_DETAIL_EXPAND1(PLATFORM_DETAIL_EXPAND1(PLATFORM_DETAIL_EXPAND1(__VA_ARGS__))))
#define PLATFORM_DETAIL_EXPAND1(...) __VA_ARGS__
// Up to 256 fields per type.
#define PLATFORM_DETAIL_FIELD_ENTRIES(Type, ...) \
  __VA_OPT__(PLATFORM_DETAIL_EXPAND(PLATFORM_DETAIL_FIELD_ENTRY(Type, __VA_ARGS__)))
#define PLATFORM_DETAIL_FIELD_ENTRY(Type, field, ...)            \
  ::platform::detail::MakeField(#field, &Type::field)            \
      __VA_OPT__(, PLATFORM_DETAIL_FIELD_AGAIN PLATFORM_DETAIL_PARENS(Type, __VA_ARGS__))
#define PLATFORM_DETAIL_FIELD_AGAIN() PLATFORM_DETAIL_FIELD_ENTRY

#define PLATFORM_DETAIL_FIELD_LIST(Type, BaseType, ...)                                        \
  template <>                                                                                  \
  struct platform::FieldList<Type> {                                                           \
    using Base = BaseType;                                                                     \
    static constexpr auto kFields = std::make_tuple(PLATFORM_DETAIL_FIELD_ENTRIES(Type, __VA_ARGS__)); \
  };

#define PLATFORM_FIELDS(Type, ...) PLATFORM_DETAIL_FIELD_LIST(Type, void, __VA_ARGS__)

#define PLATFORM_FIELDS_DERIVED(Type, BaseType, ...)                                           \
  static_assert(std::is_base_of_v<BaseType, Type>, #Type " does not derive from " #BaseType);  \
  static_assert(::platform::HasFields<BaseType>, #BaseType " has no field list");              \
  PLATFORM_DETAIL_FIELD_LIST(Type, BaseType, __VA_ARGS__)

// The math value types, by component.
PLATFORM_FIELDS(platform::Vector2, x, y)
PLATFORM_FIELDS(platform::Vector3, x, y, z)
PLATFORM_FIELDS(platform::Vector4, x, y, z, w)
PLATFORM_FIELDS(platform::Quaternion, x, y, z, w)
PLATFORM_FIELDS(platform::Color, r, g, b, a)
PLATFORM_FIELDS(platform::Keyframe, time, value, inTangent, outTangent)
