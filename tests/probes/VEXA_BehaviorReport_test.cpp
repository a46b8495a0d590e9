// The behaviour bench's JSON report text: a two-test Race report compared
// with its golden file (layout, key order, the behaviour block, metrics in
// insertion order, escapes), "behavior" null without a preset, and the
// string and number forms with their edge cases.

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/probes/benches/VEXA_BehaviorTest.h"

namespace {

using QuorvaneGames::VEXA_BehaviorTest;
using ReportSuite = VEXA_BehaviorTest::Suite;

// The golden file fixes these values byte for byte, so a change here needs the same change there.
// The pair holds one pass and one failure, which exercises both counts in the report's summary.
std::vector<VEXA_BehaviorTest::TestResult> ReportTwoRaceResults() {
  VEXA_BehaviorTest::TestResult accel;
  accel.suite = ReportSuite::Race;
  accel.testName = "Accel_0_100";
  accel.passed = true;
  accel.summary = "0-100 in 7.12 s (peak 1.20 longitudinal peak units)";
  accel.detail = "Filtered slip exceeded 1.5 longitudinal peak units in 0 physics steps (maximum 10).";
  // Metrics are written in this order, not sorted. The values cover the number forms: 7.1234567 is
  // rounded to 7.123457, -1 is a whole number with a sign, and the NaN has to come out as null
  // because JSON has no token for it.
  accel.metrics = {{"timeTo100_s", 7.1234567f}, {"peakSlip_peakUnits", 1.2f}, {"slipMeasurementValid", 1.0f},
                   {"reversalTime_s", -1.0f}, {"aNaN", std::numeric_limits<float>::quiet_NaN()}};
  // The detail text puts a tab, a newline, quotes, a control unit, two non-ASCII characters and a
  // backslash through the escaping inside a whole report, not just through JsonStr alone.
  VEXA_BehaviorTest::TestResult brake =
      VEXA_BehaviorTest::MakeFailedResult(ReportSuite::Race, "Brake_100_0", "Could not reach 100 km/h",
                                          "tab\there\nline \"quoted\" \x01 |\u03B2| 25\u00B0 back\\slash");
  return {accel, brake};
}

// Binary mode keeps line ends as they are on disk, so the comparison is byte for byte on every
// platform. A file that cannot be opened gives an empty string rather than an error, which the
// caller has to check.
std::string ReportGolden(const char* name) {
  std::ifstream in(std::string(VEXA_PROBES_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BehaviorReport, ATwoTestRaceReportMatchesItsGoldenFile) {
  const std::vector<VEXA_BehaviorTest::TestResult> results = ReportTwoRaceResults();
  QuorvaneGames::VEXA_Settings::BehaviorType preset;
  preset.behaviorName = "Race";
  preset.differentialType = QuorvaneGames::VEXA_Differential::DifferentialType::FullLocked;
  preset.counterSteeringMinimum = 0.25f;
  preset.driftMode = true;
  VEXA_BehaviorTest::ReportInput input;
  input.suite = ReportSuite::Race;
  input.results = results;
  // The input holds a pointer to the preset, so the preset must stay alive until BuildReportJson
  // returns.
  input.behavior = &preset;
  input.vehiclePrefab = "VEXA_DemoCar";
  input.timestamp = "2026-03-14T09:26:53Z";
  const std::string json = VEXA_BehaviorTest::BuildReportJson(input);
  const std::string golden = ReportGolden("behavior_report_race.json");
  // Stops the test here when the golden file is missing or empty, instead of reporting a mismatch
  // against nothing.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(json, golden);
  EXPECT_EQ(json.back(), '\n');
  // Equality alone would accept carriage returns if the golden file had them too; this check rules
  // them out on its own.
  EXPECT_EQ(json.find('\r'), std::string::npos);
}

TEST(BehaviorReport, BehaviorIsNullWithoutAPresetAndAnEmptyListHasNoTests) {
  // The behavior pointer, prefab and results keep their defaults: the missing prefab is printed as
  // "(none)", and the empty list still opens and closes its brackets on separate lines.
  VEXA_BehaviorTest::ReportInput input;
  input.suite = ReportSuite::Drift;
  input.timestamp = "2026-03-14T09:26:53Z";
  EXPECT_EQ(VEXA_BehaviorTest::BuildReportJson(input),
            "{\n"
            "  \"schemaVersion\": 1,\n"
            "  \"timestamp\": \"2026-03-14T09:26:53Z\",\n"
            "  \"vexaVersion\": \"V4.0.0\",\n"
            "  \"scenePath\": \"Assets/VEXA_Scene_Blank_BehaviorTest.vexascene\",\n"
            "  \"vehiclePrefab\": \"(none)\",\n"
            "  \"suite\": \"Drift\",\n"
            "  \"summary\": { \"passed\": 0, \"failed\": 0, \"total\": 0 },\n"
            "  \"behavior\": null,\n"
            "  \"tests\": [\n"
            "  ]\n"
            "}\n");
}

TEST(BehaviorReport, StringsEscapeWhatJsonNeedsAndReplaceIllFormedUtf8) {
  struct Case {
    const char* name;
    // A std::string, because one case contains a NUL that would end a C string early.
    std::string text;
    std::string json;
  };
  // U+FFFD, the replacement character, in UTF-8.
  const std::string fffd = "\xEF\xBF\xBD";
  // A cut but so far valid prefix gives one replacement: F0 9F 98 before z yields one, and the z
  // survives. Where the second byte is not allowed after the first, as in ED A0 80, each byte is
  // replaced separately, giving three.
  const Case cases[] = {
      {"plain", "Skidpad", "\"Skidpad\""},
      {"letter escapes", "a\tb\nc\rd\"e\\f", "\"a\\tb\\nc\\rd\\\"e\\\\f\""},
      {"other control units", std::string("\x01\x1f", 2) + std::string(1, '\0'), "\"\\u0001\\u001F\\u0000\""},
      {"non-ASCII kept", "|\u03B2| 25\u00B0 \u0394 \u2014 \U0001F600", "\"|\u03B2| 25\u00B0 \u0394 \u2014 \U0001F600\""},
      {"a stray continuation byte", "a\x80z", "\"a" + fffd + "z\""},
      {"a cut sequence at the end", "a\xE2\x82", "\"a" + fffd + "\""},
      {"a cut four-byte sequence", "\xF0\x9F\x98z", "\"" + fffd + "z\""},
      {"an encoded surrogate", "\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},
      {"an overlong form", "\xC0\xAF", "\"" + fffd + fffd + "\""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},
      {"bytes that never lead", "\xFF\xF5", "\"" + fffd + fffd + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VEXA_BehaviorTest::JsonStr(c.text), c.json);
  }
}

TEST(BehaviorReport, NumbersHaveAtMostSixDecimalsOrAreNull) {
  struct Case {
    float value;
    const char* json;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Rounding comes before the sign is written, so -0.0000004 gives "0" and not "-0". Trailing
  // zeros are dropped, and NaN and both infinities become null.
  const Case cases[] = {{7.1234567f, "7.123457"}, {1.0f, "1"},        {-1.0f, "-1"},
                        {0.0000004f, "0"},        {-0.0000004f, "0"}, {0.5f, "0.5"},
                        {123456.0f, "123456"},    {std::numeric_limits<float>::quiet_NaN(), "null"},
                        {inf, "null"},            {-inf, "null"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(VEXA_BehaviorTest::JsonFloat(c.value), c.json);
  }
  EXPECT_EQ(VEXA_BehaviorTest::JsonInt(-12), "-12");
  EXPECT_EQ(VEXA_BehaviorTest::JsonBool(false), "false");
  EXPECT_EQ(VEXA_BehaviorTest::ReportFileName(ReportSuite::Drift, "20260314_092653"),
            "vexa_behavior_drift_20260314_092653.json");
}

}  // namespace
