#pragma once
// The Drive scene's replay direction, logged: one line per change of the
// shot on screen ("Replay shot: TV"), one when the crash slow motion starts
// or ends, and scripted shot requests and seeks for headless runs.

#include <string>
#include <vector>

namespace QuorvaneGames {
class VEXA_ReplayDirector;
}

namespace demo_app {

// A shot (by its name, "TV", "Chase", ...) to select through the director at
// a time of unscaled seconds, while a replay plays.
struct ScriptedShot {
  std::string name;
  float seconds = 0.0f;
};

// Parses "NAME@SECONDS"; false for an unknown shot name or a bad time.
bool ParseScriptedShot(const std::string& text, ScriptedShot& shot);
void SetScriptedReplayShots(std::vector<ScriptedShot> shots);

// A seek of the playing replay to `timeline` seconds from its window start,
// made at a time of unscaled seconds.
struct ScriptedSeek {
  float timeline = 0.0f;
  float seconds = 0.0f;
};

// Parses "TIMELINE@SECONDS"; false unless both are numbers >= 0.
bool ParseScriptedSeek(const std::string& text, ScriptedSeek& seek);
void SetScriptedReplaySeeks(std::vector<ScriptedSeek> seeks);

// Adds the shot logger for the director to the scene being built.
void AddReplayShotLog(QuorvaneGames::VEXA_ReplayDirector& director);

}  // namespace demo_app
