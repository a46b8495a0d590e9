/*
 * Reads other types' fields through reflection handles and turns them into probe verdicts. The two
 * pinch gates run through without suspending: they feed pointer events to a fresh surface and read
 * its slots at once. The latch gate spans many frames: it starts a real replay, sets the latches
 * while it runs, reads them right after the stop and then drains the live tank. What it changes
 * for the drain is noted in probe members, so that GiveBackGateChanges can undo it if the
 * coroutine is cut short.
 */
#pragma once
// The replay probe gates that read other types' fields by name, written once
// over the types they read so the probe runs them on the product's drag
// surface, fuel tank and nitrous add-on and tests run them on stand-ins:
// - the drag surface's pinch slots: mouse buttons never take one, two touches
//   arm a pinch, and a third touch takes a slot whose pointer no longer
//   exists; each gate builds a bare surface, feeds it synthetic pointer
//   events and destroys it however it ends;
// - the one-shot tank-empty latches: given back by the end of a replay, so a
//   real depletion afterwards raises its event again.
// A field a surface does not declare makes the read throw (the run records
// the section as thrown); a latch a present module does not declare fails
// the check. Main thread only.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/reflection.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/ui/pointer_events.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayStartResult.h"

namespace QuorvaneGames {

namespace replay_probe_gates {

inline constexpr const char* kMouseIgnoredGate = "replay-drag-pinch-mouse-ignored";
inline constexpr const char* kMouseIgnoredWhatFails =
    "A mouse button (a pointer id below 0) occupies a pinch slot: pressing the left and right mouse buttons arms "
    "pinchDistance, and the drag handling then pinch-zooms and suppresses the normal look or orbit drag; "
    "OnPointerDown must ignore pointer ids below 0 for the pinch.";
inline constexpr const char* kTouchTrackedGate = "replay-drag-pinch-touch-tracked";
inline constexpr const char* kTouchTrackedWhatFails =
    "Two touches (pointer ids >= 0) no longer arm a pinch \u2014 the touch zoom is dead. Positive control for the "
    "mouse-ignore fix, so a fix that simply stopped tracking every pointer would fail here rather than pass "
    "silently.";
inline constexpr const char* kRecoveryGate = "replay-drag-pinch-recovers-lost-release";
inline constexpr const char* kRecoveryWhatFails =
    "With both pinch slots occupied by pointers whose release was lost, a new touch is ignored forever: "
    "OnPointerDown never checks whether the tracked pointers still exist (the event system's test whether a "
    "pointer id is over an interface object), so the surface stays dead for pinch until it is disabled.";
inline constexpr const char* kLatchGate = "replay-restore-empty-latches";
inline constexpr const char* kLatchWhatFails =
    "After a replay in which the fuel / NOS tank emptied, the one-shot empty latches stay TRUE: "
    "VEXA_ReplayWorldState restores fuelTankCapacity and the NOS reserve but not _fuelEmptyFired / _nosEmptyFired, "
    "so a genuine live depletion afterwards raises no OnVEXAFuelEmpty / OnVEXANosEmpty.";

// The declared field `name` of type M on `owner`; throws when `Owner`
// declares no such field of that type.
template <class M, class Owner>
M& DeclaredField(Owner& owner, std::string_view name) {
  // The lookup needs both the name and the type M to match, so a field that was renamed or changed
  // type ends the gate with the exception. The result refers into the owner; the gates copy the
  // value at once, because later pointer events change it.
  const auto handle = platform::FindFieldHandle<M, Owner>(name);
  if (!handle)
    throw std::runtime_error(std::string(Owner::StaticType().fullName) + " declares no field '" +
                             std::string(name) + "' of the type the probe reads");
  return handle->Get(owner);
}

// Builds a new event for each call and hands it straight to the surface's handler. The event
// system does not dispatch it, so no real input is needed and the ids are free to choose.
template <class Surface>
void PointerDown(Surface& surface, int pointerId, platform::Vector2 at) {
  platform::PointerEventData pointer = VEXA_ReplayProbe::MakePointer(platform::EventSystem::current(), pointerId, at);
  surface.OnPointerDown(pointer);
}

template <class Surface>
void PointerUp(Surface& surface, int pointerId, platform::Vector2 at) {
  platform::PointerEventData pointer = VEXA_ReplayProbe::MakePointer(platform::EventSystem::current(), pointerId, at);
  surface.OnPointerUp(pointer);
}

// Destroys the bare surface's object when the gate ends, also by an error.
inline auto DestroyWhenDone(platform::GameObject* host) {
  // Keeps a Ref instead of the raw pointer, so an object that has already been destroyed by the
  // time the gate ends is left alone.
  return [ref = platform::Ref<platform::GameObject>(host)] {
    if (platform::GameObject* go = ref.get()) platform::Destroy(go);
  };
}

}  // namespace replay_probe_gates

// Runs the mouse half first and the touch half second on the same surface. The touch half is the
// control: a surface that tracked no pointer at all would pass the first check but fail the
// second.
template <class Surface>
platform::Coroutine VEXA_ReplayProbe::RunDragSurfacePinchGateOf() {
  using namespace replay_probe_gates;
  platform::GameObject* host = platform::GameObject::Create(DragSurfaceName);
  // Armed before the component is added, so the host is destroyed even if AddComponent or one of
  // the field reads throws.
  const ProbeScopeExit destroy(this, DestroyWhenDone(host));
  Surface& surface = *host->AddComponent<Surface>();

  // Negative ids stand for mouse buttons. The two points are 200 apart on one horizontal line, so
  // if both presses took a slot the distance would be clearly above zero.
  PointerDown(surface, -1, {100.0f, 200.0f});
  PointerDown(surface, -2, {300.0f, 200.0f});
  const bool mouseB = DeclaredField<bool>(surface, "hasB");
  const float mouseDistance = DeclaredField<float>(surface, "pinchDistance");
  // The buttons are released only after the fields have been read, since a release could clear the
  // very state under test. Releasing them keeps the mouse presses out of the touch half.
  PointerUp(surface, -1, {});
  PointerUp(surface, -2, {});
  // Written as "not greater than zero", so zero, a negative marker and NaN all count as no pinch
  // armed.
  Check(kMouseIgnoredGate, !mouseB && !(mouseDistance > 0.0f),
        ProbeText("after left+right mouse down: hasB=", mouseB, " pinchDistance=", mouseDistance,
                  " (expected no pinch armed)"),
        kMouseIgnoredWhatFails);

  // The same two positions as for the mouse, so the pointer ids are the only difference between
  // the halves.
  PointerDown(surface, 0, {100.0f, 200.0f});
  PointerDown(surface, 1, {300.0f, 200.0f});
  const bool touchA = DeclaredField<bool>(surface, "hasA");
  const bool touchB = DeclaredField<bool>(surface, "hasB");
  const float touchDistance = DeclaredField<float>(surface, "pinchDistance");
  Check(kTouchTrackedGate, touchA && touchB && touchDistance > 0.0f,
        ProbeText("after two-finger down (ids 0,1): hasA=", touchA, " hasB=", touchB,
                  " pinchDistance=", touchDistance, " (expected a pinch armed)"),
        kTouchTrackedWhatFails);
  co_return;  // the two touches stay unreleased; the surface goes with its object
}

// Fills both slots with touches 0 and 1 and sends no release, which is how a lost release looks to
// the surface. The ids are synthetic, so no real finger stands behind them when touch 2 arrives.
template <class Surface>
platform::Coroutine VEXA_ReplayProbe::RunDragSurfacePinchRecoveryGateOf() {
  using namespace replay_probe_gates;
  platform::GameObject* host = platform::GameObject::Create(DragSurfaceRecoveryName);
  const ProbeScopeExit destroy(this, DestroyWhenDone(host));
  Surface& surface = *host->AddComponent<Surface>();

  PointerDown(surface, 0, {100.0f, 200.0f});
  PointerDown(surface, 1, {300.0f, 200.0f});
  // Both slots must be full before the third touch. Otherwise touch 2 could simply take a free
  // slot, and the gate would pass without any recovery.
  const bool armed = DeclaredField<bool>(surface, "hasA") && DeclaredField<bool>(surface, "hasB");
  PointerDown(surface, 2, {200.0f, 400.0f});
  const bool hasA = DeclaredField<bool>(surface, "hasA");
  const int pointerA = DeclaredField<int>(surface, "pointerA");
  const bool hasB = DeclaredField<bool>(surface, "hasB");
  const int pointerB = DeclaredField<int>(surface, "pointerB");
  // Either slot will do. Slots holding 2 and 1, or 0 and 2, pass; slots still holding 0 and 1
  // fail. The flag is tested with the id because an id left in a released slot means nothing.
  const bool taken = (hasA && pointerA == 2) || (hasB && pointerB == 2);
  // The detail says whether an event system was present, since whether a pointer still exists is a
  // question for that system.
  Check(kRecoveryGate, armed && taken,
        ProbeText("armedWith(0,1)=", armed, " afterThirdTouch(2): hasA=", hasA, " pointerA=", pointerA,
                  " hasB=", hasB, " pointerB=", pointerB, " (want a slot holding 2) eventSystem=",
                  platform::EventSystem::current() != nullptr),
        kRecoveryWhatFails);
  co_return;
}

// Judges two things: that both latches are down straight after the exit, and that emptying the
// tank afterwards raises its event. The second part covers fuel only; the nitrous is judged by its
// latch alone.
template <class Tank, class Nitrous>
platform::Coroutine VEXA_ReplayProbe::RunRestoreEmptyLatchesGateOf() {
  using namespace replay_probe_gates;
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr || !director || VEXA_ReplayDirector::IsActive()) {
    Check(kLatchGate, false, "no director / car, or a replay is still active", kLatchWhatFails);
    co_return;
  }
  const platform::Ref<Tank> tank = vehicle->GetComponentInChildren<Tank>(true);
  const platform::Ref<Nitrous> nos = vehicle->GetComponentInChildren<Nitrous>(true);
  if (!tank && !nos) {
    CheckNotProvoked(kLatchGate, "vehicle has neither VEXA_FuelTank nor VEXA_Nos", kLatchWhatFails);
    co_return;
  }
  const auto fuelLatch = platform::FindFieldHandle<bool, Tank>("_fuelEmptyFired");
  const auto nosLatch = platform::FindFieldHandle<bool, Nitrous>("_nosEmptyFired");
  // A missing field counts only if the car has that module. Past this point a module that is
  // present has a valid handle, which the Set calls below rely on.
  if ((tank && !fuelLatch) || (nos && !nosLatch)) {
    Check(kLatchGate, false, "latch fields not found by reflection (renamed?)", kLatchWhatFails);
    co_return;
  }
  // An absent module reads as false without touching its handle, which may be empty. The final
  // condition can therefore test both latches without asking which modules exist.
  auto latchOf = [](const auto& handle, auto* module) { return module != nullptr && handle->Get(*module); };

