// Wheel blur on the shared test car with scripted wheel speeds: the smoothed
// blur value, the camera fade and strength written to "_BlurIntensity", the
// non-finite guards, the pose (offset, child rotations, camber), overrides,
// the reload on disable and enable, and the renderers' set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <limits>
#include <string>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/effects/VEXA_WheelBlur.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/core/vehicle_test_support.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;
using core_test::ScriptedWheel;

// Writes rpm, camber and alignment into scripted wheels and reads back what the blur made of them:
// its smoothed values, the intensity in each disc's property block and the discs' poses. The
// constructor puts the settings and the material in place before Spawn creates the car, and Spawn
// runs one step so the renderers exist. Wheel i, blurIntensity()[i], wheelBlurRenderers()[i] and
// child i of the blur belong together, which the helpers depend on. Tests of exact numbers disable
// the component and call UpdateBlur or Reload themselves, so the time step is theirs to choose.
class WheelBlurTest : public core_test::VehicleTest {
 protected:
  // The settings name the blurred-wheel template; its material is the shipped one.
  WheelBlurTest() {
    // Builds one JSON member, with the template's name taken from the component's constant so the
    // two cannot drift apart.
    WriteSettings(std::string(R"("wheelBlur": ")") + VEXA_WheelBlur::DefaultTemplateName + "\"");
    std::ifstream shipped(std::string(VEXA_DEFAULT_RESOURCES_DIR) + "/" + VEXA_WheelBlur::DefaultMaterialName + ".json");
    std::stringstream text;
    // Copies the shipped file whole and stores it below under the same name, so the shader name
    // checked later is the one that ships.
    text << shipped.rdbuf();
    WriteAsset(VEXA_WheelBlur::DefaultMaterialName, text.str());
  }
  // The test car (scripted wheels, no gravity) with a wheel blur add-on;
  // `dress` runs on the blur in the template.
  VEXA_WheelBlur* Spawn(std::function<void(VEXA_WheelBlur&, GameObject& root)> dress = {}) {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.makeWheel = [](GameObject& w) -> VEXA_WheelCollider* { return w.AddComponent<ScriptedWheel>(); };
    // `dress` is captured by value, so the registered builder holds its own copy and does not
    // depend on Spawn's parameter.
    vehicle_test::RegisterTestVehicle("BlurCar", options, [dress](GameObject& root) {
      GameObject* addOns = &root.GetComponentInChildren<VEXA_OtherAddons>(true)->gameObject();
      auto* blur = GameObject::Create("WheelBlur", &addOns->transform())->AddComponent<VEXA_WheelBlur>();
      if (dress) dress(*blur, root);
    });
    car_ = vehicle_test::SpawnTestVehicle("BlurCar");
    platform_test::ViewingCamera();  // the discs are shown while a camera draws the car
    blur_ = car_->OtherAddonsManager()->WheelBlur().get();
    // After this step there is one renderer per active wheel, which Intensity and Holder index
    // into.
    Steps(1);
    return blur_;
  }
  // The static cast is valid because Spawn's makeWheel creates every wheel as a ScriptedWheel.
  ScriptedWheel* Wheel(std::size_t i) {
    return static_cast<ScriptedWheel*>(car_->AllWheelColliders()[i].get());
  }
  void SetRpm(float rpm) {
    for (std::size_t i = 0; i < 4; ++i) Wheel(i)->rpm = rpm;
  }
  // Read from the renderer's property block and not from the material, which several discs may
  // share; each disc has its own value.
  float Intensity(std::size_t i) const {
    const platform::MeshRenderer* r = blur_->wheelBlurRenderers()[i].blurredWheel.get();
    return r->propertyBlock().GetFloat(VEXA_WheelBlur::BlurIntensityID());
  }
  // Each disc hangs under a holder. The holder carries position, alignment and camber, while the
  // disc below it carries the side's rotation and the scale.
  platform::Transform& Holder(std::size_t i) const {
    return *blur_->wheelBlurRenderers()[i].blurredWheel->transform().parent();
  }
  // A player camera whose render camera the test places.
  platform::Camera* PlayerCamera() {
    GameObject* rig = GameObject::Create("PlayerCamera");
    auto* player = rig->AddComponent<VEXA_Camera>();
    auto* camera = GameObject::Create("Render", &rig->transform())->AddComponent<platform::Camera>();
    player->actualCamera = camera;
    // The fade looks at the scene manager's active player camera; until this is set it counts as
    // 1.
    VEXA_SceneManager::Instance()->activePlayerCamera = player;
    return camera;
  }

