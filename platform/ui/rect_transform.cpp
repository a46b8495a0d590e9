/*
 * Derives a rectangle from its parent's rectangle and five stored values (two anchors, pivot,
 * anchored position, size delta), and converts between screen points and its local space. No
 * rectangle is cached: rect() works up the parent chain on each call, while the transform's local
 * position is a stored result that must be rewritten when an input changes. Setters that can alter
 * size or pivot therefore go through SetLayout, which stores the values and then repositions this
 * object and the rectangles below it. A pure move repositions this object alone.
 */
#include "vexa/platform/ui/rect_transform.h"

#include "vexa/platform/math/plane.h"
#include "vexa/platform/math/ray.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/ui_components.h"

namespace platform {

namespace {

// Each axis has its own factor, and nothing is clamped: a pivot outside 0 to 1 gives a point
// beyond the anchors.
Vector2 Lerp2(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

}  // namespace

// Position and size delta stay as stored, so moving one anchor resizes the rectangle: in a parent
// 200 wide, anchorMin.x going from 0.5 to 0 adds 100 to the width.
void RectTransform::SetAnchorMin(Vector2 v) { SetLayout(v, anchorMax_, pivot_, anchoredPosition_, sizeDelta_); }

void RectTransform::SetAnchorMax(Vector2 v) { SetLayout(anchorMin_, v, pivot_, anchoredPosition_, sizeDelta_); }

void RectTransform::SetAnchors(Vector2 min, Vector2 max) { SetLayout(min, max, pivot_, anchoredPosition_, sizeDelta_); }

void RectTransform::SetPivot(Vector2 v) { SetLayout(anchorMin_, anchorMax_, v, anchoredPosition_, sizeDelta_); }

void RectTransform::SetAnchoredPosition(Vector2 v) {
  if (v != anchoredPosition_) transform().NoteWatchedChange();
  anchoredPosition_ = v;
  // Children are placed relative to this pivot and depend on this size, neither of which a move
  // changes, so no descent is needed.
  ApplySelf();
}

void RectTransform::SetSizeDelta(Vector2 v) { SetLayout(anchorMin_, anchorMax_, pivot_, anchoredPosition_, v); }

void RectTransform::SetLayout(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
                              Vector2 sizeDelta) {
  // Whoever watches the rectangle learns of a change (the local position's
  // write tells of a move; a new size may leave it where it was).
  if (anchorMin != anchorMin_ || anchorMax != anchorMax_ || pivot != pivot_ || anchoredPosition != anchoredPosition_ ||
      sizeDelta != sizeDelta_)
    transform().NoteWatchedChange();
  // Stored only after the comparison above, and before ApplyLayout, which reads these fields.
  anchorMin_ = anchorMin;
  anchorMax_ = anchorMax;
  pivot_ = pivot;
  anchoredPosition_ = anchoredPosition;
  sizeDelta_ = sizeDelta;
  ApplyLayout();
}

// Distance of the lower left corner from the lower left anchor point; the parent's size cancels
// out.
Vector2 RectTransform::offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_);
}

void RectTransform::SetOffsetMin(Vector2 v) {
  const Vector2 change = v - offsetMin();
  // Keeps the opposite corner fixed. With pivot 0.5, position 0 and size delta 100, moving the
  // minimum from -50 to -30 gives position 10 and size delta 80, so the maximum stays at 50.
  SetLayout(anchorMin_, anchorMax_, pivot_, anchoredPosition_ + Vector2::Scale(change, Vector2::one() - pivot_),
            sizeDelta_ - change);
}

void RectTransform::SetOffsetMax(Vector2 v) {
  const Vector2 change = v - offsetMax();
  SetLayout(anchorMin_, anchorMax_, pivot_, anchoredPosition_ + Vector2::Scale(change, pivot_), sizeDelta_ + change);
}

Rect RectTransform::ParentRect() const {
  const GameObject* parent = gameObject().parent();
  const RectTransform* parentRect = parent != nullptr ? ui_components::On<RectTransform>(*parent) : nullptr;
  // Without a parent rectangle the anchors have no effect: the size is sizeDelta alone and the
  // anchor reference is the parent's origin.
  return parentRect != nullptr ? parentRect->rect() : Rect::zero();
}

