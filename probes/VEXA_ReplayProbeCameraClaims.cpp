// The replay probe's camera gates for the claims on the player camera during
// a replay: the crash camera listening while a recorded crash plays back, a
// new player registered mid-replay, and a director deactivated or destroyed
// in the middle of its replay.

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "vexa/core/VEXA.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

namespace {

using ClaimsMode = VEXA_Camera::CameraMode;

// RunCameraNoCrashHijackGate reports the first two names with the same detail text. The control
// says whether the crash camera can start at all, the other whether it stayed out of the replay,
// so the second result means little while the first one fails.
constexpr const char* kClaimsCrashControlGate = "replay-camera-no-crash-hijack-control";
constexpr const char* kClaimsCrashGate = "replay-camera-no-crash-hijack";
constexpr const char* kClaimsPlayerGate = "replay-camera-follows-new-player";
constexpr const char* kClaimsTeardownGate = "replay-camera-survives-director-teardown";
// The synthetic hit is twice the trigger, so the control clears the threshold with room to spare.
// The trigger value is compared only with the recorded impact, in the last check of the crash
// gate.
constexpr float kClaimsCrashDeltaV = 24.0f, kClaimsCrashTrigger = 12.0f;  // m/s
// Upper bound, in wall-clock seconds, on watching the replayed impact, so a timeline that stops
// advancing cannot hang the probe.
constexpr double kClaimsCrashRealSeconds = 8.0;

constexpr const char* kClaimsCrashWhatFails =
    "The crash camera takes the camera (and the time scale and physics step) during a replay: its impact "
    "evaluation or its sequence start does not defer to VEXA_ReplayDirector.IsActive, or a recorded impact applied "
    "again by the playback raises the collision event. Also fails when the positive control does not start the "
    "crash camera (the check would be blind) or the recorded impact is weaker than the 12 m/s trigger.";
constexpr const char* kClaimsPlayerWhatFails =
    "End() restores the camera target saved at Begin instead of the current player: a RegisterPlayer during the "
    "replay is gated in VEXA_SceneManager, whose change detection is consumed during the replay and never fires "
    "again, so after StopReplay the camera watches the old car while activePlayerVehicle is the new one. Also fails "
    "when the camera is yanked onto the new player mid-replay.";
constexpr const char* kClaimsTeardownWhatFails =
    "The camera rig is part of the director's own object tree: deactivating or destroying the director in the "
    "middle of a replay runs StopReplay and the camera director's end while the engine refuses changes to the "
    "object tree under an object being deactivated, so the camera stays under the rig and is deactivated or "
    "destroyed with the director. Also fails when the end does not restore the target, the mode or the time scale "
    "on that path.";

// Real time keeps running whatever the time scale is, which matters because both a replay and a
// crash sequence may change that scale.
double ClaimsRealNow() { return platform::Time::realtimeSinceStartupAsDouble(); }

// Gives null when there is no scene manager or it holds no camera. Each gate tests for that before
// it starts and reports a failed check.
VEXA_Camera* ClaimsPlayerCamera() {
  const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  return manager != nullptr ? manager->activePlayerCamera.get() : nullptr;
}

// Accepts null so that it can be fed straight from a reference re-read after a suspension, when
// the camera may be gone.
VEXA_CarController* ClaimsTarget(const VEXA_Camera* cam) { return cam != nullptr ? cam->TargetVehicle() : nullptr; }

// Either signal counts as busy: the class-wide flag or this instance's own sequence. With a null
// instance only the flag is consulted.
bool ClaimsCrashBusy(const VEXA_CrashCamera* crash) {
  return VEXA_CrashCamera::IsActive || (crash != nullptr && crash->InSequence());
}

// Some ancestor of `t` is a replay camera rig or carries a replay director.
bool ClaimsInReplayRig(const platform::Transform& t) {
  // The walk starts at the parent, so `t` itself is not tested and a root transform gives false.
  // The name test is a substring match, so any ancestor with "CameraRig" somewhere in its name
  // counts.
  for (const platform::Transform* a = t.parent(); a != nullptr; a = a->parent()) {
    if (a->gameObject().name().find("CameraRig") != std::string::npos) return true;
    if (a->gameObject().GetComponent<VEXA_ReplayDirector>() != nullptr) return true;
  }
  return false;
}

}  // namespace

