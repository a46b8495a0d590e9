// The traffic car's looks: lamps (blinking, hazards, night tail lamps,
// fades, the glass's own material), flares by distance and angle, the two
// engine layers, the detail level by distance, the wheel models and the
// random paint, and the authoring edit of lamps and paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/demo/traffic/traffic_scene.h"

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;
using platform::Quaternion;
using platform::Ref;
using platform::Vector3;
using LampType = MVT_CarController::LightType;

// The tests call Lamps, Sounds, Optimization and the other look methods on the car directly, so
// one call stands for one frame of 0.02 s and nothing else of the car runs in between unless a
// test calls Steps. The car stands at the origin, so a camera's position also gives its distance
// from the car.
class MvtCarLooksTest : public traffic_test::TrafficTest {
 protected:
  void SetUp() override {
    car_ = Car({0, 0, 0}, true);
    Steps(1);  // woken; the frame time is the step from now on
  }
  // The tag is what makes this the main camera the car measures from. A test that never calls this
  // runs without one. The pointer is returned so that a test can move the camera between calls.
  static platform::Camera* MainCamera(const Vector3& at) {
    GameObject* g = GameObject::Create("Camera");
    g->SetTag("MainCamera");
    g->transform().SetPosition(at);
    return g->AddComponent<platform::Camera>();
  }
  // The side comes from the sign of the light's local x. Indicators ignore `left`, since their
  // type already names the side. The result points into the car's lamp list, so it dangles once
  // that list grows, shrinks or is reassigned. It is null when no lamp matches, and the callers
  // use it unchecked.
  MVT_CarController::Lights* Lamp(LampType type, bool left = true) {
    for (MVT_CarController::Lights& lamp : car_->lights) {
      const bool isLeft = lamp.light->transform().localPosition().x < 0.0f;
      if (lamp.lightType == type && (type == LampType::Indicator_L || type == LampType::Indicator_R || isLeft == left))
        return &lamp;
    }
    return nullptr;
  }
  // A plain test against zero is enough because a fading lamp is set to exactly 0 once it falls
  // under 0.05.
  static bool Lit(const MVT_CarController::Lights* lamp) { return lamp->light->intensity() > 0.0f; }
  MVT_CarController* car_ = nullptr;
};

TEST_F(MvtCarLooksTest, IndicatorsBlinkHalfOfEverySecondForACrashOrATurnAndTailLampsDimAtNight) {
  // The share of the way covered per call is 0.02 s x 1000 = 20, clamped to 1, so one Lamps call
  // reaches the target. The brake rows below rely on this too: they call Lamps once and compare at
  // once.
  for (MVT_CarController::Lights& lamp : car_->lights) lamp.smoothness = 1000.0f;  // no fade
  struct Row {
    const char* what;
    bool crashed, turnRight;
    int litLeft, litRight;  // frames lit of 50 (1 s)
  };
  // A crash blinks both sides as hazards, a turn only its own side. Fifty calls of 0.02 s make one
  // full second, half of it lit: 25 frames.
  const Row rows[] = {{"crashed", true, false, 25, 25}, {"turning right", false, true, 0, 25}};
  for (const Row& row : rows) {
    car_->crashed = row.crashed;
    car_->willTurnRight = row.turnRight;
    // Each row starts at the same point of the blink. Left over from the row before, the timer
    // would shift the phase that the check at frame 5 depends on.
    car_->indicatorTimer = 0.0f;
    int left = 0, right = 0;
    for (int i = 0; i < 50; ++i) {
      car_->Lamps();
      left += Lit(Lamp(LampType::Indicator_L)) ? 1 : 0;
      right += Lit(Lamp(LampType::Indicator_R)) ? 1 : 0;
      // The sixth call, about 0.12 s in, falls in the lit half. The counts alone would pass with
      // the dark half first; this pins the order.
      if (i == 5) {
        EXPECT_EQ(Lit(Lamp(LampType::Indicator_R)), row.litRight > 0) << row.what;
      }
    }
    // One frame of slack, since the summed frame times may put the switch on either side of a
    // frame.
    EXPECT_NEAR(left, row.litLeft, 1) << row.what;
    EXPECT_NEAR(right, row.litRight, 1) << row.what;
  }
  struct BrakeRow {
    bool night;
    float brake;
    float tail, head;
  };
  const float full = Lamp(LampType::Brake)->intensity;
  // The step to full brightness lies between brake 0.2 and 0.3. At night the lamp glows at 0.2 as
  // a tail lamp until then, and braking at 0.3 overrides that glow. By day the same braking gives
  // full brightness from dark, while the headlight follows the night alone.
  const BrakeRow brakes[] = {{false, 0.0f, 0.0f, 0.0f}, {true, 0.2f, 0.2f, Lamp(LampType::Headlight)->intensity},
                             {true, 0.3f, full, Lamp(LampType::Headlight)->intensity}, {false, 0.3f, full, 0.0f}};
  // The last blink row left willTurnRight set; with both cleared, the rows differ only in night
  // and brake.
  car_->crashed = car_->willTurnRight = false;
  for (const BrakeRow& row : brakes) {
    car_->isNight = row.night;
    car_->brakeInput = row.brake;
    car_->Lamps();
    EXPECT_FLOAT_EQ(Lamp(LampType::Brake)->light->intensity(), row.tail) << "night " << row.night << " brake " << row.brake;
    EXPECT_FLOAT_EQ(Lamp(LampType::Headlight)->light->intensity(), row.head) << "night " << row.night;
  }
}

