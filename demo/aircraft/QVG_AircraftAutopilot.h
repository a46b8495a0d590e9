#pragma once
// QVG_AircraftAutopilot: flies the demo aircraft without a pilot. It waits,
// takes off from its runway, climbs, flies a right-hand circuit of five
// waypoints, approaches, flares, lands and brakes to a stop; when repeating
// it turns around, taxis back along the runway's side to its start and lines
// up for the next departure. It runs every physics step before the flight
// model and writes the flight model's six commands, measures the flight and
// keeps a JSON flight log in the application's data folder.

#include <string>
#include <vector>

#include "vexa/demo/aircraft/QVG_AircraftFlightLog.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames::Aircraft {

class QVG_AircraftPhysics;

class QVG_AircraftAutopilot : public platform::Behaviour {
  PLATFORM_TYPE(QVG_AircraftAutopilot, platform::Behaviour, "QuorvaneGames.Aircraft.QVG_AircraftAutopilot", -100)

 public:
  using FlightPhase = QVG_FlightPhase;

  QVG_AircraftAutopilot() = default;
  QVG_AircraftAutopilot(const QVG_AircraftAutopilot&) = default;
  ~QVG_AircraftAutopilot() override;

  platform::Vector3 runwayStart{-80.0f, 0.0f, -300.0f};  // world, at surface level
  float runwayHeading = 90.0f;    // degrees clockwise from world +Z
  float runwayLength = 250.0f;    // m
  float circuitAltitude = 100.0f; // m above the runway
  float departureDelay = 5.0f;    // s of waiting before each departure
  bool repeatFlights = true;      // taxi back and take off again after landing
  float turnaroundDelay = 12.0f;  // s stopped before taxiing back, >= 0
  float taxiSpeed = 3.0f;         // m/s, 1..4
  bool recordTelemetry = true;    // write the flight log

  FlightPhase Phase() const { return phase_; }
  int CompletedLandings() const { return record_.landings; }
  int CompletedDepartures() const { return record_.departures; }
  int CompletedTurnarounds() const { return record_.turnarounds; }
  float TouchdownVerticalSpeed() const { return record_.touchdownVerticalSpeed; }
  float TouchdownAirspeed() const { return record_.touchdownAirspeed; }
  float TakeoffDistance() const { return record_.takeoffDistance; }
  float StopDistance() const { return record_.stopDistance; }
  float RunwayProgress() const { return progress_; }
  float CrossTrack() const { return crossTrack_; }
  const std::string& ReportPath() const { return reportPath_; }
  const std::vector<QVG_FlightSample>& Samples() const { return samples_; }
  const std::vector<platform::Vector3>& TaxiRoute() const { return taxiRoute_; }
  int TaxiWaypoint() const { return taxiWaypoint_; }
  int CircuitWaypoint() const { return waypoint_; }
  // Whole-file writes of the flight log attempted so far.
  int ReportWrites() const { return reportWrites_; }

  static constexpr int kMaxSamples = 1800;

  // Building blocks (angles in degrees, speeds in m/s).
  // Throttle that holds `target` airspeed.
  static float SpeedHold(float target, float airspeed);
  struct TaxiCommand {
    float throttle = 0.0f;
    float brakes = 0.0f;
  };
  // Throttle and brakes that hold `target` ground speed at horizontal speed `speed`.
  static TaxiCommand TaxiHold(float target, float speed);
  // (target - current) wrapped into -180..180.
  static float HeadingError(float target, float current);
  static float BankTarget(float headingError, float bankLimit);
  // The pure-pursuit steering angle to a point (x right, z ahead) of the reference.
  static float PursuitSteer(float x, float z);
  // The taxi route from runway progress `progress` at cross-track `crossTrack`,
  // as runway points (along, across) in x and z.
  static void BuildTaxiRoute(float progress, float crossTrack, std::vector<platform::Vector3>& route);
  // The world point (along, across, height) of the runway.
  platform::Vector3 RunwayPoint(float along, float across, float height) const;
  // The pitch target that gives climb rate `climbRate` (m/s) in the flight
  // model's present state.
  float PitchForClimbRate(float climbRate) const;

  // The physics step (public so that a test can drive one on its own).
  void FixedUpdate() override;

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void RunPhase();
  void ChangePhase(FlightPhase next);
  void Attitude(float pitchTarget, float headingTarget, float bankLimit);
  void DriveRoute();
  float AltitudeHold(float height, float feedForward) const;
  float Heading() const;
  void TakeSample();
  void WriteReport();
  void ReleaseReportName();

  platform::Ref<QVG_AircraftPhysics> plane_;
  platform::Vector3 forward_, right_;
  platform::Vector3 circuit_[5];
  int waypoint_ = 0;
  FlightPhase phase_ = FlightPhase::Waiting;
  QVG_FlightRecord record_;
  float elapsed_ = 0.0f, phaseTime_ = 0.0f, sampleTime_ = 0.0f;
  float height_ = 0.0f, progress_ = 0.0f, crossTrack_ = 0.0f;
  bool liftedOff_ = false, touchedDown_ = false;
  float lastVerticalSpeed_ = 0.0f;
  float pitchTarget_ = 0.0f, headingTarget_ = 0.0f, bankLimit_ = 30.0f;
  std::vector<platform::Vector3> taxiRoute_;
  int taxiWaypoint_ = 0;
  std::vector<QVG_FlightSample> samples_;
  std::string reportPath_;
  // Whether this autopilot holds reportPath_ among the names in use; a copy
  // holds nothing until it wakes and chooses its own.
  struct HeldName {
    bool held = false;
    HeldName() = default;
    HeldName(const HeldName&) {}
    HeldName& operator=(const HeldName&) { return *this; }
  };
  HeldName holdsReportName_;
  int reportWrites_ = 0;
};

}  // namespace QuorvaneGames::Aircraft
