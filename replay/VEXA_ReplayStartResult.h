#pragma once
// VEXA_ReplayStartResult: the outcome of a replay start; the reason text of a
// refusal is in the director's LastStartMessage.

namespace QuorvaneGames {

enum class VEXA_ReplayStartResult {
  Started = 0,
  NoDirector = 1,
  Multiplayer = 2,
  BufferTooShort = 3,
  AlreadyActive = 4,
  PhotoModeActive = 5,
  LegacyRecorderBusy = 6,
  Failed = 7,
};

}  // namespace QuorvaneGames