  VEXA_CarController* car_ = nullptr;
  VEXA_WheelBlur* blur_ = nullptr;
};

TEST_F(WheelBlurTest, EveryActiveWheelGetsOneBlurredCopyOfTheSettingsTemplate) {
  VEXA_WheelBlur* blur = Spawn();
  // Asserted, because the loop below indexes four entries.
  ASSERT_EQ(blur->wheelBlurRenderers().size(), 4u);
  ASSERT_EQ(blur->blurIntensity().size(), 4u);
  EXPECT_EQ(blur->gameObject().childCount(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const VEXA_WheelBlur::Wheel& w = blur->wheelBlurRenderers()[i];
    ASSERT_NE(w.blurredWheel.get(), nullptr);
    EXPECT_EQ(w.wheelCollider.get(), car_->AllWheelColliders()[i].get());
    // The holders are created in wheel order, so the child index can stand for the wheel index.
    EXPECT_EQ(&Holder(i).gameObject(), blur->gameObject().child(i));
    // Without a target material the template's own: the blur shader.
    const platform::Material* material = w.blurredWheel->sharedMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->shader, "Quorvane Games/VEXA/Wheel Blur");
    const platform::Shader* shader = platform::Shader::Find(material->shader);
    ASSERT_NE(shader, nullptr);
    // The intensity is written by property name, so the shader has to declare it for the value to
    // have an effect.
    EXPECT_NE(shader->FindProperty("_BlurIntensity"), nullptr);
  }
}

TEST_F(WheelBlurTest, TheBlurValueFollowsTheWheelSpeed) {
  struct Case {
    const char* what;
    float rpm, smoothness, dt;
    int frames;
    float expected;
  };
  // The target is the absolute rpm divided by 2000, so 3000 gives 1.5. Each pass covers smoothness
  // times dt of the gap: 20 at 0.05 s is the whole gap in one frame, 10 is half of it, giving 0.75
  // and then 0.75 + 0.375 = 1.125.
  const Case cases[] = {
      {"3000 rpm settles at 1.5", 3000.0f, 20.0f, 0.05f, 1, 1.5f},
      {"1000 rpm at 0.5", 1000.0f, 20.0f, 0.05f, 3, 0.5f},
      {"4000 rpm at 2", 4000.0f, 20.0f, 0.05f, 3, 2.0f},
      {"backwards counts the same", -3000.0f, 20.0f, 0.05f, 1, 1.5f},
      {"smoothness 10 covers half the gap", 3000.0f, 10.0f, 0.05f, 1, 0.75f},
      {"and half of the rest next frame", 3000.0f, 10.0f, 0.05f, 2, 1.125f},
      {"smoothness 0 never moves", 3000.0f, 0.0f, 0.05f, 5, 0.0f},
  };
  VEXA_WheelBlur* blur = Spawn();
  blur->SetEnabled(false);  // the test runs the passes itself
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from zero; otherwise the settled value of the case before would shift the
    // half-gap results.
    blur->blurIntensity().assign(4, 0.0f);
    blur->smoothness = c.smoothness;
    SetRpm(c.rpm);
    for (int i = 0; i < c.frames; ++i) blur->UpdateBlur(c.dt);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(blur->blurIntensity()[i], c.expected, 1e-5f);
    EXPECT_NEAR(Intensity(0), c.expected, 1e-5f) << "no camera: fade 1";
  }
}

