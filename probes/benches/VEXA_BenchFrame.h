#pragma once
// The steps every bench takes the same way, as plain functions: each bench
// keeps its own members (selectedVehicleIndex, vehicle, spawnPoint,
// testRunning, testStatus, freeDriveMode, its routine, samples, results,
// resultsScroll, styles) and calls these with them.
//
// - the spawn point: the scene object "VEXA_SpawnPoint", read when the bench wakes;
// - spawning: the demo-vehicle registry's entry at the (clamped) selection,
//   `lift` metres above the spawn point (world up without one), replacing
//   the scene manager's player vehicle, registered as player, controllable,
//   engine running;
// - reset: back to the spawn pose, velocities zero, input override ended;
// - inputs: one input record per bench, made on its first override and
//   rewritten in place by every later one; release ends the override;
// - the picker: "<" and ">" step the selection with wrap-around;
// - stopping: the disable hook ends the running test and gives the input
//   override back, so a bench switched off or destroyed mid-test leaves the
//   vehicle to its driver;
// - the results list: "[PASS]"/"[FAIL]" in a 50-unit column, the heading,
//   the detail under it after four spaces, in a kept scroll view.
// A bench's spawned vehicle stays in the scene after a test and after the
// bench is gone.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/imgui/panel.h"

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_Inputs;
class VEXA_Stability;
class VEXA_WheelCollider;

// Position and rotation of the scene's "VEXA_SpawnPoint", when there is one.
struct VEXA_BenchSpawnPoint {
  bool found = false;
  platform::Vector3 position;                                 // m, world
  platform::Quaternion rotation = platform::Quaternion::identity();
};

// The text styles of a bench panel, built once on its first draw.
struct VEXA_BenchStyles {
  bool built = false;
  platform::PanelStyle title, header, pass, fail, active, label, box, small;
};

// Font sizes of a bench's text styles; 0 keeps the skin's label size.
struct VEXA_BenchStyleSizes {
  int title = 16, header = 13, pass = 0, fail = 0, active = 0, label = 11, small = 10;
};

namespace VEXA_BenchFrame {

inline constexpr const char* SpawnPointName = "VEXA_SpawnPoint";
inline constexpr float SpawnLift = 0.5f;  // m above the spawn point a vehicle is put

// The scene object "VEXA_SpawnPoint"'s pose, or not found.
VEXA_BenchSpawnPoint FindSpawnPoint();

// The number of entries in the demo-vehicle registry (0 without one).
int VehicleCount();
// The registry's template at `index`, or nullptr (out of range or empty entry).
const VEXA_CarController* VehicleTemplate(int index);
// The display name of the entry at `index`, "---" when the entry is empty.
std::string VehicleName(int index);

// Spawns the selected template (see above); clamps `selectedVehicleIndex`
// into the registry and stores it. Nothing without a registry or entries.
VEXA_CarController* SpawnVehicle(int& selectedVehicleIndex, const VEXA_BenchSpawnPoint& spawnPoint,
                                 float lift = SpawnLift);
// Back to the spawn pose `lift` above the spawn point with zero velocities,
// the input override ended.
void ResetVehicle(VEXA_CarController* vehicle, const VEXA_BenchSpawnPoint& spawnPoint, float lift = SpawnLift);
// Writes the four values (every other axis 0) into the bench's `record`,
// made on the first call, and hands it to the vehicle's input stage: an
// override per physics step allocates nothing after the first.
void OverrideInputs(VEXA_CarController* vehicle, std::shared_ptr<VEXA_Inputs>& record, float throttle, float brake,
                    float steer, float handbrake);
void ReleaseInputs(VEXA_CarController* vehicle);

// The angle in degrees from `forward` to `velocity` about world up, positive
// when the velocity points to the right of the heading (up · (forward ×
// velocity) ≥ 0): arc cosine of the normalised dot product (0 when the
// product of the two lengths is below 1e-15); 0 when the squared speed is
// 0.1 m²/s² or less.
float SlipAngleDegrees(const platform::Vector3& forward, const platform::Vector3& velocity);

// The wheels FL, FR, RL, RR: the left and right wheel of the stability
// module's front axle, then of its rear axle (nullptr where missing, all
// four without a module).
std::array<VEXA_WheelCollider*, 4> StabilityWheels(const VEXA_Stability* stability);

// The bench styles on the skin's label and box styles: title orange, header
// white, pass green, fail red, active yellow (all four bold), label light
// and small grey, at the given sizes; marks them built.
void BuildStyles(VEXA_BenchStyles& styles, const VEXA_BenchStyleSizes& sizes = {});

// The selection after stepping `delta` (-1 or +1) with wrap-around.
int StepSelection(int index, int count, int delta);

// The disable hook: stops the bench's routines, clears `testRunning` and the
// routine handle and ends the vehicle's input override.
void StopTest(platform::Behaviour& bench, bool& testRunning, platform::CoroutineHandle& routine,
              VEXA_CarController* vehicle);

// The vehicle picker: "<", the selected name (header style), ">"; the steps
// are ignored while a test runs. "Spawn Vehicle" (30 high, disabled while a
// test runs) answers true when pressed.
bool DrawVehiclePicker(int& selectedVehicleIndex, bool testRunning, const VEXA_BenchStyles& styles);
// The picker's two parts, for a bench that draws a line between them:
// "Vehicle" and the "<" name ">" row (nothing without registry entries),
// and the "Spawn Vehicle" button `height` high, disabled while a test runs.
void DrawVehicleRow(int& selectedVehicleIndex, bool testRunning, const VEXA_BenchStyles& styles);
bool DrawSpawnButton(bool testRunning, float height);

// One results row: "[PASS]"/"[FAIL]" (pass or fail style) in a 50-unit
// column and the heading, then the detail after four spaces in the small
// style and `spaceAfter` units of space.
void DrawResultRow(bool passed, std::string_view heading, std::string_view detail, const VEXA_BenchStyles& styles,
                   float spaceAfter);

// The results area's frame around the rows: the title "Test Results", and
// with no rows `emptyText`; BeginResults answers whether rows follow (then
// EndResults closes their scroll view).
bool BeginResults(bool hasRows, std::string_view emptyText, platform::Vector2& resultsScroll,
                  const VEXA_BenchStyles& styles);
void EndResults();

}  // namespace VEXA_BenchFrame

}  // namespace QuorvaneGames
