/*
 * Decides whether a vehicle's picture-only work can be skipped this frame and sees that skipped
 * work can be caught up. Outside a unit of work, Skips leaves everything to the drawn shape;
 * inside one, it queues catch-ups on the car's own view, and HandOverCatchUps later passes them on
 * from the main thread.
 */
#include "vexa/core/vehicle/VEXA_VehicleView.h"

#include <cmath>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/runtime/unit_work.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

bool VEXA_VehicleView::Skips(VEXA_CarController* car, platform::Component& owner, int part,
                             platform::Visibility::CatchUp catchUp) {
  if (car == nullptr) return false;
  VEXA_VehicleView& view = car->View();
  if (!platform::UnitWork::InsideUnit())
    return view.shape_.Skips(car->gameObject(), owner, part, catchUp, &AddWheelReach, car);
  // Visibility's list of catch-ups is shared by every vehicle: inside the
  // unit the skip is noted here, and the first note of the stretch asks the
  // main thread to hand them all over.
  if (view.shape_.Drawn(car->gameObject(), &AddWheelReach, car)) return false;
  // With no catch-up there is nothing to hand over, so no main-thread call is requested.
  if (catchUp == nullptr) return true;
  // This test must precede the push: afterwards the queue is never empty and no hand-over would be
  // requested.
  if (view.pending_.empty())
    platform::UnitWork::OnMainThreadFor(*car, [](VEXA_CarController& c) { HandOverCatchUps(c); });
  view.pending_.push_back({platform::Ref<platform::Component>(&owner), part, catchUp});
  return true;
}

void VEXA_VehicleView::HandOverCatchUps(VEXA_CarController& car) {
  VEXA_VehicleView& view = car.View();
  for (const PendingCatchUp& p : view.pending_)
    if (platform::Component* owner = p.owner.get())
      platform::Visibility::CatchUpWhenDrawn(*owner, p.part, view.shape_.worldBounds(), view.shape_.layers(),
                                             p.catchUp);
  // Emptying the queue lets the next skip request a hand-over again.
  view.pending_.clear();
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
      // The wheel's scaled diameter: radius 0.35 at y scale 1 gives 0.7. The absolute value keeps
      // it positive under a mirrored scale.
      const float reach = 2.0f * std::fabs(wheel->Radius() * wheel->transform().lossyScale().y);
      // A NaN or infinite reach would spoil the whole box, so such a wheel is left out.
      if (std::isfinite(reach))
        shape.Include(platform::Bounds(toLocal.MultiplyPoint3x4(wheel->transform().position()),
                                       platform::Vector3::one() * reach));
    }
}

}  // namespace QuorvaneGames
