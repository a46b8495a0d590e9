/*
 * Turns pointer events into view drags, pinch steps, scrolls, marker seeks, timeline scrubs and
 * paired press and release events. The drag surface keeps up to two finger slots, filled on press
 * and emptied on release, and its drag handler picks turning or pinching from them. The marker
 * forwards its drag to the slider as press, drag and release, in that order. The surface and the
 * marker do nothing towards a panel or slider that is gone.
 */
#include "vexa/replay/panel/VEXA_UI_ReplayPointerInput.h"

#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/ui/slider.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPanel.h"

namespace QuorvaneGames {

using platform::EventSystem;
using platform::PointerEventData;
using platform::Vector2;

// ---- Drag surface ----

void VEXA_UI_ReplayDragSurface::OnPointerDown(PointerEventData& e) {
  const int p = e.pointerId;
  if (p < 0) return;  // the mouse drags, it never pinches
  if (!hasA) {
    pointerA = p;
    positionA = e.position;
    hasA = true;
    return;
  }
  // If just one tracked finger still rests on the interface, it ends up in slot A and the new
  // finger becomes B below, with the distance measured afresh. If neither does, the new finger
  // starts alone as A.
  if (hasA && hasB && p != pointerA && p != pointerB) {
    // A third finger: it replaces a tracked one whose release never reached
    // the surface (it no longer rests on the interface).
    EventSystem* events = EventSystem::current();
    const bool keepA = events != nullptr && events->IsPointerOverGameObject(pointerA);
    const bool keepB = events != nullptr && events->IsPointerOverGameObject(pointerB);
    if (keepA && keepB) return;
    hasA = keepA;
    hasB = keepB;
    pinchDistance = -1.0f;
    if (!keepA && keepB) {
      pointerA = pointerB;
      positionA = positionB;
      hasA = true;
      hasB = false;
    }
    if (!keepA && !keepB) {
      pointerA = p;
      positionA = e.position;
      hasA = true;
      return;
    }
  }
  if (hasB || p == pointerA) return;
  pointerB = p;
  positionB = e.position;
  hasB = true;
  pinchDistance = Vector2::Distance(positionA, positionB);
}

void VEXA_UI_ReplayDragSurface::OnPointerUp(PointerEventData& e) {
  const int p = e.pointerId;
  if (hasA && p == pointerA) {
    hasA = false;
  } else if (hasB && p == pointerB) {
    hasB = false;
  } else if (hasA) {
    // The release of an untracked pointer leaves a pinch under way untouched.
    return;
  }
  pinchDistance = -1.0f;
}

void VEXA_UI_ReplayDragSurface::OnDrag(PointerEventData& e) {
  VEXA_UI_ReplayPanel* owner = panel.get();
  if (owner == nullptr) return;
  if (hasA && e.pointerId == pointerA) positionA = e.position;
  else if (hasB && e.pointerId == pointerB) positionB = e.position;
  if (!hasA || !hasB) {
    owner->OnSurfaceDrag(e);
    return;
  }
  // Two tracked fingers only pinch; they never turn the view.
  const float d = Vector2::Distance(positionA, positionB);
  // The panel gets the change since the last step, not the total: 200 pixels growing to 230 sends
  // 30, and 230 becomes the next base. With no base yet (-1), this step just records one.
  if (pinchDistance > 0.0f) owner->OnSurfacePinch(d - pinchDistance);
  pinchDistance = d;
}

void VEXA_UI_ReplayDragSurface::OnEndDrag(PointerEventData&) {
  if (VEXA_UI_ReplayPanel* owner = panel.get()) owner->OnSurfaceEndDrag();
}

void VEXA_UI_ReplayDragSurface::OnScroll(PointerEventData& e) {
  if (VEXA_UI_ReplayPanel* owner = panel.get()) owner->OnSurfaceScroll(e.scrollDelta.y);
}

void VEXA_UI_ReplayDragSurface::OnDisable() {
  hasA = hasB = false;
  pinchDistance = -1.0f;
}

// ---- Marker drag ----

void VEXA_UI_ReplayMarkerDrag::Click() {
  if (VEXA_UI_ReplayPanel* owner = panel.get()) owner->SeekFromMarker(seekSeconds);
}

void VEXA_UI_ReplayMarkerDrag::OnBeginDrag(PointerEventData& e) {
  platform::Slider* slider = timeline.get();
  if (slider == nullptr) return;
  // A drag from the marker scrubs: its release must not seek to the impact.
  e.eligibleForClick = false;
  // The copy outlives this event, so a release can still be sent when the marker is disabled in
  // mid-drag.
  pointer = e;
  dragging = true;
  EventSystem::SendPointerDown(&slider->gameObject(), pointer);
}

void VEXA_UI_ReplayMarkerDrag::OnDrag(PointerEventData& e) {
  platform::Slider* slider = timeline.get();
  if (!dragging || slider == nullptr) return;
  pointer = e;
  EventSystem::SendDrag(&slider->gameObject(), pointer);
}

void VEXA_UI_ReplayMarkerDrag::OnEndDrag(PointerEventData& e) {
  if (dragging) pointer = e;
  EndDrag();
}

void VEXA_UI_ReplayMarkerDrag::OnDisable() { EndDrag(); }

void VEXA_UI_ReplayMarkerDrag::EndDrag() {
  if (!dragging) return;
  // Cleared before the release is sent, so a drag end followed by a disable, or a nested call,
  // releases the slider once.
  dragging = false;
  if (platform::Slider* slider = timeline.get()) EventSystem::SendPointerUp(&slider->gameObject(), pointer);
  pointer = PointerEventData{};
}

// ---- Press relay ----

void VEXA_UI_ReplayScrubHandler::OnPointerDown(PointerEventData&) {
  pressed_ = true;
  onDown.Invoke();
}

void VEXA_UI_ReplayScrubHandler::OnPointerUp(PointerEventData&) { Release(); }

void VEXA_UI_ReplayScrubHandler::Release() {
  if (!pressed_) return;
  // Cleared before the listeners run, so one that disables this component or calls Release again
  // cannot raise a second onUp for the same press.
  pressed_ = false;
  onUp.Invoke();
}

}  // namespace QuorvaneGames
