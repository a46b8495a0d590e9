/*
 * Builds a telemetry overlay on a template root and keeps its torque curve matched to the player
 * vehicle. Register hands the runtime a builder; BuildTelemetry lays out the canvas, the panel,
 * the label blocks, the wheel columns and the graph, and stores the created labels in the
 * VEXA_Telemetry component's fields through tables of member pointers. Two graph series are bound
 * to the graph driver's channels, while the third is filled by a small component that compares the
 * active player vehicle with the one it last handled. Positions inside the panel count from its
 * lower left corner.
 */
#include "vexa/demo/VEXA_DemoTelemetry.h"

#include <string>
#include <utility>
#include <vector>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/ui/VEXA_Telemetry.h"
#include "vexa/ui/VEXA_UIGraph.h"
#include "vexa/ui/VEXA_UIGraphDriver.h"

namespace QuorvaneGames {

namespace {

using platform::Color;
using platform::GameObject;

const Color kTelemetryPanel(0.06f, 0.06f, 0.08f, 0.72f);
const Color kTelemetryText(0.95f, 0.95f, 0.95f, 1.0f);
const Color kTelemetryHeading(1.0f, 0.80f, 0.35f, 1.0f);
// This colour and the next two are used for both a legend label and its graph series, so changing
// one here keeps the pair matched.
const Color kTelemetryRpm(1.0f, 0.55f, 0.10f, 1.0f);
const Color kTelemetrySpeed(0.25f, 0.85f, 1.0f, 1.0f);
const Color kTelemetryTorque(0.95f, 0.95f, 0.30f, 1.0f);

// Shows the player vehicle's torque curve in the graph whenever the player
// vehicle changes (the overlay is made before the scene registers its car).
class VEXA_DemoTelemetryCurve : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_DemoTelemetryCurve, VEXA_UIComponent, "QuorvaneGames.VEXA_DemoTelemetryCurve", 0)

 public:
  VEXA_DemoTelemetryCurve() = default;
  VEXA_DemoTelemetryCurve(const VEXA_DemoTelemetryCurve&) = default;

  platform::Ref<VEXA_UIGraphDriver> driver;

 protected:
  void Update() override {
    VEXA_SceneManager* manager = VEXASceneManager();
    VEXA_UIGraphDriver* graphDriver = driver.get();
    // Returning before shownFor_ is touched keeps a vehicle change pending until both the manager
    // and the driver are there.
    if (manager == nullptr || graphDriver == nullptr) return;
    if (manager->activePlayerVehicle == *shownFor_) return;
    *shownFor_ = manager->activePlayerVehicle;
    graphDriver->ShowTorqueCurve(VEXA_DemoTelemetry::kTorqueCurveSeries);
  }

 private:
  // The vehicle the curve was last requested for; comparing against it limits ShowTorqueCurve to
  // changes instead of every frame.
  platform::Transient<platform::Ref<VEXA_CarController>> shownFor_;
};

// A rectangle by its lower left corner and size, in reference pixels of the
// parent laid out from its lower left.
GameObject* TelemetryBox(GameObject& parent, const std::string& name, float x, float y, float w, float h) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  // Both anchors and the pivot are at (0, 0), so x and y place the box's lower left corner
  // relative to the parent's, whatever the parent's size.
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h});
  return object;
}

platform::Text* TelemetryLabel(GameObject& parent, const std::string& name, float x, float y, float w, float h,
                               float size, Color color = kTelemetryText, const std::string& text = {}) {
  auto* label = TelemetryBox(parent, name, x, y, w, h)->AddComponent<platform::Text>();
  label->text = text;
  label->fontSize = size;
  label->alignment = platform::TextAnchor::MiddleLeft;
  label->color = color;
  // The overlay's canvas sorts above the heads-up display, so its graphics must not take pointer
  // hits meant for controls beneath them.
  label->raycastTarget = false;
  return label;
}

