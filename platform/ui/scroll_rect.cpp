// ScrollRect: the content moved inside its viewport by scrolls and drags.
#include <cmath>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/widgets.h"

namespace platform {

namespace {

// A rectangle's corners in another transform's local space, as bounds.
Rect BoundsIn(const RectTransform& rect, const Transform& space) {
  // All four corners go through the transform because the two spaces may be rotated against each
  // other, and then two opposite corners would not give the extremes.
  Vector3 corners[4];
  rect.GetWorldCorners(corners);
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (int i = 0; i < 4; ++i) {
    const Vector3 p = space.InverseTransformPoint(corners[i]);
    // The first corner seeds all four bounds. Otherwise the starting zeros would count as a point,
    // and corners at x 20 to 60 would give 0 to 60.
    if (i == 0 || p.x < x0) x0 = p.x;
    if (i == 0 || p.x > x1) x1 = p.x;
    if (i == 0 || p.y < y0) y0 = p.y;
    if (i == 0 || p.y > y1) y1 = p.y;
  }
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

}  // namespace

// A set viewport wins; without one the object's own rectangle serves, and the result is null when
// it has none.
RectTransform* ScrollRect::ViewRect() const {
  if (RectTransform* v = viewport.get()) return v;
  return GetComponent<RectTransform>();
}

// Returns false, with both rectangles left unwritten, when the content or the view is missing.
// Both results are in the view's local space, so callers can compare their edges directly.
bool ScrollRect::Bounds(Rect& contentBounds, Rect& viewBounds) const {
  const RectTransform* view = ViewRect();
  const RectTransform* c = content.get();
  if (view == nullptr || c == nullptr) return false;
  viewBounds = view->rect();
  contentBounds = BoundsIn(*c, view->transform());
  return true;
}

// The result is a correction to add to `delta`, not a replacement for it, and it stays zero on an
// axis that is switched off. Per axis at most one edge is corrected.
Vector2 ScrollRect::ClampOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  Rect c, v;
  if (!Bounds(c, v)) return offset;
  // Horizontal: content narrower than the view stays at the left edge.
  if (horizontal) {
    // Edges are tested where they would be after the move. With a view from 0 to 100 and content
    // from -150 to 50, a zero delta leaves the right edge 50 short, so the offset is +50.
    const float xMin = c.xMin() + delta.x, xMax = c.xMax() + delta.x;
    if (c.width() <= v.width()) offset.x = v.xMin() - xMin;
    else if (xMin > v.xMin()) offset.x = v.xMin() - xMin;
    else if (xMax < v.xMax()) offset.x = v.xMax() - xMax;
  }
  // Vertical: content lower than the view stays at the top.
  if (vertical) {
    const float yMin = c.yMin() + delta.y, yMax = c.yMax() + delta.y;
    if (c.height() <= v.height()) offset.y = v.yMax() - yMax;
    else if (yMax < v.yMax()) offset.y = v.yMax() - yMax;
    else if (yMin > v.yMin()) offset.y = v.yMin() - yMin;
  }
  return offset;
}

// Each content move in ScrollRect ends here. It applies the axis switches but no limits, so
// callers add ClampOffset first where the limits should hold.
void ScrollRect::MoveContent(Vector2 delta) {
  RectTransform* c = content.get();
  const RectTransform* view = ViewRect();
  if (c == nullptr || view == nullptr) return;
  if (!horizontal) delta.x = 0.0f;
  if (!vertical) delta.y = 0.0f;
  // LateUpdate calls this on idle frames too; leaving early spares a layout write to the content
  // and the rectangles below it.
  if (delta == Vector2::zero()) return;
  // From the viewport's space into the content's parent's.
  const Vector3 world = view->transform().TransformVector(Vector3(delta.x, delta.y, 0.0f));
  // The delta is a direction, so it is converted as a vector: scale and rotation between the
  // viewport and the content's parent count, their positions do not.
  const Transform* parent = c->transform().parent();
  const Vector3 local = parent != nullptr ? parent->InverseTransformVector(world) : world;
  c->SetAnchoredPosition(c->anchoredPosition() + Vector2(local.x, local.y));
}

// Measures how far the content's low edge lies below the view's, as a share of the hidden length.
// A view starting at 0 and 100 wide, over content starting at -50 and 300 wide, gives 50 / 200 =
// 0.25. The result is not clamped, so unrestricted content can read outside 0..1.
float ScrollRect::NormalizedPosition(int axis) const {
  Rect c, v;
  if (!Bounds(c, v)) return axis == 0 ? 0.0f : 1.0f;
  const float contentSize = axis == 0 ? c.width() : c.height();
  const float viewSize = axis == 0 ? v.width() : v.height();
  const float contentMin = axis == 0 ? c.xMin() : c.yMin();
  const float viewMin = axis == 0 ? v.xMin() : v.yMin();
  if (contentSize <= viewSize) return viewMin > contentMin ? 1.0f : 0.0f;
  return (viewMin - contentMin) / (contentSize - viewSize);
}

void ScrollRect::SetNormalized(int axis, float value) {
  Rect c, v;
  if (!Bounds(c, v)) return;
  const float contentSize = axis == 0 ? c.width() : c.height();
  const float viewSize = axis == 0 ? v.width() : v.height();
  const float contentMin = axis == 0 ? c.xMin() : c.yMin();
  const float viewMin = axis == 0 ? v.xMin() : v.yMin();
  // The inverse of NormalizedPosition: 0.25 with 200 hidden pixels puts the content's low edge 50
  // below the view's. Content that fits has nothing hidden, so its low edge is aligned with the
  // view's.
  const float target = viewMin - Mathf::Clamp01(value) * std::max(0.0f, contentSize - viewSize);
  Vector2 delta;
  delta[axis] = target - contentMin;
  MoveContent(delta);
  // A second pass applies the limits at the new place; it lifts content shorter than the view from
  // the bottom to the top.
  MoveContent(ClampOffset(Vector2::zero()));
  // Drops the glide on this axis, which would otherwise carry the content away from the position
  // just set.
  velocity_[axis] = 0.0f;
}

float ScrollRect::horizontalNormalizedPosition() const { return NormalizedPosition(0); }
float ScrollRect::verticalNormalizedPosition() const { return NormalizedPosition(1); }
void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalized(0, value); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalized(1, value); }