  const float fuelBefore = tank ? tank->fuelTankCapacity : 0.0f;
  const platform::Ref<VEXA_Engine> engine = vehicle->Engine();
  const bool wasRunning = engine && engine->engineRunning;
  if (tank) fuelLatch->Set(*tank.get(), false);
  if (nos) {
    // With the reserve this low the module should not clear the latch by itself, so a latch found
    // down after the exit can be put down to the restore.
    nos->timer = nos->durationTime * 0.02f;  // 2 % left: below the 5 % at which the latch re-arms
    nosLatch->Set(*nos.get(), false);
  }
  co_await WaitGameSeconds(1.5f, false);

  VEXA_ReplayDirector* d = director.get();
  const VEXA_ReplayStartResult result = d != nullptr ? d->StartReplay() : VEXA_ReplayStartResult::NoDirector;
  if (result != VEXA_ReplayStartResult::Started) {
    CheckNotProvoked(kLatchGate,
                     ProbeText("StartReplay=", VEXA_ReplayStartResultName(result), " '",
                               d != nullptr ? d->LastStartMessage() : std::string(), "'"),
                     kLatchWhatFails);
    co_return;
  }
  co_await WaitGameSeconds(0.3f, false, kLatchGate);
  // Read before the latches are forced, to report whether the replay raised them by itself. It
  // does not affect the verdict.
  const bool fuelFlipped = latchOf(fuelLatch, tank.get()), nosFlipped = latchOf(nosLatch, nos.get());
  // As a tank that emptied during the replay would have left them.
  if (Tank* t = tank.get()) fuelLatch->Set(*t, true);
  if (Nitrous* n = nos.get()) nosLatch->Set(*n, true);
  if (VEXA_ReplayDirector* now = director.get()) now->StopReplay();
  // No suspension lies between the stop and this read, so no live update can change the latches
  // first.
  const bool fuelAfter = latchOf(fuelLatch, tank.get()), nosAfter = latchOf(nosLatch, nos.get());

