#pragma once
// LindmoorNavigation: the demo city's pause map and fast travel. F6 (or the
// heads-up test-panel button) opens the map: the clock stops, the vehicle,
// camera and optional controls pause and the cursor is freed. On the map the
// player picks a numbered destination and either tracks it (a notice shows
// on arrival) or travels there at once: the vehicle, its hitched trailer and
// every jointed sub-body move to the first arrival slot that passes the
// clearance test. The map's own two actions (F6, Escape) stay outside the
// input manager's maps, so they stay live while the controls are paused.
//
// The component holds logic and state only; LindmoorNavigationUI on the same
// object draws the map from its public members.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vexa/demo/city/LindmoorTravelSafety.h"
#include "vexa/platform/input/cursor.h"
#include "vexa/platform/input/input_action.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/math/vector4.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Coroutine;
class GameObject;
class Rigidbody;
class Texture2D;
class Transform;
}  // namespace platform

namespace QuorvaneGames {
class VEXA_CarController;
class VEXA_SceneManager;
class VEXA_UIManager;
}  // namespace QuorvaneGames

namespace QuorvaneGames::Lindmoor {

class LindmoorNavigation : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorNavigation, platform::Behaviour, "QuorvaneGames.Lindmoor.LindmoorNavigation", 0)

 public:
  static constexpr const char* kNotAvailable = "This location is not available.";
  static constexpr const char* kReturnToVehicle = "Return to a controllable player vehicle first.";
  static constexpr const char* kToggleActionName = "Lindmoor Map";
  static constexpr const char* kCloseActionName = "Close Lindmoor Map";
  static constexpr float kArrivalRadius = 12.0f;  // m, horizontally from a tracked entrance
  static constexpr float kArrivalHeight = 4.0f;   // m, above or below a tracked entrance

  struct Destination {
    int number = 0;
    std::string title;
    std::string description;
    std::string tip;
    bool available = true;
    platform::Vector3 entrance;
    std::vector<platform::Vector3> arrivals;  // vehicle-root positions, tried in order
    float heading = 0.0f;                     // degrees about world up, for every arrival
    // An entry without a title and without arrival slots stands for an empty slot of the list.
    bool Empty() const { return title.empty() && arrivals.empty(); }
  };

  // The world pose of one jointed sub-body, captured just before a travel.
  struct BodyPose {
    platform::Ref<platform::Rigidbody> body;
    platform::Vector3 position;
    platform::Quaternion rotation;
  };

  LindmoorNavigation();
  LindmoorNavigation(const LindmoorNavigation& other);
  ~LindmoorNavigation() override;

  // Authored.
  platform::Ref<platform::Texture2D> mapTexture;               // top-down picture of the city
  platform::Vector4 mapBounds{-700.0f, -450.0f, 800.0f, 650.0f};  // world area of the picture: min x, min z, max x, max z
  std::vector<Destination> destinations;

  bool IsOpen() const { return isOpen_; }
  int SelectedIndex() const { return selectedIndex_; }
  int TrackedIndex() const { return trackedIndex_; }
  int TravelCount() const { return travelCount_; }

  // The scene manager's active player vehicle, or nullptr.
  VEXA_CarController* Player() const;
  // Another feature owns the screen: photo mode, a replay, the crash camera's
  // clock, the layout editor, or the settings or customization page.
  bool ScreenBusy() const;
  // The vehicle exists, is enabled and active, has a rigid body that is not
  // kinematic, and the player may control it.
  static bool Usable(VEXA_CarController* vehicle);

  void OpenMap();
  void CloseMap();
  void ToggleMap();
  void SelectDestination(int index);
  void SetDestination(int index);
  void CancelDestination() { trackedIndex_ = -1; }
  // The fast travel; `reason` is empty on success and a text for the player otherwise.
  bool TryTravel(int index, std::string& reason);

  // (u, v) in 0..1 of a world point over the bounds (min x, min z, max x, max z);
  // each clamped, and 0 for an axis of zero span.
  static platform::Vector2 MapPoint(platform::Vector3 position, platform::Vector4 bounds);
  platform::Vector2 WorldToMap(platform::Vector3 position) const { return MapPoint(position, mapBounds); }
  // Shows the text in the message popup.
  static void ShowMessage(const std::string& text);

  // The two actions this component made (nullptr before Start and after destruction).
  platform::InputAction* toggleAction() const { return run_->toggle.get(); }
  platform::InputAction* closeAction() const { return run_->close.get(); }
  // The controls this component disabled while the map is open.
  const std::vector<platform::InputAction*>& pausedActions() const { return run_->paused; }

 protected:
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Run {
    std::unique_ptr<platform::InputAction> toggle;
    std::unique_ptr<platform::InputAction> close;
    std::vector<platform::InputAction*> paused;
    std::unordered_map<platform::Rigidbody*, std::pair<platform::Ref<platform::Rigidbody>, int>> movedBodies;
    std::vector<BodyPose> captured;
    LindmoorTravelSafety safety;
    platform::Ref<VEXA_CarController> modalPlayer;
    platform::Ref<platform::GameObject> savedSelection;
    float savedScale = 1.0f;
    bool savedCursor = true;
    platform::CursorLockMode savedLock = platform::CursorLockMode::None;
    bool subscribed = false;
  };

  bool Valid(int index) const;
  void CaptureBodies(platform::Transform& root, const platform::Rigidbody* mainBody);
  void RestoreMovedBodies();
  platform::Coroutine RestoreAfterStep();
  void OnTimeOverride() { CloseMap(); }
  void OnTogglePerformed(const platform::InputAction::CallbackContext& context);
  void OnClosePerformed(const platform::InputAction::CallbackContext& context);

  bool isOpen_ = false;
  int selectedIndex_ = 0;
  int trackedIndex_ = -1;
  int travelCount_ = 0;
  platform::Transient<Run> run_;
};

}  // namespace QuorvaneGames::Lindmoor
