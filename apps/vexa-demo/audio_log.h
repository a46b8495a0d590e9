#pragma once
// Counts the player car's gear changes through a run and prints, at its end,
// how many one-shots its vehicle sound played from the pool (gear changes and
// limiter stutters), so a headless run shows the event sounds were heard.

namespace demo_app {

// Adds the gear-change counter to the scene being built.
void AddAudioLog();
// Prints "vexa-demo: vehicle audio of '<car>': N pooled one-shots, M gear
// changes" for the player's vehicle; nothing without one.
void PrintVehicleAudio();

}  // namespace demo_app
