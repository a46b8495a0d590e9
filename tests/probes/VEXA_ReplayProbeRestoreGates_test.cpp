// The replay probe's restore and drag-surface gates on the shared test
// vehicle: the pinch gates on bare surfaces of the test's own (a mouse that
// takes a slot, a surface that tracks nothing or never asks after its
// pointers, a renamed slot field), the base-snapshot bound against a test
// that floors on the window, and the world-state, detached-wheel and latch
// gates against exits made wrong by a handler of the replay-ended event;
// what each gate puts back; and RunCodexRound3Only's report.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/VEXA.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/app/reflection.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/pointer_events.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/probes/VEXA_ReplayProbeRestoreGates.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPointerInput.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "tests/probes/replay_probe_test_support.h"

namespace restore_gates_test {

// How a stand-in surface keeps its two pinch slots.
enum class PinchKind { MouseTakesSlot, TracksNothing, NeverAsks };

// A bare drag surface of the test's own, with the product's slot fields.
class PinchStandIn : public platform::Behaviour {
  PLATFORM_TYPE(PinchStandIn, platform::Behaviour, "RestoreGatesTest.PinchStandIn", 0)

 public:
  // The gates create the surface themselves from the type they are given, so a test has no
  // instance to configure beforehand. The wanted behaviour is a static that must be set before the
  // gate starts, and it stays set until the next assignment.
  inline static PinchKind kind = PinchKind::NeverAsks;
  // The gates read these five fields by their reflected names, so a rename here has to be matched
  // in the reflection list below.
  int pointerA = 0, pointerB = 0;
  bool hasA = false, hasB = false;
  // A value of -1 means no pinch is armed; a distance is stored when the second slot fills.
  float pinchDistance = -1.0f;
  // Where the first slot's pointer went down. It is not updated by movement, so the pinch distance
  // is measured between the two press positions.
  platform::Vector2 at;

  void OnPointerDown(platform::PointerEventData& e) {
    // Mouse buttons arrive with negative pointer ids, touches with ids from 0 up. With NeverAsks a
    // mouse press is dropped here, with MouseTakesSlot it goes on to the slots, and with
    // TracksNothing no pointer gets past this line.
    if (kind == PinchKind::TracksNothing || (kind != PinchKind::MouseTakesSlot && e.pointerId < 0)) return;
    // With MouseTakesSlot, the left button fills the first slot and the right button the second,
    // which arms a pinch. The presses lie 200 apart, hence the pinchDistance=200 expected in that
    // case's detail.
    if (!hasA) {
      pointerA = e.pointerId;
      at = e.position;
      hasA = true;
    } else if (!hasB) {  // both taken: a new pointer is ignored, whatever became of the old ones
      pointerB = e.pointerId;
      hasB = true;
      pinchDistance = platform::Vector2::Distance(at, e.position);
    }
  }
  // A slot is freed by a release that carries its own id and by nothing else. If that release is
  // lost, the slot stays taken, which is the state the recovery gate provokes.
  void OnPointerUp(platform::PointerEventData& e) {
    if (hasA && e.pointerId == pointerA) hasA = false;
    else if (hasB && e.pointerId == pointerB) hasB = false;
    // A release disarms the pinch whichever slot it freed, and also when it matched no slot.
    pinchDistance = -1.0f;
  }
};

// The same surface whose second slot flag goes by another name.
class RenamedSlotStandIn : public PinchStandIn {
  // Behaviour and storage are inherited unchanged. The difference lies in the reflection list,
  // where hasB is published as "hasSecond", so a lookup of "hasB" on this type finds nothing.
  PLATFORM_TYPE(RenamedSlotStandIn, PinchStandIn, "RestoreGatesTest.RenamedSlotStandIn", 0)
};

// A fuel tank whose latch goes by another name.
class RenamedLatchTank : public QuorvaneGames::VEXA_FuelTank {
  // A working fuel tank in all respects but one: its reflection list publishes _fuelEmptyFired as
  // "fuelEmptyLatch". The tank still empties and raises its event, while a gate that looks the
  // latch up by its usual name misses it.
  PLATFORM_TYPE(RenamedLatchTank, QuorvaneGames::VEXA_FuelTank, "RestoreGatesTest.RenamedLatchTank", 0)
};

}  // namespace restore_gates_test

