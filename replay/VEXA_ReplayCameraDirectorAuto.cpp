// The Auto shot of the replay camera director: a timed cycle of shots whose
// hold lengths follow a fixed pseudo-random sequence, cuts made only to a
// shot that can see the focused vehicle, a trackside view abandoned once its
// sightline stays lost, and crash slow motion: from shortly before each
// recorded impact the replay slows down and the impact camera shows the hit,
// standing in with another shot while it cannot see the vehicle. Everything
// runs on real time clamped by the tick, so it keeps working while the replay
// is paused, slowed or rewinding.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_CinematicCamera.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

using platform::Vector3;

namespace {
// Impacts closer in time than this count as simultaneous.
constexpr float kSameTime = 0.0001f;
}  // namespace

bool VEXA_ReplayCameraDirector::ReplayHeld() const {
  return director_ != nullptr && director_->IsPaused() && !director_->IsRewinding();
}

float VEXA_ReplayCameraDirector::AutoCutSeconds(int index) const {
  // The authored range is at least 0.5 s; a shorter (or broken) value set
  // at run time would cut every frame, so it is held to the range.
  auto hold = [](float v, float fallback) { return std::isfinite(v) ? std::max(v, 0.5f) : fallback; };
  const float min = director_ != nullptr ? hold(director_->autoCutMinSeconds, 3.0f) : 3.0f;
  const float max = std::max(min, director_ != nullptr ? hold(director_->autoCutMaxSeconds, 7.0f) : 7.0f);
  // In 64 bits so a large cut count cannot overflow; a negative index counts as 0.
  const long long hash = (static_cast<long long>(std::max(index, 0)) * AUTO_CUT_HASH) % 1000;
  return min + static_cast<float>(hash) / 1000.0f * (max - min);
}

VEXA_ReplayCameraDirector::ReplayShot VEXA_ReplayCameraDirector::NextAutoShot(ReplayShot from, int skips) const {
  constexpr int n = static_cast<int>(AUTO_CYCLE.size());
  int i0 = -1;
  for (int i = 0; i < n; ++i)
    if (AUTO_CYCLE[static_cast<std::size_t>(i)] == from) i0 = i;
  int left = ((skips % n) + n) % n;
  for (int k = 1; k <= 2 * n; ++k) {
    const ReplayShot shot = AUTO_CYCLE[static_cast<std::size_t>((i0 + k + n) % n)];
    if (!IsShotAvailable(shot)) continue;
    if (left == 0) return shot;
    --left;
  }
  return activeShot_;
}

void VEXA_ReplayCameraDirector::RestartHold() {
  autoHoldElapsed = 0.0f;
  autoHoldDuration = autoNextAttempt = AutoCutSeconds(autoCutIndex);
}

void VEXA_ReplayCameraDirector::AdvanceHold() {
  autoHoldElapsed = 0.0f;
  ++autoCutIndex;
  autoHoldDuration = autoNextAttempt = AutoCutSeconds(autoCutIndex);
}

bool VEXA_ReplayCameraDirector::ShotClearFor(ReplayShot shot) {
  VEXA_CarController* car = FocusCar();
  if (car == nullptr) return false;
  Vector3 target;
  switch (shot) {
    case ReplayShot::TV: {
      const int segment = playback_ != nullptr ? CurrentSegment(focusSlot_, playback_->Frame()) : -1;
      if (segment < 0) return false;
      target = segmentPosition_[static_cast<std::size_t>(segment)];
      break;
    }
    case ReplayShot::Cinematic: {
      const VEXA_CinematicCamera* cinematic = cinematicCamera_.get();
      const platform::GameObject* pivot = cinematic != nullptr ? cinematic->pivot.get() : nullptr;
      if (pivot == nullptr) return false;
      target = pivot->transform().position();
      break;
    }
    case ReplayShot::Chase: target = ChaseEstimate(*car); break;
    default: return true;
  }
  return !Blocked(LookPoint(*car), target, &car->transform());
}

