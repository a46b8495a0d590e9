#pragma once
// The Drive scene's replay director, and a log line for every 5 s of history
// it has recorded (how many cars and props it records and the impacts kept),
// and one for the first impact recorded.

#include <vector>

namespace demo_app {

// Adds the director and its logger to the scene being built. The director
// opens a replay at the window's start and plays it (no panel yet); the
// logger also logs each replay start and stop.
void AddReplayRecording();

// Scripted presses of the replay input, at these seconds of unscaled time.
void SetScriptedReplayPresses(std::vector<float> seconds);

}  // namespace demo_app
