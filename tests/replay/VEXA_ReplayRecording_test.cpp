// The director's recording loop and the capture: buffer sizing and pacing,
// a headless drive, cuts, the participant ranking, props, impacts and the
// allocation-free recording step.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "tests/replay/replay_test_support.h"

namespace {

using namespace QuorvaneGames;
using platform::Time;
using platform::Vector3;
using replay_test::ReplayTest;

// A car template without gravity, damage, particles, sound or lamps.
void RegisterFloating() {
  // Only the switches named here are turned off. The remaining options keep their defaults, so a
  // car spawned from "Floating" hangs where it is placed and the tests can set exact distances.
  vehicle_test::TestVehicleOptions options;
  options.useGravity = false;
  options.damage = false;
  options.particles = false;
  options.audio = false;
  options.lamps = false;
  vehicle_test::RegisterTestVehicle("Floating", options);
}

TEST_F(ReplayTest, TheBufferIsSizedFromTheHistoryAndTheStep) {
  struct Case {
    float step;
    int frames;
  };
  // Each capacity covers 60 seconds: 60 / 0.02 = 3000 and 60 / 0.03 = 2000. With 0.007 the
  // quotient is about 8571.4 and rounds up to 8572, so the history never falls short of its
  // length.
  for (const Case c : {Case{0.02f, 3000}, Case{0.03f, 2000}, Case{0.007f, 8572}}) {
    // The step must be set before the director is made, because the buffer takes its capacity and
    // StepSeconds from the step in force at that moment.
    Time::SetFixedDeltaTime(c.step);
    VEXA_ReplayDirector* d = Director();
    ASSERT_NE(d->Buffer(), nullptr);
    EXPECT_EQ(d->Buffer()->CapacityFrames(), c.frames) << c.step;
    EXPECT_EQ(d->Buffer()->MaxVehicles(), 8);
    EXPECT_EQ(d->Buffer()->MaxWheelsPerVehicle(), 8);
    EXPECT_EQ(d->Buffer()->MaxProps(), 32);
    EXPECT_EQ(d->Buffer()->MaxEvents(), 8 * 64);
    EXPECT_FLOAT_EQ(d->Buffer()->StepSeconds, c.step);
    // Destroyed at once, so the next pass builds a new director, with a new buffer, for its own
    // step.
    platform::DestroyImmediate(&d->gameObject());
  }
  VEXA_ReplayDirector* noProps = Director([](VEXA_ReplayDirector& settings) { settings.recordProps = false; });
  EXPECT_EQ(noProps->Buffer()->MaxProps(), 0);
}

TEST_F(ReplayTest, TheLatePhaseIsHiddenAndTheRigIsCreatedOnDemand) {
  VEXA_ReplayDirector* d = Director();
  ASSERT_NE(d->LatePhase(), nullptr);
  EXPECT_TRUE(d->LatePhase()->hiddenInInspector());
  EXPECT_EQ(d->LatePhase()->director.get(), d);
  EXPECT_EQ(VEXA_ReplayDirector::Current(), d);
  // Asked before CameraRig(), since that call creates the rig. ExistingCameraRig() only looks and
  // leaves null as null.
  EXPECT_EQ(d->ExistingCameraRig(), nullptr);
  platform::Transform* rig = d->CameraRig();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->gameObject().name(), VEXA_ReplayDirector::CAMERA_RIG_NAME);
  EXPECT_EQ(rig->gameObject().scene(), d->gameObject().scene());
  // A second call returns the same rig instead of building another.
  EXPECT_EQ(d->CameraRig(), rig);
}

