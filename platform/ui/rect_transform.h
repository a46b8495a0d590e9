#pragma once
// RectTransform: the rectangle an interface object covers, laid out against
// its parent's rectangle. It sits beside the object's Transform and keeps it
// in step: the anchors (fractions of the parent's rectangle), the pivot
// (fraction of its own), the anchored position (pivot from the anchors'
// reference point, pixels) and the size delta (size beyond the anchors'
// span, pixels) are its own; the local position follows from them and the
// parent's rectangle, and rotation and scale are the Transform's. Writing any
// one of anchors, pivot, anchored position, size delta, offsets or local
// position updates the others and the local positions of the rectangles
// below it. On a screen-space canvas world units are screen pixels from the
// lower left corner, y up.
//
// RectTransformUtility converts between screen points and a rectangle's local
// points, and from world points to screen points.

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/rect.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"

namespace platform {

class Camera;

class RectTransform : public Component {
  PLATFORM_TYPE(RectTransform, Component, "platform.RectTransform", 0)

 public:
  RectTransform() = default;
  RectTransform(const RectTransform&) = default;

  Vector2 anchorMin() const { return anchorMin_; }  // 0..1 of the parent's rectangle
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }          // 0..1 of its own rectangle
  Vector2 anchoredPosition() const { return anchoredPosition_; }  // pixels
  Vector2 sizeDelta() const { return sizeDelta_; }                // pixels
  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetAnchors(Vector2 min, Vector2 max);
  void SetPivot(Vector2 v);
  void SetAnchoredPosition(Vector2 v);
  void SetSizeDelta(Vector2 v);
  // All five at once, laid out once.
  void SetLayout(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition, Vector2 sizeDelta);

  // The lower left corner relative to the anchors' lower left corner, and the
  // upper right relative to the anchors' upper right (pixels).
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  // Moves that edge pair; the opposite corner stays where it is.
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);

  // The rectangle in its own local space (the pivot at the origin), pixels.
  Rect rect() const;

  // The Transform's pose, in the parent's local space.
  Vector3 localPosition() const;
  void SetLocalPosition(const Vector3& p);  // also sets the anchored position
  Quaternion localRotation() const;
  void SetLocalRotation(const Quaternion& q);
  Vector3 localScale() const;
  void SetLocalScale(const Vector3& s);
  Vector3 position() const;  // world position of the pivot

  // World corners: lower left, upper left, upper right, lower right.
  void GetWorldCorners(Vector3 (&corners)[4]) const;

  // Writes the local positions of this rectangle and every rectangle below it
  // from their layout (after the parent's rectangle changed size, or after a
  // move to another parent).
  void ApplyLayout();

  // The parent object's rectangle, in the parent's local space; a zero
  // rectangle at the origin when the parent has none.
  Rect ParentRect() const;

 private:
  // The point of the parent's rectangle the anchored position counts from.
  Vector2 AnchorReference() const;
  void ApplySelf();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_;
  Vector2 sizeDelta_{100.0f, 100.0f};
};

struct RectTransformUtility {
  // The point of `rect`'s plane under `screenPoint`, in its local space. The
  // ray runs from the camera through the point, or with no camera straight
  // along +z from the screen point (overlay canvases). False when the ray
  // misses the plane (it runs parallel to it or away from it).
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                 const Camera* camera, Vector2& localPoint);
  // True when the screen point falls inside the rectangle.
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera);
  // Pixels from the lower left; with no camera the world point's x and y.
  static Vector2 WorldToScreenPoint(const Camera* camera, const Vector3& worldPoint);
};

}  // namespace platform
