// Damage snapshots on the test vehicle: a quiet restore gives back the dented
// vertices, zones and lamps exactly, can be repeated, is independent of
// later damage, puts wheels and tires back to their captured state without
// debris, events, pushes, bursts or tyre sounds, always lowers the
// suppression counter again, and refuses records that no longer fit the
// vehicle.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DamageData.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/replay/VEXA_ReplayWorldState.h"
#include "tests/damage/damage_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector3;
using DamageSnapshot = VEXA_DamageData::VEXA_DamageSnapshot;

// A wheel whose liveness check fails on request: a restore that throws half way.
class FailingWheel : public VEXA_WheelCollider {
  // With `fail` down this behaves as the real wheel collider, so the tests that never raise it
  // still exercise real wheels.
  PLATFORM_TYPE(FailingWheel, VEXA_WheelCollider, "Tests.FailingWheel", 0)
 public:
  // Static, so one switch reaches all four wheels of a car, including copies made from the
  // template. It also outlives a test, which is why the fixture lowers it both before and after.
  static inline bool fail = false;
  bool IsLive() const override {
    if (fail) throw std::runtime_error("injected wheel failure");
    return VEXA_WheelCollider::IsLive();
  }
};

// Counts wheel-detached events. A free function rather than a lambda, because the same function
// pointer has to be given again to unsubscribe.
int g_wheelDetachedEvents = 0;
void CountSnapshotWheelDetached(VEXA_CarController*, VEXA_WheelCollider*) { ++g_wheelDetachedEvents; }

class DamageSnapshotTest : public damage_test::DamageTest {
 protected:
  // Runs before any test body spawns a car, so the settings file is already in place. It names the
  // two effects that the tests look at as blowoutInstance and detachDebrisInstance.
  DamageSnapshotTest() {
    WriteSettings(R"("blowoutParticles": "VEXA_BlowoutBurst", "detachDebrisParticles": "VEXA_DetachDebris",
      "verboseLog": false)");
    g_wheelDetachedEvents = 0;
    FailingWheel::fail = false;
    VEXA_Events::OnVEXAWheelDetached.Subscribe(&CountSnapshotWheelDetached);
  }
  ~DamageSnapshotTest() override {
    FailingWheel::fail = false;
    // The event is a static member, so the subscription does not end with this object and has to
    // be taken back here.
    VEXA_Events::OnVEXAWheelDetached.Unsubscribe(&CountSnapshotWheelDetached);
  }

  // Two dentable boxes, two lamps and a panel; wheels that can be made to fail.
  VEXA_CarController* Car(VEXA_Damage::WheelDamageMode mode = VEXA_Damage::WheelDamageMode::VisualOnly) {
    platform::Mesh* box = Keep(platform::ProceduralMesh::Box());
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    // The test vehicle's own damage module and lamps are left out, so the ones added in the
    // callback are the only ones. The tests rely on this when they expect exactly two lamps and
    // index them.
    options.damage = false;
    options.lamps = false;
    // All wheels are FailingWheels, so a restore that asks any of them for its liveness can be
    // made to throw.
    options.makeWheel = [](GameObject& g) { return g.AddComponent<FailingWheel>(); };
    vehicle_test::RegisterTestVehicle("SnapshotVehicle", options, [box, mode](GameObject& root) {
      auto* damage = GameObject::Create("Damage", &root.transform())->AddComponent<VEXA_Damage>();
      damage->wheelDamageMode = mode;
      damage->deformationDirectionMode = VEXA_Damage::DeformationDirectionMode::Corrected;
      AddPart(root, "Front", box, {0.0f, 0.5f, 1.5f});
      AddPart(root, "Rear", box, {0.0f, 0.5f, -1.5f});
      GameObject::Create("HeadLamp", &root.transform())->AddComponent<VEXA_Light>();
      GameObject::Create("TailLamp", &root.transform())->AddComponent<VEXA_Light>();
      // A panel needs its joint, or it switches itself off at wake.
      GameObject* hood = GameObject::Create("Hood", &root.transform());
      hood->AddComponent<platform::Rigidbody>();
      hood->AddComponent<platform::ConfigurableJoint>();
      hood->AddComponent<VEXA_DetachablePart>();
    });
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle("SnapshotVehicle");
    // Runs a first frame, so a test gets a car that has already been through one update.
    Steps(1);
    return car;
  }
  // The index follows the order of AllWheelColliders() and must lie within it; the tests use 0 to
  // 3.
  static VEXA_WheelCollider& Wheel(VEXA_CarController* car, int i) {
    return *car->AllWheelColliders()[static_cast<std::size_t>(i)];
  }
  // A hard hit on the front box, pushed in the next frame.
  void Crash(VEXA_CarController* car) {
    // The point is in the car's own axes, 0.5 m ahead of the front box's centre (z 2.0 against
    // 1.5). The `true` bypasses the collision filter, so the hit counts whatever the filter would
    // say of it.
    DamageOf(car)->ApplyImpact(car->transform().TransformPoint({0.0f, 0.5f, 2.0f}), Vector3::back(), 60000.0f, true, 0);
    Steps(1);
  }
};