TEST_F(ReplayTest, DestroyingTheDirectorHandsTheRigsChildrenBackUnlessTheRigIsInItsOwnTree) {
  for (const bool underDirector : {false, true}) {
    SCOPED_TRACE(underDirector ? "the rig under the director" : "the rig at the root");
    // The flag has to be up before the rig exists, and the rig is made by the CameraRig() call
    // below. testFaults is static, so it is cleared right after that call and cannot reach later
    // tests.
    VEXA_ReplayDirector::testFaults.rigUnderDirector = underDirector;
    VEXA_ReplayDirector* d = Director();
    platform::Transform* rig = d->CameraRig();
    VEXA_ReplayDirector::testFaults = {};
    platform::GameObject* parked = platform::GameObject::Create("Parked");
    parked->transform().SetParent(rig, false);
    // The raw pointers may dangle once the director is destroyed. These references turn false when
    // their object is gone, so they can still be asked afterwards.
    const platform::Ref<platform::GameObject> parkedRef(parked);
    const platform::Ref<platform::GameObject> rigRef(&rig->gameObject());
    platform::DestroyImmediate(&d->gameObject());  // returns although the rig refuses to let its child go
    // The rig is checked only after a full frame, which gives destruction that was put off during
    // DestroyImmediate time to finish.
    rt().Frame();
    EXPECT_FALSE(rigRef);
    // A rig at the root hands the parked object back, so it survives without a parent. A rig
    // inside the director's tree takes the object down with it.
    ASSERT_EQ(static_cast<bool>(parkedRef), !underDirector);
    if (parkedRef) {
      EXPECT_EQ(parkedRef->transform().parent(), nullptr);
      // The survivor belongs to nobody now, so the test removes it before the next pass.
      platform::DestroyImmediate(parkedRef.get());
    }
  }
}

TEST_F(ReplayTest, WhileTheCrashCameraOwnsTheClockOneFrameIsRecordedEveryFourthStep) {
  // The crash camera must be added while the step is still 0.02, because it captures that value.
  // The assertion guards this order, since the expected recording rate below depends on it.
  auto* crash = platform::GameObject::Create("Crash")->AddComponent<VEXA_CrashCamera>();
  ASSERT_FLOAT_EQ(crash->CapturedFixedDeltaTime(), 0.02f);
  VEXA_CrashCamera::OwnsTimeNow = true;
  Time::SetFixedDeltaTime(0.005f);
  Time::SetCaptureDeltaTime(0.005f);
  VEXA_ReplayDirector* d = Director([](VEXA_ReplayDirector& settings) { settings.recordWhenNoPlayer = true; });
  // Ownership is needed only while the director is created. The buffer keeps the captured 0.02 s
  // step from then on, although physics goes on stepping at 0.005 s.
  VEXA_CrashCamera::OwnsTimeNow = false;
  EXPECT_FLOAT_EQ(d->Buffer()->StepSeconds, 0.02f);
  EXPECT_EQ(d->Buffer()->CapacityFrames(), 3000);
  for (int step = 1; step <= 40; ++step) {
    Steps(1);
    // One recorded frame spans 0.02 / 0.005 = 4 physics steps, and the integer division follows
    // that: 0 frames after step 3, 1 after step 4, 10 after step 40.
    EXPECT_EQ(d->Buffer()->Count(), step / 4) << "after step " << step;
  }
}

TEST_F(ReplayTest, AHeadlessDriveRecordsEveryStepOfTheCar) {
  Ground();
  VEXA_CarController* car = vehicle_test::SpawnTestVehicle("TestVehicle", {0.0f, 0.8f, 0.0f});
  platform::Rigidbody* box = Box({10.0f, 0.5f, 6.0f});
  Steps(50);  // settles on its wheels
  ASSERT_EQ(Manager()->activePlayerVehicle.get(), car);
  auto driver = std::make_shared<VEXA_Inputs>();
  driver->throttleInput = 1.0f;
  car->Inputs()->OverrideInputs(driver);
  // Lets the override reach the car before recording starts, so that even frame 0 must show full
  // throttle.
  Steps(2);

  VEXA_ReplayDirector* d = Director();
  Steps(100);
  VEXA_ReplayBuffer& b = *d->Buffer();
  // 100 frames are far below the capacity, so nothing has been overwritten and frame 0 is still
  // the oldest. The checks on frames 0 and 1 below rely on that.
  ASSERT_EQ(b.Count(), 100);
  const int slot = d->Capture()->SlotOf(car);
  ASSERT_EQ(slot, 0);
  ASSERT_EQ(d->Capture()->Props()[0].get(), box);
  EXPECT_EQ(d->Capture()->SlotFirstFrame(slot), 0);
  for (std::int64_t f = b.OldestFrame(); f <= b.NewestFrame(); ++f) {
    const VEXA_ReplayVehicleFrame& v = b.Vehicle(f, slot);
    // 2051 is 2048 + 2 + 1, so the mask demands all three bits in every frame and ignores the
    // others.
    EXPECT_EQ(v.flags & 2051, 2051) << "frame " << f;
    EXPECT_FLOAT_EQ(v.throttleP, 1.0f) << "frame " << f;
    for (int w = 0; w < 4; ++w)
      EXPECT_NE(b.Wheel(f, slot, w).flags & VEXA_ReplayWheelFrame::FlagGrounded, 0) << "frame " << f << " wheel " << w;
    // Props are stored on every second frame only: present in frames 0, 2, 4 and absent in 1, 3,
    // 5. A reader has to expect the gaps.
    EXPECT_EQ(b.Prop(f, 0).present, f % 2 == 0 ? 1 : 0) << "frame " << f;
  }
  const VEXA_ReplayVehicleFrame& last = b.Vehicle(b.NewestFrame(), slot);
  EXPECT_GT(last.velocity.magnitude(), 1.0f) << "the car drove off";
  EXPECT_GT(last.engineRPM, 0.0f);
  EXPECT_GT(b.Wheel(b.NewestFrame(), slot, 2).rpm, 0.0f);
  // The first frame has no predecessor to blend from and is marked as a cut. Frame 1 follows it
  // directly and is not.
  EXPECT_TRUE(b.IsCut(0));
  EXPECT_FALSE(b.IsCut(1));
}

// Asked inputs past full travel (a binding that scales them, a script that
// writes 1.2) are recorded at full travel while the car keeps what it was
// asked; the clip of the drive saves and loads.
TEST_F(ReplayTest, AskedInputsPastFullTravelAreRecordedAtFullTravelAndTheClipSaves) {
  Ground();
  VEXA_CarController* car = vehicle_test::SpawnTestVehicle("TestVehicle", {0.0f, 0.8f, 0.0f});
  Steps(50);
  auto driver = std::make_shared<VEXA_Inputs>();
  // One input lies beyond each end of the range, so both limits are tested: 1.2 must be recorded
  // as 1 and -1.5 as -1.
  driver->throttleInput = 1.2f;
  driver->steerInput = -1.5f;
  car->Inputs()->OverrideInputs(driver);
  Steps(2);

  VEXA_ReplayDirector* d = Director();
  Steps(20);
  // The limit is applied while recording. If it were applied to the car itself, recording would
  // change how the car drives.
  EXPECT_GT(car->throttleInput_P, 1.0f) << "the live car keeps what it was asked";
  VEXA_ReplayBuffer& b = *d->Buffer();
  const int slot = d->Capture()->SlotOf(car);
  ASSERT_GE(slot, 0);
  for (std::int64_t f = b.OldestFrame(); f <= b.NewestFrame(); ++f) {
    EXPECT_FLOAT_EQ(b.Vehicle(f, slot).throttleP, 1.0f) << "frame " << f;
    EXPECT_FLOAT_EQ(b.Vehicle(f, slot).steerP, -1.0f) << "frame " << f;
  }
  // The clip is built from the limited frames, and the round trip through Save and Load shows that
  // the file accepts them and returns the same throttle.
  const auto clip = VEXA_ReplayClipIO::FromBuffer(&b, d->Capture(), b.OldestFrame(), b.NewestFrame(), "Past travel");
  ASSERT_NE(clip, nullptr);
  std::string path, error;
  ASSERT_TRUE(VEXA_ReplayClipIO::Save(clip.get(), path, error)) << error;
  std::unique_ptr<VEXA_ReplayClip> read;
  ASSERT_TRUE(VEXA_ReplayClipIO::Load(path, read, error)) << error;
  EXPECT_FLOAT_EQ(read->vehicleFrames.back().throttleP, 1.0f);
}

