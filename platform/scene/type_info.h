#pragma once
// Run-time type descriptions of host and toolkit object types: the full name
// with namespace (as stored in asset files and printed in logs), the execution
// priority of the type's lifecycle hooks (lower runs first) and the base type.

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace platform {

class Object;
class Behaviour;

struct TypeInfo {
  // Per-step hooks of a behaviour type (bits of `hooks`).
  static constexpr std::uint8_t kFixedUpdateHook = 1;
  static constexpr std::uint8_t kUpdateHook = 2;
  static constexpr std::uint8_t kLateUpdateHook = 4;
  static constexpr std::uint8_t kPanelHook = 8;  // OnGUI, the per-frame panel pass
  static constexpr std::uint8_t kAllHooks = 15;
  // A behaviour's prefetch hook (Behaviour::PrefetchAhead) for a phase sits
  // this many bits above the phase's hook bit. It is set only by a type that
  // names the phase in its own `kPrefetchHooks` and implements the phase, and
  // never for an object judged by another type's description.
  static constexpr int kPrefetchShift = 4;
  static constexpr int kPrefetchStages = 4;  // calls of the prefetch hook per turn

  std::string_view fullName;  // "QuorvaneGames.VEXA_Engine"
  std::string_view name;      // "VEXA_Engine"
  int priority = 0;           // execution priority, lower runs first
  const TypeInfo* base = nullptr;
  // The C++ type described, when known: an object whose own type differs
  // (a subclass without its own description) must not be judged by this one.
  const std::type_info* type = nullptr;
  // The per-step hooks the type or a base between it and Behaviour declares;
  // the runtime skips calling the others, which do nothing.
  std::uint8_t hooks = kAllHooks;
  // The phases among `hooks` whose hook runs inside its unit (see
  // UnitHooks below): declared by the type itself, never inherited.
  std::uint8_t unitHooks = 0;
  // Components of this type (or a type derived from it) mark their object as
  // the root of a unit: the behaviours below it whose types declare unit
  // hooks run as one piece of work, apart from other units.
  bool unitRoot = false;

  // True when this type is `other` or derives from it.
  bool IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base)
      if (t == &other) return true;
    return false;
  }
};

namespace detail {
constexpr std::string_view ShortName(std::string_view full) {
  auto dot = full.rfind('.');
  return dot == std::string_view::npos ? full : full.substr(dot + 1);
}

// A hook bit when `declared` (the hook's member pointer type differs from the
// base Behaviour's do-nothing one).
template <class MemberPointer>
constexpr std::uint8_t HookBit(std::uint8_t bit) {
  return std::is_same_v<MemberPointer, void (::platform::Behaviour::*)()> ? 0 : bit;
}

// `phases` (the hooks a type declares) with the prefetch bits of the phases
// among them that the type names in its `kPrefetchHooks`.
template <class T>
constexpr std::uint8_t WithPrefetchHooks(std::uint8_t phases) {
  if constexpr (requires { T::kPrefetchHooks; })
    return static_cast<std::uint8_t>(phases | ((T::kPrefetchHooks & phases & TypeInfo::kAllHooks)
                                               << TypeInfo::kPrefetchShift));
  else
    return phases;
}

// True when `T` (or a base) says its components are unit roots.
template <class T>
constexpr bool DeclaresUnitRoot() {
  if constexpr (requires { T::kUnitRoot; })
    return T::kUnitRoot;
  else
    return false;
}

// Copy of an object by its copy constructor; abstract or non-copyable types
// cannot be copied and give nothing.
template <class T>
std::unique_ptr<Object> CloneOf(const T& source) {
  if constexpr (!std::is_abstract_v<T> && std::is_copy_constructible_v<T>)
    return std::make_unique<T>(source);
  else
    return nullptr;
}
}  // namespace detail

// What a behaviour type declares, as
//   static constexpr platform::UnitHooks<Self> kUnitHooks{TypeInfo::kFixedUpdateHook};
// to have those phase hooks run inside its unit: the nearest object up its
// parents (its own included) that carries a unit-root component. A phase pass
// runs the units of a stretch of such entries side by side on the workers,
// each unit's entries in list order on one thread, so such a hook must read
// and write only its own unit's state; what it must do on the main thread it
// hands to UnitWork (platform/runtime/unit_work.h). A behaviour with no unit
// root above it runs on the main thread as any other. The type parameter
// keeps the bits to the declaring type: a derived type declares its own.
template <class T>
struct UnitHooks {
  std::uint8_t bits;
};

namespace detail {
// The unit-hook bits `T` declares itself (its `kUnitHooks` of type
// UnitHooks<T>, so a derived type does not inherit them), among `phases`.
template <class T>
constexpr std::uint8_t OwnUnitHooks(std::uint8_t phases) {
  if constexpr (requires { T::kUnitHooks; }) {
    if constexpr (std::is_same_v<std::remove_cv_t<decltype(T::kUnitHooks)>, UnitHooks<T>>)
      return static_cast<std::uint8_t>(T::kUnitHooks.bits & phases & TypeInfo::kAllHooks);
    else
      return 0;
  } else {
    return 0;
  }
}
}  // namespace detail

}  // namespace platform

// Declares the type description of an object type. Put it first in the class
// body: PLATFORM_TYPE(VEXA_Engine, VEXA_Component, "QuorvaneGames.VEXA_Engine", -7)
#define PLATFORM_TYPE(Self, Base, FullName, Priority)                                   \
 public:                                                                              \
  using Super = Base;                                                                 \
  static const ::platform::TypeInfo& StaticType() {                                   \
    static const ::platform::TypeInfo info{FullName, ::platform::detail::ShortName(FullName), \
                                           Priority, &Base::StaticType(), &typeid(Self), \
                                           StaticHooks<Self>(),                       \
                                           ::platform::detail::OwnUnitHooks<Self>(StaticHooks<Self>()), \
                                           ::platform::detail::DeclaresUnitRoot<Self>()}; \
    return info;                                                                      \
  }                                                                                   \
  template <class PlatformHooksOf>                                                                                    \
  static constexpr std::uint8_t StaticHooks() {                                                                       \
    using ::platform::TypeInfo;                                                                                       \
    using ::platform::detail::HookBit;                                                                                \
    if constexpr (requires { &PlatformHooksOf::FixedUpdate, &PlatformHooksOf::Update, &PlatformHooksOf::LateUpdate, \
                             &PlatformHooksOf::OnGUI; })                                                              \
      return ::platform::detail::WithPrefetchHooks<PlatformHooksOf>(                                                  \
          HookBit<decltype(&PlatformHooksOf::FixedUpdate)>(TypeInfo::kFixedUpdateHook) |                              \
          HookBit<decltype(&PlatformHooksOf::Update)>(TypeInfo::kUpdateHook) |                                        \
          HookBit<decltype(&PlatformHooksOf::LateUpdate)>(TypeInfo::kLateUpdateHook) |                                \
          HookBit<decltype(&PlatformHooksOf::OnGUI)>(TypeInfo::kPanelHook));                                          \
    else                                                                                                              \
      return TypeInfo::kAllHooks;                                                                                     \
  }                                                                                                                   \
  const ::platform::TypeInfo& GetType() const override { return StaticType(); }       \
  std::unique_ptr<::platform::Object> CloneObject() const override {                  \
    return ::platform::detail::CloneOf<Self>(*this);                                  \
  }                                                                                   \
                                                                                      \
 private:
