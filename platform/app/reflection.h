#pragma once
// Named access to the fields of a type and to the member names of an
// enumeration, for code that reads a field it knows only by name (the test
// harnesses). Nothing is found by scanning memory: a type declares the fields
// it offers this way once, next to the type, and an enumeration its members.
//
//   class Wheel : public Behaviour {
//     PLATFORM_REFLECTION_ACCESS(Wheel)   // only needed for non-public fields
//     float grip_ = 1;
//   };
//   PLATFORM_REFLECTED_FIELDS(game::Wheel, PLATFORM_REFLECT_AS("grip", grip_))
//
//   enum class Mode { Off, On };
//   PLATFORM_ENUM_MEMBERS(game::Mode, Off, On)
//
// A field is reached through a typed handle (FindFieldHandle<float, Wheel>
// ("grip")), which answers none for a name that is not declared or a field of
// another type. FieldsOf<T>() lists the declared fields with their types (and,
// for an enumeration with declared members, its member names);
// FieldValueText reads a declared field's value as text by its name.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace platform {

// The fields of T that named access may reach; specialised by
// PLATFORM_REFLECTED_FIELDS.
template <class T>
struct ReflectedFields;

template <class T>
concept Reflected = requires { ReflectedFields<T>::kFields; };

// The members of an enumeration; specialised by PLATFORM_ENUM_MEMBERS.
template <class E>
struct EnumMembers;

template <class E>
concept HasEnumMembers = requires { EnumMembers<E>::kValues; };

// One declared field: its name and its C++ type.
struct ReflectedFieldInfo {
  std::string_view name;
  std::type_index type;
  std::string typeName;  // demangled ("platform::Ref<platform::AudioSource>")
  // The member names in value order when the type is an enumeration with
  // declared members (PLATFORM_ENUM_MEMBERS); empty otherwise.
  std::vector<std::string_view> enumMembers;
};

// A field of Owner of type M, found by name; reads and writes it on any
// Owner. Cheap to copy; keep one instead of looking the name up again.
template <class Owner, class M>
class FieldHandle {
 public:
  constexpr FieldHandle(std::string_view name, M Owner::*member) : name_(name), member_(member) {}

  std::string_view name() const { return name_; }
  M& Get(Owner& owner) const { return owner.*member_; }
  const M& Get(const Owner& owner) const { return owner.*member_; }
  void Set(Owner& owner, M value) const { owner.*member_ = std::move(value); }

 private:
  std::string_view name_;
  M Owner::*member_;
};

namespace detail {

template <class Owner, class M>
struct ReflectedEntry {
  std::string_view name;
  M Owner::*member;
  using Type = M;
};

template <class Owner, class M>
constexpr ReflectedEntry<Owner, M> ReflectEntry(std::string_view name, M Owner::*member) {
  return {name, member};
}

std::string ReflectedTypeName(const std::type_info& type);

}  // namespace detail

template <HasEnumMembers E>
std::vector<std::string_view> EnumMemberNames();

namespace detail {

template <class M>
std::vector<std::string_view> EnumNamesOfField() {
  if constexpr (HasEnumMembers<M>)
    return EnumMemberNames<M>();
  else
    return {};
}

}  // namespace detail

// The declared fields of T in declaration order.
template <Reflected T>
std::vector<ReflectedFieldInfo> FieldsOf() {
  std::vector<ReflectedFieldInfo> out;
  std::apply(
      [&out](const auto&... entry) {
        (out.push_back({entry.name, std::type_index(typeid(typename std::remove_cvref_t<decltype(entry)>::Type)),
                        detail::ReflectedTypeName(typeid(typename std::remove_cvref_t<decltype(entry)>::Type)),
                        detail::EnumNamesOfField<typename std::remove_cvref_t<decltype(entry)>::Type>()}),
         ...);
      },
      ReflectedFields<T>::kFields);
  return out;
}

// The handle of T's field `name` when it is declared with type M; none when
// there is no such field or it has another type.
template <class M, Reflected T>
std::optional<FieldHandle<T, M>> FindFieldHandle(std::string_view name) {
  std::optional<FieldHandle<T, M>> found;
  std::apply(
      [&](const auto&... entry) {
        auto match = [&](const auto& e) {
          if constexpr (std::is_same_v<typename std::remove_cvref_t<decltype(e)>::Type, M>)
            if (!found && e.name == name) found.emplace(e.name, e.member);
        };
        (match(entry), ...);
      },
      ReflectedFields<T>::kFields);
  return found;
}