TEST_F(WheelBlurTest, TheCameraFadeAndTheMultiplierScaleTheShownIntensity) {
  VEXA_WheelBlur* blur = Spawn();
  blur->SetEnabled(false);
  SetRpm(3000.0f);
  // One pass is enough here: the smoothness is 20 by default, and 20 times 0.05 covers the whole
  // gap.
  blur->UpdateBlur(0.05f);  // blur 1.5
  platform::Camera* camera = PlayerCamera();
  // Stays valid for the whole test, since no step runs and the car does not move.
  const Vector3 model = Wheel(0)->wheelModel->position();
  struct Case {
    float distance, multiplier, shown;  // m, -, fade × 1.5 × clamp01(multiplier)
  };
  // The fade rises linearly from 0 at 1.5 m to 1 at 5 m. At 2.2 m it is 0.7 / 3.5 = 0.2, shown as
  // 0.2 × 1.5 = 0.3; at 3.25 m it is 0.5, shown as 0.75. A multiplier of 1.5 is cut to 1 and one
  // of -1 is raised to 0.
  const Case cases[] = {{1.0f, 1.0f, 0.0f},  {1.5f, 1.0f, 0.0f},   {2.2f, 1.0f, 0.3f},  {3.25f, 1.0f, 0.75f},
                        {5.0f, 1.0f, 1.5f},  {10.0f, 1.0f, 1.5f},  {10.0f, 1.5f, 1.5f}, {10.0f, 0.5f, 0.75f},
                        {10.0f, -1.0f, 0.0f}, {2.2f, 0.5f, 0.15f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " m, multiplier " << c.multiplier);
    // The offset runs along one axis, so its length is exactly the distance under test.
    camera->transform().SetPosition(model + Vector3(0.0f, c.distance, 0.0f));
    blur->multiplier = c.multiplier;
    blur->UpdateBlur(0.05f);
    EXPECT_NEAR(Intensity(0), c.shown, 1e-4f);
  }
  EXPECT_NEAR(VEXA_WheelBlur::CameraFade(true, 2.2f), 0.2f, 1e-6f);
  // Without an active player camera the fade is 1.
  blur->multiplier = 1.0f;
  // A player camera whose render camera is disabled does not count as active, even though the
  // scene manager still refers to it.
  camera->SetEnabled(false);
  blur->UpdateBlur(0.05f);
  EXPECT_NEAR(Intensity(0), 1.5f, 1e-5f);
}

TEST_F(WheelBlurTest, NonFiniteReadingsAreReplacedOrReset) {
  VEXA_WheelBlur* blur = Spawn();
  blur->SetEnabled(false);
  SetRpm(1000.0f);
  // Gives every wheel a finite reading of 1000 to fall back on. The three checks below each use a
  // different wheel, so they do not disturb one another.
  blur->UpdateBlur(0.05f);
  // A non-finite wheel speed reuses the last finite one.
  Wheel(0)->rpm = std::numeric_limits<float>::quiet_NaN();
  blur->UpdateBlur(0.05f);
  EXPECT_EQ(blur->wheelBlurRenderers()[0].lastFiniteRPM, 1000.0f);
  // A NaN let into the smoothing would stay there, as each new value is built from the last one.
  EXPECT_NEAR(blur->blurIntensity()[0], 0.5f, 1e-5f);
  // A non-finite blur value starts again from 0.
  blur->smoothness = 10.0f;
  blur->blurIntensity()[1] = std::numeric_limits<float>::infinity();
  blur->UpdateBlur(0.05f);
  // Restarted from 0, the value covers half of the gap to 0.5 in this pass, hence 0.25. Without
  // the reset, infinity would remain.
  EXPECT_NEAR(blur->blurIntensity()[1], 0.25f, 1e-5f);
  // A spin that overflows becomes 0.
  Wheel(2)->rpm = std::numeric_limits<float>::max();
  blur->UpdateBlur(0.05f);
  EXPECT_EQ(blur->wheelBlurRenderers()[2].wheelRPM, 0.0f);
}

TEST_F(WheelBlurTest, SafeAngleKeepsTheRemainderAndDropsNonFiniteAngles) {
  struct Case {
    float in, out;
  };
  // The remainder keeps its sign, so -370 becomes -10 and not 350, and angles within one turn pass
  // through unchanged.
  for (const Case& c : {Case{370.0f, 10.0f}, Case{-370.0f, -10.0f}, Case{720.0f, 0.0f}, Case{45.0f, 45.0f},
                        Case{std::numeric_limits<float>::infinity(), 0.0f},
                        Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}})
    EXPECT_FLOAT_EQ(VEXA_WheelBlur::SafeAngle(c.in), c.out) << c.in;
}

