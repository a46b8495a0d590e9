#pragma once
// VEXA_TransportOnTrigger: a trigger volume that moves a vehicle whose body
// collider enters it to `transportToHere`, with its connected trailer. It
// takes the destination's rotation only with `resetRotation` and stops the
// vehicle only with `resetVelocity`. Without a destination nothing moves and
// a warning says so.

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Transform;
}

namespace QuorvaneGames {

class VEXA_TransportOnTrigger : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_TransportOnTrigger, VEXA_GenericComponent, "QuorvaneGames.VEXA_TransportOnTrigger", 0)

 public:
  VEXA_TransportOnTrigger() = default;
  VEXA_TransportOnTrigger(const VEXA_TransportOnTrigger&) = default;

  platform::Ref<platform::Transform> transportToHere;  // destination
  bool resetVelocity = true;                          // stop the vehicle after the move
  bool resetRotation = true;                          // take the destination's rotation, else keep the vehicle's

 protected:
  void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace QuorvaneGames
