// The replay probe's Task-12 section: what a replay does to the world around
// it when it is refused, interrupted, joined, run without a director, rolled
// back, or simply played. One runner counts the log, returns the car home
// between the gates and judges the section's errors; this file holds the
// runner, the refusal gate and the lifecycle gate (disable, destroy, quit and
// pause in the middle of a replay). Each gate measures into a plain record
// and a static judgement turns it into the check, so the texts can be tested
// on their own.

#include <string>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

constexpr const char* kT12RefusalsGate = "replay-refusals";
constexpr const char* kT12LifecycleGate = "replay-lifecycle-restores";
constexpr const char* kT12ErrorsGate = "replay-t12-no-console-errors";
// The four names below go to objects the gates create themselves, so anything left in the scene
// can be traced back to this section.
constexpr const char* kT12PhotoHostName = "VEXA_ReplayProbe_T12PhotoMode";
constexpr const char* kT12RecorderName = "VEXA_ReplayProbe_LegacyRecorder";
constexpr const char* kT12CubeName = "VEXA_ReplayProbe_T12Cube";
constexpr const char* kT12ScratchDirectorName = "VEXA_ReplayProbe_T12ScratchDirector";

constexpr const char* kT12RefusalsWhatFails =
    "A start guard is missing or misordered (a refused start still freezes, locks or changes the time scale), the "
    "facade does not report NoDirector with exactly one warning, the multiplayer check does not see a networking "
    "room, or the legacy-recorder check does not see a VEXA_Recorder that is recording.";
constexpr const char* kT12LifecycleWhatFails =
    "Disabling, destroying or quitting mid-replay does not run the full world restore (time, input lock, collision "
    "pairs, frozen bodies, contact gate, damage filter, poses), so a scene unload, a disabled director or quitting "
    "mid-replay leaves the game frozen or cars locked; or the application pause with true does not pause a playing "
    "replay.";
constexpr const char* kT12ErrorsWhatFails =
    "Replay code throws or logs an error on one of the covered paths (refusals, disable / destroy / quit / pause "
    "mid-replay, parking, teleport, prop posing, a car joining or a participant destroyed mid-replay, the "
    "failed-start rollback, no director).";

std::string T12Name(VEXA_ReplayStartResult result) { return VEXA_ReplayStartResultName(result); }

// A missing car or missing input reads as not locked. A false result therefore means that no lock
// was found, not that a car was there to be examined.
bool T12CarLocked(VEXA_CarController* vehicle) {
  const VEXA_Input* input = vehicle != nullptr ? vehicle->Inputs().get() : nullptr;
  return input != nullptr && input->replayLocked;
}

// This follows the same rule as the lock test: with no car or no body the answer is false.
bool T12CarKinematic(VEXA_CarController* vehicle) {
  const platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  return body != nullptr && body->isKinematic();
}

}  // namespace

// ---------------------------------------------------------------------------
// The section

platform::Coroutine VEXA_ReplayProbe::RunTask12Gates() {
  // Counters are cleared before the log is hooked, so messages from earlier sections stay out of
  // this count, while the clean-up and the trip home below are covered.
  t12Errors = 0;
  t12Warnings = 0;
  t12FirstLog.clear();
  HookT12Log();
  ClearEarlierSectionObjects();
  // Home is captured once and kept for later runs, since a second run may begin with the car
  // somewhere else. Without a rigidbody it stays unset and can still be captured on a later run.
  if (!t12HomeValid)
    if (VEXA_CarController* vehicle = car.get(); vehicle != nullptr && vehicle->Rigid()) {
      t12HomePosition = vehicle->Rigid()->position();
      t12HomeRotation = vehicle->Rigid()->rotation();
      t12HomeValid = true;
    }
  co_await GoHome();

  // The gates in order, home again after each but the last.
  co_await RunSkidmarkGate();
  co_await GoHome();
  co_await RunRefusalGates();
  co_await GoHome();
  co_await RunLifecycleGates();
  co_await GoHome();
  co_await RunParkingTeleportGate();
  co_await GoHome();
  co_await RunPropPosingGate();
  co_await GoHome();
  co_await RunPlayingAllocGate();
  co_await GoHome();
  co_await RunMidReplayJoinGate();
  co_await GoHome();
  co_await RunSnapshotPerCarAndRollbackGates();
  co_await GoHome();
  co_await RunPropPurgeGate();
  co_await GoHome();
  co_await RunNoDirectorGate();

  // The error check comes after the last gate because the counts span the whole section. The hook
  // is released once they have been judged.
  CheckT12Errors();
  UnhookT12Log();
}