// First proves, with no replay running, that a synthetic hit starts the crash camera. Then it
// plays the clip across its strongest recorded impact, and while still replaying repeats the same
// hit and the facade call. The gate passes only if the recorded impact was strong enough and was
// applied again, yet none of the three routes started the crash camera.
platform::Coroutine VEXA_ReplayProbe::RunCameraNoCrashHijackGate() {
  // Raw pointers such as this one are valid only until the next suspension, because the scene may
  // destroy the object in between. That is why `d` is fetched again from `director` after the
  // waits.
  VEXA_ReplayDirector* d = director.get();
  const std::shared_ptr<VEXA_ReplayClip> clip = cameraClip;
  const platform::Ref<VEXA_Camera> camRef(ClaimsPlayerCamera());
  VEXA_CarController* vehicle = car.get();
  platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  if (d == nullptr || VEXA_ReplayDirector::IsActive() || clip == nullptr || !camRef || body == nullptr) {
    Check(kClaimsCrashGate, false, "no director / camera / clip, or a replay still active", kClaimsCrashWhatFails);
    co_return;
  }
  // A crash camera already in the scene is used as it is. Only one created here is stored in
  // `probeCrashCamera`, and the cleanup below destroys only that one.
  platform::Ref<VEXA_CrashCamera> crash(platform::FindObjectOfType<VEXA_CrashCamera>(false));
  if (!crash) {
    platform::GameObject* holder = platform::GameObject::Create(CameraCrashCameraName);
    probeCrashCamera = holder->AddComponent<VEXA_CrashCamera>();
    crash = probeCrashCamera;
  }
  // The camera and its old flag go into members rather than locals, so the flag can still be given
  // back if this coroutine leaves early.
  crashFlagCamera = camRef;
  crashFlagSaved = camRef->useCrashCameraMode;
  camRef->useCrashCameraMode = true;

  // Impulse is mass times speed change: a 1000 kg body gets 24000 N·s. The contact point lies 2
  // units ahead of the car with the normal facing back at it. The same values are used again
  // during the replay, so the two attempts differ in the replay and not in the hit.
  const float impulse = body->mass() * kClaimsCrashDeltaV;
  const platform::Vector3 forward = vehicle->transform().forward();
  const platform::Vector3 point = vehicle->transform().position() + forward * 2.0f;
  const platform::Vector3 normal = forward * -1.0f;
  bool controlStarted = false, controlActive = false;
  if (VEXA_CrashCamera* c = crash.get()) {
    c->ResetCooldownForTesting();
    controlStarted = c->EvaluateImpact(vehicle, impulse, point, normal);
    // Read before the sequence is ended on the next line, since afterwards the flag would no
    // longer show that the control had started.
    controlActive = VEXA_CrashCamera::IsActive;
    c->EndSequenceImmediate();
  }
  co_await platform::NextFrame{};
  co_await platform::NextFrame{};

  d = director.get();
  if (d == nullptr) co_return;  // the scene took the director away; RestoreAll gives the flag back
  const VEXA_ReplayStartResult result = d->PlayClip(*clip);
  const bool started = result == VEXA_ReplayStartResult::Started;
  bool activeDuringReplay = false, evaluateStarted = false, facadeStarted = false;
  float recordedDeltaV = 0.0f;
  int applied = 0;
  // Also false when PlayClip did not start. The final branch tells the two cases apart: a clip
  // without impacts is reported as not provoked, a failed start as a failed check.
  const bool hasImpact = started && d->ImpactCount() > 0;
  if (hasImpact) {
    const VEXA_ReplayPlayback* playback = d->Playback();
    VEXA_ReplayBuffer* buffer = d->Buffer();
    int chosen = -1, slot = 0;
    for (int i = 0; playback != nullptr && buffer != nullptr && i < d->ImpactCount(); ++i) {
      const int index = playback->ImpactEventIndex(i);
      if (index < 0) continue;
      const VEXA_ReplayEvent& e = buffer->EventAt(index);
      VEXA_CarController* slotCar = playback->SlotVehicle(e.slot);
      const platform::Rigidbody* slotBody = slotCar != nullptr ? slotCar->Rigid().get() : nullptr;
      // A missing body or a mass of zero gives 0 instead of a division by zero.
      const float deltaV =
          slotBody != nullptr && slotBody->mass() > 0.0f ? e.localImpulse.magnitude() / slotBody->mass() : 0.0f;
      // Picks the strongest impact by speed change, not by impulse. For a 1200 kg car, impulses of
      // 6000 and 18000 give 5 and 15 m/s, so the second is chosen. The first valid event is
      // accepted even at 0, and a tie keeps the earlier one.
      if (chosen < 0 || deltaV > recordedDeltaV) {
        chosen = i;
        slot = e.slot;
        recordedDeltaV = deltaV;
      }
    }
    // Baseline taken before the seek, so that the later subtraction counts only impacts applied
    // while the window was being watched.
    const int appliedBefore = playback != nullptr ? playback->AppliedImpacts(slot) : 0;
    const float t = chosen >= 0 ? d->ImpactTime(chosen) : 0.0f;
    // The watched window runs from half a second before the impact to half a second after it. An
    // impact at 4.0 s is watched from 3.5 to 4.5, while one at 0.3 s starts at 0 because of the
    // clamp.
    d->Seek(std::max(0.0f, t - 0.5f));
    // Must come before the loop, which ends at once if the director is paused.
    d->SetPaused(false);
    const double realStart = ClaimsRealNow();
    // Fetches the director anew on every turn. The loop ends when the window has passed, the
    // replay is paused, the director is gone or the real-time limit is reached.
    while ((d = director.get()) != nullptr && d->TimelinePosition() < t + 0.5f && !d->IsPaused() &&
           ClaimsRealNow() - realStart < kClaimsCrashRealSeconds) {
      if (ClaimsCrashBusy(crash.get())) activeDuringReplay = true;
      co_await platform::NextFrame{};
    }
    if (d == nullptr) co_return;
    playback = d->Playback();
    applied = playback != nullptr ? playback->AppliedImpacts(slot) - appliedBefore : 0;
    if (VEXA_CrashCamera* c = crash.get()) {
      // Clearing the cooldown rules it out as the reason for a refusal, which would otherwise look
      // like the crash camera deferring to the replay.
      c->ResetCooldownForTesting();
      evaluateStarted = c->EvaluateImpact(vehicle, impulse, point, normal);
    }
    facadeStarted = VEXA::TriggerCrashCam();
    // One more frame is allowed before the last busy test, to catch a start that shows up only
    // after the calls above have returned.
    co_await platform::NextFrame{};
    if (ClaimsCrashBusy(crash.get())) activeDuringReplay = true;
  }

  // Everything borrowed is handed back before any result is reported: the replay is stopped, a
  // running crash sequence ended, the camera flag restored and the temporary crash camera
  // destroyed.
  d = director.get();
  if (VEXA_ReplayDirector::IsActive() && d != nullptr) d->StopReplay();
  if (VEXA_CrashCamera* c = crash.get(); c != nullptr && ClaimsCrashBusy(c)) c->EndSequenceImmediate();
  if (VEXA_Camera* flagged = crashFlagCamera.get()) flagged->useCrashCameraMode = crashFlagSaved;
  crashFlagCamera = nullptr;
  // Has to be captured before the reference is cleared below, or the report would always say that
  // the probe made no crash camera.
  const bool provisioned = static_cast<bool>(probeCrashCamera);
  if (VEXA_CrashCamera* made = probeCrashCamera.get()) platform::Destroy(&made->gameObject());
  probeCrashCamera = nullptr;

  const std::string detail =
      "control (no replay): EvaluateImpact(\u0394v 24)=" + platform::FormatBool(controlStarted) +
      " IsActive=" + platform::FormatBool(controlActive) + " | PlayClip=" + VEXA_ReplayStartResultName(result) +
      " recordedImpact\u0394v=" + platform::Format(recordedDeltaV, "F1") + " m/s re-applied=" + std::to_string(applied) +
      " | during replay: crashCamActive=" + platform::FormatBool(activeDuringReplay) +
      " EvaluateImpact(\u0394v 24)=" + platform::FormatBool(evaluateStarted) +
      " VEXA.TriggerCrashCam()=" + platform::FormatBool(facadeStarted) +
      " | crashCameraProvisionedByProbe=" + platform::FormatBool(provisioned);
  // Also requires that the clip started, since without a replay there is nothing to compare the
  // control with.
  Check(kClaimsCrashControlGate, controlStarted && controlActive && started, detail, kClaimsCrashWhatFails);
  if (started && !hasImpact)
    CheckNotProvoked(kClaimsCrashGate, "NOT PROVOKED (no timeline impact in the clip): " + detail,
                     kClaimsCrashWhatFails);
  else
    Check(kClaimsCrashGate,
          recordedDeltaV >= kClaimsCrashTrigger && applied > 0 && !activeDuringReplay && !evaluateStarted &&
              !facadeStarted,
          detail, kClaimsCrashWhatFails);
}

// Registers the second car as the player while a replay runs and samples the camera target twice:
// during the replay, when it must not be the new car, and after StopReplay, when it must be. The
// original car is then registered again, and the camera has to return to it.
platform::Coroutine VEXA_ReplayProbe::RunCameraFollowsNewPlayerGate() {
  VEXA_ReplayDirector* d = director.get();
  const platform::Ref<VEXA_Camera> camRef(ClaimsPlayerCamera());
  const platform::Ref<VEXA_CarController> second = cameraSecondCar;
  if (d == nullptr || !camRef || !second || VEXA_ReplayDirector::IsActive()) {
    Check(kClaimsPlayerGate, false, "no director / camera / second car, or a replay still active",
          kClaimsPlayerWhatFails);
    co_return;
  }
  // Gives the director some game time to record before StartReplay is called.
  co_await WaitGameSeconds(1.5f, false);

  d = director.get();
  if (d == nullptr || !camRef) co_return;
  const ClaimsMode preMode = camRef->cameraMode;
  const VEXA_ReplayStartResult result = d->StartReplay();
  const bool started = result == VEXA_ReplayStartResult::Started;
  ClaimsMode afterMode = preMode;
  platform::Ref<VEXA_CarController> duringTarget, afterTarget, afterPlayer;
  // With no replay, only the original car is registered again. The sampled references stay null
  // and the check below fails on `started`.
  if (!started) {
    VEXA::RegisterPlayerVehicle(car);
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
  } else {
    co_await platform::NextFrame{};
    VEXA::RegisterPlayerVehicle(second);
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
    // This sample has to be taken before StopReplay, and those further down before the original
    // car is registered again; otherwise they would show the state after the swap.
    duringTarget = ClaimsTarget(camRef.get());
    if ((d = director.get()) != nullptr) d->StopReplay();
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
    afterTarget = ClaimsTarget(camRef.get());
    const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
    afterPlayer = manager != nullptr ? manager->activePlayerVehicle : platform::Ref<VEXA_CarController>{};
    if (const VEXA_Camera* cam = camRef.get()) afterMode = cam->cameraMode;
    VEXA::RegisterPlayerVehicle(car);
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
  }
  // The test on `car` matters: without it, a lost car and a camera with no target would both be
  // null and compare as equal.
  const bool back = car && ClaimsTarget(camRef.get()) == car.get();
  const bool pass = started && duringTarget.get() != second.get() && afterPlayer.get() == second.get() &&
                    afterTarget.get() == second.get() && afterMode == preMode && back;
  Check(kClaimsPlayerGate, pass,
        std::string("result=") + VEXA_ReplayStartResultName(result) +
            " | new player registered mid-replay: camera target during the replay=" + CarNameOrNull(duringTarget.get()) +
            " (must not be the new player) | after StopReplay: activePlayerVehicle=" + CarNameOrNull(afterPlayer.get()) +
            " cameraTarget=" + CarNameOrNull(afterTarget.get()) + " mode " + VEXA_Camera::ModeName(preMode) + "->" +
            VEXA_Camera::ModeName(afterMode) + " | original player re-registered, camera back on it=" +
            platform::FormatBool(back),
        kClaimsPlayerWhatFails);
}