TEST_F(ReplayTest, NothingIsRecordedWithoutAPlayerAndTheFirstFrameAfterwardsIsACut) {
  RegisterFloating();
  Manager();
  // Must be set before the spawn. Otherwise the car could register itself as the player and there
  // would be no stretch without one.
  VEXA_CarController::SetPendingNeverAutoRegister(true);
  VEXA_CarController* car = vehicle_test::SpawnTestVehicle("Floating");
  Steps(1);
  ASSERT_EQ(Manager()->activePlayerVehicle.get(), nullptr);
  VEXA_ReplayDirector* d = Director();
  Steps(5);
  EXPECT_EQ(d->Buffer()->Count(), 0);

  Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(car);
  Steps(3);
  ASSERT_EQ(d->Buffer()->Count(), 3);
  const std::int64_t first = d->Buffer()->OldestFrame();
  // The steps without a player left no frames, so the first recorded one starts a new run and
  // carries the cut. Only that frame does.
  EXPECT_TRUE(d->Buffer()->IsCut(first));
  EXPECT_FALSE(d->Buffer()->IsCut(first + 1));

  Manager()->activePlayerVehicle = {};
  Steps(2);
  Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(car);
  Steps(1);
  EXPECT_TRUE(d->Buffer()->IsCut(d->Buffer()->NewestFrame())) << "recording resumed after a gap";
  // Adds an ordinary frame after the resumed one. Without it, the frame before the newest would be
  // that resumed cut, and the check after the director is enabled again would fail.
  Steps(1);

  // Disabling also withdraws the director from Current(), and enabling puts it back. The buffer
  // keeps its earlier frames, but the next one counts as a cut.
  d->SetEnabled(false);
  EXPECT_EQ(VEXA_ReplayDirector::Current(), nullptr);
  Steps(2);
  d->SetEnabled(true);
  EXPECT_EQ(VEXA_ReplayDirector::Current(), d);
  Steps(1);
  EXPECT_FALSE(d->Buffer()->IsCut(d->Buffer()->NewestFrame() - 1));
  EXPECT_TRUE(d->Buffer()->IsCut(d->Buffer()->NewestFrame())) << "enabled again";
}

// Seven floating cars stand 10 m apart along x, from car 0 at 0 m to car 6 at 60 m, and compete
// for two slots. Car 0 is the player, so the first refresh gives slot 0 to car 0 and slot 1 to car
// 1, the state each test starts from.
class ParticipantTest : public ReplayTest {
 protected:
  void SetUp() override {
    RegisterFloating();
    for (int i = 0; i < 7; ++i) cars.push_back(vehicle_test::SpawnTestVehicle("Floating", {10.0f * i, 0.0f, 0.0f}));
    Player(0);
    director = Director([](VEXA_ReplayDirector& settings) { settings.maxVehicles = 2; });
    Steps(1);  // the director starts and refreshes
  }
  // A negative index clears the player.
  void Player(int i) {
    Manager()->activePlayerVehicle = i < 0 ? platform::Ref<VEXA_CarController>() : platform::Ref<VEXA_CarController>(cars[i]);
  }
  // Moves the transform and the body together, so that the ranking and the physics see the same
  // position without a step in between.
  void Place(int i, float x) {
    cars[i]->transform().SetPosition({x, 0.0f, 0.0f});
    cars[i]->Rigid()->SetPosition({x, 0.0f, 0.0f});
  }
  VEXA_CarController* SlotCar(int slot) const { return director->Capture()->Slots()[slot].get(); }
  std::vector<VEXA_CarController*> cars;
  VEXA_ReplayDirector* director = nullptr;
};

TEST_F(ParticipantTest, ARecordedCarKeepsItsSlotUpToFourRanksBeyondTheSlots) {
  ASSERT_EQ(SlotCar(0), cars[0]);
  ASSERT_EQ(SlotCar(1), cars[1]);
  struct Case {
    float x;
    int rank;
    bool kept;
  };
  // Cars 2..6 stand at 20..60 m: car 1 moved among them takes the rank given.
  for (const Case c : {Case{25.0f, 2, true}, Case{35.0f, 3, true}, Case{45.0f, 4, true}, Case{55.0f, 5, true},
                       Case{65.0f, 6, false}}) {
    Place(1, c.x);
    // Called directly, so the test need not wait for the periodic refresh. Ranks count from the
    // player at 0: with car 1 at 25 m only car 2 is nearer than it, which makes its rank 2. With
    // two slots, ranks up to 5 keep a slot and rank 6 loses it.
    director->Capture()->RefreshParticipants();
    EXPECT_EQ(director->Capture()->SlotOf(cars[1]) >= 0, c.kept) << "rank " << c.rank;
  }
  EXPECT_EQ(SlotCar(0), cars[0]);
  EXPECT_EQ(SlotCar(1), cars[2]) << "the nearest unrecorded car takes the freed slot";
}

