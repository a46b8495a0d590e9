// The lamp set and its lamps, tested together: the switches the set keeps
// and derives, each lamp's target and fade, breaking and repair, the shared
// glowing materials, the lens flare, and the demo car's lamps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarLamps.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_LightCones.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/time.h"
#include "tests/core/core_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;
using platform::Material;
using platform::Vector3;
using Type = VEXA_Light::LightType;

// Runs after the lamp set (-5) and before the lamps (0) in each frame: what it
// sets is exactly what the lamps read.
class SwitchProbe : public platform::Behaviour {
  PLATFORM_TYPE(SwitchProbe, platform::Behaviour, "Tests.SwitchProbe", -2)
 public:
  SwitchProbe() = default;
  SwitchProbe(const SwitchProbe&) = default;
  // May stay empty: Update tests it first, because calling an empty std::function throws.
  std::function<void()> onUpdate;

 protected:
  void Update() override {
    if (onUpdate) onUpdate();
  }
};

// The same, before the lamp set: stands in for the vehicle's applied inputs.
class InputProbe : public SwitchProbe {
  // Inherits Update and the callback unchanged; just the order differs. At -8 its values are in
  // place when the lamp set derives its switches at -5, and the lamps read the result at 0, all in
  // one frame.
  PLATFORM_TYPE(InputProbe, SwitchProbe, "Tests.InputProbe", -8)
 public:
  InputProbe() = default;
  InputProbe(const InputProbe&) = default;
};

// Globals, because the event is given a plain function that has no test object to write to. They
// outlive a test, so a test has to zero the count before it subscribes.
int g_brokenEvents = 0;
VEXA_Light* g_brokenLamp = nullptr;
void CountBroken(VEXA_CarController*, VEXA_Light* lamp) {
  ++g_brokenEvents;
  g_brokenLamp = lamp;
}

// Builds small vehicles out of real components and steps them frame by frame. A test first makes
// the car, then its lamps, sets fields and switches, and runs a frame; the helpers rely on that
// order because they read car_ and lights_.
class LampTest : public core_test::CoreTest {
 protected:
  // The fade depends on frame time times smoothness. At 0.01 s, smoothness 1 closes the whole gap
  // in a frame and 0.2 closes a fifth of it, which is what the expected values below are worked
  // out from.
  LampTest() { platform::Time::SetCaptureDeltaTime(0.01f); }  // 100 frames per second

  // A vehicle root "Car" with a lamp set "Lights" below it.
  VEXA_Lights& MakeCar() {
    // The car has to exist first, since the lamp set is created below its transform.
    MakeCarWithoutLampSet();
    lights_ = GameObject::Create("Lights", &car_->transform())->AddComponent<VEXA_Lights>();
    return *lights_;
  }
  VEXA_Lights& MakeCarWithLowBeams() {
    MakeCar().lowBeamHeadlights = true;
    return *lights_;
  }
  void MakeCarWithoutLampSet() {
    car_ = GameObject::Create("Car");
    // Without gravity the car does not fall, so distances and angles measured from its lamps hold
    // over many frames.
    car_->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
    car_->AddComponent<VEXA_CarController>();
  }
  // A lamp with a light source below `parent` (below the lamp set by default).
  VEXA_Light& Lamp(const char* name, Type type, float intensity = 1.0f, platform::Transform* parent = nullptr) {
    // Falls back to the car when there is no lamp set, which is how a test gets a lamp that
    // belongs to a vehicle but to no set. One of the MakeCar helpers must have run before the
    // default parent is used.
    if (parent == nullptr) parent = lights_ != nullptr ? &lights_->transform() : &car_->transform();
    GameObject* go = GameObject::Create(name, parent);
    // The light source goes on before the lamp, so it is already there when the lamp component
    // wakes. The fields below are set after waking but before the first frame.
    go->AddComponent<platform::Light>();
    auto* lamp = go->AddComponent<VEXA_Light>();
    lamp->lightType = type;
    lamp->intensity = intensity;
    lamp->smoothness = 1.0f;  // at 100 frames per second: reaches its target in one frame
    return *lamp;
  }
  // The callback runs again in each frame, after the lamp set has updated. That lets it override
  // switches the set derives itself, such as the brake and reverse lights, and hold the indicator
  // timer at a chosen value.
  SwitchProbe& Switches(std::function<void()> set) {
    auto* probe = GameObject::Create("Switches")->AddComponent<SwitchProbe>();
    probe->onUpdate = std::move(set);
    return *probe;
  }
  // A renderer with one material per colour.
  platform::MeshRenderer& Lens(const char* name, std::vector<Material*> materials) {
    auto* renderer = GameObject::Create(name)->AddComponent<platform::MeshRenderer>();
    renderer->sharedMaterials = std::move(materials);
    return *renderer;
  }

  GameObject* car_ = nullptr;
  // Null means there is no lamp set, and Lamp then parents to the car.
  VEXA_Lights* lights_ = nullptr;
};

// ---------------------------------------------------------------------------
// Targets

