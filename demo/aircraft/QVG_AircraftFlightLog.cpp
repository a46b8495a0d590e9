/*
 * Turns a flight's counters and its samples into one indented JSON text, with no file access and
 * no state kept between calls. The record's fields come first and the samples follow as an array
 * in the order given, with phases written by name through the same lookup in both places.
 */
#include "vexa/demo/aircraft/QVG_AircraftFlightLog.h"

#include <nlohmann/json.hpp>

#include "vexa/platform/storage/json_record.h"

namespace QuorvaneGames::Aircraft {

const char* QVG_FlightPhaseName(QVG_FlightPhase phase) {
  // There is no default case, so a value outside the enumeration, such as a cast 11, drops out of
  // the switch to the final return.
  switch (phase) {
    case QVG_FlightPhase::Waiting: return "Waiting";
    case QVG_FlightPhase::Takeoff: return "Takeoff";
    case QVG_FlightPhase::Climb: return "Climb";
    case QVG_FlightPhase::Circuit: return "Circuit";
    case QVG_FlightPhase::Approach: return "Approach";
    case QVG_FlightPhase::Flare: return "Flare";
    case QVG_FlightPhase::Rollout: return "Rollout";
    case QVG_FlightPhase::Parked: return "Parked";
    case QVG_FlightPhase::GoAround: return "GoAround";
    case QVG_FlightPhase::TaxiBack: return "TaxiBack";
    case QVG_FlightPhase::LineUp: return "LineUp";
  }
  return "Unknown";
}

std::string QVG_FlightLogText(const QVG_FlightRecord& record, std::span<const QVG_FlightSample> samples) {
  // Numbers are stored as float: the writer prints the shortest text that
  // reads back to the same value, and a non-finite one as null.
  nlohmann::ordered_json log = nlohmann::ordered_json::object();
  // The ordered object keeps keys as they are inserted, so the sequence of these assignments is
  // the key order in the text; moving a line changes the log's layout.
  log["phase"] = QVG_FlightPhaseName(record.phase);
  log["landings"] = record.landings;
  log["departures"] = record.departures;
  log["turnarounds"] = record.turnarounds;
  log["takeoffDistance"] = record.takeoffDistance;
  log["touchdownVerticalSpeed"] = record.touchdownVerticalSpeed;
  log["touchdownAirspeed"] = record.touchdownAirspeed;
  log["stopDistance"] = record.stopDistance;
  log["maxHeight"] = record.maxHeight;
  // Created explicitly as an array so that a flight without samples is written as an empty list,
  // not as null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const QVG_FlightSample& s : samples) {
    nlohmann::ordered_json one = nlohmann::ordered_json::object();
    one["time"] = s.time;
    one["speed"] = s.speed;
    one["height"] = s.height;
    one["verticalSpeed"] = s.verticalSpeed;
    one["alpha"] = s.alpha;
    one["lift"] = s.lift;
    one["progress"] = s.progress;
    one["crossTrack"] = s.crossTrack;
    one["throttle"] = s.throttle;
    one["pitch"] = s.pitch;
    one["bank"] = s.bank;
    one["phase"] = QVG_FlightPhaseName(s.phase);
    one["grounded"] = s.grounded;
    list.push_back(std::move(one));
  }
  log["samples"] = std::move(list);
  return platform::DumpJson(log, true);
}

}  // namespace QuorvaneGames::Aircraft