TEST_F(ParticipantTest, ThePlayerAlwaysGetsASlotAndTheWorstRankedCarGivesWay) {
  // From 20 m, cars 1 and 3 are both 10 m away and cars 0 and 4 both 20 m. The expected ranks put
  // the lower index first in each tie. Car 0 would be within the margin at rank 3, but the
  // player's claim to a slot comes before the margin.
  Player(2);
  director->Capture()->RefreshParticipants();
  // Seen from car 2, car 1 ranks 1 and car 0 ranks 3: car 0 gives way.
  ASSERT_EQ(director->Capture()->SlotOf(cars[2]), 0);
  ASSERT_EQ(director->Capture()->SlotOf(cars[1]), 1);
  // Seen from car 6, cars 2 (rank 4) and 1 (rank 5) are both kept by the margin.
  Player(6);
  director->Capture()->RefreshParticipants();
  EXPECT_EQ(director->Capture()->SlotOf(cars[6]), 1) << "car 1, ranked worst, gave way";
  EXPECT_EQ(director->Capture()->SlotOf(cars[2]), 0);
  EXPECT_EQ(director->Capture()->SlotOf(cars[1]), -1);
}

TEST_F(ParticipantTest, WithoutAPlayerVehicleOrCameraARefreshChangesNothing) {
  // With neither player nor camera there is no point to measure distances from. The two recorded
  // cars are moved farthest out, so any ranking that still ran would be likely to replace them.
  Player(-1);
  Place(0, 500.0f);
  Place(1, 600.0f);
  director->Capture()->RefreshParticipants();
  EXPECT_EQ(SlotCar(0), cars[0]);
  EXPECT_EQ(SlotCar(1), cars[1]);
}

TEST_F(ParticipantTest, ACarThatJumpsMoreThanTwentyMetresRestartsItsSlot) {
  Steps(3);
  const int slot = director->Capture()->SlotOf(cars[1]);
  const std::int64_t first = director->Capture()->SlotFirstFrame(slot);
  ASSERT_GE(first, 0);
  // The distance counts from the last recorded position: 10 to 29 m is 19 m and stays below the
  // limit, while 29 to 50 m is 21 m and exceeds it. The slot keeps its car, but its valid history
  // then begins at the newest frame.
  Place(1, 10.0f + 19.0f);
  Steps(1);
  EXPECT_EQ(director->Capture()->SlotFirstFrame(slot), first) << "19 m is no jump";
  Place(1, 29.0f + 21.0f);
  Steps(1);
  EXPECT_EQ(director->Capture()->SlotFirstFrame(slot), director->Buffer()->NewestFrame());
}

TEST_F(ParticipantTest, TheRefreshRunsEverySecondOfUnscaledTimeAlsoWhenTimeStands) {
  Time::SetTimeScale(0.0f);
  cars[1]->gameObject().SetActive(false);  // unranked from now on
  // The last refresh came from the step in SetUp. Half a second is too short for another, and the
  // next 0.6 s brings the total to 1.1 s, past the one-second interval.
  rt().RunFor(0.5);
  EXPECT_EQ(SlotCar(1), cars[1]) << "no refresh within the second";
  rt().RunFor(0.6);
  EXPECT_EQ(SlotCar(1), cars[2]) << "refreshed one second after the last refresh";
  // The time scale is global, so it is put back for whatever runs next.
  Time::SetTimeScale(1.0f);
}

// ---- Impacts ----

struct SeenImpact {
  VEXA_CarController* car = nullptr;
  std::int64_t frame = -1;
  Vector3 point, normal, impulse;
  float relativeVelocity = 0.0f;
};
// Observe is a plain function with no object to write to, so the impacts it sees are gathered in
// this shared list, which outlives a single test.
std::vector<SeenImpact>& Seen() {
  static std::vector<SeenImpact> seen;
  return seen;
}
// Takes its own reading of each collision, independent of the capture, for comparison with the
// recorded event. It must read everything inside the callback, because the car moves on after the
// contact.
void Observe(VEXA_CarController* car, const platform::Collision& c) {
  SeenImpact s;
  s.car = car;
  s.frame = VEXA_ReplayDirector::Current() != nullptr ? VEXA_ReplayDirector::Current()->ImpactFrame() : -1;
  // In the car's space as it stands at the contact.
  const platform::Transform& t = car->transform();
  s.point = t.InverseTransformPoint(c.GetContact(0).point);
  s.normal = t.InverseTransformDirection(c.GetContact(0).normal);
  s.impulse = t.InverseTransformDirection(c.impulse());
  s.relativeVelocity = c.relativeVelocity().magnitude();
  Seen().push_back(s);
}

