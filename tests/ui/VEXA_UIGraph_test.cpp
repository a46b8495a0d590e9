// The telemetry graph as the lines it draws (segment end points on a 100 x
// 50 rectangle at the screen's corner), its rings and redraws, and the
// channel driver on the shared test vehicle.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/ui/VEXA_UIGraph.h"
#include "vexa/ui/VEXA_UIGraphDriver.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector2;

constexpr float kGraphW = 100.0f, kGraphH = 50.0f;

struct Segment {
  Vector2 from, to;  // the centre line of a drawn quad
};

// The graph sits under a canvas with a zero layout and a fixed size, so drawn coordinates can be
// compared directly with values from 0 to 100 across and 0 to 50 up. Two series exist, which makes
// 2 the first index out of range.
class UIGraphTest : public platform_test::RuntimeTest {
 protected:
  UIGraphTest() {
    platform::Screen::SetSize(1280, 720);
    root = GameObject::Create("Canvas");
    canvas = root->AddComponent<platform::Canvas>();
    GameObject* object = GameObject::Create("Graph", &root->transform());
    object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {0, 0}, {0, 0}, {}, {kGraphW, kGraphH});
    graph = object->AddComponent<VEXA_UIGraph>();
    graph->series.resize(2);
  }
  // Lines only: no background, no grid.
  void LinesOnly() {
    graph->backgroundColor.a = 0.0f;
    graph->showGrid = false;
  }
  // The list is cleared first because drawing appends to it. The returned reference is to the
  // fixture's own list, so its content is replaced by the next call to Drawn(), Quads() or
  // Segments().
  const platform::ScreenDrawList& Drawn() {
    list.Clear();
    graph->Draw(list, 1.0f);
    return list;
  }
  // A quad is stored as two separate triangles, hence six vertices.
  std::size_t Quads() { return Drawn().vertices().size() / 6; }
  // Averaging the two corners at each end cancels the line's thickness and leaves its centre line.
  // The fourth corner is found at vertex 5 because the second triangle repeats corners 0 and 2.
  // Call LinesOnly() first, or background and grid quads are counted as segments too.
  std::vector<Segment> Segments() {
    const auto& v = Drawn().vertices();
    std::vector<Segment> out;
    // Triangles (0, 1, 2) and (0, 2, 3): corners 0, 1, 2 then 5.
    for (std::size_t q = 0; q + 6 <= v.size(); q += 6)
      out.push_back({{(v[q].x + v[q + 1].x) / 2, (v[q].y + v[q + 1].y) / 2},
                     {(v[q + 2].x + v[q + 5].x) / 2, (v[q + 2].y + v[q + 5].y) / 2}});
    return out;
  }
  void Push(int series, int n, float first = 0.0f) {
    for (int i = 0; i < n; ++i) graph->PushSample(series, first + static_cast<float>(i));
  }

  GameObject* root;
  platform::Canvas* canvas;
  VEXA_UIGraph* graph;
  platform::ScreenDrawList list;
};

// After 150 pushes into 100 slots the head is 150 mod 100 = 50. That slot is the next to be
// overwritten and so holds the oldest sample, and drawing has to start there rather than at slot
// 0. A hundred points make 99 segments.
TEST_F(UIGraphTest, AFullRingDrawsItsLastSamplesOldestAtTheLeft) {
  LinesOnly();
  graph->maxSamples = 100;
  Push(0, 150);  // 0..149: the ring holds 50..149
  EXPECT_EQ(graph->series[0].count, 100);
  EXPECT_EQ(graph->series[0].head, 50);
  const std::vector<Segment> lines = Segments();
  ASSERT_EQ(lines.size(), 99u);
  // Auto range: 50..149 widened by 5 % each side.
  const float lo = 50.0f - 4.95f, hi = 149.0f + 4.95f;
  // The range is 99 wide plus 4.95 at both ends, 108.9 in all, so the sample 50 is drawn at 50 *
  // 4.95 / 108.9, about 2.27, and 149 at about 47.73.
  auto y = [&](float v) { return kGraphH * (v - lo) / (hi - lo); };
  EXPECT_NEAR(lines.front().from.x, 0.0f, 1e-4f);
  EXPECT_NEAR(lines.front().from.y, y(50.0f), 1e-3f);
  EXPECT_NEAR(lines.back().to.x, kGraphW, 1e-3f);
  EXPECT_NEAR(lines.back().to.y, y(149.0f), 1e-3f);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_NEAR(lines[k].from.x, kGraphW * static_cast<float>(k) / 99.0f, 1e-3f) << k;
    EXPECT_NEAR(lines[k].from.y, y(50.0f + static_cast<float>(k)), 1e-3f) << k;
  }
}

