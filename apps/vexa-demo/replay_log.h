#pragma once
// The Drive scene's replay director, and a log line for every 5 s of history
// it has recorded (how many cars and props it records and the impacts kept),
// and one for the first impact recorded.

namespace demo_app {

// Adds the director and its logger to the scene being built.
void AddReplayRecording();

}  // namespace demo_app