class ImpactTest : public ReplayTest {
 protected:
  ImpactTest() { Seen().clear(); }
  ~ImpactTest() override {
    // Needed here as well as in the tests, since a test may end with Observe still subscribed. It
    // would then go on filling the shared list during later tests.
    VEXA_Events::OnVEXACollisionEnter.Unsubscribe(&Observe);
    Seen().clear();
  }
  // A floating car with damage and particles, and a 1000 kg box launched at
  // its side from 4 m at 15 m/s.
  VEXA_CarController* CarAndBox(Vector3 at, int boxLayer) {
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle("Floaty", at);
    // The box covers 15 * 0.02 = 0.3 m per step, so it would cross the 4 m in about 14 steps. The
    // 40 steps the tests run leave ample room for the hit.
    platform::Rigidbody* box = Box(at + Vector3{4.0f, 0.0f, 0.0f}, 1000.0f, false);
    box->gameObject().SetLayer(boxLayer);
    box->SetVelocity({-15.0f, 0.0f, 0.0f});
    return car;
  }
  // Unlike RegisterFloating, this leaves damage and particles at their defaults, because the cases
  // below adjust both components on the car.
  void RegisterFloaty() {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.audio = false;
    options.lamps = false;
    vehicle_test::RegisterTestVehicle("Floaty", options);
  }
};

TEST_F(ImpactTest, ACollisionOfARecordedCarAddsOneEventWithItsFilterBits) {
  RegisterFloaty();
  struct Case {
    const char* what;
    bool damage;          // the car keeps its damage component
    float protection;     // spawn protection, s
    std::int32_t damageFilter, particleFilter;
    float minimumImpulse;
    // Bit 1 is set when the collision counts for damage: a damage component exists, its filter
    // admits the layer and spawn protection is over. Bit 2 is set when the particle filter admits
    // the layer. Both together give 3.
    int wantFlags;
    // A snapshot needs bit 1 and also an impulse above the threshold. That is why "below the
    // damage threshold" has flags 3 but no snapshot.
    bool wantSnapshot;
  };
  // All bits except bit 5, the layer the box is put on, so this mask rejects the box. The -1 in
  // the other cases has every bit set and lets it through.
  const std::int32_t notLayer5 = ~(1 << 5);
  const Case cases[] = {
      {"damaging", true, 0.0f, -1, -1, 0.5f, 3, true},
      {"below the damage threshold", true, 0.0f, -1, -1, 10.5f, 3, false},
      {"spawn-protected", true, 60.0f, -1, -1, 0.5f, 2, false},
      {"filtered by damage", true, 0.0f, notLayer5, -1, 0.5f, 2, false},
      {"filtered by particles", true, 0.0f, -1, notLayer5, 0.5f, 1, true},
      {"without damage", false, 0.0f, -1, -1, 0.5f, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEXA_CarController* car = CarAndBox({0.0f, 50.0f, 0.0f}, 5);
    Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(car);
    VEXA_Damage* damage = car->Damage().get();
    ASSERT_NE(damage, nullptr);
    damage->spawnProtectionDuration = c.protection;
    damage->damageFilter = c.damageFilter;
    damage->minimumCollisionImpulse = c.minimumImpulse;
    car->Particles()->collisionFilter = c.particleFilter;
    if (!c.damage) {
      // The component is destroyed and the car's reference to it is cleared as well, so the car
      // really counts as having no damage. The local pointer must not be used after this.
      platform::DestroyImmediate(damage);
      car->SetDamage({});
    }
    VEXA_ReplayDirector* d = Director();
    VEXA_Events::OnVEXACollisionEnter.Subscribe(&Observe);
    Steps(40);
    VEXA_Events::OnVEXACollisionEnter.Unsubscribe(&Observe);

    ASSERT_EQ(Seen().size(), 1u);
    const SeenImpact& seen = Seen()[0];
    VEXA_ReplayBuffer& b = *d->Buffer();
    ASSERT_EQ(b.EventCount(), 1);
    const VEXA_ReplayEvent& e = b.EventAt(0);
    EXPECT_GE(seen.frame, 0);
    EXPECT_EQ(e.frame, seen.frame);
    EXPECT_EQ(e.slot, d->Capture()->SlotOf(car));
    EXPECT_EQ(e.filterFlags, c.wantFlags);
    // A negative id means that the event has no snapshot.
    EXPECT_EQ(e.snapshotId >= 0, c.wantSnapshot);
    EXPECT_EQ(d->Capture()->SnapshotCount(), c.wantSnapshot ? 1 : 0);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_FLOAT_EQ(e.localPoint[axis], seen.point[axis]);
      EXPECT_FLOAT_EQ(e.localNormal[axis], seen.normal[axis]);
      EXPECT_FLOAT_EQ(e.localImpulse[axis], seen.impulse[axis]);
    }
    EXPECT_GT(seen.impulse.magnitude(), 3750.0f) << "hard enough to damage";
    EXPECT_FLOAT_EQ(e.relativeVelocity, seen.relativeVelocity);

    Seen().clear();
    platform::DestroyImmediate(&d->gameObject());
    platform::DestroyImmediate(&car->gameObject());
    // CarAndBox returns only the car, so the box has to be found by name. A box left behind could
    // strike the car of the next case, which spawns at the same place.
    std::vector<platform::Rigidbody*> bodies = platform::FindObjectsOfType<platform::Rigidbody>();
    for (platform::Rigidbody* r : bodies)
      if (r->gameObject().name() == "Box") platform::DestroyImmediate(&r->gameObject());
    Steps(1);
  }
}