// For the samples 1 and 2 the automatic range is 0.95 to 2.05, which puts them at 0.05 / 1.1 and
// 1.05 / 1.1 of the height. Equal samples have no spread to scale by; 7 is given the range 6.5 to
// 7.5 and lands in the middle. With the fixed range, values beyond it are held at the edge and the
// segment is still drawn.
TEST_F(UIGraphTest, LinesByTheSamplesAndTheRange) {
  struct Row {
    const char* what;
    std::vector<float> samples;
    bool autoRange;
    std::size_t segments;
    std::vector<float> ys;  // of the points, oldest first
  };
  const float h = kGraphH;
  const Row rows[] = {
      {"one sample draws nothing", {3.0f}, true, 0, {}},
      {"two samples draw one segment", {1.0f, 2.0f}, true, 1, {h * 0.05f / 1.1f, h * 1.05f / 1.1f}},
      {"equal samples: value +- 0.5, across the middle", {7.0f, 7.0f, 7.0f}, true, 2, {h / 2, h / 2, h / 2}},
      {"outside a fixed range: at the edges", {-5.0f, 0.5f, 12.0f}, false, 2, {0.0f, h / 2, h}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LinesOnly();
    // Without clearing, the samples of the previous row would stay in the ring and add segments.
    graph->Clear();
    graph->autoRange = row.autoRange;
    for (float v : row.samples) graph->PushSample(0, v);
    const std::vector<Segment> lines = Segments();
    ASSERT_EQ(lines.size(), row.segments);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // Segment k joins points k and k + 1, so ys holds one entry more than there are segments.
      EXPECT_NEAR(lines[k].from.y, row.ys[k], 1e-3f) << k;
      EXPECT_NEAR(lines[k].to.y, row.ys[k + 1], 1e-3f) << k;
    }
  }
}

// A rejected push neither creates the series' buffer nor marks the graph for redrawing. Of the
// three values passed to PushSamples() the third has no series and is dropped.
TEST_F(UIGraphTest, PushesOutsideTheListAreIgnoredAndPushSamplesFillsWhatBothHold) {
  graph->PushSample(-1, 1.0f);
  graph->PushSample(2, 1.0f);
  EXPECT_TRUE(graph->series[0].samples.empty());
  EXPECT_FALSE(graph->_dirty);
  const float values[] = {4.0f, 5.0f, 6.0f};
  graph->PushSamples(values);
  EXPECT_EQ(graph->series[0].samples[0], 4.0f);
  EXPECT_EQ(graph->series[1].samples[0], 5.0f);
  EXPECT_EQ(graph->series[1].count, 1);
  EXPECT_TRUE(graph->_dirty);
  graph->Clear();
  EXPECT_EQ(graph->series[1].count, 0);
  // Clearing resets the stored values as well as the count, while the buffer itself remains
  // readable.
  EXPECT_EQ(graph->series[1].samples[0], 0.0f);
}