  // A real depletion after the exit must raise the fuel-empty event again.
  bool forced = false, emptied = false;
  float drained = 0.0f;
  if (tank) {
    // The count starts from zero here, so events from an earlier run cannot pass for the one the
    // drain must raise.
    latchFuelEmptyEvents = 0;
    if (engine && !engine->engineRunning) {
      engine->StartEngine();
      float ignition = 0.0f;
      const double since = platform::Time::realtimeSinceStartupAsDouble();
      // Two limits: 2.5 seconds of game time for the ignition, and 15 seconds of real time in case
      // game time stands still and the first limit is never reached.
      while (engine && !engine->engineRunning && ignition < 2.5f &&
             platform::Time::realtimeSinceStartupAsDouble() - since < 15.0) {
        co_await platform::NextFrame{};
        ignition += platform::Time::deltaTime();
      }
      if (engine && !engine->engineRunning) {
        engine->engineRunning = true;  // so the tank burns fuel
        // Kept in a member because the drain below suspends: if the gate is cut short there,
        // GiveBackGateChanges still finds the engine and clears the flag.
        latchForcedEngine = engine;
        forced = true;
      }
    }
    VEXA_Events::OnVEXAFuelEmpty.Subscribe(this, &VEXA_ReplayProbe::OnLatchFuelEmpty);
    latchHandlerSubscribed = true;
    latchDrainedTank = platform::Ref<VEXA_FuelTank>(tank.get());
    // A trace of fuel instead of zero, so that the tank's own burning takes it to empty and the
    // depletion is a real one.
    tank->fuelTankCapacity = 1e-4f;
    const double drainStart = platform::Time::realtimeSinceStartupAsDouble();
    // Waits for the event, not for the level. A tank that reaches zero without raising it keeps
    // the loop going until 4 seconds of game time or 20 of real time have passed.
    while (tank && drained < 4.0f && platform::Time::realtimeSinceStartupAsDouble() - drainStart < 20.0 &&
           latchFuelEmptyEvents == 0) {
      co_await platform::NextFrame{};
      drained += platform::Time::deltaTime();
    }
    // Either sign is enough. A level of zero with no event still counts as emptied, so the gate
    // goes on to the check and fails there, and is not excused as not provoked.
    emptied = (tank && tank->fuelTankCapacity <= 0.0f) || latchFuelEmptyEvents > 0;
    VEXA_Events::OnVEXAFuelEmpty.Unsubscribe(this, &VEXA_ReplayProbe::OnLatchFuelEmpty);
    latchHandlerSubscribed = false;
    // The normal end undoes the same things as GiveBackGateChanges and clears each member, so a
    // later call finds nothing left to do. The flag is dropped before the refill.
    if (VEXA_Engine* e = latchForcedEngine.get()) e->engineRunning = false;
    latchForcedEngine = nullptr;
    if (Tank* t = tank.get()) t->Refill();
    latchDrainedTank = nullptr;
    // Running dry may have stopped an engine that was running before the gate. It is started again
    // only after the refill, when there is fuel to run on.
    if (wasRunning && engine && !engine->engineRunning) engine->StartEngine();
  }

