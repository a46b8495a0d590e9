// The road signal: its cycle on game time, the glasses and sources of each
// aspect, a mirrored partner, the stop box, the layers set at wake, a light
// without its settings, and a car held at red and released on green.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vexa/demo/traffic/MVT_Assets.h"
#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT_TrafficLight.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/resources.h"
#include "tests/demo/traffic/traffic_scene.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;
using platform::Ref;
using platform::Vector3;
using State = MVT_TrafficLight::LightState;

// Steps a road signal frame by frame and reads back its state, stop box, glasses and sources.
// MakeSignal builds the signal inactive, a test adjusts its fields, and Wake activates it, so
// whatever the light reads at wake must be set before that call. In a running signal the timer
// decides the state, the state decides whether the stop box is enabled, and the glasses follow one
// frame later. The last test closes the loop by letting a car on a lane react to the stop box.
class MvtTrafficLightTest : public traffic_test::TrafficTest {
 protected:
  // Plain pointers to components that the scene owns. The glasses, sources and shared material
  // stay null when the signal is built without parts. Index 0, 1 and 2 agree with the numeric
  // values of LightState, which the aspect test relies on.
  struct Signal {
    MVT_TrafficLight* light = nullptr;
    platform::Renderer* glass[3] = {};     // red, yellow, green
    platform::Light* source[3] = {};       // red, yellow, green
    platform::BoxCollider* stop = nullptr;
    platform::Material* shared = nullptr;  // every glass's shared material
  };
  // A signal at `at` whose stop box spans the lane at x = 0, with glasses and sources when `parts`.
  Signal MakeSignal(const Vector3& at, bool parts = true) {
    Signal s;
    GameObject* pole = GameObject::Create("Signal");
    // Kept inactive while it is assembled, so that the light does not wake with its references
    // still empty.
    pole->SetActive(false);
    pole->transform().SetPosition(at);
    s.light = pole->AddComponent<MVT_TrafficLight>();
    GameObject* box = GameObject::Create("StopBox", &pole->transform());
    // Centred 0.8 m up with a height of 1.6 m, the box reaches from the pole's base to 1.6 m above
    // it. It covers 3 m to either side and 0.5 m in front and behind.
    box->transform().SetLocalPosition({0, 0.8f, 0});
    s.stop = box->AddComponent<platform::BoxCollider>();
    s.stop->SetSize({6, 1.6f, 1});
    // A trigger gives no collision response, so a car that halts here does so through its own
    // driving and not by hitting a wall.
    s.stop->SetIsTrigger(true);
    s.light->triggerCollider = Ref<platform::BoxCollider>(s.stop);
    if (parts) {
      auto owned = std::make_unique<platform::Material>();
      // The runtime takes ownership and hands back a base pointer, hence the cast. `owned` is
      // empty afterwards, and the material lives as long as the runtime keeps it.
      s.shared = static_cast<platform::Material*>(platform::Runtime::Current().OwnRunTimeObject(std::move(owned)));
      const char* names[3] = {"Red", "Yellow", "Green"};
      for (int i = 0; i < 3; ++i) {
        GameObject* g = GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
        g->SetName(names[i]);
        g->transform().SetParent(&pole->transform(), false);
        // Stacks the glasses at heights 4.0, 3.6 and 3.2 m, red on top, and 4 m to the side,
        // outside the 3 m half-width of the stop box.
        g->transform().SetLocalPosition({4, 4.0f - 0.4f * static_cast<float>(i), 0});
        s.glass[i] = g->GetComponent<platform::Renderer>();
        s.glass[i]->SetSharedMaterial(s.shared);
        s.source[i] = g->AddComponent<platform::Light>();
        // Half intensity is neither the 1 of a lit source nor the 0 of a dark one, so a source the
        // light never touched shows up in the checks.
        s.source[i]->SetIntensity(0.5f);
      }
      s.light->redLight = Ref<platform::Renderer>(s.glass[0]);
      s.light->yellowLight = Ref<platform::Renderer>(s.glass[1]);
      s.light->greenLight = Ref<platform::Renderer>(s.glass[2]);
      s.light->redLightSource = Ref<platform::Light>(s.source[0]);
      s.light->yellowLightSource = Ref<platform::Light>(s.source[1]);
      s.light->greenLightSource = Ref<platform::Light>(s.source[2]);
    }
    return s;
  }
  static void Wake(const Signal& s) { s.light->gameObject().SetActive(true); }
};

TEST_F(MvtTrafficLightTest, TheDefaultCycleIsRedThirtyGreenTwentyYellowTwoOnGameTime) {
  // A quarter of a second is exact in binary, so the timer gathers no rounding error and the run
  // lengths can be compared as whole frames.
  SetStep(0.25f);
  Signal s = MakeSignal({0, 0, 50});
  Wake(s);
  // The lengths of the complete runs of one state, in frames of 0.25 s.
  std::vector<std::pair<State, int>> runs;
  // One cycle is 30 + 20 + 2 = 52 s, or 208 frames, so 520 frames cover two and a half cycles.
  for (int frame = 0; frame < 520; ++frame) {
    Steps(1);
    const State now = s.light->lightState;
    EXPECT_EQ(s.stop->enabled(), now != State::Green) << "frame " << frame;
    if (runs.empty() || runs.back().first != now)
      runs.emplace_back(now, 1);
    else
      ++runs.back().second;
  }
  ASSERT_GE(runs.size(), 5u);
  EXPECT_EQ(runs.front().first, State::Red);
  // The first run may be shortened by the start and the last is cut off by the end of the loop, so
  // only the runs between them are measured. Stopping one short also keeps runs[i + 1] in range.
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
    const auto [state, frames] = runs[i];
    const State next = runs[i + 1].first;
    switch (state) {
      case State::Red: EXPECT_EQ(frames, 120); EXPECT_EQ(next, State::Green); break;
      case State::Green: EXPECT_EQ(frames, 80); EXPECT_EQ(next, State::Yellow); break;
      case State::Yellow: EXPECT_EQ(frames, 8); EXPECT_EQ(next, State::Red); break;
    }
  }
  while (s.light->lightState != State::Green) Steps(1);
  // A paused game holds the cycle.
  const float held = s.light->timer;
  platform::Time::SetTimeScale(0.0f);
  Steps(10);
  // Exact equality holds because a time scale of zero adds nothing to the timer.
  EXPECT_EQ(s.light->timer, held);
  EXPECT_EQ(s.light->lightState, State::Green);
  platform::Time::SetTimeScale(1.0f);
}

TEST_F(MvtTrafficLightTest, EachAspectShowsItsGlassAndSourceOneFrameLater) {
  SetStep(0.5f);
  Signal s = MakeSignal({0, 0, 50});
  Wake(s);
  const Color off(0, 0, 0, 0);
  struct Row {
    float timer;  // set before the frame that decides the state
    State state;
    Color glass[3];
  };
  // The timer still advances by one step of 0.5 s in the deciding frame, so the values keep clear
  // of the limits at 30, 50 and 52 s: 29.0 becomes 29.5, 49.0 becomes 49.5 and 50.5 becomes 51.0.
  const Row rows[] = {
      {29.0f, State::Red, {Color(1, 0, 0, 1), off, off}},
      {49.0f, State::Green, {off, off, Color(0, 1, 0, 1)}},
      {50.5f, State::Yellow, {off, Color(1, 235.0f / 255.0f, 4.0f / 255.0f, 1), off}},
  };
  for (const Row& row : rows) {
    s.light->timer = row.timer;
    Steps(1);  // decides the state
    // Stops the test when the state is wrong, since the colours below would then be judged against
    // the wrong aspect.
    ASSERT_EQ(s.light->lightState, row.state);
    Steps(1);  // shows it
    for (int i = 0; i < 3; ++i) {
      // Reads the renderer's own material and not the shared one. The shared emission has alpha 1
      // while `off` has alpha 0, so even a dark aspect written to the shared material would be
      // noticed at the end.
      const Color c = s.glass[i]->materials()[0]->GetColor("_EmissionColor");
      EXPECT_EQ(c, row.glass[i]) << "glass " << i << " in state " << static_cast<int>(row.state);
      EXPECT_EQ(s.source[i]->intensity(), static_cast<int>(row.state) == (i == 0 ? 0 : i == 1 ? 1 : 2) ? 1.0f : 0.0f)
          << "source " << i << " in state " << static_cast<int>(row.state);
    }
  }
  // The shared material is left as it was.
  EXPECT_EQ(s.shared->GetColor("_EmissionColor"), Color(0, 0, 0, 1));
}

TEST_F(MvtTrafficLightTest, AMirroredLightShowsTheOppositeOfItsPartnerAndItsOwnStateDuringYellow) {
  SetStep(0.5f);
  Signal partner = MakeSignal({0, 0, 50}, false);
  Signal mirror = MakeSignal({20, 0, 50}, false);
  // The partner is linked before either light wakes.
  mirror.light->waitForThisLight = Ref<MVT_TrafficLight>(partner.light);
  Wake(partner);
  Wake(mirror);
  partner.light->SetEnabled(false);  // its state is set by hand
  struct Row {
    State partner;
    float ownTimer;
    State expected;
  };
  // In the first two rows the own timer says the opposite of the expected state, which proves that
  // the partner decides: 0 s alone would mean red and 35 s green. In the yellow rows the own timer
  // decides, so 10 s is red, 35 s is green and 50.5 s plus one step is yellow.
  const Row rows[] = {{State::Red, 0.0f, State::Green},
                      {State::Green, 35.0f, State::Red},
                      {State::Yellow, 10.0f, State::Red},
                      {State::Yellow, 35.0f, State::Green},
                      {State::Yellow, 50.5f, State::Yellow}};
  for (const Row& row : rows) {
    partner.light->lightState = row.partner;
    mirror.light->timer = row.ownTimer;
    Steps(1);
    EXPECT_EQ(mirror.light->lightState, row.expected) << "partner " << static_cast<int>(row.partner);
    EXPECT_EQ(mirror.stop->enabled(), row.expected != State::Green);
  }
}

