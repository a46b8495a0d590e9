// Police lights on the shared test car: the electronic double flashes on
// scaled game time, writes only on a change of state, the siren switch and
// its phase, the frozen clock, and the reflector bar with its steady white
// bulbs and turning reflectors.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_PoliceLights.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/core/vehicle_test_support.h"

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;
using platform::Vector4;

struct Bar {
  std::vector<platform::Light*> red, blue, white;
  std::vector<platform::MeshRenderer*> redBulbs, blueBulbs, whiteBulbs;
  std::vector<platform::Transform*> reflectors;
};

class PoliceLightsTest : public core_test::VehicleTest {
 protected:
  PoliceLightsTest() {
    platform::Time::SetFixedDeltaTime(0.01f);
    platform::Time::SetCaptureDeltaTime(0.01f);
    material_.SetShader(platform::Shader::Find("Standard"));
    material_.SetColor("_EmissionColor", Color(0.1f, 0.2f, 0.3f, 1.0f));
  }

  // The test car with a bar of two red, two blue (and, with reflectors, two
  // white) lights and bulbs; the bulbs share one material.
  VEXA_PoliceLights* Spawn(bool reflectors, bool enabled = true) {
    platform::Material* material = &material_;
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    vehicle_test::RegisterTestVehicle("PoliceCar", options, [=](GameObject& root) {
      GameObject* barObject = GameObject::Create("PoliceLights", &root.transform());
      auto* bar = barObject->AddComponent<VEXA_PoliceLights>();
      auto light = [&](const char* name) {
        return platform::Ref<platform::Light>(GameObject::Create(name, &barObject->transform())->AddComponent<platform::Light>());
      };
      auto bulb = [&](const char* name) {
        GameObject* g = GameObject::Create(name, &barObject->transform());
        g->AddComponent<platform::MeshFilter>();
        auto* r = g->AddComponent<platform::MeshRenderer>();
        r->SetSharedMaterial(material);
        return platform::Ref<platform::Renderer>(r);
      };
      bar->redLights = {light("RedLight0"), light("RedLight1")};
      bar->blueLights = {light("BlueLight0"), light("BlueLight1")};
      bar->redBulbs = {bulb("RedBulb0"), bulb("RedBulb1"), {}};  // an empty entry is skipped
      bar->blueBulbs = {bulb("BlueBulb0"), bulb("BlueBulb1")};
      if (reflectors) {
        bar->whiteLights = {light("WhiteLight0"), light("WhiteLight1")};
        bar->whiteBulbs = {bulb("WhiteBulb0"), bulb("WhiteBulb1")};
        bar->rotatingReflectors = {&GameObject::Create("Reflector0", &barObject->transform())->transform(),
                                   &GameObject::Create("Reflector1", &barObject->transform())->transform()};
      }
      bar->SetEnabled(enabled);
    });
    car_ = vehicle_test::SpawnTestVehicle("PoliceCar");
    bar_ = car_->gameObject().GetComponentInChildren<VEXA_PoliceLights>(true);
    {
      GameObject& holder = bar_->gameObject();
      for (std::size_t i = 0; i < holder.childCount(); ++i) {
        GameObject& g = *holder.child(i);
        const std::string& n = g.name();
        if (auto* l = g.GetComponent<platform::Light>()) {
          (n.starts_with("Red") ? parts_.red : n.starts_with("Blue") ? parts_.blue : parts_.white).push_back(l);
        } else if (auto* r = g.GetComponent<platform::MeshRenderer>()) {
          (n.starts_with("Red") ? parts_.redBulbs : n.starts_with("Blue") ? parts_.blueBulbs : parts_.whiteBulbs)
              .push_back(r);
        } else {
          parts_.reflectors.push_back(&g.transform());
        }
      }
    }
    return bar_;
  }

  static Vector4 Emission(const platform::Renderer* r) {
    const Color c = r->propertyBlock().GetColor(VEXA_PoliceLights::EmissionColorId());
    return Vector4(c.r, c.g, c.b, c.a);
  }
  // Every light of the group at `intensity` and every bulb glowing `emission`.
  static void ExpectGroup(const std::vector<platform::Light*>& lights,
                          const std::vector<platform::MeshRenderer*>& bulbs, float intensity, Vector4 emission,
                          const char* what) {
    for (const platform::Light* l : lights) EXPECT_EQ(l->intensity(), intensity) << what;
    for (const platform::MeshRenderer* b : bulbs) {
      const Vector4 e = Emission(b);
      EXPECT_NEAR(e.x, emission.x, 1e-5f) << what;
      EXPECT_NEAR(e.y, emission.y, 1e-5f) << what;
      EXPECT_NEAR(e.z, emission.z, 1e-5f) << what;
      EXPECT_NEAR(e.w, emission.w, 1e-5f) << what;
    }
  }
  // Runs frames until `offset` seconds of game time have passed since `from`.
  void RunTo(float from, float offset) {
    while (platform::Time::time() - from < offset - 1e-4f) rt().RunFrames(1);
  }

