#pragma once
// VEXA_TrailerController: a trailer body that a vehicle can tow: the hitch
// joint to the towing vehicle, attach and detach, legs, brakes and lamps.

#include "core/vehicle/VEXA_GenericComponent.h"
#include "platform/math/vector3.h"
#include "platform/scene/ref.h"
#include "platform/scene/transient.h"

namespace platform {
class GameObject;
class Rigidbody;
}

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_TrailerController : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_TrailerController, VEXA_GenericComponent, "QuorvaneGames.VEXA_TrailerController", 0)

 public:
  VEXA_TrailerController() = default;
  VEXA_TrailerController(const VEXA_TrailerController&) = default;

  platform::Ref<VEXA_CarController> carController;  // the towing vehicle; set on hitching, cleared on detaching
  bool attached = false;                            // the hitch joint has a connected body

  // The chase camera while this trailer is hitched.
  bool manualSetCameraDistanceAndHeight = false;  // use the two values below instead of framing automatically
  float TPSDistance = 20.0f;                      // m behind, >= 0
  float TPSHeight = 6.0f;                         // m above, >= 0
  platform::Ref<platform::GameObject> _centerPosition;  // cache behind CenterPosition

  // World position of a child "_CenterPosition" placed, on first use, at the
  // centre of the trailer's renderers with the trailer's rotation.
  platform::Vector3 CenterPosition();

  // The rigid body on the same object, looked up on first use.
  platform::Rigidbody* Rigid();

 private:
  platform::Transient<platform::Ref<platform::Rigidbody>> _Rigid;
};

}  // namespace QuorvaneGames
