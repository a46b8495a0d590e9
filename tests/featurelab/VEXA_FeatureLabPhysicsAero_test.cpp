// The physics and aero page on the shared test vehicle and on a bare vehicle:
// availability per module and switch, the inertia override and its
// multipliers on a car authored with absolute values, the centre-of-mass
// height, the applied downforce on the ground, the tyre force height with a
// missing first wheel, the mass, the handling presets and the lock against
// them.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/VEXA.h"
#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/scene/transform.h"
#include "tests/featurelab/featurelab_test_support.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace featurelab_test {
namespace {

using platform::Vector3;

// Writes the physics and aero entries and compares the rigidbody, the aero module, the wheels and
// the shared settings with values worked out separately in the tests. Inertia expectations start
// from the body's automatic tensor and scale it per axis, while the downforce is recomputed from
// the forward speed during physics steps. The preset tests change the settings, and those that
// check labels build their own catalog afterwards, since labels are fixed when a catalog is built.
class PhysicsEntriesTest : public FeatureLabTest {
 protected:
  VEXA_AeroDynamics& aero() { return *car->AeroDynamics(); }
  platform::Rigidbody& body() { return *car->Rigid(); }
  const VEXA_FeatureLabEntry& entry(const char* id) { return Entry(entries, id); }
  const VEXA_FeatureLabSlider& slider(const char* id) { return EntryAs<VEXA_FeatureLabSlider>(entries, id); }
  const VEXA_FeatureLabToggle& toggle(const char* id) { return EntryAs<VEXA_FeatureLabToggle>(entries, id); }
  // The body's automatic inertia, without disturbing the module's set-up.
  Vector3 AutomaticInertia() {
    const Vector3 applied = body().inertiaTensor();
    const bool automatic = body().inertiaTensorIsAutomatic();
    // The automatic tensor can be read only while it is in force, so a custom one is saved above,
    // dropped here and put back below.
    body().ResetInertiaTensor();
    const Vector3 automaticTensor = body().inertiaTensor();
    // Skipped for a body that was already automatic, because setting a tensor, even with the same
    // numbers, would turn it into a custom one.
    if (!automatic) body().SetInertiaTensor(applied);
    return automaticTensor;
  }
  // Compares axis by axis, so a failure names the component. A tolerance of 0 demands exact
  // equality.
  static void ExpectVectorNear(Vector3 actual, Vector3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
  }

  VEXA_CarController* car = nullptr;
  VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
};

TEST_F(PhysicsEntriesTest, WithoutAnAeroModuleOnlyTheBodyEntriesAreOffered) {
  // One preset is needed for the preset entry to be offered at all; with an empty list its row in
  // the table below would be false.
  settings->behaviorTypes.resize(1);
  car = SpawnBareCar();
  struct Case {
    const char* id;
    bool available;
  };
  const Case cases[] = {
      {"phys-downforce", false},           {"phys-downforce-applied", false},  {"phys-air-drag", true},
      {"phys-ignore-drag-on-accel", false}, {"phys-com-height", false},        {"phys-inertia-override", false},
      {"phys-inertia-pitch", false},        {"phys-inertia-yaw", false},       {"phys-inertia-roll", false},
      {"phys-force-app-point", false},      {"phys-max-angular-velocity", true}, {"phys-behavior-preset", true},
      {"phys-lock-manual-tuning", true},    {"phys-mass", true},
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.id).IsAvailable(&context), c.available) << c.id;
}

TEST_F(PhysicsEntriesTest, TheDragCutTakesTheDragSliderAwayAtOnce) {
  car = SpawnPlayer();
  ASSERT_FALSE(aero().ignoreBodyDragOnAccelerate);
  EXPECT_TRUE(entry("phys-air-drag").IsAvailable(&context));
  slider("phys-air-drag").set(context, 0.3f);
  EXPECT_FLOAT_EQ(body().drag(), 0.3f);
  // No step runs before the next check, so availability has to follow the flag directly.
  toggle("phys-ignore-drag-on-accel").set(context, true);
  EXPECT_FALSE(entry("phys-air-drag").IsAvailable(&context));
}