// Errors alone decide the result and warnings are just reported. With 0 errors and 3 warnings the
// check passes; with 1 error it fails and the first logged text is appended.
void VEXA_ReplayProbe::CheckT12Errors() {
  std::string detail =
      "errors/exceptions logged during the Task 12 sections (the one exception the rollback gate injects on purpose "
      "excluded): " +
      std::to_string(t12Errors) + " (warnings " + std::to_string(t12Warnings) + ")";
  if (!t12FirstLog.empty()) detail += " first: " + t12FirstLog;
  Check(kT12ErrorsGate, t12Errors == 0, detail, kT12ErrorsWhatFails);
}

// ---------------------------------------------------------------------------
// Refusals

VEXA_ReplayProbe::T12Verdict VEXA_ReplayProbe::JudgeRefusals(const T12RefusalRun& run) {
  // Each sub-case is folded into pass without an early return, so the detail text describes every
  // refusal even when the first one has already failed.
  T12Verdict v;
  bool pass = true;
  // Three things must hold together: the right result, exactly one warning and no active replay.
  // Two warnings fail the case even if NoDirector was returned.
  const bool noDirectorOk =
      run.facade == VEXA_ReplayStartResult::NoDirector && run.facadeWarnings == 1 && !run.facadeActive;
  pass = pass && noDirectorOk;
  v.detail = "NoDirector: facade=" + T12Name(run.facade) + " warnings=" + std::to_string(run.facadeWarnings) +
             " (must be 1) ok=" + platform::FormatBool(noDirectorOk);

  const bool activeOk = run.first == VEXA_ReplayStartResult::Started &&
                        run.second == VEXA_ReplayStartResult::AlreadyActive && run.stillOne;
  // The scale is compared exactly, because a refused start should leave the very same value in
  // place. If time ran at 1 before, a reading of 0 here means the refused start froze it.
  const bool shortOk = run.tooShort == VEXA_ReplayStartResult::BufferTooShort && run.tooShortScale == run.preScale;
  pass = pass && activeOk && shortOk;
  v.detail += " | AlreadyActive: first=" + T12Name(run.first) + " second=" + T12Name(run.second) +
              " ok=" + platform::FormatBool(activeOk) + " | BufferTooShort 0.3 s after an exit's cut: " +
              T12Name(run.tooShort) + " '" + run.tooShortMessage + "' ok=" + platform::FormatBool(shortOk) +
              " (diagnostic: in the exit's own frame, before the pending cut lands, StartReplay=" +
              T12Name(run.sameFrame) + ")";

  // Requiring photoOn stops a photo mode that failed to open from counting as a tested refusal.
  // The scale was sampled after leaving photo mode, so this also covers the exit.
  const bool photoOk = run.photoOn && run.photo == VEXA_ReplayStartResult::PhotoModeActive && !run.photoActive &&
                       run.photoScale == run.preScale;
  pass = pass && photoOk;
  v.detail += " | PhotoModeActive: photoOn=" + platform::FormatBool(run.photoOn) + " result=" + T12Name(run.photo) +
              " timeScale after exit=" + platform::FormatFloat(run.photoScale) + " ok=" + platform::FormatBool(photoOk);

  // A sub-case that could not run counts as a failure, so the gate cannot pass on something it did
  // not test.
  if (!run.legacyRun) {
    v.detail += " | LegacyRecorderBusy: NOT RUN \u2014 the car has no VEXA_OtherAddons to host a recorder";
    pass = false;
  } else {
    const bool legacyOk =
        run.legacy == VEXA_ReplayStartResult::LegacyRecorderBusy && !run.legacyActive && !run.legacyLocked;
    pass = pass && legacyOk;
    v.detail += " | LegacyRecorderBusy: recorderAddedByProbe=" + platform::FormatBool(run.legacyCreated) +
                " result=" + T12Name(run.legacy) + " ok=" + platform::FormatBool(legacyOk);
  }

  // The same rule applies here. The runner reports this as not built, so the verdict is a fail
  // even when the other refusals all hold.
  if (!run.multiplayerBuilt) {
    v.detail +=
        " | Multiplayer: NOT RUN \u2014 the multiplayer layer is not compiled into this build, so the refusal in a "
        "networking room is unverified";
    pass = false;
  }

  // This last test looks at the state after all sub-cases and their clean-up, and catches a lock,
  // a kinematic body or a changed scale that one of them left behind.
  const bool untouched = !run.endActive && run.endScale == run.preScale && !run.endLocked && !run.endKinematic;
  v.pass = pass && untouched;
  v.detail += " | world untouched afterwards=" + platform::FormatBool(untouched);
  return v;
}