TEST_F(MvtCarLooksTest, ALampFadesByItsShareOfTheWayAndGoesOutBelowFivePercent) {
  MVT_CarController::Lights* lamp = Lamp(LampType::Headlight);
  lamp->light->SetIntensity(1.0f);
  std::vector<float> seen;
  // Every call keeps 0.6 of what is left on the way to 0. The fifth gives 0.07776; the sixth would
  // give 0.046656, which is under 0.05 and becomes 0.
  for (int i = 0; i < 6; ++i) {
    car_->Lighting(*lamp, 0.0f, 20.0f);  // 0.02 s x 20: 0.4 of the way
    seen.push_back(lamp->light->intensity());
  }
  const std::vector<float> expected{0.6f, 0.36f, 0.216f, 0.1296f, 0.07776f, 0.0f};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-5f) << "frame " << i;
  // The loop above would accept a remainder of up to 1e-5; the lamp has to be exactly out.
  EXPECT_EQ(seen.back(), 0.0f);
}

TEST_F(MvtCarLooksTest, TheGlassesOwnMaterialCopyGlowsAndAnEmptyKeywordChangesOnlyTheLight) {
  MVT_CarController::Lights* lamp = Lamp(LampType::Headlight);
  platform::Renderer* glass = lamp->meshRenderer.get();
  const platform::Material* shared = glass->sharedMaterials[0];
  const Color sharedEmission = shared->GetColor("_EmissionColor");
  lamp->light->SetColor(Color(1.0f, 0.5f, 0.25f, 1.0f));
  // The light already stands at the target of 2, so the fade leaves it there and the glow can be
  // worked out: colour x intensity, (1, 0.5, 0.25, 1) x 2 = (2, 1, 0.5, 2), alpha included.
  lamp->light->SetIntensity(2.0f);
  car_->Lighting(*lamp, 2.0f, 20.0f);
  const platform::Material* own = glass->materials()[0];
  EXPECT_NE(own, shared);
  EXPECT_EQ(own->GetColor("_EmissionColor"), Color(2.0f, 1.0f, 0.5f, 2.0f));
  EXPECT_TRUE(own->IsKeywordEnabled("_EMISSION"));
  // A glow written to the shared material would show on every other renderer that uses it.
  EXPECT_EQ(shared->GetColor("_EmissionColor"), sharedEmission);

  MVT_CarController::Lights* tail = Lamp(LampType::Brake);
  // shaderKeyword names the colour property that the glow is written to. With no name there is
  // nowhere to write, but the light still fades, from 1 to 0.6 in one call.
  tail->shaderKeyword.clear();
  const platform::Material* tailCopy = tail->meshRenderer->materials()[0];
  const Color before = tailCopy->GetColor("_EmissionColor");
  tail->light->SetIntensity(1.0f);
  car_->Lighting(*tail, 0.0f, 20.0f);
  EXPECT_NEAR(tail->light->intensity(), 0.6f, 1e-5f);
  EXPECT_EQ(tailCopy->GetColor("_EmissionColor"), before) << "the glass is left as it was";

  // A lamp's older flare is removed.
  lamp->light->gameObject().AddComponent<platform::LensFlare>();
  car_->Lamps();
  Steps(1);
  EXPECT_EQ(lamp->light->GetComponent<platform::LensFlare>(), nullptr);
  // A flare added to a lamp's light later is taken up, below the car and on
  // a light of its own elsewhere alike.
  GameObject* pole = GameObject::Create("Pole");
  MVT_CarController::Lights* tailLamp = Lamp(LampType::Brake);
  tailLamp->light = Ref<platform::Light>(pole->AddComponent<platform::Light>());
  for (MVT_CarController::Lights* l : {lamp, tailLamp}) {
    // This call finds no flare. The one after the flare is added must look again and not settle
    // for the earlier empty result.
    car_->Lamps();
    EXPECT_FALSE(l->flare);
    auto* flare = l->light->gameObject().AddComponent<platform::LensFlareComponent>();
    car_->Lamps();
    EXPECT_EQ(l->flare.get(), flare);
  }
}

