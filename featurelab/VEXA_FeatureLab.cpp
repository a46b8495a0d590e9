#include "vexa/featurelab/VEXA_FeatureLab.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "vexa/core/detail/guarded_raise.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

platform::Ref<VEXA_FeatureLab> g_featureLabInstance;

void FeatureLabClearInstance() { g_featureLabInstance.Reset(); }

[[maybe_unused]] const bool g_featureLabResets = platform::StaticResets::Register(&FeatureLabClearInstance);

// Photo mode or a replay holds the clock: live values freeze and the time
// scale is theirs.
bool FeatureLabClockHeld() { return VEXA_PhotoMode::IsActive || VEXA_ReplayDirector::IsActive(); }

// The message of the exception being handled.
std::string FeatureLabErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

VEXA_FeatureLab* VEXA_FeatureLab::Instance() { return g_featureLabInstance.get(); }

void VEXA_FeatureLab::SetInstance(VEXA_FeatureLab* host) { g_featureLabInstance = platform::Ref<VEXA_FeatureLab>(host); }

bool VEXA_FeatureLab::HasVehicle() const { return Context() != nullptr && Context()->V() != nullptr; }

bool VEXA_FeatureLab::HasDefaultFor(const std::string& entryId) const {
  return capturedDefaults->find(entryId) != capturedDefaults->end();
}

void VEXA_FeatureLab::Awake() {
  VEXA_FeatureLab* current = Instance();
  if (current != nullptr && current != this) {
    // A second host in the scene removes itself and stays inert until freed.
    *duplicate_ = true;
    platform::Destroy(&gameObject());
    return;
  }
  SetInstance(this);
  *contextMade_ = true;
  *entries_ = VEXA_FeatureLabCatalog::Build();
}

void VEXA_FeatureLab::OnEnable() {
  if (*duplicate_) return;
  VEXA_Events::OnVehicleChangedToVehicle.Subscribe(this, &VEXA_FeatureLab::OnVehicleChanged);
  VEXA_Events::OnBehaviorChanged.Subscribe(this, &VEXA_FeatureLab::OnBehaviorChanged);
  *subscribed_ = true;
  StartCoroutine(TickLoop());
  if (HasVehicle()) ScheduleCapture();
}

void VEXA_FeatureLab::OnDisable() {
  if (*duplicate_) return;
  if (*subscribed_) {
    VEXA_Events::OnVehicleChangedToVehicle.Unsubscribe(this, &VEXA_FeatureLab::OnVehicleChanged);
    VEXA_Events::OnBehaviorChanged.Unsubscribe(this, &VEXA_FeatureLab::OnBehaviorChanged);
    *subscribed_ = false;
  }
  // Tick, capture and pending rebounds end with the host, not only with its object.
  StopAllCoroutines();
  *captureRoutine = {};
  // A slow motion set through the lab does not outlive it, unless photo mode
  // or a replay owns the clock.
  if (!FeatureLabClockHeld()) {
    const float scale = platform::Time::timeScale();
    if (std::fabs(scale - 1.0f) > 1e-6f * std::max(1.0f, scale)) platform::Time::SetTimeScale(1.0f);
  }
}

void VEXA_FeatureLab::OnDestroy() {
  if (Instance() == this) FeatureLabClearInstance();
}

void VEXA_FeatureLab::ScheduleCapture() {
  if (*captureRoutine) StopCoroutine(*captureRoutine);
  *captureRoutine = {};
  *captureRoutine = StartCoroutine(CaptureDefaults());
}

platform::Coroutine VEXA_FeatureLab::CaptureDefaults() {
  co_await platform::WaitForFixedUpdate{};
  co_await platform::WaitForFixedUpdate{};
  // The vehicle went away during the wait: nothing to capture.
  if (!HasVehicle()) co_return;
  for (const auto& entry : *entries_) {
    if (!entry->IsAvailable(&context_)) continue;
    try {
      if (std::optional<VEXA_FeatureLabValue> value = entry->CaptureValue(context_))
        (*capturedDefaults)[entry->id] = *value;
    } catch (...) {
      platform::Debug::LogWarning("VEXA_FeatureLab: default capture failed for '" + entry->id +
                                      "': " + FeatureLabErrorText(std::current_exception()),
                                  this);
    }
  }
  *captureRoutine = {};
  detail::GuardedRaise(*this, [this] { OnRebound.Invoke(); });
}

platform::Coroutine VEXA_FeatureLab::ReboundAfterBake() {
  // The vehicles apply a behaviour preset one physics step after the change.
  co_await platform::WaitForFixedUpdate{};
  co_await platform::WaitForFixedUpdate{};
  detail::GuardedRaise(*this, [this] { OnRebound.Invoke(); });
}

platform::Coroutine VEXA_FeatureLab::TickLoop() {
  const platform::WaitForSecondsRealtime tick(0.1f);
  for (;;) {
    co_await tick;
    if (!FeatureLabClockHeld()) detail::GuardedRaise(*this, [this] { OnTick.Invoke(); });
  }
}

void VEXA_FeatureLab::OnVehicleChanged(VEXA_CarController* newVehicle) {
  capturedDefaults->clear();
  if (newVehicle != nullptr) ScheduleCapture();
  // The panel shows the new vehicle (or the empty state) before the capture ends.
  detail::GuardedRaise(*this, [this] { OnRebound.Invoke(); });
}

void VEXA_FeatureLab::OnBehaviorChanged() {
  if (isActiveAndEnabled()) StartCoroutine(ReboundAfterBake());
}

bool VEXA_FeatureLab::RestoreLogged(const VEXA_FeatureLabEntry& entry, const VEXA_FeatureLabValue& value) {
  try {
    entry.RestoreValue(context_, value);
    return true;
  } catch (...) {
    platform::Debug::LogWarning("VEXA_FeatureLab: reset failed for '" + entry.id +
                                    "': " + FeatureLabErrorText(std::current_exception()),
                                this);
    return false;
  }
}

bool VEXA_FeatureLab::ResetEntry(const VEXA_FeatureLabEntry* entry) {
  if (entry == nullptr || !HasVehicle()) return false;
  const auto found = capturedDefaults->find(entry->id);
  if (found == capturedDefaults->end()) return false;
  // A copy: a write binding may change the player vehicle, which empties the map.
  const VEXA_FeatureLabValue value = found->second;
  if (!RestoreLogged(*entry, value)) return false;
  detail::GuardedRaise(*this, [this] { OnRebound.Invoke(); });
  return true;
}

template <class Filter>
int VEXA_FeatureLab::ResetWhere(Filter accepts) {
  if (!HasVehicle()) return 0;
  int restored = 0;
  for (const auto& entry : *entries_) {
    if (!accepts(*entry)) continue;
    const auto found = capturedDefaults->find(entry->id);
    if (found == capturedDefaults->end()) continue;
    // A copy: a write binding may change the player vehicle, which empties the map.
    const VEXA_FeatureLabValue value = found->second;
    if (RestoreLogged(*entry, value)) ++restored;
  }
  if (restored > 0) detail::GuardedRaise(*this, [this] { OnRebound.Invoke(); });
  return restored;
}

int VEXA_FeatureLab::ResetCategory(VEXA_FeatureLabCategory category) {
  return ResetWhere([category](const VEXA_FeatureLabEntry& entry) { return entry.category == category; });
}

int VEXA_FeatureLab::ResetAll() {
  return ResetWhere([](const VEXA_FeatureLabEntry&) { return true; });
}

}  // namespace QuorvaneGames
