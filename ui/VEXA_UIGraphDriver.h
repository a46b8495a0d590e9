#pragma once
// VEXA_UIGraphDriver: feeds a telemetry graph from the player vehicle. Every
// frame it reads each bound channel and pushes the value into its series;
// every physics step it samples the vehicle body's velocity, so the g-force
// channels read the acceleration of the last step (zero while the game is
// paused and right after a change of player vehicle). On request it shows
// the engine's torque curve or the input stage's steering curve as a static
// series. It never writes to the vehicle.

#include <vector>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Rigidbody;
}

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_UIGraph;

class VEXA_UIGraphDriver : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UIGraphDriver, VEXA_UIComponent, "QuorvaneGames.VEXA_UIGraphDriver", 0)

 public:
  enum class DataChannel {
    EngineRPM = 0,            // RPM
    Speed = 1,                // km/h, negative backwards
    ThrottleInput = 2,        // 0..1, applied by the vehicle
    BrakeInput = 3,           // 0..1
    SteerInput = 4,           // -1..1
    ProducedTorque = 5,       // N·m of the engine
    ForwardSlip = 6,          // mean of all wheels
    SidewaysSlip = 7,         // mean of all wheels
    GForce_Longitudinal = 8,  // g along the vehicle's forward axis
    GForce_Lateral = 9,       // g along the vehicle's right axis
  };
  struct ChannelBinding {
    DataChannel channel = DataChannel::EngineRPM;
    int targetSeriesIndex = 0;  // >= 0; an index outside the graph's list pushes nothing
  };

  VEXA_UIGraphDriver() = default;
  VEXA_UIGraphDriver(const VEXA_UIGraphDriver&) = default;

  platform::Ref<VEXA_UIGraph> targetGraph;  // nothing happens while unassigned
  std::vector<ChannelBinding> bindings;

  // The engine's torque curve from its idle to its maximum RPM, 64 points,
  // into the series; needs a player vehicle with an active engine.
  void ShowTorqueCurve(int seriesIndex);
  // The input stage's steering limit from 0 to 200 km/h, 64 points; needs a
  // player vehicle with an active input stage.
  void ShowSteeringCurve(int seriesIndex);

  // The channel's value on the vehicle; 0 for a value outside the table.
  float ReadChannel(VEXA_CarController& vehicle, DataChannel channel);
  // The mean forward (or sideways) slip of the vehicle's wheels; 0 without wheels.
  static float AverageWheelValue(VEXA_CarController& vehicle, bool forward);
  // The last step's acceleration along the vehicle's forward (or right)
  // axis in g; 0 without a body or while the time scale is 0.
  float ComputeGForce(VEXA_CarController& vehicle, bool longitudinal) const;

  // Every physics step: the body's velocity change over the step.
  void FixedUpdate() override;
  // Every frame: each binding's channel pushed into its series.
  void Update() override;

 private:
  VEXA_CarController* PlayerVehicle();
  // Caches the vehicle and its body; the acceleration starts from zero.
  void Adopt(VEXA_CarController* vehicle);

  platform::Transient<platform::Ref<VEXA_CarController>> _cachedVehicle;
  platform::Transient<platform::Ref<platform::Rigidbody>> _cachedRigidbody;
  platform::Transient<platform::Vector3> _previousVelocity;  // m/s
  platform::Transient<platform::Vector3> _acceleration;      // m/s²
};

}  // namespace QuorvaneGames