TEST_F(LampTest, EachFunctionFollowsItsSwitches) {
  // Everything defaults to off, so a case names just the switches it turns on and the rest are
  // written as off.
  struct Switch {
    bool low = false, high = false, highWithLowOnly = false, brake = false, reverse = false;
    bool left = false, right = false, all = false;
    float timer = 0.0f;
  };
  // tailLightOnVehicle adds a second lamp, because a brake light reacts to the low beams
  // differently when the vehicle has a tail light of its own.
  struct Case {
    const char* name;
    Type type;
    float intensity;
    bool tailLightOnVehicle;
    Switch on;
    float expected;
  };
  // The brake light rows are the least obvious. With intensity 0.2 and no tail light, low beams
  // alone give 0.3, while braking gives its own 0.2, even with the low beams on. Beside a tail
  // light, low beams alone leave it at 0. Indicators are lit while the timer is below 0.5, so
  // 0.4999 is lit and 0.5 is dark.
  const Case cases[] = {
      {"low beam on", Type::Headlight_LowBeam, 1.0f, false, {.low = true}, 1.0f},
      {"low beam off", Type::Headlight_LowBeam, 1.0f, false, {.high = true}, 0.0f},
      {"tail light follows the low beams", Type::Taillight, 0.7f, false, {.low = true}, 0.7f},
      {"tail light off", Type::Taillight, 0.7f, false, {.brake = true}, 0.0f},
      {"high beam", Type::Headlight_HighBeam, 1.5f, false, {.high = true}, 1.5f},
      {"high beam needing low beams, low off", Type::Headlight_HighBeam, 1.5f, false,
       {.high = true, .highWithLowOnly = true}, 0.0f},
      {"high beam needing low beams, low on", Type::Headlight_HighBeam, 1.5f, false,
       {.low = true, .high = true, .highWithLowOnly = true}, 1.5f},
      {"brake light standing in for tail lights", Type::Brakelight, 0.2f, false, {.low = true}, 0.3f},
      {"brake light braking with low beams", Type::Brakelight, 0.2f, false, {.low = true, .brake = true}, 0.2f},
      {"brake light braking", Type::Brakelight, 0.2f, false, {.brake = true}, 0.2f},
      {"brake light dark", Type::Brakelight, 0.2f, false, {}, 0.0f},
      {"brake light beside a tail light", Type::Brakelight, 0.2f, true, {.low = true}, 0.0f},
      {"reverse light reversing", Type::Reverselight, 0.8f, false, {.reverse = true}, 0.8f},
      {"reverse light forward", Type::Reverselight, 0.8f, false, {.low = true}, 0.0f},
      {"left indicator lit", Type::IndicatorLeftLight, 1.0f, false, {.left = true, .timer = 0.4999f}, 1.0f},
      {"left indicator dark from 0.5", Type::IndicatorLeftLight, 1.0f, false, {.left = true, .timer = 0.5f}, 0.0f},
      {"left indicator on hazards", Type::IndicatorLeftLight, 1.0f, false, {.all = true, .timer = 0.1f}, 1.0f},
      {"left indicator, right switch", Type::IndicatorLeftLight, 1.0f, false, {.right = true, .timer = 0.1f}, 0.0f},
      {"right indicator lit", Type::IndicatorRightLight, 1.0f, false, {.right = true}, 1.0f},
      {"right indicator on hazards, dark half", Type::IndicatorRightLight, 1.0f, false,
       {.all = true, .timer = 0.75f}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VEXA_Lights& lights = MakeCar();
    VEXA_Light& lamp = Lamp("Lamp", c.type, c.intensity);
    // Has to be added before the first frame, when the lamp set starts and looks for a tail light.
    if (c.tailLightOnVehicle) Lamp("Tail", Type::Taillight);
    // The switches are captured by value, so the callback has its own copy; the lamp set is
    // captured by reference and must be alive whenever a frame runs.
    SwitchProbe& probe = Switches([&lights, s = c.on] {
      lights.lowBeamHeadlights = s.low;
      lights.highBeamHeadlights = s.high;
      lights.highBeamWithLowBeamOnly = s.highWithLowOnly;
      lights.brakeLights = s.brake;
      lights.reverseLights = s.reverse;
      lights.indicatorsLeft = s.left;
      lights.indicatorsRight = s.right;
      lights.indicatorsAll = s.all;
      lights.indicatorTimer = s.timer;
    });
    // One frame is enough because Lamp sets smoothness 1, so the fade lands on its target at once.
    rt().Frame();
    EXPECT_FLOAT_EQ(lamp.currentIntensity, c.expected);
    EXPECT_FLOAT_EQ(lamp.LightSource()->intensity(), c.expected);
    // Removes the vehicle and the probe at once, so that nothing from this case runs in the next.
    // No frame runs between the two calls, so the probe's reference to the destroyed lamp set is
    // not used.
    platform::DestroyImmediate(car_);
    platform::DestroyImmediate(&probe.gameObject());
    // Drops the pointer to the destroyed set, which Lamp would otherwise take as its default
    // parent.
    lights_ = nullptr;
  }
}

TEST_F(LampTest, TheLampSetDerivesBrakeAndReverseFromTheVehicle) {
  VEXA_Lights& lights = MakeCar();
  VEXA_Light& brake = Lamp("Brake", Type::Brakelight, 0.5f);
  VEXA_Light& reverse = Lamp("Reverse", Type::Reverselight);
  auto* vehicle = car_->GetComponent<VEXA_CarController>();
  // Exactly 0.1 must still count as braking, and the 0.09 used further down must not, which pins
  // the threshold from both sides.
  float applied = 0.1f;
  bool reversing = true;
  auto* probe = GameObject::Create("Inputs")->AddComponent<InputProbe>();
  // Captures by reference, so changing the two locals between frames is enough to feed the next
  // frame new inputs.
  probe->onUpdate = [&] {
    vehicle->brakeInput_V = applied;
    vehicle->reversingNow = reversing;
  };
  rt().Frame();
  EXPECT_TRUE(lights.brakeLights);
  EXPECT_TRUE(lights.reverseLights);
  EXPECT_FLOAT_EQ(brake.currentIntensity, 0.5f);
  EXPECT_FLOAT_EQ(reverse.currentIntensity, 1.0f);
  applied = 0.09f;
  reversing = false;
  rt().Frame();
  EXPECT_FALSE(lights.brakeLights);
  EXPECT_FALSE(lights.reverseLights);
  EXPECT_FLOAT_EQ(brake.currentIntensity, 0.0f);
  EXPECT_FLOAT_EQ(reverse.currentIntensity, 0.0f);
}

TEST_F(LampTest, ALampWithoutALampSetFadesToDark) {
  MakeCarWithoutLampSet();
  // With no lamp set made, this lamp hangs directly below the car.
  VEXA_Light& onCar = Lamp("OnCar", Type::Taillight);
  // Has neither a vehicle above it nor a light source beside it, so currentIntensity is the one
  // thing left to fade.
  VEXA_Light& alone = *GameObject::Create("Alone")->AddComponent<VEXA_Light>();
  onCar.currentIntensity = 1.0f;
  alone.currentIntensity = 1.0f;
  // Half the gap is closed in each frame, so 1 becomes 0.5 after the first one.
  alone.smoothness = 0.5f;
  rt().Frame();
  EXPECT_FLOAT_EQ(onCar.currentIntensity, 0.0f);
  EXPECT_FLOAT_EQ(onCar.LightSource()->intensity(), 0.0f);
  EXPECT_FLOAT_EQ(alone.currentIntensity, 0.5f);  // no light source: the glow still fades
  // Thirty more halvings bring 0.5 down to about 5e-10, well below the limit of 1e-6.
  rt().RunFrames(30);
  EXPECT_LT(alone.currentIntensity, 1e-6f);
}

// ---------------------------------------------------------------------------
// Fading

TEST_F(LampTest, ALampFadesByItsSmoothnessAndStartsDarkAgainWhenReEnabled) {
  MakeCarWithLowBeams();
  VEXA_Light& lamp = Lamp("Lamp", Type::Headlight_LowBeam);
  // A fifth of the remaining gap is closed per frame: 0 + 0.2 * 1 = 0.2, then 0.2 + 0.2 * 0.8 =
  // 0.36.
  lamp.smoothness = 0.2f;
  rt().Frame();
  EXPECT_NEAR(lamp.currentIntensity, 0.2f, 1e-5f);
  rt().Frame();
  EXPECT_NEAR(lamp.currentIntensity, 0.36f, 1e-5f);
  EXPECT_FLOAT_EQ(lamp.LightSource()->intensity(), lamp.currentIntensity);
  // Disabling darkens the lamp and its light source straight away, with no frame run in between.
  lamp.SetEnabled(false);
  EXPECT_EQ(lamp.currentIntensity, 0.0f);
  EXPECT_EQ(lamp.LightSource()->intensity(), 0.0f);
  lamp.SetEnabled(true);
  rt().Frame();
  // 0.2 again shows that the fade restarted from 0; carrying on from 0.36 would have given 0.488.
  EXPECT_NEAR(lamp.currentIntensity, 0.2f, 1e-5f);
  // Any frame time of 0.02 s or more at smoothness 0.5 reaches the target at once.
  platform::Time::SetCaptureDeltaTime(0.02f);
  lamp.smoothness = 0.5f;
  rt().Frame();
  EXPECT_FLOAT_EQ(lamp.currentIntensity, 1.0f);
}

TEST_F(LampTest, TheRenderModeComesFromTheSettingsByFunctionUnlessOverridden) {
  // Two settings are true and two false, so a function that read its neighbour's setting would end
  // up in the wrong mode.
  WriteSettings(R"("useHeadLightsAsVertexLights": true, "useBrakeLightsAsVertexLights": false,
      "useReverseLightsAsVertexLights": true, "useIndicatorLightsAsVertexLights": false)");
  MakeCarWithLowBeams();
  using Mode = platform::LightRenderMode;
  struct Case {
    Type type;
    bool overridden;
    Mode expected;
  };
  // Three rows are easy to misread: the high beam stays Auto although the headlight setting is
  // true, the tail light follows the brake light setting, and an overridden lamp keeps its Auto
  // mode whatever the settings say.
  const Case cases[] = {
      {Type::Headlight_LowBeam, false, Mode::ForceVertex}, {Type::Headlight_HighBeam, false, Mode::Auto},
      {Type::Brakelight, false, Mode::ForcePixel},         {Type::Taillight, false, Mode::ForcePixel},
      {Type::Reverselight, false, Mode::ForceVertex},      {Type::IndicatorLeftLight, false, Mode::ForcePixel},
      {Type::IndicatorRightLight, false, Mode::ForcePixel}, {Type::Headlight_LowBeam, true, Mode::Auto},
  };
  // Filled in the order of the cases, so one index finds both a lamp and its expected mode.
  std::vector<VEXA_Light*> lamps;
  for (const Case& c : cases) {
    lamps.push_back(&Lamp("Lamp", c.type));
    lamps.back()->overrideRenderMode = c.overridden;
  }
  rt().Frame();
  for (std::size_t i = 0; i < lamps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lamps[i]->lightRendererMode, cases[i].expected);
    EXPECT_EQ(lamps[i]->LightSource()->renderMode(), cases[i].expected);  // written every frame
  }
  // The light's colour, white without a light source.
  lamps[0]->SetLightColor(Color(1.0f, 0.5f, 0.0f, 1.0f));
  EXPECT_EQ(lamps[0]->GetLightColor(), Color(1.0f, 0.5f, 0.0f, 1.0f));
  VEXA_Light& bare = *GameObject::Create("Bare")->AddComponent<VEXA_Light>();
  // With no light source there is nothing to hold the colour, so the blue is dropped and the
  // getter answers white.
  bare.SetLightColor(Color(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(bare.GetLightColor(), Color(1.0f, 1.0f, 1.0f, 1.0f));
}

// ---------------------------------------------------------------------------
// Breaking and repair

TEST_F(LampTest, ImpactsWearTheStrengthDownAndSmashTheLampOnce) {
  MakeCarWithLowBeams();
  VEXA_Light& lamp = Lamp("Lamp", Type::Headlight_LowBeam);
  VEXA_Light& tough = Lamp("Tough", Type::Headlight_LowBeam);
  // An impact takes 20 times its size off the strength. 1.9 leaves 80 - 38 = 42, above the break
  // point of 40, while 2.0 leaves exactly 40, and reaching the break point already breaks the
  // lamp.
  lamp.strength = 80.0f;
  lamp.breakPoint = 40;
  tough.strength = 80.0f;
  tough.breakPoint = 40;
  g_brokenEvents = 0;
  VEXA_Events::OnVEXALightBroken.Subscribe(&CountBroken);
  // The lamp's start records its strength in this frame, and the repair further down returns to
  // that value.
  rt().Frame();
  ASSERT_FLOAT_EQ(lamp.currentIntensity, 1.0f);

  tough.OnCollision(1.9f);
  EXPECT_FLOAT_EQ(tough.strength, 42.0f);
  EXPECT_FALSE(tough.broken);
  lamp.OnCollision(2.0f);
  EXPECT_FLOAT_EQ(lamp.strength, 40.0f);
  EXPECT_TRUE(lamp.broken);
  EXPECT_EQ(g_brokenEvents, 1);
  EXPECT_EQ(g_brokenLamp, &lamp);
  // A hit of 5 would take 100 off, so an unchanged 40 shows that the whole call was skipped, the
  // event included.
  lamp.OnCollision(5.0f);  // already broken: ignored
  EXPECT_FLOAT_EQ(lamp.strength, 40.0f);
  EXPECT_EQ(g_brokenEvents, 1);
  rt().Frame();
  EXPECT_FLOAT_EQ(lamp.currentIntensity, 0.0f);  // dark whatever the switches say
  EXPECT_FLOAT_EQ(tough.currentIntensity, 1.0f);

  lamp.OnRepair();
  EXPECT_FALSE(lamp.broken);
  EXPECT_FLOAT_EQ(lamp.strength, 80.0f);  // what it had at start
  rt().Frame();
  EXPECT_FLOAT_EQ(lamp.currentIntensity, 1.0f);
  // The event outlives this test, so a handler left subscribed would go on counting lamps broken
  // by later ones.
  VEXA_Events::OnVEXALightBroken.Unsubscribe(&CountBroken);
}

TEST_F(LampTest, RepairRestoresTheStrengthOfStartAndDisabledOrUnbreakableLampsIgnoreBoth) {
  MakeCar();
  VEXA_Light& lamp = Lamp("Lamp", Type::Taillight);
  // Set before the first frame, so 60 is what start records as orgStrength.
  lamp.strength = 60.0f;
  VEXA_Light& stiff = Lamp("Stiff", Type::Taillight);
  stiff.isBreakable = false;
  rt().Frame();
  EXPECT_FLOAT_EQ(lamp.orgStrength, 60.0f);
  // 60 - 10 * 20 would be -140; the strength stops at 0.
  lamp.OnCollision(10.0f);
  EXPECT_FLOAT_EQ(lamp.strength, 0.0f);  // never below 0
  EXPECT_TRUE(lamp.broken);
  lamp.OnRepair();
  EXPECT_FLOAT_EQ(lamp.strength, 60.0f);  // not the authored default of 100

  lamp.SetEnabled(false);
  // Neither this hit nor the repair below may change a disabled lamp: 60 would become 0 here, and
  // broken would be cleared there.
  lamp.OnCollision(3.0f);
  EXPECT_FLOAT_EQ(lamp.strength, 60.0f);
  EXPECT_FALSE(lamp.broken);
  // Set by hand, because a collision cannot break the lamp while it is disabled.
  lamp.broken = true;
  lamp.OnRepair();
  EXPECT_TRUE(lamp.broken);
  // The same impact would use up the full 100 if the lamp were breakable.
  stiff.OnCollision(10.0f);
  EXPECT_FLOAT_EQ(stiff.strength, 100.0f);
  EXPECT_FALSE(stiff.broken);
}

// ---------------------------------------------------------------------------
// Shared glow

TEST_F(LampTest, LampsGlowingThroughOneSlotShareOneCopyUntilTheLastGoes) {
  MakeCarWithLowBeams();
  Material paint;
  Material lensMaterial;
  platform::MeshRenderer& lens = Lens("Lens", {&paint, &lensMaterial});
  // Taken before the lamps exist, so that a later difference counts the material copies they make.
  const std::size_t assets = platform::ResourceStore::Current()->assetCount();
  VEXA_Light& first = Lamp("First", Type::Headlight_LowBeam);
  VEXA_Light& second = Lamp("Second", Type::Headlight_LowBeam);
  for (VEXA_Light* lamp : {&first, &second}) {
    lamp->emissiveRenderer = platform::Ref<platform::Renderer>(&lens);
    // Both lamps name the same renderer and slot, which is what makes them share one state.
    lamp->emissiveMaterialIndex = 1;
    lamp->emissiveColor = Color(1.0f, 0.5f, 0.25f, 1.0f);
  }
  rt().Frame();
  ASSERT_NE(first.emissiveState(), nullptr);
  EXPECT_EQ(first.emissiveState(), second.emissiveState());
  // The user count decides when the copy is given up: it is 2 here, 1 after the first lamp goes,
  // and the last lamp's departure ends the state.
  EXPECT_EQ(first.emissiveState()->users, 2);
  EXPECT_EQ(VEXA_Light::EmissiveStates().size(), 1u);
  // The renderer now shows the copy, so the glow is written there and the material assigned by the
  // test stays unlit.
  Material* copy = lens.sharedMaterials[1];
  EXPECT_NE(copy, &lensMaterial);
  EXPECT_EQ(lens.sharedMaterials[0], &paint);
  EXPECT_EQ(first.emissiveMaterial, copy);
  EXPECT_EQ(platform::ResourceStore::Current()->assetCount(), assets + 1);
  EXPECT_TRUE(copy->IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(copy->GetColor("_EmissionColor"), Color(1.0f, 0.5f, 0.25f, 1.0f));
  EXPECT_FALSE(lensMaterial.IsKeywordEnabled("_EMISSION"));

  platform::DestroyImmediate(&first.gameObject());
  // The first lamp's end must not put the original back, because the second still glows through
  // this copy.
  EXPECT_EQ(lens.sharedMaterials[1], copy);
  EXPECT_EQ(second.emissiveState()->users, 1);
  rt().Frame();
  platform::DestroyImmediate(&second.gameObject());
  // With the last user gone, the slot has its original material again and the copy is freed, which
  // the asset count below confirms.
  EXPECT_EQ(lens.sharedMaterials[1], &lensMaterial);
  EXPECT_TRUE(VEXA_Light::EmissiveStates().empty());
  EXPECT_EQ(platform::ResourceStore::Current()->assetCount(), assets);
}

TEST_F(LampTest, AnAuthoredMaterialIsSharedAsItIsAndNeverPutOnOrTakenOffARenderer) {
  MakeCarWithLowBeams();
  Material slot;
  Material authored;
  // The weight is written just to materials that already have the property, so it has to be set
  // here for the lamps to change it.
  authored.SetFloat("_EmissiveExposureWeight", 1.0f);
  platform::MeshRenderer& lens = Lens("Lens", {&slot});
  const std::size_t assets = platform::ResourceStore::Current()->assetCount();
  VEXA_Light& first = Lamp("First", Type::Headlight_LowBeam);
  VEXA_Light& second = Lamp("Second", Type::Headlight_LowBeam, 0.5f);
  first.emissiveRenderer = platform::Ref<platform::Renderer>(&lens);
  first.emissiveMaterial = &authored;
  // This channel names a material but no renderer, so the two lamps can meet only through the
  // material itself.
  VEXA_Light::VEXA_EmissiveRenderer extra;
  extra.emissiveMaterial = &authored;
  second.additionalEmissiveRenderers.push_back(extra);
  rt().Frame();
  EXPECT_EQ(first.emissiveMaterial, &authored);
  EXPECT_EQ(second.additionalEmissiveRenderers[0].emissiveMaterial, &authored);
  ASSERT_NE(first.emissiveState(), nullptr);
  // One user is the first lamp's main channel, the other the second lamp's additional one.
  EXPECT_EQ(first.emissiveState()->users, 2);
  EXPECT_FALSE(first.emissiveState()->owned);
  // Although the first lamp names this renderer, an authored material is lit where it is and not
  // placed in the slot.
  EXPECT_EQ(lens.sharedMaterials[0], &slot);
  EXPECT_EQ(platform::ResourceStore::Current()->assetCount(), assets);
  // The change from 1 to 0.5 shows that the lamps wrote to the authored material itself and not to
  // a copy.
  EXPECT_FLOAT_EQ(authored.GetFloat("_EmissiveExposureWeight"), 0.5f);
  EXPECT_FALSE(slot.HasProperty("_EmissiveExposureWeight"));
  platform::DestroyImmediate(&first.gameObject());
  platform::DestroyImmediate(&second.gameObject());
  EXPECT_TRUE(VEXA_Light::EmissiveStates().empty());
  EXPECT_EQ(lens.sharedMaterials[0], &slot);
  EXPECT_TRUE(authored.IsKeywordEnabled("_EMISSION"));  // still alive, still the test's
}

TEST_F(LampTest, ASlotOutsideTheRenderersMaterialsGivesNoGlowAndNoError) {
  MakeCarWithLowBeams();
  Material only;
  // Slot 0 is filled and slot 1 is empty, so index 2 is the first one past the end.
  platform::MeshRenderer& lens = Lens("Lens", {&only, nullptr});
  VEXA_Light& outside = Lamp("Outside", Type::Headlight_LowBeam);
  outside.emissiveRenderer = platform::Ref<platform::Renderer>(&lens);
  outside.emissiveMaterialIndex = 2;
  VEXA_Light& empty = Lamp("EmptySlot", Type::Headlight_LowBeam);
  empty.emissiveRenderer = platform::Ref<platform::Renderer>(&lens);
  empty.emissiveMaterialIndex = 1;
  VEXA_Light& none = Lamp("NoRenderer", Type::Headlight_LowBeam);
  // Starts listening after the setup, so that just the messages of the two frames below are
  // judged.
  platform_test::LogCapture log;
  rt().RunFrames(2);
  for (VEXA_Light* lamp : {&outside, &empty, &none}) {
    EXPECT_EQ(lamp->emissiveState(), nullptr);
    EXPECT_EQ(lamp->emissiveMaterial, nullptr);
    // The missing glow must not hold back the lamp itself, which still reaches full intensity.
    EXPECT_FLOAT_EQ(lamp->currentIntensity, 1.0f);
  }
  EXPECT_EQ(lens.sharedMaterials[0], &only);
  EXPECT_TRUE(VEXA_Light::EmissiveStates().empty());
  // The bare vehicle's wheel solver complains of no wheels; nothing else speaks.
  for (const platform::LogLine& line : log.lines())
    if (line.text.find("[VEXA_WheelSolver]") == std::string::npos) ADD_FAILURE() << line.text;
}

TEST_F(LampTest, TheGlowIsWrittenOnlyInFramesInWhichAChannelChanged) {
  VEXA_Lights& lights = MakeCarWithLowBeams();
  // Has no exposure weight, so its copy must not gain one, while the copy of the weighted material
  // must have its weight changed.
  Material plain;
  Material weighted;
  weighted.SetFloat("_EmissiveExposureWeight", 2.0f);
  platform::MeshRenderer& lens = Lens("Lens", {&plain, &weighted});
  VEXA_Light& lamp = Lamp("Lamp", Type::Headlight_LowBeam, 2.0f);
  lamp.emissiveRenderer = platform::Ref<platform::Renderer>(&lens);
  lamp.emissiveColor = Color(0.5f, 0.25f, 0.0f, 1.0f);
  VEXA_Light::VEXA_EmissiveRenderer extra;
  extra.emissiveRenderer = platform::Ref<platform::Renderer>(&lens);
  extra.emissiveMaterialIndex = 1;
  // This channel writes its colour to another property, so the two channels can be told apart.
  extra.shaderKeywordEmissionColor = "_GlowColor";
  lamp.additionalEmissiveRenderers.push_back(extra);
  const int emission = platform::Shader::PropertyToID("_EmissionColor");
  const int glow = platform::Shader::PropertyToID("_GlowColor");
  rt().Frame();
  // From the first frame on these fields point at the lamp's own copies, which stay in place for
  // as long as the lamp lives.
  Material& lensCopy = *lamp.emissiveMaterial;
  Material& extraCopy = *lamp.additionalEmissiveRenderers[0].emissiveMaterial;
  // The emissive colour times the intensity of 2: (0.5, 0.25, 0, 1) becomes (1, 0.5, 0, 2).
  EXPECT_EQ(lensCopy.GetColor(emission), Color(1.0f, 0.5f, 0.0f, 2.0f));  // alpha scaled too
  // No colour was set on the extra channel, so this is its default white, scaled by 2.
  EXPECT_EQ(extraCopy.GetColor(glow), Color(2.0f, 2.0f, 2.0f, 2.0f));
  EXPECT_FALSE(lensCopy.HasProperty("_EmissiveExposureWeight"));
  EXPECT_FLOAT_EQ(extraCopy.GetFloat("_EmissiveExposureWeight"), 0.5f);

  // A mark on each copy shows whether a frame wrote the colour again.
  const Color mark(0.125f, 0.125f, 0.125f, 0.125f);
  int writes = 0;
  auto frameWrites = [&] {
    // The mark goes on before the frame. If it is still there afterwards, the lamp wrote nothing;
    // its blue of 0.125 cannot match a colour from this lamp, whose blue is 0.
    lensCopy.SetColor(emission, mark);
    rt().Frame();
    if (!(lensCopy.GetColor(emission) == mark)) ++writes;
  };
  for (int i = 0; i < 5; ++i) frameWrites();  // steady: nothing written
  EXPECT_EQ(writes, 0);
  lights.lowBeamHeadlights = false;
  frameWrites();  // to dark: written once
  frameWrites();
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(lensCopy.GetColor(emission), mark);
  lamp.emissiveColor = Color(0.5f, 0.25f, 0.0f, 1.0f);
  lights.lowBeamHeadlights = true;
  lamp.smoothness = 0.5f;  // half the gap a frame: every frame changes
  for (int i = 0; i < 3; ++i) frameWrites();
  // One write from going dark, plus three while the intensity climbs 1, 1.5, 1.75 towards 2.
  EXPECT_EQ(writes, 4);
}

// ---------------------------------------------------------------------------
// Lens flare

TEST_F(LampTest, TheFlareFollowsTheCamerasAngleAndDistance) {
  VEXA_Lights& lights = MakeCarWithLowBeams();
  VEXA_Light& lamp = Lamp("Lamp", Type::Headlight_LowBeam, 2.0f);
  auto* flare = lamp.gameObject().AddComponent<platform::LensFlareComponent>();
  lamp.flareBrightness = 3.0f;
  lamp.flareHalfDistance = 200.0f;
  GameObject* cameraObject = GameObject::Create("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->AddComponent<platform::Camera>();
  struct Case {
    const char* name;
    Vector3 camera;
    float expectedBrightness;
  };
  const float deg = 3.14159265f / 180.0f;
  // The lamp sits at the origin facing +Z, so each position is a distance and an angle off its
  // axis. On the axis the full 3 is kept even at 500 m. At 50 degrees a sixth remains, and 104 m
  // brings in the distance factor of 2/3: 3 * 2/3 / 6 = 0.333. At 5 m that factor is 1, giving
  // 0.5.
  const Case cases[] = {
      {"on the axis, far away", {0, 0, 500}, 3.0f},
      {"104 m at 50 degrees", {104 * std::sin(50 * deg), 0, 104 * std::cos(50 * deg)}, 3.0f * (2.0f / 3.0f) / 6.0f},
      {"5 m at 50 degrees", {5 * std::sin(50 * deg), 0, 5 * std::cos(50 * deg)}, 3.0f / 6.0f},
      {"beyond 100 degrees", {10 * std::sin(120 * deg), 0, 10 * std::cos(120 * deg)}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cameraObject->transform().SetPosition(c.camera);
    rt().Frame();
    EXPECT_NEAR(lamp.finalFlareBrightness, c.expectedBrightness, 1e-4f);
    // The flare gets the brightness times the lamp's current intensity of 2, so the tolerance is
    // doubled as well.
    EXPECT_NEAR(flare->intensity, 2.0f * c.expectedBrightness, 2e-4f);
    EXPECT_FALSE(flare->attenuationByLightShape);
  }
  // Without a camera the flare keeps its last intensity.
  cameraObject->transform().SetPosition({0, 0, 10});
  rt().Frame();
  // On the axis the brightness is 3, and the intensity of 2 makes it 6.
  EXPECT_FLOAT_EQ(flare->intensity, 6.0f);
  platform::DestroyImmediate(cameraObject);
  lights.lowBeamHeadlights = false;
  rt().Frame();
  EXPECT_FLOAT_EQ(lamp.currentIntensity, 0.0f);
  // The lamp itself has gone dark, yet the flare is not updated without a camera to measure from.
  EXPECT_FLOAT_EQ(flare->intensity, 6.0f);
}

TEST_F(LampTest, TheFlaresDistanceFactorIsOneHalfAtTheHalfDistance) {
  // A bare lamp without a game object will do, since the factor is worked out from
  // flareHalfDistance and the two arguments.
  VEXA_Light lamp;
  struct Case {
    float halfDistance, distance, factor;
  };
  // With h the half distance and d the distance, the factors fit 1 / (1 + (d - 8) / (h - 8)), held
  // at 1 up to 8 m. For 200 and 104 that is 1 / (1 + 96 / 192) = 2/3. The last two rows fit with a
  // divisor of 8, as if h were 16: 72 / 8 = 9 gives 0.1.
  const Case cases[] = {{200, 0, 1},  {200, 8, 1},    {200, 200, 0.5f}, {200, 104, 2.0f / 3.0f},
                        {16, 32, 0.25f}, {10, 80, 0.1f}, {1, 16, 0.5f}};
  for (const Case& c : cases) {
    lamp.flareHalfDistance = c.halfDistance;
    EXPECT_NEAR(lamp.FlareDistanceFactor(c.distance, 8.0f), c.factor, 1e-6f) << c.halfDistance << " " << c.distance;
  }
}

// ---------------------------------------------------------------------------
// The lamp set

TEST_F(LampTest, TheIndicatorTimerRunsOnceAndResetsEachSecond) {
  platform::Time::SetCaptureDeltaTime(0.3f);
  VEXA_Lights& lights = MakeCar();
  lights.indicatorsLeft = true;
  rt().Frame();  // the first frame starts the lamp set and the clock
  lights.indicatorTimer = 0.0f;
  // After 0.9 the next step would reach 1.2; the timer goes back to 0 and does not carry over the
  // 0.2.
  const float expected[] = {0.3f, 0.6f, 0.9f, 0.0f, 0.3f};
  for (float e : expected) {
    rt().Frame();
    EXPECT_NEAR(lights.indicatorTimer, e, 1e-5f);
  }
  lights.indicatorsRight = true;
  lights.indicatorsAll = true;
  rt().Frame();
  // The loop ended at 0.3, so a single step gives 0.6; one step per switch would have gone past
  // the end of the cycle.
  EXPECT_NEAR(lights.indicatorTimer, 0.6f, 1e-5f);  // once per frame, however many switches
  lights.indicatorsLeft = lights.indicatorsRight = lights.indicatorsAll = false;
  rt().Frame();
  // With no indicator switch on, the timer is held at 0, so the next use begins with the lit half.
  EXPECT_EQ(lights.indicatorTimer, 0.0f);
  lights.indicatorsAll = true;
  lights.indicatorTimer = 0.6f;
  lights.SetEnabled(false);  // the reload resets it
  EXPECT_EQ(lights.indicatorTimer, 0.0f);
}

TEST_F(LampTest, LampsOutsideTheLampSetMakeItsStartRebuildTheList) {
  VEXA_Lights& lights = MakeCar();
  // Hangs below the car but outside the lamp set, which is what calls for the rebuild.
  VEXA_Light& elsewhere = Lamp("Elsewhere", Type::Headlight_HighBeam, 1.0f, &car_->transform());
  VEXA_Light& below = Lamp("Below", Type::Headlight_LowBeam);
  GameObject* deeper = GameObject::Create("Rear", &lights.transform());
  VEXA_Light& tail = Lamp("Tail", Type::Taillight, 1.0f, &deeper->transform());
  // Switched off after its lamp woke and registered, so the rebuild has to look through inactive
  // objects to keep the tail light.
  deeper->SetActive(false);  // inactive lamps are found too
  ASSERT_EQ(lights.lights.size(), 3u);  // each registered as it woke
  EXPECT_TRUE(lights.NeedsLightsRebuild());
  // The set starts in this frame and rebuilds the list from the lamps below itself, which drops
  // the one elsewhere.
  rt().Frame();
  ASSERT_EQ(lights.lights.size(), 2u);
  EXPECT_EQ(lights.lights[0].get(), &below);
  EXPECT_EQ(lights.lights[1].get(), &tail);
  EXPECT_FALSE(lights.NeedsLightsRebuild());
  EXPECT_TRUE(lights.tailLightFound);
  // The one high beam was the lamp outside the set, so the flags must come from the rebuilt list.
  EXPECT_FALSE(lights.highBeamLightFound);
  (void)elsewhere;
}

TEST_F(LampTest, ADestroyedLampLeavesTheListAndTheArraysAfterOneFrame) {
  VEXA_Lights& lights = MakeCar();
  VEXA_Light& low = Lamp("Low", Type::Headlight_LowBeam);
  VEXA_Light& high = Lamp("High", Type::Headlight_HighBeam);
  Lamp("Brake", Type::Brakelight);
  Lamp("Tail", Type::Taillight);
  Lamp("Reverse", Type::Reverselight);
  Lamp("Left", Type::IndicatorLeftLight);
  Lamp("Right", Type::IndicatorRightLight);
  rt().Frame();
  // Headlights holds low and high beams together, in the order the lamps were created.
  EXPECT_EQ(lights.Headlights(), (std::vector<VEXA_Light*>{&low, &high}));
  // The tail light is counted with the brake light, hence 2.
  EXPECT_EQ(lights.Brakelights().size(), 2u);
  EXPECT_EQ(lights.Reverselights().size(), 1u);
  EXPECT_EQ(lights.Indicatorlights().size(), 2u);
  EXPECT_TRUE(lights.highBeamLightFound);
  // Destroy waits until the end of the frame, so the lamp is still there while the next frame runs
  // and the set can drop it no sooner than the one after.
  platform::Destroy(&low.gameObject());
  rt().Frame();  // freed at the end of this frame
  rt().Frame();
  EXPECT_EQ(lights.lights.size(), 6u);
  EXPECT_EQ(lights.Headlights(), (std::vector<VEXA_Light*>{&high}));
}

TEST_F(LampTest, LightConesAreFoundOnThisVehicleAndKeptWhileTheyStayOnIt) {
  VEXA_Lights& lights = MakeCar();
  // Finding nothing must not be remembered as the answer, because the component added next has to
  // be found.
  EXPECT_EQ(lights.LightCones(), nullptr);
  // On the root's object.
  auto* onRoot = car_->AddComponent<VEXA_LightCones>();
  EXPECT_EQ(lights.LightCones(), onRoot);
  // A remembered component that has been destroyed must not be returned, so the next call has to
  // search again.
  platform::DestroyImmediate(onRoot);
  // On a direct child of the root.
  GameObject* beams = GameObject::Create("Beams", &car_->transform());
  auto* onRootChild = beams->AddComponent<VEXA_LightCones>();
  EXPECT_EQ(lights.LightCones(), onRootChild);
  // A direct child of the lamp set comes first once the remembered one leaves.
  GameObject* own = GameObject::Create("Cones", &lights.transform());
  auto* onLampSetChild = own->AddComponent<VEXA_LightCones>();
  EXPECT_EQ(lights.LightCones(), onRootChild);  // kept while it stays on this vehicle
  GameObject* other = GameObject::Create("OtherCar");
  other->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
  other->AddComponent<VEXA_CarController>();
  // Moves the remembered cones to another vehicle. They are still alive, so the set has to notice
  // that they left this one.
  beams->transform().SetParent(&other->transform());
  EXPECT_EQ(lights.LightCones(), onLampSetChild);
  // A child of the lamp set that is a vehicle of its own does not count.
  platform::DestroyImmediate(own);
  GameObject* trailer = GameObject::Create("Trailer", &lights.transform());
  trailer->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
  trailer->AddComponent<VEXA_CarController>();
  trailer->AddComponent<VEXA_LightCones>();
  // The trailer's cones hang below the lamp set, but they belong to the trailer's own controller.
  EXPECT_EQ(lights.LightCones(), nullptr);
}

// ---------------------------------------------------------------------------
// The demo car's lamps

class DemoCarLampTest : public LampTest {};

TEST_F(DemoCarLampTest, TheDemoCarCarriesItsLampsAndSharesItsLensStrips) {
  VEXA_DemoCarOptions options;
  options.useGravity = false;
  // Spawn looks the car up by this name, so registration has to come first.
  VEXA_DemoCar::Register("LampCar", options);
  VEXA_CarController* car = VEXA_DemoCar::Spawn("LampCar");
  ASSERT_NE(car, nullptr);
  rt().Frame();
  VEXA_Lights* lights = car->Lights().get();
  ASSERT_NE(lights, nullptr);
  // The arrays checked below add up to this: 4 + 4 + 2 + 4 = 14, with the tail lights counted
  // among the brake lights.
  EXPECT_EQ(lights->lights.size(), 14u);
  EXPECT_EQ(lights->Headlights().size(), 4u);
  EXPECT_EQ(lights->Brakelights().size(), 4u);
  EXPECT_EQ(lights->Reverselights().size(), 2u);
  EXPECT_EQ(lights->Indicatorlights().size(), 4u);
  EXPECT_TRUE(lights->tailLightFound);
  EXPECT_TRUE(lights->highBeamLightFound);
  // The name has to be one that exists under "Lights", because the result of Find is dereferenced
  // directly.
  auto lamp = [&](const char* name) {
    return car->transform().Find(std::string("Lights/") + name)->gameObject().GetComponent<VEXA_Light>();
  };
  // Both reverse lights glow through one strip, both brake lights through the centre strip.
  VEXA_Light* reverseL = lamp(VEXA_DemoCarLamps::ReverseLights[0]);
  VEXA_Light* reverseR = lamp(VEXA_DemoCarLamps::ReverseLights[1]);
  ASSERT_NE(reverseL->emissiveState(), nullptr);
  EXPECT_EQ(reverseL->emissiveState(), reverseR->emissiveState());
  VEXA_Light* brakeL = lamp(VEXA_DemoCarLamps::BrakeLights[0]);
  VEXA_Light* brakeR = lamp(VEXA_DemoCarLamps::BrakeLights[1]);
  EXPECT_EQ(brakeL->additionalEmissiveRenderers[0].emissiveMaterial,
            brakeR->additionalEmissiveRenderers[0].emissiveMaterial);
  // Just the extra channel is shared; each brake light still has a main material of its own.
  EXPECT_NE(brakeL->emissiveMaterial, brakeR->emissiveMaterial);
  EXPECT_NE(lamp(VEXA_DemoCarLamps::LowBeams[0])->lensFlare(), nullptr);

  lights->lowBeamHeadlights = true;
  // The demo lamps keep their own smoothness, so they get 30 frames to settle and are compared
  // with a tolerance.
  rt().RunFrames(30);
  for (const char* name : VEXA_DemoCarLamps::LowBeams) EXPECT_NEAR(lamp(name)->LightSource()->intensity(), 1.0f, 1e-3f);
  for (const char* name : VEXA_DemoCarLamps::TailLights) EXPECT_NEAR(lamp(name)->currentIntensity, 0.6f, 1e-3f);
  // Compared exactly, because a high beam that was not switched on has not left 0.
  for (const char* name : VEXA_DemoCarLamps::HighBeams) EXPECT_EQ(lamp(name)->currentIntensity, 0.0f);
  EXPECT_EQ(lamp(VEXA_DemoCarLamps::LowBeams[0])->LightSource()->type(), platform::LightType::Spot);

  // A second car makes its own copies; destroying both frees them all.
  VEXA_CarController* second = VEXA_DemoCar::Spawn("LampCar", {5, 0, 0});
  rt().Frame();
  VEXA_Light* secondReverse =
      second->transform().Find(std::string("Lights/") + VEXA_DemoCarLamps::ReverseLights[0])->gameObject().GetComponent<VEXA_Light>();
  // Glow is shared per renderer slot, and the second car has its own renderers, so the same lamp
  // name leads to a different state.
  EXPECT_NE(secondReverse->emissiveState(), reverseL->emissiveState());
  platform::DestroyImmediate(&car->gameObject());
  platform::DestroyImmediate(&second->gameObject());
  // Empty just when both cars have given up their states; a single lamp that failed to let go
  // would leave an entry behind.
  EXPECT_TRUE(VEXA_Light::EmissiveStates().empty());
}

}  // namespace