// Runs the same teardown twice on a temporary director, first by deactivating its object and then
// by destroying it, each time in the middle of a replay. After each pass the player camera must be
// alive, active, outside any replay rig and back to its earlier target, mode and time scale, with
// no error logged.
platform::Coroutine VEXA_ReplayProbe::RunCameraTeardownGate() {
  const platform::Ref<VEXA_Camera> camRef(ClaimsPlayerCamera());
  if (VEXA_ReplayDirector::IsActive() || !camRef) {
    Check(kClaimsTeardownGate, false, "no camera, or a replay still active", kClaimsTeardownWhatFails);
    co_return;
  }
  const ClaimsMode preMode = camRef->cameraMode;
  // Remembered so that a camera left under the temporary director can be put back. May be null
  // when the camera is a root object.
  const platform::Ref<platform::Transform> preParent(camRef->transform().parent());
  const float preScale = platform::Time::timeScale();
  const platform::Ref<platform::GameObject> camObject(&camRef->gameObject());
  if (VEXA_ReplayDirector* own = director.get(); own != nullptr && own->enabled()) {
    teardownDisabledDirector = own;
    own->SetEnabled(false);  // a new director becomes the scene's current one
  }

  static constexpr std::array<const char*, 2> kPassNames = {"deactivated", "destroyed"};
  bool pass = true;
  std::string detail;
  for (int p = 0; p < 2; ++p) {
    platform::GameObject* holder = platform::GameObject::Create(CameraTeardownDirectorName);
    const platform::Ref<VEXA_ReplayDirector> teardown(holder->AddComponent<VEXA_ReplayDirector>());
    probeTeardownDirector = holder;
    co_await WaitGameSeconds(1.5f, false);  // it records

    // Done once, while the temporary director is in place: the disabled one must refuse to start.
    // If it does start a replay, that is stopped at once so the pass can go on, but the gate has
    // already failed.
    if (p == 0) {
      if (VEXA_ReplayDirector* disabled = teardownDisabledDirector.get()) {
        const VEXA_ReplayStartResult refusedResult = disabled->StartReplay();
        const bool refused = refusedResult == VEXA_ReplayStartResult::Failed && !VEXA_ReplayDirector::IsActive();
        if (!refused && VEXA_ReplayDirector::IsActive()) disabled->StopReplay();
        pass = pass && refused;
        detail += std::string(" | non-Current director StartReplay=") + VEXA_ReplayStartResultName(refusedResult) +
                  " refused=" + platform::FormatBool(refused) + " '" + disabled->LastStartMessage() + "'";
      }
    }
    VEXA_ReplayStartResult result = VEXA_ReplayStartResult::Failed;
    if (VEXA_ReplayDirector* t = teardown.get()) {
      result = t->StartReplay();
      if (result == VEXA_ReplayStartResult::Started) t->SelectShot(VEXA_ReplayDirector::ReplayShot::Orbit);
    }
    const bool started = result == VEXA_ReplayStartResult::Started;
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};

    platform::Transform* rigTransform = teardown ? teardown->ExistingCameraRig() : nullptr;
    // Held as a reference taken before the teardown, because its turning null afterwards is how
    // the destruction of the rig is detected.
    const platform::Ref<platform::GameObject> rig(rigTransform != nullptr ? &rigTransform->gameObject() : nullptr);
    const VEXA_Camera* camBefore = camRef.get();
    const bool underRigBefore = rigTransform != nullptr && camBefore != nullptr &&
                                (&camBefore->transform() == rigTransform ||
                                 camBefore->transform().IsChildOf(*rigTransform));
    // A rig without a parent lies outside the director's object tree, so deactivating or
    // destroying the director's object does not take the camera along with it.
    const bool rigWasRoot = rigTransform != nullptr && rigTransform->parent() == nullptr;
    // Reset for each pass and just before subscribing, so the count covers only the teardown and
    // the two frames after it.
    teardownErrors = 0;
    teardownFirstError.clear();
    platform::Debug::Subscribe(TeardownLogKey(), [this](const platform::LogLine& line) { OnTeardownLog(line); });
    if (platform::GameObject* h = probeTeardownDirector.get()) {
      if (p == 0)
        h->SetActive(false);
      else
        platform::Destroy(h);
    }
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
    platform::Debug::Unsubscribe(TeardownLogKey());

    const VEXA_Camera* cam = camRef.get();
    const bool alive = cam != nullptr;
    const bool active = camObject && camObject->activeInHierarchy();
    const bool inRig = cam != nullptr && ClaimsInReplayRig(cam->transform());
    const VEXA_CarController* target = ClaimsTarget(cam);
    const platform::Transform* parent = cam != nullptr ? cam->transform().parent() : nullptr;
    const float scale = platform::Time::timeScale();
    const bool replayActive = VEXA_ReplayDirector::IsActive();
    const bool rigDestroyed = !rig;
    // The time scale is compared exactly, so the saved value itself must come back and not a close
    // one. Destruction of the rig is required only in the second pass, as the first merely
    // deactivates the director.
    const bool ok = started && underRigBefore && rigWasRoot && teardownErrors == 0 && alive && active && !inRig &&
                    car && target == car.get() && cam->cameraMode == preMode && scale == preScale &&
                    !replayActive && (p == 0 || rigDestroyed);
    pass = pass && ok;
    detail += std::string(" | (") + (p == 0 ? "a" : "b") + ") " + kPassNames[static_cast<std::size_t>(p)] +
              ": result=" + VEXA_ReplayStartResultName(result) +
              " cameraUnderRigBefore=" + platform::FormatBool(underRigBefore) +
              " errorsLogged=" + std::to_string(teardownErrors) +
              (teardownErrors > 0 ? " first='" + teardownFirstError + "'" : std::string()) +
              " cameraAlive=" + platform::FormatBool(alive) + " cameraActiveInScene=" + platform::FormatBool(active) +
              " inAnyReplayRig=" + platform::FormatBool(inRig) +
              " parent=" + (parent != nullptr ? parent->gameObject().name() : std::string("null")) +
              " target=" + CarNameOrNull(target) +
              " mode=" + (cam != nullptr ? VEXA_Camera::ModeName(cam->cameraMode) : std::string("n/a")) + " (pre " +
              VEXA_Camera::ModeName(preMode) + ") timeScale=" + platform::FormatFloat(scale) +
              " replayActive=" + platform::FormatBool(replayActive) +
              (p == 1 ? " rigDestroyed=" + platform::FormatBool(rigDestroyed) : std::string()) +
              " rigIsRoot=" + platform::FormatBool(rigWasRoot);

    // After the first pass the director's object still exists. A camera still below it is moved
    // out first, because destroying the object would destroy its children too. The extra frame
    // lets the destruction take effect before the next director is created.
    if (p == 0) {
      if (platform::GameObject* h = probeTeardownDirector.get()) {
        if (VEXA_Camera* c = camRef.get(); c != nullptr && c->transform().IsChildOf(h->transform()))
          c->transform().SetParent(preParent.get(), true);
        platform::Destroy(h);
        co_await platform::NextFrame{};
      }
    }
    probeTeardownDirector = nullptr;
    // Without a camera a second pass has nothing to examine. Leaving the loop, rather than the
    // coroutine, still lets the original director be enabled again and the result be reported.
    if (!camRef) break;
  }
  // Waits until both passes are over, since the temporary directors need to be the scene's current
  // one while they are tested.
  if (VEXA_ReplayDirector* disabled = teardownDisabledDirector.get()) disabled->SetEnabled(true);
  teardownDisabledDirector = nullptr;
  Check(kClaimsTeardownGate, pass,
        "pre mode=" + VEXA_Camera::ModeName(preMode) +
            " parent=" + (preParent ? preParent->gameObject().name() : std::string("null")) +
            " timeScale=" + platform::FormatFloat(preScale) + detail,
        kClaimsTeardownWhatFails);
}

}  // namespace QuorvaneGames
