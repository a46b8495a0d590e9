#pragma once
// Canvas: the root of an interface. A screen-space canvas (the default)
// covers the whole screen (its rectangle is the screen's size divided by the
// scale factor, scaled back up, so world units are screen pixels from the
// lower left, y up) and is drawn over the 3D view: each frame its late pass
// hands the renderer's screen draw list the enabled images and text labels
// below it in hierarchy order, so later siblings draw on top. Canvases draw
// and take pointers by sorting order (higher on top), then in the order they
// were enabled.
//
// A world-space canvas keeps the rectangle it was given, in world units
// through its transform (neither the screen nor a scaler sizes it), and its
// images and labels go to the world interface list instead, which every
// camera draws in the 3D view, hidden by the scene in front of them. It takes
// no pointer events, and masks below it do not clip.
//
// CanvasGroup: alpha, interactable and raycast blocking for an object and
// everything below it, combined with the groups above unless it ignores them.

#include <cstdint>
#include <vector>

#include "vexa/platform/math/rect.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/render/world_ui_draw_list.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {

class CanvasGroup;
class Font;
class GameObject;
class Graphic;
class LayoutController;
class RectTransform;
class ScreenDrawList;

class Canvas : public Behaviour {
  // Late in every pass: the canvas draws what the frame's other late passes placed.
  PLATFORM_TYPE(Canvas, Behaviour, "platform.Canvas", 10000)

 public:
  enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

  Canvas() = default;
  Canvas(const Canvas& other)
      : Behaviour(other),
        renderMode(other.renderMode),
        sortingOrder(other.sortingOrder),
        scaleFactor(other.scaleFactor),
        overrideSorting(other.overrideSorting) {}
  ~Canvas() override;

  // Of a root canvas; a nested canvas is in its root's space.
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;

  int sortingOrder = 0;      // higher draws and takes pointers on top
  float scaleFactor = 1.0f;  // > 0: interface pixels per screen pixel
  // A canvas inside another draws with its parent canvas, in the parent's
  // hierarchy order, unless it overrides sorting: then it draws by its own
  // sorting order like a canvas of its own.
  bool overrideSorting = false;

  // No canvas above it: it sizes itself to the screen.
  bool isRootCanvas() const;
  // It draws its own list: a root canvas, or a nested one overriding sorting.
  bool drawsItself() const;
  // Its root canvas is in world space.
  bool isWorldSpace() const;

  // The enabled canvases, bottom first (sorting order, then enable order).
  static const std::vector<Canvas*>& EnabledCanvases();

  // Sizes the canvas to the screen, runs the layout pass when a layout
  // controller below it has inputs that changed (a nested canvas checks its
  // root canvas's), and refreshes the graphics list. Called before drawing
  // and before pointer queries.
  //
  // A steady canvas walks none of its objects: the root canvas marks every
  // transform of its tree with its watch (Transform::NewWatch), so a moved
  // or resized rectangle, an object switched on or off and a component
  // enabled or disabled raise one count; with that count and the tree's
  // structure version as they were, only the plain settings of its layout
  // controllers and what they lay out are compared, and the graphics list
  // is kept. A changed setting lays out only its controller (and those
  // whose sizes depend on it).
  void UpdateLayout();
  // How many layout passes this canvas ran.
  std::uint64_t layoutPassCount() const { return layoutPasses_; }
  // The graphics that draw, in draw order (active, enabled), refreshed by
  // UpdateLayout; the list is reused.
  const std::vector<Graphic*>& graphics() const { return graphics_; }
  // The clip of each graphic in graphics(): the overlap of the masks above it.
  struct GraphicClip {
    bool clipped = false;
    Rect rect;  // screen pixels
    bool Contains(Vector2 point) const {
      return !clipped || (point.x >= rect.xMin() && point.x <= rect.xMax() && point.y >= rect.yMin() && point.y <= rect.yMax());
    }
  };
  const std::vector<GraphicClip>& graphicClips() const { return clips_; }
  // Adds this canvas's images and labels to the list, in draw order. The
  // canvas keeps its draw data and builds it again only when something it
  // draws changed (position, size, colour, alpha, sprite, fill, text), so a
  // steady canvas only copies its kept vertices. While the graphics list is
  // kept (nothing moved), only the graphics' own settings and the groups'
  // alphas are compared.
  void Draw(ScreenDrawList& list);
  // The same draw data as one batch of the world interface list, placed by
  // the canvas's transform (a world-space canvas).
  void Draw(WorldUiDrawList& list);
  // How many times the kept draw data was built.
  std::uint64_t rebuildCount() const { return rebuilds_; }