void ScrollRect::SetNormalizedPosition(Vector2 position) {
  SetNormalized(0, position.x);
  SetNormalized(1, position.y);
}

namespace {

// No camera is passed, so the screen point is projected straight along +z onto the view's plane.
bool LocalPoint(const RectTransform& view, const PointerEventData& eventData, Vector2& point) {
  return RectTransformUtility::ScreenPointToLocalPointInRectangle(view, eventData.position, nullptr, point);
}

}  // namespace

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
  const RectTransform* view = ViewRect();
  const RectTransform* c = content.get();
  if (eventData.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || view == nullptr ||
      c == nullptr)
    return;
  // A pointer that misses the view's plane starts no drag, and OnDrag then ignores the events that
  // follow.
  if (!LocalPoint(*view, eventData, pointerStart_)) return;
  Rect cb, vb;
  // The result needs no check: the two cases in which Bounds fails were ruled out above.
  Bounds(cb, vb);
  contentStart_ = cb.min();
  velocity_ = Vector2::zero();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
  const RectTransform* view = ViewRect();
  Vector2 point;
  if (!dragging_ || view == nullptr || !LocalPoint(*view, eventData, point)) return;
  Rect cb, vb;
  if (!Bounds(cb, vb)) return;
  // Where the pointer's movement since the drag began puts the content.
  Vector2 delta = contentStart_ + (point - pointerStart_) - cb.min();
  // Because the target is measured from the drag's start and not from the last event, movement
  // beyond an end does not add up. Starting at -50 with the pointer 30 further on, the target is
  // -20 wherever the content is now.
  if (!horizontal) delta.x = 0.0f;
  if (!vertical) delta.y = 0.0f;
  delta += ClampOffset(delta);
  MoveContent(delta);
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
  if (eventData.button == PointerEventData::InputButton::Left) dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
  if (!isActiveAndEnabled()) return;
  // A wheel notch is 120; y positive is a notch away from the user, which
  // shows what lies further up: the content moves down.
  Vector2 delta = eventData.scrollDelta / 120.0f;
  delta.y = -delta.y;
  // A view that scrolls only vertically also obeys a sideways scroll when that is the stronger
  // one: (3, -1) becomes (0, 3).
  if (vertical && !horizontal) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0.0f;
  }
  delta *= scrollSensitivity;
  delta += ClampOffset(delta);
  MoveContent(delta);
  // A scroll ends a glide in progress, so the two movements do not mix.
  velocity_ = Vector2::zero();
}

// Runs one of three cases per frame: measure the speed during a drag (OnDrag does the moving),
// glide on after it, or hold resting content in its limits. With a zero time step a glide waits
// and only the limits are applied.
void ScrollRect::LateUpdate() {
  Rect cb, vb;
  if (!Bounds(cb, vb)) return;
  const float dt = Time::unscaledDeltaTime();
  const Vector2 position = cb.min();
  if (dragging_) {
    // The content's speed while dragged, smoothed over a few frames.
    if (hasPrevious_ && dt > 0.0f) {
      // Moves a share of the way to the newest speed: with dt 0.02 the share is 0.2, so a jump
      // from 0 to 500 reads 100 at first. From dt 0.1 upward the newest speed is taken whole.
      const Vector2 now = (position - previousPosition_) / dt;
      velocity_ = velocity_ + (now - velocity_) * Mathf::Clamp01(dt * 10.0f);
    }
  } else if (velocity_ != Vector2::zero() && dt > 0.0f) {
    if (!inertia) {
      velocity_ = Vector2::zero();
    } else {
      Vector2 delta = velocity_ * dt;
      const Vector2 offset = ClampOffset(delta);
      // An end stops the content on that axis.
      for (int axis = 0; axis < 2; ++axis)
        if (offset[axis] != 0.0f) velocity_[axis] = 0.0f;
      MoveContent(delta + offset);
      // Raising the rate to dt makes the slowing independent of frame rate: at 0.135 a speed of
      // 1000 falls to 135 after one second, in however many frames.
      velocity_ *= std::pow(Mathf::Clamp01(decelerationRate), dt);
      // The decay alone approaches zero without reaching it, so the last crawl is cut off here.
      if (velocity_.magnitude() < 1.0f) velocity_ = Vector2::zero();
    }
  } else {
    // Kept in range when the content or the viewport changes size.
    MoveContent(ClampOffset(Vector2::zero()));
  }
  // Read again after the move, so the next frame's difference holds just what happened in between.
  Bounds(cb, vb);
  previousPosition_ = cb.min();
  hasPrevious_ = true;
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = Vector2::zero();
  // Forgetting the last position keeps the first frame after enabling from measuring speed against
  // an old one.
  hasPrevious_ = false;
}

}  // namespace platform
