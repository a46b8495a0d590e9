#pragma once
// VEXA_UI_MobileSafeArea: fits its rect's anchors to the screen's safe area
// (inside notches, rounded corners and system bars), optionally per axis and
// with extra padding in screen pixels, keeping the rect's authored offsets.
// It applies when enabled and again whenever the safe area, the screen size
// or the orientation changes.

#include "vexa/platform/math/rect.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class RectTransform;
}

namespace QuorvaneGames {

class VEXA_UI_MobileSafeArea : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_UI_MobileSafeArea, platform::Behaviour, "QuorvaneGames.VEXA_UI_MobileSafeArea", 0)

 public:
  VEXA_UI_MobileSafeArea() = default;
  VEXA_UI_MobileSafeArea(const VEXA_UI_MobileSafeArea&) = default;

  bool applyHorizontal = true;
  bool applyVertical = true;
  float extraPadding = 0.0f;  // screen pixels, >= 0, each side; at most what leaves a pixel of room

  platform::Ref<platform::RectTransform> rectTransformCached;
  platform::Vector2 authoredOffsetMin, authoredOffsetMax;
  bool authoredCaptured = false;
  platform::Rect lastSafeArea;
  int lastScreenWidth = 0, lastScreenHeight = 0;
  platform::ScreenOrientation lastOrientation = platform::ScreenOrientation::AutoRotation;
  bool applied = false;

  // Fits the anchors; unless forced, only when the safe area, the screen
  // size or the orientation changed since the last fit.
  void Apply(bool force);

 protected:
  void Awake() override;
  void OnEnable() override { Apply(true); }
  void Update() override { Apply(false); }

 private:
  void CaptureAuthored();
};

}  // namespace QuorvaneGames
