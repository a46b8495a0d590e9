/*
 * Flies the aircraft through a repeating circuit with a state machine that runs once per physics
 * step. FixedUpdate measures the position relative to the runway, resets the targets, lets
 * RunPhase choose new ones and then has Attitude turn them into stick and rudder; DriveRoute takes
 * over the controls while taxiing back. These steps share member state, so their order matters.
 * Phase changes and periodic samples feed a flight log whose file name is reserved in Awake and
 * given up on destruction.
 */
#include "vexa/demo/aircraft/QVG_AircraftAutopilot.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <set>

#include "vexa/demo/aircraft/QVG_AircraftPhysics.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/time_format.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"

namespace QuorvaneGames::Aircraft {

using platform::Mathf;
using platform::Quaternion;
using platform::Vector3;

namespace {

constexpr float kAutopilotGravity = 9.81f;

// The flight-log files that live autopilots have chosen: a second autopilot
// waking in the same second takes the next free name.
std::set<std::string>& AutopilotHeldReports() {
  // Shared by all autopilots in the process and not locked, so waking and destruction must happen
  // on one thread.
  static std::set<std::string> held;
  return held;
}

float AutopilotHorizontalDistance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The nose's angle above the horizon and the bank angle (positive with the
// right wing down), degrees.
float AutopilotPitchAngle(const Quaternion& rotation) {
  // Rounding can push the component slightly past 1, where asin would return NaN; hence the clamp.
  return std::asin(Mathf::Clamp((rotation * Vector3::forward()).y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float AutopilotBankAngle(const Quaternion& rotation) {
  return std::atan2(-(rotation * Vector3::right()).y, (rotation * Vector3::up()).y) * Mathf::Rad2Deg;
}

}  // namespace

QVG_AircraftAutopilot::~QVG_AircraftAutopilot() { ReleaseReportName(); }

float QVG_AircraftAutopilot::SpeedHold(float target, float airspeed) {
  return Mathf::Clamp01((target - airspeed) * 0.1f + 0.48f);
}

QVG_AircraftAutopilot::TaxiCommand QVG_AircraftAutopilot::TaxiHold(float target, float speed) {
  if (target <= 0.0f) return {0.0f, 1.0f};
  return {Mathf::Clamp((target - speed) * 0.12f + 0.025f, 0.0f, 0.3f), Mathf::Clamp01((speed - target - 0.15f) * 0.2f)};
}

// Gives the shorter way round, positive to the right. fmod leaves a value between -360 and 360, so
// one correction is enough: target 10 and current 350 give -340, then 20.
float QVG_AircraftAutopilot::HeadingError(float target, float current) {
  float e = std::fmod(target - current, 360.0f);
  if (e > 180.0f) e -= 360.0f;
  if (e < -180.0f) e += 360.0f;
  return e;
}

// Banks 0.85 degrees per degree of error, so a limit of 30 is reached at an error of about 35
// degrees.
float QVG_AircraftAutopilot::BankTarget(float headingError, float bankLimit) {
  return Mathf::Clamp(0.85f * headingError, -bankLimit, bankLimit);
}

// Takes a point in the aircraft's own axes, x to the right and z ahead. The second argument is the
// squared distance, so near points steer harder and the angle stays within 90 degrees either way.
// A point at x 1, z 5 gives atan(5.22 / 26), about 11 degrees.
float QVG_AircraftAutopilot::PursuitSteer(float x, float z) {
  return std::atan2(5.22f * x, x * x + z * z) * Mathf::Rad2Deg;
}

// Points are in runway terms, not world space: x is the distance along the runway and z the
// distance across it, with c the offset at which the aircraft stands. RunPhase converts them
// afterwards.
void QVG_AircraftAutopilot::BuildTaxiRoute(float progress, float c, std::vector<Vector3>& route) {
  route.clear();
  constexpr float kPi = Mathf::PI;
  // A half turn to the right, off the centreline.
  for (int i = 1; i <= 24; ++i) {
    const float theta = static_cast<float>(i) * kPi / 24.0f;
    route.push_back({progress + 5.5f * std::sin(theta), 0.0f, c + 5.5f * (1.0f - std::cos(theta))});
  }
  // Back along the runway, 11 m to the side.
  for (float along = progress - 4.0f; along > 25.0f; along -= 4.0f) route.push_back({along, 0.0f, c + 11.0f});
  // Added outside the loop so the second turn starts from a fixed place, even when progress is 29
  // or less and the loop adds nothing.
  route.push_back({25.0f, 0.0f, c + 11.0f});
  // A second half turn, back towards the centreline.
  for (int i = 1; i <= 24; ++i) {
    const float theta = static_cast<float>(i) * kPi / 24.0f;
    route.push_back({25.0f - 5.5f * std::sin(theta), 0.0f, c + 5.5f * (1.0f + std::cos(theta))});
  }
  // The turn ends at offset c, and these two points lead from there onto the centreline itself.
  route.push_back({32.0f, 0.0f, 0.0f});
  route.push_back({40.0f, 0.0f, 0.0f});
}

Vector3 QVG_AircraftAutopilot::RunwayPoint(float along, float across, float height) const {
  return runwayStart + forward_ * along + right_ * across + Vector3::up() * height;
}

// Adds three parts: the angle of the wanted flight path, the angle of attack that carries the
// weight, and a correction for the climb rate still missing. Without a body it returns level
// pitch.
float QVG_AircraftAutopilot::PitchForClimbRate(float climbRate) const {
  const QVG_AircraftPhysics* plane = plane_.get();
  const platform::Rigidbody* body = plane != nullptr ? plane->Body() : nullptr;
  if (body == nullptr) return 0.0f;
  const float airspeed = plane->Airspeed();
  const float bank = AutopilotBankAngle(body->rotation()) * Mathf::Deg2Rad;
  // The floor of 225, which is 15 squared, keeps the division below from blowing up at low speed.
  const float q = 0.5f * plane->airDensity * std::fmax(airspeed * airspeed, 225.0f);
  // Lift coefficient needed to carry the weight in a bank. The cosine is held at 0.7 or more so a
  // steep bank can't demand an unbounded value.
  const float needed = body->mass() * kAutopilotGravity / (q * plane->wingArea * std::fmax(std::cos(bank), 0.7f));
  // Inverts a linear lift curve of 0.32 plus 0.65 times flaps plus 5 per radian. A needed
  // coefficient of 0.57 with flaps up gives 0.25 / 5 = 0.05 rad, about 2.9 degrees.
  const float target = std::atan2(climbRate, std::fmax(airspeed, 15.0f)) * Mathf::Rad2Deg +
                       (needed - 0.32f - 0.65f * plane->flaps) / 5.0f * Mathf::Rad2Deg +
                       1.3f * (climbRate - body->velocity().y);
  return Mathf::Clamp(target, -12.0f, 12.0f);
}

// Callers pass a height that already includes runwayStart.y, unlike height_, which is measured
// from the runway start. Being 10 too low asks for a climb rate of 2.2, before the feed-forward.
float QVG_AircraftAutopilot::AltitudeHold(float height, float feedForward) const {
  const float bodyHeight = plane_->Height();
  return PitchForClimbRate(Mathf::Clamp((height - bodyHeight) * 0.22f + feedForward, -4.0f, 4.0f));
}

float QVG_AircraftAutopilot::Heading() const {
  const Vector3 f = plane_->Body()->rotation() * Vector3::forward();
  return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

void QVG_AircraftAutopilot::Awake() {
  QVG_AircraftPhysics* plane = GetComponent<QVG_AircraftPhysics>();
  if (plane == nullptr) plane = gameObject().AddComponent<QVG_AircraftPhysics>();
  plane_ = platform::Ref<QVG_AircraftPhysics>(plane);
  // Heading 0 points along +z and 90 along +x, the same convention as Heading().
  const float h = runwayHeading * Mathf::Deg2Rad;
  forward_ = {std::sin(h), 0.0f, std::cos(h)};
  right_ = Vector3::Cross(Vector3::up(), forward_);
  // The circuit leaves along the centreline, returns 650 to the right of the runway and joins the
  // centreline again behind its start, descending over the last two points.
  circuit_[0] = RunwayPoint(1400.0f, 0.0f, circuitAltitude);
  circuit_[1] = RunwayPoint(1600.0f, 650.0f, circuitAltitude);
  circuit_[2] = RunwayPoint(-1000.0f, 650.0f, circuitAltitude);
  circuit_[3] = RunwayPoint(-1250.0f, 0.0f, 85.0f);
  circuit_[4] = RunwayPoint(-700.0f, 0.0f, 65.0f);
  phase_ = FlightPhase::Waiting;
  record_ = {};
  taxiRoute_.reserve(128);
  samples_.reserve(kMaxSamples);

  // The log's name: the second of waking, with " (2)", " (3)", ... when that
  // file exists or another autopilot holds it.
  holdsReportName_.held = false;
  // A failure in here costs the log and not the flight: it is caught and logged, and WriteReport
  // does nothing while the path is empty.
  try {
    const std::filesystem::path folder = platform::Application::persistentDataPath();
    const std::string base = "AircraftFlight-" + platform::DateTime::UtcNow().ToString("yyyyMMdd-HHmmss");
    for (int n = 1; n <= 9999; ++n) {
      const std::string name = (n == 1 ? base : base + " (" + std::to_string(n) + ")") + ".json";
      const std::string path = (folder / name).string();
      // Both tests are needed, because a name chosen here has no file until the first report is
      // written.
      if (AutopilotHeldReports().count(path) != 0 || platform::Files::FileExists(path)) continue;
      reportPath_ = path;
      AutopilotHeldReports().insert(path);
      holdsReportName_.held = true;
      break;
    }
  } catch (const std::exception& e) {
    platform::Debug::LogWarning(std::string("Aircraft telemetry could not be saved: ") + e.what(),
                                platform::Ref<const platform::Object>(this));
  }
}

// Runs from both OnDestroy and the destructor. The flag makes the second call do nothing;
// otherwise it could erase a name that another autopilot has taken in the meantime.
void QVG_AircraftAutopilot::ReleaseReportName() {
  if (!holdsReportName_.held) return;
  AutopilotHeldReports().erase(reportPath_);
  holdsReportName_.held = false;
}

void QVG_AircraftAutopilot::OnDisable() { WriteReport(); }

void QVG_AircraftAutopilot::OnDestroy() { ReleaseReportName(); }

void QVG_AircraftAutopilot::FixedUpdate() {
  QVG_AircraftPhysics* plane = plane_.get();
  platform::Rigidbody* body = plane != nullptr ? plane->Body() : nullptr;
  if (body == nullptr) return;
  const float dt = platform::Time::fixedDeltaTime();
  elapsed_ += dt;
  phaseTime_ += dt;
  const Vector3 position = body->position();
  const Vector3 offset = position - runwayStart;
  height_ = position.y - runwayStart.y;
  // Signed distances: progress_ is negative before the runway start, and crossTrack_ is positive
  // to the right of the centreline.
  progress_ = Vector3::Dot(offset, forward_);
  crossTrack_ = Vector3::Dot(offset, right_);
  record_.maxHeight = std::fmax(record_.maxHeight, height_);

  // Defaults for a phase that sets nothing else. The throttle is not among them, so it keeps its
  // last value unless something below writes it.
  plane->brakes = 0.0f;
  plane->flaps = 0.25f;
  headingTarget_ = runwayHeading;
  pitchTarget_ = 0.0f;
  bankLimit_ = 30.0f;

  RunPhase();

  const Vector3 velocity = body->velocity();
  // Overrides the phase when the angle of attack gets high in the air: full throttle, and a nose
  // no more than 9 degrees above the flight path. On a path of -5 degrees the pitch target is
  // capped at 4.
  if (!plane->Grounded() && plane->AngleOfAttack() > 13.0f) {
    plane->throttle = 1.0f;
    const float horizontal = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    const float flightPath = std::atan2(velocity.y, horizontal) * Mathf::Rad2Deg;
    pitchTarget_ = std::fmin(pitchTarget_, flightPath + 9.0f);
  }
  Attitude(pitchTarget_, headingTarget_, bankLimit_);
  // Has to follow Attitude, whose stick and rudder values DriveRoute overwrites. Lining up keeps
  // Attitude's yaw for steering and drops the other two.
  if (phase_ == FlightPhase::TaxiBack) {
    DriveRoute();
  } else if (phase_ == FlightPhase::LineUp) {
    plane->pitch = 0.0f;
    plane->roll = 0.0f;
  }
  // Stored after RunPhase so that the next step's touchdown test reads the sink rate from before
  // contact.
  lastVerticalSpeed_ = body->velocity().y;
  TakeSample();
}

void QVG_AircraftAutopilot::RunPhase() {
  QVG_AircraftPhysics& plane = *plane_;
  const platform::Rigidbody& body = *plane.Body();
  const float airspeed = plane.Airspeed();
  const bool grounded = plane.Grounded();
  const float h = height_;
  const float p = progress_;
  const float ct = crossTrack_;
  const Vector3 velocity = body.velocity();
  const float horizontal = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
  const float speed = velocity.magnitude();

  switch (phase_) {
    case FlightPhase::Waiting:
      plane.throttle = 0.0f;
      plane.brakes = 1.0f;
      if (phaseTime_ >= departureDelay) ChangePhase(FlightPhase::Takeoff);
      break;
    case FlightPhase::Takeoff:
      plane.throttle = 1.0f;
      plane.flaps = 0.5f;
      pitchTarget_ = airspeed > 22.0f ? 8.0f : 0.0f;
      // Steers back to the centreline: being to the right of it lowers the heading, by 1.5 degrees
      // per unit and at most 8.
      headingTarget_ = runwayHeading - Mathf::Clamp(1.5f * ct, -8.0f, 8.0f);
      // The flag makes one departure count once; it is cleared in LineUp, before the next takeoff.
      if (!liftedOff_ && h > 1.5f && !grounded) {
        liftedOff_ = true;
        record_.takeoffDistance = p;
        ++record_.departures;
      }
      if (h > 12.0f) ChangePhase(FlightPhase::Climb);
      break;
    case FlightPhase::Climb:
    case FlightPhase::GoAround:
      plane.throttle = 1.0f;
      // Gives up climb angle for speed: 6 degrees at an airspeed of 30, but 1.5 at 20.
      pitchTarget_ = Mathf::Clamp((airspeed - 30.0f) * 0.45f + 6.0f, 1.0f, 11.0f);
      if (h > circuitAltitude - 8.0f) {
        // Needed after a go-around, where waypoint_ still stands at the last point and the circuit
        // would be cut short.
        waypoint_ = 0;
        ChangePhase(FlightPhase::Circuit);
      }
      break;
    case FlightPhase::Circuit: {
      plane.flaps = 0.0f;
      const Vector3 target = circuit_[waypoint_];
      const Vector3 position = body.position();
      headingTarget_ = std::atan2(target.x - position.x, target.z - position.z) * Mathf::Rad2Deg;
      pitchTarget_ = AltitudeHold(target.y, 0.0f);
      plane.throttle = SpeedHold(34.0f, airspeed);
      const bool last = waypoint_ == 4;
      if (AutopilotHorizontalDistance(target, position) < (last ? 100.0f : 145.0f)) {
        if (last) {
          ChangePhase(FlightPhase::Approach);
        } else {
          ++waypoint_;
        }
      }
      break;
    }
    case FlightPhase::Approach: {
      plane.flaps = 1.0f;
      bankLimit_ = 15.0f;
      headingTarget_ = runwayHeading - Mathf::Clamp(0.35f * ct, -18.0f, 18.0f);
      // The wanted height falls by 0.085 per unit of distance and levels off at 2. At progress
      // -700 it is 735 * 0.085, about 62.5, close to the last circuit point's 65. The feed-forward
      // equals that slope times the held speed of 26.
      pitchTarget_ = AltitudeHold(runwayStart.y + std::fmax((35.0f - p) * 0.085f, 2.0f), -2.21f);
      plane.throttle = SpeedHold(26.0f, airspeed);
      FlightPhase next = phase_;
      if (h < 5.0f && p > -100.0f) next = FlightPhase::Flare;
      // Tested after the flare so that it wins when both apply, and a single ChangePhase follows,
      // with one report.
      if (p > -80.0f && (std::fabs(ct) > 9.0f || h > 18.0f)) next = FlightPhase::GoAround;
      if (next != phase_) ChangePhase(next);
      break;
    }
    case FlightPhase::Flare:
      plane.flaps = 1.0f;
      bankLimit_ = 8.0f;
      headingTarget_ = runwayHeading - Mathf::Clamp(0.55f * ct, -8.0f, 8.0f);
      pitchTarget_ = PitchForClimbRate(h < 1.5f ? -0.55f : -0.9f);
      plane.throttle = Mathf::Clamp01((24.0f - airspeed) * 0.16f);
      if (grounded && !touchedDown_) {
        touchedDown_ = true;
        // Uses the previous step's value because contact may already have changed the current
        // velocity.
        record_.touchdownVerticalSpeed = lastVerticalSpeed_;
        record_.touchdownAirspeed = airspeed;
        ++record_.landings;
        ChangePhase(FlightPhase::Rollout);
      } else if (p > runwayLength - 70.0f && !grounded) {
        ChangePhase(FlightPhase::GoAround);
      }
      break;
    case FlightPhase::Rollout:
      plane.throttle = 0.0f;
      plane.flaps = 0.0f;
      plane.brakes = 1.0f;
      headingTarget_ = runwayHeading - Mathf::Clamp(ct, -7.0f, 7.0f);
      if (airspeed < 0.6f && grounded) {
        record_.stopDistance = p;
        ChangePhase(FlightPhase::Parked);
      }
      break;
    case FlightPhase::Parked:
      plane.throttle = 0.0f;
      plane.brakes = 1.0f;
      plane.flaps = 0.0f;
      if (repeatFlights && phaseTime_ >= turnaroundDelay && grounded && speed < 0.6f) {
        BuildTaxiRoute(p, ct, taxiRoute_);
        // Converts the route in place from runway terms to world positions, which DriveRoute
        // expects.
        for (Vector3& point : taxiRoute_) point = RunwayPoint(point.x, point.z, 0.0f);
        taxiWaypoint_ = 0;
        ChangePhase(FlightPhase::TaxiBack);
      }
      break;
    case FlightPhase::TaxiBack:
      // Throttle, brakes and steering for this phase are set later in the step by DriveRoute.
      plane.flaps = 0.0f;
      break;
    case FlightPhase::LineUp: {
      plane.flaps = 0.0f;
      headingTarget_ = runwayHeading - Mathf::Clamp(3.0f * ct, -12.0f, 12.0f);
      const float e = HeadingError(runwayHeading, Heading());
      const bool aligned = std::fabs(e) < 3.0f;
      const bool centred = std::fabs(ct) < 0.7f;
      // Creeps at 1.5 until straight and centred; the target of 0 then means full brakes, and the
      // phase ends once the aircraft has nearly stopped.
      const TaxiCommand taxi = TaxiHold(aligned && centred ? 0.0f : 1.5f, horizontal);
      plane.throttle = taxi.throttle;
      plane.brakes = taxi.brakes;
      if (aligned && centred && speed < 0.3f && grounded) {
        liftedOff_ = false;
        touchedDown_ = false;
        waypoint_ = 0;
        ++record_.turnarounds;
        ChangePhase(FlightPhase::Waiting);
      }
      break;
    }
  }
}

// Takes effect within the same step: Attitude already sees the new phase, but with the targets the
// old one set.
void QVG_AircraftAutopilot::ChangePhase(FlightPhase next) {
  phase_ = next;
  phaseTime_ = 0.0f;
  WriteReport();
}

void QVG_AircraftAutopilot::Attitude(float pitchTarget, float headingTarget, float bankLimit) {
  QVG_AircraftPhysics& plane = *plane_;
  if (phase_ == FlightPhase::Waiting || phase_ == FlightPhase::Parked) {
    plane.pitch = plane.roll = plane.yaw = 0.0f;
    return;
  }
  const platform::Rigidbody& body = *plane.Body();
  const Quaternion rotation = body.rotation();
  const Quaternion toLocal = Quaternion::Inverse(rotation);
  const float e = HeadingError(headingTarget, Heading());
  const float bankTarget = BankTarget(e, bankLimit);
  const Vector3 w = toLocal * body.angularVelocity();
  const float pitchAngle = AutopilotPitchAngle(rotation);
  const float bankAngle = AutopilotBankAngle(rotation);
  // Positive w.x lowers the nose and positive w.z lifts the right wing, so adding these rates
  // opposes the motion and damps it.
  plane.pitch = Mathf::Clamp(0.75f * w.x + 0.12f * (pitchTarget - pitchAngle), -1.0f, 1.0f);
  plane.roll = Mathf::Clamp(0.7f * w.z + 0.08f * (bankTarget - bankAngle), -1.0f, 1.0f);
  if (plane.Grounded()) {
    // On the ground the heading is held with yaw, which reaches full deflection at an error of 10
    // degrees.
    plane.yaw = Mathf::Clamp(0.1f * e, -1.0f, 1.0f);
  } else {
    const float sideways = (toLocal * body.velocity()).x;
    // Yaw rate of a coordinated turn, g * tan(bank) / speed. At 30 degrees and 34 m/s it is about
    // 0.17 rad/s.
    const float turnRate = std::tan(bankAngle * Mathf::Deg2Rad) * kAutopilotGravity / std::fmax(plane.Airspeed(), 15.0f);
    plane.yaw = Mathf::Clamp(0.08f * sideways + 2.4f * (turnRate - w.y), -1.0f, 1.0f);
  }
}

void QVG_AircraftAutopilot::DriveRoute() {
  QVG_AircraftPhysics& plane = *plane_;
  plane.pitch = plane.roll = plane.flaps = 0.0f;
  // The empty test also protects the indexing below, where last would otherwise be -1.
  if (!plane.Grounded() || taxiRoute_.empty()) {
    plane.throttle = 0.0f;
    plane.brakes = 1.0f;
    plane.yaw = 0.0f;
    return;
  }
  const platform::Rigidbody& body = *plane.Body();
  const Quaternion rotation = body.rotation();
  const Vector3 reference = body.position() - (rotation * Vector3::forward()) * 0.35f;
  const int last = static_cast<int>(taxiRoute_.size()) - 1;
  // Several points can be passed in one step, as those on the turns lie about 0.72 apart. Stopping
  // at the last one keeps the index valid.
  while (taxiWaypoint_ < last &&
         AutopilotHorizontalDistance(taxiRoute_[static_cast<std::size_t>(taxiWaypoint_)], reference) < 3.0f)
    ++taxiWaypoint_;
  const Vector3 local = Quaternion::Inverse(rotation) * (taxiRoute_[static_cast<std::size_t>(taxiWaypoint_)] - reference);
  const float steer = PursuitSteer(local.x, local.z);
  // The divisor shrinks from 28 at rest to 7 at an airspeed of 25 or more, so the same steering
  // angle gives more yaw at speed. An angle of 14 at rest gives 0.5.
  plane.yaw = Mathf::Clamp(steer / (28.0f - 21.0f * Mathf::Clamp01(plane.Airspeed() / 25.0f)), -1.0f, 1.0f);
  const Vector3 velocity = body.velocity();
  const TaxiCommand taxi = TaxiHold(taxiSpeed, std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z));
  plane.throttle = taxi.throttle;
  plane.brakes = taxi.brakes;
  // Looser limits than those LineUp ends on, which leaves the final alignment to that phase.
  if (taxiWaypoint_ == last && progress_ > 30.0f && std::fabs(crossTrack_) < 1.2f &&
      std::fabs(HeadingError(runwayHeading, Heading())) < 8.0f)
    ChangePhase(FlightPhase::LineUp);
}

void QVG_AircraftAutopilot::TakeSample() {
  // Once kMaxSamples is reached the log keeps its earliest samples and takes no more.
  if (elapsed_ < sampleTime_ || phase_ == FlightPhase::Parked || samples_.size() >= kMaxSamples) return;
  const QVG_AircraftPhysics& plane = *plane_;
  const platform::Rigidbody& body = *plane.Body();
  const Quaternion rotation = body.rotation();
  QVG_FlightSample s;
  s.time = elapsed_;
  s.speed = plane.Airspeed();
  s.height = height_;
  s.verticalSpeed = body.velocity().y;
  s.alpha = plane.AngleOfAttack();
  s.lift = plane.LiftNewtons();
  s.progress = progress_;
  s.crossTrack = crossTrack_;
  s.throttle = plane.throttle;
  s.pitch = AutopilotPitchAngle(rotation);
  s.bank = AutopilotBankAngle(rotation);
  s.phase = phase_;
  s.grounded = plane.Grounded();
  samples_.push_back(s);
  // Counted from now, not from the last due time, so samples are at least a second apart and no
  // backlog builds up while parked.
  sampleTime_ = elapsed_ + 1.0f;
  if (samples_.size() % 10 == 0) WriteReport();
}

// Rewrites the whole file each time, and reportWrites_ counts attempts, failed ones included.
void QVG_AircraftAutopilot::WriteReport() {
  if (!recordTelemetry || reportPath_.empty()) return;
  ++reportWrites_;
  std::string error;
  try {
    QVG_FlightRecord record = record_;
    record.phase = phase_;
    const std::filesystem::path path(reportPath_);
    const platform::FileStatus folder = platform::Files::CreateDirectory(path.parent_path());
    // When the folder can't be created its status is carried over, so the warning gives that
    // cause.
    const platform::FileStatus written =
        folder.ok() ? platform::Files::WriteAllText(path, QVG_FlightLogText(record, samples_)) : folder;
    if (!written.ok()) error = written.message;
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!error.empty())
    platform::Debug::LogWarning("Aircraft telemetry could not be saved: " + error,
                                platform::Ref<const platform::Object>(this));
}

}  // namespace QuorvaneGames::Aircraft