TEST_F(WheelBlurTest, HoldersSitOutsideTheirWheelsWithTheSidesChildRotation) {
  VEXA_WheelBlur* blur = Spawn();
  blur->SetEnabled(false);
  // Poses the discs afresh with the spin at 0, so the child rotations checked below are purely
  // those of the side.
  blur->Reload();
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(car_->AllWheelColliders()[i]->gameObject().name());
    // Wheels are ordered left, right, left, right, so odd indices are on the right.
    const bool right = i % 2 == 1;
    // The holders are direct children of the blur, so the wheel model is brought into the blur's
    // local space to compare with localPosition.
    const Vector3 model = blur->transform().InverseTransformPoint(Wheel(i)->wheelModel->position());
    const Vector3 holder = Holder(i).localPosition();
    EXPECT_NEAR(holder.x, model.x + (right ? 0.1f : -0.1f), 1e-5f) << "0.1 m further out";
    EXPECT_NEAR(holder.y, model.y, 1e-5f);
    EXPECT_NEAR(holder.z, model.z, 1e-5f);
    const platform::Transform& child = blur->wheelBlurRenderers()[i].blurredWheel->transform();
    // The right disc is the left one turned half a turn about the up axis, so both show the same
    // face outward.
    const Quaternion expected = right ? Quaternion::Euler(0.0f, 180.0f, 90.0f) : Quaternion::Euler(0.0f, 0.0f, 90.0f);
    EXPECT_NEAR(Quaternion::Angle(child.localRotation(), expected), 0.0f, 0.01f);
    EXPECT_NEAR((child.localScale() - Vector3(0.06f, 0.06f, 0.06f)).magnitude(), 0.0f, 1e-6f);
    EXPECT_NEAR(Quaternion::Angle(Holder(i).rotation(), Wheel(i)->GetAlignmentRotation()), 0.0f, 0.01f);
  }
  // Without physical alignment the holder turns by the camber about the
  // vehicle's forward axis, outward on both sides.
  for (std::size_t i = 0; i < 4; ++i) {
    Wheel(i)->physicalAlignment = false;
    Wheel(i)->camber = 4.0f;
  }
  blur->Reload();
  for (std::size_t i = 0; i < 4; ++i) {
    // The same camber of 4 degrees gets opposite signs on the two sides, because both turn about
    // one shared axis.
    const float camber = i % 2 == 1 ? 4.0f : -4.0f;
    // The camber is multiplied from the left, so it turns about the vehicle's forward axis in
    // world space and not about the wheel's own.
    const Quaternion expected =
        Quaternion::AngleAxis(camber, car_->transform().forward()) * Wheel(i)->transform().rotation();
    EXPECT_NEAR(Quaternion::Angle(Holder(i).rotation(), expected), 0.0f, 0.01f) << i;
  }
}

TEST_F(WheelBlurTest, OverridesApplyTheirMaterialOffsetAndScale) {
  platform::Material shared, own;
  VEXA_WheelBlur* blur = Spawn([&](VEXA_WheelBlur& b, GameObject& root) {
    b.targetMaterial = &shared;
    auto* fl = root.transform().Find("Wheel_FL")->gameObject().GetComponent<VEXA_WheelCollider>();
    auto* fr = root.transform().Find("Wheel_FR")->gameObject().GetComponent<VEXA_WheelCollider>();
    // The left wheel overrides everything. The right one has no material of its own and falls back
    // to targetMaterial, but keeps its own offset and scale.
    b.wheelOverrides = {{fl, &own, {0.2f, 0.0f, 0.0f}, 0.1f}, {fr, nullptr, {0.05f, 0.0f, 0.0f}, 0.08f}};
  });
  blur->SetEnabled(false);
  struct Case {
    std::size_t wheel;
    const platform::Material* material;
    float out, scale;
  };
  // Wheel 2 has no override: it takes the shared material with the component's own 0.1 m offset
  // and 0.06 scale.
  for (const Case& c : {Case{0, &own, 0.2f, 0.1f}, Case{1, &shared, 0.05f, 0.08f}, Case{2, &shared, 0.1f, 0.06f}}) {
    SCOPED_TRACE(c.wheel);
    const VEXA_WheelBlur::Wheel& w = blur->wheelBlurRenderers()[c.wheel];
    EXPECT_EQ(w.blurredWheel->sharedMaterial(), c.material);
    const Vector3 model = blur->transform().InverseTransformPoint(Wheel(c.wheel)->wheelModel->position());
    // The left side moves towards negative x, so the size of the offset is compared without its
    // sign.
    EXPECT_NEAR(std::fabs(Holder(c.wheel).localPosition().x - model.x), c.out, 1e-5f);
    EXPECT_NEAR(w.blurredWheel->transform().localScale().x, c.scale, 1e-6f);
  }
  EXPECT_EQ(blur->GetWheelOverride(nullptr), nullptr);
  // Wheel 3 is a real wheel that no entry names, as opposed to the null wheel above; both give
  // null.
  EXPECT_EQ(blur->GetWheelOverride(Wheel(3)), nullptr);
}

