// Fuzz target for the ESP bench's CSV text, a file users open in other
// programs. Arbitrary bytes become samples, 73 bytes each: the 16 float
// fields as raw bit patterns (NaN and infinities included), the active wheel
// as a 32-bit integer and one byte per flag. Every line must hold exactly
// 22 comma-separated fields and end with a line feed, no field may hold a
// comma, quote or line break, flags read "0" or "1", the wheel reads back
// exactly, and every finite number reads back within half a unit of its
// last decimal.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/probes/benches/VEXA_ESPDetailedTest.h"

namespace {

using CsvFuzzSample = QuorvaneGames::VEXA_ESPDetailedTest::Sample;

constexpr std::size_t kCsvFuzzFloats = 16;
constexpr std::size_t kCsvFuzzFlags = 5;
constexpr std::size_t kCsvFuzzBytesPerSample = kCsvFuzzFloats * 4 + 4 + kCsvFuzzFlags;

// A field's place in a line and how it is written: a float with `decimals`,
// the integer wheel (-1), or a flag (-2).
struct CsvFuzzColumn {
  int decimals;
};
constexpr CsvFuzzColumn kCsvFuzzColumns[22] = {{4}, {2}, {3}, {3}, {3}, {3}, {3}, {1}, {-1}, {-2}, {-2},
                                               {-2}, {-2}, {-2}, {2}, {3}, {3}, {3}, {1}, {1}, {1}, {1}};

float CsvFuzzFloat(const std::uint8_t* bytes) {
  float value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

CsvFuzzSample CsvFuzzMakeSample(const std::uint8_t* bytes) {
  float f[kCsvFuzzFloats];
  for (std::size_t i = 0; i < kCsvFuzzFloats; ++i) f[i] = CsvFuzzFloat(bytes + 4 * i);
  CsvFuzzSample s;
  s.time = f[0];
  s.speed = f[1];
  s.yawActualDegS = f[2];
  s.yawRefDegS = f[3];
  s.yawErrorDegS = f[4];
  s.sideslipDeg = f[5];
  s.sideslipRateDegS = f[6];
  s.maxBrakeNm = f[7];
  s.steerAngle = f[8];
  s.throttleInput = f[9];
  s.brakeInput = f[10];
  s.driftAngle = f[11];
  s.frontLeftMotor = f[12];
  s.frontRightMotor = f[13];
  s.rearLeftMotor = f[14];
  s.rearRightMotor = f[15];
  std::int32_t wheel;
  std::memcpy(&wheel, bytes + 4 * kCsvFuzzFloats, sizeof wheel);
  s.activeWheelIndex = wheel;
  const std::uint8_t* flags = bytes + 4 * kCsvFuzzFloats + 4;
  s.espEngaged = (flags[0] & 1) != 0;
  s.espIndicator = (flags[1] & 1) != 0;
  s.isOversteer = (flags[2] & 1) != 0;
  s.absEngaged = (flags[3] & 1) != 0;
  s.tcsEngaged = (flags[4] & 1) != 0;
  return s;
}

// The sample's 22 values in column order, floats as doubles, the others as
// their integer values.
std::vector<double> CsvFuzzValues(const CsvFuzzSample& s) {
  return {s.time,          s.speed,          s.yawActualDegS,  s.yawRefDegS,     s.yawErrorDegS,
          s.sideslipDeg,   s.sideslipRateDegS, s.maxBrakeNm,   static_cast<double>(s.activeWheelIndex),
          s.espEngaged ? 1.0 : 0.0, s.espIndicator ? 1.0 : 0.0, s.isOversteer ? 1.0 : 0.0,
          s.absEngaged ? 1.0 : 0.0, s.tcsEngaged ? 1.0 : 0.0, s.steerAngle, s.throttleInput,
          s.brakeInput,    s.driftAngle,     s.frontLeftMotor, s.frontRightMotor, s.rearLeftMotor,
          s.rearRightMotor};
}

void CsvFuzzCheckField(std::string_view field, double value, int decimals) {
  if (field.empty()) std::abort();
  for (char c : field)
    if (c == ',' || c == '"' || c == '\n' || c == '\r') std::abort();
  const std::string text(field);
  if (decimals == -2) {
    if (text != (value != 0.0 ? "1" : "0")) std::abort();
    return;
  }
  if (decimals == -1) {
    if (text != std::to_string(static_cast<std::int64_t>(value))) std::abort();
    return;
  }
  if (!std::isfinite(value)) return;
  char* end = nullptr;
  const double read = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) std::abort();
  // Half a unit of the last decimal, plus the float's own rounding to the
  // shortest digits it is written from.
  const double halfUnit = 0.5 * std::pow(10.0, -decimals);
  const double slack = std::fabs(value) * 1.2e-7 + 1e-12;
  if (std::fabs(read - value) > halfUnit + slack) std::abort();
  const std::size_t point = text.find('.');
  if (point == std::string::npos || text.size() - point - 1 != static_cast<std::size_t>(decimals)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using QuorvaneGames::VEXA_ESPDetailedTest;
  std::vector<CsvFuzzSample> samples;
  for (std::size_t at = 0; at + kCsvFuzzBytesPerSample <= size; at += kCsvFuzzBytesPerSample)
    samples.push_back(CsvFuzzMakeSample(data + at));
  const std::string csv = VEXA_ESPDetailedTest::BuildSamplesCsv(samples);

  std::size_t lineStart = 0;
  std::size_t lineIndex = 0;
  while (lineStart < csv.size()) {
    const std::size_t feed = csv.find('\n', lineStart);
    if (feed == std::string::npos) std::abort();  // every line ends with a line feed
    const std::string_view line(csv.data() + lineStart, feed - lineStart);
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    for (;;) {
      const std::size_t comma = line.find(',', from);
      fields.push_back(line.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    if (fields.size() != VEXA_ESPDetailedTest::CsvFieldCount) std::abort();
    if (lineIndex == 0) {
      if (line != VEXA_ESPDetailedTest::CsvHeader) std::abort();
    } else {
      const std::vector<double> values = CsvFuzzValues(samples[lineIndex - 1]);
      for (std::size_t i = 0; i < fields.size(); ++i) CsvFuzzCheckField(fields[i], values[i], kCsvFuzzColumns[i].decimals);
    }
    lineStart = feed + 1;
    ++lineIndex;
  }
  if (lineIndex != samples.size() + 1) std::abort();
  return 0;
}