TEST_F(ImpactTest, ACollisionOfAnUnrecordedCarRecordsNothing) {
  RegisterFloaty();
  VEXA_CarController* player = vehicle_test::SpawnTestVehicle("Floaty", {0.0f, 50.0f, 0.0f});
  VEXA_CarController* other = CarAndBox({0.0f, 50.0f, 40.0f}, 0);
  Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(player);
  // With a single slot the player takes it, and the car that is hit, 40 m away, stays unrecorded.
  VEXA_ReplayDirector* d = Director([](VEXA_ReplayDirector& settings) { settings.maxVehicles = 1; });
  VEXA_Events::OnVEXACollisionEnter.Subscribe(&Observe);
  Steps(40);
  ASSERT_EQ(d->Capture()->SlotOf(other), -1);
  // Shows that the collision did take place. Without this, an empty event list could simply mean
  // that the box had missed.
  ASSERT_EQ(Seen().size(), 1u);
  EXPECT_EQ(Seen()[0].car, other);
  EXPECT_EQ(d->Buffer()->EventCount(), 0);
}

// ---- Allocation ----

TEST_F(ReplayTest, ARecordingStepWithEightCarsAndPropsAllocatesNothing) {
  RegisterFloating();
  std::vector<VEXA_CarController*> cars;
  for (int i = 0; i < 8; ++i) {
    cars.push_back(vehicle_test::SpawnTestVehicle("Floating", {8.0f * i, 20.0f, 0.0f}));
    Box({8.0f * i, 20.0f, 5.0f}, 50.0f, false);
  }
  Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(cars[0]);
  VEXA_ReplayDirector* d = Director();
  // The first steps may allocate while the director starts and the slots and props are assigned.
  // The measurement begins only once all eight cars and eight props are confirmed.
  Steps(3);
  for (VEXA_CarController* car : cars) ASSERT_GE(d->Capture()->SlotOf(car), 0);
  ASSERT_NE(d->Capture()->Props()[7].get(), nullptr);
  // Props are stored on every second frame, so several rounds measure both the frames with props
  // and those without.
  for (int i = 0; i < 4; ++i) {
    platform::AllocationScope scope;
    // The two phases are called directly, in the order of a real step, so allocations made by
    // physics or the frame loop are not counted.
    ReplayDirectorTestAccess::EarlyPhase(*d);
    ReplayDirectorTestAccess::LatePhase(*d);
    EXPECT_EQ(scope.bytes(), 0u) << "step " << i;
  }
  // Three warm-up steps plus four direct rounds make 7, which proves that the measured rounds
  // really recorded a frame each.
  EXPECT_EQ(d->Buffer()->Count(), 7);
}

}  // namespace
