#pragma once
// The aircraft's flight log: the phases of a flight, one sample of the flight
// and the log's JSON text (one indented object, keys in a fixed order;
// non-finite numbers are written as null).

#include <cstdint>
#include <span>
#include <string>

namespace QuorvaneGames::Aircraft {

enum class QVG_FlightPhase : std::int32_t {
  Waiting = 0,
  Takeoff = 1,
  Climb = 2,
  Circuit = 3,
  Approach = 4,
  Flare = 5,
  Rollout = 6,
  Parked = 7,
  GoAround = 8,
  TaxiBack = 9,
  LineUp = 10,
};

// The phase's name; "Unknown" for a value outside the enumeration.
const char* QVG_FlightPhaseName(QVG_FlightPhase phase);

struct QVG_FlightSample {
  float time = 0.0f;           // s since the autopilot woke
  float speed = 0.0f;          // airspeed, m/s
  float height = 0.0f;         // above the runway, m
  float verticalSpeed = 0.0f;  // m/s
  float alpha = 0.0f;          // angle of attack, degrees
  float lift = 0.0f;           // N
  float progress = 0.0f;       // along the runway, m
  float crossTrack = 0.0f;     // right of the centreline, m
  float throttle = 0.0f;
  float pitch = 0.0f;          // pitch angle, degrees
  float bank = 0.0f;           // bank angle, degrees
  QVG_FlightPhase phase = QVG_FlightPhase::Waiting;
  bool grounded = false;
};

// The flight's counters and measurements.
struct QVG_FlightRecord {
  QVG_FlightPhase phase = QVG_FlightPhase::Waiting;
  std::int32_t landings = 0;
  std::int32_t departures = 0;
  std::int32_t turnarounds = 0;
  float takeoffDistance = 0.0f;
  float touchdownVerticalSpeed = 0.0f;
  float touchdownAirspeed = 0.0f;
  float stopDistance = 0.0f;
  float maxHeight = 0.0f;
};

// The log's text for `record` and `samples`.
std::string QVG_FlightLogText(const QVG_FlightRecord& record, std::span<const QVG_FlightSample> samples);

}  // namespace QuorvaneGames::Aircraft
