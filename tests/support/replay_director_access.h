#pragma once
// The replay director's test access: tests stand in for a playing replay and
// step the director's phases without the rest of the physics step.

#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {
struct ReplayDirectorTestAccess {
  static void EarlyPhase(VEXA_ReplayDirector& d) { d.FixedUpdate(); }
  static void LatePhase(VEXA_ReplayDirector& d) { d.LatePhaseStep(); }
  static void SetActive(bool active) { VEXA_ReplayDirector::isActive_ = active; }
  // Stands in for a started replay: the director's phases drive the playback.
  static void SetReplaying(VEXA_ReplayDirector& d, bool replaying) {
    d.state_ = replaying ? VEXA_ReplayDirector::ReplayState::Replaying : VEXA_ReplayDirector::ReplayState::Recording;
    VEXA_ReplayDirector::isActive_ = replaying;
    if (!replaying) d.paused_ = d.rewinding = false;
  }
  static void SetPaused(VEXA_ReplayDirector& d, bool paused) { d.paused_ = paused; }
  static void SetRewinding(VEXA_ReplayDirector& d, bool rewinding) { d.rewinding = rewinding; }
  // Stands in for `used` resumes since the budget was last reset.
  static void SetResumesUsed(VEXA_ReplayDirector& d, int used) { d.resumesUsed_ = used; }
};
}  // namespace QuorvaneGames
