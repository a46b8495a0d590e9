#pragma once
// The replay panel's pointer components, added by the panel where missing:
// - VEXA_UI_ReplayDragSurface, on the full-screen transparent graphic behind
//   the panel's bars: one finger or the mouse drags the view, two fingers
//   pinch the orbit distance, the mouse wheel zooms the orbit.
// - VEXA_UI_ReplayMarkerDrag, on each impact marker: a drag that starts on
//   the marker is handed to the timeline slider, so the marker never stops a
//   scrub; a plain click still seeks to the impact.
// - VEXA_UI_ReplayScrubHandler, a press-and-release relay: one event when
//   pressed, another when released (also when disabled while pressed).
// Interface events arrive on the main thread.

#include "vexa/platform/math/vector2.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/pointer_events.h"
#include "vexa/platform/app/reflection.h"

namespace platform {
class Slider;
}

namespace QuorvaneGames {

class VEXA_UI_ReplayPanel;

class VEXA_UI_ReplayDragSurface : public platform::Behaviour,
                                  public platform::IPointerDownHandler,
                                  public platform::IPointerUpHandler,
                                  public platform::IDragHandler,
                                  public platform::IEndDragHandler,
                                  public platform::IScrollHandler {
  PLATFORM_TYPE(VEXA_UI_ReplayDragSurface, platform::Behaviour, "QuorvaneGames.VEXA_UI_ReplayDragSurface", 0)

 public:
  VEXA_UI_ReplayDragSurface() = default;
  VEXA_UI_ReplayDragSurface(const VEXA_UI_ReplayDragSurface& other) : platform::Behaviour(other), panel(other.panel) {}

  platform::Ref<VEXA_UI_ReplayPanel> panel;  // set by the panel
  // The two tracked fingers (mouse pointers, with negative ids, are never tracked).
  int pointerA = 0;
  int pointerB = 0;
  bool hasA = false;
  bool hasB = false;
  platform::Vector2 positionA;  // screen pixels
  platform::Vector2 positionB;
  float pinchDistance = -1.0f;  // pixels between A and B at the last pinch step; -1: no pinch under way

  void OnPointerDown(platform::PointerEventData& eventData) override;
  void OnPointerUp(platform::PointerEventData& eventData) override;
  void OnDrag(platform::PointerEventData& eventData) override;
  void OnEndDrag(platform::PointerEventData& eventData) override;
  void OnScroll(platform::PointerEventData& eventData) override;

 protected:
  void OnDisable() override;
};

class VEXA_UI_ReplayMarkerDrag : public platform::Behaviour,
                                 public platform::IBeginDragHandler,
                                 public platform::IDragHandler,
                                 public platform::IEndDragHandler {
  PLATFORM_TYPE(VEXA_UI_ReplayMarkerDrag, platform::Behaviour, "QuorvaneGames.VEXA_UI_ReplayMarkerDrag", 0)

 public:
  VEXA_UI_ReplayMarkerDrag() = default;
  VEXA_UI_ReplayMarkerDrag(const VEXA_UI_ReplayMarkerDrag& other)
      : platform::Behaviour(other), timeline(other.timeline), panel(other.panel), seekSeconds(other.seekSeconds) {}

  platform::Ref<platform::Slider> timeline;  // the slider drags are handed to, set by the panel
  platform::Ref<VEXA_UI_ReplayPanel> panel;  // the panel a click seeks through
  float seekSeconds = 0.0f;                  // timeline seconds a click on the marker seeks to
  bool dragging = false;
  platform::PointerEventData pointer;  // the event of the drag in progress

  // The marker button's click: the panel seeks to `seekSeconds`.
  void Click();

  void OnBeginDrag(platform::PointerEventData& eventData) override;
  void OnDrag(platform::PointerEventData& eventData) override;
  void OnEndDrag(platform::PointerEventData& eventData) override;

 protected:
  void OnDisable() override;

 private:
  void EndDrag();
};

class VEXA_UI_ReplayScrubHandler : public platform::Behaviour,
                                   public platform::IPointerDownHandler,
                                   public platform::IPointerUpHandler {
  PLATFORM_TYPE(VEXA_UI_ReplayScrubHandler, platform::Behaviour, "QuorvaneGames.VEXA_UI_ReplayScrubHandler", 0)

 public:
  VEXA_UI_ReplayScrubHandler() = default;
  VEXA_UI_ReplayScrubHandler(const VEXA_UI_ReplayScrubHandler& other) : platform::Behaviour(other) {}

  platform::Event<> onDown;  // run on every press
  platform::Event<> onUp;    // run on the release of a press

  bool IsPressed() const { return pressed_; }
  // The same as a pointer up, for code.
  void Release();

  void OnPointerDown(platform::PointerEventData& eventData) override;
  void OnPointerUp(platform::PointerEventData& eventData) override;

 protected:
  void OnDisable() override { Release(); }

 private:
  bool pressed_ = false;  // runtime state
};

}  // namespace QuorvaneGames

// The drag surface's pinch slots, read by name by the replay probe; the names
// are part of the type's contract.
PLATFORM_REFLECTED_FIELDS(QuorvaneGames::VEXA_UI_ReplayDragSurface, PLATFORM_REFLECT(pointerA), PLATFORM_REFLECT(pointerB),
                          PLATFORM_REFLECT(hasA), PLATFORM_REFLECT(hasB), PLATFORM_REFLECT(pinchDistance))