// Sub-cases run one after another on the same director and car, each undoing its own set-up before
// the next. Results are gathered in run and judged at the end.
platform::Coroutine VEXA_ReplayProbe::RunRefusalGates() {
  T12RefusalRun run;
  // The wait gives the director time to record. The 1.5 s waits precede starts that need enough
  // history, in contrast to the 0.3 s one that is meant to be too short.
  co_await WaitGameSeconds(1.5f, false);
  // This is the baseline for the later scale comparisons, so it has to be read before the first
  // start attempt.
  run.preScale = platform::Time::timeScale();

  // NoDirector: the facade with the probe's director disabled.
  int warningsBefore = t12Warnings;
  // The disabled director is remembered in a member, and it is switched on again through that
  // reference after the facade call.
  if (VEXA_ReplayDirector* d = director.get()) {
    d->SetEnabled(false);
    t12DisabledDirector = d;
  }
  run.facade = VEXA::StartReplay();
  // The difference isolates the warnings of this one call: 4 before and 5 after gives 1. It relies
  // on the log hook being installed, which the section runner does first.
  run.facadeWarnings = t12Warnings - warningsBefore;
  run.facadeActive = VEXA_ReplayDirector::IsActive();
  if (VEXA_ReplayDirector* disabled = t12DisabledDirector.get()) disabled->SetEnabled(true);
  t12DisabledDirector = nullptr;
  co_await WaitGameSeconds(1.5f, false);

  // AlreadyActive, then a start in the exit's own frame.
  if (VEXA_ReplayDirector* d = director.get()) {
    run.first = d->StartReplay();
    // Asking again while the first replay is still running should give AlreadyActive. stillOne is
    // read before the stop, to show that the refusal did not end the running replay.
    run.second = d->StartReplay();
    run.stillOne = VEXA_ReplayDirector::IsActive();
    d->StopReplay();
    // There is no suspension between the stop and this start, so both happen in the same frame.
    // The result is reported but does not affect the verdict.
    run.sameFrame = d->StartReplay();
    if (run.sameFrame == VEXA_ReplayStartResult::Started) d->StopReplay();
  }
  co_await WaitGameSeconds(0.3f, false);

  // BufferTooShort: 0.3 s after the exit's cut.
  if (VEXA_ReplayDirector* d = director.get()) {
    run.tooShort = d->StartReplay();
    // The message is copied straight after the attempt, before another start or stop could replace
    // it.
    run.tooShortMessage = d->LastStartMessage();
    if (run.tooShort == VEXA_ReplayStartResult::Started) d->StopReplay();
  }
  run.tooShortScale = platform::Time::timeScale();
  // History has to build up again, otherwise the next start might be refused for a short buffer
  // and say nothing about photo mode.
  co_await WaitGameSeconds(1.5f, false);

  // PhotoModeActive.
  VEXA_PhotoMode* photo = platform::FindObjectOfType<VEXA_PhotoMode>(true);
  // This stays null when the scene already has a photo mode, so the clean-up below destroys just a
  // host the probe made itself.
  platform::GameObject* photoHost = nullptr;
  if (photo == nullptr) {
    photoHost = platform::GameObject::Create(kT12PhotoHostName);
    t12Spawned.emplace_back(photoHost);
    photo = photoHost->AddComponent<VEXA_PhotoMode>();
  }
  if (photo != nullptr) {
    photo->EnterPhotoMode();
    // The state is read back instead of assumed, because the refusal proves nothing unless photo
    // mode really opened.
    run.photoOn = photo->InPhotoMode();
    if (VEXA_ReplayDirector* d = director.get()) run.photo = d->StartReplay();
    run.photoActive = VEXA_ReplayDirector::IsActive();
    // A start that should have been refused is ended at once, so the later sub-cases start from a live world.
    if (run.photo == VEXA_ReplayStartResult::Started)
      if (VEXA_ReplayDirector* d = director.get()) d->StopReplay();
    photo->ExitPhotoMode();
  }
  if (photoHost != nullptr) DestroyTracked(t12Spawned, photoHost);
  run.photoScale = platform::Time::timeScale();

  // LegacyRecorderBusy: a recording legacy recorder on the car.
  VEXA_CarController* vehicle = car.get();
  VEXA_OtherAddons* addons = vehicle != nullptr ? vehicle->OtherAddonsManager().get() : nullptr;
  if (addons != nullptr) {
    run.legacyRun = true;
    platform::Ref<VEXA_Recorder> recorder = addons->Recorder();
    // An existing recorder is borrowed and gets its mode back afterwards. A temporary one is
    // created under the add-ons object only if there is none, and is given a frame to come up.
    if (!recorder) {
      platform::GameObject* holder = platform::GameObject::Create(kT12RecorderName);
      holder->transform().SetParent(&addons->transform(), false);
      recorder = holder->AddComponent<VEXA_Recorder>();
      t12Recorder = holder;
      run.legacyCreated = true;
      co_await platform::NextFrame{};
    }
    if (VEXA_Recorder* r = recorder.get()) {
      // The mode is switched, tested and put back without a suspension in between, so no frame
      // passes with a borrowed recorder set to Record.
      const VEXA_Recorder::RecorderMode saved = r->mode;
      r->mode = VEXA_Recorder::RecorderMode::Record;
      if (VEXA_ReplayDirector* d = director.get()) run.legacy = d->StartReplay();
      // Active and locked are read before the stop below, which would otherwise hide what a
      // wrongly accepted start had done.
      run.legacyActive = VEXA_ReplayDirector::IsActive();
      run.legacyLocked = T12CarLocked(car.get());
      if (run.legacy == VEXA_ReplayStartResult::Started)
        if (VEXA_ReplayDirector* d = director.get()) d->StopReplay();
      r->mode = saved;
    }
    // Only a recorder made here is removed. The car and its add-ons are looked up afresh because a
    // frame has passed since the first lookup, and clearing the reference keeps the container from
    // holding a destroyed recorder.
    if (run.legacyCreated) {
      if (platform::GameObject* holder = t12Recorder.get()) platform::Destroy(holder);
      t12Recorder = nullptr;
      if (VEXA_CarController* again = car.get())
        if (VEXA_OtherAddons* container = again->OtherAddonsManager().get()) container->SetRecorder(nullptr);
    }
  }

  run.multiplayerBuilt = false;  // no multiplayer layer in this build
  run.endActive = VEXA_ReplayDirector::IsActive();
  run.endScale = platform::Time::timeScale();
  run.endLocked = T12CarLocked(car.get());
  run.endKinematic = T12CarKinematic(car.get());
  const T12Verdict verdict = JudgeRefusals(run);
  Check(kT12RefusalsGate, verdict.pass, verdict.detail, kT12RefusalsWhatFails);
}