namespace detail {

// Splits the stringized member list "A, B , C" into its names.
template <std::size_t N>
constexpr std::array<std::string_view, N> SplitEnumNames(std::string_view text) {
  std::array<std::string_view, N> names{};
  std::size_t index = 0;
  while (index < N) {
    const std::size_t comma = text.find(',');
    std::string_view part = text.substr(0, comma);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\n' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\n' || part.back() == '\t')) part.remove_suffix(1);
    names[index++] = part;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return names;
}

}  // namespace detail

// The member names of E in value order (members of equal value in
// declaration order).
template <HasEnumMembers E>
std::vector<std::string_view> EnumMemberNames() {
  using Members = EnumMembers<E>;
  std::vector<std::size_t> order(Members::kValues.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [](std::size_t a, std::size_t b) { return Members::kValues[a] < Members::kValues[b]; });
  std::vector<std::string_view> names;
  names.reserve(order.size());
  for (std::size_t i : order) names.push_back(Members::kNames[i]);
  return names;
}

// The name of a member (the first declared of that value); none for a value
// that names no member.
template <HasEnumMembers E>
std::optional<std::string_view> EnumMemberName(E value) {
  using Members = EnumMembers<E>;
  for (std::size_t i = 0; i < Members::kValues.size(); ++i)
    if (Members::kValues[i] == value) return Members::kNames[i];
  return std::nullopt;
}

// The member named `name` (exact case); none when there is no such member.
template <HasEnumMembers E>
std::optional<E> EnumMemberByName(std::string_view name) {
  using Members = EnumMembers<E>;
  for (std::size_t i = 0; i < Members::kValues.size(); ++i)
    if (Members::kNames[i] == name) return Members::kValues[i];
  return std::nullopt;
}

// The value of T's declared field `name` on `owner` as text: an enumeration
// by its member name (its number when it names none, or when the type
// declares no members), a bool as "True" or "False", an integer in decimal;
// none for a name that is not declared or a field of any other type.
template <Reflected T>
std::optional<std::string> FieldValueText(const T& owner, std::string_view name) {
  std::optional<std::string> text;
  std::apply(
      [&](const auto&... entry) {
        auto read = [&](const auto& e) {
          using M = typename std::remove_cvref_t<decltype(e)>::Type;
          if (text || e.name != name) return;
          [[maybe_unused]] const M& value = owner.*(e.member);
          if constexpr (std::is_enum_v<M>) {
            if constexpr (HasEnumMembers<M>)
              if (const auto member = EnumMemberName(value)) {
                text = std::string(*member);
                return;
              }
            text = std::to_string(static_cast<long long>(value));
          } else if constexpr (std::is_same_v<M, bool>) {
            text = value ? "True" : "False";
          } else if constexpr (std::is_integral_v<M>) {
            text = std::to_string(value);
          }
        };
        (read(entry), ...);
      },
      ReflectedFields<T>::kFields);
  return text;
}

}  // namespace platform

// Inside the class, in any access section: lets the type's field list name
// its non-public fields.
#define PLATFORM_REFLECTION_ACCESS(Type) friend struct ::platform::ReflectedFields<Type>;

// At global scope after the type: its named fields, each given as
// PLATFORM_REFLECT(member) (under the member's own name) or
// PLATFORM_REFLECT_AS("name", member).
#define PLATFORM_REFLECTED_FIELDS(Type, ...)                      \
  template <>                                                     \
  struct platform::ReflectedFields<Type> {                        \
    using Self = Type;                                            \
    static constexpr auto kFields = std::make_tuple(__VA_ARGS__); \
  };
#define PLATFORM_REFLECT(member) ::platform::detail::ReflectEntry(#member, &Self::member)
#define PLATFORM_REFLECT_AS(name, member) ::platform::detail::ReflectEntry(name, &Self::member)

// At global scope after the enumeration: its members, each once, by name.
#define PLATFORM_ENUM_MEMBERS(Enum, ...)                                                              \
  template <>                                                                                         \
  struct platform::EnumMembers<Enum> {                                                                \
    using enum Enum;                                                                                  \
    static constexpr auto kValues = std::to_array<Enum>({__VA_ARGS__});                               \
    static constexpr auto kNames = ::platform::detail::SplitEnumNames<kValues.size()>(#__VA_ARGS__); \
  };
