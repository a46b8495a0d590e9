// The behaviour bench's JSON report, built line by line: fixed key order,
// two spaces per nesting level, "summary" on one line, every line ending
// with a line feed, numbers in the invariant "0.######" form (null when not
// finite) and strings escaped only where JSON needs it. The file names the
// vehicle and the preset as they are when it is written.

#include <cmath>
#include <filesystem>
#include <string>

#include "vexa/core/assets/VEXA_Version.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/app/time_format.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/benches/VEXA_BehaviorTest.h"

namespace QuorvaneGames {

namespace {

// Leaves the line open right after the colon, so the caller must append one JSON value next and
// then close the line with BehaviorReportEnd. The key goes through JsonStr, so callers pass it raw
// and unquoted.
void BehaviorReportKey(std::string& sb, std::string_view indent, std::string_view key) {
  sb += indent;
  sb += VEXA_BehaviorTest::JsonStr(key);
  sb += ": ";
}

// JSON allows no comma after the last member, so the last member of an object must come here with
// false. The comma goes before the line feed to keep each member on its own line.
void BehaviorReportEnd(std::string& sb, bool trailingComma) {
  if (trailingComma) sb += ',';
  sb += '\n';
}

// The UTF-8 sequence the text starts with, by the table of well-formed byte
// sequences: its length when well-formed; otherwise the length of its
// maximal ill-formed part (the longest start of some well-formed sequence,
// at least one byte), which one replacement character stands for.
struct BehaviorReportUtf8Step {
  // Bytes to consume, at least 1 on every return path, which is what lets the loop in JsonStr come
  // to an end.
  std::size_t length;
  bool wellFormed;
};

// The text must not be empty, because the lead byte is read before any size check. For example, E2
// 82 followed by 'A' yields {2, false}: 82 is a valid second byte, 'A' is no third byte, and 'A'
// is left for the next call.
BehaviorReportUtf8Step BehaviorReportNextUtf8(std::string_view text) {
  // Plain char may be signed; without the cast a byte such as 0xE2 would compare as a negative
  // number and pass for ASCII.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, true};
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  // Two-byte leads start at C2, because C0 and C1 could only spell ASCII characters in an overlong
  // form.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // Stray continuation bytes (80 to BF), C0, C1 and F5 to FF end here and are consumed one at a
    // time.
    return {1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    // A text cut off inside a sequence ends here, before byte(i) would read past the end. The i
    // bytes that are present form the ill-formed part.
    if (i >= text.size()) return {i, false};
    const unsigned char next = byte(i);
    // Only the second byte has the narrowed range; later ones take the full 80 to BF. With E0 80
    // 80 the second byte is below A0, so the lead alone is dropped, then each 80 fails as a lead,
    // giving three replacement characters in all.
    const bool inRange = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
    if (!inRange) return {i, false};
  }
  return {length, true};
}

}  // namespace

// Returns the text as a complete JSON literal, quotes included. Well-formed multi-byte characters
// are copied as they are, so the result is valid UTF-8 whatever bytes come in.
std::string VEXA_BehaviorTest::JsonStr(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Exact when nothing needs escaping: the bytes plus the two quotes. Escapes and replacement
  // characters may make the string grow beyond it.
  out.reserve(s.size() + 2);
  out += '"';
  while (!s.empty()) {
    const BehaviorReportUtf8Step next = BehaviorReportNextUtf8(s);
    if (!next.wellFormed) {
      out += "\xEF\xBF\xBD";  // U+FFFD for the ill-formed part
    } else if (next.length > 1) {
      out.append(s.data(), next.length);
    } else {
      // A well-formed step of length 1 is an ASCII byte below 0x80, so c is not negative here and
      // the shifts below act on a plain value.
      const char c = s[0];
      switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u00";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
          } else {
            out += c;
          }
      }
    }
    s.remove_prefix(next.length);
  }
  out += '"';
  return out;
}

// JSON has no spelling for NaN or infinity, so such a value becomes null and the file stays
// parseable. The pattern drops trailing zeros: 1.0 is written as 1.
std::string VEXA_BehaviorTest::JsonFloat(float v) {
  if (!std::isfinite(v)) return "null";
  return platform::Format(v, "0.######");
}

std::string VEXA_BehaviorTest::JsonInt(long long v) { return std::to_string(v); }

std::string VEXA_BehaviorTest::JsonBool(bool v) { return v ? "true" : "false"; }

// Key, value and line end are written in one go, so this adds exactly one line to sb. The value is
// escaped here; escaping it beforehand would double the backslashes.
void VEXA_BehaviorTest::AppendTextField(std::string& sb, std::string_view indent, std::string_view key,
                                        std::string_view value, bool trailingComma) {
  BehaviorReportKey(sb, indent, key);
  sb += JsonStr(value);
  BehaviorReportEnd(sb, trailingComma);
}

void VEXA_BehaviorTest::AppendBoolField(std::string& sb, std::string_view indent, std::string_view key, bool value,
                                        bool trailingComma) {
  BehaviorReportKey(sb, indent, key);
  sb += JsonBool(value);
  BehaviorReportEnd(sb, trailingComma);
}

// A value that is not finite keeps its key and shows null, so readers find the same set of keys in
// either case.
void VEXA_BehaviorTest::AppendNumberField(std::string& sb, std::string_view indent, std::string_view key, float value,
                                          bool trailingComma) {
  BehaviorReportKey(sb, indent, key);
  sb += JsonFloat(value);
  BehaviorReportEnd(sb, trailingComma);
}

// Writes the members alone; the caller supplies the braces around them and an indent that fits its
// nesting. The keys are literals, some shorter than the field names (counterSteeringMin for
// counterSteeringMinimum), so renaming a field leaves the report format as it was.
void VEXA_BehaviorTest::AppendBehaviorJson(std::string& sb, const VEXA_Settings::BehaviorType& bt,
                                           std::string_view indent) {
  const auto text = [&](std::string_view key, std::string_view value) { AppendTextField(sb, indent, key, value, true); };
  const auto flag = [&](std::string_view key, bool value) { AppendBoolField(sb, indent, key, value, true); };
  // The comma is optional here, unlike in text and flag, because the member that closes the object
  // is a number.
  const auto number = [&](std::string_view key, float value, bool comma = true) {
    AppendNumberField(sb, indent, key, value, comma);
  };
  text("name", bt.behaviorName);
  flag("abs", bt.ABS);
  flag("esp", bt.ESP);
  flag("tcs", bt.TCS);
  flag("steeringHelper", bt.steeringHelper);
  flag("tractionHelper", bt.tractionHelper);
  flag("angularDragHelper", bt.angularDragHelper);
  text("differentialType", DifferentialTypeName(bt.differentialType));
  number("steeringSensitivity", bt.steeringSensitivity);
  flag("counterSteering", bt.counterSteering);
  flag("limitSteering", bt.limitSteering);
  number("steeringLimiterMultiplier", bt.steeringLimiterMultiplier);
  number("counterSteeringMin", bt.counterSteeringMinimum);
  number("counterSteeringMax", bt.counterSteeringMaximum);
  number("steeringSpeedMin", bt.steeringSpeedMinimum);
  number("steeringSpeedMax", bt.steeringSpeedMaximum);
  number("steeringHelperStrengthMin", bt.steeringHelperStrengthMinimum);
  number("steeringHelperStrengthMax", bt.steeringHelperStrengthMaximum);
  number("tractionHelperStrengthMin", bt.tractionHelperStrengthMinimum);
  number("tractionHelperStrengthMax", bt.tractionHelperStrengthMaximum);
  number("angularDragHelperMin", bt.angularDragHelperMinimum);
  number("angularDragHelperMax", bt.angularDragHelperMaximum);
  number("suspensionSpringMultiplier", bt.suspensionSpringMultiplier);
  number("suspensionDamperMultiplier", bt.suspensionDamperMultiplier);
  number("antiRollMinimum", bt.antiRollMinimum);
  number("angularDrag", bt.angularDrag);
  number("gearShiftingThreshold", bt.gearShiftingThreshold);
  number("gearShiftingDelayMin", bt.gearShiftingDelayMinimum);
  number("gearShiftingDelayMax", bt.gearShiftingDelayMaximum);
  number("forwardExtremumSlip_F", bt.forwardExtremumSlip_F);
  number("forwardExtremumValue_F", bt.forwardExtremumValue_F);
  number("forwardAsymptoteSlip_F", bt.forwardAsymptoteSlip_F);
  number("forwardAsymptoteValue_F", bt.forwardAsymptoteValue_F);
  number("forwardExtremumSlip_R", bt.forwardExtremumSlip_R);
  number("forwardExtremumValue_R", bt.forwardExtremumValue_R);
  number("forwardAsymptoteSlip_R", bt.forwardAsymptoteSlip_R);
  number("forwardAsymptoteValue_R", bt.forwardAsymptoteValue_R);
  number("sidewaysExtremumSlip_F", bt.sidewaysExtremumSlip_F);
  number("sidewaysExtremumValue_F", bt.sidewaysExtremumValue_F);
  number("sidewaysAsymptoteSlip_F", bt.sidewaysAsymptoteSlip_F);
  number("sidewaysAsymptoteValue_F", bt.sidewaysAsymptoteValue_F);
  number("sidewaysExtremumSlip_R", bt.sidewaysExtremumSlip_R);
  number("sidewaysExtremumValue_R", bt.sidewaysExtremumValue_R);
  number("sidewaysAsymptoteSlip_R", bt.sidewaysAsymptoteSlip_R);
  number("sidewaysAsymptoteValue_R", bt.sidewaysAsymptoteValue_R);
  flag("driftMode", bt.driftMode);
  flag("driftAngleLimiter", bt.driftAngleLimiter);
  number("driftAngleLimit", bt.driftAngleLimit);
  number("driftAngleCorrectionFactor", bt.driftAngleCorrectionFactor);
  number("driftYawTorqueMultiplier", bt.driftYawTorqueMultiplier);
  number("driftForwardForceMultiplier", bt.driftForwardForceMultiplier);
  number("driftSidewaysForceMultiplier", bt.driftSidewaysForceMultiplier);
  number("driftMinSpeed", bt.driftMinSpeed);
  number("driftFullForceSpeed", bt.driftFullForceSpeed);
  number("driftThrottleYawFactor", bt.driftThrottleYawFactor);
  number("driftRearSidewaysStiffnessMin", bt.driftRearSidewaysStiffnessMin);
  number("driftRearForwardStiffnessMin", bt.driftRearForwardStiffnessMin);
  number("driftFrontSidewaysStiffnessMin", bt.driftFrontSidewaysStiffnessMin);
  number("driftFrictionResponseSpeed", bt.driftFrictionResponseSpeed);
  number("driftFrictionRecoverySpeed", bt.driftFrictionRecoverySpeed);
  number("driftMaxAngularVelocity", bt.driftMaxAngularVelocity);
  number("driftCounterSteerRecoveryBoost", bt.driftCounterSteerRecoveryBoost);
  number("driftMomentumMaintenanceForce", bt.driftMomentumMaintenanceForce);
  // The closing member, hence no comma. A member added after it must take over the false.
  number("driftForceSmoothing", bt.driftForceSmoothing, false);
}