Rect RectTransform::rect() const {
  const Rect parent = ParentRect();
  // Anchors 0 to 1 in a parent 200 wide with size delta -20 give a width of 180; with pivot 0.5, x
  // runs from -90 to 90.
  const Vector2 size = Vector2::Scale(parent.size(), anchorMax_ - anchorMin_) + sizeDelta_;
  return Rect(-Vector2::Scale(size, pivot_), size);
}

Vector2 RectTransform::AnchorReference() const {
  const Rect parent = ParentRect();
  return parent.min() + Vector2::Scale(parent.size(), Lerp2(anchorMin_, anchorMax_, pivot_));
}

Vector3 RectTransform::localPosition() const { return transform().localPosition(); }

void RectTransform::SetLocalPosition(const Vector3& p) {
  const Vector2 reference = AnchorReference();
  const Vector2 anchored = Vector2(p.x, p.y) - reference;
  if (anchored != anchoredPosition_) transform().NoteWatchedChange();
  // Inverse of ApplySelf. Without this the next layout would move the object back to its old
  // anchored position.
  anchoredPosition_ = anchored;
  transform().SetLocalPosition(p);
}

Quaternion RectTransform::localRotation() const { return transform().localRotation(); }
void RectTransform::SetLocalRotation(const Quaternion& q) { transform().SetLocalRotation(q); }
Vector3 RectTransform::localScale() const { return transform().localScale(); }
void RectTransform::SetLocalScale(const Vector3& s) { transform().SetLocalScale(s); }
Vector3 RectTransform::position() const { return transform().position(); }

void RectTransform::GetWorldCorners(Vector3 (&corners)[4]) const {
  const Rect r = rect();
  const Transform& t = transform();
  // Clockwise from the lower left in local space; the transform then applies rotation and scale.
  corners[0] = t.TransformPoint(Vector3(r.xMin(), r.yMin(), 0.0f));
  corners[1] = t.TransformPoint(Vector3(r.xMin(), r.yMax(), 0.0f));
  corners[2] = t.TransformPoint(Vector3(r.xMax(), r.yMax(), 0.0f));
  corners[3] = t.TransformPoint(Vector3(r.xMax(), r.yMin(), 0.0f));
}

void RectTransform::ApplySelf() {
  const Vector2 p = AnchorReference() + anchoredPosition_;
  const Vector3 current = transform().localPosition();
  // Keeps z, which the layout doesn't determine, and skips the write when x and y already match.
  if (current.x != p.x || current.y != p.y) transform().SetLocalPosition(Vector3(p.x, p.y, current.z));
}

void RectTransform::ApplyLayout() {
  ApplySelf();
  const GameObject& object = gameObject();
  // The descent stops at a child without a rectangle, since objects below it see a zero parent
  // rectangle whatever changes here.
  for (std::size_t i = 0; i < object.childCount(); ++i)
    if (RectTransform* child = ui_components::On<RectTransform>(*object.child(i))) child->ApplyLayout();
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
  const Transform& t = rect.transform();
  // Without a camera the ray starts just in front of the rectangle's pivot, so
  // the hit keeps full precision.
  const Ray ray = camera != nullptr
                      ? camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0.0f))
                      : Ray(Vector3(screenPoint.x, screenPoint.y, t.position().z - 1.0f), Vector3::forward());
  const Plane plane(t.rotation() * Vector3::back(), t.position());
  float enter = 0.0f;
  // On a miss, localPoint keeps the caller's value.
  if (!plane.Raycast(ray, enter)) return false;
  const Vector3 local = t.InverseTransformPoint(ray.GetPoint(enter));
  localPoint = Vector2(local.x, local.y);
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* camera) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
  const Rect r = rect.rect();
  // The local origin is the pivot, as in rect(), so the two compare directly. Edges count as
  // inside.
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, const Vector3& worldPoint) {
  // Without a camera, world x and y are already screen pixels.
  if (camera == nullptr) return Vector2(worldPoint.x, worldPoint.y);
  const Vector3 s = camera->WorldToScreenPoint(worldPoint);
  return Vector2(s.x, s.y);
}

}  // namespace platform
