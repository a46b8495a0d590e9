#pragma once
// VEXA_SpikeStrip: a box trigger across a lane. Every physics step, each
// wheel of a vehicle inside whose centre lies within the box's world bounds
// is deflated (a flat tyre stays flat), and the vehicle's damage module is
// marked as deforming with no repair pending, so a repair cannot undo the
// flat while the wheel is on the strip. A wheel whose tyre only touches the
// strip, its centre outside, is left alone.

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class BoxCollider;
}

namespace QuorvaneGames {

class VEXA_SpikeStrip : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_SpikeStrip, VEXA_GenericComponent, "QuorvaneGames.VEXA_SpikeStrip", 0)

 public:
  VEXA_SpikeStrip() = default;
  VEXA_SpikeStrip(const VEXA_SpikeStrip&) = default;

  platform::Ref<platform::BoxCollider> col;  // the strip's volume, on this object; made a trigger at wake

 protected:
  void Awake() override;
  void OnTriggerStay(platform::Collider& other) override;
};

}  // namespace QuorvaneGames
