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

#include "core/VEXA_Settings.h"
#include "core/VEXA_Singleton.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/coroutine.h"
#include "platform/scene/ref.h"
#include "platform/scene/transient.h"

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
    platform::Ref<platform::Collider> colliderComponent;     // the terrain's collider, matched against ground hits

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

};

}  // namespace QuorvaneGames
