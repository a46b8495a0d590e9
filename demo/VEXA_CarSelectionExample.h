#pragma once
// VEXA_CarSelectionExample: the vehicle selection scene's logic. Every
// demo-registry vehicle is spawned once on the display spot, inactive; one
// at a time is shown while the player steps through them, and selecting one
// hands it to the player (optionally moving on to another scene); giving it
// back puts it on the spot again. Before the menu becomes usable a warm-up
// pass shows each vehicle in turn until its deformation solver has built its
// islands (the per-step build cap lifted, a real-time deadline per vehicle),
// so no later switch stutters. The chosen index is kept in the key-value
// store under "SelectedVEXAVehicle".

#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class CanvasGroup;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Camera;
class VEXA_CarController;

class VEXA_CarSelectionExample : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_CarSelectionExample, VEXA_GenericComponent, "QuorvaneGames.VEXA_CarSelectionExample", 0)

 public:
  static constexpr const char* kSelectedVehicleKey = "SelectedVEXAVehicle";
  static constexpr const char* kNoRegistry =
      "VEXA_DemoVehicles registry not found. Import the Demo Content package (Welcome Window > Demos) before using the "
      "car selection example.";

  VEXA_CarSelectionExample() = default;
  VEXA_CarSelectionExample(const VEXA_CarSelectionExample&) = default;

  std::vector<platform::Ref<VEXA_CarController>> spawnedVehicles;  // one per present registry entry, in its order
  platform::Ref<platform::Transform> spawnPosition;                // the display spot
  int selectedIndex = 0;                                           // >= 0, into spawnedVehicles
  platform::Ref<VEXA_Camera> VEXOCamera;                           // the scene's player camera when empty
  bool isNight = false;                                            // vehicles start with low beams on
  std::string nextScene;                                           // loaded after a selection; empty = stay
  bool warmUpAllVehicles = true;                                   // run the warm-up pass at start
  float warmUpTimeoutPerVehicle = 10.0f;                           // s unscaled, >= 1, longest wait per vehicle
  platform::Ref<platform::CanvasGroup> menuCanvasGroup;            // optional: locked during the warm-up
  platform::Event<> onWarmUpCompleted;                             // the warm-up pass ended (never without one)
  bool warmingUp = false;
  int warmUpDone = 0;
  int warmUpTotal = 0;

  bool IsWarmingUp() const { return warmingUp; }
  // clamp(done / total, 0, 1); 1 when total <= 0.
  float WarmUpProgress() const;

  // The stored choice as an index into a list of `count` vehicles: whatever
  // the store holds under the key (a value of another kind reads as 0),
  // clamped into the list; 0 for an empty list.
  static int StoredVehicleIndex(int count);

  void NextVehicle();
  void PreviousVehicle();
  void SelectVehicle();
  void DeSelectVehicle();
  void OpenScene();
  // Shows the selected vehicle alone.
  void SpawnVehicle();
  void SetMenuInteractable(bool interactable);

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  platform::Coroutine WarmUp();
  VEXA_CarController* Selected();
  void SetOrbit(bool enabled);
};

}  // namespace QuorvaneGames
