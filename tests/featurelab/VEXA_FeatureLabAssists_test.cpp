// The assists page on the shared test vehicle: availability without the
// stability module, the input stage or the limiter; the ESP mode as an
// index; the spin damping helper putting the body's damping back; the hill
// hold lamp on a real slope; the assist authority under the handbrake.

#include <string>

#include <gtest/gtest.h>

#include "vexa/core/VEXA.h"
#include "vexa/core/modules/VEXA_Limiter.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/featurelab/featurelab_test_support.h"

namespace featurelab_test {
namespace {

using AssistsTest = FeatureLabTest;

// Checks the feature lab's assist entries against a live test car. Each test spawns a car, builds
// the catalog, picks an entry by number or id and calls its availability, get, set or read
// function with the fixture's context. The entries reach the car through that context on each call
// and store no module of their own, so modules can be added, destroyed or changed after the
// catalog is built and the next call reflects it.
const char* const kAssistsStabilityReason = "Requires the optional VEXA_Stability component.";

// The entries of the page by catalog number (1-based).
std::string AssistsId(const VEXA_FeatureLabEntries& entries, int number) { return entries[number - 1]->id; }

TEST_F(AssistsTest, EachEntryFollowsTheModuleItNeeds) {
  VEXA_CarController* car = SpawnPlayer();
  const VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
  // Catalog numbers start at 1 and the vector at 0, hence the shift.
  auto available = [&](int number) { return entries[number - 1]->IsAvailable(&context); };
  // Together with the input list and entry 22, the limiter's, this covers numbers 1 to 25 without
  // overlap.
  const int stabilityEntries[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25};
  const int inputEntries[] = {15, 16, 17, 18, 19, 20, 21, 23, 24};

  // The test car has both modules and an add-on container without a limiter.
  for (int n : stabilityEntries) EXPECT_TRUE(available(n)) << AssistsId(entries, n);
  for (int n : inputEntries) EXPECT_TRUE(available(n)) << AssistsId(entries, n);
  EXPECT_FALSE(available(22));
  // Added after the catalog was built: the same entry becomes available without a rebuild.
  platform::GameObject::Create("Limiter", &car->OtherAddonsManager()->transform())->AddComponent<VEXA_Limiter>();
  EXPECT_TRUE(available(22));

  // Destroyed immediately, because an ordinary destroy waits for the end of the frame and the
  // module would still be found below.
  platform::DestroyImmediate(car->Stability().get());
  for (int n : stabilityEntries) EXPECT_FALSE(available(n)) << AssistsId(entries, n);
  // The input entries and the limiter's must not change when just the stability module goes.
  for (int n : inputEntries) EXPECT_TRUE(available(n)) << AssistsId(entries, n);
  EXPECT_TRUE(available(22));
  EXPECT_EQ(entries[0]->availabilityReason,
            "VEXA_Stability is an optional child component; VEXA_MainComponent.Stability lazily resolves via "
            "GetComponentInChildren and returns null when absent.");
  // Entry 1 has the longer text checked above, so it is left out of this list.
  for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14})
    EXPECT_EQ(entries[n - 1]->availabilityReason, kAssistsStabilityReason) << AssistsId(entries, n);

  platform::DestroyImmediate(car->Inputs().get());
  for (int n : inputEntries) EXPECT_FALSE(available(n)) << AssistsId(entries, n);
  for (int n : {16, 17, 18, 19, 20, 21, 23, 24})
    EXPECT_EQ(entries[n - 1]->availabilityReason, "Requires the optional VEXA_Input component.");

  // Without the add-on container the limiter's entry is unavailable, not an error.
  platform::DestroyImmediate(&car->OtherAddonsManager()->gameObject());
  EXPECT_FALSE(available(22));
}

TEST_F(AssistsTest, EspModeIsAnIndexIntoNormalAndSport) {
  VEXA_CarController* car = SpawnPlayer();
  const VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
  const auto& mode = EntryAs<VEXA_FeatureLabEnum>(entries, "esp-mode");
  // Starts at Sport, index 1, so that writing index 0 below is a real change.
  car->Stability()->espMode = VEXA_Stability::ESPMode::Sport;
  EXPECT_EQ(mode.get(context), 1);
  EXPECT_EQ(mode.labels[1], "Sport");
  mode.set(context, 0);
  EXPECT_EQ(car->Stability()->espMode, VEXA_Stability::ESPMode::Normal);
}

