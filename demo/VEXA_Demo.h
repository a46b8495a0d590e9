#pragma once
// VEXA_Demo: the demo's vehicle spawner. It puts the vehicle picked from the
// demo-vehicle registry where the current player vehicle is (heading only,
// 0.5 m up), carries its linear and angular velocity over and hands it
// control. Vehicles can be kept in a pool so switching back is instant, and
// the whole registry can be pre-warmed when the scene starts: each vehicle
// is spawned once out of sight, its deformation solver builds its islands
// with the per-step cap lifted, and it waits inactive in the pool, behind a
// full-screen loading overlay built in code. Waits run frame by frame on
// real time, so they work while the game is slowed or paused.

#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class GameObject;
class RectTransform;
class Text;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_Demo : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_Demo, VEXA_GenericComponent, "QuorvaneGames.VEXA_Demo", 0)

 public:
  static constexpr int kSpinnerSize = 128;           // texels, square
  static constexpr float kSpinnerDegreesPerSecond = -270.0f;

  VEXA_Demo() = default;
  VEXA_Demo(const VEXA_Demo&) = default;

  int selectedVehicleIndex = 0;                                   // >= 0, into the registry's vehicles
  VEXA_Camera::CameraMode cameraMode = VEXA_Camera::CameraMode::TPS;  // written to the player camera at each spawn
  bool isNight = false;                                           // spawned vehicles start with low beams on
  bool showLoadingIndicator = true;                               // use the overlay
  std::string loadingIndicatorTextString = "Loading vehicles...";
  std::string loadingIndicatorSubText = "This may take a moment";
  float loadingIndicatorMinDuration = 0.2f;   // s unscaled, the overlay stays after a spawn's solver is ready
  float loadingIndicatorTimeout = 30.0f;      // s unscaled, >= 1, longest wait for a spawn's solver
  bool useVehiclePool = true;                 // keep spawned vehicles and reuse them
  bool preWarmVehiclesOnStart = true;         // pre-warm every registry vehicle at start (needs the pool)
  float warmUpTimeoutPerVehicle = 10.0f;      // s unscaled, >= 1, longest wait per vehicle in the pre-warm
  bool repairOnReuse = true;                  // repair a pooled vehicle each time it is reused

  bool IsWarmingUp() const { return run_->warmingUp; }
  bool SpawnInProgress() const { return run_->spawnInProgress; }
  int WarmUpDone() const { return run_->warmUpDone; }
  int WarmUpTotal() const { return run_->warmUpTotal; }
  // clamp(done / total, 0, 1); 1 when total <= 0.
  float WarmUpProgress() const;
  // The pool, index = registry index; entries read absent where empty.
  const std::vector<platform::Ref<VEXA_CarController>>& PooledVehicles() const { return run_->pool; }
  // The overlay's root once built (inactive while hidden), and its parts.
  platform::GameObject* LoadingOverlay() const;
  platform::Text* LoadingSubLabel() const;
  platform::RectTransform* LoadingSpinner() const;

  void SelectVehicle(int index);
  // Spawns or switches to the selected vehicle, behind the overlay when its
  // solver still has to build; nothing while a pre-warm or a spawn runs.
  void Spawn();
  // The immediate spawn; the new player vehicle, or nullptr.
  VEXA_CarController* SpawnNow();
  void RestartScene();
  void Quit();
  bool PooledVehicleReady(int index) const;
  bool IsPooledVehicle(const VEXA_CarController* vehicle) const;
  void EnsurePoolSize(int size);
  void ShowLoadingIndicator();
  void HideLoadingIndicator();

  // The spinner's texels: a ring 11 texels wide whose opacity grows around
  // the circle, white; alpha of the texel in row i and column j.
  static std::uint8_t SpinnerAlpha(int row, int column);

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct RunState {
    std::vector<platform::Ref<VEXA_CarController>> pool;
    bool warmingUp = false;
    bool spawnInProgress = false;
    int warmUpDone = 0;
    int warmUpTotal = 0;
    platform::Ref<platform::GameObject> overlay;
    platform::Ref<platform::RectTransform> spinner;
    platform::Ref<platform::Text> subLabel;
    std::unique_ptr<platform::Texture2D> spinnerTexture;
    platform::Sprite spinnerSprite;
  };

  platform::Coroutine IndicatorSpawn();
  platform::Coroutine PreWarm();
  void BuildOverlay();
  void DestroyOverlay();
  // Waits frame by frame, up to `timeout` seconds of real time, while the
  // vehicle's deformation solver is present, active, enabled and not built;
  // true when it ended built (or there was nothing to wait for).
  platform::Coroutine WaitForSolver(platform::Ref<VEXA_CarController> vehicle, float timeout, bool& built);

  platform::Transient<RunState> run_;
};

}  // namespace QuorvaneGames