// Captures a clean car, damages it and restores twice with a new crash in between. The second
// round shows that the first restore neither used up nor altered the snapshot.
TEST_F(DamageSnapshotTest, QuietRestoreGivesBackTheCapturedDamageExactly) {
  VEXA_CarController* car = Car();
  VEXA_Damage* damage = DamageOf(car);
  ASSERT_EQ(damage->meshFilters.size(), 2u);
  ASSERT_EQ(damage->lights.size(), 2u);
  // A copy by value, so neither the crash nor the restore can change the reference it is compared
  // with.
  const std::vector<Vector3> before = damage->damagedMeshData[0].meshVerts;
  const std::unique_ptr<DamageSnapshot> snapshot = VEXA_DamageData::CaptureSnapshot(car);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_TRUE(snapshot->repaired);
  // The contents are equal at this point, so this asks whether both sides share one array. If they
  // did, the next dent would also change the snapshot.
  EXPECT_FALSE(damage->damagedMeshData.Same(snapshot->data.damagedMeshData));

  Crash(car);
  // Set by hand, so the lamp and panel checks don't depend on whether the front hit reaches them.
  damage->lights[1]->broken = true;
  damage->parts[0]->strength = 20.0f;
  // These three make sure there is damage to undo; on an undented car the checks after the restore
  // would pass without proving anything.
  ASSERT_NE(damage->damagedMeshData[0].meshVerts, before);
  ASSERT_LT(damage->zoneHealth[0], 100.0f);
  ASSERT_FALSE(damage->repaired);
  EXPECT_EQ(snapshot->data.damagedMeshData->at(0).meshVerts, before) << "later damage never reaches the snapshot";

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(VEXA_DamageData::RestoreSnapshot(car, snapshot.get(), true));
    EXPECT_EQ(VEXA_Particles::DamageVFXSuppression, 0);
    EXPECT_EQ(damage->damagedMeshData[0].meshVerts, before);  // bit for bit
    // The line above checks the damage module's own array, this one the mesh in the scene. No
    // frame runs in between, so the restore itself has to update both.
    EXPECT_EQ(damage->meshFilters[0]->mesh()->vertices(), before);
    EXPECT_EQ(damage->zoneHealth, (std::vector<float>{100.0f, 100.0f, 100.0f, 100.0f}));
    EXPECT_FALSE(damage->lights[1]->broken);
    // Back from the 20 set above to the value held at capture.
    EXPECT_FLOAT_EQ(damage->parts[0]->strength, 100.0f);
    EXPECT_TRUE(damage->repaired);
    EXPECT_FALSE(damage->damagedMeshData.Same(snapshot->data.damagedMeshData)) << "the restore took a copy";
    // Gives the next round something to undo. It would also dent the snapshot if the restore had
    // handed out the snapshot's own array.
    Crash(car);
  }
}

TEST_F(DamageSnapshotTest, TheEstimateCountsArrayLengths) {
  VEXA_CarController* car = Car();
  const std::unique_ptr<DamageSnapshot> snapshot = VEXA_DamageData::CaptureSnapshot(car);
  const std::int64_t vertices = static_cast<std::int64_t>(DamageOf(car)->damagedMeshData[0].meshVerts.size() +
                                                          DamageOf(car)->damagedMeshData[1].meshVerts.size());
  // Vertices count 12 bytes each (three floats) and twice, once for the original and once for the
  // damaged arrays. The other terms add up to 258 and don't depend on the meshes: with 48 vertices
  // in both boxes together the estimate would be 24 * 48 + 258 = 1410.
  EXPECT_EQ(snapshot->ApproximateBytes(), 12 * 2 * vertices + 28 * 8 + 2 + 16 + 8 + 4 + 4);
  // Absent data counts as zero bytes, so callers need no null check of their own.
  EXPECT_EQ(VEXA_DamageData::EstimateBytes(nullptr), 0);
  EXPECT_EQ(VEXA_DamageData::SumMeshVertexBytes(nullptr), 0);
}

