/*
 * Stages crash camera shots on the live player vehicle and checks what they do to camera mode,
 * clock, mixer pitch and photo mode. RunAll starts RunGuarded, which steps RunAllRoutine by hand;
 * that takes a snapshot, awaits the sections in table order with an idle wait after each, and
 * writes the report. Sections reach the scene through Car, Cam and Crash, which throw when the
 * object is gone, and record through Check. The hasSnapshot flag blocks a second run and lets
 * RestoreAll give the settings back once, however the run ends.
 */
#include "vexa/probes/VEXA_CrashCamProbe.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ProbeSupport.h"

namespace QuorvaneGames {

namespace {

using platform::FormatBool;
using platform::Time;
using platform::Vector3;
using CameraMode = VEXA_Camera::CameraMode;

constexpr const char* kCrashCamMixerPitch = VEXA_CrashCamera::MIXER_PITCH_PARAM;

// Runs `action` when the scope ends: normally, by an exception, or when the
// routine holding it is destroyed. An exception from the action is logged
// with the probe as context and goes no further (the other clean-ups and
// the restore still run).
template <class Action>
class CrashCamProbeCleanup {
 public:
  // An action that captures locals by reference needs them declared before this object: locals are
  // destroyed in reverse order, and the action runs in the destructor.
  CrashCamProbeCleanup(const VEXA_CrashCamProbe& probe, Action action) : probe_(&probe), action_(std::move(action)) {}
  CrashCamProbeCleanup(const CrashCamProbeCleanup&) = delete;
  CrashCamProbeCleanup& operator=(const CrashCamProbeCleanup&) = delete;
  // Destructors are noexcept by default, so an exception leaving this one would terminate the
  // program.
  ~CrashCamProbeCleanup() {
    try {
      action_();
    } catch (const std::exception& error) {
      platform::Debug::LogException(error, probe_);
    } catch (...) {
      platform::Debug::LogUnknownException(probe_);
    }
  }