  // The font labels without their own font use: DejaVu Sans, loaded at the
  // first need; nullptr (logged once) when it cannot be read.
  static const Font* DefaultFont();
  // DejaVu Sans Bold likewise, for bold labels.
  static const Font* DefaultBoldFont();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  // Builds the kept draw data again when what it draws changed.
  void Refresh();
  std::uint64_t Signature() const;
  // Of the graphics' own settings and the alphas of the groups above them.
  std::uint64_t DrawnFieldsKey() const;

  // The canvas whose tree this one is in (itself for a root canvas).
  Canvas* TreeRoot();
  // A root canvas: marks its tree (and the objects above it) with its watch
  // when the tree's structure changed since the last marking.
  void WatchTree();
  // A root canvas: its watch's count, its structure version and those of the
  // objects above it. Equal keys: nothing of the tree moved, grew, shrank,
  // switched on or off.
  std::uint64_t TreeKey() const;
  void CheckLayout();
  void ClearGraphics();
  // Of the sorting overrides of the nested canvases met.
  std::uint64_t NestedKey() const;
  void Collect(const GameObject& object, GraphicClip clip);

  // All run-time state, none copied.
  std::vector<Graphic*> graphics_;  // refilled by UpdateLayout
  std::vector<GraphicClip> clips_;  // beside graphics_
  // What else the graphics list was made from: the nested canvases it met
  // (their sorting override decides whether they draw here) and the groups
  // at and above the graphics (their alphas are drawn).
  std::vector<const Canvas*> nestedMet_;
  std::vector<const CanvasGroup*> groupsMet_;
  bool collected_ = false;          // graphics_ holds what these two describe
  bool collectWorld_ = false;       // collected for a world-space canvas (no masks)
  std::uint64_t collectTree_ = 0;   // the tree root's TreeKey()
  std::uint64_t collectNested_ = 0; // NestedKey()
  std::uint64_t collects_ = 0;      // how many times graphics_ was refilled
  std::vector<LayoutController*> controllers_;  // of the layout check, in hierarchy order
  std::vector<std::uint64_t> controllerFields_;  // beside controllers_: their plain settings' keys
  bool layoutKeyed_ = false;        // controllers_ holds the tree layoutTree_ describes
  std::uint64_t layoutTree_ = 0;
  std::uint32_t watch_ = 0;         // a root canvas's watch, made at the first need
  bool marked_ = false;
  std::uint64_t markedStructure_ = 0;  // the tree's structure when it was last marked
  std::uint64_t layoutPasses_ = 0;
  ScreenDrawList drawData_;         // the kept draw data
  std::uint64_t signature_ = 0;     // of what the kept draw data was built from
  std::uint64_t builtFields_ = 0;   // DrawnFieldsKey() when it was built
  std::uint64_t builtCollects_ = 0; // collects_ when it was built
  bool built_ = false;
  std::uint64_t rebuilds_ = 0;
};

// Sets the scale factor of the canvas on its object before the canvas lays
// itself out: a constant factor, or one that scales a layout made for a
// reference resolution to the screen, matching its width (0), its height (1)
// or a blend of both in log space.
class CanvasScaler : public Component {
  PLATFORM_TYPE(CanvasScaler, Component, "platform.CanvasScaler", 0)

 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

  CanvasScaler() = default;
  CanvasScaler(const CanvasScaler&) = default;

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1.0f;                     // ConstantPixelSize
  Vector2 referenceResolution{800.0f, 600.0f};  // ScaleWithScreenSize
  float matchWidthOrHeight = 0.0f;              // 0 width .. 1 height

  // The factor for a screen of that size (1 for sizes that are not positive).
  float ScaleFactorFor(float screenWidth, float screenHeight) const;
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
