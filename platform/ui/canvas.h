#pragma once
// Canvas: the root of a screen-space interface. It covers the whole screen
// (its rectangle is the screen's size divided by the scale factor, scaled
// back up, so world units are screen pixels from the lower left, y up) and
// is drawn over the 3D view: each frame its late pass hands the renderer's
// screen draw list the enabled images and text labels below it in hierarchy
// order, so later siblings draw on top. Canvases draw and take pointers by
// sorting order (higher on top), then in the order they were enabled.
//
// CanvasGroup: alpha, interactable and raycast blocking for an object and
// everything below it, combined with the groups above unless it ignores them.

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace platform {

class Font;
class GameObject;
class Graphic;
class RectTransform;
class ScreenDrawList;

class Canvas : public Behaviour {
  // Late in every pass: the canvas draws what the frame's other late passes placed.
  PLATFORM_TYPE(Canvas, Behaviour, "platform.Canvas", 10000)

 public:
  Canvas() = default;
  Canvas(const Canvas& other) : Behaviour(other), sortingOrder(other.sortingOrder), scaleFactor(other.scaleFactor) {}

  int sortingOrder = 0;      // higher draws and takes pointers on top
  float scaleFactor = 1.0f;  // > 0: interface pixels per screen pixel

  // The enabled canvases, bottom first (sorting order, then enable order).
  static const std::vector<Canvas*>& EnabledCanvases();

  // Sizes the canvas to the screen and lays out every rectangle below it.
  void UpdateLayout();
  // The graphics that draw, in draw order (active, enabled), refreshed by
  // UpdateLayout; the list is reused.
  const std::vector<Graphic*>& graphics() const { return graphics_; }
  // Adds this canvas's images and labels to the list, in draw order.
  void Draw(ScreenDrawList& list);

  // The font labels without their own font use: DejaVu Sans, loaded at the
  // first need; nullptr (logged once) when it cannot be read.
  static const Font* DefaultFont();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  std::vector<Graphic*> graphics_;  // run-time scratch, refilled by UpdateLayout
};

class CanvasGroup : public Component {
  PLATFORM_TYPE(CanvasGroup, Component, "platform.CanvasGroup", 0)

 public:
  CanvasGroup() = default;
  CanvasGroup(const CanvasGroup&) = default;

  float alpha = 1.0f;          // 0..1, multiplies the alpha of everything below
  bool interactable = true;    // widgets below take input
  bool blocksRaycasts = true;  // graphics below can be hit by pointers
  bool ignoreParentGroups = false;

  // The combined values for an object: every group on it and its parents up
  // to the first that ignores its parents.
  static float AlphaOf(const GameObject& object);
  static bool InteractableOf(const GameObject& object);
  static bool BlocksRaycastsOf(const GameObject& object);
};

}  // namespace platform
