#pragma once
// VEXA_FeatureLab: the scene host of the feature lab. It owns the one catalog
// of entries and the context every binding reaches the world through, and
// remembers per entry the value it had shortly after the current player
// vehicle appeared (the captured default), so one entry, a category or the
// whole catalog can be put back. OnRebound tells listeners that every shown
// value may have changed; OnTick asks them to refresh live values, every
// 0.1 s of real time while neither photo mode nor a replay holds the clock.
//
// Defaults are captured two physics steps after a vehicle change (by then the
// new vehicle has initialised its modules and applied its behaviour preset);
// a behaviour change is followed two physics steps later by a rebound and
// captures nothing. Captures and resets go through the entries' bindings
// only, and a binding that throws is logged per entry and skipped.

#include <string>
#include <unordered_map>

#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"
#include "vexa/featurelab/VEXA_FeatureLabContext.h"
#include "vexa/featurelab/VEXA_FeatureLabEntry.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/scene/type_info.h"

namespace platform {
class Transform;
}

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_FeatureLab : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_FeatureLab, platform::Behaviour, "QuorvaneGames.VEXA_FeatureLab", 0)

 public:
  VEXA_FeatureLab() = default;
  VEXA_FeatureLab(const VEXA_FeatureLab&) = default;

  // The host of the scene: set when a host wakes, cleared when it is destroyed.
  static VEXA_FeatureLab* Instance();
  static void SetInstance(VEXA_FeatureLab* host);

  platform::Ref<platform::Transform> spawnAnchor;    // where "Respawn Vehicle" moves the player vehicle; may be empty
  platform::Ref<platform::Transform> trailerAnchor;  // where "Teleport To Trailer" moves it; may be empty

  // Made when the host wakes; none before.
  const VEXA_FeatureLabContext* Context() const { return *contextMade_ ? &context_ : nullptr; }
  // The catalog, built when the host wakes and never changed afterwards.
  const VEXA_FeatureLabEntries& Entries() const { return *entries_; }

  platform::Event<> OnRebound;  // read every entry again
  platform::Event<> OnTick;     // refresh the live values now

  // The context exists and has a player vehicle.
  bool HasVehicle() const;
  bool HasDefaultFor(const std::string& entryId) const;
  // Puts one entry back to its captured default; false when there is no
  // entry, no player vehicle, no default, or the write failed (logged).
  bool ResetEntry(const VEXA_FeatureLabEntry* entry);
  // Puts every entry of the category that holds a default back; returns how
  // many were written. Raises OnRebound once when that is above 0.
  int ResetCategory(VEXA_FeatureLabCategory category);
  // As ResetCategory, over the whole catalog.
  int ResetAll();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void ScheduleCapture();
  platform::Coroutine CaptureDefaults();
  platform::Coroutine ReboundAfterBake();
  platform::Coroutine TickLoop();
  void OnVehicleChanged(VEXA_CarController* newVehicle);
  void OnBehaviorChanged();
  // Restores the entries the filter accepts that hold a default.
  template <class Filter>
  int ResetWhere(Filter accepts);
  // Writes the captured default back; false (logged) when the binding threw.
  bool RestoreLogged(const VEXA_FeatureLabEntry& entry, const VEXA_FeatureLabValue& value);

  VEXA_FeatureLabContext context_;
  platform::Transient<bool> contextMade_;
  platform::Transient<VEXA_FeatureLabEntries> entries_;
  // Entry id to captured default: a toggle's bool, a slider's float, an enumeration's int.
  platform::Transient<std::unordered_map<std::string, VEXA_FeatureLabValue>> capturedDefaults;
  platform::Transient<platform::CoroutineHandle> captureRoutine;  // the capture in flight; a newer one stops it
  platform::Transient<bool> subscribed_;
  platform::Transient<bool> duplicate_;  // a second host, removing itself
};

}  // namespace QuorvaneGames