TEST_F(MvtTrafficLightTest, WakeMovesTheLightAndEveryColliderToItsLayerAndTheIgnoreBoxApart) {
  Signal s = MakeSignal({0, 0, 50}, false);  // no glasses or sources: nothing else changes
  // An inactive child is easily missed by a search for colliders; its layer has to change all the
  // same.
  GameObject* hidden = GameObject::Create("HiddenCollider", &s.light->transform());
  hidden->AddComponent<platform::BoxCollider>();
  hidden->SetActive(false);
  GameObject* ignore = GameObject::Create("IgnoreBox", &s.light->transform());
  // This box is a collider below the light too, so it must end on its own layer although every
  // other collider takes the signal's.
  s.light->triggerIgnoreCollider = Ref<platform::BoxCollider>(ignore->AddComponent<platform::BoxCollider>());
  Wake(s);
  const int layer = platform::LayerMask::NameToLayer("MVT_TrafficLight");
  // An unknown layer name gives -1, so this makes sure the comparisons below are made with a real
  // layer.
  ASSERT_GE(layer, 0);
  EXPECT_EQ(s.light->gameObject().layer(), layer);
  EXPECT_EQ(s.stop->gameObject().layer(), layer);
  EXPECT_EQ(hidden->layer(), layer);
  EXPECT_EQ(ignore->layer(), platform::LayerMask::NameToLayer("Ignore Raycast"));
  // Runs a frame with no glass or source assigned; the light must keep working and stay enabled.
  Steps(1);
  EXPECT_TRUE(s.light->enabled());
  EXPECT_EQ(s.light->lightState, State::Red);
  EXPECT_TRUE(s.stop->enabled());
}

TEST_F(MvtTrafficLightTest, WithoutTheSettingsAssetTheLightLogsAndIsDisabled) {
  traffic_test::LogCaptureScope log;
  platform_test::TempFolder empty;
  // The root moves to an empty folder before the light wakes, so its lookup of the settings comes
  // back null.
  platform::ResourceStore::Current()->SetRoot(empty.path());
  ASSERT_EQ(MVT_Settings::Instance(), nullptr);
  Signal s = MakeSignal({0, 0, 50});
  Wake(s);
  Steps(2);
  EXPECT_TRUE(log.capture.Contains(platform::LogKind::Error, "Signal"));
  EXPECT_TRUE(log.capture.Contains(platform::LogKind::Error, "MVT_Settings"));
  EXPECT_FALSE(s.light->enabled());
  // The timer has not moved in two frames, so the light stopped before its cycle began.
  EXPECT_EQ(s.light->timer, 0.0f);
}

TEST_F(MvtTrafficLightTest, ACarStopsShortOfARedLightWithoutBackingOutAndDrivesOnAfterGreen) {
  MVT_Lane* lane = StraightLane(0.0f);
  Registry();
  Signal s = MakeSignal({0, 0, 45});
  // The shorter red brings the change to green within reach of the test.
  s.light->redTimer = 8.0f;
  Wake(s);
  MVT_CarController* car = Car({0, 0, 15}, false);
  // Taking over is allowed after 1 s, far less than the wait at the light, so the direction check
  // below would catch a car that treats the red light as being stuck.
  car->canTakeover = true;
  car->timeNeededToTakeover = 1.0f;
  car->gameObject().SetActive(true);
  car->SetWaypoint(lane->waypoints[3].get());
  // The near face of the stop box: the pole stands at z = 45 and the box is 1 m deep.
  const float boxNear = 45.0f - 0.5f;
  // 7.5 s at 0.02 s is 375 steps, which ends half a second before the red is over.
  Steps(static_cast<int>(7.5f / 0.02f));  // red all along
  EXPECT_EQ(s.light->lightState, State::Red);
  // The front of the car is its position plus bounds.front, so the bumper and not the centre has
  // to stay short of the box.
  EXPECT_LT(car->transform().position().z + car->bounds.front, boxNear);
  EXPECT_GT(car->transform().position().z, 25.0f) << "it drove up to the light";
  EXPECT_LT(car->currentSpeed, 1.0f);
  EXPECT_TRUE(car->stoppedForReason);
  EXPECT_EQ(car->direction, 1) << "a car held by a light does not back out";
  Steps(static_cast<int>(3.5f / 0.02f));  // green since 8 s
  EXPECT_EQ(s.light->lightState, State::Green);
  EXPECT_GT(car->transform().position().z, 45.0f);
  EXPECT_FALSE(car->stoppedForReason);
}

}  // namespace
