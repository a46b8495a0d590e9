#pragma once
// The traffic scenes' demo panel, built in code on a canvas of its own: the
// intensity, radius and time-scale sliders, the two behind-camera toggles and
// the optimisation toggle, the stress, reset and change-camera buttons, the
// vehicle counter and the followed car's pedal sliders, all driving the
// traffic package's MVT_Demo; and the chase camera MVT_DemoCamera, which
// becomes the main camera (the player's camera stands down), so the spawner
// rides along with the followed traffic car.

namespace QuorvaneGames {
class MVT_Demo;
}

namespace demo_app {

QuorvaneGames::MVT_Demo* AddCityTrafficPanel();

}  // namespace demo_app