TEST_F(PhysicsEntriesTest, TheOverrideRecomputesWithTheMultipliersAndGivesTheAutomaticInertiaBack) {
  car = SpawnPlayer();
  aero().overrideInertiaTensor = false;
  // Applies the switched-off override, which leaves the body on its automatic tensor. That tensor
  // is the baseline for both comparisons below.
  aero().RecomputeInertia();
  // Set without a recompute, so the baseline read on the next line is still unscaled. The three
  // factors differ, which would expose swapped axes.
  aero().inertiaTensorScale = Vector3(1.2f, 0.8f, 2.0f);
  const Vector3 automatic = body().inertiaTensor();
  for (const char* id : {"phys-inertia-pitch", "phys-inertia-yaw", "phys-inertia-roll"})
    EXPECT_FALSE(entry(id).IsAvailable(&context)) << id;

  toggle("phys-inertia-override").set(context, true);
  // Scaling works per component: an automatic tensor of (1000, 1500, 500) would have to become
  // (1200, 1200, 1000).
  ExpectVectorNear(body().inertiaTensor(), Vector3::Scale(automatic, Vector3(1.2f, 0.8f, 2.0f)), 1e-2f);
  for (const char* id : {"phys-inertia-pitch", "phys-inertia-yaw", "phys-inertia-roll"})
    EXPECT_TRUE(entry(id).IsAvailable(&context)) << id;

  toggle("phys-inertia-override").set(context, false);
  // Matching numbers are not enough; the body must be back in automatic mode and not hold a custom
  // copy of the same tensor.
  EXPECT_TRUE(body().inertiaTensorIsAutomatic());
  ExpectVectorNear(body().inertiaTensor(), automatic, 1e-2f);
}

TEST_F(PhysicsEntriesTest, AMultiplierSliderSwitchesAnAbsoluteSetUpToMultipliers) {
  car = SpawnPlayer();
  aero().overrideInertiaTensor = true;
  aero().inertiaTensorMode = VEXA_AeroDynamics::InertiaTensorMode::AbsoluteOverride;
  aero().inertiaTensorScale = Vector3(0.7f, 1.0f, 1.3f);
  aero().RecomputeInertia();
  ExpectVectorNear(body().inertiaTensor(), aero().inertiaTensorAbsolute, 1e-2f);

  // Moving one multiplier leaves the absolute mode. The pitch and roll factors stored earlier, 0.7
  // and 1.3, take effect along with the new yaw factor of 1.5.
  slider("phys-inertia-yaw").set(context, 1.5f);
  EXPECT_EQ(aero().inertiaTensorMode, VEXA_AeroDynamics::InertiaTensorMode::Multiplier);
  ExpectVectorNear(aero().inertiaTensorScale, Vector3(0.7f, 1.5f, 1.3f), 0.0f);
  // The base has to be the automatic tensor, not the absolute one in force before. The order in
  // which the arguments are evaluated does not matter, because AutomaticInertia puts the applied
  // tensor back before it returns.
  ExpectVectorNear(body().inertiaTensor(), Vector3::Scale(AutomaticInertia(), Vector3(0.7f, 1.5f, 1.3f)), 1e-2f);
  EXPECT_FLOAT_EQ(slider("phys-inertia-yaw").get(context), 1.5f);
}

TEST_F(PhysicsEntriesTest, TheComHeightMovesTheMarkerAndTheBodysCentreOfMass) {
  car = SpawnPlayer();
  aero().overrideInertiaTensor = true;
  aero().inertiaTensorMode = VEXA_AeroDynamics::InertiaTensorMode::Multiplier;
  aero().inertiaTensorScale = Vector3(1.0f, 2.0f, 1.0f);
  const Vector3 before = aero().COM()->localPosition();
  // A stale tensor the write must replace.
  body().SetInertiaTensor(Vector3(1.0f, 1.0f, 1.0f));

  slider("phys-com-height").set(context, 0.2f);
  ExpectVectorNear(aero().COM()->localPosition(), Vector3(before.x, 0.2f, before.z), 1e-6f);
  // The marker's local position is relative to its own parent, whereas the centre of mass is in
  // body space. The expected value therefore goes through the marker's world position.
  ExpectVectorNear(body().centerOfMass(), body().transform().InverseTransformPoint(aero().COM()->position()), 1e-5f);
  // Moving the centre of mass must also recompute the inertia, with the yaw multiplier of 2 still
  // applied.
  ExpectVectorNear(body().inertiaTensor(), Vector3::Scale(AutomaticInertia(), Vector3(1.0f, 2.0f, 1.0f)), 1e-2f);
  EXPECT_NEAR(slider("phys-com-height").get(context), 0.2f, 1e-6f);
}

