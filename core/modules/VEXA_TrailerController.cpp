#include "core/modules/VEXA_TrailerController.h"

#include "core/detail/cached.h"
#include "core/vehicle/VEXA_GetBounds.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace QuorvaneGames {

platform::Rigidbody* VEXA_TrailerController::Rigid() {
  return detail::Cached(_Rigid, [this] { return GetComponent<platform::Rigidbody>(); });
}

platform::Vector3 VEXA_TrailerController::CenterPosition() {
  if (platform::GameObject* present = _centerPosition.get()) return present->transform().position();
  platform::GameObject* center = platform::GameObject::Create("_CenterPosition", &transform());
  center->transform().SetPositionAndRotation(VEXA_GetBounds::GetBoundsCenter(transform()), transform().rotation());
  _centerPosition = platform::Ref<platform::GameObject>(center);
  return center->transform().position();
}

}  // namespace QuorvaneGames
