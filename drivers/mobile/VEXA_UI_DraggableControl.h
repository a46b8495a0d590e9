#pragma once
// VEXA_UI_DraggableControl: the drag handle the layout editor puts on each
// movable control while editing. A drag moves the control with the finger,
// keeping the offset between the finger and the control's pivot from where
// the drag began; the drop re-anchors it through the editor.

#include "vexa/platform/math/vector2.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/pointer_events.h"

namespace platform {
class RectTransform;
}

namespace QuorvaneGames {

class VEXA_UI_MobileLayoutManager;

class VEXA_UI_DraggableControl : public platform::Behaviour,
                                 public platform::IBeginDragHandler,
                                 public platform::IDragHandler,
                                 public platform::IEndDragHandler {
  PLATFORM_TYPE(VEXA_UI_DraggableControl, platform::Behaviour, "QuorvaneGames.VEXA_UI_DraggableControl", 0)

 public:
  VEXA_UI_DraggableControl() = default;
  VEXA_UI_DraggableControl(const VEXA_UI_DraggableControl&) = default;

  platform::Ref<VEXA_UI_MobileLayoutManager> manager;
  platform::Ref<platform::RectTransform> rectTransformCached;  // its own rect
  platform::Ref<platform::RectTransform> container;            // the rect it moves in
  platform::Vector2 grabOffset;                                // pivot minus the finger, container space

  void Initialize(VEXA_UI_MobileLayoutManager* layoutManager);
  // The manager exists and is editing, and both rects exist.
  bool IsUsable() const;

  void OnBeginDrag(platform::PointerEventData& eventData) override;
  void OnDrag(platform::PointerEventData& eventData) override;
  void OnEndDrag(platform::PointerEventData& eventData) override;

 private:
  bool ToContainer(const platform::PointerEventData& eventData, platform::Vector2& local) const;
};

}  // namespace QuorvaneGames
