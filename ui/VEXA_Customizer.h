#pragma once
// VEXA_Customizer: the per-vehicle owner of the stored loadout and of the
// customization managers below it. It reads the loadout from the key-value
// store when it wakes, applies it through the managers at the moment
// `initializeMethod` names (the wheel set and the performance levels never
// before its own start), and stores it as one compact JSON string under
// `saveFileName`.
//
// The loadout is authored data: a template's loadout travels into its copies,
// and a save key missing from the store keeps it. A stored text that is not a
// loadout is refused with one warning; the authored loadout stays and the
// stored text is left until the next save replaces it.

#include <optional>
#include <string>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/ui/VEXA_CustomizationLoadout.h"

namespace QuorvaneGames {

class VEXA_VehicleUpgrade_PaintManager;
class VEXA_VehicleUpgrade_WheelManager;
class VEXA_VehicleUpgrade_UpgradeManager;
class VEXA_VehicleUpgrade_SpoilerManager;
class VEXA_VehicleUpgrade_SirenManager;
class VEXA_VehicleUpgrade_DecalManager;
class VEXA_VehicleUpgrade_NeonManager;
class VEXA_VehicleUpgrade_CustomizationManager;

class VEXA_Customizer : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Customizer, VEXA_Component, "QuorvaneGames.VEXA_Customizer", 10)

 public:
  enum class InitializeMethod : std::int32_t {
    Wake = 0,                // apply when the customizer wakes
    Enable = 1,              // apply each time it is enabled
    Begin = 2,               // apply when the object starts
    DelayedPhysicsStep = 3,  // apply one physics step after the object starts
  };

  VEXA_Customizer() = default;
  VEXA_Customizer(const VEXA_Customizer&) = default;

  using VEXA_Component::Initialize;

  std::string saveFileName;  // key of the stored loadout; a vehicle's own name
  bool autoInitialize = true;    // read by no operation
  bool autoLoadLoadout = true;   // load the stored loadout on wake
  bool autoSave = true;          // managers store the loadout after each change
  InitializeMethod initializeMethod = InitializeMethod::Begin;
  // The vehicle's loadout; none after a stored `null` until GetLoadout makes one.
  std::optional<VEXA_CustomizationLoadout> loadout = VEXA_CustomizationLoadout();

  // Applies the loadout through the managers: paint; wheel set and
  // performance (only once the object has started, else deferred to the
  // start); spoiler, siren, the handling set-up and light colours (finished
  // at the end of the frame), decals, neon.
  void Initialize();
  // The current loadout, made with the defaults when there is none.
  VEXA_CustomizationLoadout* GetLoadout();
  // Replaces the loadout by the stored one when the key is stored; applies
  // nothing. A stored text that is no loadout is refused with a warning.
  void Load();
  // Stores the loadout's compact text under saveFileName.
  void Save();
  // Removes the stored key, starts a default loadout and gives every manager
  // its stock state back (paint, wheels, upgrades, spoiler, siren, decals,
  // neon, handling set-up and light colours); saves nothing.
  void Delete();
  // Hides every spoiler and siren and blanks the decals and neon; ShowAll
  // shows them (the decals and neon with their transparent materials).
  void HideAll();
  void ShowAll();
  // Nothing to reload on enable and disable.
  void Reload() {}
  // The first-add authoring hook: saveFileName = the name of the vehicle
  // object above this one.
  void Reset();
  // Gives up this customizer's entry in the save-key registry.
  void ReleaseSaveKey();
  static void ResetActiveSaveKeys();
  // The customizer registered under `key`, or nullptr.
  static VEXA_Customizer* ActiveSaveKeyOwner(const std::string& key);

  // The managers below this object, inactive ones included; nullptr when absent.
  VEXA_VehicleUpgrade_PaintManager* PaintManager();
  VEXA_VehicleUpgrade_WheelManager* WheelManager();
  VEXA_VehicleUpgrade_UpgradeManager* UpgradeManager();
  VEXA_VehicleUpgrade_SpoilerManager* SpoilerManager();
  VEXA_VehicleUpgrade_SirenManager* SirenManager();
  VEXA_VehicleUpgrade_DecalManager* DecalManager();
  VEXA_VehicleUpgrade_NeonManager* NeonManager();
  VEXA_VehicleUpgrade_CustomizationManager* CustomizationManager();

  bool started() const { return *started_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  // The save-key check of the wake: an empty name gets a random run-time key.
  void CheckSaveKey();
  void InitializeWheelsAndPerformance();
  platform::Coroutine InitializeAfterPhysicsStep();
  template <class T>
  T* FindManager(platform::Ref<T>& cache);

  platform::Transient<platform::Ref<VEXA_VehicleUpgrade_PaintManager>> paintManager_;
  platform::Transient<platform::Ref<VEXA_VehicleUpgrade_WheelManager>> wheelManager_;
  platform::Transient<platform::Ref<VEXA_VehicleUpgrade_UpgradeManager>> upgradeManager_;
  platform::Transient<platform::Ref<VEXA_VehicleUpgrade_SpoilerManager>> spoilerManager_;
  platform::Transient<platform::Ref<VEXA_VehicleUpgrade_SirenManager>> sirenManager_;
  platform::Transient<platform::Ref<VEXA_VehicleUpgrade_DecalManager>> decalManager_;
  platform::Transient<platform::Ref<VEXA_VehicleUpgrade_NeonManager>> neonManager_;
  platform::Transient<platform::Ref<VEXA_VehicleUpgrade_CustomizationManager>> customizationManager_;
  platform::Transient<bool> started_;
  platform::Transient<bool> pendingWheelUpgrade_;
};

}  // namespace QuorvaneGames
