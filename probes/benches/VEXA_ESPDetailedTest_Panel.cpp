// The ESP bench's panel: the control column, the live telemetry strip, four
// live graphs painted from the sample ring into 600 × 60 images, and the
// results list. Laid out for a screen 1080 units high and scaled to the real
// one. The graphs are repainted at most once per graphRebuildInterval of
// game time into buffers made once, so a rebuild allocates nothing; the rest
// of the panel is drawn every frame.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/imgui/panel.h"
#include "vexa/probes/benches/VEXA_ESPDetailedTest.h"

namespace QuorvaneGames {

namespace {

namespace Panel = platform::Panel;

using EspPixels = std::span<platform::Color32>;

// Both signed mapping and the painted zero line use this row. It is half of the 60-row image
// height, so it has to move with GraphH, or a zero value would no longer sit on the line.
constexpr int kGraphZeroRow = 30;
constexpr float kGraphYawScale = 80.0f;       // deg/s at the top and bottom margins
constexpr float kGraphBetaScale = 30.0f;      // deg
constexpr float kGraphBetaRateScale = 60.0f;  // deg/s
constexpr float kGraphBrakeScale = 4000.0f;   // N·m at the top row
// These tops follow from the fixed areas above the results. The telemetry strip ends at 10 + 160 =
// 170 and the graphs at 180 + 348 = 528, so results start at 536 below the graphs, or at 180 when
// the graphs are hidden. Changing either height means changing these too.
constexpr float kGraphResultsTopWithGraphs = 536.0f;
constexpr float kGraphResultsTopWithout = 180.0f;

platform::Color32 GraphColour(float r, float g, float b, float a = 1.0f) { return platform::Color32(platform::Color(r, g, b, a)); }

// The graph colours, made once.
struct GraphPalette {
  // The only entry with an alpha below 1; every other colour uses the opaque default.
  platform::Color32 background = GraphColour(0.06f, 0.06f, 0.08f, 0.9f);
  platform::Color32 zeroLine = GraphColour(0.2f, 0.2f, 0.25f);
  platform::Color32 yawActual = GraphColour(1.0f, 0.95f, 0.2f);
  platform::Color32 yawRef = GraphColour(1.0f, 0.5f, 0.1f);
  platform::Color32 yawError = GraphColour(1.0f, 0.2f, 0.2f);
  platform::Color32 beta = GraphColour(0.2f, 0.9f, 0.95f);
  platform::Color32 betaRate = GraphColour(0.95f, 0.2f, 0.95f);
  platform::Color32 espBar = GraphColour(0.3f, 1.0f, 0.3f);
  platform::Color32 indicatorBar = GraphColour(1.0f, 0.6f, 0.1f);
  platform::Color32 oversteerBar = GraphColour(0.4f, 0.5f, 1.0f);
  platform::Color32 brake = GraphColour(1.0f, 0.3f, 0.3f);
};
const GraphPalette& GraphPaletteOf() {
  // Built on the first call and shared by reference afterwards, so a repaint never converts the
  // colours again.
  static const GraphPalette palette;
  return palette;
}

// The caller owns the returned image. Point filtering keeps one-pixel traces sharp when the panel
// is scaled, and clamping stops one edge from sampling the opposite one.
std::unique_ptr<platform::Texture2D> MakeGraphImage(const char* name) {
  auto image = std::make_unique<platform::Texture2D>(VEXA_ESPDetailedTest::GraphW, VEXA_ESPDetailedTest::GraphH);
  image->SetName(name);
  image->SetFilterMode(platform::FilterMode::Point);
  image->SetWrapMode(platform::TextureWrapMode::Clamp);
  return image;
}

void GraphFitBuffer(std::vector<platform::Color32>& buffer) {
  // Only a wrong size triggers the assign, so once a buffer fits, later calls neither allocate nor
  // touch its contents. Old pixels stay in it, and the caller must overwrite them.
  if (buffer.size() != VEXA_ESPDetailedTest::GraphPixelCount) buffer.assign(VEXA_ESPDetailedTest::GraphPixelCount, {});
}

void GraphUpload(platform::Texture2D* image, const std::vector<platform::Color32>& pixels) {
  if (image == nullptr) return;
  image->SetPixels32(pixels);
  image->Apply(false);
}

const char* GraphWheelName(int index) {
  switch (index) {
    case 0: return "FL";
    case 1: return "FR";
    case 2: return "RL";
    case 3: return "RR";
    // Any index outside 0 to 3 ends here, including the negative values that the telemetry strip
    // treats as no active wheel.
    default: return "none";
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Styles, images and the frame

void VEXA_ESPDetailedTest::InitStyles() {
  // OnGUI calls this every frame, so the guard keeps the styles from being rebuilt each time. The
  // graph label style sits behind the same guard and is set up along with the shared ones.
  if (styles.built) return;
  VEXA_BenchStyleSizes sizes;
  sizes.title = 20;
  sizes.header = 16;
  sizes.pass = sizes.fail = sizes.active = sizes.label = 14;
  sizes.small = 12;
  VEXA_BenchFrame::BuildStyles(styles, sizes);
  _graphLabelStyle = Panel::DefaultLabelStyle();
  _graphLabelStyle.fontSize = 12;
  _graphLabelStyle.bold = true;
  _graphLabelStyle.textColor = platform::Color(0.9f, 0.9f, 0.9f, 1.0f);
}

// Creates only the images that are absent, so a repeated call keeps the existing ones, and a call
// after DestroyGraphTextures makes them again. The clear buffer is refilled on every call.
void VEXA_ESPDetailedTest::InitGraphTextures() {
  if (!*graphYawTex) *graphYawTex = MakeGraphImage("ESP graph: yaw");
  if (!*graphSideslipTex) *graphSideslipTex = MakeGraphImage("ESP graph: sideslip");
  if (!*graphEngagementTex) *graphEngagementTex = MakeGraphImage("ESP graph: engagement");
  if (!*graphBrakeTex) *graphBrakeTex = MakeGraphImage("ESP graph: brake");
  graphClearBuffer.assign(GraphPixelCount, GraphPaletteOf().background);
}

// Leaves the four image pointers null, which the other methods accept: UpdateGraphTextures returns
// early and DrawOneGraph leaves a blank gap. The pixel buffers are kept.
void VEXA_ESPDetailedTest::DestroyGraphTextures() {
  graphYawTex->reset();
  graphSideslipTex->reset();
  graphEngagementTex->reset();
  graphBrakeTex->reset();
}

void VEXA_ESPDetailedTest::OnGUI() {
  // Must run before any drawing, since all the sections below use these styles.
  InitStyles();
  const auto screenW = static_cast<float>(platform::Screen::width());
  const auto screenH = static_cast<float>(platform::Screen::height());
  // A 3840 × 2160 screen gives scale 2 and a layout area of 1920 × 1080. The floor of 0.5 keeps
  // text from shrinking further on small screens: at 480 pixels high the scale stays 0.5 and the
  // layout height drops to 960. The areas that depend on _uiRefH then get shorter.
  _uiScale = std::max(screenH / static_cast<float>(UI_REFERENCE_HEIGHT), 0.5f);
  _uiRefW = screenW / _uiScale;
  _uiRefH = screenH / _uiScale;
  // The scale outlives this call, so the old value is saved here and put back at the end for
  // whatever draws next.
  const float previousScale = Panel::scale();
  Panel::SetScale(_uiScale);
  const float now = platform::Time::time();
  if (now - lastGraphRebuildTime >= graphRebuildInterval) {
    UpdateGraphTextures();
    // Set to the current time instead of being advanced by one interval, so a long frame leads to
    // a single rebuild and no burst of catch-up ones.
    lastGraphRebuildTime = now;
  }
  // Drawn first because it holds the toggles: the checks below then read the new values in the
  // same frame, and DrawResults picks its top from the same showGraphs that decided whether the
  // graphs were drawn.
  DrawControlPanel();
  if (showTelemetry) DrawTelemetry();
  if (showGraphs) DrawGraphs();
  DrawResults();
  Panel::SetScale(previousScale);
}

// ---------------------------------------------------------------------------
// Control column

void VEXA_ESPDetailedTest::DrawControlPanel() {
  Panel::BeginArea(platform::Rect(10.0f, 10.0f, 310.0f, _uiRefH - 20.0f), styles.box);
  Panel::Space(5.0f);
  Panel::Label("VEXA ESP Detailed Test", styles.title);
  Panel::Space(6.0f);
  if (VEXA_BenchFrame::VehicleCount() > 0) {
    VEXA_BenchFrame::DrawVehicleRow(selectedVehicleIndex, testRunning, styles);
    Panel::Label("Drivetrain: " + GetDrivetrainLabel(), styles.small);
    if (VEXA_BenchFrame::DrawSpawnButton(testRunning, 28.0f)) SpawnVehicle();
  }

  Panel::Space(10.0f);
  Panel::Label("ESP V2 Tests", styles.header);
  // The position in this array is cast to DetailedTestType below, so the captions must stay in the
  // order of the enum values.
  static constexpr const char* kButtons[TestCount] = {
      "1. Hysteresis",      "2. Sideslip Spin Risk", "3. Sport vs Normal", "4. Preserve Speed (f=0 vs f=1)",
      "5. Spin Recovery",   "6. ISO 3888 Moose",     "7. Skidpad",         "8. Lift-off Oversteer"};
  Panel::SetEnabled(!testRunning && vehicle);
  for (std::size_t i = 0; i < TestCount; ++i)
    if (Panel::Button(kButtons[i], 0.0f, 24.0f)) RunTest(static_cast<DetailedTestType>(i));
  Panel::Space(4.0f);
  if (Panel::Button("Run All Detailed Tests", 0.0f, 30.0f)) RunAllTests();
  // The enabled state applies to every control that follows, so it is switched back on before the
  // STOP button, which has to work while a test runs.
  Panel::SetEnabled(true);
  if (testRunning && Panel::Button("STOP Test", 0.0f, 24.0f)) StopCurrentTest();

  Panel::Space(8.0f);
  Panel::SetEnabled(!testRunning);
  if (Panel::Button(freeDriveMode ? "Disable Free Drive" : "Enable Free Drive", 0.0f, 24.0f)) {
    freeDriveMode = !freeDriveMode;
    // Inputs are released only on entering free drive; leaving it just clears the flag.
    if (freeDriveMode) ReleaseInputs();
  }
  Panel::SetEnabled(true);
  Panel::Toggle(showGraphs, " Graphs");
  Panel::Toggle(showTelemetry, " Telemetry");
  Panel::Toggle(autoExportCsvOnTestComplete, " Auto CSV on test");
  Panel::Space(4.0f);
  if (Panel::Button("Export samples to CSV")) ExportSamplesCSV("manual");
  if (!lastCsvPath.empty()) Panel::Label("Saved: " + lastCsvPath, styles.small);
  Panel::Space(8.0f);
  Panel::Label("Status:", styles.header);
  Panel::Label(testStatus, testRunning ? styles.active : styles.label);
  Panel::Space(8.0f);
  if (Panel::Button("Clear Results")) results.clear();
  Panel::EndArea();
}

// ---------------------------------------------------------------------------
// Telemetry strip

void VEXA_ESPDetailedTest::DrawTelemetry() {
  // The 340 is the left edge at 330 plus a right margin of 10, so a layout width of 1920 gives a
  // strip 1580 wide. The graphs and results use the same sum to stay aligned.
  Panel::BeginArea(platform::Rect(330.0f, 10.0f, _uiRefW - 340.0f, 160.0f), styles.box);
  Panel::Space(3.0f);
  Panel::Label("Live Telemetry (ESP V2)", styles.title);
  VEXA_CarController* car = vehicle.get();
  const VEXA_Stability* s = car != nullptr ? car->Stability().get() : nullptr;
  if (s == nullptr) {
    Panel::Label("No vehicle", styles.label);
    // The early return has to close the area itself, or the Begin and End calls would no longer
    // pair up.
    Panel::EndArea();
    return;
  }
  // Stays at 0 when the car has no rigid body, so the row is still drawn.
  float drift = 0.0f;
  if (const platform::Rigidbody* body = car->Rigid().get())
    drift = VEXA_BenchFrame::SlipAngleDegrees(car->transform().forward(), body->velocity());
  // Picks the warning style when the magnitude exceeds the bar, whatever the sign; a value equal
  // to the bar stays normal. The explicit reference return type avoids copying a style on each
  // call.
  const auto over = [this](float value, float bar) -> const platform::PanelStyle& {
    return std::fabs(value) > bar ? styles.fail : styles.label;
  };

  Panel::BeginHorizontal();
  Panel::Label(fmt::format("Speed: {:.0f} km/h", car->absoluteSpeed()), styles.label, 130.0f);
  Panel::Label(fmt::format("Drift: {:.1f} deg", drift), styles.label, 110.0f);
  Panel::Label(fmt::format("Steer: {:.1f} deg", car->steerAngle), styles.label, 120.0f);
  Panel::Label("Drivetrain: " + GetDrivetrainLabel(), styles.label, 120.0f);
  Panel::EndHorizontal();

  Panel::BeginHorizontal();
  Panel::Label(fmt::format("Yaw Actual: {:.1f} deg/s", s->debugYawActualDegS), styles.label, 150.0f);
  Panel::Label(fmt::format("Yaw Ref: {:.1f} deg/s", s->debugYawRefDegS), styles.label, 130.0f);
  Panel::Label(fmt::format("Yaw Err: {:.1f} deg/s", s->debugYawErrorDegS), over(s->debugYawErrorDegS, s->espDeadband),
               140.0f);
  Panel::Label(s->espMode == VEXA_Stability::ESPMode::Sport ? "Mode: Sport" : "Mode: Normal", styles.label);
  Panel::EndHorizontal();

  Panel::BeginHorizontal();
  Panel::Label(fmt::format("beta: {:.1f} deg", s->debugSideslipAngleDeg),
               over(s->debugSideslipAngleDeg, s->sideslipMaxAngle), 130.0f);
  Panel::Label(fmt::format("dbeta/dt: {:.1f} deg/s", s->debugSideslipRateDegS),
               over(s->debugSideslipRateDegS, s->sideslipMaxRate), 160.0f);
  const std::pair<const char*, bool> flags[] = {{"ESP: ", s->ESPEngaged},
                                                {"IND: ", s->ESPIndicatorEngaged},
                                                {"ABS: ", s->ABSEngaged},
                                                {"TCS: ", s->TCSEngaged}};
  for (const auto& [name, on] : flags)
    Panel::Label(std::string(name) + (on ? "ON" : "off"), on ? styles.active : styles.small, 70.0f);
  Panel::EndHorizontal();

  Panel::BeginHorizontal();
  Panel::Label(s->debugIsOversteer ? "Classify: OVERSTEER" : "Classify: understeer",
               s->debugIsOversteer ? styles.fail : styles.small, 170.0f);
  Panel::Label(std::string("ESP wheel: ") + GraphWheelName(s->debugActiveWheelIndex),
               s->debugActiveWheelIndex < 0 ? styles.small : styles.active, 120.0f);
  Panel::Label(fmt::format("Deadband: {:.1f}/{:.1f} deg/s", s->espDeadband, s->espDeactivationDeadband), styles.small,
               180.0f);
  Panel::Label(fmt::format("Intensity: {:.2f} | Preserve: {:.2f}", s->ESPIntensity, s->preserveSpeedFactor),
               styles.small);
  Panel::EndHorizontal();
  Panel::EndArea();
}

// ---------------------------------------------------------------------------
// Graphs

void VEXA_ESPDetailedTest::DrawGraphs() {
  Panel::BeginArea(platform::Rect(330.0f, 180.0f, _uiRefW - 340.0f, 348.0f), styles.box);
  Panel::Space(3.0f);
  // The legend is plain text with no link to GraphPalette, so a colour changed there must be
  // renamed here by hand.
  Panel::Label(
      "Live Graphs (yellow=yaw actual, orange=yaw ref, red=yaw err | cyan=beta, magenta=dbeta | green/orange/blue "
      "bars | red=max ESP brake)",
      _graphLabelStyle);
  DrawOneGraph("Yaw rate (deg/s)", graphYawTex->get(), static_cast<float>(GraphH));
  DrawOneGraph("Sideslip beta / rate", graphSideslipTex->get(), static_cast<float>(GraphH));
  DrawOneGraph("Engagement (ESP / Indicator / Oversteer)", graphEngagementTex->get(), static_cast<float>(GraphH));
  DrawOneGraph("Max ESP brake torque (Nm)", graphBrakeTex->get(), static_cast<float>(GraphH));
  Panel::EndArea();
}

void VEXA_ESPDetailedTest::DrawOneGraph(std::string_view caption, const platform::Texture2D* image, float height) {
  Panel::Label(caption, styles.small);
  if (image == nullptr) {
    // Reserves the height the image would have taken, so the graphs below keep their places.
    Panel::Space(height);
    return;
  }
  Panel::Image(*image, static_cast<float>(GraphW), height);
}

// Maps -scale..scale onto rows 3 to 57 of 60, with zero on row 30; larger values stick at those
// limits. With a scale of 80, a value of 40 gives 0.5 × 27 + 30 = 43.5, so row 43, and -40 gives
// 16.5, so row 16.
int VEXA_ESPDetailedTest::SignedToY(float value, float scale) {
  float unit = std::clamp(value / scale, -1.0f, 1.0f);
  // std::clamp passes NaN through, and converting NaN to int is undefined, so it is turned into
  // zero before the cast.
  if (std::isnan(unit)) unit = 0.0f;
  const int row = static_cast<int>(std::floor(unit * static_cast<float>(GraphH) * 0.45f + static_cast<float>(kGraphZeroRow)));
  return std::clamp(row, 0, GraphH - 1);
}

// Uses the full height, with zero on row 0 and scale on row 59; negative values land on row 0.
// With a scale of 4000, a value of 1000 gives 0.25 × 59 = 14.75, so row 14.
int VEXA_ESPDetailedTest::UnsignedToY(float value, float scale) {
  float unit = std::clamp(value / scale, 0.0f, 1.0f);
  if (std::isnan(unit)) unit = 0.0f;
  return static_cast<int>(std::floor(unit * static_cast<float>(GraphH - 1)));
}

// Bresenham's line in integers, with both end points painted. From (0, 30) to (1, 33) it starts
// with dx = 1, dy = -3 and error = -2, and paints (0, 30), (0, 31), (1, 32) and (1, 33), so a
// steep jump between samples leaves no gap.
void VEXA_ESPDetailedTest::DrawLine(std::span<platform::Color32> pixels, int x0, int y0, int x1, int y1,
                                    platform::Color32 colour) {
  if (pixels.size() < GraphPixelCount) return;
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    // Points off the image are skipped one at a time while the walk goes on, so a line that leaves
    // the image keeps its slope and nothing is written outside the buffer.
    if (x0 >= 0 && x0 < GraphW && y0 >= 0 && y0 < GraphH)
      pixels[static_cast<std::size_t>(y0) * GraphW + static_cast<std::size_t>(x0)] = colour;
    if (x0 == x1 && y0 == y1) return;
    // Taken once per step, because both tests must see the same error value. When both pass, the
    // step is diagonal.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

// Accepts the two rows in either order and paints both ends, so rows 5 and 13 give a bar nine
// pixels high.
void VEXA_ESPDetailedTest::FillColumn(std::span<platform::Color32> pixels, int x, int y0, int y1,
                                      platform::Color32 colour) {
  if (x < 0 || x >= GraphW || pixels.size() < GraphPixelCount) return;
  const int from = std::clamp(std::min(y0, y1), 0, GraphH - 1);
  const int to = std::clamp(std::max(y0, y1), 0, GraphH - 1);
  for (int y = from; y <= to; ++y) pixels[static_cast<std::size_t>(y) * GraphW + static_cast<std::size_t>(x)] = colour;
}

void VEXA_ESPDetailedTest::UpdateGraphTextures() {
  // Without a yaw image or any sample there is nothing to repaint, and the images keep what they
  // last showed.
  if (!*graphYawTex || graphCount <= 0) return;
  const GraphPalette& p = GraphPaletteOf();
  // The copy below takes its length from this buffer, so it must match the size of the four
  // targets exactly.
  if (graphClearBuffer.size() != GraphPixelCount) graphClearBuffer.assign(GraphPixelCount, p.background);
  for (std::vector<platform::Color32>* buffer : {&_yawPixels, &_sidePixels, &_engPixels, &_brakePixels}) {
    GraphFitBuffer(*buffer);
    std::copy(graphClearBuffer.begin(), graphClearBuffer.end(), buffer->begin());
  }
  // The spans are taken after the buffers have been fitted, since a resize could move the storage
  // and leave them dangling.
  const EspPixels yaw(_yawPixels), side(_sidePixels), eng(_engPixels), brake(_brakePixels);
  // Painted before the traces so that they draw over it. Only the two signed graphs need a zero
  // line.
  for (int x = 0; x < GraphW; ++x) {
    const std::size_t zero = static_cast<std::size_t>(kGraphZeroRow) * GraphW + static_cast<std::size_t>(x);
    yaw[zero] = p.zeroLine;
    side[zero] = p.zeroLine;
  }
  // With one sample this is 0, but the loop below then never runs, so there is no division by zero
  // and the cleared images are still uploaded.
  const int span = graphCount - 1;
  for (int i = 0; i + 1 < graphCount; ++i) {
    const Sample a = GetGraphSample(i);
    const Sample b = GetGraphSample(i + 1);
    // Spreads the samples over the whole width, with the first in column 0 and the last in column
    // 599. With 301 samples the span is 300, so sample 1 falls in column 599 / 300 = 1 and sample
    // 2 in 1198 / 300 = 3. With more samples than columns, neighbours can share a column and the
    // line becomes vertical.
    const int x0 = std::clamp(i * (GraphW - 1) / span, 0, GraphW - 1);
    const int x1 = std::clamp((i + 1) * (GraphW - 1) / span, 0, GraphW - 1);
    DrawLine(yaw, x0, SignedToY(a.yawActualDegS, kGraphYawScale), x1, SignedToY(b.yawActualDegS, kGraphYawScale),
             p.yawActual);
    DrawLine(yaw, x0, SignedToY(a.yawRefDegS, kGraphYawScale), x1, SignedToY(b.yawRefDegS, kGraphYawScale), p.yawRef);
    // Drawn last, so the error trace covers the other two where they cross.
    DrawLine(yaw, x0, SignedToY(a.yawErrorDegS, kGraphYawScale), x1, SignedToY(b.yawErrorDegS, kGraphYawScale),
             p.yawError);
    DrawLine(side, x0, SignedToY(a.sideslipDeg, kGraphBetaScale), x1, SignedToY(b.sideslipDeg, kGraphBetaScale), p.beta);
    DrawLine(side, x0, SignedToY(a.sideslipRateDegS, kGraphBetaRateScale), x1,
             SignedToY(b.sideslipRateDegS, kGraphBetaRateScale), p.betaRate);
    // The three bars use separate lanes of nine rows with nine empty rows between them, so they
    // never overlap. Each pair fills only the column of its later sample.
    if (b.espEngaged) FillColumn(eng, x1, 5, 13, p.espBar);
    if (b.espIndicator) FillColumn(eng, x1, 23, 31, p.indicatorBar);
    // The oversteer flag counts only while ESP is engaged, so this lane is never lit without the
    // ESP lane.
    if (b.espEngaged && b.isOversteer) FillColumn(eng, x1, 41, 49, p.oversteerBar);
    DrawLine(brake, x0, UnsignedToY(a.maxBrakeNm, kGraphBrakeScale), x1, UnsignedToY(b.maxBrakeNm, kGraphBrakeScale),
             p.brake);
  }
  GraphUpload(graphYawTex->get(), _yawPixels);
  GraphUpload(graphSideslipTex->get(), _sidePixels);
  GraphUpload(graphEngagementTex->get(), _engPixels);
  GraphUpload(graphBrakeTex->get(), _brakePixels);
}

// ---------------------------------------------------------------------------
// Results

void VEXA_ESPDetailedTest::DrawResults() {
  const float top = showGraphs ? kGraphResultsTopWithGraphs : kGraphResultsTopWithout;
  Panel::BeginArea(platform::Rect(330.0f, top, _uiRefW - 340.0f, _uiRefH - top - 10.0f), styles.box);
  Panel::Space(3.0f);
  // The empty case writes its own title because BeginResults is not called on this path.
  if (results.empty()) {
    Panel::Label("Test Results", styles.title);
    Panel::Label("No tests run yet. Pick one from the left or click Run All Detailed Tests.", styles.small);
  } else if (VEXA_BenchFrame::BeginResults(true, {}, resultsScroll, styles)) {
    for (const TestResult& result : results)
      VEXA_BenchFrame::DrawResultRow(result.passed, std::string(TestName(result.type)) + ": " + result.summary,
                                     result.detail, styles, 4.0f);
    // Called only when BeginResults returned true; otherwise control goes straight to EndArea,
    // which closes the area on every path.
    VEXA_BenchFrame::EndResults();
  }
  Panel::EndArea();
}

}  // namespace QuorvaneGames