// Off the lamp's axis the expected share is (10 / distance) x ((500 - 3 x angle) / 500) x 0.5. At
// 20 m and 30 degrees that is 0.5 x 0.82 x 0.5 = 0.205. Straight ahead the share is 1 at any
// distance, as the rows at 5 m and 400 m show. Behind, at 180 degrees, 500 - 540 is negative and
// the share is held at 0.
TEST_F(MvtCarLooksTest, AFlareDimsWithDistanceAndAngleAndStaysFiniteNextToTheLight) {
  GameObject* g = GameObject::Create("Lamp");
  auto* light = g->AddComponent<platform::Light>();
  light->SetIntensity(2.0f);
  auto* flare = g->AddComponent<platform::LensFlareComponent>();
  platform::Camera* camera = MainCamera({0, 0, 10});
  struct Row {
    Vector3 camera;
    float share;  // of flareIntensity x light intensity
  };
  const float a30 = 30.0f * 3.14159265f / 180.0f;
  const float a60 = 60.0f * 3.14159265f / 180.0f;
  const Row rows[] = {{{0, 0, 5}, 1.0f},
                      {{0, 0, 400}, 1.0f},
                      {{20 * std::sin(a30), 0, 20 * std::cos(a30)}, 0.205f},
                      {{10 * std::sin(a60), 0, 10 * std::cos(a60)}, 0.5f * 0.64f},
                      {{0, 0, -5}, 0.0f}};  // behind the lamp the falloff would go below nothing
  for (const Row& row : rows) {
    camera->transform().SetPosition(row.camera);
    // Set again before each call, so that the check below proves that every call clears it.
    flare->attenuationByLightShape = true;
    car_->LensFlare(*light, *flare, 0.85f);
    EXPECT_NEAR(flare->intensity, row.share * 0.85f * 2.0f, 1e-3f) << row.camera.x << ", " << row.camera.z;
    EXPECT_FALSE(flare->attenuationByLightShape);
  }
  // At 1 mm the distance counts as 0.01, which keeps the division finite. The angle is 90 degrees,
  // so the result is 1000 x 0.85 x 0.46 x 0.5 x 2 = 391.
  camera->transform().SetPosition({0.001f, 0, 0});
  car_->LensFlare(*light, *flare, 0.85f);
  EXPECT_TRUE(std::isfinite(flare->intensity));
  EXPECT_NEAR(flare->intensity, (10.0f / 0.01f) * 0.85f * ((500.0f - 270.0f) / 500.0f) * 0.5f * 2.0f, 1e-1f);
}

TEST_F(MvtCarLooksTest, TheEngineLayersFollowThrottleAndRevsAndTheDetailLevelSwitchesThemOff) {
  platform::AudioSource* on = car_->engineSoundOnSource.get();
  platform::AudioSource* off = car_->engineSoundOffSource.get();
  ASSERT_NE(on, nullptr);
  ASSERT_NE(off, nullptr);
  ASSERT_NE(car_->hornSource.get(), nullptr);
  EXPECT_FALSE(car_->hornSource->isPlaying());
  struct Row {
    bool running;
    float throttle, rpmShare;
    float onVolume, offVolume, pitch;
  };
  // The throttle crossfades the layers: the on layer rises from 0.1 to 0.5 while the off layer
  // falls from 0.5 to 0.1. The revs' share moves both pitches from 0.6 to 1.2, so half gives 0.9.
  // A stopped engine has zero volume and pitch, yet both sources go on playing.
  const Row rows[] = {{true, 0.0f, 0.0f, 0.1f, 0.5f, 0.6f},
                      {true, 1.0f, 1.0f, 0.5f, 0.1f, 1.2f},
                      {true, 0.5f, 0.5f, 0.3f, 0.3f, 0.9f},
                      {false, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f}};
  for (const Row& row : rows) {
    car_->engineRunning = row.running;
    car_->throttleInput = row.throttle;
    car_->currentEngineRPM = row.rpmShare * car_->maxEngineRPM;
    car_->Sounds();
    EXPECT_NEAR(on->volume, row.onVolume, 1e-5f);
    EXPECT_NEAR(off->volume, row.offVolume, 1e-5f);
    EXPECT_NEAR(on->pitch, row.pitch, 1e-5f);
    EXPECT_NEAR(off->pitch, row.pitch, 1e-5f);
    EXPECT_TRUE(on->isPlaying());
    EXPECT_TRUE(off->isPlaying());
  }
  // Without a main camera the switches keep their last values.
  car_->sounding = false;
  car_->Optimization();
  EXPECT_FALSE(car_->sounding);
  // Beyond the detail distance everything stops; back in range the engine starts again.
  platform::Camera* camera = MainCamera({0, 0, 150});
  // The last row above left the engine off; the restart checked below needs it running.
  car_->engineRunning = true;
  car_->hornSource->Play();
  car_->Optimization();
  EXPECT_FALSE(car_->sounding || car_->lighting || car_->wheelAligning);
  // Lit by hand so that going out shows. Out of range, a single Lamps call takes it from 1 to
  // exactly 0.
  Lamp(LampType::Headlight)->light->SetIntensity(1.0f);
  car_->Lamps();
  car_->Sounds();
  EXPECT_EQ(Lamp(LampType::Headlight)->light->intensity(), 0.0f);
  EXPECT_FALSE(on->isPlaying() || off->isPlaying() || car_->hornSource->isPlaying());
  camera->transform().SetPosition({0, 0, 50});
  car_->Optimization();
  car_->Sounds();
  EXPECT_TRUE(on->isPlaying() && off->isPlaying());
  // Only the engine layers resume by themselves; a horn cut off by distance stays silent.
  EXPECT_FALSE(car_->hornSource->isPlaying());
  // With the optimisation off, the details run at any distance.
  camera->transform().SetPosition({0, 0, 500});
  car_->optimization = false;
  car_->Optimization();
  EXPECT_TRUE(car_->sounding && car_->lighting && car_->wheelAligning);
}

