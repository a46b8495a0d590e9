#pragma once
// VEXA_OtherAddons: the holder of a vehicle's optional add-ons, which live on
// direct children of its object. Each getter takes the first direct child
// carrying that add-on when its cache reads absent, and stores it; an empty
// search is not repeated until something below the container changes.

#include "vexa/core/detail/module_slot.h"
#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace QuorvaneGames {

class VEXA_Nos;
class VEXA_Visual_Dashboard;
class VEXA_Exterior_Cameras;
class VEXA_Exhausts;
class VEXA_AI;
class VEXA_Recorder;
class VEXA_TrailerAttacher;
class VEXA_Limiter;
class VEXA_WheelBlur;
class VEXA_FuelTank;
class VEXA_BodyTilt;

class VEXA_OtherAddons : public VEXA_Component {
  PLATFORM_TYPE(VEXA_OtherAddons, VEXA_Component, "QuorvaneGames.VEXA_OtherAddons", -5)

 public:
  VEXA_OtherAddons() = default;
  VEXA_OtherAddons(const VEXA_OtherAddons&) = default;

  platform::Ref<VEXA_Nos> Nos();
  void SetNos(platform::Ref<VEXA_Nos> value);
  platform::Ref<VEXA_Visual_Dashboard> Dashboard();
  void SetDashboard(platform::Ref<VEXA_Visual_Dashboard> value);
  platform::Ref<VEXA_Exterior_Cameras> ExteriorCameras();
  void SetExteriorCameras(platform::Ref<VEXA_Exterior_Cameras> value);
  platform::Ref<VEXA_Exhausts> Exhausts();
  void SetExhausts(platform::Ref<VEXA_Exhausts> value);
  platform::Ref<VEXA_AI> AI();
  void SetAI(platform::Ref<VEXA_AI> value);
  platform::Ref<VEXA_Recorder> Recorder();
  void SetRecorder(platform::Ref<VEXA_Recorder> value);
  platform::Ref<VEXA_TrailerAttacher> TrailAttacher();
  void SetTrailAttacher(platform::Ref<VEXA_TrailerAttacher> value);
  platform::Ref<VEXA_Limiter> Limiter();
  void SetLimiter(platform::Ref<VEXA_Limiter> value);
  platform::Ref<VEXA_WheelBlur> WheelBlur();
  void SetWheelBlur(platform::Ref<VEXA_WheelBlur> value);
  platform::Ref<VEXA_FuelTank> FuelTank();
  void SetFuelTank(platform::Ref<VEXA_FuelTank> value);
  platform::Ref<VEXA_BodyTilt> BodyTilt();
  void SetBodyTilt(platform::Ref<VEXA_BodyTilt> value);

 private:
  friend class VEXA_Component;
  // The add-ons' caches (run-time state: a copy starts empty).
  struct AddOnSlots {
    detail::ModuleSlot<VEXA_Nos> nos;
    detail::ModuleSlot<VEXA_Visual_Dashboard> dashboard;
    detail::ModuleSlot<VEXA_Exterior_Cameras> exteriorCameras;
    detail::ModuleSlot<VEXA_Exhausts> exhausts;
    detail::ModuleSlot<VEXA_AI> ai;
    detail::ModuleSlot<VEXA_Recorder> recorder;
    detail::ModuleSlot<VEXA_TrailerAttacher> trailAttacher;
    detail::ModuleSlot<VEXA_Limiter> limiter;
    detail::ModuleSlot<VEXA_WheelBlur> wheelBlur;
    detail::ModuleSlot<VEXA_FuelTank> fuelTank;
    detail::ModuleSlot<VEXA_BodyTilt> bodyTilt;
  };
  platform::Transient<AddOnSlots> addOns_;
};

}  // namespace QuorvaneGames