// Sets the car's forward speed in every physics step before the vehicle
// root reads it.
class PhysicsSpeedHook : public platform::Behaviour {
  PLATFORM_TYPE(PhysicsSpeedHook, platform::Behaviour, "Tests.PhysicsSpeedHook", -20)
 public:
  std::function<void()> onStep;
  void FixedUpdate() override {
    // Calling an empty std::function throws, so a step that runs before a test has assigned the
    // callback is passed over.
    if (onStep) onStep();
  }
};

// The car on a flat floor, held at a forward speed.
TEST_F(PhysicsEntriesTest, TheAppliedDownforceIsWhatTheModulePushesDownWithOnTheGround) {
  platform::GameObject* floor = platform::GameObject::Create("Floor");
  floor->AddComponent<platform::BoxCollider>()->SetSize({200.0f, 1.0f, 400.0f});
  // The box is 1 high and centred on its object, so half of that below zero puts its top face at y
  // = 0.
  floor->transform().SetPosition({0.0f, -0.5f, 0.0f});
  car = SpawnPlayer();
  car->Stability()->SetEnabled(false);
  aero().downForce = 10.0f;
  aero().airResistance = 0.0f;
  const auto& applied = EntryAs<VEXA_FeatureLabReadout>(entries, "phys-downforce-applied");
  float speedNow = 0.0f;
  auto* hook = platform::GameObject::Create("Hook")->AddComponent<PhysicsSpeedHook>();
  float pushedDown = 0.0f;  // N, the module's downforce in the last step, from the body's forward speed
  // Captures the local variables by reference: a new speedNow takes effect in the next step, and
  // pushedDown holds the latest result. No step may run after these locals have gone out of scope.
  hook->onStep = [&] {
    Vector3 v = body().velocity();
    const Vector3 forward = body().transform().forward();
    // Replaces just the forward part of the velocity. At 4 forward with a target of 10 it adds 6
    // along the forward axis, and the sideways and vertical motion on the suspension stays.
    v += forward * (speedNow - Vector3::Dot(v, forward));
    body().SetVelocity(v);
    const float vz = Vector3::Dot(body().velocity(), forward);
    pushedDown = vz * vz * aero().downForce * 0.15f;
  };
  for (const float speed : {10.0f, 25.0f}) {
    SCOPED_TRACE(speed);
    speedNow = speed;
    Steps(3);
    ASSERT_TRUE(car->IsGrounded());
    const float shown = std::stof(applied.read(context));
    // The readout is taken after the step, when the speed may have moved slightly from what the
    // hook saw, hence the margin of 2 percent.
    EXPECT_NEAR(shown, pushedDown, pushedDown * 0.02f);
    // Guards against the readout and the hook drifting together. At speed 10 the nominal force is
    // 10 * 100 * 0.15 = 150 with a margin of 15; at 25 it is 937.5 with a margin of 93.75.
    EXPECT_NEAR(shown, 10.0f * speed * speed * 0.15f, speed * speed * 0.15f);
  }
}

TEST_F(PhysicsEntriesTest, TheAppliedDownforceIsZeroInTheAir) {
  vehicle_test::TestVehicleOptions floating;
  floating.useGravity = false;
  car = SpawnCar("Floating", floating);
  Steps(2);
  ASSERT_FALSE(car->IsGrounded());
  // The car is given forward speed so that the zero cannot be explained by standing still.
  body().SetVelocity(Vector3(0.0f, 0.0f, 30.0f));
  EXPECT_EQ(EntryAs<VEXA_FeatureLabReadout>(entries, "phys-downforce-applied").read(context), "0");
}

TEST_F(PhysicsEntriesTest, AMissingFirstWheelReadsTheDefaultAndTheOthersAreWritten) {
  car = SpawnPlayer();
  std::vector<platform::Ref<VEXA_WheelCollider>> wheels = car->AllWheelColliders();
  ASSERT_EQ(wheels.size(), 4u);
  // Differs from the default of 0.1 expected below, so a read that still reached the removed wheel
  // would show.
  wheels[0]->SetForceAppPointDistance(0.2f);
  std::vector<platform::Ref<VEXA_WheelCollider>> firstMissing = wheels;
  // An empty reference keeps its slot, so the list still has four places and the first one is
  // missing. The local copy in wheels keeps the real references for the final check.
  firstMissing[0] = {};
  car->SetAllWheelColliders(firstMissing);
  const auto& height = slider("phys-force-app-point");
  ASSERT_TRUE(entry("phys-force-app-point").IsAvailable(&context));
  EXPECT_FLOAT_EQ(height.get(context), 0.1f);
  height.set(context, 0.05f);
  for (std::size_t i = 1; i < wheels.size(); ++i) EXPECT_FLOAT_EQ(wheels[i]->ForceAppPointDistance(), 0.05f) << i;
}

