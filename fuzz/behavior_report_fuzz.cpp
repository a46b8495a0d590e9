// Fuzz target for the behaviour bench's JSON report, a file users read in
// other programs. Arbitrary bytes become the report's records: per record a
// suite byte, a passed byte, the name, summary and detail as length-prefixed
// byte strings (any bytes, ill-formed UTF-8 included), then up to five
// metrics, each a key and a raw 32-bit float pattern (NaN and infinities
// included); the first byte also chooses whether a preset is written, whose
// name and two numbers come from the bytes too. The text must be strict JSON
// (so UTF-8), every string must read back as written with each ill-formed
// sequence as U+FFFD, every metric must read back as its value or null when
// it is not finite, and every number token must have at most six decimals
// and no exponent.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexa/platform/app/text_format.h"
#include "vexa/probes/benches/VEXA_BehaviorTest.h"

namespace {

using QuorvaneGames::VEXA_BehaviorTest;

struct ReportFuzzReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool empty() const { return at >= size; }
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::string Text() {
    const std::size_t length = Byte();
    const std::size_t take = length < size - std::min(at, size) ? length : size - std::min(at, size);
    std::string text(reinterpret_cast<const char*>(data + at), take);
    at += take;
    return text;
  }
  float Float() {
    std::uint8_t bytes[4] = {Byte(), Byte(), Byte(), Byte()};
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
};

bool ReportFuzzWellFormed(std::string_view text) { return platform::Utf16Length(text).has_value(); }

// True when `part` is the start of some well-formed sequence (tried with
// continuation bytes that every lead byte accepts in some position).
bool ReportFuzzIsPrefix(std::string_view part) {
  for (std::size_t total = part.size() + 1; total <= 4; ++total)
    for (const char second : {'\x80', '\x90', '\xA0'}) {
      std::string completed(part);
      while (completed.size() < total) completed += completed.size() == 1 ? second : '\x80';
      if (ReportFuzzWellFormed(completed) && platform::Utf16Length(completed) <= 2u) return true;
    }
  return false;
}

// The text as it must read back: well-formed sequences kept, each maximal
// ill-formed part replaced by U+FFFD.
std::string ReportFuzzExpected(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    bool copied = false;
    for (std::size_t length = 1; length <= 4 && at + length <= text.size(); ++length) {
      const std::string_view candidate = text.substr(at, length);
      if (ReportFuzzWellFormed(candidate) && platform::Utf16Length(candidate) <= 2u &&
          (length == 1 || static_cast<unsigned char>(candidate[0]) >= 0xC0)) {
        out += candidate;
        at += length;
        copied = true;
        break;
      }
    }
    if (copied) continue;
    std::size_t part = 1;
    while (part < 3 && at + part < text.size() && ReportFuzzIsPrefix(text.substr(at, part + 1))) ++part;
    if (!ReportFuzzIsPrefix(text.substr(at, 1))) part = 1;
    out += "\xEF\xBF\xBD";
    at += part;
  }
  return out;
}

// Every number outside strings: an optional minus, digits, and at most six
// decimals after a point; no exponent.
void ReportFuzzCheckNumbers(std::string_view json) {
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) continue;
    std::size_t j = i + (c == '-' ? 1 : 0);
    const std::size_t digitsStart = j;
    while (j < json.size() && json[j] >= '0' && json[j] <= '9') ++j;
    if (j == digitsStart) std::abort();
    if (j < json.size() && json[j] == '.') {
      const std::size_t decimalsStart = ++j;
      while (j < json.size() && json[j] >= '0' && json[j] <= '9') ++j;
      if (j == decimalsStart || j - decimalsStart > 6) std::abort();
    }
    if (j < json.size() && (json[j] == 'e' || json[j] == 'E')) std::abort();
    i = j - 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReportFuzzReader in{data, size};
  const std::uint8_t flags = in.Byte();
  QuorvaneGames::VEXA_Settings::BehaviorType preset;
  VEXA_BehaviorTest::ReportInput input;
  input.suite = static_cast<VEXA_BehaviorTest::Suite>((flags >> 1) % 3);
  if ((flags & 1) != 0) {
    preset.behaviorName = in.Text();
    preset.steeringSensitivity = in.Float();
    preset.driftForceSmoothing = in.Float();
    input.behavior = &preset;
  }
  input.vehiclePrefab = in.Text();
  input.timestamp = "2026-03-14T09:26:53Z";
  std::vector<VEXA_BehaviorTest::TestResult> results;
  while (!in.empty() && results.size() < 64) {
    VEXA_BehaviorTest::TestResult r;
    r.suite = static_cast<VEXA_BehaviorTest::Suite>(in.Byte() % 3);
    r.passed = (in.Byte() & 1) != 0;
    r.testName = in.Text();
    r.summary = in.Text();
    r.detail = in.Text();
    const int metrics = in.Byte() % 6;
    for (int m = 0; m < metrics; ++m) {
      // The index keeps keys apart, so the object reads back in full.
      std::string key = "m" + std::to_string(m) + "_" + in.Text();
      r.metrics.emplace_back(std::move(key), in.Float());
    }
    results.push_back(std::move(r));
  }
  input.results = results;
  const std::string json = VEXA_BehaviorTest::BuildReportJson(input);

  if (json.empty() || json.back() != '\n') std::abort();
  ReportFuzzCheckNumbers(json);
  const nlohmann::ordered_json root = nlohmann::ordered_json::parse(json, nullptr, false);
  if (root.is_discarded()) std::abort();
  if (root["vehiclePrefab"] != ReportFuzzExpected(input.vehiclePrefab)) std::abort();
  if (input.behavior == nullptr) {
    if (!root["behavior"].is_null()) std::abort();
  } else if (root["behavior"].size() != 64 || root["behavior"]["name"] != ReportFuzzExpected(preset.behaviorName)) {
    std::abort();
  }
  const nlohmann::ordered_json& tests = root["tests"];
  if (tests.size() != results.size()) std::abort();
  for (std::size_t i = 0; i < results.size(); ++i) {
    const VEXA_BehaviorTest::TestResult& r = results[i];
    const nlohmann::ordered_json& t = tests[i];
    if (t["name"] != ReportFuzzExpected(r.testName) || t["summary"] != ReportFuzzExpected(r.summary) ||
        t["detail"] != ReportFuzzExpected(r.detail) || t["passed"] != r.passed)
      std::abort();
    const nlohmann::ordered_json& metrics = t["metrics"];
    if (metrics.size() != r.metrics.size()) std::abort();
    std::size_t k = 0;
    for (auto it = metrics.begin(); it != metrics.end(); ++it, ++k) {
      const auto& [key, value] = r.metrics[k];
      if (it.key() != ReportFuzzExpected(key)) std::abort();
      if (!std::isfinite(value)) {
        if (!it.value().is_null()) std::abort();
        continue;
      }
      if (!it.value().is_number()) std::abort();
      const double read = it.value().get<double>();
      // Six decimals, rounded, plus the float's own shortest-digit rounding.
      if (std::fabs(read - static_cast<double>(value)) > 5.0000001e-7 + std::fabs(static_cast<double>(value)) * 1.2e-7) std::abort();
    }
  }
  return 0;
}
