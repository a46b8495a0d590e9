#pragma once
// VEXA_Teleporter: a trigger volume of the demo world that moves a vehicle
// whose body collider enters it to `spawnPoint`, at rest; trigger colliders
// of the vehicle (sensor volumes) are ignored. Without a spawn point nothing
// moves and a warning says so (demo/world/VEXA_StationTransport.h). Test harnesses find it (inactive ones too)
// and switch its object off while they drive a vehicle around, so it never
// moves a vehicle under test.

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Transform;
}

namespace QuorvaneGames {

class VEXA_Teleporter : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_Teleporter, VEXA_GenericComponent, "QuorvaneGames.VEXA_Teleporter", 0)

 public:
  VEXA_Teleporter() = default;
  VEXA_Teleporter(const VEXA_Teleporter&) = default;

  platform::Ref<platform::Transform> spawnPoint;  // the pose the vehicle is moved to

 protected:
  void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace QuorvaneGames
