// A traffic car's picture-only looks (wheel model placement, lamp glasses,
// flares) skipped while no camera draws it: shown again, its wheel models,
// glasses and flares are bit for bit those of a twin that was never skipped,
// and the lamps' lights, which light the scene and fade over time, never stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/visibility.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/demo/traffic/traffic_scene.h"
#include "tests/support/culling_twin.h"

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;
using platform_test::FirstDifference;
using platform_test::Picture;

constexpr int kShownFrames = 20;  // frames before the camera looks away
constexpr int kAwayFrames = 40;   // frames nothing draws the car

// Moves its camera sideways in every late pass, as a chase camera does after
// the cars' frame work: the flares are set for where it stood when they asked.
class Drift : public platform::Behaviour {
  PLATFORM_TYPE(Drift, platform::Behaviour, "Tests.MvtCullingDrift", -100)
 public:
  void LateUpdate() override { transform().SetPosition(transform().position() + Vector3(0.05f, 0.0f, 0.0f)); }
};

enum class Away {
  Never,      // the twin: always drawn
  BackEarly,  // the camera looks away, then back before the car asks
  FromStart,  // away from the car's first frame on, then back before it asks
  BackLate,   // back in the late pass, after the car asked: the catch-up
};

// Calls PaintBody in the late pass of the frame it is armed for, after the
// car's lamps ran.
class LatePaint : public platform::Behaviour {
  PLATFORM_TYPE(LatePaint, platform::Behaviour, "Tests.MvtCullingLatePaint", 0)
 public:
  MVT_CarController* car = nullptr;
  bool armed = false;
  void LateUpdate() override {
    if (armed) car->PaintBody();
    armed = false;
  }
};

// What a camera shows of the car (wheel model poses, glasses, flares) and
// what runs whether or not it is drawn (lights, body).
struct Looks {
  Picture shown;
  Picture flares;   // the flares alone (also in `shown`)
  Picture poses;    // the wheel models alone (also in `shown`)
  Picture glasses;  // the glasses alone (also in `shown`)
  Picture lit;
};

Looks Take(MVT_CarController& car) {
  Looks p;
  for (const MVT_CarController::Wheel& wheel : car.wheels) {
    // In the car's frame: a model left alone rides along with the body.
    const Vector3 at = wheel.wheelModel->localPosition();
    const Quaternion q = wheel.wheelModel->localRotation();
    const float pose[7] = {at.x, at.y, at.z, q.x, q.y, q.z, q.w};
    p.shown.Add("pose of " + wheel.wheelModel->gameObject().name(), pose, 7);
    p.poses.Add("pose of " + wheel.wheelModel->gameObject().name(), pose, 7);
  }
  for (std::size_t i = 0; i < car.lights.size(); ++i) {
    const MVT_CarController::Lights& lamp = car.lights[i];
    const std::string name = "lamp " + std::to_string(i);
    if (const platform::LensFlareComponent* flare = lamp.flare.get()) {
      const float f[2] = {flare->intensity, flare->attenuationByLightShape ? 1.0f : 0.0f};
      p.shown.Add("flare of " + name, f, 2);
      p.flares.Add("flare of " + name, f, 2);
    }
    if (const platform::Light* light = lamp.light.get()) {
      const float intensity = light->intensity();
      p.lit.Add("light of " + name, &intensity, 1);
    }
    // What the renderer draws, read without making a copy: the glow, the
    // main colour, the keyword and whether it draws its own copy.
    const platform::Renderer& glass = *lamp.meshRenderer;
    const platform::Material& drawn = *glass.drawnMaterial(0);
    const Color glow = drawn.GetColor(lamp.shaderKeyword);
    const float g[10] = {glow.r, glow.g, glow.b, glow.a, drawn.color.r, drawn.color.g, drawn.color.b, drawn.color.a,
                         drawn.IsKeywordEnabled("_EMISSION") ? 1.0f : 0.0f,
                         &drawn != glass.sharedMaterials[0] ? 1.0f : 0.0f};
    p.shown.Add("glass of " + name, g, 10);
    p.glasses.Add("glass of " + name, g, 10);
  }
  const platform::Rigidbody& body = *car.Rigid();
  const Vector3 v[3] = {body.position(), body.velocity(), body.angularVelocity()};
  p.lit.Add("body", &v[0].x, 9);
  return p;
}

struct Drove {
  Looks before;  // the last frame before the camera looks away
  Looks away;    // after the frames nothing drew the car
  Looks back;    // after the frame that shows it again
  Looks later;   // one frame on
  int drawnFrames = 0;  // frames the car answered drawn, shown phase and away
  int keptCatchUps = 0;  // catch-ups kept by the last frame away
};

