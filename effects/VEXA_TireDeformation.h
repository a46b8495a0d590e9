#pragma once
// VEXA_TireDeformation: the vehicle's visual tire deformation.

#include "core/vehicle/VEXA_Component.h"

namespace platform {
class GameObject;
}

namespace QuorvaneGames {

class VEXA_TireDeformation : public VEXA_Component {
  PLATFORM_TYPE(VEXA_TireDeformation, VEXA_Component, "QuorvaneGames.VEXA_TireDeformation", 100)

 public:
  VEXA_TireDeformation() = default;
  VEXA_TireDeformation(const VEXA_TireDeformation&) = default;

  // Puts the undeformed tire meshes back on a cloned wheel object; nothing
  // for none.
  virtual void PrepareDetachedWheel(platform::GameObject* detachedWheel);
};

}  // namespace QuorvaneGames
