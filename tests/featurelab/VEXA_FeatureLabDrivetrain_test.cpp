// The drivetrain page on the shared test vehicle (with a second differential
// where the page writes all of them): the final drive switching automatic
// gearing off, the full reset that keeps it off, the drive type from the
// axles' powered flags, the gear readout through a shift, the reverse
// action's speed guard, the nitrous share of a full tank, a car without a
// clutch, and the shift-up action run by the self-test.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Clutch.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/featurelab/VEXA_FeatureLabSelfTest.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/featurelab/featurelab_test_support.h"

namespace featurelab_test {
namespace {

using Diff = VEXA_Differential;

// Calls the drivetrain entries' own callbacks (set, get, read, status, invoke) and checks the
// result on the live car, or sets car fields and checks what the entries show. Tests spawn a car
// first and then pass the fixture's shared context to the entries, so one catalog built with the
// fixture serves whichever car is spawned. The reset test goes through a host and its entries
// instead, because the captured defaults belong to the host. Physics steps are run just where a
// shift has to progress.
class DrivetrainEntriesTest : public FeatureLabTest {
 protected:
  // The test car with a second differential of another type.
  VEXA_CarController* SpawnTwoDiffCar() {
    return SpawnPlayer("LabCar", {}, [](platform::GameObject& root) {
      auto* second = platform::GameObject::Create("Differential2", &root.transform())->AddComponent<Diff>();
      second->differentialType = Diff::DifferentialType::Open;
      second->finalDriveRatio = 4.5f;
    });
  }
  std::string Read(const char* id) { return EntryAs<VEXA_FeatureLabReadout>(entries, id).read(context); }
  std::string Status(const char* id) { return EntryAs<VEXA_FeatureLabAction>(entries, id).status(context); }

  VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
};

TEST_F(DrivetrainEntriesTest, TheFinalDriveSwitchesAutomaticGearingOffAndWritesEveryDifferential) {
  VEXA_CarController* car = SpawnTwoDiffCar();
  ASSERT_EQ(car->Differentials().size(), 2u);
  // Forced on, so that reading it as off two lines down proves that the slider write cleared it.
  car->Engine()->autoCalculateDifferentialRatio = true;
  EntryAs<VEXA_FeatureLabSlider>(entries, "drivetrain-final-drive-ratio").set(context, 3.2f);
  EXPECT_FALSE(car->Engine()->autoCalculateDifferentialRatio);
  for (const auto& d : car->Differentials()) EXPECT_FLOAT_EQ(d->finalDriveRatio, 3.2f);
  // Clearing the flag reaches beyond this page: the engine page's top speed entry is withdrawn in
  // the same call.
  EXPECT_FALSE(Entry(entries, "engine-max-speed").IsAvailable(&context));

  // The type shows the first one's and is written to all.
  const auto& type = EntryAs<VEXA_FeatureLabEnum>(entries, "drivetrain-differential-type");
  EXPECT_EQ(type.get(context), static_cast<int>(car->Differentials()[0]->differentialType));
  // The entry's value is the enumerator cast to int, so index 2 has to stay FullLocked. Reordering
  // the enumeration would shift what the page writes.
  type.set(context, 2);
  for (const auto& d : car->Differentials()) EXPECT_EQ(d->differentialType, Diff::DifferentialType::FullLocked);
}

TEST_F(DrivetrainEntriesTest, AFullResetCapturedWithAutomaticGearingOnEndsWithItOffAndTheCapturedRatio) {
  // The host exists before the car is spawned, and the test makes no capture call of its own. The
  // HasDefaultFor assertion below therefore guards the precondition that the defaults were taken
  // from this car.
  VEXA_FeatureLab* host = AddHost();
  VEXA_CarController* car = SpawnTwoDiffCar();
  ASSERT_TRUE(car->Engine()->autoCalculateDifferentialRatio);
  ASSERT_TRUE(host->HasDefaultFor("drivetrain-final-drive-ratio"));
  // Read before the slider write, which replaces the ratio on both differentials. The reset brings
  // this one number back to both, because the entry carries a single value for the whole car.
  const float captured = car->Differentials()[0]->finalDriveRatio;
  EntryAs<VEXA_FeatureLabSlider>(host->Entries(), "drivetrain-final-drive-ratio").set(context, 5.5f);
  EXPECT_GT(host->ResetAll(), 0);
  // The engine's flag is restored first, then the ratio entry switches it off again.
  EXPECT_FALSE(car->Engine()->autoCalculateDifferentialRatio);
  for (const auto& d : car->Differentials()) EXPECT_FLOAT_EQ(d->finalDriveRatio, captured);
}

TEST_F(DrivetrainEntriesTest, TheDriveTypeFollowsThePoweredAxles) {
  VEXA_CarController* car = SpawnPlayer();
  VEXA_Axle& front = *car->FrontAxle();
  VEXA_Axle& rear = *car->RearAxle();
  struct Case {
    bool front, rear, oneAxle;
    const char* reads;
  };
  // The one-axle rows take the rear axle out of the list. A powered front axle on its own reads
  // Custom rather than FWD, so the FWD label also depends on an unpowered rear axle being listed.
  // With no powered axle the readout is None.
  for (const Case& c : {Case{true, true, false, "AWD"}, Case{true, false, false, "FWD"},
                        Case{false, true, false, "RWD"}, Case{true, false, true, "Custom"},
                        Case{false, false, true, "None"}}) {
    front.isPower = c.front;
    rear.isPower = c.rear;
    // Built afresh for every row from the two axles fetched before the loop, so a row never
    // depends on the list the previous row left behind.
    std::vector<platform::Ref<VEXA_Axle>> axles = {platform::Ref<VEXA_Axle>(&front)};
    if (!c.oneAxle) axles.push_back(platform::Ref<VEXA_Axle>(&rear));
    car->AxleManager()->Axles = axles;
    // The flags are printed on failure: 101 means front powered, rear not, one axle, which is the
    // Custom row.
    EXPECT_EQ(Read("drivetrain-drive-type"), c.reads) << c.front << c.rear << c.oneAxle;
  }
}

TEST_F(DrivetrainEntriesTest, TheGearReadoutShowsParkFirstReverseAndNeutralDuringAShift) {
  VEXA_CarController* car = SpawnPlayer();
  VEXA_Gearbox& gearbox = *car->Gearbox();
  gearbox.currentGearState.gearState = VEXA_Gearbox::GearState::Park;
  EXPECT_EQ(Read("drivetrain-gear-readout"), "P");
  gearbox.currentGearState.gearState = VEXA_Gearbox::GearState::InReverseGear;
  EXPECT_EQ(Read("drivetrain-gear-readout"), "R");
  gearbox.currentGearState.gearState = VEXA_Gearbox::GearState::InForwardGear;
  // The gear index counts from zero while the readout counts from one, so index 0 shows "1".
  gearbox.currentGear = 0;
  EXPECT_EQ(Read("drivetrain-gear-readout"), "1");

  // Long enough for the single step below to fall inside the shift. The readout is "..." right
  // after ShiftUp and becomes "N" once a step has run with the shift still going on.
  gearbox.shiftingTime = 0.5f;
  gearbox.ShiftUp();
  ASSERT_TRUE(gearbox.shiftingNow);
  EXPECT_EQ(Read("drivetrain-gear-readout"), "...");
  EXPECT_EQ(Status("drivetrain-shift-up-action"), "SHIFTING");
  Steps(1);
  EXPECT_EQ(Read("drivetrain-gear-readout"), "N");
}

TEST_F(DrivetrainEntriesTest, ReverseIsRefusedOnlyAboveTheLimitAndReadsInReverseOnceEngaged) {
  VEXA_CarController* car = SpawnPlayer();
  VEXA_Gearbox& gearbox = *car->Gearbox();
  car->speed = gearbox.maxSpeedToShiftReverse + 1.0f;
  EXPECT_EQ(Status("drivetrain-shift-reverse-action"), "TOO FAST");
  // Invoked in spite of the status text, to show that the action holds the guard itself: no shift
  // starts and the gear state stays forward.
  EntryAs<VEXA_FeatureLabAction>(entries, "drivetrain-shift-reverse-action").invoke(context);
  EXPECT_FALSE(gearbox.shiftingNow);
  EXPECT_EQ(gearbox.currentGearState.gearState, VEXA_Gearbox::GearState::InForwardGear);

  // Exactly at the limit is still allowed, so the guard has to compare with "greater than" and not
  // "greater or equal".
  car->speed = gearbox.maxSpeedToShiftReverse;
  EXPECT_EQ(Status("drivetrain-shift-reverse-action"), "READY");
  // The speed is left at the limit, so the change from READY to IN REVERSE comes from the gear
  // state alone.
  gearbox.currentGearState.gearState = VEXA_Gearbox::GearState::InReverseGear;
  EXPECT_EQ(Status("drivetrain-shift-reverse-action"), "IN REVERSE");
}

TEST_F(DrivetrainEntriesTest, TheNitrousReadsTheShareOfAFullTank) {
  VEXA_CarController* car = SpawnPlayer();
  VEXA_Nos& nos = *car->OtherAddonsManager()->Nos();
  // The share is the timer over the duration: 3 / 4 = 0.75.
  nos.durationTime = 4.0f;
  nos.timer = 3.0f;
  EXPECT_EQ(Read("drivetrain-nos-amount"), "0.75");
  // A zero duration must not lead to a division by zero. The expected 50 is what 0.5 / 0.01 gives,
  // and it also shows that the share is not capped at one.
  nos.durationTime = 0.0f;
  nos.timer = 0.5f;
  EXPECT_EQ(Read("drivetrain-nos-amount"), "50");
}

TEST_F(DrivetrainEntriesTest, ACarWithoutAClutchOffersEveryEntryButTheClutchInertia) {
  SpawnPlayer("NoClutch", {}, [](platform::GameObject& root) {
    // Destroyed at once rather than at the end of the frame, so the clutch is already gone when
    // availability is asked. The argument true extends the search to inactive objects.
    platform::DestroyImmediate(root.GetComponentInChildren<VEXA_Clutch>(true));
  });
  for (const auto& entry : entries) {
    if (entry->category != VEXA_FeatureLabCategory::Drivetrain) continue;
    // One comparison covers both directions: the clutch inertia has to be unavailable and the rest
    // of the category available. A new drivetrain entry that needs a clutch would fail here until
    // the expectation names it too.
    EXPECT_EQ(entry->IsAvailable(&context), entry->id != "drivetrain-clutch-inertia") << entry->id;
  }
}

TEST_F(DrivetrainEntriesTest, TheSelfTestInvokingActionsStartsAShiftUp) {
  VEXA_CarController* car = SpawnPlayer();
  auto* test = platform::GameObject::Create("T")->AddComponent<VEXA_FeatureLabSelfTest>();
  // The pass verdict alone could come from a check that leaves the action uncalled. The
  // shiftingNow expectation at the end proves that Judge really invoked it.
  test->invokeActions = true;
  EXPECT_EQ(test->Judge(Entry(entries, "drivetrain-shift-up-action"), context).outcome, "pass");
  EXPECT_TRUE(car->Gearbox()->shiftingNow);
}

}  // namespace
}  // namespace featurelab_test
