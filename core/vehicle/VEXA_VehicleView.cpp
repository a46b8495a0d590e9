#include "vexa/core/vehicle/VEXA_VehicleView.h"

#include <cmath>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

bool VEXA_VehicleView::Skips(VEXA_CarController* car, platform::Component& owner, int part,
                             platform::Visibility::CatchUp catchUp) {
  if (car == nullptr) return false;
  return car->View().shape_.Skips(car->gameObject(), owner, part, catchUp, &AddWheelReach, car);
}

void VEXA_VehicleView::PlaceWheelModels(const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels) {
  for (const platform::Ref<VEXA_WheelCollider>& ref : wheels)
    if (VEXA_WheelCollider* wheel = ref.get()) wheel->EnsureModelPlaced();
}

bool VEXA_VehicleView::Drawn(VEXA_CarController& car) { return shape_.Drawn(car.gameObject(), &AddWheelReach, &car); }

void VEXA_VehicleView::AddWheelReach(void* car, const platform::Matrix4x4& toLocal,
                                     platform::DrawnShape& shape) {
  for (const platform::Ref<VEXA_WheelCollider>& ref : static_cast<VEXA_CarController*>(car)->AllWheelColliders())
    if (const VEXA_WheelCollider* wheel = ref.get()) {
      const float reach = 2.0f * std::fabs(wheel->Radius() * wheel->transform().lossyScale().y);
      if (std::isfinite(reach))
        shape.Include(platform::Bounds(toLocal.MultiplyPoint3x4(wheel->transform().position()),
                                       platform::Vector3::one() * reach));
    }
}

}  // namespace QuorvaneGames