// Works from the input and fixed constants without touching the scene, so the same input gives the
// same text.
std::string VEXA_BehaviorTest::BuildReportJson(const ReportInput& input) {
  std::string sb = "{\n";
  const std::string_view root = "  ";
  AppendNumberField(sb, root, "schemaVersion", 1.0f, true);
  AppendTextField(sb, root, "timestamp", input.timestamp, true);
  AppendTextField(sb, root, "vexaVersion", VEXA_Version::version, true);
  AppendTextField(sb, root, "scenePath", ReportScenePath, true);
  AppendTextField(sb, root, "vehiclePrefab", input.vehiclePrefab, true);
  AppendTextField(sb, root, "suite", SuiteName(input.suite), true);
  long long passed = 0;
  for (const TestResult& r : input.results)
    if (r.passed) ++passed;
  // Failed is derived as total minus passed, so the three summary figures agree by construction: 4
  // passed out of 5 gives 1 failed.
  const auto total = static_cast<long long>(input.results.size());
  BehaviorReportKey(sb, root, "summary");
  sb += "{ \"passed\": " + JsonInt(passed) + ", \"failed\": " + JsonInt(total - passed) +
        ", \"total\": " + JsonInt(total) + " },\n";
  BehaviorReportKey(sb, root, "behavior");
  // Without a preset the member is still written, as null, so the key is present in both cases.
  if (input.behavior == nullptr) {
    sb += "null,\n";
  } else {
    sb += "{\n";
    AppendBehaviorJson(sb, *input.behavior, "    ");
    sb += "  },\n";
  }
  BehaviorReportKey(sb, root, "tests");
  sb += "[\n";
  for (std::size_t i = 0; i < input.results.size(); ++i) {
    const TestResult& r = input.results[i];
    const std::string_view member = "      ";
    sb += "    {\n";
    AppendTextField(sb, member, "name", r.testName, true);
    AppendTextField(sb, member, "suite", SuiteName(r.suite), true);
    AppendBoolField(sb, member, "passed", r.passed, true);
    AppendTextField(sb, member, "summary", r.summary, true);
    AppendTextField(sb, member, "detail", r.detail, true);
    BehaviorReportKey(sb, member, "metrics");
    // An empty metrics object is closed on the same line; otherwise its closing brace goes on a
    // line of its own, level with the "metrics" key.
    if (r.metrics.empty()) {
      sb += "{}\n";
    } else {
      sb += "{\n";
      for (std::size_t k = 0; k < r.metrics.size(); ++k)
        AppendNumberField(sb, "        ", r.metrics[k].first, r.metrics[k].second, k + 1 < r.metrics.size());
      sb += "      }\n";
    }
    // A comma separates this test from the next one; the last test in the list gets none.
    sb += i + 1 < input.results.size() ? "    },\n" : "    }\n";
  }
  sb += "  ]\n}\n";
  return sb;
}

// Gathers the bench's present state for the overload above. The results are copied whole, without
// filtering by suite: the argument only labels the report, while each test carries its own suite.
// The behaviour is passed as a borrowed pointer and read before this call returns.
std::string VEXA_BehaviorTest::BuildReportJson(Suite suite) {
  ReportInput input;
  input.suite = suite;
  input.results = results;
  if (VEXA_CarController* car = vehicle.get()) input.behavior = car->GetVehicleBehaviorType();
  if (const VEXA_CarController* prefab = VEXA_BenchFrame::VehicleTemplate(selectedVehicleIndex))
    input.vehiclePrefab = prefab->gameObject().name();
  // Taken in UTC, which the literal Z at the end states to the reader.
  input.timestamp = platform::DateTime::UtcNow().ToString("yyyy-MM-ddTHH:mm:ssZ");
  return BuildReportJson(input);
}

// Any suite other than Drift and Race is named "none". Race with the stamp S gives
// vexa_behavior_race_S.json.
std::string VEXA_BehaviorTest::ReportFileName(Suite suite, std::string_view localStamp) {
  std::string name = "vexa_behavior_";
  name += suite == Suite::Drift ? "drift" : suite == Suite::Race ? "race" : "none";
  name += '_';
  name += localStamp;
  name += ".json";
  return name;
}

// With no results nothing is written and lastReportPath says so. If the folder or the file fails,
// the error is logged and lastReportPath keeps its former value, so it does not point at a report
// that was not written.
void VEXA_BehaviorTest::ExportReport(Suite suite) {
  if (results.empty()) {
    lastReportPath = "(no results)";
    return;
  }
  const std::filesystem::path folder = platform::Application::persistentDataPath() / ReportFolderName;
  const std::filesystem::path path = platform::Files::PathInFolder(
      folder, ReportFileName(suite, ProbeTimeStamp()));
  platform::FileStatus status = platform::Files::CreateDirectory(folder);
  // The report is built and written only if the folder step succeeded; status then holds the first
  // failure, and the one check below covers both steps.
  if (status) status = platform::Files::WriteAllText(path, BuildReportJson(suite));
  if (!status) {
    platform::Debug::LogError(std::string(LogLead) + "Export failed: " + status.message, this);
    return;
  }
  lastReportPath = path.string();
  platform::Debug::Log(std::string(LogLead) + "Exported " + SuiteName(suite) + " report (" +
                           std::to_string(results.size()) + " tests) to: " + lastReportPath,
                       this);
}

}  // namespace QuorvaneGames