  platform::Material material_;
  VEXA_CarController* car_ = nullptr;
  VEXA_PoliceLights* bar_ = nullptr;
  Bar parts_;
};

const Vector4 kDark(0, 0, 0, 1);

TEST_F(PoliceLightsTest, ElectronicDoubleFlashesFollowTheCycle) {
  VEXA_PoliceLights* bar = Spawn(false);
  Steps(2);
  const Color sharedBefore = material_.GetColor(VEXA_PoliceLights::EmissionColorId());
  bar->SetSiren(true);
  const float t0 = bar->startedAt();
  EXPECT_FLOAT_EQ(t0, platform::Time::time());
  struct Case {
    float at;  // s after SetSiren(true)
    bool red, blue;
  };
  const Case cases[] = {{0.05f, true, false}, {0.13f, false, false}, {0.2f, true, false}, {0.3f, false, false},
                        {0.55f, false, true}, {0.7f, false, true},   {0.8f, false, false}, {1.05f, true, false}};
  for (const Case& c : cases) {
    RunTo(t0, c.at);
    SCOPED_TRACE(c.at);
    ExpectGroup(parts_.red, parts_.redBulbs, c.red ? 1.0f : 0.0f, c.red ? Vector4(8, 0, 0, 8) : kDark, "red");
    ExpectGroup(parts_.blue, parts_.blueBulbs, c.blue ? 1.0f : 0.0f, c.blue ? Vector4(0, 0, 8, 8) : kDark, "blue");
  }
  // The shared bulb material never changes; the bulbs keep it.
  const Color sharedAfter = material_.GetColor(VEXA_PoliceLights::EmissionColorId());
  EXPECT_EQ(sharedAfter, sharedBefore);
  for (const platform::MeshRenderer* b : parts_.redBulbs) EXPECT_EQ(b->sharedMaterial(), &material_);
}

TEST_F(PoliceLightsTest, GroupsAreWrittenOnlyWhenTheirStateChanges) {
  VEXA_PoliceLights* bar = Spawn(false);
  Steps(2);
  bar->SetSiren(true);
  const float t0 = bar->startedAt();
  RunTo(t0, 0.02f);
  ASSERT_EQ(parts_.red[0]->intensity(), 1.0f);
  // Marks the test writes itself: a write by the bar would overwrite them.
  parts_.red[0]->SetIntensity(0.5f);
  parts_.blue[0]->SetIntensity(0.25f);
  RunTo(t0, 0.09f);  // still the first red flash: nothing is written
  EXPECT_EQ(parts_.red[0]->intensity(), 0.5f);
  EXPECT_EQ(parts_.blue[0]->intensity(), 0.25f);
  RunTo(t0, 0.12f);  // the flash ends: both groups are written once
  EXPECT_EQ(parts_.red[0]->intensity(), 0.0f);
  EXPECT_EQ(parts_.blue[0]->intensity(), 0.0f);
  parts_.blue[0]->SetIntensity(0.25f);
  RunTo(t0, 0.16f);
  EXPECT_EQ(parts_.blue[0]->intensity(), 0.25f);
}

TEST_F(PoliceLightsTest, TheSirenSwitchKeepsOrRestartsThePhase) {
  VEXA_PoliceLights* bar = Spawn(false);
  Steps(2);
  bar->SetSiren(true);
  const float t0 = bar->startedAt();
  RunTo(t0, 0.3f);
  bar->SetSiren(true);  // already on: the cycle goes on
  EXPECT_EQ(bar->startedAt(), t0);
  RunTo(t0, 0.55f);
  EXPECT_TRUE(bar->blueActive());
  EXPECT_FALSE(bar->redActive());
  // Off at once, without a frame.
  bar->SetSiren(false);
  EXPECT_EQ(bar->sirenMode, VEXA_PoliceLights::SirenMode::Off);
  ExpectGroup(parts_.blue, parts_.blueBulbs, 0.0f, kDark, "off");
  ExpectGroup(parts_.red, parts_.redBulbs, 0.0f, kDark, "off");
  // Written directly, the mode keeps the phase of the last restart: at +0.75
  // the second blue flash (a restart would be between flashes).
  bar->sirenMode = VEXA_PoliceLights::SirenMode::On;
  RunTo(t0, 0.75f);
  EXPECT_TRUE(bar->blueActive());
  // Switched on again through SetSiren, the cycle starts with red.
  bar->SetSiren(false);
  bar->SetSiren(true);
  const float t1 = bar->startedAt();
  EXPECT_GT(t1, t0);
  RunTo(t1, 0.03f);
  EXPECT_TRUE(bar->redActive());
}

