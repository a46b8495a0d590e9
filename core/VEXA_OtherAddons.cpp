/*
 * Resolves a vehicle's add-ons on demand and remembers each as an object id in addOns_, indexed by
 * the AddOn value. The generated accessors pass through Get and Set: Get tries the remembered id
 * first and turns to a child search by TypeName only when that gives no component, while Set
 * overwrites the slot directly.
 */
#include "core/VEXA_OtherAddons.h"

#include "core/VEXA_FuelTank.h"
#include "core/VEXA_Limiter.h"
#include "core/VEXA_Nos.h"
#include "core/VEXA_TrailerAttacher.h"
#include "core/detail/module_types.h"
#include "core/detail/type_lookup.h"

namespace QuorvaneGames {

std::string_view VEXA_OtherAddons::TypeName(AddOn kind) {
  switch (kind) {
    case AddOn::Recorder:
      return detail::kRecorderType;
    case AddOn::Exhausts:
      return detail::kExhaustsType;
    case AddOn::Limiter:
      return VEXA_Limiter::StaticType().fullName;
    case AddOn::Nos:
      return VEXA_Nos::StaticType().fullName;
    case AddOn::TrailAttacher:
      return VEXA_TrailerAttacher::StaticType().fullName;
    case AddOn::Dashboard:
      return detail::kVisualDashboardType;
    case AddOn::ExteriorCameras:
      return detail::kExteriorCamerasType;
    case AddOn::AI:
      return detail::kAIType;
    case AddOn::WheelBlur:
      return detail::kWheelBlurType;
    case AddOn::FuelTank:
      return VEXA_FuelTank::StaticType().fullName;
    case AddOn::BodyTilt:
      return detail::kBodyTiltType;
    // Count names no add-on, so it leaves the switch and yields the empty name.
    case AddOn::Count:
      break;
  }
  return {};
}

platform::Component* VEXA_OtherAddons::Get(AddOn kind) {
  platform::ObjectId& id = (*addOns_)[static_cast<std::size_t>(kind)];
  // A failed lookup and an object of another kind both give null here, and both lead to the search
  // below.
  if (auto* present = dynamic_cast<platform::Component*>(platform::ObjectTable::Get().Find(id))) return present;
  platform::Component* found = detail::FindInDirectChildren(gameObject(), TypeName(kind));
  // A failed search resets the slot, so an id that no longer resolves is not kept.
  id = found != nullptr ? found->objectId() : platform::ObjectId{};
  return found;
}

void VEXA_OtherAddons::Set(AddOn kind, const platform::Component* addOn) {
  (*addOns_)[static_cast<std::size_t>(kind)] = addOn != nullptr ? addOn->objectId() : platform::ObjectId{};
}

// Name serves as both enumerator and method name, so it must match an AddOn value exactly: Nos
// produces Nos() and SetNos(), both using AddOn::Nos.
#define VEXA_ADDON_ACCESSORS(Name, Type)                                                         \
  platform::Ref<Type> VEXA_OtherAddons::Name() { return detail::RefTo<Type>(Get(AddOn::Name)); } \
  void VEXA_OtherAddons::Set##Name(platform::Ref<Type> value) { Set(AddOn::Name, detail::ComponentOf(value)); }

VEXA_ADDON_ACCESSORS(Nos, VEXA_Nos)
VEXA_ADDON_ACCESSORS(Dashboard, VEXA_Visual_Dashboard)
VEXA_ADDON_ACCESSORS(ExteriorCameras, VEXA_Exterior_Cameras)
VEXA_ADDON_ACCESSORS(Exhausts, VEXA_Exhausts)
VEXA_ADDON_ACCESSORS(AI, VEXA_AI)
VEXA_ADDON_ACCESSORS(Recorder, VEXA_Recorder)
VEXA_ADDON_ACCESSORS(TrailAttacher, VEXA_TrailerAttacher)
VEXA_ADDON_ACCESSORS(Limiter, VEXA_Limiter)
VEXA_ADDON_ACCESSORS(WheelBlur, VEXA_WheelBlur)
VEXA_ADDON_ACCESSORS(FuelTank, VEXA_FuelTank)
VEXA_ADDON_ACCESSORS(BodyTilt, VEXA_BodyTilt)

#undef VEXA_ADDON_ACCESSORS

}  // namespace QuorvaneGames