// The car keeps raw pointers to its lamps' lights, glasses and sound sources
// and leaves a settled value unwritten: a value another script set between
// two frames is still overwritten as every frame overwrites it, and the kept
// parts follow the lamp list and the sources' references.
TEST_F(MvtCarLooksTest, KeptPartsFollowOtherScriptsWritesAndChangesToTheLampsAndSources) {
  // Night, full throttle and top revs give the headlight, the on layer's volume and its pitch
  // targets above zero, so a value of 0 written by someone else stands out from the settled one.
  car_->isNight = true;
  car_->throttleInput = 1.0f;
  car_->currentEngineRPM = car_->maxEngineRPM;
  // A headlight last in the list, and a second horn below the car, made
  // before the parts are kept.
  std::rotate(car_->lights.begin(), car_->lights.begin() + 1, car_->lights.end());
  ASSERT_EQ(car_->lights.back().lightType, LampType::Headlight);
  MVT_CarController::Lights* head = &car_->lights.back();
  auto* horn = GameObject::Create("Other_Horn", &car_->transform())->AddComponent<platform::AudioSource>();
  horn->clip = car_->hornSource->clip;
  horn->Stop();
  platform::AudioSource* on = car_->engineSoundOnSource.get();
  // With 0.4 of the way covered per frame, 80 frames leave about 2e-18 of it, far below what a
  // float can resolve, so the value stops changing.
  for (int i = 0; i < 80; ++i) {
    car_->Lamps();
    car_->Sounds();
  }
  const float settled = head->light->intensity();
  car_->Lamps();
  // Exact equality shows that the fade is over, which is the state in which the car may skip its
  // writes.
  ASSERT_EQ(head->light->intensity(), settled) << "settled";
  // The same arithmetic as the car's own fade, so the expected intensity can be compared exactly.
  const float share = platform::Mathf::Clamp01(platform::Time::deltaTime() * head->smoothness);
  struct Row {
    const char* what;
    float intensity, volume, pitch;  // set by another script
  };
  // The targets do not change between these rows. A car that compared a target only with its own
  // previous one would see nothing to do and leave the foreign values standing.
  const Row rows[] = {{"other values", 0.5f, 0.05f, 2.0f}, {"out and silent", 0.0f, 0.0f, 0.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    head->light->SetIntensity(row.intensity);
    on->volume = row.volume;
    on->pitch = row.pitch;
    car_->Lamps();
    car_->Sounds();
    float faded = platform::Mathf::Lerp(row.intensity, head->intensity, share);
    if (faded < 0.05f) faded = 0.0f;
    EXPECT_EQ(head->light->intensity(), faded);
    EXPECT_FLOAT_EQ(on->volume, car_->maxAudioVolume);
    EXPECT_FLOAT_EQ(on->pitch, car_->maxAudioPitch);
  }

  // Removed while its glass write waits (no camera draws the car): the glass
  // gets what was due and the light is left to whoever holds it now.
  car_->Lamps();
  // A copy, because pop_back destroys the entry and leaves `head` dangling. The copy still refers
  // to the same light and glass.
  MVT_CarController::Lights removed = car_->lights.back();
  // Taken before the light is set to 0.7, so a glass coloured from the light's later value would
  // not match.
  const Color due = removed.light->color() * removed.light->intensity();
  car_->lights.pop_back();
  removed.light->SetIntensity(0.7f);
  car_->Lamps();
  EXPECT_EQ(removed.light->intensity(), 0.7f);
  const Color shown = removed.meshRenderer->drawnMaterial(0)->GetColor(removed.shaderKeyword);
  EXPECT_EQ(shown, due);
  // Added on a light made below the car: it lights at once.
  auto* light = GameObject::Create("Extra_Light", &car_->transform())->AddComponent<platform::Light>();
  light->SetIntensity(0.0f);
  // The new entry shares the removed lamp's glass but has its own light. Smoothness 1000 brings
  // that light from 0 to 3 in one call, while the removed light staying at 0.7 shows that the car
  // has let go of it.
  MVT_CarController::Lights extra = removed;
  extra.light = Ref<platform::Light>(light);
  extra.lightType = LampType::Headlight;
  extra.intensity = 3.0f;
  extra.smoothness = 1000.0f;
  car_->lights.push_back(extra);
  car_->Lamps();
  EXPECT_EQ(light->intensity(), 3.0f);
  EXPECT_EQ(removed.light->intensity(), 0.7f);

  // The horn honks after 10 s behind a slow car, through the source its
  // reference names now (the car's structure unchanged since it was kept).
  car_->Sounds();  // the sources kept again, the added light's object below the car
  MVT_CarController* ahead = Car({0, 0, 10}, true);
  ahead->currentSpeed = 0.0f;
  // Set by hand, as no step runs from here on to look for a car ahead.
  car_->raycastedVehicle = Ref<MVT_CarController>(ahead);
  const platform::AudioSource* former = car_->hornSource.get();
  car_->hornSource = Ref<platform::AudioSource>(horn);
  car_->waitForHorn = 0.0f;
  ASSERT_FALSE(horn->isPlaying());
  // The horn is due after 10 s, or 500 calls of 0.02 s; the bound of 10.5 s allows 25 more. The
  // loop ends as soon as the horn sounds.
  for (int i = 0; i * platform::Time::deltaTime() < 10.5f && !horn->isPlaying(); ++i) car_->Sounds();
  EXPECT_TRUE(horn->isPlaying());
  // Had the car kept playing through its old pointer, this source would sound instead.
  EXPECT_FALSE(former->isPlaying());
}

TEST_F(MvtCarLooksTest, TheWheelModelsFollowTheWheelsOnlyWithinTheDetailDistance) {
  platform::Camera* camera = MainCamera({0, 0, 20});
  camera->transform().LookAt(car_->transform().position());  // the models are placed for a car a camera draws
  Steps(10);
  for (const MVT_CarController::Wheel& wheel : car_->wheels) {
    Vector3 p;
    Quaternion q;
    wheel.wheelCollider->GetWorldPose(p, q);
    EXPECT_LT(Vector3::Distance(wheel.wheelModel->position(), p), 1e-4f);
  }
  platform::Transform* model = car_->wheels[0].wheelModel.get();
  // No step runs after this, so the wheels stay where they are and this position remains the right
  // one for the check at the end.
  const Vector3 aligned = model->position();
  const Vector3 moved = aligned + Vector3(0, 1, 0);
  camera->transform().SetPosition({0, 0, 500});
  // Moving the camera changes nothing by itself; WheelAlign obeys the switch that Optimization
  // sets, so Optimization has to run first.
  car_->Optimization();
  model->SetPosition(moved);
  car_->WheelAlign();
  EXPECT_LT(Vector3::Distance(model->position(), moved), 1e-4f) << "out of range the model is left alone";
  camera->transform().SetPosition({0, 0, 20});
  car_->Optimization();
  car_->WheelAlign();
  EXPECT_LT(Vector3::Distance(model->position(), aligned), 1e-3f) << "back in range it follows again";
}

TEST_F(MvtCarLooksTest, EachEnablingPaintsEverySurfaceOneNewColourOnItsOwnCopy) {
  // A second surface beside the body's paint, so that one colour for all of them can be told from
  // a colour drawn for each.
  MVT_CarController::Paint cabin;
  cabin.meshRenderer = Ref<platform::Renderer>(car_->transform().Find("Cabin")->GetComponent<platform::Renderer>());
  car_->paints.push_back(cabin);
  const platform::Material* shared = car_->paints[0].meshRenderer->sharedMaterials[0];
  const Color sharedColour = shared->GetColor("_Color");
  Color last;
  for (int seed : {3, 4}) {
    // Switching the object off and on again runs its enabling once more, which is when the paint
    // is drawn.
    car_->gameObject().SetActive(false);
    platform::Random::InitState(seed);
    // The car must draw hue, saturation and value in this order. Declarators are initialised from
    // left to right, so the order here is certain.
    const float h = platform::Random::value(), s = platform::Random::value(), v = platform::Random::value();
    Color expected = Color::HSVToRGB(h, s, v);
    expected.a = 1.0f;
    // The three draws above used up the sequence. Seeding again gives the car the same numbers;
    // one extra draw before the paint would change the colour and fail the check.
    platform::Random::InitState(seed);
    car_->gameObject().SetActive(true);
    for (const MVT_CarController::Paint& paint : car_->paints)
      EXPECT_EQ(paint.meshRenderer->materials()[0]->GetColor("_Color"), expected) << "seed " << seed;
    EXPECT_NE(expected, last);
    last = expected;
  }
  EXPECT_EQ(shared->GetColor("_Color"), sharedColour);
}

TEST_F(MvtCarLooksTest, TheLooksAuthoringEditFillsEmptyValues) {
  car_->paints.resize(3);
  car_->paints[0].colorString = "";
  // The edit treats this name like an empty one and replaces it, while another name, such as
  // _Tint, is kept.
  car_->paints[1].colorString = "_Color";
  car_->paints[2].colorString = "_Tint";
  car_->lights.assign(2, {});
  // Zeroed by hand, so the test does not depend on what a new entry starts with. Zero and an empty
  // keyword count as not filled in; the second lamp's own values must survive.
  car_->lights[0].intensity = car_->lights[0].flareIntensity = car_->lights[0].smoothness = 0.0f;
  car_->lights[0].shaderKeyword.clear();
  car_->lights[1].intensity = 3.0f;
  car_->lights[1].shaderKeyword = "_Glow";
  car_->OnLooksAuthoringEdit();
  EXPECT_EQ(car_->paints[0].colorString, "_BaseColor");
  EXPECT_EQ(car_->paints[1].colorString, "_BaseColor");
  EXPECT_EQ(car_->paints[2].colorString, "_Tint");
  EXPECT_EQ(car_->lights[0].intensity, 1.0f);
  EXPECT_EQ(car_->lights[0].flareIntensity, 0.85f);
  EXPECT_EQ(car_->lights[0].smoothness, 20.0f);
  EXPECT_EQ(car_->lights[0].shaderKeyword, "_EmissionColor");
  EXPECT_EQ(car_->lights[1].intensity, 3.0f);
  EXPECT_EQ(car_->lights[1].shaderKeyword, "_Glow");
}

}  // namespace