void VEXA_ReplayCameraDirector::TickAuto(float dt) {
  if (director_ == nullptr || playback_ == nullptr) return;
  const float p = TimelineSeconds();
  // Crash slow motion only plays forward at normal speed or faster (a paused
  // replay counts as forward play).
  const bool slowMoAllowed =
      director_->slowMoOnCrashes && !director_->IsRewinding() && director_->PlaybackSpeed() >= 1.0f;

  // 1. A running slow motion: stretched by chained impacts, ended when the
  // playhead leaves it or the replay no longer allows it.
  if (slowMo_) {
    if (slowMoAllowed && p >= slowMoStart - 0.001f) {
      ExtendSlowMo(p);
      if (p < slowMoEnd) {
        UpdateImpactCut(dt);
        return;
      }
    }
    EndSlowMo(true);
  }

  // 2. An impact coming up within the lead time starts one.
  if (slowMoAllowed) {
    const int impact = FindUpcomingImpact(p);
    if (impact >= 0) {
      BeginSlowMo(impact);
      return;
    }
  }

  // 3. A trackside view that has lost its sightline for the debounce time
  // cuts to the next clear shot of the cycle.
  if (activeShot_ == ReplayShot::TV) {
    const int segment = CurrentSegment(focusSlot_, playback_->Frame());
    if (segment < 0) {
      if (!testFaults.autoTvWithoutPlan) tvLostSeconds = AUTO_RETRY_SECONDS;
    } else {
      const bool held = ReplayHeld();
      VEXA_CarController* car = FocusCar();
      const bool blocked =
          !held && car != nullptr &&
          Blocked(LookPoint(*car), segmentPosition_[static_cast<std::size_t>(segment)], &car->transform());
      if (blocked)
        tvLostSeconds += dt;
      else if (!held)
        tvLostSeconds = 0.0f;
    }
    if (tvLostSeconds >= AUTO_RETRY_SECONDS) {
      const ReplayShot next = NextAutoShot(ReplayShot::TV, 0);
      if (next != ReplayShot::TV && ShotClearFor(next)) {
        tvLostSeconds = 0.0f;
        AdvanceHold();
        EnterShot(next);
        return;
      }
    }
  } else {
    tvLostSeconds = 0.0f;
  }

  // 4. The timed cycle; holds do not advance while the replay stands still.
  if (ReplayHeld()) return;
  autoHoldElapsed += dt;
  if (autoHoldElapsed < autoNextAttempt) return;
  int skips = 0;
  if (autoHoldElapsed > autoHoldDuration) {
    const float maxHold = std::max({director_->autoCutMaxSeconds, director_->autoCutMinSeconds, 0.5f});
    const float overrun = (autoHoldElapsed - autoHoldDuration) / maxHold;
    skips = overrun < 1e6f ? static_cast<int>(overrun) : 0;  // taken modulo the cycle anyway
  }
  const ReplayShot next = NextAutoShot(activeShot_, skips);
  if (next == activeShot_) {
    RestartHold();
  } else if (ShotClearFor(next)) {
    AdvanceHold();
    EnterShot(next);
  } else {
    // Tried again a moment later; the growing overrun makes later tries
    // skip one more available shot per maximum hold length.
    autoNextAttempt += AUTO_RETRY_SECONDS;
  }
}

// ---- Crash slow motion ----

int VEXA_ReplayCameraDirector::FindUpcomingImpact(float p) const {
  if (playback_ == nullptr || buffer_ == nullptr) return -1;
  int best = -1;
  float bestTime = 0.0f;
  int bestSlot = -1;
  for (int i = 0; i < playback_->ImpactCount(); ++i) {
    const float t = playback_->ImpactTime(i);
    if (t < p - kSameTime || t > p + SLOW_MO_LEAD_SECONDS || t <= lastTriggeredImpactTime + kSameTime) continue;
    const int eventIndex = playback_->ImpactEventIndex(i);
    if (eventIndex < 0) continue;
    const VEXA_ReplayEvent& event = buffer_->EventAt(eventIndex);
    if (!playback_->IsSlotPresent(event.slot, event.frame)) continue;
    const bool earlier = best < 0 || t < bestTime - kSameTime;
    // Of simultaneous impacts, one on another car wins over one on the
    // focused car, so the slow motion shows the car that was hit.
    const bool tieOnOther = best >= 0 && std::fabs(t - bestTime) <= kSameTime && bestSlot == focusSlot_ &&
                            event.slot != focusSlot_;
    if (earlier || tieOnOther) {
      best = i;
      bestTime = t;
      bestSlot = event.slot;
    }
  }
  return best;
}