// ---------------------------------------------------------------------------
// Lifecycle

void VEXA_ReplayProbe::DeliverQuit(platform::Behaviour& target) { platform::BehaviourAccess::ApplicationQuit(target); }

// The handler is called on this one component, so the application itself is not paused and other
// objects receive nothing from this call.
void VEXA_ReplayProbe::DeliverPause(platform::Behaviour& target, bool paused) {
  platform::BehaviourAccess::ApplicationPause(target, paused);
}

VEXA_ReplayProbe::T12Verdict VEXA_ReplayProbe::JudgeLifecycle(bool secondSlotted,
                                                              const std::vector<T12LifecycleCase>& cases) {
  T12Verdict v;
  v.pass = secondSlotted;
  v.detail = "second car slotted=" + platform::FormatBool(secondSlotted);
  char letter = 'a';
  for (const T12LifecycleCase& c : cases) {
    // A restore counts only after a start that visibly froze the world. If the start was refused,
    // before and after would match trivially, yet the case still fails and prints restored=false.
    const bool ok = c.result == VEXA_ReplayStartResult::Started && c.froze && c.restored;
    v.pass = v.pass && ok;
    v.detail += std::string(" | (") + letter + ") " + c.label + ": start=" + T12Name(c.result) +
                " froze(prop kinematic, input lock, pair ignored)=" + platform::FormatBool(c.froze) +
                " restored=" + platform::FormatBool(ok);
    if (!c.diff.empty()) v.detail += " [" + c.diff + "]";
    ++letter;
  }
  // An empty or shortened list would otherwise pass on the slotted flag alone.
  if (cases.size() < 4) v.pass = false;
  return v;
}

