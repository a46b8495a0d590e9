// Replay playback over a recorded fixture (5 s of two cars and a loose box),
// driven by the calls the director makes: the world freeze and its full and
// partial restore, the held gears and engine speeds, forward, rewinding, held
// and fractional stepping, parking, prop poses, the window, damage rebuilds
// on seeks, the timeline and the allocation-free playing step.
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/effects/VEXA_Lod.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "vexa/replay/VEXA_ReplayWorldState.h"
#include "tests/replay/replay_test_support.h"
#include "tests/support/log_capture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using platform::Vector3;
using Access = QuorvaneGames::ReplayDirectorTestAccess;

// One tolerance serves the position, velocity and angular velocity checks; damage ratios and times
// use limits of their own.
constexpr float kTol = 1e-3f;

// Checks axis by axis, so a failure shows which component is off. The distance between the points
// may therefore exceed tol slightly: 0.001 off on each axis is about 0.0017 in total and still
// passes.
void ExpectNear(const Vector3& a, const Vector3& b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// The first enabled non-wheel collider below the object.
platform::Collider* BodyCollider(platform::Component& root) {
  std::vector<platform::Collider*> all;
  root.GetComponentsInChildren(all, true);
  for (platform::Collider* c : all)
    if (dynamic_cast<platform::WheelCollider*>(c) == nullptr && !c->isTrigger()) return c;
  return nullptr;
}

// Record() builds the scene and fills the buffer, Start() and Stop() bracket a replay, and Seek()
// and Step() move inside it. The accessors dereference the director, so a test has to call
// Record() or set d itself before using them.
class PlaybackTest : public replay_test::ReplayTest {
 protected:
  // Gravity is off so the cars keep roughly the velocity Record() gives them instead of falling,
  // and spawn protection is zero so that hits early in a recording can count as damage.
  PlaybackTest() {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.particles = false;
    options.audio = false;
    options.lamps = false;
    vehicle_test::RegisterTestVehicle("ReplayCar", options, [](platform::GameObject& root) {
      if (auto* damage = root.GetComponentInChildren<VEXA_Damage>(true)) damage->spawnProtectionDuration = 0.0f;
    });
  }

  // Car a (the player) drifts forward, car b the other way, a loose box
  // between them; `before` runs once the bodies exist and before the
  // director wakes, `during` after each recorded step.
  void Record(int frames = 250, std::function<void(VEXA_ReplayDirector&)> configure = {},
              std::function<void()> before = {}, std::function<void(int)> during = {}) {
    a = vehicle_test::SpawnTestVehicle(carTemplate, {0.0f, 20.0f, 0.0f});
    b = vehicle_test::SpawnTestVehicle(carTemplate, {12.0f, 20.0f, 0.0f});
    prop = Box({6.0f, 20.0f, 4.0f}, 50.0f, false);
    if (before) before();
    // The player vehicle is set before the director is created, so the director already finds it
    // when it picks its participants.
    Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(a);
    d = Director(configure);
    // Velocities are given after the director exists, so the motion is recorded from its first
    // frames. The three bodies get different velocities, which makes a mixed-up slot visible as a
    // wrong pose.
    a->Rigid()->SetVelocity({0.0f, 0.0f, 4.0f});
    b->Rigid()->SetVelocity({0.0f, 0.0f, -3.0f});
    prop->SetVelocity({0.5f, 0.0f, 0.0f});
    for (int i = 0; i < frames; ++i) {
      Steps(1);
      if (during) during(i);
    }
    // Slots are known once the director has run. Only car a's slot is asserted, because a test may
    // lower maxVehicles and leave b at -1; tests that index the buffer with slotB check it first.
    slotA = d->Capture()->SlotOf(a);
    slotB = d->Capture()->SlotOf(b);
    ASSERT_GE(slotA, 0);
  }

  VEXA_ReplayBuffer& Buf() { return *d->Buffer(); }
  VEXA_ReplayWorldState& World() { return *d->WorldState(); }
  VEXA_ReplayPlayback& Play() { return *d->Playback(); }

  // The director's start, without its checks.
  void Start() {
    // The order matters. Holds left from an earlier replay are let go first, so Capture does not
    // store them as the state to return to. Capture then has to precede Freeze, which changes the
    // very flags Restore must give back, such as kinematic, damage filter and drawSkid. The
    // message is cleared before PrepareWindow because PrepareWindow writes it, and the window must
    // be known before Begin.
    World().ReleaseOverrides();
    World().Capture(d->Capture());
    World().Freeze(d->Capture());
    d->SetLastStartMessage("");
    Play().PrepareWindow(Buf().OldestFrame(), Buf().NewestFrame());
    Access::SetReplaying(*d, true);
    Play().Begin();
  }
  // Playback ends before the world is restored, so it no longer moves the cars when their starting
  // poses are put back. Tests that keep a car repeat these three calls with the other Restore
  // overload.
  void Stop() {
    Play().End();
    World().Restore();
    Access::SetReplaying(*d, false);
  }
  // Early and Late are the two halves of the director's physics step, called directly. Step()
  // advances playback without calling Steps(), so the poses checked afterwards are the ones
  // playback applied.
  void Early() { Access::EarlyPhase(*d); }
  void Late() { Access::LatePhase(*d); }
  void Step() {
    Early();
    Late();
  }
  // The frame is still the target after this call, and the next Step() is the first to move on. At
  // scale 1, Seek(98) followed by one Step() ends on frame 99; the frame counts in the tests rely
  // on this.
  void Seek(std::int64_t target) {
    Play().SeekTo(target);
    Step();  // the teleported frame is applied once more
  }
  const VEXA_ReplayVehicleFrame& FrameOf(int slot, std::int64_t f) { return Buf().Vehicle(f, slot); }
  // Condenses a car's damage to one number, so that two damage states can be compared without
  // looking at meshes.
  static float Ratio(VEXA_CarController* car) { return car->Damage()->GetOverallDamageRatio(); }

  // A test that needs another rig registers it and changes this name before calling Record().
  const char* carTemplate = "ReplayCar";
  VEXA_CarController* a = nullptr;
  VEXA_CarController* b = nullptr;
  platform::Rigidbody* prop = nullptr;
  VEXA_ReplayDirector* d = nullptr;
  int slotA = -1, slotB = -1;
};

// ---- World state ----

TEST_F(PlaybackTest, TheFreezeIsolatesTheParticipantsAndTheFullRestoreGivesEverythingBack) {
  // Covers the two kinds of body a freeze has to tell apart: participants, which playback moves
  // and whose mutual collisions are switched off, and bystanders, which are made kinematic but
  // keep their collision pairs.
  VEXA_CarController* outsider = nullptr;
  platform::Rigidbody* loose = nullptr;
  // With room for two vehicles, a and b take the slots, and the third car, 300 m away, gets none.
  // Both bystanders are spawned in the `before` hook so that they exist when the director wakes.
  Record(250, [](VEXA_ReplayDirector& s) { s.maxVehicles = 2; },
         [&] {
           outsider = vehicle_test::SpawnTestVehicle("ReplayCar", {300.0f, 20.0f, 0.0f});
           loose = Box({-200.0f, 20.0f, 0.0f}, 50.0f, false);
         });
  ASSERT_EQ(d->Capture()->SlotOf(outsider), -1);
  ASSERT_EQ(d->Capture()->Props()[0].get(), prop);
  // The AI is added after the recording, so it cannot affect the recorded drive, but before
  // Start(), so Capture sees it. Setting stopNow shows that its own state survives as well as its
  // enabled flag.
  auto* ai = platform::GameObject::Create("AI", &b->transform())->AddComponent<VEXA_AI>();
  ai->stopNow = true;
  ASSERT_TRUE(ai->enabled());
  platform::Collider* ca = BodyCollider(*a);
  platform::Collider* cb = BodyCollider(*b);
  platform::Collider* cp = BodyCollider(*prop);
  platform::Collider* co = BodyCollider(*outsider);
  ASSERT_TRUE(ca && cb && cp && co);
  // Playback needs this pair ignored too, so Freeze must remember that it was ignored already. A
  // restore that simply re-enabled the participants' pairs would fail the matching check after
  // Stop().
  platform::Physics::IgnoreCollision(*ca, *cp, true);  // someone else's choice, before the replay
  // Read before Start() because the freeze sets the filter to 0. Car a's value can stand for the
  // three cars since they come from the same template.
  const std::int32_t filter = a->Damage()->damageFilter;

  Start();
  EXPECT_TRUE(platform::Physics::GetIgnoreCollision(*ca, *cb)) << "car to car";
  EXPECT_TRUE(platform::Physics::GetIgnoreCollision(*cb, *cp)) << "car to prop";
  EXPECT_TRUE(platform::Physics::GetIgnoreCollision(*ca, *cp));
  EXPECT_FALSE(platform::Physics::GetIgnoreCollision(*ca, *co)) << "the outsider is frozen, not isolated";
  EXPECT_TRUE(outsider->Rigid()->isKinematic());
  EXPECT_TRUE(loose->isKinematic());
  EXPECT_FALSE(a->Rigid()->isKinematic()) << "participants are moved by playback";
  for (VEXA_CarController* car : {a, b, outsider}) {
    EXPECT_TRUE(car->replaySuppressLiveContacts);
    EXPECT_EQ(car->Damage()->damageFilter, 0);
  }
  EXPECT_FALSE(ai->enabled());
  for (VEXA_CarController* car : {a, b}) {
    EXPECT_TRUE(car->Inputs()->ReplayLocked());
    for (const auto& w : car->AllWheelColliders()) EXPECT_FALSE(w->drawSkid);
    if (VEXA_Lod* lod = car->LOD().get()) {
      EXPECT_TRUE(lod->forceToFirstLevel);
    }
  }
  EXPECT_FALSE(outsider->Inputs()->ReplayLocked());
  std::vector<platform::Rigidbody*> frozen;
  World().CopyFrozenBodies(frozen);
  EXPECT_NE(std::find(frozen.begin(), frozen.end(), outsider->Rigid().get()), frozen.end());
  EXPECT_NE(std::find(frozen.begin(), frozen.end(), loose), frozen.end());
  // Switching the flag off once at the freeze is not enough, as live code may turn it on again
  // during a replay; the early phase has to repeat it.
  a->AllWheelColliders()[0]->drawSkid = true;  // something switched it back on
  Early();
  EXPECT_FALSE(a->AllWheelColliders()[0]->drawSkid) << "held off every step";

  Stop();
  EXPECT_FALSE(World().IsCaptured());
  EXPECT_FALSE(platform::Physics::GetIgnoreCollision(*ca, *cb)) << "the pairs collide again";
  EXPECT_FALSE(platform::Physics::GetIgnoreCollision(*cb, *cp));
  EXPECT_TRUE(platform::Physics::GetIgnoreCollision(*ca, *cp)) << "ignored before the replay, ignored after";
  EXPECT_FALSE(outsider->Rigid()->isKinematic());
  EXPECT_FALSE(loose->isKinematic());
  EXPECT_TRUE(ai->enabled());
  EXPECT_TRUE(ai->stopNow);
  for (VEXA_CarController* car : {a, b, outsider}) {
    EXPECT_FALSE(car->replaySuppressLiveContacts);
    EXPECT_EQ(car->Damage()->damageFilter, filter);
    EXPECT_FALSE(car->Inputs()->ReplayLocked());
    for (const auto& w : car->AllWheelColliders()) {
      EXPECT_TRUE(w->drawSkid);
      EXPECT_FALSE(w->replaySlipOverride);
    }
    if (VEXA_Lod* lod = car->LOD().get()) {
      EXPECT_FALSE(lod->forceToFirstLevel);
    }
  }
}

// The state is read before Start(), spoiled on purpose during the replay and compared after
// Stop(). The values written in between differ from the starting ones, so a field that the restore
// skips shows up.
TEST_F(PlaybackTest, TheFullRestoreReturnsPosesVehicleStateAndDetachedWheels) {
  Record();
  auto* fuel = a->GetComponentInChildren<VEXA_FuelTank>(true);
  // The template may come without a fuel tank or a nos part, so missing ones are added below the
  // car. This has to happen before Start(), because Capture records what it finds then.
  if (fuel == nullptr) fuel = platform::GameObject::Create("Fuel", &a->transform())->AddComponent<VEXA_FuelTank>();
  auto* nos = a->GetComponentInChildren<VEXA_Nos>(true);
  if (nos == nullptr) nos = platform::GameObject::Create("Nos", &a->transform())->AddComponent<VEXA_Nos>();
  fuel->fuelTankCapacity = 42.0f;
  fuel->fuelTankFillAmount = 0.7f;
  nos->amount = 0.6f;
  nos->timer = 1.8f;
  nos->regenerateTimer = 0.25f;
  auto* ai = platform::GameObject::Create("AI", &b->transform())->AddComponent<VEXA_AI>();
  ai->currentWaypointIndex = 3;
  a->canControl = true;
  const Vector3 aPos = a->Rigid()->position(), aVel = a->Rigid()->velocity();
  const Vector3 bPos = b->Rigid()->position(), propPos = prop->position();
  const float ratio = Ratio(a);
  VEXA_WheelCollider* wheel = a->AllWheelColliders()[0].get();
  // The wheel may already own debris. Entries from this index onwards are the ones dropped during
  // the replay, and the restore must remove those and leave the earlier ones.
  const std::size_t debrisBefore = wheel->detachedDebris.size();

  Start();
  Seek(40);
  // The car drives at about 4 m/s, or 0.08 m per frame. Going from the end of 250 frames back to
  // frame 40 is over 200 frames, so about 16 m, far above the 1 m asked for.
  EXPECT_GT((a->Rigid()->position() - aPos).magnitude(), 1.0f) << "the replay moved the car back in time";
  a->Damage()->ApplyImpact(a->transform().position(), Vector3{0.0f, 0.0f, 1.0f}, 40000.0f, true, 0);
  wheel->DetachWheel();
  ASSERT_FALSE(wheel->IsLive());
  const std::size_t debrisDuring = wheel->detachedDebris.size();
  fuel->fuelTankCapacity = 1.0f;
  fuel->fuelTankFillAmount = 0.0f;
  // These flags mark that the empty event has fired. They have to go back together with the
  // amounts, or a tank restored to 0.7 would still count as having reported empty.
  fuel->_fuelEmptyFired = true;
  nos->amount = 0.0f;
  nos->timer = 0.0f;
  nos->_nosEmptyFired = true;
  ai->currentWaypointIndex = 9;
  // The references are copied out because the restore shortens the wheel's own list, after which
  // the dropped objects could not be reached through it.
  std::vector<platform::Ref<platform::GameObject>> dropped;
  for (std::size_t i = debrisBefore; i < debrisDuring; ++i) dropped.push_back(wheel->detachedDebris[i]);

  Stop();
  ExpectNear(a->Rigid()->position(), aPos, kTol, "car a pose");
  ExpectNear(a->transform().position(), aPos, kTol, "car a transform");
  ExpectNear(a->Rigid()->velocity(), aVel, kTol, "car a velocity");
  ExpectNear(b->Rigid()->position(), bPos, kTol, "car b pose");
  ExpectNear(prop->position(), propPos, kTol, "the prop");
  EXPECT_NEAR(Ratio(a), ratio, 1e-4f) << "start damage";
  EXPECT_TRUE(wheel->IsLive()) << "the detached wheel is back on";
  EXPECT_EQ(wheel->detachedDebris.size(), debrisBefore);
  // One step passes before the debris is checked, so the test does not demand that the objects
  // vanish inside Restore() itself.
  Steps(1);
  for (const auto& g : dropped) EXPECT_FALSE(g.IsPresent()) << "the debris dropped during the replay is gone";
  EXPECT_FLOAT_EQ(fuel->fuelTankFillAmount, 0.7f);
  EXPECT_FALSE(fuel->_fuelEmptyFired);
  EXPECT_FLOAT_EQ(nos->amount, 0.6f);
  EXPECT_FLOAT_EQ(nos->timer, 1.8f);
  EXPECT_FALSE(nos->_nosEmptyFired);
  EXPECT_EQ(ai->currentWaypointIndex, 3);
  EXPECT_TRUE(a->canControl);
}

// Lamps, control switch and panel are changed after the recording, so the recorded state and the
// state at the start differ. The checks can then tell the replay's values, seen after Seek(), from
// the restored ones, seen after Stop().
TEST_F(PlaybackTest, ABrokenPanelTheLampsAndTheControlSwitchReturnToTheStart) {
  vehicle_test::TestVehicleOptions options;
  options.useGravity = false;
  options.particles = false;
  options.audio = false;
  options.hood = true;
  options.bodyTilt = true;
  vehicle_test::RegisterTestVehicle("PanelCar", options, [](platform::GameObject& root) {
    if (auto* damage = root.GetComponentInChildren<VEXA_Damage>(true)) damage->spawnProtectionDuration = 0.0f;
  });
  carTemplate = "PanelCar";
  Record(100);
  VEXA_DetachablePart* hood = a->GetComponentInChildren<VEXA_DetachablePart>(true);
  ASSERT_NE(hood, nullptr);
  // Breaks the hood by restoring a broken state, which needs no collision. The steps that follow
  // let the panel become a body of its own before its pose is read.
  hood->RestoreState(0.0f, true);
  Steps(2);
  ASSERT_TRUE(hood->Broken());
  platform::Rigidbody* panel = hood->Rigid();
  ASSERT_NE(panel, nullptr);
  // A velocity other than zero is needed here, since a restore that merely stopped the panel would
  // otherwise pass.
  panel->SetVelocity({0.0f, 1.0f, 0.0f});
  const Vector3 panelPos = panel->position(), panelVel = panel->velocity();
  VEXA_Lights* lamps = a->Lights().get();
  ASSERT_NE(lamps, nullptr);
  lamps->lowBeamHeadlights = true;
  lamps->indicatorsLeft = true;
  a->canControl = false;

  Start();
  EXPECT_TRUE(World().IsParticipantPart(panel));
  Seek(50);
  EXPECT_TRUE(a->canControl) << "the recorded switch";
  EXPECT_FALSE(lamps->lowBeamHeadlights) << "the recorded lamps";
  panel->SetPosition(panelPos + Vector3{5.0f, 0.0f, 0.0f});
  panel->SetVelocity({3.0f, 0.0f, 0.0f});
  Stop();
  ExpectNear(panel->position(), panelPos, kTol, "the broken panel");
  ExpectNear(panel->velocity(), panelVel, kTol, "its velocity");
  EXPECT_TRUE(lamps->lowBeamHeadlights);
  EXPECT_TRUE(lamps->indicatorsLeft);
  EXPECT_FALSE(lamps->highBeamHeadlights);
  EXPECT_FALSE(a->canControl);
}

// Capture and Freeze are called directly, without playback, because only the damage handling of
// World() is under test.
TEST_F(PlaybackTest, AClipSpawnedCarGetsNoDamageSnapshotAndNoDamageRestore) {
  Record(60);
  const std::vector<VEXA_CarController*> transient{b};
  // The world state gets a pointer to this local list, so the list must outlive its use, and the
  // pointer is cleared at the end of the test before the list goes out of scope.
  World().SetTransientVehicles(&transient);
  World().Capture(d->Capture());
  for (const auto& r : World().Vehicles()) {
    if (r.car.get() == a || r.car.get() == b) {
      // Compares two truth values: the snapshot must exist for car a and must be missing for b, so
      // both directions are covered by one check.
      EXPECT_EQ(r.damageSnapshot != nullptr, r.car.get() == a);
    }
  }
  World().Freeze(d->Capture());
  b->Damage()->ApplyImpact(b->transform().position(), Vector3{0.0f, 0.0f, 1.0f}, 40000.0f, true, 0);
  const float hit = Ratio(b);
  World().Restore();
  EXPECT_FLOAT_EQ(Ratio(b), hit) << "its damage is left as it is";
  World().SetTransientVehicles(nullptr);
}

TEST_F(PlaybackTest, AKeptCarKeepsItsReplayedStateWhileTheOtherJumpsBack) {
  Record();
  const Vector3 bStart = b->Rigid()->position();
  Start();
  Seek(60);
  a->Damage()->ApplyImpact(a->transform().position(), Vector3{0.0f, 0.0f, 1.0f}, 40000.0f, true, 0);
  const float keptRatio = Ratio(a);
  const Vector3 aReplayed = a->Rigid()->position(), aVel = a->Rigid()->velocity();
  // Marker values written during the replay. A restore that treated the kept car like the others
  // would replace them with the gear and engine speed from the start.
  a->Gearbox()->currentGear = 3;
  a->Engine()->engineRPM = 4321.0f;
  Play().End();
  // The first list names the cars that keep their replayed state, the second the loose bodies that
  // do. The second is empty, so the box goes back along with car b.
  World().Restore(std::vector<VEXA_CarController*>{a}, std::vector<platform::Rigidbody*>{});
  Access::SetReplaying(*d, false);
  ExpectNear(a->Rigid()->position(), aReplayed, kTol, "kept pose");
  ExpectNear(a->Rigid()->velocity(), aVel, kTol, "kept velocity");
  EXPECT_FLOAT_EQ(Ratio(a), keptRatio);
  EXPECT_EQ(a->Gearbox()->currentGear, 3);
  EXPECT_FLOAT_EQ(a->Engine()->engineRPM, 4321.0f);
  ExpectNear(b->Rigid()->position(), bStart, kTol, "b jumps back");
}

// The restore leaves gear and engine speed held for one physics step, and the early phase of the
// second step lets them go. Releasing at once, or one step late, fails one of the two groups of
// checks.
TEST_F(PlaybackTest, HoldsAreReleasedAtTheSecondStepExceptAnOverrideThatWasThere) {
  Record();
  VEXA_Gearbox* gb = b->Gearbox().get();
  // Set after the recording and before Start(), so Capture sees an engine that was held already.
  // That hold is not the replay's to release, while b's gear hold, which the replay did add, must
  // still go.
  b->Engine()->OverrideRPM(2500.0f);  // an outside owner's hold
  Start();
  Seek(30);
  Stop();
  EXPECT_TRUE(a->Gearbox()->overrideGear);
  EXPECT_TRUE(a->Engine()->overrideEngineRPM);
  EXPECT_TRUE(World().HasPendingRelease());
  Early();  // first physics step after the restore
  EXPECT_TRUE(a->Gearbox()->overrideGear);
  EXPECT_TRUE(a->Engine()->overrideEngineRPM);
  Early();  // the start of the second
  EXPECT_FALSE(a->Gearbox()->overrideGear);
  EXPECT_FALSE(a->Engine()->overrideEngineRPM);
  EXPECT_FALSE(a->Engine()->replayOverrideKeepsInputs);
  EXPECT_FALSE(gb->overrideGear);
  EXPECT_TRUE(b->Engine()->overrideEngineRPM) << "the outside hold stays";
  EXPECT_FALSE(World().HasPendingRelease());
}

// A shift in progress at the start is not resumed: the restore puts the box straight into the gear
// it was heading for, fully engaged. Reverse has target -1 but is stored as gear 0 with the
// reverse state, hence the separate fields.
TEST_F(PlaybackTest, ACarShiftingAtTheStartComesBackInItsTargetGear) {
  struct Case {
    int target;  // -1 reverse
    int gear;
    VEXA_Gearbox::GearState state;
  };
  for (const Case c : {Case{2, 2, VEXA_Gearbox::GearState::InForwardGear},
                       Case{-1, 0, VEXA_Gearbox::GearState::InReverseGear}}) {
    Record(60);
    VEXA_Gearbox* gb = a->Gearbox().get();
    a->Rigid()->SetVelocity(Vector3::zero());
    // A shift of 5 s lasts about 250 steps at 0.02 s, so the box is certain to be in mid-shift
    // after the single step below.
    gb->shiftingTime = 5.0f;
    gb->ShiftToGear(c.target);
    Steps(1);
    ASSERT_TRUE(gb->shiftingNow) << c.target;
    ASSERT_EQ(gb->TargetGear(), c.target);
    Start();
    Seek(20);
    Stop();
    EXPECT_EQ(gb->currentGear, c.gear) << c.target;
    EXPECT_EQ(gb->currentGearState.gearState, c.state) << c.target;
    EXPECT_FLOAT_EQ(gb->gearInput, 1.0f) << c.target;
    EXPECT_FALSE(gb->shiftingNow);
    // The next case records a new scene at the same positions with a new director, so this one
    // must be gone immediately and not at some later step.
    for (platform::GameObject* g : {&a->gameObject(), &b->gameObject(), &prop->gameObject(), &d->gameObject()})
      platform::DestroyImmediate(g);
  }
}

// ---- Stepping ----

TEST_F(PlaybackTest, PlayingPastTheEndAppliesTheLastFrameOnceAndReportsTheEnd) {
  // The seek leaves the frame at end - 1 and the first step reaches the end without pausing. Only
  // the next step, which finds no frame left, keeps the last frame and reports the end by pausing.
  Record();
  Start();
  const std::int64_t end = Play().WindowEnd();
  Seek(end - 1);
  Step();
  EXPECT_EQ(Play().frame, end);
  EXPECT_FALSE(d->IsPaused());
  Step();  // past the end
  EXPECT_EQ(Play().frame, end);
  EXPECT_TRUE(d->IsPaused()) << "the end is reported";
  ExpectNear(a->Rigid()->position(), FrameOf(slotA, end).position, kTol, "last frame");
  ExpectNear(a->Rigid()->velocity(), FrameOf(slotA, end).velocity, kTol, "forward velocity");
}

TEST_F(PlaybackTest, RewindingPastTheStartAppliesTheFirstFrameAtRestAndReportsTheStart) {
  Record();
  Start();
  const std::int64_t start = Play().WindowStart();
  // The director and the playback each hold a rewinding flag. The test sets both, as it goes
  // around the director's public calls; reaching the start must clear both.
  Access::SetRewinding(*d, true);
  Play().Rewinding = true;
  Seek(start + 3);
  Step();
  const std::int64_t f = Play().frame;
  ASSERT_EQ(f, start + 2);
  // Poses come from the recorded frame, but the car travels backwards through them, so the applied
  // velocity is the recorded one negated.
  ExpectNear(a->Rigid()->velocity(), FrameOf(slotA, f).velocity * -1.0f, kTol, "rewinding velocity");
  for (const auto& w : a->AllWheelColliders()) EXPECT_FALSE(w->replaySlipOverride);
  EXPECT_FLOAT_EQ(a->Inputs()->throttleInput, 0.0f);
  Step();
  Step();
  ASSERT_EQ(Play().frame, start);
  // The seek went to start + 3 and three steps led to start. This fourth one has nowhere to go, so
  // it holds the first frame with zero velocity instead of a negated one.
  Step();  // before the start
  EXPECT_EQ(Play().frame, start);
  EXPECT_FALSE(Play().Rewinding);
  EXPECT_FALSE(d->IsRewinding());
  EXPECT_TRUE(d->IsPaused());
  ExpectNear(a->Rigid()->position(), FrameOf(slotA, start).position, kTol, "first frame");
  ExpectNear(a->Rigid()->velocity(), Vector3::zero(), kTol, "at rest");
}

TEST_F(PlaybackTest, HeldCarsStandStillWithTheRecordedSteeringAndClutchOnly) {
  Record();
  // Writes a different value into each recorded input, so that a held car with a swapped or
  // forgotten input is noticed. A plain coasting recording could not show the difference between a
  // held zero and a recorded one.
  for (std::int64_t f = Buf().OldestFrame(); f <= Buf().NewestFrame(); ++f) {
    VEXA_ReplayVehicleFrame& v = Buf().Vehicle(f, slotA);
    v.throttleP = 0.7f;
    v.brakeP = 0.1f;
    v.steerP = 0.3f;
    v.handbrakeP = 0.4f;
    v.clutchP = 0.2f;
    v.nosP = 0.5f;
  }
  Start();
  Seek(100);
  VEXA_Input& in = *a->Inputs();
  EXPECT_FLOAT_EQ(in.throttleInput, 0.7f) << "playing: the recorded inputs";
  EXPECT_FLOAT_EQ(in.nosInput, 0.5f);
  for (const auto& w : a->AllWheelColliders()) EXPECT_TRUE(w->replaySlipOverride);
  // While paused, inputs that would drive or brake the car are zeroed, whereas steering and clutch
  // keep their recorded 0.3 and 0.2.
  Access::SetPaused(*d, true);
  Step();
  Step();
  EXPECT_EQ(Play().frame, 100);
  ExpectNear(a->Rigid()->velocity(), Vector3::zero(), kTol, "held");
  ExpectNear(a->Rigid()->angularVelocity(), Vector3::zero(), kTol, "held");
  ExpectNear(a->Rigid()->position(), FrameOf(slotA, 100).position, kTol, "held on its frame");
  EXPECT_FLOAT_EQ(in.throttleInput, 0.0f);
  EXPECT_FLOAT_EQ(in.brakeInput, 0.0f);
  EXPECT_FLOAT_EQ(in.handbrakeInput, 0.0f);
  EXPECT_FLOAT_EQ(in.nosInput, 0.0f);
  EXPECT_FLOAT_EQ(in.steerInput, 0.3f);
  EXPECT_FLOAT_EQ(in.clutchInput, 0.2f);
}

TEST_F(PlaybackTest, AnAbsentCarIsParkedFarBelowAndComesBackWithItsKinematicFlag) {
  Record();
  ASSERT_GE(slotB, 0);
  // Bit 0 of the flags marks a slot as present, so clearing it makes car b absent from frame 100
  // to 120 and leaves its other recorded data alone.
  for (std::int64_t f = 100; f <= 120; ++f) Buf().Vehicle(f, slotB).flags &= ~std::uint16_t{1};
  Start();
  Seek(98);
  Step();
  // Frame 99 is the last one in which b is present. The parked position is measured from that
  // pose, 10000 below it, and not from the pose stored in the absent frame.
  const Vector3 last = FrameOf(slotB, 99).position;
  Step();  // frame 100: absent
  EXPECT_TRUE(Play().IsParked(slotB));
  EXPECT_TRUE(b->Rigid()->isKinematic());
  ExpectNear(b->Rigid()->position(), last - Vector3{0.0f, 10000.0f, 0.0f}, kTol, "parked");
  // Frame 100 is already applied, so 21 more steps lead to 121, the first frame with the car back.
  for (int i = 0; i < 21; ++i) Step();
  ASSERT_EQ(Play().frame, 121);
  EXPECT_FALSE(Play().IsParked(slotB));
  EXPECT_FALSE(b->Rigid()->isKinematic()) << "its former flag";
  ExpectNear(b->Rigid()->position(), FrameOf(slotB, 121).position, kTol, "back");
  EXPECT_FALSE(Play().IsSlotPresent(slotB, 110));
  // A slot beyond the recorded ones must answer false rather than be used as an index.
  EXPECT_FALSE(Play().IsSlotPresent(99, 110));
}

// Frame 81 has no pose of its own to compare with, so playback must give the mean of frames 80 and
// 82; one step later the pose of 82 applies unblended.
TEST_F(PlaybackTest, APropAtAnOddFrameSitsMidwayBetweenItsEvenNeighbours) {
  Record();
  ASSERT_EQ(d->Capture()->Props()[0].get(), prop);
  Start();
  Seek(81);
  const VEXA_ReplayPropFrame& lo = Buf().Prop(80, 0);
  const VEXA_ReplayPropFrame& hi = Buf().Prop(82, 0);
  ASSERT_TRUE(lo.present && hi.present);
  ExpectNear(prop->position(), (lo.position + hi.position) * 0.5f, kTol, "odd frame");
  Step();
  ExpectNear(prop->position(), hi.position, kTol, "even frame");
}

TEST_F(PlaybackTest, HalfScaleStepsInterpolateAndDoubleScaleAppliesSkippedImpactsOnce) {
  Record();
  ASSERT_GE(slotB, 0);
  Start();
  Play().FrameScale = 0.5f;
  Seek(50);
  Step();
  EXPECT_EQ(Play().frame, 50);
  // Frame is the whole part of the position: at scale 0.5 one step from 50 gives position 50.5 and
  // frame 50, the second gives 51.
  EXPECT_NEAR(Play().FramePosition(), 50.5, 1e-9);
  const Vector3 mid = Vector3::LerpUnclamped(FrameOf(slotA, 50).position, FrameOf(slotA, 51).position, 0.5f);
  ExpectNear(a->Rigid()->position(), mid, kTol, "half a frame");
  Step();
  EXPECT_EQ(Play().frame, 51);
  ExpectNear(a->Rigid()->position(), FrameOf(slotA, 51).position, kTol, "whole frame");

  // Two impacts on consecutive frames that one double step passes over.
  for (std::int64_t f : {61, 62}) {
    VEXA_ReplayEvent e;
    e.frame = f;
    e.slot = slotB;
    e.localImpulse = {0.0f, 0.0f, 100.0f};
    e.localNormal = {0.0f, 0.0f, 1.0f};
    // The events ask for particles and not for damage, so they count as applied impacts without
    // denting the car.
    e.filterFlags = VEXA_ReplayEvent::FilterParticles;
    Buf().AddEvent(e);
  }
  Play().FrameScale = 2.0f;
  Seek(60);
  EXPECT_EQ(Play().AppliedImpacts(slotB), 0);
  Step();  // 60 -> 62
  EXPECT_EQ(Play().frame, 62);
  EXPECT_EQ(Play().AppliedImpacts(slotB), 2) << "each skipped impact once";
  // Two further steps pass 64 and 66. The count staying at 2 shows that impacts already passed are
  // not applied again.
  Step();
  Step();
  EXPECT_EQ(Play().AppliedImpacts(slotB), 2);
}

// ---- Damage rebuild and timeline ----

class DamagePlaybackTest : public PlaybackTest {
 protected:
  // Records with one heavy box hitting car a's side at frame ~`at`.
  void RecordWithHit(int at) {
    platform::GameObject* hammer = nullptr;
    Record(250, {}, {}, [&](int i) {
      // The box starts 4 m beside the car and closes at 15 m/s, which is 0.3 m per step and 2.4 m
      // in eight steps. Its half width takes another 0.5 m, so its face is about 1.1 m from the
      // car's centre around frame `at`. The car's own velocity is added so that the box stays
      // level with it.
      if (i == at - 8) {
        hammer = platform::GameObject::Create("Hammer");
        hammer->transform().SetPosition(a->transform().position() + Vector3{4.0f, 0.0f, 0.0f});
        hammer->AddComponent<platform::BoxCollider>()->SetSize({1.0f, 1.0f, 1.0f});
        auto* body = hammer->AddComponent<platform::Rigidbody>();
        body->SetMass(1000.0f);
        body->SetUseGravity(false);
        body->SetVelocity({-15.0f + a->Rigid()->velocity().x, 0.0f, a->Rigid()->velocity().z});
        ratioBefore = Ratio(a);
      }
      // The damage is read once the hit is over, and the box is then removed so that later
      // contacts cannot add to it during the rest of the recording.
      if (i == at + 30 && hammer != nullptr) {
        ratioAfter = Ratio(a);
        platform::DestroyImmediate(hammer);
        hammer = nullptr;
      }
    });
    for (std::int32_t i = 0; i < Buf().EventCount(); ++i) {
      const VEXA_ReplayEvent& e = Buf().EventAt(i);
      // Takes the earliest event of car a that carries a snapshot, so later contacts from the same
      // hit do not move the reference frame.
      if (e.slot == slotA && e.snapshotId >= 0 && impactFrame < 0) impactFrame = e.frame;
      if (e.slot == slotA && (e.filterFlags & VEXA_ReplayEvent::FilterDamage) != 0) ++damagingEvents;
    }
  }
  // The lower bound is excluded and the upper one included, as with a step: going from 60 to 62
  // covers events at 61 and 62.
  int EventsOfABetween(std::int64_t lo, std::int64_t hi) {
    int n = 0;
    for (std::int32_t i = 0; i < Buf().EventCount(); ++i) {
      const VEXA_ReplayEvent& e = Buf().EventAt(i);
      n += e.slot == slotA && e.frame > lo && e.frame <= hi ? 1 : 0;
    }
    return n;
  }
  float ratioBefore = -1.0f, ratioAfter = -1.0f;
  std::int64_t impactFrame = -1;
  int damagingEvents = 0;
};

// Damage can be reached in two ways. A seek rebuilds it from the base snapshot plus the impacts up
// to the target and leaves the impact counter alone, while stepping over an impact applies it live
// and counts it. Both must give the damage once, whichever way the timeline is crossed.
TEST_F(DamagePlaybackTest, SeekingAroundAnImpactRebuildsTheDamageAndAppliesItOnce) {
  RecordWithHit(100);
  ASSERT_GE(impactFrame, 0) << "the hit was recorded with a snapshot";
  ASSERT_GT(ratioAfter, ratioBefore + 0.001f) << "the hit damaged the car";
  const std::int64_t k = impactFrame;
  Start();
  EXPECT_GE(Play().BaseSnapshotId(slotA), 0) << "the impact's snapshot is the base";
  // The car is already dented when the replay starts, since the hit happened while recording.
  // Begin therefore has to take damage away to match the window's first frame.
  EXPECT_NEAR(Ratio(a), ratioBefore, 1e-4f) << "begin rebuilds the start damage";

  Seek(k + 20);
  const float replayed = Ratio(a);
  EXPECT_GT(replayed, ratioBefore + 0.001f);
  Seek(k - 10);
  EXPECT_NEAR(Ratio(a), ratioBefore, 1e-4f) << "before the impact";
  Seek(k + 20);
  EXPECT_NEAR(Ratio(a), replayed, 1e-4f) << "re-applied exactly once";
  const int counted = Play().AppliedImpacts(slotA);
  EXPECT_EQ(counted, 0) << "seeks rebuild damage without replaying the impact";

  Seek(k - 10);
  const int expected = EventsOfABetween(k - 9, k + 10);
  ASSERT_GE(expected, 1);
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(Play().AppliedImpacts(slotA), expected) << "stepping over k applies it once";
  EXPECT_GT(Ratio(a), ratioBefore + 0.001f);
  Access::SetRewinding(*d, true);
  Play().Rewinding = true;
  // Twenty steps back from k + 10 cross the impact a second time, in reverse. The counter must not
  // move.
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(Play().frame, k - 10);
  EXPECT_EQ(Play().AppliedImpacts(slotA), expected) << "rewinding re-applies nothing";
  Access::SetRewinding(*d, false);
  Play().Rewinding = false;
  Stop();
  // The damage returns to that of the live car after the hit, not to the undamaged state in which
  // the replay began.
  EXPECT_NEAR(Ratio(a), ratioAfter, 1e-3f) << "the full restore brings back the damage at the start";
}

TEST_F(DamagePlaybackTest, TheTimelineListsSnapshotsAndHardImpactsOnly) {
  RecordWithHit(100);
  ASSERT_GE(slotB, 0);
  ASSERT_GE(impactFrame, 0);
  // Neither event carries a snapshot, so the strength of the impulse alone decides: 600 is listed
  // and 100 is not.
  for (const float impulse : {100.0f, 600.0f}) {
    VEXA_ReplayEvent e;
    e.frame = 200;
    e.slot = slotB;
    e.localImpulse = {impulse, 0.0f, 0.0f};
    Buf().AddEvent(e);
  }
  Start();
  std::vector<float> impulses;
  bool snapshotListed = false;
  for (int i = 0; i < Play().ImpactCount(); ++i) {
    const VEXA_ReplayEvent& e = Buf().EventAt(Play().ImpactEventIndex(i));
    if (e.snapshotId >= 0) {
      snapshotListed = true;
      // Impact times are seconds from the start of the window, not from the oldest frame. With
      // steps of 0.02 s and a window from frame 0, an impact at frame 100 sits at 2 s.
      EXPECT_NEAR(Play().ImpactTime(i), Buf().StepSeconds * static_cast<float>(e.frame - Play().WindowStart()), 1e-5f);
    } else {
      impulses.push_back(e.localImpulse.magnitude());
    }
  }
  EXPECT_TRUE(snapshotListed);
  EXPECT_NE(std::find(impulses.begin(), impulses.end(), 600.0f), impulses.end());
  EXPECT_EQ(std::find(impulses.begin(), impulses.end(), 100.0f), impulses.end()) << "soft and without snapshot";
  // Indices outside the list are answered with fixed values, -1 for the event and 0 for the time,
  // so a caller may ask without checking the count.
  EXPECT_EQ(Play().ImpactEventIndex(Play().ImpactCount()), -1);
  EXPECT_FLOAT_EQ(Play().ImpactTime(-1), 0.0f);
}

TEST_F(DamagePlaybackTest, InAClipSeekingBackRepairsToTheClipStartAndReappliesUpToTheTarget) {
  RecordWithHit(100);
  ASSERT_GE(impactFrame, 0);
  const std::int64_t k = impactFrame;
  // A clip playback over the same frames: the clip carries no snapshots.
  VEXA_ReplayPlayback clip(d, &Buf(), d->Capture());
  clip.ClipMode = true;
  // Without snapshot ids the playback cannot rebuild from a snapshot, and the damage the car had
  // at Begin becomes its base.
  for (std::int32_t i = 0; i < Buf().EventCount(); ++i) Buf().EventAt(i).snapshotId = -1;
  World().Capture(d->Capture());
  World().Freeze(d->Capture());
  Access::SetReplaying(*d, true);
  clip.Begin(Buf().OldestFrame(), Buf().NewestFrame());
  // This car already carries the live hit, so the clip's impact dents it further. The later checks
  // compare with this value and not with an undamaged car.
  const float clipStart = Ratio(a);  // the car as the clip found it (already hit once)
  clip.SeekTo(k + 20);
  const float later = Ratio(a);
  EXPECT_GT(later, clipStart) << "the clip's impact re-applied on top";
  clip.SeekTo(k - 10);
  EXPECT_NEAR(Ratio(a), clipStart, 1e-4f) << "back to the clip-start damage";
  clip.SeekTo(k + 20);
  EXPECT_NEAR(Ratio(a), later, 1e-4f);
  clip.End();
  World().Restore();
  Access::SetReplaying(*d, false);
}

TEST_F(DamagePlaybackTest, InAClipACarWhoseMeshesChangedKeepsItsDamage) {
  // Written before the recording so that the setting is in place when the director is created; the
  // message checked below goes out as an ordinary log line.
  WriteSettings(R"("verboseLog": true)");
  RecordWithHit(100);
  ASSERT_GE(impactFrame, 0);
  const std::int64_t k = impactFrame;
  VEXA_ReplayPlayback clip(d, &Buf(), d->Capture());
  clip.ClipMode = true;
  for (std::int32_t i = 0; i < Buf().EventCount(); ++i) Buf().EventAt(i).snapshotId = -1;
  World().Capture(d->Capture());
  World().Freeze(d->Capture());
  Access::SetReplaying(*d, true);
  clip.Begin(Buf().OldestFrame(), Buf().NewestFrame());
  clip.SeekTo(k + 20);
  const float later = Ratio(a);
  // The rig changes after the clip started: one more dentable mesh.
  platform::GameObject* extra = platform::GameObject::Create("Extra", &a->transform());
  // The filter gets a bare pointer, so this local keeps ownership and has to live as long as the
  // mesh is in use.
  std::unique_ptr<platform::Mesh> mesh = platform::ProceduralMesh::Box({1.0f, 1.0f, 1.0f}, 1);
  auto* filter = extra->AddComponent<platform::MeshFilter>();
  filter->SetSharedMesh(mesh.get());
  a->Damage()->meshFilters.emplace_back(filter);
  // Capturing starts just before the seek, so the count of one covers the messages of that seek
  // alone.
  platform_test::LogCapture log;
  clip.SeekTo(k - 10);
  EXPECT_FLOAT_EQ(Ratio(a), later) << "its damage stays as it is";
  EXPECT_EQ(log.Count(platform::LogKind::Log, "VEXA_ReplayPlayback: the clip-start damage of '" +
                                                  a->gameObject().name() +
                                                  "' no longer fits its rig, so seeking back in this clip leaves that "
                                                  "car's damage as it is."),
            1u);
  // Takes the extra mesh out again before the restore, so that World() meets the same mesh list it
  // captured.
  a->Damage()->meshFilters.pop_back();
  clip.End();
  World().Restore();
  Access::SetReplaying(*d, false);
}

// ---- Window ----

TEST_F(PlaybackTest, AWindowHoldingACutStartsAtTheNewestCut) {
  Record();
  Buf().MarkCut(80);
  Buf().MarkCut(150);
  d->SetLastStartMessage("");
  const float seconds = Play().PrepareWindow(Buf().OldestFrame(), Buf().NewestFrame());
  EXPECT_EQ(Play().WindowStart(), 150);
  EXPECT_NEAR(seconds, 0.02f * static_cast<float>(Buf().NewestFrame() - 150), 1e-4f);
  EXPECT_TRUE(d->LastStartMessage().empty());
}

// With a single slot, changing the player hands slot 0 to b. Frames before the handover belong to
// another car, so the window may begin no earlier than the slot's first frame.
TEST_F(PlaybackTest, ThePlayerJoiningLateMovesTheStartAndSaysSo) {
  Record(250, [](VEXA_ReplayDirector& s) { s.maxVehicles = 1; });
  // The player changes: car b is recorded from its first frame on, a only
  // from when the participants are refreshed again.
  Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(b);
  d->Refresh();
  Steps(50);
  ASSERT_EQ(d->Capture()->SlotOf(b), 0);
  const std::int64_t joined = d->Capture()->SlotFirstFrame(0);
  ASSERT_GT(joined, Buf().OldestFrame());
  d->SetLastStartMessage("");
  Play().PrepareWindow(Buf().OldestFrame(), Buf().NewestFrame());
  EXPECT_EQ(Play().WindowStart(), joined);
  // Formatted with one decimal like the message. If b joins at frame 250 and the oldest frame is
  // 0, the text says 5.0 s.
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%.1f", 0.02 * static_cast<double>(joined - Buf().OldestFrame()));
  EXPECT_EQ(d->LastStartMessage(),
            std::string("Replay starts ") + seconds +
                " s later than the oldest recording: the player vehicle joined the recording there (it was "
                "spawned, respawned or teleported).");
}

TEST_F(PlaybackTest, AnEvictedSnapshotMovesTheStartOrLeavesNothingPlayable) {
  Record();
  ASSERT_GE(slotB, 0);
  const std::int64_t oldest = Buf().OldestFrame(), newest = Buf().NewestFrame();
  VEXA_ReplayEvent e;
  e.slot = slotB;
  e.frame = 120;
  // An event that names a snapshot the buffer does not hold leaves the damage before it impossible
  // to rebuild, so the window starts one frame later, at 121. From an oldest frame of 0 that is
  // 2.42 s, printed as 2.4.
  e.snapshotId = 9999;  // not held: evicted
  e.filterFlags = VEXA_ReplayEvent::FilterDamage;
  Buf().AddEvent(e);
  d->SetLastStartMessage("");
  Play().PrepareWindow(oldest, newest);
  EXPECT_EQ(Play().WindowStart(), 121);
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%.1f", 0.02 * static_cast<double>(121 - oldest));
  EXPECT_EQ(d->LastStartMessage(), std::string("Replay starts ") + seconds +
                                       " s later than the oldest recording: the damage snapshot of an earlier "
                                       "impact was evicted (raise Damage Snapshot Budget MB to keep more).");

  // The same event at the newest frame would push the start to newest + 1, beyond the recording.
  // The window then collapses onto the newest frame with a length of zero, and a different message
  // is given.
  e.frame = newest;
  Buf().AddEvent(e);
  d->SetLastStartMessage("");
  const float left = Play().PrepareWindow(oldest, newest);
  EXPECT_EQ(Play().WindowStart(), newest);
  EXPECT_FLOAT_EQ(left, 0.0f);
  EXPECT_EQ(d->LastStartMessage(),
            "Nothing playable: the damage snapshot of the most recent impact was evicted, so the replay would have to "
            "start after the last recorded frame (raise Damage Snapshot Budget MB to keep more).");
}

TEST(ReplayPlaybackBase, ASnapshotServesAsBaseOnlyWhenHeldAndNotOlderThanTheSlotOrBuffer) {
  // Each row changes one condition. A snapshot created at 4 is older than a slot that began at 5,
  // one created at 10 is older than a buffer whose oldest frame is 11, and a negative creation
  // frame is refused even when both limits are lower. Equality is accepted, as the row with 5, 5,
  // 5 shows.
  struct Case {
    bool exists;
    std::int64_t created, slotFirst, oldest;
    bool usable;
  };
  for (const Case c : {Case{true, 10, 5, 0, true}, Case{false, 10, 5, 0, false}, Case{true, -1, -5, -5, false},
                       Case{true, 4, 5, 0, false}, Case{true, 10, 5, 11, false}, Case{true, 5, 5, 5, true}})
    EXPECT_EQ(VEXA_ReplayPlayback::SnapshotUsableAsBase(c.exists, c.created, c.slotFirst, 999, c.oldest), c.usable)
        << c.created << " " << c.slotFirst << " " << c.oldest;
}

// ---- Allocation ----

TEST_F(PlaybackTest, APlayingStepWithTwoCarsAndAPropAllocatesNothing) {
  Record();
  ASSERT_GE(slotB, 0);
  // Frames 3 and 4 are made absent so that the measured steps, which apply frames 2 to 5, include
  // parking b, keeping it parked and bringing it back.
  for (std::int64_t f = 3; f <= 4; ++f) Buf().Vehicle(f, slotB).flags &= ~std::uint16_t{1};  // parked and back
  Start();
  // Two steps run unmeasured, which lets buffers that grow on first use reach their size. The
  // assertion pins the frame, because the measured steps must meet the absent frames.
  Step();
  Step();
  ASSERT_EQ(Play().frame, 1);
  for (int i = 0; i < 4; ++i) {
    platform::AllocationScope scope;
    Step();
    EXPECT_EQ(scope.bytes(), 0u) << "playing step " << i;
  }
  Access::SetPaused(*d, true);
  {
    platform::AllocationScope scope;
    Step();
    EXPECT_EQ(scope.bytes(), 0u) << "held step";
  }
  Access::SetPaused(*d, false);
  Access::SetRewinding(*d, true);
  Play().Rewinding = true;
  {
    // The step goes from frame 5 back to 4, where b is absent, so parking is measured in this
    // direction too.
    platform::AllocationScope scope;
    Step();
    EXPECT_EQ(scope.bytes(), 0u) << "rewinding step";
  }
  Stop();
  // The first early phase after a restore still keeps the holds; the second one, measured below,
  // does the releasing.
  Early();
  {
    platform::AllocationScope scope;
    Early();  // the holds are released
    EXPECT_EQ(scope.bytes(), 0u) << "release step";
  }
}

// ---- A saved clip played in a fresh scene ----

TEST_F(DamagePlaybackTest, ASavedClipOfAnImpactPlaysOnSpawnedCarsThatDentWhereTheCarWasHit) {
  RecordWithHit(100);
  ASSERT_GE(impactFrame, 0);
  std::string path, error;
  ASSERT_TRUE(d->SaveClip("crash", path, error)) << error;
  // The first frame and the name are read now, because the director with its buffer and the
  // recorded car are destroyed further down.
  const std::int64_t clipStart = Buf().OldestFrame();
  const std::string recordedName = a->gameObject().name();
  // A fresh scene: the recorded cars and the director are gone; the car's
  // template is an inactive car of the base name.
  VEXA_CarController* spawnTemplate = vehicle_test::SpawnTestVehicle("ReplayCar", {0.0f, 80.0f, 80.0f});
  // The template is kept inactive so that it takes no part in the scene itself, and it carries the
  // base name of the recorded car so that the clip can be matched to it.
  spawnTemplate->gameObject().SetActive(false);
  spawnTemplate->gameObject().SetName(QuorvaneGames::VEXA_ReplayClipIO::BaseName(recordedName));
  for (platform::GameObject* g : {&a->gameObject(), &b->gameObject(), &prop->gameObject(), &d->gameObject()})
    platform::DestroyImmediate(g);
  Steps(1);
  d = Director([&](VEXA_ReplayDirector& director) {
    director.clipVehiclePrefabs.push_back(platform::Ref<VEXA_CarController>(spawnTemplate));
  });
  Steps(1);

  std::unique_ptr<QuorvaneGames::VEXA_ReplayClip> clip;
  ASSERT_TRUE(QuorvaneGames::VEXA_ReplayClipIO::Load(path, clip, error)) << error;
  ASSERT_EQ(d->PlayClip(*clip), VEXA_ReplayStartResult::Started) << d->LastStartMessage();
  ASSERT_EQ(d->SpawnedForClip().size(), 2u);
  VEXA_CarController* replayed = d->SpawnedForClip()[0];
  // A clip counts its frames from 0, so the impact frame is shifted by the first frame that was
  // saved.
  const std::int64_t k = impactFrame - clipStart;
  // The director seeks in seconds, not frames: for k = 100 the target is 95 frames, or 1.9 s.
  d->Seek(0.02f * static_cast<float>(k - 5));
  Step();
  const float beforeHit = Ratio(replayed);
  // Frames are stored one after another with one entry per vehicle, so frame times vehicle count
  // is the entry of slot 0. With two cars, frame 95 starts at index 190. The tolerance of 0.05 m
  // below is less than the 0.08 m the car covers in one frame, so being a whole frame off fails.
  const platform::Vector3 recorded = clip->vehicleFrames[static_cast<std::size_t>((k - 5) * clip->VehicleCount())].position;
  EXPECT_NEAR((replayed->Rigid()->position() - recorded).magnitude(), 0.0f, 0.05f) << "the spawned car replays the drive";
  d->Seek(0.02f * static_cast<float>(k + 20));
  Step();
  EXPECT_GT(Ratio(replayed), beforeHit + 1e-4f) << "it dents where the recorded impact happens";
  // Stopping also has to give up the cars spawned for the clip, which the empty list confirms.
  d->StopReplay();
  EXPECT_TRUE(d->SpawnedForClip().empty());
}

}  // namespace
