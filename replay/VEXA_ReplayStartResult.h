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

// The enumeration name of a result ("NoDirector").
constexpr const char* VEXA_ReplayStartResultName(VEXA_ReplayStartResult result) {
  switch (result) {
    case VEXA_ReplayStartResult::Started: return "Started";
    case VEXA_ReplayStartResult::NoDirector: return "NoDirector";
    case VEXA_ReplayStartResult::Multiplayer: return "Multiplayer";
    case VEXA_ReplayStartResult::BufferTooShort: return "BufferTooShort";
    case VEXA_ReplayStartResult::AlreadyActive: return "AlreadyActive";
    case VEXA_ReplayStartResult::PhotoModeActive: return "PhotoModeActive";
    case VEXA_ReplayStartResult::LegacyRecorderBusy: return "LegacyRecorderBusy";
    case VEXA_ReplayStartResult::Failed: return "Failed";
  }
  return "Failed";
}

}  // namespace QuorvaneGames