// The captured state is mixed and then reversed, so one restore has to work in all directions: put
// wheel 2 back on, take wheel 0 off again and flatten tire 1 again.
TEST_F(DamageSnapshotTest, MechanicalWheelsAndTiresReturnQuietly) {
  VEXA_CarController* car = Car(VEXA_Damage::WheelDamageMode::Mechanical);
  VEXA_Particles* particles = car->Particles().get();
  ASSERT_NE(particles, nullptr);
  ASSERT_TRUE(particles->blowoutInstance);
  // At capture: wheel 0 off, tire 1 flat.
  Wheel(car, 0).DetachWheel();
  Wheel(car, 1).Deflate();
  Steps(1);
  // Clears whatever the live flat started, so a burst seen playing at the end can only have begun
  // later.
  particles->blowoutInstance->Stop(true, platform::ParticleSystemStopBehavior::StopEmittingAndClear);
  const std::unique_ptr<DamageSnapshot> snapshot = VEXA_DamageData::CaptureSnapshot(car);
  // Afterwards: wheel 0 back, tire 1 pumped up, wheel 2 off.
  Wheel(car, 0).OnRepair();
  Wheel(car, 1).Inflate();
  Wheel(car, 2).DetachWheel();
  Steps(1);
  // Taken after the live detachments, so their debris is part of the baseline and only pieces
  // added by the restore would change the count.
  const std::size_t debris = Wheel(car, 0).PruneDetachedDebris();
  platform::Rigidbody& body = *car->Rigid();
  // Removes any motion left by the live detachments. Gravity is off, so speed found at the end
  // would come from the restore.
  body.SetVelocity(Vector3::zero());
  body.SetAngularVelocity(Vector3::zero());
  // The live detachment of wheel 2 must not count; from here on only the restore could raise an
  // event.
  g_wheelDetachedEvents = 0;

  ASSERT_TRUE(VEXA_DamageData::RestoreSnapshot(car, snapshot.get(), true));
  EXPECT_EQ(VEXA_Particles::DamageVFXSuppression, 0);
  EXPECT_TRUE(Wheel(car, 2).IsLive()) << "detached after the capture: back on";
  EXPECT_FALSE(Wheel(car, 0).IsLive()) << "detached in the snapshot: off again";
  EXPECT_FALSE(Wheel(car, 0).wheelModel->gameObject().activeSelf());
  EXPECT_EQ(static_cast<std::size_t>(Wheel(car, 0).PruneDetachedDebris()), debris) << "no new debris";
  EXPECT_TRUE(Wheel(car, 1).deflated);
  // Checked before another frame runs: the tire has to come back fully flat at once, not go down
  // over the following frames.
  EXPECT_FLOAT_EQ(Wheel(car, 1).deflationT, 1.0f);
  // Gives effects, events and pushes that start a frame late the time to show before they are
  // ruled out.
  Steps(2);
  EXPECT_EQ(g_wheelDetachedEvents, 0);
  EXPECT_FALSE(particles->blowoutInstance->isPlaying()) << "no blowout burst for a restored flat";
  EXPECT_FALSE(particles->detachDebrisInstance->isPlaying());
  EXPECT_LT(body.velocity().magnitude(), 1e-3f) << "no sideways push";
}