// A column of labels from the top down, `step` reference pixels apart.
struct TelemetryColumn {
  GameObject& parent;
  float x, top, width, step, size;
  int row = 0;
  platform::Ref<platform::Text> Next(const std::string& name) {
    // Counted up before use because a box is placed by its lower edge: with top 720 and step 22
    // the first label spans 698 to 720 and the fifth starts at 610.
    ++row;
    return TelemetryLabel(parent, name, x, top - step * static_cast<float>(row), width, step, size);
  }
};

void BuildTelemetry(GameObject& root) {
  auto* canvas = root.AddComponent<platform::Canvas>();
  canvas->sortingOrder = 2;  // over the heads-up display
  auto* scaler = root.AddComponent<platform::CanvasScaler>();
  scaler->uiScaleMode = platform::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {VEXA_DemoTelemetry::kReferenceWidth, VEXA_DemoTelemetry::kReferenceHeight};
  // Weighs width and height equally when the screen's aspect ratio differs from the reference.
  scaler->matchWidthOrHeight = 0.5f;
  auto* telemetry = root.AddComponent<VEXA_Telemetry>();

  const platform::Rect box = VEXA_DemoTelemetry::kPanelRect;
  GameObject* panel = TelemetryBox(root, "Telemetry Panel", box.x(), box.y(), box.width(), box.height());
  auto* plate = panel->AddComponent<platform::Image>();
  plate->color = kTelemetryPanel;
  plate->raycastTarget = false;
  TelemetryLabel(*panel, "Title", 10, 722, 500, 32, 24.0f, kTelemetryHeading, "Telemetry");

  // The vehicle: assists, gear and control on the left, speeds and torque on
  // the right; below them the inputs the driver asks for and those the
  // vehicle applies.
  using Field = VEXA_Telemetry::Label VEXA_Telemetry::*;
  // One column of labels: each entry pairs the VEXA_Telemetry field to fill with the name of the
  // label object made for it. The order of the entries is the order on screen.
  struct Block {
    float x, top, width, size;
    std::vector<std::pair<Field, const char*>> labels;
  };
  // The lower blocks start at 600, which leaves a gap under the upper ones: five rows of 22 from
  // 720 end at 610. Five rows from 600 end at 490, above the wheel columns' top at 476. A sixth
  // upper row would end at 588 and overlap the block below.
  const Block blocks[] = {
      {10, 720, 240, 17.0f,
       {{&VEXA_Telemetry::ABS, "ABS"},
        {&VEXA_Telemetry::ESP, "ESP"},
        {&VEXA_Telemetry::TCS, "TCS"},
        {&VEXA_Telemetry::gear, "Gear"},
        {&VEXA_Telemetry::controllable, "Controllable"}}},
      {260, 720, 250, 17.0f,
       {{&VEXA_Telemetry::wheelSpeed, "Wheel Speed"},
        {&VEXA_Telemetry::physicalSpeed, "Physical Speed"},
        {&VEXA_Telemetry::engineRPM, "Engine RPM"},
        {&VEXA_Telemetry::finalTorque, "Final Torque"}}},
      {10, 600, 240, 16.0f,
       {{&VEXA_Telemetry::throttle_P, "Throttle P"},
        {&VEXA_Telemetry::steer_P, "Steer P"},
        {&VEXA_Telemetry::brake_P, "Brake P"},
        {&VEXA_Telemetry::handbrake_P, "Handbrake P"},
        {&VEXA_Telemetry::clutch_P, "Clutch P"}}},
      {260, 600, 250, 16.0f,
       {{&VEXA_Telemetry::throttle_V, "Throttle V"},
        {&VEXA_Telemetry::steer_V, "Steer V"},
        {&VEXA_Telemetry::brake_V, "Brake V"},
        {&VEXA_Telemetry::handbrake_V, "Handbrake V"},
        {&VEXA_Telemetry::clutch_V, "Clutch V"}}},
  };
  for (const Block& block : blocks) {
    // A new column for each block restarts the row count at zero.
    TelemetryColumn column{*panel, block.x, block.top, block.width, 22, block.size};
    for (const auto& [field, name] : block.labels) telemetry->*field = column.Next(name);
  }

  // Four wheel rows side by side.
  using WheelField = VEXA_Telemetry::Label VEXA_Telemetry::WheelInfo::*;
  using Row = VEXA_Telemetry::WheelInfo;
  // Nine rows of 19 from 476 end at 305, just above the legend, whose labels reach up to 296.
  // Another row would end at 286 and run into it.
  const std::pair<WheelField, const char*> wheelLabels[] = {
      {&Row::wheelName, "Name"},       {&Row::RPM_Wheel, "RPM"},         {&Row::Torque_Wheel, "Torque"},
      {&Row::Brake_Wheel, "Brake"},    {&Row::Force_Wheel, "Force"},     {&Row::Angle_Wheel, "Angle"},
      {&Row::Sideways_Wheel, "Sideways"}, {&Row::Forward_Wheel, "Forward"}, {&Row::GroundHit_Wheel, "Ground"}};
  // Sized before the loop, so the reference taken to each element stays valid while its labels are
  // filled in.
  telemetry->wheelInfos.resize(VEXA_Telemetry::kWheelRows);
  for (int i = 0; i < VEXA_Telemetry::kWheelRows; ++i) {
    // Columns are 126 apart and 124 wide, leaving a gap of 2: the first starts at 10, the second
    // at 136 and the fourth at 388, ending at 512 inside the 520 wide panel.
    TelemetryColumn column{*panel, 10.0f + 126.0f * static_cast<float>(i), 476, 124, 19, 13.0f};
    Row& row = telemetry->wheelInfos[static_cast<std::size_t>(i)];
    for (const auto& [field, name] : wheelLabels) row.*field = column.Next("Wheel " + std::to_string(i) + " " + name);
  }

  // The graph with its legend above it.
  const platform::Rect g = VEXA_DemoTelemetry::kGraphRect;
  TelemetryLabel(*panel, "Legend RPM", 10, 276, 120, 20, 14.0f, kTelemetryRpm, "Engine RPM");
  TelemetryLabel(*panel, "Legend Speed", 140, 276, 120, 20, 14.0f, kTelemetrySpeed, "Speed");
  TelemetryLabel(*panel, "Legend Torque", 270, 276, 200, 20, 14.0f, kTelemetryTorque, "Torque curve");
  // kGraphRect is measured from the screen's corner but the graph is a child of the panel, so the
  // panel's origin is subtracted: 1390 - 1380 and 310 - 300 put it at (10, 10). Its top is then
  // 270, just below the legend at 276.
  GameObject* graphObject = TelemetryBox(*panel, "Graph", g.x() - box.x(), g.y() - box.y(), g.width(), g.height());
  auto* graph = graphObject->AddComponent<VEXA_UIGraph>();
  graph->raycastTarget = false;
  // Must cover the highest series index, kTorqueCurveSeries = 2, before the series are assigned by
  // index.
  graph->series.resize(3);
  graph->series[VEXA_DemoTelemetry::kRpmSeries] = {"Engine RPM", kTelemetryRpm, 2.0f, {}, 0, 0};
  graph->series[VEXA_DemoTelemetry::kSpeedSeries] = {"Speed", kTelemetrySpeed, 2.0f, {}, 0, 0};
  graph->series[VEXA_DemoTelemetry::kTorqueCurveSeries] = {"Torque curve", kTelemetryTorque, 1.5f, {}, 0, 0};
  auto* driver = graphObject->AddComponent<VEXA_UIGraphDriver>();
  driver->targetGraph = graph;
  // The torque curve has no binding here; VEXA_DemoTelemetryCurve requests it through the same
  // driver.
  driver->bindings = {{VEXA_UIGraphDriver::DataChannel::EngineRPM, VEXA_DemoTelemetry::kRpmSeries},
                      {VEXA_UIGraphDriver::DataChannel::Speed, VEXA_DemoTelemetry::kSpeedSeries}};
  graphObject->AddComponent<VEXA_DemoTelemetryCurve>()->driver = driver;
}

}  // namespace

void VEXA_DemoTelemetry::Register() {
  // The lambda captures nothing, so the runtime can keep it without depending on the lifetime of
  // any object here.
  platform::Runtime::Current().RegisterTemplate(TemplateName, [](GameObject& root) { BuildTelemetry(root); });
}

}  // namespace QuorvaneGames
