#pragma once
// VEXA_SpeedLimiter: a scene trigger zone that slows any vehicle inside it by
// raising its body's linear damping with its speed, and gives each vehicle its
// own damping back when it leaves (or when the zone is disabled).

#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_SpeedLimiter : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_SpeedLimiter, VEXA_GenericComponent, "QuorvaneGames.VEXA_SpeedLimiter", 0)

 public:
  VEXA_SpeedLimiter() = default;
  VEXA_SpeedLimiter(const VEXA_SpeedLimiter&) = default;

  struct DefaultDrag {
    platform::Ref<VEXA_CarController> vehicle;
    float drag = 0.0f;  // 1/s, the body's linear damping when it entered
  };
  // Each vehicle inside, in the order it entered.
  std::vector<DefaultDrag> defaultDrags;

 protected:
  void OnTriggerStay(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;
  void OnDisable() override;
};

}  // namespace QuorvaneGames