void VEXA_ReplayCameraDirector::BeginSlowMo(int impact) {
  if (playback_ == nullptr || buffer_ == nullptr) return;
  const int eventIndex = playback_->ImpactEventIndex(impact);
  if (eventIndex < 0) return;
  const float t = playback_->ImpactTime(impact);
  slowMoRestoreFocus = true;
  slowMo_ = true;
  lastTriggeredImpactTime = t;
  slowMoStart = t - SLOW_MO_LEAD_SECONDS;
  slowMoEnd = t + SLOW_MO_TAIL_SECONDS;
  slowMoPreviousFocus = focusSlot_;
  slowMoPreviousShot = activeShot_;
  SetFocus(buffer_->EventAt(eventIndex).slot);
  impactReady = SetupImpact(impact);
  impactHiddenSeconds = impactRetrySeconds = 0.0f;
  if (impactReady && ImpactSeesCar()) EnterShot(ReplayShot::Impact);
  if (director_ != nullptr) director_->SetCrashSlowMo(true);
}

void VEXA_ReplayCameraDirector::ExtendSlowMo(float p) {
  if (playback_ == nullptr || buffer_ == nullptr) return;
  for (int i = 0; i < playback_->ImpactCount(); ++i) {
    const float t = playback_->ImpactTime(i);
    if (t > p + SLOW_MO_LEAD_SECONDS || t <= lastTriggeredImpactTime + kSameTime) continue;
    const int eventIndex = playback_->ImpactEventIndex(i);
    if (eventIndex < 0) continue;
    const VEXA_ReplayEvent& event = buffer_->EventAt(eventIndex);
    if (!playback_->IsSlotPresent(event.slot, event.frame)) continue;
    lastTriggeredImpactTime = t;
    slowMoEnd = std::max(slowMoEnd, t + SLOW_MO_TAIL_SECONDS);
  }
}

void VEXA_ReplayCameraDirector::UpdateImpactCut(float dt) {
  if (!impactReady) return;
  const bool sees = ImpactSeesCar();
  if (activeShot_ != ReplayShot::Impact) {
    impactRetrySeconds += dt;
    if (impactRetrySeconds >= AUTO_RETRY_SECONDS) {
      impactRetrySeconds = 0.0f;
      if (sees) EnterShot(ReplayShot::Impact);
    }
    return;
  }
  if (sees) {
    impactHiddenSeconds = 0.0f;
    return;
  }
  impactHiddenSeconds += dt;
  if (impactHiddenSeconds >= AUTO_RETRY_SECONDS) {
    impactHiddenSeconds = impactRetrySeconds = 0.0f;
    EnterShot(SlowMoStandIn());
  }
}

VEXA_ReplayCameraDirector::ReplayShot VEXA_ReplayCameraDirector::SlowMoStandIn() const {
  const ReplayShot previous = slowMoPreviousShot;
  if (previous != ReplayShot::Impact && previous != ReplayShot::Auto && IsShotAvailable(previous) &&
      (previous != ReplayShot::TV || HasValidSegmentAtPlayhead()))
    return previous;
  return ReplayShot::Orbit;
}

void VEXA_ReplayCameraDirector::EndSlowMo(bool restore) {
  if (!slowMo_) return;
  slowMo_ = false;
  if (director_ != nullptr) director_->SetCrashSlowMo(false);
  if (restore) {
    const int previous = slowMoPreviousFocus;
    if (slowMoRestoreFocus && previous >= 0 && playback_ != nullptr &&
        playback_->IsSlotPresent(previous, playback_->Frame()))
      SetFocus(previous);
    ReplayShot shot = slowMoPreviousShot;
    if (shot == ReplayShot::Impact || shot == ReplayShot::Auto || !IsShotAvailable(shot))
      shot = NextAutoShot(ReplayShot::Auto, 0);
    RestartHold();
    EnterShot(shot);
  }
  slowMoRestoreFocus = false;
}

}  // namespace QuorvaneGames