// The 64 curve points are spread over the whole width although the ring has room for 100, so the
// horizontal spacing follows the sample count and not the capacity. The last sample falls exactly
// on the end of the range, at 10.
TEST_F(UIGraphTest, AStaticCurveSpansTheFullWidth) {
  LinesOnly();
  graph->maxSamples = 100;
  const platform::AnimationCurve curve{{0.0f, 0.0f, 1.0f, 1.0f}, {10.0f, 10.0f, 1.0f, 1.0f}};
  graph->SetStaticCurve(0, &curve, 0.0f, 10.0f, 64);
  EXPECT_EQ(graph->series[0].count, 64);
  EXPECT_EQ(graph->series[0].head, 64);
  EXPECT_EQ(graph->series[0].samples.size(), 100u);
  EXPECT_FLOAT_EQ(graph->series[0].samples[63], curve.Evaluate(10.0f));
  const std::vector<Segment> lines = Segments();
  ASSERT_EQ(lines.size(), 63u);
  EXPECT_NEAR(lines.front().from.x, 0.0f, 1e-4f);
  EXPECT_NEAR(lines.back().to.x, kGraphW, 1e-3f);
  // Later pushes continue the ring where the curve ended.
  graph->PushSample(0, 3.0f);
  EXPECT_EQ(graph->series[0].samples[64], 3.0f);
  EXPECT_EQ(graph->series[0].count, 65);
  // Without a curve or outside the list: nothing.
  graph->SetStaticCurve(0, nullptr, 0.0f, 1.0f, 64);
  // Both rejected calls must leave the series as it was, with the 64 curve points and the one
  // push.
  graph->SetStaticCurve(5, &curve, 0.0f, 1.0f, 64);
  EXPECT_EQ(graph->series[0].count, 65);
}

// A curve of 150 points does not fit into 100 slots, so the shared limit grows to 150. The curve
// then fills its ring exactly, which wraps the head back to 0.
TEST_F(UIGraphTest, ACurveFinerThanTheRingRaisesItAndEmptiesTheOthersAtTheirNextPush) {
  LinesOnly();
  graph->maxSamples = 100;
  Push(0, 10);
  const platform::AnimationCurve curve{{0.0f, 1.0f}, {1.0f, 2.0f}};
  graph->SetStaticCurve(1, &curve, 0.0f, 1.0f, 150);
  EXPECT_EQ(graph->maxSamples, 150);
  EXPECT_EQ(graph->series[1].count, 150);
  EXPECT_EQ(graph->series[1].head, 0);
  // Series 0 still draws its own ring until it is pushed again.
  EXPECT_EQ(Segments().size(), 9u + 149u);
  // The buffer of series 0 still has the old size of 100. This push notices the difference,
  // resizes it to 150 and drops the ten earlier samples, leaving the new one in slot 0.
  graph->PushSample(0, 42.0f);
  EXPECT_EQ(graph->series[0].samples.size(), 150u);
  EXPECT_EQ(graph->series[0].count, 1);
  EXPECT_EQ(graph->series[0].samples[0], 42.0f);
}

// Resolutions below two are raised to two, giving the values at both ends of the range, 1 and 9.
// The loop does not clear the graph in between, so a count of 2 each time also shows that setting
// a curve replaces the series instead of appending.
TEST_F(UIGraphTest, ACurveOfOnePointIsTakenAsTwo) {
  const platform::AnimationCurve curve{{0.0f, 1.0f, 0.0f, 0.0f}, {4.0f, 9.0f, 0.0f, 0.0f}};
  for (int resolution : {1, 0, -3}) {
    SCOPED_TRACE(resolution);
    graph->SetStaticCurve(0, &curve, 0.0f, 4.0f, resolution);
    const VEXA_UIGraph::GraphSeries& s = graph->series[0];
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.head, 2);
    EXPECT_FLOAT_EQ(s.samples[0], 1.0f);
    EXPECT_FLOAT_EQ(s.samples[1], 9.0f);
  }
}

// A count of n stands for n divisions and draws n + 1 lines, with n taken as at least 1. So 4 by 4
// gives 5 + 5 = 10 quads, and 3 by 0 gives 4 + 2 = 6.
TEST_F(UIGraphTest, GridLinesBelowOneDrawTheTwoEdges) {
  graph->backgroundColor.a = 0.0f;
  struct Row {
    int x, y;
    std::size_t quads;
  };
  for (const Row& row : {Row{0, 0, 4}, Row{-2, 1, 4}, Row{1, 1, 4}, Row{4, 4, 10}, Row{3, 0, 6}}) {
    SCOPED_TRACE(testing::Message() << row.x << " x " << row.y);
    graph->gridLinesX = row.x;
    graph->gridLinesY = row.y;
    EXPECT_EQ(Quads(), row.quads);
  }
  // Zero columns: the vertical lines stand at the left and right edge.
  graph->gridLinesX = 0;
  graph->gridLinesY = 0;
  const auto& v = Drawn().vertices();
  // Quads 2 and 3, starting at vertices 12 and 18, are the vertical lines; the horizontal ones
  // come first. Corners 0 and 2 are opposite, so their mean is the centre of the line.
  EXPECT_NEAR((v[12].x + v[14].x) / 2, 0.0f, 1e-4f);
  EXPECT_NEAR((v[18].x + v[20].x) / 2, kGraphW, 1e-4f);
  // A background adds one quad under them; an empty rectangle draws nothing.
  graph->backgroundColor.a = 0.5f;
  EXPECT_EQ(Quads(), 5u);
  graph->rectTransform()->SetLayout({0, 0}, {0, 0}, {0, 0}, {}, {0.0f, kGraphH});
  EXPECT_EQ(Quads(), 0u);
}