  const std::string fuelPart =
      tank ? ProbeText("latchAfterExit=", fuelAfter, " flippedNaturallyDuringReplay=", fuelFlipped,
                       " liveRefireEvents=", latchFuelEmptyEvents, " (drained in ", platform::Format(drained, "F2"),
                       " s, engineRunning=", wasRunning, " engineFlagForced=", forced, ")")
           : std::string("absent");
  const std::string nosPart =
      nos ? ProbeText("latchAfterExit=", nosAfter, " flippedNaturallyDuringReplay=", nosFlipped,
                      " amount=", platform::Format(nos->amount, "F3"))
          : std::string("absent");
  const std::string detail =
      ProbeText("fuel ", fuelPart, " | nos ", nosPart, " | fuelBefore=", platform::Format(fuelBefore, "F3"), " L");
  // Applies only to a car with a tank. With nitrous alone there is no drain, and the verdict rests
  // on its latch after the exit.
  if (tank && !emptied)
    CheckNotProvoked(kLatchGate, "NOT PROVOKED (the live drain never emptied the tank): " + detail,
                     kLatchWhatFails);
  else
    Check(kLatchGate, !fuelAfter && !nosAfter && (!tank || latchFuelEmptyEvents >= 1), detail, kLatchWhatFails);
}

}  // namespace QuorvaneGames
