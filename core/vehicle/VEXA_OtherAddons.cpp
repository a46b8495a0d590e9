/*
 * Looks up a vehicle's optional add-ons on demand and remembers them. Every accessor pair comes
 * from one macro: the getter asks its slot, which falls back to a search of the direct children,
 * and the setter stores a reference in the same slot.
 */
#include "vexa/core/vehicle/VEXA_OtherAddons.h"

#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/modules/VEXA_Limiter.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/cameras/VEXA_Exterior_Cameras.h"
#include "vexa/effects/VEXA_BodyTilt.h"
#include "vexa/effects/VEXA_Exhausts.h"
#include "vexa/effects/VEXA_Visual_Dashboard.h"
#include "vexa/effects/VEXA_WheelBlur.h"
#include "vexa/replay/VEXA_Recorder.h"

namespace QuorvaneGames {

// Unlike the root's modules, add-ons are not looked for any deeper: one placed on a grandchild is
// not found by the getter and has to be supplied through the setter.
#define VEXA_ADDON_ACCESSORS(Name, Type, slot)                                                                    \
  platform::Ref<Type> VEXA_OtherAddons::Name() {                                                                  \
    return addOns_->slot.Get(gameObject(), [this] { return gameObject().GetComponentInDirectChildren<Type>(); }); \
  }                                                                                                               \
  void VEXA_OtherAddons::Set##Name(platform::Ref<Type> value) { addOns_->slot.Set(value); }

// A new add-on needs its header included above, a slot in AddOnSlots, both declarations in the
// class and a line here.
VEXA_ADDON_ACCESSORS(Nos, VEXA_Nos, nos)
VEXA_ADDON_ACCESSORS(Dashboard, VEXA_Visual_Dashboard, dashboard)
VEXA_ADDON_ACCESSORS(ExteriorCameras, VEXA_Exterior_Cameras, exteriorCameras)
VEXA_ADDON_ACCESSORS(Exhausts, VEXA_Exhausts, exhausts)
VEXA_ADDON_ACCESSORS(AI, VEXA_AI, ai)
VEXA_ADDON_ACCESSORS(Recorder, VEXA_Recorder, recorder)
VEXA_ADDON_ACCESSORS(TrailAttacher, VEXA_TrailerAttacher, trailAttacher)
VEXA_ADDON_ACCESSORS(Limiter, VEXA_Limiter, limiter)
VEXA_ADDON_ACCESSORS(WheelBlur, VEXA_WheelBlur, wheelBlur)
VEXA_ADDON_ACCESSORS(FuelTank, VEXA_FuelTank, fuelTank)
VEXA_ADDON_ACCESSORS(BodyTilt, VEXA_BodyTilt, bodyTilt)

#undef VEXA_ADDON_ACCESSORS

}  // namespace QuorvaneGames
