#pragma once
// VEXA_TrailerAttacher: the trigger box of a trailer hitch. One sits on the
// towing vehicle as an add-on, one at the front of the trailer; when the
// vehicle's attacher touches the trailer's, the trailer hitches to the
// vehicle. It may live outside a vehicle (on the trailer). Disabling it
// detaches the trailer hitched through it.

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class BoxCollider;
class Collider;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_TrailerController;

class VEXA_TrailerAttacher : public VEXA_Component {
  PLATFORM_TYPE(VEXA_TrailerAttacher, VEXA_Component, "QuorvaneGames.VEXA_TrailerAttacher", 0)

 public:
  VEXA_TrailerAttacher() = default;
  VEXA_TrailerAttacher(const VEXA_TrailerAttacher&) = default;

  platform::Ref<platform::BoxCollider> trigger;           // the trigger box
  platform::Ref<VEXA_TrailerController> attachedTrailer;  // the trailer hitched through this attacher

  // The trailer controller on this object or a parent (inactive ones
  // included), looked up on first use; none on a vehicle.
  VEXA_TrailerController* Trailer();

  // Authoring set-up: the object on the layer "Ignore Raycast", and its box
  // collider as a trigger, sized for a trailer's hitch or a vehicle's.
  void Reset();

 protected:
  void OnDisable() override;
  void OnTriggerEnter(platform::Collider& other) override;

 private:
  platform::Transient<platform::Ref<VEXA_TrailerController>> _trailer;
};

}  // namespace QuorvaneGames
