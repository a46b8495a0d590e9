#pragma once
// VEXA_UI_MobileLayoutManager: the editor that lets the player rearrange the
// on-screen controls. At wake it finds the movable controls (direct children
// of the controls container carrying a button, a thumbstick or a steering
// wheel), one per name. In edit mode each control gets a drag handle, the
// controls' own input handling and the touch aggregate are suspended and the
// player vehicle is held; a dropped control is anchored to the third of the
// container it lies in, at least `edgePadding` from the container's edges.
// The layout is stored per control name in the key-value store as fractions
// of the container (lower left corner to the control's pivot) under a
// version key, so it survives restarts and other screen sizes: it is read
// at start and again whenever the container changes size (a rotation). A
// stored layout of another version is deleted instead of read.

#include <string>
#include <string_view>
#include <vector>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class GameObject;
class RectTransform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_UI_DraggableControl;

class VEXA_UI_MobileLayoutManager : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_MobileLayoutManager, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_MobileLayoutManager", 0)

 public:
  // One control's rect layout.
  struct Placement {
    platform::Vector2 anchorMin, anchorMax, anchoredPosition, pivot, sizeDelta;
  };
  struct ControlEntry {
    platform::Ref<platform::RectTransform> rect;
    std::string id;     // the object's name: the storage key
    Placement factory;  // the placement at wake
  };

  VEXA_UI_MobileLayoutManager() = default;
  VEXA_UI_MobileLayoutManager(const VEXA_UI_MobileLayoutManager&) = default;

  platform::Ref<platform::RectTransform> controlsContainer;  // empty: the touch controls' canvas, taken at wake
  platform::Ref<platform::GameObject> editorOverlay;         // shown only while editing
  std::vector<platform::Ref<platform::GameObject>> hideWhileEditing;
  float edgePadding = 12.0f;  // canvas units, >= 0: least gap to the container's edge

  std::vector<ControlEntry> controls;             // the movable controls found at wake
  std::vector<Placement> sessionSnapshot;         // placements when editing began
  std::vector<bool> controlActiveOnEnter;         // each control object's active state then
  std::vector<platform::Ref<platform::Behaviour>> suspended;  // disabled while editing
  std::vector<platform::Ref<VEXA_UI_DraggableControl>> draggers;
  std::vector<bool> hiddenPreviousState;          // of each hideWhileEditing entry
  bool IsEditing = false;
  bool dirty = false;  // a control was moved since editing began
  platform::Ref<VEXA_CarController> editedVehicle;  // held while editing
  bool restoreControlOnExit = false;                // it was controllable before
  bool endingEdit = false;
  platform::Vector2 lastContainerSize;

  inline static bool IsAnyEditing = false;  // some manager is editing the layout
  static constexpr int LayoutVersion = 1;
  static constexpr std::string_view prefPrefix = "VEXA_MobileLayout_";
  static constexpr std::string_view versionKey = "VEXA_MobileLayout_Version";

  // Ends editing with saving when editing, else enters.
  void ToggleEditMode();
  void EnterEditMode();
  void ExitEditMode();    // ends with saving
  void CancelEditMode();  // every control back to where editing began, nothing saved
  // Every control back to its placement at wake, the stored layout cleared;
  // while editing a later cancel keeps the defaults.
  void RestoreDefaults();

  // Called by the drag handles: follow a point of the container's local
  // space, then re-anchor the control where it was dropped.
  void DragTo(platform::RectTransform* rect, platform::Vector2 localPoint);
  void CommitDrag(platform::RectTransform* rect);

  // The control's pivot as fractions of the container from its lower left;
  // 0.5 on an axis without extent.
  platform::Vector2 GetNormalized(const platform::RectTransform* rect) const;
  // Clamps, anchors the control to the third it lies in (size kept) and
  // places it there.
  void ApplyNormalized(platform::RectTransform* rect, float x, float y);
  // Keeps the control `edgePadding` inside the container; a control larger
  // than the room is centred on that axis.
  platform::Vector2 ClampNormalized(const platform::RectTransform* rect, float x, float y) const;
  // Per axis 0 below a third, 1 above two thirds, else 0.5.
  static platform::Vector2 AnchorForNormalized(float x, float y);
  static Placement Capture(const platform::RectTransform& rect);
  static void Restore(platform::RectTransform& rect, const Placement& placement);
  // The container exists with a positive width and height.
  bool ContainerIsMeasurable() const;
  bool IsMovableControl(const platform::RectTransform* rect) const;
  void LoadLayout();
  void SaveLayout();
  void ClearSaved();

  static void ResetStatics() { IsAnyEditing = false; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void CaptureControls();
  void EndEdit(bool save);
  void HoldVehicle(VEXA_CarController* vehicle);
  void ReleaseVehicle();
  void Suspend(platform::Behaviour* component);
  void ShowSteeringForKind();
  platform::Vector2 ContainerSize() const;
};

}  // namespace QuorvaneGames