TEST_F(PoliceLightsTest, AFrozenClockFreezesTheFlashes) {
  VEXA_PoliceLights* bar = Spawn(false);
  Steps(2);
  bar->SetSiren(true);
  RunTo(bar->startedAt(), 0.05f);
  ASSERT_TRUE(bar->redActive());
  platform::Time::SetTimeScale(0.0f);
  Steps(30);
  EXPECT_TRUE(bar->redActive());
  EXPECT_EQ(parts_.red[0]->intensity(), 1.0f);
  platform::Time::SetTimeScale(1.0f);
}

TEST_F(PoliceLightsTest, EnablingAndDisablingTurnEveryGroupOff) {
  VEXA_PoliceLights* bar = Spawn(false);
  Steps(2);
  bar->SetSiren(true);
  RunTo(bar->startedAt(), 0.05f);
  bar->SetEnabled(false);
  ExpectGroup(parts_.red, parts_.redBulbs, 0.0f, kDark, "disabled");
  Steps(3);
  EXPECT_EQ(parts_.red[0]->intensity(), 0.0f);
  bar->SetEnabled(true);  // the cycle restarts with red in the next frame
  Steps(1);
  EXPECT_TRUE(bar->redActive());
}

TEST_F(PoliceLightsTest, BeforeTheFirstEnableOnlyLightsAreTouched) {
  VEXA_PoliceLights* bar = Spawn(false, false);
  Steps(1);
  ASSERT_FALSE(bar->hasPropertyBlock());
  bar->ApplyState(true, false);
  EXPECT_EQ(parts_.red[0]->intensity(), 1.0f);
  EXPECT_FALSE(parts_.redBulbs[0]->HasPropertyBlock());
}

TEST_F(PoliceLightsTest, ReflectorBarsBurnSteadilyAndTurnTheirReflectors) {
  platform::Time::SetCaptureDeltaTime(1.0f / 60.0f);
  platform::Time::SetFixedDeltaTime(1.0f / 60.0f);
  struct Case {
    const char* what;
    float speed, emission;
    float turnPerFrame;  // degrees
    Vector4 glow;
  };
  const Case cases[] = {{"defaults", 360.0f, 8.0f, 6.0f, Vector4(8, 8, 8, 8)},
                        {"negative speed acts as 0", -90.0f, 8.0f, 0.0f, Vector4(8, 8, 8, 8)},
                        {"negative emission acts as 0", 360.0f, -2.0f, 6.0f, Vector4(0, 0, 0, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    parts_ = {};
    VEXA_PoliceLights* bar = Spawn(true);
    bar->rotationSpeed = c.speed;
    bar->emissionIntensity = c.emission;
    Steps(3);
    // Off: dark and still.
    for (const auto* group : {&parts_.red, &parts_.blue, &parts_.white})
      for (const platform::Light* l : *group) EXPECT_EQ(l->intensity(), 0.0f);
    for (const platform::Transform* r : parts_.reflectors) EXPECT_EQ(r->localRotation(), platform::Quaternion::identity());
    // On: every group lit with white emission, the reflectors turning.
    bar->SetSiren(true);
    Steps(1);
    ExpectGroup(parts_.red, parts_.redBulbs, 1.0f, c.glow, "red");
    ExpectGroup(parts_.blue, parts_.blueBulbs, 1.0f, c.glow, "blue");
    ExpectGroup(parts_.white, parts_.whiteBulbs, 1.0f, c.glow, "white");
    Steps(4);
    const platform::Quaternion turned = platform::Quaternion::Euler(0.0f, 5.0f * c.turnPerFrame, 0.0f);
    for (const platform::Transform* r : parts_.reflectors)
      EXPECT_NEAR(platform::Quaternion::Angle(r->localRotation(), turned), 0.0f, 0.05f);
    // Off again at once, and still.
    bar->SetSiren(false);
    ExpectGroup(parts_.white, parts_.whiteBulbs, 0.0f, kDark, "white off");
    const platform::Quaternion held = parts_.reflectors[0]->localRotation();
    Steps(3);
    EXPECT_EQ(parts_.reflectors[0]->localRotation(), held);
    platform::DestroyImmediate(&car_->gameObject());
  }
}

TEST(PoliceFlare, CarriesItsTwoValues) {
  const VEXA_PoliceFlare flare;
  EXPECT_EQ(flare.source.get(), nullptr);
  EXPECT_FLOAT_EQ(flare.brightness, 0.7f);
}

}  // namespace