TEST_F(AssistsTest, SwitchingTheSpinDampingHelperOffPutsTheBodysDampingBack) {
  // The preset is set up before the car spawns. Its 0.25 differs both from the 0.1 expected
  // without a preset and from the 3 left by the helper.
  settings->behaviorTypes.resize(1);
  settings->behaviorTypes[0].angularDrag = 0.25f;
  settings->behaviorSelectedIndex = 0;
  VEXA_CarController* car = SpawnPlayer();
  const VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
  const auto& helper = EntryAs<VEXA_FeatureLabToggle>(entries, "angular-drag-helper");
  platform::Rigidbody& body = *car->Rigid();
  struct Case {
    const char* what;
    bool presetInForce;
    float damping;
  };
  // The preset stays selected in both cases; overrideBehavior alone decides whether its 0.25 or
  // the plain 0.1 is put back.
  for (const Case& c : {Case{"a preset in force", true, 0.25f}, Case{"no preset in force", false, 0.1f}}) {
    SCOPED_TRACE(c.what);
    settings->overrideBehavior = c.presetInForce;
    car->Stability()->angularDragHelper = true;
    body.SetAngularDrag(3.0f);  // what the helper left behind
    helper.set(context, false);
    EXPECT_FALSE(car->Stability()->angularDragHelper);
    EXPECT_FLOAT_EQ(body.angularDrag(), c.damping);
  }
  // On changes the flag only.
  body.SetAngularDrag(3.0f);
  // The body is set to 3 first, so a setter that also restored damping when switching on would be
  // caught.
  helper.set(context, true);
  EXPECT_TRUE(car->Stability()->angularDragHelper);
  EXPECT_FLOAT_EQ(body.angularDrag(), 3.0f);
}

TEST_F(AssistsTest, TheHillHoldLampLightsOnlyWhileTheCarIsHeldOnASlope) {
  // A 6 degree ramp rising along +z, wide and long enough to stand on.
  platform::GameObject* ramp = platform::GameObject::Create("Ramp");
  // The box is 1 m thick and its centre is placed 0.5 m down, so its upper face passes close to
  // the origin.
  ramp->AddComponent<platform::BoxCollider>()->SetSize({40.0f, 1.0f, 80.0f});
  ramp->transform().SetRotation(platform::Quaternion::Euler(-6.0f, 0.0f, 0.0f));
  ramp->transform().SetPosition({0.0f, -0.5f, 0.0f});
  VEXA_CarController* car = SpawnCar();
  // Tilted like the ramp, so the wheels meet the surface together and the car comes to rest
  // quickly.
  car->transform().SetRotation(platform::Quaternion::Euler(-6.0f, 0.0f, 0.0f));
  VEXA_Input& input = *car->Inputs();
  input.hillStartAssist = true;
  const VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
  const auto& lamp = EntryAs<VEXA_FeatureLabReadout>(entries, "hill-hold-lamp");
  Steps(2);
  // The lamp reads the context's vehicle, so the test stops here if the context has not picked up
  // this car.
  ASSERT_EQ(context.V(), car);
  EXPECT_EQ(lamp.read(context), "False");  // still in the air
  bool lit = false;
  // How long the car takes to land and come to rest is left open: the loop ends at the first lit
  // reading and gives up after 100 steps.
  for (int i = 0; i < 100 && !lit; ++i) {
    Steps(1);
    lit = lamp.read(context) == "True";
  }
  EXPECT_TRUE(lit);
  EXPECT_TRUE(input.hillHoldActive);
  // The car is still on the ramp, so the lamp goes out because of the switch and not because the
  // slope is gone.
  input.hillStartAssist = false;
  Steps(1);
  EXPECT_EQ(lamp.read(context), "False");
}

TEST_F(AssistsTest, AssistAuthorityIsOneMinusTheAppliedHandbrakeWithinZeroToOne) {
  VEXA_CarController* car = SpawnPlayer();
  const VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
  const auto& authority = EntryAs<VEXA_FeatureLabReadout>(entries, "assist-authority");
  struct Case {
    float handbrake;
    const char* text;
  };
  // One minus the handbrake, held to 0..1: 0.25 gives 0.75, -0.5 would give 1.5 and is cut to 1,
  // and 1.5 would give -0.5 and is raised to 0. Whole results are shown without decimals.
  for (const Case& c : {Case{0.0f, "1"}, Case{1.0f, "0"}, Case{0.25f, "0.75"}, Case{-0.5f, "1"}, Case{1.5f, "0"}}) {
    // Written straight into the applied value and read with no step between, so the car cannot
    // replace it first.
    car->handbrakeInput_V = c.handbrake;
    EXPECT_EQ(authority.read(context), c.text) << c.handbrake;
  }
}

TEST_F(AssistsTest, TheBooleanReadoutsShowTrueOrFalse) {
  VEXA_CarController* car = SpawnPlayer();
  // The test car comes without a limiter, so one is added under the add-on container, where the
  // entry looks for it.
  VEXA_Limiter* limiter =
      platform::GameObject::Create("Limiter", &car->OtherAddonsManager()->transform())->AddComponent<VEXA_Limiter>();
  const VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
  const auto& status = EntryAs<VEXA_FeatureLabReadout>(entries, "speed-limiter-status");
  // The flag is set by hand and no step follows, so the limiter has no chance to work it out again
  // from the speed.
  limiter->limitingNow = true;
  EXPECT_EQ(status.read(context), "True");
  limiter->limitingNow = false;
  EXPECT_EQ(status.read(context), "False");
}

}  // namespace
}  // namespace featurelab_test
