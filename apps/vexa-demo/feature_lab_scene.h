#pragma once
// "FeatureLab": the Drive area with the parked trailer, the player camera, the
// crash camera and the replay director, and the feature lab over it: a
// screen-space canvas laid out for 1920 x 1080 whose object "VEXA_FeatureLab"
// carries the host and its panel (open from the start), and the vehicle bar
// with the demo car and its sport variant. The scene holds no car when it
// starts: the bar spawns the first at the spawn point, which then becomes the
// host's spawn anchor. The scene logs what the panel shows and each car the
// bar puts in.

#include "apps/vexa-demo/demo_content.h"

namespace demo_app {

inline constexpr const char* kFeatureLabScene = "FeatureLab";
// The sport variant of the demo car: lighter, with more torque, in blue.
inline constexpr const char* kFeatureLabSportCar = "VEXA_DemoCarSport";

// Registers the bar's two cars: the Drive scene's demo car and its sport
// variant, each with a soft body for the lab's damage page.
void RegisterFeatureLabCars(DemoContent& content);

void BuildFeatureLabScene(DemoContent& content);

// Registers the scene under its name; `content` must outlive every load.
void RegisterFeatureLabScene(DemoContent& content);

}  // namespace demo_app