 private:
  const VEXA_CrashCamProbe* probe_;
  Action action_;
};

// The camera mode by its member name.
std::string CrashCamModeName(CameraMode mode) {
  // Looked up by the enumerator's value, so the order of the names must follow the enum. Value 7
  // gives "CRASH"; a value past the end, such as 9, comes out as the text "9".
  static constexpr const char* kNames[] = {"TPS", "FPS", "WHEEL", "FIXED", "CINEMATIC",
                                           "TOP", "TRUCKTRAILER", "CRASH", "REPLAY"};
  const auto index = static_cast<std::size_t>(mode);
  return index < std::size(kNames) ? kNames[index] : std::to_string(static_cast<int>(mode));
}

// Numbers in the general (shortest round-trip) form, and with two decimals.
std::string CrashCamNum(float value) { return platform::FormatFloat(value); }
std::string CrashCamF2(float value) { return platform::Format(value, "F2"); }

// Timeouts and durations here are measured in real time, because shots slow the game clock and
// photo mode stops it.
float CrashCamNow() { return Time::realtimeSinceStartup(); }

// The mixer of the settings' main group, or nullptr.
platform::AudioMixer* CrashCamSettingsMixer() {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  platform::AudioMixerGroup* group = settings != nullptr ? settings->audioMixer : nullptr;
  return group != nullptr ? group->audioMixer() : nullptr;
}

// The wait an inner routine last asked for, handed on to the runtime.
const platform::YieldInstruction& CrashCamInnermostWait(const platform::Coroutine& routine) {
  // Follows the chain of awaited routines down to the deepest one not yet done. When a section
  // awaits Pause and Pause awaits WaitReal, the wait returned is the one set inside WaitReal. The
  // reference points into that routine's promise, so it holds only until the run is stepped again
  // or destroyed.
  platform::Coroutine::Handle h = routine.handle();
  while (h.promise().nested && !h.promise().nested.done()) h = h.promise().nested;
  return h.promise().current;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start, the guarded runner and the run order

void VEXA_CrashCamProbe::RunAll() {
  // The flag is set by CaptureState inside the run, not here. A run refused at setup never sets
  // it, so RunAll can be called again afterwards.
  if (hasSnapshot) return;
  StartCoroutine(RunGuarded());
}

void VEXA_CrashCamProbe::OnDisable() {
  // Stopping comes first, so no section can change settings after they are restored. If a clean-up
  // of the destroyed routine has already restored them, the second call returns at the flag.
  StopAllCoroutines();
  RestoreAll();
}

platform::Coroutine VEXA_CrashCamProbe::RunGuarded() {
  // The run is stepped here rather than awaited, so that an exception from
  // any nested routine (the host rethrows it through MoveNext) ends the whole
  // run. Destroying this routine destroys the run, inner routines first, and
  // the restore below still runs after it.
  CrashCamProbeCleanup restore(*this, [this] { RestoreAll(); });
  platform::Coroutine run = RunAllRoutine();
  bool threw = false;
  while (!threw) {
    bool more = false;
    try {
      more = run.MoveNext();
    } catch (const std::exception& error) {
      platform::Debug::LogException(error, this);
      threw = true;
    } catch (...) {
      platform::Debug::LogUnknownException(this);
      threw = true;
    }
    if (threw || !more) break;
    // The runtime sees only what this routine awaits, so the inner wait is issued again here in
    // the same kind and length. Resuming after a plain frame instead would cut every timed pause
    // short.
    const platform::YieldInstruction& wait = CrashCamInnermostWait(run);
    switch (wait.kind) {
      case platform::YieldKind::FixedUpdate: co_await platform::WaitForFixedUpdate{}; break;
      case platform::YieldKind::EndOfFrame: co_await platform::WaitForEndOfFrame{}; break;
      case platform::YieldKind::Seconds: co_await platform::WaitForSeconds(wait.seconds); break;
      case platform::YieldKind::SecondsRealtime: co_await platform::WaitForSecondsRealtime(wait.seconds); break;
      case platform::YieldKind::Condition:
        // Waits at least one frame and then asks the condition once per frame; without a condition
        // function it goes on after that first frame.
        do co_await platform::NextFrame{};
        while (wait.conditionReady != nullptr && !wait.conditionReady(wait.condition));
        break;
      default: co_await platform::NextFrame{}; break;
    }
  }
  run.Dispose();
}

platform::Coroutine VEXA_CrashCamProbe::RunAllRoutine() {
  results.clear();
  section_.clear();
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  // A missing manager gives empty references, so it ends in the same refusal as a missing vehicle
  // or camera. A refusal still writes a report with one failed check, and takes no snapshot.
  car = manager != nullptr ? manager->activePlayerVehicle : platform::Ref<VEXA_CarController>();
  cam = manager != nullptr ? manager->activePlayerCamera : platform::Ref<VEXA_Camera>();
  if (!car || !cam) {
    Check("setup", false, RefusedNoPlayerDetail);
    WriteReport();
    co_return;
  }
  crashCam = VEXA_CrashCamera::Instance();
  // A shot, a clock still ramping back or an open photo mode would put a slowed or stopped time
  // scale into the snapshot, and the run would restore that as the normal one.
  if (VEXA_PhotoMode::IsActive || crashCam->InSequence() || crashCam->IsRecoveringTime()) {
    Check("setup", false, RefusedBusyDetail);
    WriteReport();
    co_return;
  }
  // Must come before the first setting is changed: taken after autoTrigger is cleared below, the
  // snapshot would give back false whatever the scene had.
  CaptureState();
  // From here on every way out gives the snapshot back (RestoreAll answers
  // only once); an exception from the restore itself is the runner's to log.
  CrashCamProbeCleanup restore(*this, [this] { RestoreAll(); });
  crashCam->autoTrigger = false;  // real collisions start no shots during the run

  using Section = platform::Coroutine (VEXA_CrashCamProbe::*)();
  // Run in this order. The name is what onSectionWait receives, so a test can act in one chosen
  // section; a new section needs its row here to run at all.
  static constexpr std::pair<const char*, Section> kSections[] = {
      {"CameraMode", &VEXA_CrashCamProbe::SectionCameraMode},
      {"TimeRestore", &VEXA_CrashCamProbe::SectionTimeRestore},
      {"Trigger", &VEXA_CrashCamProbe::SectionTrigger},
      {"Facade", &VEXA_CrashCamProbe::SectionFacade},
      {"ShotSelection", &VEXA_CrashCamProbe::SectionShotSelection},
      {"CameraMotion", &VEXA_CrashCamProbe::SectionCameraMotion},
      {"Exit", &VEXA_CrashCamProbe::SectionExit},
      {"Audio", &VEXA_CrashCamProbe::SectionAudio},
      {"PhotoModeInterplay", &VEXA_CrashCamProbe::SectionPhotoModeInterplay},
  };
  for (const auto& [name, section] : kSections) {
    section_ = name;
    co_await (this->*section)();
    // Lets the shot and clock ramp of one section finish before the next reads the time scale as
    // its baseline.
    co_await WaitForTimeIdle();
  }
  section_.clear();

  // The trigger goes off first, so no collision can start a new shot between ending a leftover one
  // and writing the report.
  Crash().autoTrigger = false;
  if (Crash().InSequence()) Crash().EndSequence();
  co_await WaitForTimeIdle();
  WriteReport();
  // Comes after the report, so a failing restore cannot lose it. Called directly rather than left
  // to the guard, an exception from it reaches RunGuarded; the guard then finds the flag cleared.
  RestoreAll();
}

// ---------------------------------------------------------------------------
// Checks, capture and restore, report

void VEXA_CrashCamProbe::Check(const std::string& name, bool pass, const std::string& detail) {
  // Logged at once as well as stored: when an exception ends the run, WriteReport is not reached
  // and the log lines are what remains of the finished checks.
  results.push_back(CheckResult{name, pass, detail});
  LogProbeCheck(ClassName, pass, name, detail, this);
}

void VEXA_CrashCamProbe::CaptureState() {
  // A second capture during the run would replace the scene's values with the ones the sections
  // have set.
  if (hasSnapshot) return;
  savedTimeScale = Time::timeScale();
  savedFixedDeltaTime = Time::fixedDeltaTime();
  if (const VEXA_CrashCamera* crash = crashCam.get()) {
    savedAutoTrigger = crash->autoTrigger;
    savedMaximumDuration = crash->maximumDuration;
    savedMinimumDuration = crash->minimumDuration;
    savedCancelOnInput = crash->cancelOnInput;
  }
  savedPhotoActive = VEXA_PhotoMode::IsActive;
  const VEXA_Camera* camera = cam.get();
  // Kept as an int and cast back in RestoreAll; without a camera the mode falls back to TPS.
  savedCameraMode = camera != nullptr ? static_cast<int>(camera->cameraMode) : static_cast<int>(CameraMode::TPS);
  // Set last, so RestoreAll can never write back a half-filled snapshot.
  hasSnapshot = true;
}

void VEXA_CrashCamProbe::RestoreAll() {
  // The flag is taken before any work, so the calls from the guards, the end of the run and
  // OnDisable can overlap in any order without restoring twice.
  if (!GiveBackOnce(hasSnapshot)) return;
  // The first exception is held back until the end, so a failure while ending the shot or leaving
  // photo mode does not keep the clock and camera mode from being restored.
  std::exception_ptr failure;
  try {
    if (VEXA_CrashCamera* crash = crashCam.get()) {
      try {
        // The shot and its ramp are ended before the saved values are written, since a ramp still
        // running would go on changing the time scale restored below.
        if (crash->InSequence() || crash->IsRecoveringTime()) crash->EndSequenceImmediate();
      } catch (...) {
        failure = std::current_exception();
      }
      crash->autoTrigger = savedAutoTrigger;
      crash->maximumDuration = savedMaximumDuration;
      crash->minimumDuration = savedMinimumDuration;
      crash->cancelOnInput = savedCancelOnInput;
    }
    // Photo mode is left only if it was not open at the snapshot, so the probe closes just what it
    // opened itself.
    if (!savedPhotoActive && VEXA_PhotoMode::IsActive) VEXA::ExitPhotoMode();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  Time::SetTimeScale(savedTimeScale);
  Time::SetFixedDeltaTime(savedFixedDeltaTime);
  if (VEXA_Camera* camera = cam.get()) camera->ChangeCamera(static_cast<CameraMode>(savedCameraMode));
  if (failure) std::rethrow_exception(failure);
}

void VEXA_CrashCamProbe::WriteReport() {
  ProbeReport report;
  report.checks = results;
  // One failed check makes the whole report fail. Skipped checks are recorded as passed and do not
  // count against it; their detail starts with "SKIPPED".
  report.allPass = std::all_of(results.begin(), results.end(), [](const CheckResult& r) { return r.pass; });
  if (const auto path = WriteProbeReport(ClassName, ProbeReportFileName(), report, this))
    LogProbeDone(ClassName, report.allPass, *path, this);
}

// ---------------------------------------------------------------------------
// Waits and the staged impact

platform::Coroutine VEXA_CrashCamProbe::WaitReal(float seconds) { return WaitUnscaledSeconds(seconds); }

// Called from Pause and PollFrame before they wait. In the idle wait after the last section the
// name passed is empty.
void VEXA_CrashCamProbe::SectionHook() {
  if (onSectionWait) onSectionWait(section_);
}

platform::Coroutine VEXA_CrashCamProbe::Pause(float seconds) {
  SectionHook();
  if (!hasSnapshot) co_await platform::NextFrame{};  // disabled from the hook: the stop ends the run here
  co_await WaitReal(seconds);
}

platform::Coroutine VEXA_CrashCamProbe::PollFrame() {
  SectionHook();
  // Needs no test of hasSnapshot as Pause does: this wait is itself the next suspension, where a
  // stop made from the hook takes effect.
  co_await platform::NextFrame{};
}

platform::Coroutine VEXA_CrashCamProbe::WaitOutRecovery() {
  // The margin carries the wait past the end of the ramp: a recoverDuration of 0.6 s gives a pause
  // of 0.9 s in real time.
  co_await Pause(Crash().recoverDuration + 0.3f);
}

platform::Coroutine VEXA_CrashCamProbe::WaitForTimeIdle() {
  // At least one frame passes before the state is first read, so a change made just before the
  // call has been through an update. A missing crash camera counts as idle. Reaching the time
  // limit is not reported here; the caller's next check sees whatever state is left.
  const float start = CrashCamNow();
  auto busy = [this] {
    const VEXA_CrashCamera* crash = crashCam.get();
    return crash != nullptr && (crash->InSequence() || crash->IsRecoveringTime());
  };
  do co_await PollFrame();
  while (busy() && CrashCamNow() - start < IdleGiveUpSeconds);
}

// Places the anchor 1 m beyond the foremost point of the vehicle's solid colliders, measured along
// its forward axis, so the vehicle's own hull does not enclose it. A foremost corner 2.4 m ahead
// gives 3.4 m.
Vector3 VEXA_CrashCamProbe::SyntheticAnchorAhead() {
  VEXA_CarController& vehicle = Car();
  const Vector3 p = vehicle.transform().position();
  const Vector3 f = vehicle.transform().forward();
  float ahead = 0.0f;
  std::vector<platform::Collider*>& colliders = colliderScratch_.get();
  vehicle.GetComponentsInChildren(colliders, false);
  for (const platform::Collider* collider : colliders) {
    // Disabled and trigger colliders block nothing, and a large trigger volume would push the
    // anchor far ahead of the body.
    if (!collider->enabled() || collider->isTrigger()) continue;
    const platform::Bounds b = collider->bounds();
    const Vector3 lo = b.min();
    const Vector3 hi = b.max();
    // The three low bits pick the high or low side per axis: corner 5, binary 101, is (hi.x, lo.y,
    // hi.z). The box is aligned to the world axes and encloses the collider, so for a turned
    // vehicle the result can be too far ahead but not too near.
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3 c((corner & 1) != 0 ? hi.x : lo.x, (corner & 2) != 0 ? hi.y : lo.y, (corner & 4) != 0 ? hi.z : lo.z);
      ahead = std::max(ahead, Vector3::Dot(c - p, f));
    }
  }
  // The 2 m floor also covers a vehicle without usable colliders, whose anchor then lies 3 m
  // ahead.
  return p + f * (std::max(ahead, 2.0f) + 1.0f);
}

// Any wait may outlive the scene object, so sections call this again instead of holding a
// reference across a wait. The exception is not caught in the sections: it ends the whole run
// through RunGuarded. Cam and Crash follow the same rule.
VEXA_CarController& VEXA_CrashCamProbe::Car() {
  if (VEXA_CarController* vehicle = car.get()) return *vehicle;
  throw std::runtime_error("the player vehicle is gone");
}

VEXA_Camera& VEXA_CrashCamProbe::Cam() {
  if (VEXA_Camera* camera = cam.get()) return *camera;
  throw std::runtime_error("the player camera is gone");
}

VEXA_CrashCamera& VEXA_CrashCamProbe::Crash() {
  if (VEXA_CrashCamera* crash = crashCam.get()) return *crash;
  throw std::runtime_error("the crash camera is gone");
}

// Points from the anchor back at the vehicle, as the face of a wall straight ahead would.
Vector3 VEXA_CrashCamProbe::ImpactNormal() { return -Car().transform().forward(); }

// Asks for the shot outright, with no impulse to judge, unlike the EvaluateImpact calls in
// SectionTrigger. False means the shot was declined and there is nothing to end.
bool VEXA_CrashCamProbe::BeginShot(Vector3 anchor) { return Crash().BeginSequence(&Car(), anchor, ImpactNormal()); }

// Used after checks that expect no shot. If one started all the same, it is ended and its ramp
// waited out, so a single failure does not spoil the checks after it; otherwise this returns at
// once.
platform::Coroutine VEXA_CrashCamProbe::EndStrayShot() {
  if (!Crash().InSequence()) co_return;
  Crash().EndSequence();
  co_await WaitOutRecovery();
}

// ---------------------------------------------------------------------------
// Sections

platform::Coroutine VEXA_CrashCamProbe::SectionCameraMode() {
  Cam().ChangeCamera(CameraMode::TPS);
  co_await Pause(0.2f);
  // Read back rather than assumed to be TPS, so the later comparison holds even if the camera did
  // not take the switch above.
  const CameraMode before = Cam().cameraMode;
  const bool began = BeginShot(SyntheticAnchorAhead());
  co_await Pause(0.2f);
  Check("crashcam-enters-crash-mode", began && Cam().cameraMode == CameraMode::CRASH,
        "began=" + FormatBool(began) + " mode=" + CrashCamModeName(Cam().cameraMode));
  Crash().EndSequence();
  co_await Pause(0.2f);
  Check("crashcam-restores-camera-mode", Cam().cameraMode == before,
        "before=" + CrashCamModeName(before) + " after=" + CrashCamModeName(Cam().cameraMode));
  co_await WaitForTimeIdle();
}

platform::Coroutine VEXA_CrashCamProbe::SectionTimeRestore() {
  const float noteFixed = Time::fixedDeltaTime();
  // Gives the step a value set by the probe, so a shot that put back some fixed default instead of
  // the value it found would fail the check below.
  Time::SetFixedDeltaTime(0.0125f);
  co_await WaitForTimeIdle();

  const float beforeTimeScale = Time::timeScale();
  const float beforeFixed = Time::fixedDeltaTime();
  const Vector3 anchor = SyntheticAnchorAhead();
  BeginShot(anchor);
  co_await Pause(0.3f);
  const float slowed = Time::timeScale();
  const float step = Time::fixedDeltaTime();
  // The physics step has to shrink with the clock: with a slowMotionScale of 0.2, 0.0125 s becomes
  // 0.0025 s. The comparison allows for rounding only.
  const float expected = beforeFixed * Crash().slowMotionScale;
  Check("crashcam-slows-time", slowed < 0.5f * beforeTimeScale,
        "timeScale during sequence = " + CrashCamNum(slowed) + " (was " + CrashCamNum(beforeTimeScale) + ")");
  Check("crashcam-scales-fixeddeltatime", std::fabs(step - expected) < 1e-6f,
        "fixedDeltaTime during sequence = " + CrashCamNum(step) + " expected " + CrashCamNum(expected));
  Crash().EndSequence();
  co_await WaitForTimeIdle();
  // Compared exactly on purpose: the ramp has to finish on the very value from before the shot,
  // not merely close to it.
  Check("crashcam-restores-timescale", Time::timeScale() == beforeTimeScale,
        "after = " + CrashCamNum(Time::timeScale()) + " before = " + CrashCamNum(beforeTimeScale));
  Check("crashcam-restores-fixeddeltatime", Time::fixedDeltaTime() == beforeFixed,
        "after = " + CrashCamNum(Time::fixedDeltaTime()) + " before = " + CrashCamNum(beforeFixed));

  // A second shot while the clock of the first is still ramping back.
  const float noteMaximum = Crash().maximumDuration;
  // Keeps both shots below from running out by themselves; they end only where EndSequence is
  // called.
  Crash().maximumDuration = 30.0f;
  const float baseline = Time::timeScale();
  BeginShot(anchor);
  co_await Pause(0.2f);
  Crash().EndSequence();
  // Lands inside the ramp: a recoverDuration of 0.2 s waits 0.05 s, one of 0.8 s is capped at 0.1
  // s. A second shot that took the half-recovered scale for its baseline would leave the clock
  // slow for good, and the check below would catch it.
  co_await Pause(std::min(0.25f * Crash().recoverDuration, 0.1f));
  BeginShot(anchor);
  co_await Pause(0.2f);
  Crash().EndSequence();
  co_await WaitForTimeIdle();
  Check("crashcam-retrigger-during-recovery-keeps-baseline", Time::timeScale() == baseline,
        "after re-entry during recovery, timeScale = " + CrashCamNum(Time::timeScale()) + " expected " +
            CrashCamNum(baseline));
  Crash().maximumDuration = noteMaximum;
  Time::SetFixedDeltaTime(noteFixed);
}

platform::Coroutine VEXA_CrashCamProbe::SectionTrigger() {
  Crash().autoTrigger = true;
  Crash().ResetCooldownForTesting();
  const platform::Rigidbody* body = Car().Rigid().get();
  if (body == nullptr) throw std::runtime_error("the player vehicle has no rigid body");
  const float m = body->mass();
  // An impulse is mass times change of speed. For 1500 kg and a minimumDeltaV of 4 m/s, weak is
  // 3000 (2 m/s, below the threshold) and strong is 12000 (8 m/s, above it).
  const float weak = m * (Crash().minimumDeltaV * 0.5f);
  const float strong = m * (Crash().minimumDeltaV * 2.0f);
  const Vector3 anchor = SyntheticAnchorAhead();
  const Vector3 normal = ImpactNormal();

  const bool weakStarted = Crash().EvaluateImpact(&Car(), weak, anchor, normal);
  Check("crashcam-ignores-scrape", !weakStarted && !Crash().InSequence(),
        "weak impulse " + CrashCamNum(weak) + " (deltaV " + CrashCamF2(weak / m) + ") started=" +
            FormatBool(weakStarted));
  co_await EndStrayShot();
  const bool strongStarted = Crash().EvaluateImpact(&Car(), strong, anchor, normal);
  Check("crashcam-triggers-above-threshold", strongStarted && Crash().InSequence(),
        "strong impulse " + CrashCamNum(strong) + " (deltaV " + CrashCamF2(strong / m) + ") started=" +
            FormatBool(strongStarted));
  Crash().EndSequence();
  // Waits out the ramp but leaves the cooldown alone, because the next impact must fall inside it.
  // A reset here would turn that check around.
  co_await WaitOutRecovery();

  const bool retriggered = Crash().EvaluateImpact(&Car(), strong, anchor, normal);
  Check("crashcam-cooldown-blocks-retrigger", !retriggered && !Crash().InSequence(),
        "retrigger inside cooldown started=" + FormatBool(retriggered));
  co_await EndStrayShot();

  // The cooldown is reset before this and the following refusals, so that a refusal cannot be put
  // down to the cooldown left by the strong impact.
  Crash().ResetCooldownForTesting();
  const bool nullStarted = Crash().EvaluateImpact(nullptr, strong, anchor, normal);
  Check("crashcam-null-vehicle-rejected", !nullStarted, "null vehicle impact rejected at the top-of-method guard");
  co_await EndStrayShot();

  Crash().ResetCooldownForTesting();
  VEXA_CarController* decoy = nullptr;
  for (VEXA_CarController* vehicle : platform::FindObjectsOfType<VEXA_CarController>(false))
    if (vehicle != &Car() && vehicle->isActiveAndEnabled()) {
      decoy = vehicle;
      break;
    }
  // With a single vehicle in the scene the case cannot be staged; it is recorded as passed, with
  // the reason in its detail.
  if (decoy == nullptr) {
    Check("crashcam-ignores-non-player-vehicle", true,
          "SKIPPED - no second VEXA_CarController in this scene to act as the non-player decoy.");
  } else {
    const bool decoyStarted = Crash().EvaluateImpact(decoy, strong, anchor, normal);
    Check("crashcam-ignores-non-player-vehicle", !decoyStarted && !Crash().InSequence(),
          "non-player impact (" + decoy->gameObject().name() + ") started=" + FormatBool(decoyStarted));
    co_await EndStrayShot();
  }

  Crash().ResetCooldownForTesting();
  VEXA::EnterPhotoMode();
  co_await Pause(0.2f);
  // The same impulse that started a shot earlier, with the cooldown reset, so the open photo mode
  // is what differs.
  const bool photoStarted = Crash().EvaluateImpact(&Car(), strong, anchor, normal);
  Check("crashcam-photomode-wins", !photoStarted && !Crash().InSequence(),
        "impact during photo mode started=" + FormatBool(photoStarted));
  VEXA::ExitPhotoMode();
  co_await Pause(0.2f);
  co_await EndStrayShot();

  Crash().ResetCooldownForTesting();
  Crash().autoTrigger = false;
}

platform::Coroutine VEXA_CrashCamProbe::SectionFacade() {
  // With the automatic trigger off, a collision during the pause cannot start the shot that the
  // facade call is being checked for.
  Crash().autoTrigger = false;
  Crash().ResetCooldownForTesting();
  const bool started = VEXA::TriggerCrashCam();
  co_await Pause(0.2f);
  Check("crashcam-facade-trigger-works", started && Crash().InSequence(),
        "VEXA.TriggerCrashCam()=" + FormatBool(started) + " InSequence=" + FormatBool(Crash().InSequence()) +
            " (real facade anchor = player position + forward * 2, i.e. inside the hull)");
  Crash().EndSequence();
  co_await WaitForTimeIdle();
}

platform::Coroutine VEXA_CrashCamProbe::SectionShotSelection() {
  Crash().ResetCooldownForTesting();
  const Vector3 normal = ImpactNormal();
  Vector3 position;
  const bool found = Crash().SelectShot(SyntheticAnchorAhead(), normal, position);
  Check("crashcam-finds-open-shot", found,
        "open-space shot found=" + FormatBool(found) + " at " + platform::FormatVector(position, "F2"));

  // A sealed box around a remote point: six walls 0.2 m thick whose edges
  // overlap, so every sightline from outside to the point is blocked.
  const platform::Transform& carTransform = Car().transform();
  // Well off to the side and raised, so the walls built around this point stay clear of the
  // vehicle.
  const Vector3 r = carTransform.position() + carTransform.right() * 30.0f + Vector3(0.0f, 1.0f, 0.0f);
  platform::Ref<platform::GameObject> box(platform::GameObject::Create(BoxName));
  // Covers an exception or a stop during the waits below. After the normal removal at the end the
  // reference reads null and this does nothing.
  CrashCamProbeCleanup removeBox(*this, [&box] {
    if (platform::GameObject* built = box.get()) platform::DestroyImmediate(built);
  });
  box->transform().SetPosition(r);
  const float d = Crash().shotDistance;
  // For a shotDistance of 5 m the walls stand 1 m from the point and are 4 m wide. Each reaches 2
  // m sideways, past the planes of its neighbours, so no gap stays open at the edges, while a
  // viewpoint 5 m away is still outside the box.
  const float wall = 0.8f * d;
  const struct {
    Vector3 at, scale;
  } walls[] = {
      {{0.2f * d, 0.0f, 0.0f}, {0.2f, wall, wall}},  {{-0.2f * d, 0.0f, 0.0f}, {0.2f, wall, wall}},
      {{0.0f, 0.2f * d, 0.0f}, {wall, 0.2f, wall}},  {{0.0f, -0.2f * d, 0.0f}, {wall, 0.2f, wall}},
      {{0.0f, 0.0f, 0.2f * d}, {wall, wall, 0.2f}},  {{0.0f, 0.0f, -0.2f * d}, {wall, wall, 0.2f}},
  };
  for (const auto& w : walls) {
    platform::GameObject* cube = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
    // The walls need only their colliders to block sightlines; without the renderer they are not
    // seen during the run.
    if (auto* drawn = cube->GetComponent<platform::MeshRenderer>()) platform::DestroyImmediate(drawn);
    // The false keeps the cube's local values instead of its world position, so the offsets set
    // next count from the centre of the box.
    cube->transform().SetParent(&box->transform(), false);
    cube->transform().SetLocalPosition(w.at);
    cube->transform().SetLocalScale(w.scale);
  }
  // Gives physics time to take in the new colliders before sightlines are tested against them.
  co_await Pause(0.3f);

  Vector3 unused;
  const bool boxedFound = Crash().SelectShot(r, normal, unused);
  Check("crashcam-rejects-occluded-shots", !boxedFound, "fully-boxed shot found=" + FormatBool(boxedFound));
  // Both are read before the attempt, since a declined shot must leave no trace: neither a slowed
  // clock nor a switched camera.
  const float scale = Time::timeScale();
  const CameraMode mode = Cam().cameraMode;
  const bool started = Crash().BeginSequence(&Car(), r, normal);
  Check("crashcam-aborts-when-fully-occluded",
        !started && !Crash().InSequence() && Time::timeScale() == scale && Cam().cameraMode == mode,
        "started=" + FormatBool(started) + " timeScale=" + CrashCamNum(Time::timeScale()) +
            " mode=" + CrashCamModeName(Cam().cameraMode));
  // Removed before the pause, so the colliders are gone from physics by the time the next section
  // looks for a shot.
  if (platform::GameObject* built = box.get()) platform::DestroyImmediate(built);
  co_await Pause(0.3f);
}

platform::Coroutine VEXA_CrashCamProbe::SectionCameraMotion() {
  Crash().ResetCooldownForTesting();
  if (!BeginShot(SyntheticAnchorAhead())) {
    // A declined shot is recorded as a failure with its reason, so the section does not end
    // without a result in the report.
    Check("crashcam-shot-moves", false, DeclinedDetail);
    Check("crashcam-shot-stays-unoccluded", false, DeclinedDetail);
    co_return;
  }
  const Vector3 start = Crash().transform().position();
  const float startDistance = (start - Crash().AnchorPoint()).magnitude();
  const float t0 = CrashCamNow();
  bool occluded = false;
  // Samples the sightline once per frame for one second of real time, with the crash camera's own
  // mask and triggers ignored. One blocked frame is enough to fail the check, as the flag is never
  // cleared.
  while (CrashCamNow() - t0 < 1.0f) {
    platform::RaycastHit hit;
    if (platform::Physics::Linecast(Crash().transform().position(), Crash().AnchorPoint(), hit, Crash().occlusionMask,
                                    platform::QueryTriggerInteraction::Ignore))
      occluded = true;
    co_await PollFrame();
  }
  const Vector3 end = Crash().transform().position();
  const float endDistance = (end - Crash().AnchorPoint()).magnitude();
  // Measures the straight line between start and end, not the path: a shot that circled back to
  // its start would count as not moving.
  Check("crashcam-shot-moves", (end - start).magnitude() > 0.5f,
        "travelled " + CrashCamF2((end - start).magnitude()) + " m in 1 s real");
  Check("crashcam-shot-pushes-in", endDistance < startDistance,
        "distance " + CrashCamF2(startDistance) + " -> " + CrashCamF2(endDistance));
  Check("crashcam-shot-stays-unoccluded", !occluded, "occluded at some point during the move = " + FormatBool(occluded));
  Crash().EndSequence();
  co_await WaitOutRecovery();
}

platform::Coroutine VEXA_CrashCamProbe::SectionExit() {
  // 1. The duration exit, on real time.
  Crash().ResetCooldownForTesting();
  const Vector3 anchor = SyntheticAnchorAhead();
  const float noteMaximum = Crash().maximumDuration;
  const float noteMinimum = Crash().minimumDuration;
  // The shot should run out after about 1.2 s of real time and has to be over within 3 s. Timed on
  // a clock slowed to 0.2 it would last 6 s and fail. The 5 s limit of the loop keeps a stuck shot
  // from holding up the run.
  Crash().maximumDuration = 1.2f;
  Crash().minimumDuration = 0.3f;
  Crash().cancelOnInput = false;
  if (!BeginShot(anchor)) {
    Check("crashcam-exits-on-duration", false, DeclinedDetail);
  } else {
    const float t0 = CrashCamNow();
    while (Crash().InSequence() && CrashCamNow() - t0 < 5.0f) co_await PollFrame();
    const float t = CrashCamNow() - t0;
    Check("crashcam-exits-on-duration", !Crash().InSequence() && t < 3.0f,
          "auto-exited after " + CrashCamF2(t) + " s real, reason=" + Crash().LastExitReason());
  }
  co_await WaitOutRecovery();

  // 2.-5. A throttle held from before the shot does not cancel it; a fresh
  // press does. The override is removed however the section ends.
  Crash().ResetCooldownForTesting();
  Crash().maximumDuration = 10.0f;
  Crash().cancelOnInput = true;
  // The held throttle takes 1.5 s, the release 0.3 s and the loop after the fresh press at most 3
  // s: about 4.8 s together. That stays below both the minimum of 5 s and the maximum of 10 s, so
  // an end in this window is not the duration running out.
  Crash().minimumDuration = 5.0f;
  platform::Ref<VEXA_Input> input = Car().Inputs();
  bool overridden = false;
  // Removes only an override this section has set, and only once, so the explicit calls and the
  // guard below can both run. An input stage destroyed in the meantime is skipped.
  auto release = [&input, &overridden] {
    if (VEXA_Input* stage = input.get(); stage != nullptr && overridden) stage->DisableOverrideInputs();
    overridden = false;
  };
  CrashCamProbeCleanup removeOverride(*this, [&release] { release(); });
  auto press = [&input, &overridden](float throttle) {
    VEXA_Input* stage = input.get();
    if (stage == nullptr) return;
    auto record = std::make_shared<VEXA_Inputs>();
    record->throttleInput = throttle;
    stage->OverrideInputs(record);
    overridden = true;
  };
  // Pressed well before the shot begins, so the throttle is already down when it starts and counts
  // as held rather than pressed.
  press(1.0f);
  co_await Pause(0.3f);
  if (!BeginShot(anchor)) {
    Check("crashcam-held-input-does-not-cancel", false, DeclinedDetail);
    Check("crashcam-cancel-on-input", false, DeclinedDetail);
    release();
    co_await WaitOutRecovery();
  } else {
    co_await Pause(1.5f);
    Check("crashcam-held-input-does-not-cancel", Crash().InSequence(),
          "still running with throttle held for 1.5 s real, reason=" + Crash().LastExitReason());
    // Goes to zero through the override instead of removing it, which keeps the player's own input
    // out. The pause makes the next press a clear change from 0 to 1.
    press(0.0f);
    co_await Pause(0.3f);
    press(1.0f);
    const float t0 = CrashCamNow();
    while (Crash().InSequence() && CrashCamNow() - t0 < 3.0f) co_await PollFrame();
    const float t = CrashCamNow() - t0;
    Check("crashcam-cancel-on-input", !Crash().InSequence(),
          "cancelled after " + CrashCamF2(t) + " s of a fresh press, reason=" + Crash().LastExitReason());
    release();
    co_await WaitOutRecovery();
  }

  // 6. The settled exit, when the vehicle has built deformation islands.
  Crash().ResetCooldownForTesting();
  // The maximum of 10 s lies above the 8 s allowed by the check, so a shot that merely ran out
  // cannot pass as settled. The loop waits up to 12 s, long enough to see that late exit and put
  // its reason in the detail.
  Crash().maximumDuration = 10.0f;
  Crash().minimumDuration = 0.3f;
  Crash().cancelOnInput = false;
  const VEXA_DeformationSolver* solver = Car().DeformationSolver().get();
  if (solver == nullptr || !solver->IslandsBuilt()) {
    Check("crashcam-exits-on-solver-settled", true,
          "SKIPPED - no built VEXA_DeformationSolver on this vehicle (demo damage scene required).");
  } else if (!BeginShot(anchor)) {
    Check("crashcam-exits-on-solver-settled", false, DeclinedDetail);
  } else {
    const float t0 = CrashCamNow();
    while (Crash().InSequence() && CrashCamNow() - t0 < 12.0f) co_await PollFrame();
    const float t = CrashCamNow() - t0;
    Check("crashcam-exits-on-solver-settled", !Crash().InSequence() && t < 8.0f,
          "exited after " + CrashCamF2(t) + " s, reason=" + Crash().LastExitReason());
  }

  // 7.
  Crash().maximumDuration = noteMaximum;
  Crash().minimumDuration = noteMinimum;
  // Later sections start from this value; the scene's own setting comes back with the snapshot at
  // the end of the run.
  Crash().cancelOnInput = true;
  co_await WaitOutRecovery();
}

platform::Coroutine VEXA_CrashCamProbe::SectionAudio() {
  Crash().ResetCooldownForTesting();
  platform::AudioMixer* mixer = CrashCamSettingsMixer();
  float authored = 0.0f;
  if (mixer == nullptr) {
    Check("crashcam-clears-mixer-pitch", true, "SKIPPED - no mixer assigned on VEXA_Settings.");
    co_return;
  }
  // Read before the shot, as the value the mixer must return to. A mixer that does not expose the
  // parameter cannot be tested and is recorded as skipped.
  if (!mixer->GetFloat(kCrashCamMixerPitch, authored)) {
    Check("crashcam-clears-mixer-pitch", true, "SKIPPED - VEXA_Pitch not exposed on this mixer (fail-soft path).");
    co_return;
  }
  if (!BeginShot(SyntheticAnchorAhead())) {
    Check("crashcam-clears-mixer-pitch", false, DeclinedDetail);
    co_return;
  }
  co_await Pause(0.3f);
  float during = authored;
  mixer->GetFloat(kCrashCamMixerPitch, during);
  Crash().EndSequence();
  co_await WaitOutRecovery();
  // Starts from the value during the shot, so if the mixer is gone or cannot be read, a pitch
  // changed by the shot counts as not cleared.
  float after = during;
  // Fetched again because the settings may have lost or changed their mixer during the waits.
  mixer = CrashCamSettingsMixer();
  if (mixer != nullptr) mixer->GetFloat(kCrashCamMixerPitch, after);
  Check("crashcam-clears-mixer-pitch", platform::Mathf::Approximately(after, authored),
        "authored=" + CrashCamNum(authored) + " during=" + CrashCamNum(during) + " after=" + CrashCamNum(after));
}

// The results go into the caller's own variables, which works because the caller awaits this
// routine and so keeps them alive across its suspensions.
platform::Coroutine VEXA_CrashCamProbe::PhotoModeFreeze(float& duringPhoto, float& afterPhoto) {
  VEXA::EnterPhotoMode();
  co_await Pause(0.3f);
  duringPhoto = Time::timeScale();
  VEXA::ExitPhotoMode();
  // Leaving photo mode may still leave a shot or a ramp to finish. The further pause catches a
  // late write to the clock that would follow the idle state.
  co_await WaitForTimeIdle();
  co_await Pause(0.2f);
  afterPhoto = Time::timeScale();
}

platform::Coroutine VEXA_CrashCamProbe::SectionPhotoModeInterplay() {
  Crash().autoTrigger = false;
  Crash().ResetCooldownForTesting();
  const float noteMaximum = Crash().maximumDuration;
  const float noteMinimum = Crash().minimumDuration;
  const bool noteCancel = Crash().cancelOnInput;
  // Neither running out nor player input should end the shot while photo mode is opened over it,
  // so both limits go to 30 s and cancelling is off.
  Crash().maximumDuration = 30.0f;
  Crash().minimumDuration = 30.0f;
  Crash().cancelOnInput = false;
  // The baseline below is the value both cases compare with, so it must not be read from a clock
  // still ramping.
  co_await WaitForTimeIdle();

  // Photo mode opened during the shot.
  const float baseline = Time::timeScale();
  const Vector3 anchor = SyntheticAnchorAhead();
  bool began = BeginShot(anchor);
  if (!began) {
    Check("crashcam-photomode-during-sequence-restores-timescale", false, DeclinedDetail);
  } else {
    co_await Pause(0.3f);
    const float duringSequence = Time::timeScale();
    float duringPhoto = 0.0f;
    float afterPhoto = 0.0f;
    co_await PhotoModeFreeze(duringPhoto, afterPhoto);
    // Both comparisons are exact. A shot still writing its slow motion would lift the scale off 0
    // during photo mode, and a photo mode that put back the slowed scale it found on entry would
    // miss the baseline.
    Check("crashcam-photomode-during-sequence-restores-timescale", duringPhoto == 0.0f && afterPhoto == baseline,
          "began=" + FormatBool(began) + " baseline=" + CrashCamNum(baseline) + " duringSequence=" +
              CrashCamNum(duringSequence) + " duringPhoto=" + CrashCamNum(duringPhoto) +
              " (must be exactly 0 \u2014 the freeze has to hold) afterPhoto=" + CrashCamNum(afterPhoto));
  }

  // Photo mode opened while the clock ramps back after the shot.
  Crash().ResetCooldownForTesting();
  began = BeginShot(anchor);
  if (!began) {
    Check("crashcam-photomode-during-recovery-restores-timescale", false, DeclinedDetail);
  } else {
    co_await Pause(0.3f);
    Crash().EndSequence();
    co_await Pause(std::min(0.25f * Crash().recoverDuration, 0.1f));
    // Part of the pass condition: if the ramp was already over, photo mode opened on a normal
    // clock and the case has proved nothing.
    const bool caughtMidRamp = Crash().IsRecoveringTime();
    const float rampScaleAtEntry = Time::timeScale();
    float duringPhoto = 0.0f;
    float afterPhoto = 0.0f;
    co_await PhotoModeFreeze(duringPhoto, afterPhoto);
    Check("crashcam-photomode-during-recovery-restores-timescale",
          caughtMidRamp && duringPhoto == 0.0f && afterPhoto == baseline,
          "began=" + FormatBool(began) + " caughtMidRamp=" + FormatBool(caughtMidRamp) + " baseline=" +
              CrashCamNum(baseline) + " rampScaleAtEntry=" + CrashCamNum(rampScaleAtEntry) + " duringPhoto=" +
              CrashCamNum(duringPhoto) + " (must be exactly 0 \u2014 the freeze has to hold) afterPhoto=" +
              CrashCamNum(afterPhoto));
  }

  // Reached only when the section runs to its end; after an exception RestoreAll gives these three
  // back from the snapshot.
  Crash().maximumDuration = noteMaximum;
  Crash().minimumDuration = noteMinimum;
  Crash().cancelOnInput = noteCancel;
}

}  // namespace QuorvaneGames
