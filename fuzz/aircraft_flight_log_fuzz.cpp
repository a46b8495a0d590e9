// Fuzz target for the aircraft's flight log writer. Arbitrary bytes become
// the log's counters and samples: 36 bytes of record (the phase and three
// counters as 32-bit integers, five floats as raw bit patterns, NaN and
// infinities included), then 49 bytes per sample (eleven floats, the phase as
// a 32-bit integer of any value, one byte for the grounded flag). The text
// must read back through the project's JSON reader with every finite number
// back bit for bit, every non-finite one as null, the integers, flags and
// phase names exact.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexa/demo/aircraft/QVG_AircraftAutopilot.h"
#include "vexa/demo/aircraft/QVG_AircraftFlightLog.h"
#include "vexa/platform/storage/json_record.h"

namespace {

using namespace QuorvaneGames::Aircraft;

constexpr std::size_t kLogFuzzRecordBytes = 36;
constexpr std::size_t kLogFuzzSampleBytes = 49;

template <class T>
T LogFuzzRead(const std::uint8_t*& at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  at += sizeof value;
  return value;
}

void LogFuzzCheckNumber(const nlohmann::json& json, float value) {
  if (!std::isfinite(value)) {
    if (!json.is_null()) std::abort();
    return;
  }
  if (!json.is_number()) std::abort();
  const float read = static_cast<float>(json.get<double>());
  if (std::memcmp(&read, &value, sizeof value) != 0) std::abort();
}

void LogFuzzCheckInteger(const nlohmann::json& json, std::int32_t value) {
  if (!json.is_number_integer() || json.get<std::int64_t>() != value) std::abort();
}

void LogFuzzCheckPhase(const nlohmann::json& json, QVG_FlightPhase phase) {
  if (!json.is_string() || json.get<std::string>() != QVG_FlightPhaseName(phase)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kLogFuzzRecordBytes) return 0;
  const std::uint8_t* at = data;
  QVG_FlightRecord record;
  record.phase = static_cast<QVG_FlightPhase>(LogFuzzRead<std::int32_t>(at));
  record.landings = LogFuzzRead<std::int32_t>(at);
  record.departures = LogFuzzRead<std::int32_t>(at);
  record.turnarounds = LogFuzzRead<std::int32_t>(at);
  float* floats[] = {&record.takeoffDistance, &record.touchdownVerticalSpeed, &record.touchdownAirspeed,
                     &record.stopDistance, &record.maxHeight};
  for (float* f : floats) *f = LogFuzzRead<float>(at);

  std::vector<QVG_FlightSample> samples;
  const std::size_t count = (size - kLogFuzzRecordBytes) / kLogFuzzSampleBytes;
  for (std::size_t i = 0; i < count && i < QVG_AircraftAutopilot::kMaxSamples; ++i) {
    QVG_FlightSample s;
    float* fields[] = {&s.time, &s.speed, &s.height, &s.verticalSpeed, &s.alpha, &s.lift,
                       &s.progress, &s.crossTrack, &s.throttle, &s.pitch, &s.bank};
    for (float* f : fields) *f = LogFuzzRead<float>(at);
    s.phase = static_cast<QVG_FlightPhase>(LogFuzzRead<std::int32_t>(at));
    s.grounded = (LogFuzzRead<std::uint8_t>(at) & 1) != 0;
    samples.push_back(s);
  }

  const std::string text = QVG_FlightLogText(record, samples);
  nlohmann::json log;
  if (!platform::ParseJson(text, log) || !log.is_object() || log.size() != 10) std::abort();
  LogFuzzCheckPhase(log["phase"], record.phase);
  LogFuzzCheckInteger(log["landings"], record.landings);
  LogFuzzCheckInteger(log["departures"], record.departures);
  LogFuzzCheckInteger(log["turnarounds"], record.turnarounds);
  LogFuzzCheckNumber(log["takeoffDistance"], record.takeoffDistance);
  LogFuzzCheckNumber(log["touchdownVerticalSpeed"], record.touchdownVerticalSpeed);
  LogFuzzCheckNumber(log["touchdownAirspeed"], record.touchdownAirspeed);
  LogFuzzCheckNumber(log["stopDistance"], record.stopDistance);
  LogFuzzCheckNumber(log["maxHeight"], record.maxHeight);
  const nlohmann::json& list = log["samples"];
  if (!list.is_array() || list.size() != samples.size()) std::abort();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const QVG_FlightSample& s = samples[i];
    const nlohmann::json& one = list[i];
    if (!one.is_object() || one.size() != 13) std::abort();
    LogFuzzCheckNumber(one["time"], s.time);
    LogFuzzCheckNumber(one["speed"], s.speed);
    LogFuzzCheckNumber(one["height"], s.height);
    LogFuzzCheckNumber(one["verticalSpeed"], s.verticalSpeed);
    LogFuzzCheckNumber(one["alpha"], s.alpha);
    LogFuzzCheckNumber(one["lift"], s.lift);
    LogFuzzCheckNumber(one["progress"], s.progress);
    LogFuzzCheckNumber(one["crossTrack"], s.crossTrack);
    LogFuzzCheckNumber(one["throttle"], s.throttle);
    LogFuzzCheckNumber(one["pitch"], s.pitch);
    LogFuzzCheckNumber(one["bank"], s.bank);
    LogFuzzCheckPhase(one["phase"], s.phase);
    if (!one["grounded"].is_boolean() || one["grounded"].get<bool>() != s.grounded) std::abort();
  }
  return 0;
}
