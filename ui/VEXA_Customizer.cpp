/*
 * Keeps one vehicle's loadout, stores it under the vehicle's save key and has the upgrade managers
 * below the vehicle apply it. Awake settles the save key first, then loads, then may initialize,
 * since loading needs the key and the managers need the loadout. Depending on initializeMethod,
 * Initialize runs in Awake, OnEnable, Start or after a physics step, but wheels and performance
 * upgrades wait for Start in any case. A registry shared by all customizers maps each save key to
 * the customizer that registered it last.
 */
#include "vexa/ui/VEXA_Customizer.h"

#include <unordered_map>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/guid.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/ui/VEXA_VehicleUpgrade_CustomizationManager.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Decal.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Neon.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Paint.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Siren.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Spoiler.h"
#include "vexa/ui/VEXA_VehicleUpgrade_UpgradeManager.h"
#include "vexa/ui/VEXA_VehicleUpgrade_WheelManager.h"

namespace QuorvaneGames {

namespace {

// The save keys in use, each with the customizer that registered it last.
std::unordered_map<std::string, platform::Ref<VEXA_Customizer>>& CustomizerSaveKeys() {
  // Being local to the function, the map is built on first use, so it is ready even for callers
  // that run during static initialization.
  static std::unordered_map<std::string, platform::Ref<VEXA_Customizer>> keys;
  return keys;
}

// The initializer is there for its side effect: it registers the reset once, before any customizer
// needs it.
const bool g_customizerResets = platform::StaticResets::Register(&VEXA_Customizer::ResetActiveSaveKeys);

}  // namespace

void VEXA_Customizer::ResetActiveSaveKeys() { CustomizerSaveKeys().clear(); }

VEXA_Customizer* VEXA_Customizer::ActiveSaveKeyOwner(const std::string& key) {
  // A lookup with find keeps a query from adding an empty entry for an unknown key.
  const auto it = CustomizerSaveKeys().find(key);
  return it != CustomizerSaveKeys().end() ? it->second.get() : nullptr;
}

void VEXA_Customizer::ReleaseSaveKey() {
  if (saveFileName.empty()) return;
  auto& keys = CustomizerSaveKeys();
  const auto it = keys.find(saveFileName);
  // The entry is erased just when it still names this customizer. If A and then B register "Car",
  // the entry is B's, and destroying A must leave it in place.
  if (it != keys.end() && it->second == platform::Ref<VEXA_Customizer>(this)) keys.erase(it);
}

void VEXA_Customizer::CheckSaveKey() {
  if (saveFileName.empty()) {
    // The generated key differs from run to run, so a loadout saved under it is not found again in
    // the next one.
    saveFileName = platform::Guid::NewGuid().ToString(platform::Guid::Format::Digits);
    CustomizerSaveKeys()[saveFileName] = this;
    platform::Debug::LogWarning("VEXA_Customizer on '" + gameObject().name() +
                                    "' had an empty saveFileName - assigned a unique runtime key '" + saveFileName +
                                    "'. Set a stable saveFileName in the inspector for persistent per-vehicle "
                                    "loadouts.",
                                this);
    return;
  }
  // A key already in use is taken over without a message; the earlier customizer keeps its
  // saveFileName and so shares the stored loadout.
  CustomizerSaveKeys()[saveFileName] = this;
}

void VEXA_Customizer::Reset() {
  if (const auto* car = GetComponentInParent<VEXA_CarController>(true)) saveFileName = car->gameObject().name();
}

template <class T>
T* VEXA_Customizer::FindManager(platform::Ref<T>& cache) {
  // Just a found manager is remembered. While a vehicle lacks one, each call searches the children
  // again, so a manager added later is picked up.
  if (T* manager = cache.get()) return manager;
  cache = GetComponentInChildren<T>(true);
  return cache.get();
}

VEXA_VehicleUpgrade_PaintManager* VEXA_Customizer::PaintManager() { return FindManager(*paintManager_); }
VEXA_VehicleUpgrade_WheelManager* VEXA_Customizer::WheelManager() { return FindManager(*wheelManager_); }
VEXA_VehicleUpgrade_UpgradeManager* VEXA_Customizer::UpgradeManager() { return FindManager(*upgradeManager_); }
VEXA_VehicleUpgrade_SpoilerManager* VEXA_Customizer::SpoilerManager() { return FindManager(*spoilerManager_); }
VEXA_VehicleUpgrade_SirenManager* VEXA_Customizer::SirenManager() { return FindManager(*sirenManager_); }
VEXA_VehicleUpgrade_DecalManager* VEXA_Customizer::DecalManager() { return FindManager(*decalManager_); }
VEXA_VehicleUpgrade_NeonManager* VEXA_Customizer::NeonManager() { return FindManager(*neonManager_); }
VEXA_VehicleUpgrade_CustomizationManager* VEXA_Customizer::CustomizationManager() {
  return FindManager(*customizationManager_);
}

VEXA_CustomizationLoadout* VEXA_Customizer::GetLoadout() {
  // Creates the default loadout on demand, so callers get a non-null pointer. It points into the
  // optional's storage, so it must not be kept across a Load that resets the loadout.
  if (!loadout) loadout.emplace();
  return &*loadout;
}

void VEXA_Customizer::Load() {
  // With nothing stored, the authored loadout stays as it is.
  if (!platform::Prefs::HasKey(saveFileName)) return;
  const std::string text = platform::Prefs::GetString(saveFileName);
  VEXA_CustomizationLoadout read;
  const VEXA_LoadoutRead result = ReadLoadoutText(text, read);
  switch (result.outcome) {
    case VEXA_LoadoutRead::Outcome::Loadout:
      loadout = std::move(read);
      break;
    case VEXA_LoadoutRead::Outcome::Nothing:
      // A stored null drops the authored loadout as well; the next GetLoadout then starts from the
      // defaults.
      loadout.reset();
      break;
    case VEXA_LoadoutRead::Outcome::Refused:
      platform::Debug::LogWarning("VEXA_Customizer on '" + gameObject().name() + "': the loadout stored under " +
                                      platform::LogQuoted(saveFileName) + " is not a loadout (" + result.reason +
                                      "); keeping the authored loadout.",
                                  this);
      break;
  }
}

void VEXA_Customizer::Save() {
  // Going through GetLoadout means that saving without a loadout creates and stores the default
  // one. A failed write is logged and the loadout in memory is kept.
  const platform::StoreResult stored = platform::Prefs::SetString(saveFileName, WriteLoadoutText(*GetLoadout()));
  if (!stored)
    platform::Debug::LogWarning("VEXA_Customizer on '" + gameObject().name() + "' could not store its loadout under " +
                                    platform::LogQuoted(saveFileName) + ": " + stored.message,
                                this);
}

void VEXA_Customizer::Delete() {
  if (platform::Prefs::HasKey(saveFileName)) platform::Prefs::DeleteKey(saveFileName);
  // The choices go back to the defaults, not to the authored loadout, and they do so before any
  // manager restores.
  loadout.emplace();
  if (auto* m = PaintManager()) m->Restore();
  if (auto* m = WheelManager()) m->Restore();
  if (auto* m = UpgradeManager()) m->Restore();
  if (auto* m = SpoilerManager()) m->Restore();
  if (auto* m = SirenManager()) m->Restore();
  if (auto* m = DecalManager()) m->Restore();
  if (auto* m = NeonManager()) m->Restore();
  if (auto* m = CustomizationManager()) m->Restore();
}

void VEXA_Customizer::HideAll() {
  // Covers the four managers that have parts to switch off. Paint, wheels, performance and the
  // suspension settings are left alone, and ShowAll mirrors the same four.
  if (auto* m = SpoilerManager()) m->DisableAll();
  if (auto* m = SirenManager()) m->DisableAll();
  if (auto* m = DecalManager()) m->DisableAll();
  if (auto* m = NeonManager()) m->DisableAll();
}

void VEXA_Customizer::ShowAll() {
  if (auto* m = SpoilerManager()) m->EnableAll();
  if (auto* m = SirenManager()) m->EnableAll();
  if (auto* m = DecalManager()) m->EnableAll();
  if (auto* m = NeonManager()) m->EnableAll();
}

void VEXA_Customizer::Initialize() {
  // Makes sure a loadout exists before the first manager runs.
  GetLoadout();
  if (auto* m = PaintManager()) m->Initialize();
  // Before Start the wheel and performance step is just noted, and Start catches up on it. In that
  // case it runs after the decals and neons instead of right after the paint.
  if (!*started_)
    *pendingWheelUpgrade_ = true;
  else
    InitializeWheelsAndPerformance();
  if (auto* m = SpoilerManager()) m->Initialize();
  if (auto* m = SirenManager()) m->Initialize();
  if (auto* m = CustomizationManager()) m->Initialize();
  if (auto* m = DecalManager()) m->Initialize();
  if (auto* m = NeonManager()) m->Initialize();
}

void VEXA_Customizer::InitializeWheelsAndPerformance() {
  *pendingWheelUpgrade_ = false;
  if (auto* m = WheelManager()) m->Initialize();
  if (auto* m = UpgradeManager()) m->Initialize();
}

void VEXA_Customizer::Awake() {
  VEXA_Component::Awake();
  // Must come before Load, which reads under saveFileName.
  CheckSaveKey();
  if (autoLoadLoadout) Load();
  if (initializeMethod == InitializeMethod::Wake) Initialize();
}

void VEXA_Customizer::OnEnable() {
  VEXA_Component::OnEnable();
  // Enabling again after Start applies the whole loadout again, this time with wheels and
  // performance in their usual place.
  if (initializeMethod == InitializeMethod::Enable) Initialize();
}

void VEXA_Customizer::Start() {
  VEXA_Component::Start();
  *started_ = true;
  // Catches up on an Initialize made from Awake or OnEnable. The started flag is set above so that
  // the Initialize calls below, direct or delayed, run the wheel step at once instead of leaving
  // it pending with no later Start to pick it up.
  if (*pendingWheelUpgrade_) InitializeWheelsAndPerformance();
  if (initializeMethod == InitializeMethod::Begin)
    Initialize();
  else if (initializeMethod == InitializeMethod::DelayedPhysicsStep)
    StartCoroutine(InitializeAfterPhysicsStep());
}

platform::Coroutine VEXA_Customizer::InitializeAfterPhysicsStep() {
  // Everything waits for the next physics step here, paint and cosmetic parts included.
  co_await platform::WaitForFixedUpdate{};
  Initialize();
}

void VEXA_Customizer::OnDestroy() {
  VEXA_Component::OnDestroy();
  // Frees the key for ActiveSaveKeyOwner queries; the stored loadout itself is kept.
  ReleaseSaveKey();
}

}  // namespace QuorvaneGames