// Each of the four cases takes a snapshot, starts a replay, confirms the freeze, interrupts it in
// its own way and compares the world with the snapshot. The second car and the cube supply the
// collision pair and the loose body to watch.
platform::Coroutine VEXA_ReplayProbe::RunLifecycleGates() {
  VEXA_CarController* second = SpawnT12Car(SecondCarTemplate(), {9.0f, 0.0f, 0.0f});
  // The reference is used from here on, since the raw pointer could dangle if the car were
  // destroyed during one of the waits.
  const platform::Ref<VEXA_CarController> other = second;
  platform::GameObject* cube = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
  cube->SetName(kT12CubeName);
  if (const VEXA_CarController* vehicle = car.get())
    cube->transform().SetPosition(vehicle->transform().position() - vehicle->transform().right() * 7.0f +
                                  platform::Vector3::up() * 0.6f);
  const platform::Ref<platform::Rigidbody> prop = cube->AddComponent<platform::Rigidbody>();
  t12Spawned.emplace_back(cube);

  co_await WaitSlotted(other, 2.0f, 8.0f);
  const auto slotted = [this](const VEXA_CarController* vehicle) {
    const VEXA_ReplayDirector* d = director.get();
    return vehicle != nullptr && d != nullptr && d->Capture() != nullptr && d->Capture()->SlotOf(vehicle) >= 0;
  };
  const bool secondSlotted = slotted(other.get());
  const platform::Ref<platform::Collider> carCollider =
      car ? FirstBodyCollider(&car->gameObject()) : nullptr;
  const platform::Ref<platform::Collider> otherCollider = other ? FirstBodyCollider(&other->gameObject()) : nullptr;
  // References are resolved at each call, so every snapshot sees the objects as they are then, not
  // as they were during set-up.
  const auto read = [&] { return ReadWorld(other.get(), prop.get(), carCollider.get(), otherCollider.get()); };

  static constexpr const char* kLabels[] = {"director disabled", "director destroyed", "OnApplicationQuit",
                                            "OnApplicationPause(true)"};
  std::vector<T12LifecycleCase> cases;
  // The index ties each label to its branch in the switch below, so both must be changed together.
  for (int c = 0; c < 4; ++c) {
    T12LifecycleCase outcome;
    outcome.label = kLabels[c];
    platform::Ref<VEXA_ReplayDirector> target = director;
    // The destroy case works on a throwaway director, because the probe's own one is needed for
    // the cases after it. That one is disabled meanwhile, leaving the scratch director to run the
    // replay.
    if (c == 1) {
      if (VEXA_ReplayDirector* d = director.get()) {
        d->SetEnabled(false);
        t12DisabledDirector = d;
      }
      platform::GameObject* holder = platform::GameObject::Create(kT12ScratchDirectorName);
      t12ScratchDirector = holder->AddComponent<VEXA_ReplayDirector>();
      target = t12ScratchDirector;
      co_await WaitSlotted(other, 2.0f, 8.0f);
    } else {
      co_await WaitGameSeconds(1.5f, false);
    }
    // The snapshot is taken after the wait and right before the start, so normal movement while
    // waiting does not show up as a difference.
    const T12WorldState pre = read();
    if (VEXA_ReplayDirector* t = target.get()) outcome.result = t->StartReplay();
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
    const T12WorldState now = read();
    // All four signs are required. A replay that locked the car but left the prop dynamic would
    // not count as frozen.
    outcome.froze = now.active && now.propKinematic && now.carLocked && now.pairIgnored;
    std::string diff;
    bool restored = false;
    switch (c) {
      case 0: {
        // The world is read before the director is enabled again and without a frame in between,
        // so the restore must happen inside the disable itself.
        if (VEXA_ReplayDirector* t = target.get()) t->SetEnabled(false);
        restored = SameWorld(pre, read(), diff);
        if (VEXA_ReplayDirector* t = target.get()) t->SetEnabled(true);
        break;
      }
      case 1: {
        // Immediate destruction matters here: a deferred one would take effect after the
        // comparison below, which would then see the replay still holding the world.
        if (VEXA_ReplayDirector* scratch = t12ScratchDirector.get()) platform::DestroyImmediate(&scratch->gameObject());
        t12ScratchDirector = nullptr;
        restored = SameWorld(pre, read(), diff);
        if (VEXA_ReplayDirector* disabled = t12DisabledDirector.get()) disabled->SetEnabled(true);
        t12DisabledDirector = nullptr;
        break;
      }
      case 2: {
        // Just the quit handler runs, so the director survives and serves the pause case next.
        if (VEXA_ReplayDirector* t = target.get()) DeliverQuit(*t);
        restored = SameWorld(pre, read(), diff);
        break;
      }
      default: {
        VEXA_ReplayDirector* t = target.get();
        if (t != nullptr) DeliverPause(*t, true);
        // Pausing must hold the replay, not end it: it has to be paused with a time scale of
        // exactly 0 and still be active.
        const bool paused = t != nullptr && t->IsPaused() && platform::Time::timeScale() == 0.0f &&
                            VEXA_ReplayDirector::IsActive();
        if (t != nullptr) DeliverPause(*t, false);
        // What happens on resume is reported for information and does not enter the verdict.
        const bool stillPaused = t != nullptr && t->IsPaused();
        // Unlike the other interruptions, a pause is not expected to restore anything, so the
        // replay is stopped normally before the world is compared.
        if (t != nullptr) t->StopReplay();
        std::string compared;
        const bool same = SameWorld(pre, read(), compared);
        restored = paused && same;
        // The text is filled even on success, so this case shows its pause state in the report
        // each time.
        diff = "paused=" + platform::FormatBool(paused) +
               " stillPausedAfterResumeFocus=" + platform::FormatBool(stillPaused);
        if (!compared.empty()) diff += " diff:" + compared;
        break;
      }
    }
    outcome.restored = restored;
    outcome.diff = std::move(diff);
    cases.push_back(std::move(outcome));
  }

  DestroyTracked(t12Spawned, cube);
  if (VEXA_CarController* vehicle = other.get()) DestroyTracked(t12Spawned, &vehicle->gameObject());
  const T12Verdict verdict = JudgeLifecycle(secondSlotted, cases);
  Check(kT12LifecycleGate, verdict.pass, verdict.detail, kT12LifecycleWhatFails);
}

}  // namespace QuorvaneGames