// These lists are what the gates see, not the C++ members. The first publishes the five slot
// fields under their own names, so PinchStandIn can replace the product's surface. The other two
// each publish one field under another name to make the lookup fail.
PLATFORM_REFLECTED_FIELDS(restore_gates_test::PinchStandIn, PLATFORM_REFLECT(pointerA), PLATFORM_REFLECT(pointerB),
                          PLATFORM_REFLECT(hasA), PLATFORM_REFLECT(hasB), PLATFORM_REFLECT(pinchDistance))
PLATFORM_REFLECTED_FIELDS(restore_gates_test::RenamedSlotStandIn, PLATFORM_REFLECT(pointerA),
                          PLATFORM_REFLECT(pointerB), PLATFORM_REFLECT(hasA),
                          PLATFORM_REFLECT_AS("hasSecond", hasB), PLATFORM_REFLECT(pinchDistance))
PLATFORM_REFLECTED_FIELDS(restore_gates_test::RenamedLatchTank,
                          PLATFORM_REFLECT_AS("fuelEmptyLatch", _fuelEmptyFired))

namespace restore_gates_test {
namespace {

using platform::GameObject;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_Events;
using QuorvaneGames::VEXA_FuelTank;
using QuorvaneGames::VEXA_Nos;
using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayProbe;

// Wrong exits: each runs after StopReplay has given the world back.
void WrongExitIndicatorsStayReplayed() {
  // The gate switches the left indicator on before the replay, and the recording has it off.
  // Forcing it off after the exit therefore looks just like a replayed value that was not taken
  // back.
  for (auto* lights : platform::FindObjectsOfType<QuorvaneGames::VEXA_Lights>(true)) lights->indicatorsLeft = false;
}
void WrongExitWheelBackOn() {
  // Repairing the wheels refits one that was detached before the replay, so the gate reads the
  // wheel as attached after the exit.
  for (auto* wheel : platform::FindObjectsOfType<QuorvaneGames::VEXA_WheelCollider>(true)) wheel->OnRepair();
}
void WrongExitFuelLatchStays() {
  // A latch that is already set keeps the tank from announcing that it is empty again, so draining
  // it after the exit raises no event.
  for (auto* tank : platform::FindObjectsOfType<VEXA_FuelTank>(true)) tank->_fuelEmptyFired = true;
}
void WrongExitNosLatchStays() {
  for (auto* nos : platform::FindObjectsOfType<VEXA_Nos>(true)) nos->_nosEmptyFired = true;
}

// What a car is made of for a case.
struct CarParts {
  // The defaults give a fully equipped car, so a case names just the parts it leaves out, as in
  // {.tank = false}.
  bool lamps = true, tank = true, nos = true;
  // Has an effect only together with tank, because no tank of either type is added without it.
  bool renamedLatch = false;  // the tank is a RenamedLatchTank
};

// Each case stages a fresh car, director and probe, optionally subscribes a wrong exit to the
// replay-ended event, runs one gate and then tears all of it down. The event outlives the cases,
// so a handler left on it would spoil the next one.
class ReplayProbeRestoreGatesTest : public replay_probe_test::ReplayProbeTest {
 protected:
  // Covers a test that a failed ASSERT ended before TearDownCase ran. The event is static, so
  // without this the wrong exit would still be subscribed in the following tests.
  ~ReplayProbeRestoreGatesTest() override { VEXA_Events::OnVEXAReplayEnded.Clear(); }
  // A car of `parts` with wheels that can come off, a director that has
  // recorded 2 s, and a probe staged on them.
  VEXA_ReplayProbe* Staged(CarParts parts, VEXA_CarController*& vehicle) {
    vehicle_test::TestVehicleOptions options;
    options.lamps = parts.lamps;
    // A template per car, as a registered template is built once.
    const std::string name = "RestoreGatesCar" + std::to_string(++templates_);
    // The callback shapes the template, not the spawned car, and takes its own copy of parts so
    // that it does not depend on the caller's variable.
    vehicle_test::RegisterTestVehicle(name, options, [parts](GameObject& root) {
      if (auto* damage = root.GetComponentInChildren<QuorvaneGames::VEXA_Damage>(true))
        damage->wheelDamageMode = QuorvaneGames::VEXA_Damage::WheelDamageMode::Mechanical;
      // The template comes with nitrous but without a fuel tank, so one is removed when unwanted
      // and the other is added when wanted.
      if (!parts.nos)
        if (auto* nos = root.GetComponentInChildren<VEXA_Nos>(true)) platform::DestroyImmediate(nos);
      if (parts.tank) {
        // The tank sits on a child object of its own; the tests find it with
        // GetComponentInChildren. Asking for VEXA_FuelTank also finds a RenamedLatchTank, since
        // that derives from it.
        GameObject* holder = GameObject::Create("FuelTank", &root.transform());
        if (parts.renamedLatch)
          holder->AddComponent<RenamedLatchTank>();
        else
          holder->AddComponent<VEXA_FuelTank>();
      }
    });
    vehicle = vehicle_test::SpawnTestVehicle(name, {0.0f, 0.6f, 0.0f});
    // The car becomes the player before the director starts recording, so the two recorded seconds
    // are of this car.
    QuorvaneGames::VEXA_SceneManager::Instance()->RegisterPlayer(vehicle);
    return ProbeOnRecordingDirector(vehicle);
  }
  // Incremented before use, so the cars of one test are named RestoreGatesCar1, RestoreGatesCar2
  // and so on, and two cases with different parts do not share a template.
  int templates_ = 0;
  // Leaves the scene empty for the next case of the same test. Handlers are dropped first, so that
  // nothing done while the objects go down can run a wrong exit.
  void TearDownCase(VEXA_ReplayProbe* probe, VEXA_CarController* vehicle) {
    VEXA_Events::OnVEXAReplayEnded.Clear();
    // Fetched before the probe is destroyed, because the probe is the way to reach the director.
    VEXA_ReplayDirector* d = probe->director.get();
    platform::DestroyImmediate(&probe->gameObject());
    platform::DestroyImmediate(&vehicle->gameObject());
    if (d != nullptr) platform::DestroyImmediate(&d->gameObject());
    // Lets the runtime settle the destruction before the next case registers a new player and
    // director.
    rt().Frame();
  }
};

// Three expectations are judged per surface, since no single one tells good from bad. A surface
// that tracks nothing passes the mouse check by doing nothing and is caught by the touch check.
// One that never asks after its pointers passes both and is caught by the recovery check alone.
TEST_F(ReplayProbeRestoreGatesTest, PinchGatesCatchEachWrongSurfaceAndDestroyTheirOwn) {
  struct Case {
    const char* what;
    PinchKind kind;
    // When false the gates run on the product's own surface, and kind has no influence.
    bool standIn;
    bool mouseIgnored, touchTracked, recovers;
    const char* mouseDetail;
  };
  // In the last case two pointers hold the slots and their releases are lost. Pointer 2 then finds
  // both taken and is ignored, so no slot holds 2 and recovery fails. MouseTakesSlot fails it for
  // the same reason.
  const Case cases[] = {
      {"the product's surface", PinchKind::NeverAsks, false, true, true, true,
       "after left+right mouse down: hasB=False pinchDistance=-1 (expected no pinch armed)"},
      {"mouse buttons take pinch slots", PinchKind::MouseTakesSlot, true, false, true, false,
       "after left+right mouse down: hasB=True pinchDistance=200 (expected no pinch armed)"},
      {"no pointer tracked at all", PinchKind::TracksNothing, true, true, false, false,
       "after left+right mouse down: hasB=False pinchDistance=-1 (expected no pinch armed)"},
      {"tracked pointers never asked after", PinchKind::NeverAsks, true, true, true, false,
       "after left+right mouse down: hasB=False pinchDistance=-1 (expected no pinch armed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PinchStandIn::kind = c.kind;
    VEXA_ReplayProbe* probe = AddProbe();
    if (c.standIn) {
      // Zero frames means the gate ran to its end without waiting for one.
      ASSERT_EQ(FramesUntilDone(*probe, probe->RunDragSurfacePinchGateOf<PinchStandIn>()), 0);
      ASSERT_EQ(FramesUntilDone(*probe, probe->RunDragSurfacePinchRecoveryGateOf<PinchStandIn>()), 0);
    } else {
      ASSERT_EQ(FramesUntilDone(*probe, probe->RunDragSurfacePinchGate()), 0);
      ASSERT_EQ(FramesUntilDone(*probe, probe->RunDragSurfacePinchRecoveryGate()), 0);
    }
    // The surfaces are looked up by name further down, so a destruction put off to the end of the
    // frame must have happened by then.
    rt().Frame();
    // The pinch gate gives the first two results and the recovery gate the third. This is an
    // ASSERT because the lines below index into the list.
    ASSERT_EQ(probe->results.size(), 3u);
    EXPECT_EQ(probe->results[0].name, "replay-drag-pinch-mouse-ignored");
    EXPECT_EQ(probe->results[0].pass, c.mouseIgnored);
    EXPECT_EQ(probe->results[0].detail, c.mouseDetail);
    EXPECT_EQ(probe->results[1].name, "replay-drag-pinch-touch-tracked");
    EXPECT_EQ(probe->results[1].pass, c.touchTracked) << probe->results[1].detail;
    EXPECT_EQ(probe->results[2].name, "replay-drag-pinch-recovers-lost-release");
    EXPECT_EQ(probe->results[2].pass, c.recovers) << probe->results[2].detail;
    // The start of the detail depends on the surface, so just the common tail is compared.
    EXPECT_NE(probe->results[2].detail.find(" (want a slot holding 2) eventSystem=False"), std::string::npos)
        << probe->results[2].detail;
    EXPECT_EQ(GameObject::Find(VEXA_ReplayProbe::DragSurfaceName), nullptr);
    EXPECT_EQ(GameObject::Find(VEXA_ReplayProbe::DragSurfaceRecoveryName), nullptr);
    platform::DestroyImmediate(&probe->gameObject());
  }
}

// A throwing section must cost no more than its own results: it is reported as one failed entry,
// its surface is cleaned up and the next section still runs.
TEST_F(ReplayProbeRestoreGatesTest, ARenamedSlotFieldThrowsTheSectionDestroysTheSurfaceAndTheRunGoesOn) {
  Player();
  VEXA_ReplayProbe* probe = AddProbe();
  probe->StartRun("RunAll",
                  {{"RunDragSurfacePinchGate",
                    [](VEXA_ReplayProbe& p) { return p.RunDragSurfacePinchGateOf<RenamedSlotStandIn>(); }},
                   {"RunSnapshotBaseBoundGate", [](VEXA_ReplayProbe& p) { return p.RunSnapshotBaseBoundGate(); }}},
                  0.0f);
  // The limit turns a run that hangs into a failed assertion instead of an endless loop.
  for (int frame = 0; frame < 100 && !probe->Finished(); ++frame) rt().Frame();
  ASSERT_TRUE(probe->Finished());
  rt().Frame();
  // One entry for the throw and one for the next section. The pinch gate adds none of its usual
  // results, because the missing field stops it before it judges anything.
  ASSERT_EQ(probe->results.size(), 2u);
  EXPECT_EQ(probe->results[0].name, "section-threw");
  EXPECT_FALSE(probe->results[0].pass);
  // rfind with position 0 matches at the very start or not at all, so this checks a prefix.
  EXPECT_EQ(probe->results[0].detail.rfind("RunDragSurfacePinchGate threw ", 0), 0u) << probe->results[0].detail;
  // The message must name the field that was looked up, so that a rename can be traced from the
  // report.
  EXPECT_NE(probe->results[0].detail.find("'hasB'"), std::string::npos) << probe->results[0].detail;
  EXPECT_EQ(probe->results[1].name, "replay-snapshot-base-no-cross-slot-trim");
  EXPECT_EQ(GameObject::Find(VEXA_ReplayProbe::DragSurfaceName), nullptr);
}

// Bounds of a base snapshot that are wrong in one way each.
bool SnapshotBaseOnWindowStart(bool exists, std::int64_t created, std::int64_t slotFirst, std::int64_t windowStart,
                               std::int64_t) {
  // Wrong because the window start is used as a floor. A snapshot created at 105 with a window
  // starting at 111 is rejected, although the oldest stored frame is 1 and it could still be
  // rebuilt from. The last argument, the oldest stored frame, is ignored.
  return exists && created >= slotFirst && created >= windowStart;
}
// Accepts even a snapshot that does not exist, so it fails both the expired and the evicted check
// while passing the first.
bool SnapshotBaseUnbounded(bool, std::int64_t, std::int64_t, std::int64_t, std::int64_t) { return true; }

TEST_F(ReplayProbeRestoreGatesTest, TheSnapshotBaseBoundFailsOnAWindowFloorOrNoBound) {
  struct Case {
    const char* what;
    // The bound is passed in as a function pointer, which lets the same judgement run on the
    // playback's own test and on the wrong ones.
    VEXA_ReplayProbe::SnapshotBaseTest usable;
    bool pass;
    const char* detail;
  };
  const Case cases[] = {
      {"the playback's test", &QuorvaneGames::VEXA_ReplayPlayback::SnapshotUsableAsBase, true,
       "reconstructible-pre-window(created=105,window=111,oldest=1)=True (want True) | "
       "expired-impact(created=50,oldest=90)=False (want False) | evicted(exists=false)=False (want False)"},
      {"floored on the window start", &SnapshotBaseOnWindowStart, false,
       "reconstructible-pre-window(created=105,window=111,oldest=1)=False (want True) | "
       "expired-impact(created=50,oldest=90)=False (want False) | evicted(exists=false)=False (want False)"},
      {"no bound", &SnapshotBaseUnbounded, false,
       "reconstructible-pre-window(created=105,window=111,oldest=1)=True (want True) | "
       "expired-impact(created=50,oldest=90)=True (want False) | evicted(exists=false)=True (want False)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEXA_ReplayProbe* probe = AddProbe();
    probe->JudgeSnapshotBase(c.usable);
    ASSERT_EQ(probe->results.size(), 1u);
    EXPECT_EQ(probe->results[0].name, "replay-snapshot-base-no-cross-slot-trim");
    EXPECT_EQ(probe->results[0].pass, c.pass);
    // Compared in full, so that all three verdicts are pinned and not just the overall result.
    EXPECT_EQ(probe->results[0].detail, c.detail);
  }
  // A snapshot made exactly at the oldest stored frame serves; one frame older does not.
  EXPECT_TRUE(QuorvaneGames::VEXA_ReplayPlayback::SnapshotUsableAsBase(true, 90, 0, 100, 90));
  // The window starts at 100 in both calls. That frame 90 is accepted shows the limit to be the
  // oldest stored frame and not the window.
  EXPECT_FALSE(QuorvaneGames::VEXA_ReplayPlayback::SnapshotUsableAsBase(true, 89, 0, 100, 90));
}

// The gate changes lamps, fuel and nitrous, replays, and compares the world after the exit with
// the one before. The cases cover a correct exit, an exit that loses one lamp switch and a car
// with nothing to compare.
TEST_F(ReplayProbeRestoreGatesTest, TheWorldStateGateFailsOnReplayedIndicatorsAndPutsLampsFuelAndNitrousBack) {
  struct Case {
    const char* what;
    CarParts parts;
    void (*wrongExit)();
    // pass and provoked are separate because a car without these modules passes while proving
    // nothing; provoked=false marks that.
    bool pass, provoked;
    const char* detailHas;
  };
  // In the second case low=True next to indL=False shows that one switch is wrong and the rest
  // came back, which is all the handler touches.
  const Case cases[] = {
      {"the replay system as it is", {}, nullptr, true, true, " perturbedDuringReplay=True"},
      {"indicators left at the replayed setting", {}, &WrongExitIndicatorsStayReplayed, false, true,
       " lights low=True high=False indL=False indR=False indAll=False"},
      {"no lamps, tank or nitrous", {.lamps = false, .tank = false, .nos = false}, nullptr, true, false,
       "NOT PROVOKED (replay moved no lights/fuel/NOS in this window): result=Started lights absent | fuel absent | "
       "nos absent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEXA_CarController* vehicle = nullptr;
    VEXA_ReplayProbe* probe = Staged(c.parts, vehicle);
    auto* lights = vehicle->Lights().get();
    auto* tank = vehicle->GetComponentInChildren<VEXA_FuelTank>(true);
    auto* nos = vehicle->GetComponentInChildren<VEXA_Nos>(true);
    // Confirms that the lamps option reached the spawned car; otherwise the absent case would be
    // testing a car with lamps.
    ASSERT_EQ(lights != nullptr, c.parts.lamps);
    if (lights != nullptr) lights->indicatorsRight = true;  // a switch the gate turns off
    if (nos != nullptr) nos->timer = 1.0f;
    // Subscribed before the gate runs, so that it acts between the end of the replay and the
    // gate's reading of the world.
    if (c.wrongExit != nullptr) VEXA_Events::OnVEXAReplayEnded.Subscribe(c.wrongExit);
    // A result of -1 means the gate did not finish; any other count is accepted.
    ASSERT_NE(FramesUntilDone(*probe, probe->RunRestoreFidelityGate()), -1);
    ASSERT_EQ(probe->results.size(), 1u);
    const auto& r = probe->results[0];
    EXPECT_EQ(r.name, "replay-restore-world-state");
    EXPECT_EQ(r.pass, c.pass) << r.detail;
    EXPECT_EQ(r.provoked, c.provoked) << r.detail;
    EXPECT_NE(r.detail.find(c.detailHas), std::string::npos) << r.detail;
    // Expected in all cases, as the gate reports the repair state whatever modules the car has.
    EXPECT_NE(r.detail.find(" | repaired before=True after=True repairWait="), std::string::npos) << r.detail;
    // What the gate set to provoke the replay is back as it was.
    if (lights != nullptr) {
      // The first two were off before the gate and the third was set above, so both directions of
      // the change are covered: switched on and given back off, switched off and given back on.
      EXPECT_FALSE(lights->lowBeamHeadlights);
      EXPECT_FALSE(lights->indicatorsLeft);
      EXPECT_TRUE(lights->indicatorsRight);
    }
    if (tank != nullptr) {
      EXPECT_NEAR(tank->fuelTankCapacity, probe->fidelitySavedFuel, 1e-3f);
    }
    if (nos != nullptr) {
      EXPECT_NEAR(nos->timer, probe->fidelitySavedNosTimer, 0.02f);  // one frame's refill at most
    }
    // These double as the record of what is still owed. Once cleared, a later restore does not
    // write the saved values a second time.
    EXPECT_FALSE(probe->fidelityLights || probe->fidelityTank || probe->fidelityNos);
    TearDownCase(probe, vehicle);
  }
}

// The gate's normal end is not reached here, so the lamps can come back only through the probe's
// cleanup on being disabled.
TEST_F(ReplayProbeRestoreGatesTest, CuttingTheWorldStateGateShortGivesTheLampsBack) {
  VEXA_CarController* vehicle = nullptr;
  VEXA_ReplayProbe* probe = Staged({}, vehicle);
  auto* lights = vehicle->Lights().get();
  // Started on the probe itself rather than stepped by FramesUntilDone, so that disabling the
  // probe interrupts it.
  probe->StartCoroutine(probe->RunRestoreFidelityGate());
  rt().RunFor(1.7);  // past the perturbation, inside the replay
  // These two assertions establish that the gate really is in the middle of its work; without them
  // the checks below could pass on a gate that had not begun.
  ASSERT_TRUE(VEXA_ReplayDirector::IsActive());
  ASSERT_TRUE(probe->fidelityLights);
  probe->SetEnabled(false);
  rt().Frame();
  EXPECT_FALSE(lights->lowBeamHeadlights);
  EXPECT_FALSE(lights->indicatorsLeft);
  EXPECT_FALSE(probe->fidelityLights);
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
}

TEST_F(ReplayProbeRestoreGatesTest, TheDetachedWheelGateFailsWhenTheExitPutsTheWheelBackAndRepairsAfterwards) {
  // The cast gives nullptr the function pointer type. Without it the two entries of the braced
  // list differ in type and the loop does not compile.
  for (void (*wrongExit)() : {static_cast<void (*)()>(nullptr), &WrongExitWheelBackOn}) {
    SCOPED_TRACE(wrongExit == nullptr ? "the replay system as it is" : "the exit puts the wheel back on");
    VEXA_CarController* vehicle = nullptr;
    VEXA_ReplayProbe* probe = Staged({}, vehicle);
    if (wrongExit != nullptr) VEXA_Events::OnVEXAReplayEnded.Subscribe(wrongExit);
    ASSERT_NE(FramesUntilDone(*probe, probe->RunRestoreDetachedWheelGate()), -1);
    rt().Frame();
    ASSERT_EQ(probe->results.size(), 1u);
    const auto& r = probe->results[0];
    EXPECT_EQ(r.name, "replay-restore-detached-wheel");
    EXPECT_EQ(r.pass, wrongExit == nullptr) << r.detail;
    // The wheel must be off before the replay in both rounds; the wrong exit changes the second
    // reading alone.
    EXPECT_EQ(r.detail, std::string("result=Started wheel 'Wheel_FL' detachedBeforeReplay=True detachedAfterReplay=") +
                            (wrongExit == nullptr ? "True" : "False"));
    const auto& wheel = vehicle->AllWheelColliders().front();
    // Checked in the failing round as well, since the gate has to repair the car whatever its
    // verdict.
    EXPECT_TRUE(wheel->IsLive());
    EXPECT_TRUE(QuorvaneGames::VEXA::IsRepaired(vehicle));
    // The list may still hold entries whose object is destroyed. Those test as false, so live
    // clones are counted instead of comparing the size with zero.
    std::size_t liveClones = 0;
    for (const auto& entry : wheel->detachedDebris) liveClones += entry ? 1 : 0;
    EXPECT_EQ(liveClones, 0u);
    TearDownCase(probe, vehicle);
  }
}

// After the exit the gate drains the tank for real and counts fuel-empty events. A latch properly
// cleared gives one event, a latch left set gives none.
TEST_F(ReplayProbeRestoreGatesTest, TheLatchGateCatchesALatchLeftSetAndARenamedLatchAndGivesTheEngineFlagBack) {
  struct Case {
    const char* what;
    CarParts parts;
    void (*wrongExit)();
    // Such a case needs a tank as well, because the set-up below uses it without a null check.
    bool engineStalls;  // the engine will not start within 2.5 s
    bool pass, provoked;
    const char* detailHas;
  };
  // A renamed latch must fail rather than count as absent, or a rename would quietly switch the
  // check off. A car with neither module passes unprovoked. With the stalled engine the gate
  // forces the running flag and still passes, and the detail says so.
  const Case cases[] = {
      {"the replay system as it is", {}, nullptr, false, true, true,
       "fuel latchAfterExit=False flippedNaturallyDuringReplay=False liveRefireEvents=1 (drained in "},
      {"the fuel latch left set", {}, &WrongExitFuelLatchStays, false, false, true,
       "fuel latchAfterExit=True flippedNaturallyDuringReplay=False liveRefireEvents=0"},
      {"the nitrous latch left set", {.tank = false}, &WrongExitNosLatchStays, false, false, true,
       "fuel absent | nos latchAfterExit=True"},
      {"a tank whose latch is renamed", {.renamedLatch = true}, nullptr, false, false, true,
       "latch fields not found by reflection (renamed?)"},
      {"neither tank nor nitrous", {.tank = false, .nos = false}, nullptr, false, true, false,
       "vehicle has neither VEXA_FuelTank nor VEXA_Nos"},
      {"an engine that will not start", {}, nullptr, true, true, true,
       " engineRunning=False engineFlagForced=True)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEXA_CarController* vehicle = nullptr;
    VEXA_ReplayProbe* probe = Staged(c.parts, vehicle);
    QuorvaneGames::VEXA_Engine* engine = vehicle->Engine().get();
    auto* tank = vehicle->GetComponentInChildren<VEXA_FuelTank>(true);
    if (c.engineStalls) {
      engine->StopEngine();
      // Set after StopEngine, so that the engine looks busy starting and does not begin another
      // start.
      engine->engineStarting = true;  // a start that never completes
      tank->stopEngine = false;       // so only the gate can clear the flag it forced
    }
    if (c.wrongExit != nullptr) VEXA_Events::OnVEXAReplayEnded.Subscribe(c.wrongExit);
    // Taken as a count to compare with afterwards, so other subscribers to the event do not
    // matter.
    const int before = VEXA_Events::OnVEXAFuelEmpty.Count();
    // The gate looks its latches up on the types it is given, so the renamed tank has to be named
    // as the template argument; finding it as a VEXA_FuelTank would use the ordinary list.
    platform::Coroutine gate = c.parts.renamedLatch
                                   ? probe->RunRestoreEmptyLatchesGateOf<RenamedLatchTank, VEXA_Nos>()
                                   : probe->RunRestoreEmptyLatchesGate();
    ASSERT_NE(FramesUntilDone(*probe, std::move(gate)), -1);
    ASSERT_EQ(probe->results.size(), 1u);
    const auto& r = probe->results[0];
    EXPECT_EQ(r.name, "replay-restore-empty-latches");
    EXPECT_EQ(r.pass, c.pass) << r.detail;
    EXPECT_EQ(r.provoked, c.provoked) << r.detail;
    EXPECT_NE(r.detail.find(c.detailHas), std::string::npos) << r.detail;
    // The handler is gone, the tank full, a forced flag off again.
    EXPECT_EQ(VEXA_Events::OnVEXAFuelEmpty.Count(), before);
    if (tank != nullptr && !c.parts.renamedLatch) {
      EXPECT_FLOAT_EQ(tank->fuelTankCapacity, tank->fuelTankCapacityDefault);
    }
    // The flag must be off again although the gate itself passed, since the engine was not running
    // when the gate began.
    if (c.engineStalls) {
      EXPECT_FALSE(engine->engineRunning);
    }
    EXPECT_FALSE(probe->latchForcedEngine || probe->latchDrainedTank || probe->latchHandlerSubscribed);
    TearDownCase(probe, vehicle);
  }
}

// Uses a fully equipped car, so that the latch gate has both a tank and nitrous to work on.
TEST_F(ReplayProbeRestoreGatesTest, RunCodexRound3OnlyReportsExactlyItsThreeGates) {
  VEXA_CarController* vehicle = nullptr;
  VEXA_ReplayProbe* probe = Staged({}, vehicle);
  probe->RunCodexRound3Only();
  for (int frame = 0; frame < 20000 && !probe->Finished(); ++frame) rt().Frame();
  ASSERT_TRUE(probe->Finished());
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  // Read from the written report rather than from the probe's results, so the output file is
  // covered too.
  const nlohmann::ordered_json report = ReadJson(reports[0]);
  EXPECT_TRUE(report["allPass"].get<bool>()) << report.dump(1);
  std::vector<std::string> names;
  for (const auto& check : report["checks"]) names.push_back(check["name"].get<std::string>());
  // Comparing whole vectors fixes the order and the number of checks as well as their names.
  EXPECT_EQ(names, (std::vector<std::string>{"replay-drag-pinch-recovers-lost-release", "replay-wheel-debris-pruned",
                                             "replay-restore-empty-latches"}));
}

}  // namespace
}  // namespace restore_gates_test
