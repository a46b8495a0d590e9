#pragma once
// The AI car's obstacle avoidance in the Drive scene: the layer of what it
// avoids, a crate parked on its loop, and a log line the first time the
// avoidance steers and the first time it brakes for the crate.

namespace platform {
class GameObject;
}  // namespace platform

namespace QuorvaneGames {
class VEXA_CarController;
}  // namespace QuorvaneGames

namespace demo_app {

struct DemoContent;

// The layer "VEXA_Obstacle", named in the first free slot when it has none;
// -1 when every slot is taken.
int AIObstacleLayer();
// Points the avoidance of an AI car template at the obstacle layer and lets
// it look 30 m ahead, enough to steer round the crate at the loop's speeds.
void SetUpAIAvoidance(platform::GameObject& root);
// Parks a crate on the obstacle layer on the loop's first leg, slightly right
// of the line, and logs the car's first avoidance steer and brake.
void ParkAICrate(DemoContent& content, QuorvaneGames::VEXA_CarController& car);

}  // namespace demo_app