TEST_F(PhysicsEntriesTest, TheMassAndTheSpinLimitAreTheBodys) {
  car = SpawnPlayer();
  EXPECT_EQ(EntryAs<VEXA_FeatureLabReadout>(entries, "phys-mass").read(context), "1200");
  slider("phys-max-angular-velocity").set(context, 4.5f);
  EXPECT_FLOAT_EQ(body().maxAngularVelocity(), 4.5f);
}

TEST_F(PhysicsEntriesTest, PresetLabelsComeFromTheSettingsWhenTheCatalogIsBuilt) {
  settings->behaviorTypes.resize(3);
  settings->behaviorTypes[0].behaviorName = "Comfort";
  settings->behaviorTypes[1].behaviorName = "Sport";
  settings->behaviorTypes[2].behaviorName = "Rally";
  settings->overrideBehavior = false;
  settings->behaviorSelectedIndex = 1;
  // The fixture's own catalog was built before the test body ran and so before these names were
  // set. A new one is needed for the labels to match.
  const VEXA_FeatureLabEntries built = VEXA_FeatureLabCatalog::Build();
  car = SpawnPlayer();
  const auto& preset = EntryAs<VEXA_FeatureLabEnum>(built, "phys-behavior-preset");
  EXPECT_EQ(preset.labels, (std::vector<std::string>{"Comfort", "Sport", "Rally", "Off"}));
  // Off follows the presets, so its index equals their number, here 3. It is reported while the
  // override is off, although the selected index in the settings is 1.
  EXPECT_EQ(preset.get(context), 3);

  preset.set(context, 2);
  EXPECT_TRUE(settings->overrideBehavior);
  EXPECT_EQ(settings->behaviorSelectedIndex, 2);
  EXPECT_EQ(preset.get(context), 2);
  preset.set(context, 3);
  EXPECT_FALSE(settings->overrideBehavior);
  // Choosing Off clears the override and leaves the selected index at 2. Writing 3 there would
  // point past the three presets.
  EXPECT_EQ(settings->behaviorSelectedIndex, 2);
  EXPECT_EQ(preset.get(context), 3);

  settings->behaviorTypes.emplace_back().behaviorName = "Drift";
  // The labels are a snapshot: three presets and Off still make four after a fourth preset has
  // joined the settings.
  EXPECT_EQ(preset.labels.size(), 4u);
}

TEST_F(PhysicsEntriesTest, WithoutPresetsTheEntryIsUnavailableAndOnlyOffIsOffered) {
  settings->behaviorTypes.clear();
  // Built after the list was cleared, so that the labels reflect a settings object without
  // presets.
  const VEXA_FeatureLabEntries built = VEXA_FeatureLabCatalog::Build();
  car = SpawnPlayer();
  const auto& preset = EntryAs<VEXA_FeatureLabEnum>(built, "phys-behavior-preset");
  EXPECT_EQ(preset.labels, std::vector<std::string>{"Off"});
  EXPECT_FALSE(preset.IsAvailable(&context));
}

TEST_F(PhysicsEntriesTest, ALockedCarKeepsItsFieldsWhenAPresetChanges) {
  settings->behaviorTypes.resize(1);
  // The preset's values are the opposite of, or far from, those given to the car below (ABS off
  // against on, 2.5 against 0.4), so a preset that got through the lock would be visible.
  settings->behaviorTypes[0].ABS = false;
  settings->behaviorTypes[0].angularDrag = 2.5f;
  car = SpawnPlayer();
  car->Stability()->ABS = true;
  body().SetAngularDrag(0.4f);
  // The lock has to be in place before the preset is chosen, since the preset may act on the car
  // as soon as it is written.
  toggle("phys-lock-manual-tuning").set(context, true);
  EXPECT_TRUE(car->ineffectiveBehavior);
  EntryAs<VEXA_FeatureLabEnum>(entries, "phys-behavior-preset").set(context, 0);
  // Gives the car several steps in which a preset could still be applied, so the check covers
  // later updates as well as the write itself.
  Steps(3);
  EXPECT_TRUE(car->Stability()->ABS);
  EXPECT_FLOAT_EQ(body().angularDrag(), 0.4f);
}

}  // namespace
}  // namespace featurelab_test
