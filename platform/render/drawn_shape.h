#pragma once
// DrawnShape: whether a camera draws an object in the frame in progress, for
// the object's picture-only work (parts posed or written only for their
// looks). The answer is worked out once a frame, at the first ask, and every
// later ask in that frame gets the same one, so that all of the object's
// picture-only work skips or runs together; when a camera turns onto the
// object later in the frame, skipped work catches up before the frame is
// drawn through Visibility::CatchUpWhenDrawn.
//
// The object's shape is the union of its mesh and skinned-mesh renderers'
// boxes (inactive ones too) in the object's own frame, with whatever parts
// the owner adds while it is measured, grown by kMargin on every side. It is
// measured again every kRemeasureFrames frames and carried by the object's
// pose every frame; its layers are the object's and those renderers'.
// World-space renderers (trails, particles) are left out: they draw where
// the effect went, not where the object is. Main thread only.

#include <cstdint>
#include <vector>

#include "vexa/platform/math/bounds.h"
#include "vexa/platform/render/visibility.h"

namespace platform {

class Component;
class GameObject;
struct Matrix4x4;
class Renderer;

class DrawnShape {
 public:
  static constexpr float kMargin = 0.5f;       // m added on every side of the measured box
  static constexpr int kRemeasureFrames = 64;  // frames between two measurements

  // Called while the shape is measured, to add parts its renderers do not
  // show: `toLocal` carries world points into the object's frame, and each
  // part goes in through Include.
  using AddParts = void (*)(void* context, const Matrix4x4& toLocal, DrawnShape& shape);

  // This frame's answer for `object`, worked out at the first ask of the frame.
  bool Drawn(const GameObject& object, AddParts addParts = nullptr, void* context = nullptr);
  // True when nothing draws `object` this frame: the caller skips its
  // picture-only work and `catchUp(owner, part)` runs before the frame is
  // drawn should a camera turn onto the object after all.
  bool Skips(const GameObject& object, Component& owner, int part, Visibility::CatchUp catchUp,
             AddParts addParts = nullptr, void* context = nullptr);

  // While measuring: adds a box given in the object's frame.
  void Include(const Bounds& localBox);

  // The box and layers this frame's answer was worked out for.
  const Bounds& worldBounds() const { return world_; }
  std::uint32_t layers() const { return layers_; }

  // The box in `m`'s space of `box` carried through `m`, axis-aligned.
  static Bounds Carried(const Matrix4x4& m, const Bounds& box);

 private:
  void Measure(const GameObject& object, AddParts addParts, void* context);

  std::uint64_t frame_ = 0;  // the frame answered; 0: none yet
  bool drawn_ = true;
  std::uint64_t measuredFrame_ = 0;
  bool measured_ = false;
  bool any_ = false;    // while measuring: the box holds a part
  Bounds local_;        // in the object's frame, m
  Bounds world_;        // m
  std::uint32_t layers_ = 0;
  std::vector<Renderer*> renderers_;  // scratch, kept for its capacity
};

}  // namespace platform
