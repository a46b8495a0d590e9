#pragma once
// The demo city's traffic lanes, made only through the traffic package's
// authoring operations from the city's layout: two closed lanes round the
// grid's outer streets (one each way), and one lane each way along the two
// middle streets from edge to edge. Every lane keeps to the right-hand half
// of its carriageway. A middle lane starts where both ring lanes turn into
// it and ends on the near ring lane, which it joins with a right turn; at the
// centre junction each middle lane can turn right into the crossing one.
// Turns are interconnections at right angles, so a turning car's desired
// speed is half the target speed; the lanes are subdivided so that no two
// neighbouring waypoints lie more than 20 m apart.

namespace platform {
class Transform;
}

namespace QuorvaneGames {
struct LindmoorCity;
}

namespace demo_app {

inline constexpr float kCityTrafficSpeed = 50.0f;     // km/h, every waypoint's target speed
inline constexpr float kCityTrafficSpacing = 20.0f;   // m, the farthest two neighbouring waypoints lie apart
inline constexpr float kCityTrafficRadius = 2.0f;     // m, passing radius

// Builds the lanes under the scene's lane container and returns it.
platform::Transform* BuildCityTrafficLanes(const QuorvaneGames::LindmoorCity& city);

}  // namespace demo_app