class MvtCarCullingTest : public traffic_test::TrafficTest {
 protected:
  // A sedan driving along a straight lane at night, its headlights flared,
  // watched by the main camera 45 m ahead, drifting sideways, which looks
  // away as `mode` says;
  // `crash` crashes it as the camera looks away (hazards and full brake).
  // `undrawn` keeps the frames away from being drawn at all instead.
  // `then` adds what happens while the camera is away.
  enum class Then {
    Nothing,
    MaskedOut,   // the camera keeps looking but stops drawing the car's layers
    GateCloses,  // halfway, the car's detail gate closes and stays closed
    Righted,     // the car is upside down and gets righted as the camera turns back
    // Set up before the first frame:
    SharedGlass,     // the indicators light one glass, the later one in green
    LaterLampStops,  // so, and halfway the later indicator loses its light
    SharedMaterialEdited,  // the headlight glasses' shared material turns magenta after a frame
    LatePaint,       // a headlight glows on the body's paint colour; the body is
                     // repainted in the late pass of the frame the camera turns back
    OtherCarsLamp,   // a second car, made later, lights the first one's headlight glass in green
    SlotSwapped,     // a quarter of the way, the headlight glass's slot gets another shared
                     // material, which turns magenta halfway
  };
  Drove Drive(Away mode, bool crash, bool undrawn = false, Then then = Then::Nothing) {
    Fresh();
    Ground();
    StraightLane(0.0f);
    Registry();
    MVT_CarController* car = Car({0, 0, 2}, true);
    car->isNight = true;
    for (const MVT_CarController::Lights& lamp : car->lights)
      if (lamp.lightType == MVT_CarController::LightType::Headlight)
        lamp.light->gameObject().AddComponent<platform::LensFlareComponent>();
    std::size_t indicators[2] = {0, 0};  // left, right
    std::size_t headlight = 0;
    for (std::size_t i = 0; i < car->lights.size(); ++i) {
      const MVT_CarController::LightType type = car->lights[i].lightType;
      if (type == MVT_CarController::LightType::Indicator_L) indicators[0] = i;
      if (type == MVT_CarController::LightType::Indicator_R) indicators[1] = i;
      if (type == MVT_CarController::LightType::Headlight) headlight = i;
    }
    MVT_CarController::Lights& earlier = car->lights[std::min(indicators[0], indicators[1])];
    MVT_CarController::Lights& later = car->lights[std::max(indicators[0], indicators[1])];
    if (then == Then::SharedGlass || then == Then::LaterLampStops) {
      later.meshRenderer = earlier.meshRenderer;
      later.light->SetColor(Color(0.2f, 1.0f, 0.3f, 1.0f));
    }
    if (then == Then::LatePaint) {
      car->lights[headlight].meshRenderer = car->paints[0].meshRenderer;
      car->lights[headlight].shaderKeyword = car->paints[0].colorString;
    }
    if (then == Then::OtherCarsLamp) {
      MVT_CarController* other = Car({20, 0, 2}, true);
      other->isNight = true;
      for (MVT_CarController::Lights& lamp : other->lights)
        if (lamp.lightType == MVT_CarController::LightType::Headlight) {
          lamp.meshRenderer = car->lights[headlight].meshRenderer;
          lamp.light->SetColor(Color(0.1f, 1.0f, 0.2f, 1.0f));
          break;
        }
    }
    platform::Material* swapped = nullptr;
    if (then == Then::SlotSwapped) {
      auto owned = std::make_unique<platform::Material>();
      owned->color = Color(0.3f, 0.3f, 0.3f, 1.0f);
      swapped = static_cast<platform::Material*>(platform::Runtime::Current().OwnRunTimeObject(std::move(owned)));
    }
    GameObject* eye = GameObject::Create("Camera");
    eye->SetTag("MainCamera");
    eye->transform().SetPosition({3.0f, 4.0f, 45.0f});
    eye->transform().LookAt(car->transform().position());
    eye->AddComponent<platform::Camera>();
    eye->AddComponent<Drift>();
    auto* painter = eye->AddComponent<LatePaint>();
    painter->car = car;
    auto* aim = eye->AddComponent<platform_test::CullingAim>();
    aim->target = platform::Ref<platform::Transform>(&car->transform());
    aim->late = mode == Away::BackLate;
    aim->away = mode == Away::FromStart;
    if (mode == Away::FromStart) eye->transform().LookAt(2.0f * eye->transform().position() - car->transform().position());

    Drove run;
    auto frame = [&] {
      Steps(1);
      run.drawnFrames += car->Drawn() ? 1 : 0;
    };
    for (int i = 0; i < kShownFrames; ++i) frame();
    run.before = Take(*car);
    if (crash) car->crashed = true;
    aim->away = mode != Away::Never;
    if (undrawn) platform::Visibility::SetFrameDrawing(platform::FrameDrawing::Never);
    platform::Camera* camera = eye->GetComponent<platform::Camera>();
    const std::int32_t mask = camera->cullingMask();
    if (then == Then::MaskedOut) camera->SetCullingMask(mask & ~(1 << car->gameObject().layer()));
    for (int i = 0; i < kAwayFrames; ++i) {
      if (i == kAwayFrames / 2 && then == Then::GateCloses) car->distanceForLOD = 0.0f;
      if (i == kAwayFrames / 2 && then == Then::LaterLampStops) later.light = platform::Ref<platform::Light>();
      if (i == kAwayFrames / 4 && then == Then::SlotSwapped)
        car->lights[headlight].meshRenderer->sharedMaterials[0] = swapped;
      if (i == kAwayFrames / 2 && then == Then::SlotSwapped) swapped->color = Color(1.0f, 0.0f, 1.0f, 1.0f);
      if (i == 0 && then == Then::SharedMaterialEdited)
        car->lights[headlight].meshRenderer->sharedMaterials[0]->color = Color(1.0f, 0.0f, 1.0f, 1.0f);
      if (i == kAwayFrames - 1 && then == Then::Righted) {
        // On its roof, due to be righted in the frame the camera turns back.
        car->checkUpsideDown = true;
        car->m_checkUpsideDown = 3.0f - 1.5f * platform::Time::deltaTime();
        car->Rigid()->SetRotation(Quaternion::Euler(0.0f, 0.0f, 180.0f));
      }
      frame();
    }
    run.away = Take(*car);
    camera->SetCullingMask(mask);
    run.keptCatchUps = platform::Visibility::pendingCatchUps();
    aim->away = false;
    platform::Visibility::SetFrameDrawing(platform::FrameDrawing::EveryFrame);
    painter->armed = then == Then::LatePaint;
    Steps(1);
    run.back = Take(*car);
    Steps(1);
    run.later = Take(*car);
    return run;
  }
};