TEST_F(UIGraphTest, TheCanvasRebuildsOncePerFrameAndOnlyAfterAChange) {
  graph->PushSample(0, 1.0f);
  // This frame uses up the pending change from the push, so that the baseline count starts from a
  // clean graph.
  rt().Frame();
  const std::uint64_t built = canvas->rebuildCount();
  for (int i = 0; i < 5; ++i) graph->PushSample(0, static_cast<float>(i));
  rt().Frame();
  // Five pushes within one frame lead to a single rebuild, and the two idle frames after it add
  // none.
  EXPECT_EQ(canvas->rebuildCount(), built + 1);
  rt().Frame();
  rt().Frame();
  EXPECT_EQ(canvas->rebuildCount(), built + 1);
  graph->PushSample(1, 2.0f);
  rt().Frame();
  EXPECT_EQ(canvas->rebuildCount(), built + 2);
}

// Pushes four series every frame from its Update.
class GraphFeed : public platform::Behaviour {
  PLATFORM_TYPE(GraphFeed, platform::Behaviour, "Tests.GraphFeed", 0)

 public:
  platform::Ref<VEXA_UIGraph> graph;
  float t = 0.0f;
  void Update() override {
    t += 1.0f;
    // The first three values move away from zero each frame, so the automatic range changes as
    // well as the samples.
    const float values[] = {t, -t, t * 0.5f, 3.0f};
    graph->PushSamples(values);
  }
};

// The draw data grows while the rings fill; once they are full a frame of
// pushes, the late pass and the canvas's rebuild allocate nothing.
TEST_F(UIGraphTest, PushingAndRedrawingAllocateNothingOnceTheRingsAreFull) {
  graph->maxSamples = 64;
  graph->series.resize(4);
  root->AddComponent<GraphFeed>()->graph = graph;
  // Seventy frames are more than the 64 slots, so all the rings are full and have begun to wrap
  // before counting starts.
  rt().RunFrames(70);
  const std::uint64_t built = canvas->rebuildCount();
  platform::AllocationScope scope;
  rt().RunFrames(30);
  EXPECT_EQ(scope.count(), 0u);
  // One rebuild per measured frame proves that the graph was redrawn; otherwise a count of zero
  // allocations would mean little.
  EXPECT_EQ(canvas->rebuildCount(), built + 30);
  EXPECT_EQ(graph->series[3].count, 64);
}

// The driver on the shared test vehicle, held in the air without gravity.
class UIGraphDriverTest : public UIGraphTest {
 protected:
  // The base fixture has already built the graph, and the driver is added to the same object.
  // Gravity is off so that falling does not add to the measured acceleration.
  UIGraphDriverTest() {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    vehicle_test::RegisterTestVehicle("TestVehicle", options);
    car = vehicle_test::SpawnTestVehicle("TestVehicle", {0.0f, 20.0f, 0.0f});
    scene = VEXA_SceneManager::Instance();
    scene->activePlayerVehicle = car;
    driver = graph->gameObject().AddComponent<VEXA_UIGraphDriver>();
    driver->targetGraph = graph;
  }
  // Bindings pile up in call order, which is also the order of the samples when two of them share
  // a series. The index goes in unchecked, so tests can bind series that do not exist.
  void Bind(VEXA_UIGraphDriver::DataChannel channel, int series) { driver->bindings.push_back({channel, series}); }

  VEXA_CarController* car;
  VEXA_SceneManager* scene;
  VEXA_UIGraphDriver* driver;
};

// Sets the body's velocity before the driver samples it: `accel` m/s² along
// the car's forward axis from rest.
class SteadyPush : public platform::Behaviour {
  PLATFORM_TYPE(SteadyPush, platform::Behaviour, "Tests.SteadyPush", -1000)

