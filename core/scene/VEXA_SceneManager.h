#pragma once
// VEXA_SceneManager: the per-scene hub: every vehicle of the scene, the
// player vehicle, the player camera, the heads-up canvas and the main camera.
// It decides which vehicle becomes the player vehicle, hands the player
// camera its target, tells the bus when the player vehicle changes, moves
// vehicles (with an attached trailer) to a new pose, keeps the terrain
// splat-map cache the wheels read their ground from, decides whether worker
// threads may be used, and applies the scene settings (physics step, frame
// rate, telemetry overlay, time-scale audio follower, stored rebindings). It
// adds the realtime reflection probe driver to its own object.

#include <memory>
#include <unordered_map>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_Singleton.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Camera;
class Collider;
class PhysicMaterial;
class Terrain;
class TerrainData;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_Camera;
class VEXA_UIManager;

class VEXA_SceneManager : public VEXA_Singleton<VEXA_SceneManager> {
  PLATFORM_TYPE(VEXA_SceneManager, VEXA_Singleton<VEXA_SceneManager>, "QuorvaneGames.VEXA_SceneManager", -50)

 public:
  // One entry of the terrain cache.
  struct Terrains {
    platform::Ref<platform::Terrain> terrain;
    platform::TerrainData* mTerrainData = nullptr;          // its data, the splat map read once from it
    platform::PhysicMaterial* terrainCollider = nullptr;    // the collider's shared material (stored, not used)
    int alphamapWidth = 0;                                   // px
    int alphamapHeight = 0;                                  // px
    std::vector<float> mSplatmapData;                        // weights laid out ((y * width) + x) * layers + layer
    float mNumTextures = 0.0f;                               // paint layers; 0 when the size is 0
    platform::Ref<platform::Collider> colliderComponent;     // the collider on the terrain's object, matched against ground hits

    // The weight of a layer at splat-map cell (x, y).
    float Splat(int y, int x, int layer) const;
  };

  VEXA_SceneManager() = default;
  VEXA_SceneManager(const VEXA_SceneManager&) = default;

  platform::Ref<VEXA_CarController> activePlayerVehicle;      // the only vehicle the player's input reaches
  platform::Ref<VEXA_Camera> activePlayerCamera;              // follows the player vehicle
  platform::Ref<VEXA_UIManager> activePlayerCanvas;           // the heads-up canvas
  platform::Ref<platform::Camera> activeMainCamera;           // the platform's main camera, refreshed every frame
  platform::Ref<VEXA_CarController> lastActivePlayerVehicle;  // the player vehicle seen in the previous frame
  bool registerLastVehicleAsPlayer = true;     // every vehicle without an AI driver becomes player when enabled
  bool disableUIWhenNoPlayerVehicle = false;   // read by the heads-up display
  inline static bool multithreadingSupported = false;  // the platform allows worker threads (decided at start)
  std::vector<platform::Ref<VEXA_CarController>> allVehicles;  // every enabled vehicle, without duplicates, in order added
  std::vector<platform::Ref<platform::Terrain>> allTerrains;   // the scene's active terrains
  // The splat-map cache, one entry per terrain (none for a terrain without data).
  platform::Transient<std::vector<std::unique_ptr<Terrains>>> terrains;
  bool terrainsInitialized = false;            // the cache has been built
  // Bodies whose interpolation a teleport switched off, with the mode to restore.
  platform::Transient<std::unordered_map<platform::Ref<platform::Rigidbody>, platform::RigidbodyInterpolation>>
      pendingInterpolation;

  // The worker-thread permission: the platform allows it and the settings want it.
  static bool CanUseMultithreading();
  static void ResetMultithreading();

  void RegisterPlayer(VEXA_CarController* playerVehicle);
  void RegisterPlayer(VEXA_CarController* playerVehicle, bool isControllable);
  void RegisterPlayer(VEXA_CarController* playerVehicle, bool isControllable, bool engineState);
  void DeRegisterPlayer();

  // Behaviour presets and the mobile controller, on the runtime settings copy.
  void SetBehavior(int behaviorIndex);
  void ClearBehavior();
  void SetMobileController(VEXA_Settings::MobileController mobileController);
  // Next view of the player camera.
  void ChangeCamera();

  // Moves a vehicle (and a trailer hitched to it) to a pose; the pose-only
  // form moves the player vehicle. resetVelocity stops the bodies.
  void Transport(platform::Vector3 position, platform::Quaternion rotation);
  void Transport(VEXA_CarController* vehicle, platform::Vector3 position, platform::Quaternion rotation);
  void Transport(VEXA_CarController* vehicle, platform::Vector3 position, platform::Quaternion rotation,
                 bool resetVelocity);

  // The cache entry of the terrain whose collider is groundCollider; none
  // before the cache is built.
  const Terrains* GetTerrain(const platform::Collider* groundCollider);
  // Builds the terrain cache (started at the manager's start).
  platform::Coroutine GetAllTerrains();

  // Bus handlers.
  void VEXA_Events_OnVEXASpawned(VEXA_CarController* vehicle);
  void VEXA_Events_OnVEXAAISpawned(VEXA_CarController* vehicle);
  void VEXA_Events_OnVEXAPlayerDestroyed(VEXA_CarController* vehicle);
  void VEXA_Events_OnVEXAAIDestroyed(VEXA_CarController* vehicle);
  void VEXA_Events_OnVEXACameraSpawned(VEXA_Camera* camera);
  void VEXA_Events_OnVEXAUISpawned(VEXA_UIManager* canvas);
  void VEXA_Events_OnVEXAUIDestroyed(VEXA_UIManager* canvas);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // Retargets the player camera at the player vehicle unless a replay plays.
  void TargetPlayerCamera();
  void AdoptCamera(VEXA_Camera* camera);
  bool Listed(const VEXA_CarController* vehicle) const;
  void RemoveVehicle(VEXA_CarController* vehicle);
  void TeleportBody(platform::Rigidbody* body, platform::Vector3 position, platform::Quaternion rotation,
                    bool resetVelocity);
  platform::Coroutine RestoreInterpolationAfterStep(platform::Ref<platform::Rigidbody> body);
  void RestoreInterpolationNow(const platform::Ref<platform::Rigidbody>& body);
  std::unique_ptr<Terrains> MakeEntry(platform::Terrain* terrain) const;
  void CheckPostProcessing();
  void Subscribe(bool on);
};

}  // namespace QuorvaneGames
