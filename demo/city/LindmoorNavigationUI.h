#pragma once
// LindmoorNavigationUI: everything of the city map on screen, built once in
// code from the feature lab's widget kit: the pause map (destination list,
// the map picture with its pins and the player arrow, the details card with
// its two action buttons), the on-screen marker leading to a tracked
// destination with its small card, and the entrance signs turned to face the
// driving camera. It reads LindmoorNavigation on the same object and runs on
// unscaled time, since the open map stops the game clock.

#include <string>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/rect.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Button;
class GameObject;
class Image;
class Camera;
class Canvas;
class Font;
class RectTransform;
class RichText;
class ScrollRect;
class Text;
class Transform;
enum class TextAnchor;
}  // namespace platform

namespace QuorvaneGames::Lindmoor {

class LindmoorNavigation;

class LindmoorNavigationUI : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorNavigationUI, platform::Behaviour, "QuorvaneGames.Lindmoor.LindmoorNavigationUI", 0)

 public:
  static constexpr platform::Color Background{0.07f, 0.105f, 0.12f, 0.98f};
  static constexpr platform::Color Panel{0.10f, 0.14f, 0.16f, 0.98f};
  static constexpr platform::Color Accent{0.74f, 0.86f, 0.27f, 1.0f};
  static constexpr platform::Color Dim{0.66f, 0.72f, 0.74f, 1.0f};
  static constexpr platform::Color Planned{0.76f, 0.59f, 0.86f, 1.0f};
  static constexpr int kSortingOrder = 250;
  static constexpr float kReadoutPeriod = 0.1f;  // s of unscaled time between distance refreshes

  LindmoorNavigationUI();
  LindmoorNavigationUI(const LindmoorNavigationUI& other);
  ~LindmoorNavigationUI() override;

  // Authored.
  platform::Sprite panelSprite;                  // no texture: plain cards
  const platform::Font* font = nullptr;          // nullptr: the text system's default
  platform::Ref<platform::Button> testPanelButton;  // the heads-up canvas's button that opens the map

  // Read by tests and the demo's log.
  platform::Canvas* canvas() const;
  int distanceWrites() const { return state_->distanceWrites; }

  // A row or pin click: selects the destination when the navigation takes it.
  void Pick(int index);

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct State {
    platform::Ref<LindmoorNavigation> nav;
    platform::Ref<platform::GameObject> canvasObject;
    platform::Ref<platform::RectTransform> canvasRoot, safe, modal, frame, rail, mapPanel, map, details, marker,
        playerArrow, targetCard;
    platform::Ref<platform::ScrollRect> list;
    platform::Ref<platform::Button> track, travel;
    std::vector<platform::Ref<platform::Button>> rows, pins;
    platform::Ref<platform::RichText> eyebrow, title, description, tip, distance, status, markerText, markerIcon,
        targetText;
    platform::Ref<platform::Canvas> informerCanvas;
    bool addedInformerCanvas = false;
    bool savedInformerSorting = false;
    int savedInformerOrder = 0;
    platform::Ref<platform::Camera> drivingCamera;
    std::vector<platform::Ref<platform::Text>> entranceSigns;
    int selection = -1;
    float nextReadout = 0.0f;
    platform::Vector2 lastSize{-1.0f, -1.0f};
    platform::Rect lastSafe;
    int markerIndex = -1;
    bool markerEdge = false;
    std::string markerFormat, targetFormat;
    std::string scratch;
    int distanceWrites = 0;
    bool built = false;
    bool subscribedButton = false;
  };

  platform::Image* Card(const char* name, platform::Transform& parent, platform::Color colour) const;
  platform::RichText* Label(const char* name, platform::Transform& parent, std::string text, int size,
                            platform::Color colour, platform::TextAnchor alignment) const;
  platform::Button* Button(const char* name, platform::Transform& parent, std::string text, platform::Color colour,
                           int size) const;
  void Build();
  void Layout();
  void ShowSelection();
  void UpdateMarker(bool readout);
  void OpenMapClicked();
  void CloseClicked();
  void SetDestinationClicked();
  void TravelClicked();
  void CancelClicked();

  platform::Transient<State> state_;
};

// The click relay of one destination row or map pin.
class LindmoorNavigationPick : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorNavigationPick, platform::Behaviour, "QuorvaneGames.Lindmoor.LindmoorNavigationPick", 0)

 public:
  LindmoorNavigationPick() = default;
  LindmoorNavigationPick(const LindmoorNavigationPick&) = default;

  platform::Ref<LindmoorNavigationUI> ui;
  int index = -1;

  void Clicked() {
    if (LindmoorNavigationUI* owner = ui.get()) owner->Pick(index);
  }
};

}  // namespace QuorvaneGames::Lindmoor
