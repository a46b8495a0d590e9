/*
 * Answers once a frame whether a camera draws an object, from a box kept in the object's own
 * frame. Skips asks Drawn, which on the frame's first ask measures if that is due, carries the box
 * into the world and queries Visibility; later asks return the stored answer. Measure gathers the
 * renderers' boxes through Include, and the owner's callback may add more.
 */
#include "vexa/platform/render/drawn_shape.h"

#include <cmath>

#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace platform {

namespace {

// A layer outside 0..31 gives no bit, since shifting a 32-bit value by 32 or more is undefined.
std::uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << static_cast<unsigned>(layer) : 0u; }

}  // namespace

Bounds DrawnShape::Carried(const Matrix4x4& m, const Bounds& box) {
  const Vector3 lo = box.min(), hi = box.max();
  Bounds out(m.MultiplyPoint3x4(lo), Vector3::zero());
  // Bits 0, 1 and 2 of c pick hi over lo for x, y and z, so c = 5 is (hi.x, lo.y, hi.z). Corner 0
  // already seeds the box.
  for (int c = 1; c < 8; ++c)
    out.Encapsulate(m.MultiplyPoint3x4({(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z}));
  return out;
}

bool DrawnShape::Drawn(const GameObject& object, AddParts addParts, void* context) {
  const std::uint64_t frame = Time::frameCount() + 1;  // never 0
  if (frame_ == frame) return drawn_;
  frame_ = frame;
  if (!measured_ || frame - measuredFrame_ >= kRemeasureFrames) Measure(object, addParts, context);
  world_ = Carried(object.transform().localToWorldMatrix(), local_);
  drawn_ = Visibility::AnyCameraDraws(world_, layers_);
  return drawn_;
}

bool DrawnShape::Skips(const GameObject& object, Component& owner, int part, Visibility::CatchUp catchUp,
                       AddParts addParts, void* context) {
  if (Drawn(object, addParts, context)) return false;
  Visibility::CatchUpWhenDrawn(owner, part, world_, layers_, catchUp);
  return true;
}

void DrawnShape::Include(const Bounds& localBox) {
  if (any_)
    local_.Encapsulate(localBox);
  else
    local_ = localBox;
  any_ = true;
}

void DrawnShape::Measure(const GameObject& object, AddParts addParts, void* context) {
  // Shapes measured first in the same frame (a fleet made at once) would all
  // measure again together every kRemeasureFrames; the object's own number,
  // scattered over 0..63, spreads their later measurements over the frames
  // between. Frame counts are unsigned, so a phase ahead of the first frame
  // still gives the right difference.
  const std::uint64_t phase =
      measured_ ? 0 : (static_cast<std::uint64_t>(object.GetInstanceID()) * 0x9E3779B97F4A7C15ull) >> 58;
  static_assert(kRemeasureFrames == 64, "the phase takes the top six bits");
  measured_ = true;
  // With phase 10 at frame 100 this stores 90, so the next measurement falls due at frame 154
  // instead of 164.
  measuredFrame_ = frame_ - phase;
  any_ = false;
  local_ = Bounds();
  const Matrix4x4 toLocal = object.transform().worldToLocalMatrix();
  layers_ = LayerBit(object.layer());
  object.GetComponentsInChildren(renderers_, true);
  for (const Renderer* renderer : renderers_) {
    const RendererKind kind = renderer->kind();
    if (kind != RendererKind::Mesh && kind != RendererKind::SkinnedMesh) continue;
    const Bounds b = renderer->bounds();
    const Vector3 e = b.extents();
    // One NaN or infinite component makes its sum non-finite, so a single bad box is left out
    // instead of spoiling the whole union.
    if (!std::isfinite(e.x + e.y + e.z) || !std::isfinite(b.center().x + b.center().y + b.center().z)) continue;
    Include(Carried(toLocal, b));
    layers_ |= LayerBit(renderer->gameObject().layer());
  }
  renderers_.clear();
  if (addParts != nullptr) addParts(context, toLocal, *this);
  local_.Expand(2.0f * kMargin);
}

}  // namespace platform
