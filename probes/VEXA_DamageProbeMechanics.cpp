// The damage probe's mechanics section: a flat tire's brake drag at rest,
// the engine's torque loss, a bent wheel's toe error, slow leak and leak
// latch, the fire cycle (ignition, engine stop, refused starts, going out,
// burning on after a manual stop) and the repair that clears it all. It
// writes the damage module's zone health and stored wheel positions directly
// and gives back what it changed on the mechanics module itself.

#include <cmath>
#include <string>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_DamageProbe.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// This is twice kMechRestBrakeLimit, so a drag that reached the resting wheel unfaded would read
// 50 against a bar of 25 and fail the check.
constexpr float kMechForcedBrakeDrag = 50.0f;      // N·m forced on a flat tire at rest
constexpr float kMechRestSpeed = 5.0f;             // km/h below which the car counts as at rest
constexpr float kMechRestBrakeLimit = 25.0f;       // N·m a flat tire may show at rest
constexpr float kMechEngineZoneHurt = 10.0f;       // engine-zone health of the torque check, 0..100
// The same bar ends the wait and decides the verdict: the poll goes on while the factor is at or
// above 0.6, and the check needs it strictly below.
constexpr float kMechTorqueBar = 0.6f;             // torque factor the hurt engine must fall below
constexpr float kMechSteerBiasBar = 0.5f;          // degrees of toe error a bent wheel must pass
// Both timers fit well inside the 4 s bound of the polls that wait for them, so a poll that runs
// out means the event did not come rather than that it was late.
constexpr float kMechFireIgnitionDelay = 0.5f;     // s, the fire timers while the section runs
constexpr float kMechFireDeathTime = 1.0f;         // s
constexpr float kMechStartWait = 1.2f;             // s of game time after a start request

// Stops linear and angular motion but leaves the pose alone. A missing vehicle or rigidbody is
// passed over, so callers need no check of their own.
void MechStill(VEXA_CarController* vehicle) {
  platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  if (body == nullptr) return;
  body->SetVelocity(platform::Vector3::zero());
  body->SetAngularVelocity(platform::Vector3::zero());
}

// Detail text for the start checks. A missing engine reads as false in both fields.
std::string MechEngineState(const VEXA_Engine* engine) {
  return "running=" + platform::FormatBool(engine != nullptr && engine->engineRunning) +
         " starting=" + platform::FormatBool(engine != nullptr && engine->engineStarting);
}

// Writes zone health straight into the damage module, so no impact is needed. The enum value
// serves as the index and is checked at both ends; outside the list nothing is written. A true
// markRepaired sets the repaired flag to false, while false leaves the flag as it stands.
void MechSetEngineZone(VEXA_Damage* damage, const VEXA_DamageMechanics* mech, float health, bool markRepaired) {
  if (damage == nullptr || mech == nullptr) return;
  const int index = static_cast<int>(mech->engineZone);
  if (index >= 0 && static_cast<std::size_t>(index) < damage->zoneHealth.size())
    damage->zoneHealth[static_cast<std::size_t>(index)] = health;
  if (markRepaired) damage->repaired = false;
}

}  // namespace

// Waits while the predicate holds. It ends when the predicate turns false, when game time reaches
// the bound, or when unscaled time reaches its cap, which keeps a paused game from holding the
// probe forever. The predicate is taken by value so that it lives in the coroutine frame across
// the waits, while elapsed is a reference and must outlive them.
platform::Coroutine VEXA_DamageProbe::PollGameTime(std::function<bool()> holds, float bound, float& elapsed) {
  // Resetting here lets one variable serve many polls. A predicate that is false from the start
  // returns with 0 and without giving up a frame.
  elapsed = 0.0f;
  float unscaled = 0.0f;
  while (holds()) {
    elapsed += platform::Time::deltaTime();
    unscaled += platform::Time::unscaledDeltaTime();
    co_await platform::NextFrame{};
    // The bound is tested after the frame, so a predicate that holds gets at least one frame. With
    // a bound of 2.0 and frames of 0.5 s, four frames pass.
    if (elapsed >= bound || unscaled >= UnscaledCap(bound)) break;
  }
}