// A tyre put back flat or pumped up again while damage is re-applied (a quiet
// restore, a replay's instant repair, anything under suppression) starts no
// one-shot; the same tyre going flat or repaired live does.
TEST_F(DamageSnapshotTest, TyreOneShotsStartOnlyForLiveChanges) {
  // 22050 mono samples at 22050 Hz last one second. A row runs at most one 0.02 s frame before its
  // check, so a started one-shot cannot have played out by then.
  platform::AudioClip clip;
  clip.frequency = 22050;
  clip.channels = 1;
  clip.samples.assign(22050, 0.1f);
  using Act = std::function<void(VEXA_CarController*, const DamageSnapshot&)>;
  // Each row acts on a car whose wheel 0 is flat and torn off. The three flags are the whole
  // expected outcome, so a new way of changing tyres only needs another row.
  const struct {
    const char* name;
    Act act;
    bool putsBack;  // wheel 0 is on and pumped up afterwards
    bool inflates;  // the inflate one-shot starts
    bool deflates;  // the deflate one-shot starts
  } rows[] = {
      {"quiet restore", [](VEXA_CarController* car, const DamageSnapshot& clean) {
         VEXA_DamageData::RestoreSnapshot(car, &clean, true);
       }, true, false, false},
      {"replay instant repair", [](VEXA_CarController* car, const DamageSnapshot&) {
         // Uses no snapshot, so this covers the repair alone; the seek row below adds a restore on
         // top, as two changes in the same frame.
         VEXA_ReplayWorldState::InstantRepair(car);
       }, true, false, false},
      {"replay seek", [](VEXA_CarController* car, const DamageSnapshot& clean) {
         VEXA_ReplayWorldState::InstantRepair(car);
         VEXA_DamageData::RestoreSnapshot(car, &clean, true);
       }, true, false, false},
      {"flat under suppression", [](VEXA_CarController* car, const DamageSnapshot&) {
         // Holds the suppression up until the lambda returns. The flat has to happen inside this
         // scope, and the check that the counter is 0 runs after it has ended.
         VEXA_Particles::SuppressionScope quiet;
         Wheel(car, 1).Deflate();
       }, false, false, false},
      {"live repair", [this](VEXA_CarController* car, const DamageSnapshot&) {
         // Only a request flag: the repair happens in the frame that follows, so without the step
         // the wheel would still be off when checked.
         DamageOf(car)->repairNow = true;
         Steps(1);
       }, true, true, false},
      {"live flat", [](VEXA_CarController* car, const DamageSnapshot&) { Wheel(car, 1).Deflate(); }, false, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new car for each row, so no sound or wheel state carries over from the row before.
    VEXA_CarController* car = Car(VEXA_Damage::WheelDamageMode::Mechanical);
    VEXA_Audio* audio = car->Audio().get();
    ASSERT_NE(audio, nullptr);
    audio->wheelDeflateSound.audioClips = &clip;
    audio->wheelInflateSound.audioClips = &clip;
    // Captured before the wheel is damaged, so restoring it means putting wheel 0 back on and
    // pumping it up.
    const std::unique_ptr<DamageSnapshot> clean = VEXA_DamageData::CaptureSnapshot(car);
    // Wheel 0 flat and torn off.
    Wheel(car, 0).Deflate();
    DamageOf(car)->DetachWheel(&Wheel(car, 0));
    Steps(1);
    // If the wheel had stayed on, the rows that put it back would have nothing to do. The two
    // sound slots are then emptied, since the set-up's own flat may have filled one.
    ASSERT_FALSE(Wheel(car, 0).IsLive());
    *audio->wheelDeflateSound.audioSource = {};
    *audio->wheelInflateSound.audioSource = {};

    row.act(car, *clean);
    // Looks at wheel 0 only. The two flat rows act on wheel 1 and leave wheel 0 torn off, hence
    // their false.
    EXPECT_EQ(Wheel(car, 0).IsLive() && !Wheel(car, 0).deflated, row.putsBack);
    // The slots were emptied just before the action, so a source found in one was started by this
    // row.
    EXPECT_EQ(audio->wheelInflateSound.audioSource->get() != nullptr, row.inflates);
    EXPECT_EQ(audio->wheelDeflateSound.audioSource->get() != nullptr, row.deflates);
    EXPECT_EQ(VEXA_Particles::DamageVFXSuppression, 0);
    // Destruction is completed by the frame below, so this car and its sources are gone before the
    // next row spawns and before the clip leaves scope.
    platform::Destroy(&car->gameObject());
    Steps(1);
  }
}

TEST_F(DamageSnapshotTest, TheCounterIsLoweredWhenTheRestoreFails) {
  VEXA_CarController* car = Car(VEXA_Damage::WheelDamageMode::Mechanical);
  const std::unique_ptr<DamageSnapshot> snapshot = VEXA_DamageData::CaptureSnapshot(car);
  platform_test::LogCapture log;
  // Raised only after the capture, which may itself ask the wheels whether they are live.
  FailingWheel::fail = true;
  // The wheel's exception must not reach the caller: the restore reports false and logs the
  // message instead.
  EXPECT_FALSE(VEXA_DamageData::RestoreSnapshot(car, snapshot.get(), true));
  // Lowered before the remaining checks, so the detach event below meets working wheels.
  FailingWheel::fail = false;
  EXPECT_EQ(VEXA_Particles::DamageVFXSuppression, 0);
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, "injected wheel failure"));
  // Bursts play again afterwards.
  VEXA_Events::Event_OnVEXAWheelDetached(car, &Wheel(car, 3));
  // Shows the effect of the counter and not just its value: while damage effects were still
  // suppressed, this burst would not start.
  EXPECT_TRUE(car->Particles()->detachDebrisInstance->isPlaying());
}