TEST_F(WheelBlurTest, DisablingHidesTheBlurAndRestartsTheSpinEnablingShowsTheKeptValue) {
  VEXA_WheelBlur* blur = Spawn();
  SetRpm(3000.0f);
  // 0.6 to the power of 40 leaves about a billionth of the gap, well inside the tolerance.
  Steps(40);  // 40 % of the gap per 0.02 s frame
  ASSERT_NEAR(Intensity(0), 1.5f, 1e-4f);
  // The spin must have moved, or finding 0 after disabling would prove nothing.
  ASSERT_NE(blur->wheelBlurRenderers()[0].wheelRPM, 0.0f);
  blur->SetEnabled(false);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Intensity(i), 0.0f);
    EXPECT_EQ(blur->wheelBlurRenderers()[i].wheelRPM, 0.0f);
  }
  Steps(2);
  EXPECT_EQ(Intensity(0), 0.0f) << "nothing updates while disabled";
  blur->SetEnabled(true);
  // Enabling alone shows nothing; the value returns with the next pass.
  EXPECT_EQ(Intensity(0), 0.0f);
  Steps(1);
  // Had the smoothed value been cleared as well, this pass would show 0.4 × 1.5 = 0.6.
  EXPECT_NEAR(Intensity(0), 1.5f, 1e-4f) << "the kept smoothed value";
  // 3000 × 1.2 × 0.02 = 72, so the spin was counted from 0 and not from where it stood before
  // disabling.
  EXPECT_NEAR(blur->wheelBlurRenderers()[0].wheelRPM, 3000.0f * 1.2f * 0.02f, 1e-3f) << "one pass of spin";
}

TEST_F(WheelBlurTest, CreatingRenderersFirstRemovesEveryChild) {
  VEXA_WheelBlur* blur = Spawn();
  GameObject::Create("Stray", &blur->transform());
  // Five children are present at this point: four holders and the stray. All of them go and four
  // new ones are made.
  blur->CreateRenderers();
  Steps(1);  // destruction at the end of the frame
  EXPECT_EQ(blur->gameObject().childCount(), 4u);
  EXPECT_EQ(blur->transform().Find("Stray"), nullptr);
  blur->DestroyRenderersEditor();
  // Checked without a step in between: this removal takes effect at once.
  EXPECT_EQ(blur->gameObject().childCount(), 0u);
}

TEST_F(WheelBlurTest, AVehicleWithoutActiveWheelsGetsNoRenderers) {
  VEXA_WheelBlur* blur = Spawn([](VEXA_WheelBlur&, GameObject& root) {
    // Switched off in the template, so the blur finds no active wheel from the start.
    for (const char* name : vehicle_test::kWheelNames) root.transform().Find(name)->gameObject().SetActive(false);
  });
  EXPECT_TRUE(blur->wheelBlurRenderers().empty());
  EXPECT_EQ(blur->gameObject().childCount(), 0u);
  // The rest has no expectations: updating, reloading and toggling with empty lists just has to
  // run through.
  Steps(2);
  blur->Reload();
  blur->Toggle();
}

}  // namespace