// Waits for a number of fixed steps. With time running it waits for the fixed update itself; at
// time scale 0 that could wait without end, so it watches the fixed clock frame by frame under a
// cap. The choice is made afresh for each step, as the time scale may change in between, and the
// cap applies per step, not to the whole wait.
platform::Coroutine VEXA_DamageProbe::WaitPhysicsSteps(int steps) {
  for (int i = 0; i < steps; ++i) {
    if (platform::Time::timeScale() > 0.0f) {
      co_await platform::WaitForFixedUpdate{};
      continue;
    }
    // The clock is compared only with its own earlier reading, so an exact comparison of doubles
    // is enough to notice a step.
    const double stepBefore = platform::Time::fixedTimeAsDouble();
    float unscaled = 0.0f;
    while (platform::Time::fixedTimeAsDouble() == stepBefore && unscaled < UnscaledCap(0.0f)) {
      co_await platform::NextFrame{};
      unscaled += platform::Time::unscaledDeltaTime();
    }
  }
}

// The steps build on each other and share one wheel, one engine and one mechanics module. Pointers
// are fetched again after each wait, because objects may be gone by the time the coroutine
// resumes.
platform::Coroutine VEXA_DamageProbe::MechanicsSection() {
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr || CarDamage() == nullptr) co_return;
  const auto& wheels = vehicle->AllWheelColliders();
  // The first wheel is the test wheel throughout. Step 4 bends index 0 of the stored wheel data,
  // so both lists must keep the same order. With no wheels the reference stays empty and the
  // checks that need a wheel fail instead of reading through null.
  const platform::Ref<VEXA_WheelCollider> wheel =
      wheels.empty() ? platform::Ref<VEXA_WheelCollider>() : wheels.front();
  // Looks the engine up through the car at each call, so no engine pointer has to be carried over
  // a wait.
  const auto engine = [this]() -> VEXA_Engine* {
    VEXA_CarController* c = car.get();
    return c != nullptr ? c->Engine().get() : nullptr;
  };
  const auto still = [this] { MechStill(car.get()); };

  // 1. The module under test; one is added when the vehicle has none.
  platform::Ref<VEXA_DamageMechanics> mech = vehicle->GetComponentInChildren<VEXA_DamageMechanics>(true);
  const bool addedMech = !mech;
  if (addedMech) {
    mech = vehicle->gameObject().AddComponent<VEXA_DamageMechanics>();
    // Kept in a member as well as in the local, so the added module can still be found from
    // outside this coroutine.
    addedMechComponent = mech;
    co_await WaitFrames(2);
  }
  if (!mech) co_return;

  // 2. A flat tire at rest: its drag fades with speed, so it barely brakes.
  if (VEXA_WheelCollider* w = wheel.get()) w->Inflate();
  still();
  if (VEXA_WheelCollider* w = wheel.get()) w->Deflate();
  // These two values are saved in locals and given back right after the check, before the next
  // step starts.
  const bool savedStaged = mech->stagedDeflation;
  const float savedDrag = mech->deflatedBrakeDrag;
  mech->stagedDeflation = true;
  mech->deflatedBrakeDrag = kMechForcedBrakeDrag;
  // The car is stopped again before each of the three physics steps, since any speed it picked up
  // would change the drag being measured.
  for (int i = 0; i < 3; ++i) {
    still();
    co_await WaitPhysicsSteps(1);
  }
  {
    const VEXA_WheelCollider* w = wheel.get();
    const VEXA_CarController* c = car.get();
    const float speed = c != nullptr ? c->absoluteSpeed() : 0.0f;
    const float torque = w != nullptr ? w->AppliedBrakeTorque() : 0.0f;
    // A low torque alone would prove little: the wheel must exist and really be flat, and the car
    // must be at rest, or the reading would come from a different case.
    Check("mech-deflation-no-standstill-brake",
          w != nullptr && w->deflated && speed < kMechRestSpeed && torque < kMechRestBrakeLimit,
          "absSpeed=" + platform::Format(speed, "F2") + " deflatedWheelBrakeNm=" + platform::Format(torque, "F1") +
              " (forcedDrag=50, gated->~0 at rest)");
  }
  if (VEXA_DamageMechanics* m = mech.get()) {
    m->stagedDeflation = savedStaged;
    m->deflatedBrakeDrag = savedDrag;
  }
  if (VEXA_WheelCollider* w = wheel.get()) w->Inflate();
  still();
  co_await WaitFrames(3);

  // 3. Torque loss from a hurt engine zone.
  MechSetEngineZone(CarDamage(), mech.get(), kMechEngineZoneHurt, true);
  float elapsed = 0.0f;
  // A missing engine ends the wait at once, and the verdict below then fails with "no engine".
  co_await PollGameTime(
      [&] {
        const VEXA_Engine* e = engine();
        return e != nullptr && e->damageTorqueMultiplier >= kMechTorqueBar;
      },
      2.0f, elapsed);
  {
    const VEXA_Engine* e = engine();
    Check("mech-torque-drops", e != nullptr && e->damageTorqueMultiplier < kMechTorqueBar,
          (e != nullptr ? "mult=" + platform::Format(e->damageTorqueMultiplier, "F2") : std::string("no engine")) +
              " afterSeconds=" + platform::Format(elapsed, "F1"));
  }

  // 4. A wheel bent by the full deformation limit: toe error, then a leak
  // that the latch does not repeat after a hand inflation.
  if (VEXA_Damage* damage = CarDamage(); damage != nullptr && !damage->damagedWheelData.empty() &&
                                         !damage->originalWheelData.empty())
    damage->damagedWheelData[0].wheelPosition = damage->originalWheelData[0].wheelPosition;
  // The stored position was just set back to the original, so the wheel starts unbent. The second
  // inflation undoes any deflation that happened during the two physics steps.
  if (VEXA_WheelCollider* w = wheel.get()) w->Inflate();
  co_await WaitPhysicsSteps(2);
  if (VEXA_WheelCollider* w = wheel.get()) w->Inflate();
  const VEXA_WheelCollider* bentWheel = wheel.get();
  // Read before the wheel is bent. A tire that is already flat here could not show that the bend
  // caused the leak.
  const bool preDeflated = bentWheel != nullptr && bentWheel->deflated;
  // Only x is offset. With a maximumDamage of 0.5 the stored position lies 0.5 to the side of the
  // original one.
  if (VEXA_Damage* damage = CarDamage(); damage != nullptr && !damage->damagedWheelData.empty() &&
                                         !damage->originalWheelData.empty())
    damage->damagedWheelData[0].wheelPosition =
        damage->originalWheelData[0].wheelPosition + platform::Vector3(damage->maximumDamage, 0.0f, 0.0f);
  // The bias may have either sign, so its size is compared. A missing wheel ends the wait and then
  // counts as a bias of 0, which fails.
  co_await PollGameTime(
      [&] {
        const VEXA_WheelCollider* w = wheel.get();
        return w == nullptr || std::fabs(w->damageSteerBias) <= kMechSteerBiasBar;
      },
      2.0f, elapsed);
  {
    const VEXA_WheelCollider* w = wheel.get();
    const float bias = w != nullptr ? w->damageSteerBias : 0.0f;
    Check("mech-steer-bias", std::fabs(bias) > kMechSteerBiasBar,
          "bias=" + platform::Format(bias, "F2") + " afterSeconds=" + platform::Format(elapsed, "F1"));
  }
  co_await PollGameTime(
      [&] {
        const VEXA_WheelCollider* w = wheel.get();
        return w == nullptr || !w->deflated;
      },
      4.0f, elapsed);
  RecordLeakCheck(preDeflated, wheel.get(), elapsed);
  // The stored position is still bent here. The four physics steps give the leak its chance to
  // strike again, which it must not do. Offset and threshold go into the detail text but do not
  // decide the verdict.
  if (VEXA_WheelCollider* w = wheel.get()) w->Inflate();
  co_await WaitPhysicsSteps(4);
  {
    const VEXA_WheelCollider* w = wheel.get();
    const VEXA_Damage* damage = CarDamage();
    const bool deflated = w != nullptr && w->deflated;
    Check("mech-inflate-sticks-while-bent", w != nullptr && !deflated,
          "deflated=" + platform::FormatBool(deflated) + " offset=" +
              platform::Format(damage != nullptr ? damage->GetWheelDamageOffset(0) : 0.0f, "F2") +
              " leakThreshold=" + platform::Format(mech ? mech->leakThreshold : 0.0f, "F2"));
  }

  // 5. The fire, on short timers that RestoreAll also gives back.
  if (VEXA_DamageMechanics* m = mech.get()) {
    // The old values are stored before the flag is raised, and the flag is raised before the
    // timers change. Whoever sees the flag set therefore finds valid values to give back.
    mechUnderTest = m;
    savedFireIgnitionDelay = m->fireIgnitionDelay;
    savedFireDeathTime = m->fireToEngineDeathTime;
    mechTimersMutated = true;
    m->fireIgnitionDelay = kMechFireIgnitionDelay;
    m->fireToEngineDeathTime = kMechFireDeathTime;
  }
  const auto onFire = [&] {
    const VEXA_DamageMechanics* m = mech.get();
    return m != nullptr && m->IsOnFire();
  };
  // A missing engine counts as not running, so the checks that want a stopped engine pass on a
  // vehicle without one.
  const auto running = [&] {
    const VEXA_Engine* e = engine();
    return e != nullptr && e->engineRunning;
  };
  const auto fireAndEngine = [&] {
    const VEXA_Engine* e = engine();
    return "fire=" + platform::FormatBool(onFire()) +
           (e != nullptr ? " engineRunning=" + platform::FormatBool(e->engineRunning) : std::string(" no engine"));
  };

  MechSetEngineZone(CarDamage(), mech.get(), 0.0f, true);
  co_await PollGameTime([&] { return !onFire(); }, 4.0f, elapsed);
  Check("mech-fire-ignites", onFire(), "afterSeconds=" + platform::Format(elapsed, "F1"));
  co_await PollGameTime(running, 4.0f, elapsed);
  Check("mech-fire-kills-engine", !running(), "afterSeconds=" + platform::Format(elapsed, "F1"));

  // Tries three ways to start: the engine's own call, the controller's start and the controller's
  // direct switch. The engine pointer may be reused here because nothing waits between the calls;
  // after the wait it is looked up again.
  if (VEXA_Engine* e = engine()) {
    e->StartEngine();
    // This check also refuses a start in progress. The two after it look at engineRunning alone,
    // and a delayed start would show up after the 1.2 s wait that follows them.
    Check("mech-fire-blocks-ignition", !(e->engineRunning || e->engineStarting), MechEngineState(e));
    if (VEXA_CarController* c = car.get()) c->StartEngine();
    Check("mech-fire-blocks-immediate-start", !e->engineRunning, MechEngineState(e));
    if (VEXA_CarController* c = car.get()) c->SetEngine(true);
    Check("mech-fire-blocks-set-engine", !e->engineRunning, MechEngineState(e));
    // A predicate that is always true turns the poll into a plain wait in game time.
    co_await PollGameTime([] { return true; }, kMechStartWait, elapsed);
    Check("mech-fire-stays-stopped", !running(), MechEngineState(engine()));
  }

  // Restores the zone without touching the repaired flag, so it is health alone that must put the
  // fire out. The engine must then be running again, where there is one.
  MechSetEngineZone(CarDamage(), mech.get(), 100.0f, false);
  co_await PollGameTime(onFire, 4.0f, elapsed);
  Check("mech-fire-extinguishes-on-health-restore", !onFire() && (engine() == nullptr || running()),
        fireAndEngine() + " afterSeconds=" + platform::Format(elapsed, "F1"));

  MechSetEngineZone(CarDamage(), mech.get(), 0.0f, true);
  co_await PollGameTime([&] { return !onFire(); }, 4.0f, elapsed);
  if (engine() != nullptr)
    if (VEXA_CarController* c = car.get()) c->KillEngine();
  // One second longer than the death timer, here 1.0 + 1.0 = 2.0 s, so the fire has to outlast the
  // moment at which it would have stopped a running engine.
  const float burnSpan = (mech ? mech->fireToEngineDeathTime : kMechFireDeathTime) + 1.0f;
  co_await PollGameTime([] { return true; }, burnSpan, elapsed);
  if (engine() != nullptr)
    if (VEXA_CarController* c = car.get()) c->StartEngine();
  // Allows up to 3 s for a started engine to be stopped again. If the start was refused outright,
  // the poll ends at once with elapsed at 0.
  co_await PollGameTime(running, 3.0f, elapsed);
  Check("mech-fire-blocks-start-after-off-burn", onFire() && (engine() == nullptr || !running()),
        fireAndEngine() + " afterSeconds=" + platform::Format(elapsed, "F1"));

  // Gives the timers back only while the flag is still up, then clears both markers so that they
  // are not restored a second time.
  if (VEXA_DamageMechanics* m = mech.get(); m != nullptr && mechTimersMutated) {
    m->fireIgnitionDelay = savedFireIgnitionDelay;
    m->fireToEngineDeathTime = savedFireDeathTime;
  }
  mechUnderTest = nullptr;
  mechTimersMutated = false;

  // 6. The repair clears it all and leaves the engine off until asked.
  if (VEXA_Damage* damage = CarDamage()) damage->repairNow = true;
  co_await WaitForRepair(10);
  {
    const VEXA_Engine* e = engine();
    const VEXA_WheelCollider* w = wheel.get();
    // The torque factor may differ by rounding, but the steer bias in the check below must be
    // exactly 0, so the repair has to reset it and not merely shrink it.
    const bool engineClear = e == nullptr || (!e->engineRunning && platform::Mathf::Approximately(
                                                                         e->damageTorqueMultiplier, 1.0f));
    Check("mech-repair-restores", !onFire() && engineClear && (w == nullptr || w->damageSteerBias == 0.0f),
          fireAndEngine());
  }
  // Comes after the verdict above, which needs the engine to be off. A start that works now shows
  // that the earlier refusals did not leave a lasting block.
  if (VEXA_Engine* e = engine()) {
    e->StartEngine();
    co_await PollGameTime([] { return true; }, kMechStartWait, elapsed);
    Check("mech-repaired-engine-can-start", running(), MechEngineState(engine()));
  }

  // 7. A module the probe added goes again.
  if (addedMech) {
    if (VEXA_DamageMechanics* m = mech.get()) platform::Destroy(m);
    addedMechComponent = nullptr;
  }
}

// Passes only for a tire that was inflated before the bend and is flat now. A missing wheel counts
// as not flat and fails.
void VEXA_DamageProbe::RecordLeakCheck(bool preDeflated, const VEXA_WheelCollider* wheel, float elapsed) {
  const bool deflated = wheel != nullptr && wheel->deflated;
  Check("mech-leak-triggers", !preDeflated && deflated,
        "preDeflated=" + platform::FormatBool(preDeflated) + " afterSeconds=" + platform::Format(elapsed, "F1"));
}

}  // namespace QuorvaneGames
