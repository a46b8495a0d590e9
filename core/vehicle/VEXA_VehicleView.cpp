#include "vexa/core/vehicle/VEXA_VehicleView.h"

#include <cmath>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Bounds;
using platform::Vector3;

namespace {

std::uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << static_cast<unsigned>(layer) : 0u; }

// The axis-aligned box around `box` carried through `m`.
Bounds Carried(const platform::Matrix4x4& m, const Bounds& box) {
  const Vector3 lo = box.min(), hi = box.max();
  Bounds out(m.MultiplyPoint3x4(lo), Vector3::zero());
  for (int c = 1; c < 8; ++c)
    out.Encapsulate(m.MultiplyPoint3x4({(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z}));
  return out;
}

}  // namespace

bool VEXA_VehicleView::Skips(VEXA_CarController* car, platform::Component& owner, int part,
                             platform::Visibility::CatchUp catchUp) {
  if (car == nullptr) return false;
  VEXA_VehicleView& view = car->View();
  if (view.Drawn(*car)) return false;
  platform::Visibility::CatchUpWhenDrawn(owner, part, view.world_, view.layers_, catchUp);
  return true;
}

void VEXA_VehicleView::PlaceWheelModels(const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels) {
  for (const platform::Ref<VEXA_WheelCollider>& ref : wheels)
    if (VEXA_WheelCollider* wheel = ref.get()) wheel->EnsureModelPlaced();
}

bool VEXA_VehicleView::Drawn(VEXA_CarController& car) {
  const std::uint64_t frame = platform::Time::frameCount() + 1;  // never 0
  if (frame_ == frame) return drawn_;
  frame_ = frame;
  if (!measured_ || frame - measuredFrame_ >= kRemeasureFrames) Measure(car);
  world_ = Carried(car.transform().localToWorldMatrix(), local_);
  drawn_ = platform::Visibility::AnyCameraDraws(world_, layers_);
  return drawn_;
}

void VEXA_VehicleView::Measure(VEXA_CarController& car) {
  measured_ = true;
  measuredFrame_ = frame_;
  const platform::Matrix4x4 toLocal = car.transform().worldToLocalMatrix();
  layers_ = LayerBit(car.gameObject().layer());
  bool any = false;
  Bounds box;
  const auto include = [&any, &box](const Bounds& b) {
    if (any)
      box.Encapsulate(b);
    else
      box = b;
    any = true;
  };
  // World-space renderers (trails, particles) draw where the effect went,
  // not where the car is: their boxes say nothing of the car's own parts.
  car.gameObject().GetComponentsInChildren(renderers_, true);
  for (const platform::Renderer* renderer : renderers_) {
    const platform::RendererKind kind = renderer->kind();
    if (kind != platform::RendererKind::Mesh && kind != platform::RendererKind::SkinnedMesh) continue;
    const Bounds b = renderer->bounds();
    const Vector3 e = b.extents();
    if (!std::isfinite(e.x + e.y + e.z) || !std::isfinite(b.center().x + b.center().y + b.center().z)) continue;
    include(Carried(toLocal, b));
    layers_ |= LayerBit(renderer->gameObject().layer());
  }
  renderers_.clear();
  // Each wheel's reach, wherever its model hangs.
  for (const platform::Ref<VEXA_WheelCollider>& ref : car.AllWheelColliders())
    if (const VEXA_WheelCollider* wheel = ref.get()) {
      const float reach = 2.0f * std::fabs(wheel->Radius() * wheel->transform().lossyScale().y);
      if (std::isfinite(reach))
        include(Bounds(toLocal.MultiplyPoint3x4(wheel->transform().position()), Vector3::one() * reach));
    }
  box.Expand(2.0f * kMargin);
  local_ = box;
}

}  // namespace QuorvaneGames