TEST_F(MvtCarCullingTest, ACarShownAgainLooksExactlyLikeItsNeverSkippedTwin) {
  const Drove twins[2] = {Drive(Away::Never, false), Drive(Away::Never, true)};
  for (const Drove& twin : twins) {
    EXPECT_EQ(twin.drawnFrames, kShownFrames + kAwayFrames);
    EXPECT_EQ(twin.keptCatchUps, 0);
  }
  // The twin's flares are lit and change as the car nears the camera.
  EXPECT_NE(FirstDifference(twins[0].away.shown, twins[0].before.shown), "");
  struct Case {
    const char* what;
    Away mode;
    bool crash;
    int drawnFrames;
  };
  const Case cases[] = {
      {"looked away, then back before the car asks", Away::BackEarly, false, kShownFrames},
      {"never drawn since it was enabled, then drawn", Away::FromStart, false, 0},
      {"turned onto in the late pass, after the car asked", Away::BackLate, false, kShownFrames + 1},
      {"crashed while nobody looked: hazards blink, brake lamps light", Away::BackEarly, true, kShownFrames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Drove& twin = twins[c.crash ? 1 : 0];
    const Drove run = Drive(c.mode, c.crash);
    // Turning in the late pass, the camera is one frame late each way: the
    // first frame away still drew the car, the frame back did not, and its
    // catch-up made up for it before the frame was drawn.
    EXPECT_EQ(run.drawnFrames, c.drawnFrames);
    EXPECT_EQ(run.keptCatchUps, 1) << "one catch-up, for the car's wheel models: its flares are set in a drawn frame";
    EXPECT_NE(FirstDifference(run.away.shown, twin.away.shown), "") << "the wheel models and flares waited";
    EXPECT_EQ(FirstDifference(run.away.lit, twin.away.lit), "") << "the lamps and the body ran on";
    EXPECT_EQ(FirstDifference(run.back.shown, twin.back.shown), "");
    EXPECT_EQ(FirstDifference(run.back.lit, twin.back.lit), "");
    EXPECT_EQ(FirstDifference(run.later.shown, twin.later.shown), "");
    EXPECT_EQ(FirstDifference(run.later.lit, twin.later.lit), "");
  }
  // The crashed car's lamps did change while skipped.
  EXPECT_NE(FirstDifference(twins[1].away.lit, twins[0].away.lit), "");
}

// Flares are drawn over every view whatever a camera's layers, so only an
// undrawn frame holds them back; looks that stop being updated (the detail
// gate closing) or whose pose jumps (the upside-down reset) hold what the
// never-skipped twin shows.
TEST_F(MvtCarCullingTest, SkippedLooksHoldTheTwinsWhenTheCarsLayersAreNotDrawnItsGateClosesOrItIsRighted) {
  struct Case {
    const char* what;
    Then then;
  };
  const Case cases[] = {
      {"the camera stops drawing the car's layers", Then::MaskedOut},
      {"the detail gate closes while the car is not drawn", Then::GateCloses},
      {"the car is righted while not drawn", Then::Righted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool masked = c.then == Then::MaskedOut;
    const Drove twin = Drive(Away::Never, false, false, masked ? Then::Nothing : c.then);
    const Away away = masked ? Away::Never : c.then == Then::Righted ? Away::BackLate : Away::BackEarly;
    const Drove run = Drive(away, false, false, c.then);
    if (masked) {
      EXPECT_EQ(run.drawnFrames, kShownFrames) << "the car itself was not drawn";
      EXPECT_EQ(FirstDifference(run.away.flares, twin.away.flares), "") << "its flares still were";
      EXPECT_NE(FirstDifference(run.away.poses, twin.away.poses), "");
    } else {
      EXPECT_NE(FirstDifference(twin.away.shown, twin.before.shown), "");
    }
    EXPECT_EQ(FirstDifference(run.away.lit, twin.away.lit), "");
    EXPECT_EQ(FirstDifference(run.back.shown, twin.back.shown), "");
    EXPECT_EQ(FirstDifference(run.later.shown, twin.later.shown), "");
    EXPECT_EQ(FirstDifference(run.later.lit, twin.later.lit), "");
  }
}

// A glass feeds only the picture of its renderer: whatever its lamps did
// while the car was not drawn, the frame that draws it again shows the
// never-skipped twin's glasses bit for bit.
TEST_F(MvtCarCullingTest, TheFrameThatDrawsTheCarAgainShowsTheTwinsGlasses) {
  struct Case {
    const char* what;
    Away mode;
    Then then;
  };
  const Case cases[] = {
      {"turned onto in the late pass: the catch-up", Away::BackLate, Then::Nothing},
      {"two lamps on one glass: the later write wins", Away::BackLate, Then::SharedGlass},
      {"the later of two lamps on one glass stops writing", Away::BackLate, Then::LaterLampStops},
      {"never drawn: the copy is made from the shared material as it was then", Away::FromStart,
       Then::SharedMaterialEdited},
      {"a paint in the late pass after the skipped lamps", Away::BackLate, Then::LatePaint},
      {"the detail gate closes while the car is not drawn", Away::BackEarly, Then::GateCloses},
      {"the car is righted while not drawn", Away::BackLate, Then::Righted},
      {"another car's lamp writes the glass after the skipped lamp", Away::BackLate, Then::OtherCarsLamp},
      {"the slot gets another material: its copy is made when the lamp runs", Away::BackLate, Then::SlotSwapped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Drove twin = Drive(Away::Never, true, false, c.then);
    const Drove run = Drive(c.mode, true, false, c.then);
    // The hazards blink: the twin's glasses change while the car's wait,
    // until a closing gate writes what is due and they stop for both; the
    // other car's lamp has every due write done before its own, each frame.
    if (c.then == Then::GateCloses || c.then == Then::OtherCarsLamp)
      EXPECT_EQ(FirstDifference(run.away.glasses, twin.away.glasses), "");
    else
      EXPECT_NE(FirstDifference(run.away.glasses, twin.away.glasses), "") << "the glasses waited";
    EXPECT_EQ(FirstDifference(run.back.glasses, twin.back.glasses), "");
    EXPECT_EQ(FirstDifference(run.later.glasses, twin.later.glasses), "");
    EXPECT_EQ(FirstDifference(run.later.lit, twin.later.lit), "");
  }
}

TEST_F(MvtCarCullingTest, WithoutPicturesTheWheelModelsGlassesAndFlaresWaitButTheLightsLight) {
  const Drove twin = Drive(Away::Never, true);
  const Drove run = Drive(Away::Never, true, /*undrawn=*/true);
  EXPECT_EQ(run.drawnFrames, kShownFrames);
  // Nothing shown moved while no frame was drawn: the wheel models stand
  // where they were last placed and the glasses and flares keep their values.
  EXPECT_EQ(FirstDifference(run.away.shown, run.before.shown), "");
  EXPECT_NE(FirstDifference(twin.away.shown, twin.before.shown), "");
  // The lights lit, faded and blinked exactly as the drawn twin's did.
  EXPECT_NE(FirstDifference(run.away.lit, run.before.lit), "");
  EXPECT_EQ(FirstDifference(run.away.lit, twin.away.lit), "");
  EXPECT_EQ(FirstDifference(run.back.shown, twin.back.shown), "");
}

}  // namespace