 public:
  platform::Ref<platform::Rigidbody> body;
  float accel = 0.0f;
  int steps = 0;
  // The velocity is computed from the step count instead of being added up, so whatever physics
  // did to the body since the last step is overwritten. From one step to the next it grows by
  // accel times the step length, which is a constant acceleration. Zero angular velocity keeps the
  // car facing along z, so the push stays longitudinal.
  void FixedUpdate() override {
    ++steps;
    body->SetVelocity(platform::Vector3(0.0f, 0.0f, accel * platform::Time::fixedDeltaTime() *
                                                        static_cast<float>(steps)));
    body->SetAngularVelocity(platform::Vector3::zero());
  }
};

TEST_F(UIGraphDriverTest, TheGForceChannelsReadTheStepsAcceleration) {
  using C = VEXA_UIGraphDriver::DataChannel;
  auto* push = GameObject::Create("Push")->AddComponent<SteadyPush>();
  push->body = car->Rigid();
  // 4.905 is half of 9.81 m/s², so the longitudinal channel has to read 0.5 g.
  push->accel = 4.905f;
  rt().RunFrames(10);
  EXPECT_NEAR(driver->ReadChannel(*car, C::GForce_Longitudinal), 0.5f, 1e-3f);
  EXPECT_NEAR(driver->ReadChannel(*car, C::GForce_Lateral), 0.0f, 1e-3f);
  // Paused: both read 0.
  platform::Time::SetTimeScale(0.0f);
  EXPECT_EQ(driver->ReadChannel(*car, C::GForce_Longitudinal), 0.0f);
  EXPECT_EQ(driver->ReadChannel(*car, C::GForce_Lateral), 0.0f);
  platform::Time::SetTimeScale(1.0f);
  // A new player vehicle starts from zero, even while the old one accelerates.
  VEXA_CarController* other = vehicle_test::SpawnTestVehicle("TestVehicle", {10.0f, 20.0f, 0.0f});
  // The driver has to drop the old car's motion here, since a difference between the velocities of
  // two cars is not an acceleration.
  scene->activePlayerVehicle = other;
  Bind(C::GForce_Longitudinal, 0);
  driver->Update();
  EXPECT_EQ(graph->series[0].samples[0], 0.0f);
  EXPECT_EQ(driver->ReadChannel(*other, C::GForce_Longitudinal), 0.0f);
}

TEST_F(UIGraphDriverTest, BindingsPushTheirChannelsIntoTheirSeries) {
  using C = VEXA_UIGraphDriver::DataChannel;
  car->engineRPM = 3100.0f;
  car->speed = -12.0f;
  Bind(C::EngineRPM, 0);
  Bind(C::Speed, 1);
  Bind(static_cast<C>(42), 0);  // outside the table: 0
  Bind(C::EngineRPM, 2);        // outside the list: nothing
  Bind(C::EngineRPM, -1);
  driver->Update();
  // Series 0 receives two samples in one Update(): the engine speed, then the 0 from the unknown
  // channel.
  EXPECT_EQ(graph->series[0].count, 2);
  EXPECT_EQ(graph->series[0].samples[0], 3100.0f);
  EXPECT_EQ(graph->series[0].samples[1], 0.0f);
  EXPECT_EQ(graph->series[1].count, 1);
  EXPECT_EQ(graph->series[1].samples[0], -12.0f);
  // Without a player vehicle or a graph: nothing.
  scene->activePlayerVehicle = {};
  driver->Update();
  EXPECT_EQ(graph->series[1].count, 1);
}

TEST_F(UIGraphDriverTest, StaticCurvesComeFromTheEngineAndTheInputStage) {
  driver->ShowTorqueCurve(0);
  EXPECT_EQ(graph->series[0].count, 64);
  driver->ShowSteeringCurve(1);
  EXPECT_EQ(graph->series[1].count, 64);
  // No player vehicle: nothing.
  scene->activePlayerVehicle = {};
  // Emptying the series first makes the later count of 0 show that the call added nothing.
  graph->Clear();
  driver->ShowTorqueCurve(0);
  EXPECT_EQ(graph->series[0].count, 0);
}

}  // namespace
