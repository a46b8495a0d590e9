#pragma once
// VEXA_TireDeformation: the vehicle's visual tire deformation.

#include "core/VEXA_Component.h"
#include "core/detail/module_contracts.h"

namespace platform {
class GameObject;
}

namespace QuorvaneGames {

class VEXA_TireDeformation : public VEXA_Component, public detail::TireDeformationContract {
  PLATFORM_TYPE(VEXA_TireDeformation, VEXA_Component, "QuorvaneGames.VEXA_TireDeformation", 100)

 public:
  VEXA_TireDeformation() = default;
  VEXA_TireDeformation(const VEXA_TireDeformation&) = default;

  // Puts the undeformed tire meshes back on a cloned wheel object; nothing
  // for none.
  void PrepareDetachedWheel(platform::GameObject* detachedWheel) override;
};

}  // namespace QuorvaneGames