TEST_F(DamageSnapshotTest, RecordsThatNoLongerFitAreRefusedAndChangeNothing) {
  VEXA_CarController* car = Car();
  VEXA_Damage* damage = DamageOf(car);
  const std::unique_ptr<DamageSnapshot> clean = VEXA_DamageData::CaptureSnapshot(car);
  Crash(car);
  // The reference is the dented state, not the clean one. A restore that wrote part of its data
  // before refusing would therefore show up as a change.
  const std::vector<Vector3> dented = damage->damagedMeshData[0].meshVerts;
  const std::vector<float> zones = damage->zoneHealth;
  const std::string warning =
      "Saved damage data doesn't match the current rig of vehicle '" + car->gameObject().name() +
      "' (mesh/wheel layout changed since save). Skipping load; vehicle left intact.";
  // Each entry spoils one thing: a vertex too few, a vertex too many, a mesh missing, a wheel
  // missing, and no wheel array at all.
  const std::function<void(VEXA_Damage::DamageData&)> breaks[] = {
      [](VEXA_Damage::DamageData& d) { (*d.originalMeshData)[1].meshVerts.pop_back(); },
      [](VEXA_Damage::DamageData& d) { (*d.damagedMeshData)[0].meshVerts.push_back({}); },
      [](VEXA_Damage::DamageData& d) { d.originalMeshData->pop_back(); },
      [](VEXA_Damage::DamageData& d) { d.damagedWheelData->pop_back(); },
      [](VEXA_Damage::DamageData& d) { d.originalWheelData = nullptr; },
  };
  for (std::size_t i = 0; i < std::size(breaks); ++i) {
    SCOPED_TRACE(i);
    DamageSnapshot broken;
    broken.data = VEXA_DamageData::CopyData(clean->data);
    // Has to be a deep copy: the edit below would otherwise reach `clean`, and the later cases
    // would start from data that is already broken.
    breaks[i](broken.data);
    // A new capture for each case, so the count of one warning applies to this refusal alone.
    platform_test::LogCapture log;
    EXPECT_FALSE(VEXA_DamageData::RestoreSnapshot(car, &broken, true));
    EXPECT_EQ(log.Count(platform::LogKind::Warning, warning), 1u);
    EXPECT_EQ(damage->damagedMeshData[0].meshVerts, dented);
    EXPECT_EQ(damage->zoneHealth, zones);
    // Still false from the crash; a refused load must not mark the car as repaired.
    EXPECT_FALSE(damage->repaired);
    EXPECT_EQ(VEXA_Particles::DamageVFXSuppression, 0);
  }
}

TEST_F(DamageSnapshotTest, AbsentInputsGiveNothing) {
  EXPECT_EQ(VEXA_DamageData::CaptureSnapshot(nullptr), nullptr);
  VEXA_CarController* car = Car();
  EXPECT_FALSE(VEXA_DamageData::RestoreSnapshot(car, nullptr, true));
  // A valid snapshot, so the missing car is the only reason for the refusal below.
  const std::unique_ptr<DamageSnapshot> snapshot = VEXA_DamageData::CaptureSnapshot(car);
  EXPECT_FALSE(VEXA_DamageData::RestoreSnapshot(nullptr, snapshot.get(), true));
  VEXA_Damage::DamageData empty;
  // Absent arrays stay absent in the copy and don't turn into empty ones, so a record without data
  // can still be told from one with zero meshes.
  EXPECT_EQ(VEXA_DamageData::CopyData(empty).originalMeshData, nullptr);
}

}  // namespace
