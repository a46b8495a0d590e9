// The replay probe's clip section: the photo-mode hand-over gate, the clip
// drive that fills the ring buffer, the round trip and file gates, and the
// six gates that play clips on the live scene (play, spawn-skip, frame
// scale, seek damage, timeline, validation), always in this order: the play
// gate turns the recording into the clip every later gate starts from.
//
// What a gate changes that the probe does not own (the physics step, the
// director's clip vehicle templates) is given back by the gate, by a guard
// when the gate is cut short or throws, and by RestoreAll in any case. Only
// clip files this run wrote are registered for the end-of-run clean-up: a
// listing is taken before each save and only paths that were not in it are
// registered.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageData.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/reflection.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

namespace {

namespace fs = std::filesystem;
using platform::FormatBool;
using platform::Quaternion;
using platform::Vector3;

constexpr const char* kClipSectionPhotoHostName = "VEXA_ReplayProbe_PhotoModeInactive";
constexpr const char* kClipSectionPlayName = "VEXA_ReplayProbe play";
// Also used as the file-name prefix when the validation gate looks for files its refused save may
// have written after all.
constexpr const char* kClipSectionShortName = "VEXA_ReplayProbe short";
// Searched for in the messages of both CaptureClip and SaveClip, so rewording the refusal there
// makes the validation gate fail even though the clip was refused.
constexpr const char* kClipSectionTooShort = "Less than 1 second";

// The WhatFails texts go to Check with the final verdict and also when a gate can't arm, so they
// describe the defect in general and leave the measured values to the detail text.
constexpr const char* kClipSectionPhotoWhatFails =
    "Stopping a replay finds the photo-mode component through a scene search that skips inactive objects: when the "
    "object hosting photo mode was deactivated while the static photo-mode flag is still set, the forced exit from "
    "photo mode is skipped, photo mode stays on after the replay, and its own later exit writes back the paused "
    "replay's time scale (0), so the game stays frozen.";
constexpr const char* kClipSectionPlayWhatFails =
    "PlayClip does not run the normal replay start against a buffer built from the clip (wrong window, vehicle not "
    "matched by name, frames not pinned), StopReplay does not restore the live world or leaves the director on the "
    "clip's buffer / capture (recording would then write into the clip), or the facade SaveReplayClip / "
    "ListReplayClips / PlayReplayClip is not wired.";
constexpr const char* kClipSectionSpawnWhatFails =
    "Clip vehicle matching is wrong: a live car is not matched by name with its \"(Clone)\" endings ignored, a car "
    "already used is matched twice, an unmatched vehicle is not spawned from the director's clip vehicle templates "
    "(by template name) at its first frame, a vehicle with no match is not skipped with exactly one warning naming "
    "it, or a car spawned for the clip survives the replay's stop.";
constexpr const char* kClipSectionScaleWhatFails =
    "A clip recorded at a different fixed step plays at the wrong speed (clip frames stepped 1:1 instead of mapping "
    "playback time t to clip frame t / clip.fixedDeltaTime), the pose / velocity snap to the floor frame instead of "
    "interpolating, discrete data is not taken from the floor frame, or impacts on frames a faster mapping skips "
    "over are never applied.";
constexpr const char* kClipSectionSeekWhatFails =
    "Seeking inside a saved clip does not resynchronise damage: seeking back past an impact keeps its dent (no "
    "clip-start restore), re-applies the impacts on top of the dents already there, or seeking forward again does "
    "not re-apply them; or a clip-start snapshot that no longer fits the rig wipes the car's dents (InstantRepair "
    "before a restore that is then refused, impacts re-applied on the wrong base) instead of leaving the car as it "
    "is.";
constexpr const char* kClipSectionTimelineWhatFails =
    "A saved clip's damaging impact is missing from the replay timeline when it is weaker than the 500 N\u00B7s "
    "strong-impact threshold: clips store no damage-snapshot ids, so BuildTimeline must read "
    "VEXA_ReplayClip.ImpactFlagDamaging in clip mode (or FromBuffer does not set it).";
constexpr const char* kClipSectionValidateWhatFails =
    "The clip checker lets an insane clip through (a fixed step outside 0.001 to 0.1 s, a not-a-number or infinite "
    "value written into the rigid body, a spawned car's first pose missing or without a usable orientation, a "
    "string longer than the loader's limit), the writer stores such a clip, or clip play starts or spawns for it; "
    "or capturing or saving a clip accepts a window shorter than 1 s that clip play would always refuse.";

using ClipSectionSnapshots = std::vector<std::unique_ptr<VEXA_DamageData::VEXA_DamageSnapshot>>;

std::string ClipSectionNum(std::int64_t value) { return std::to_string(value); }
std::string ClipSectionResult(VEXA_ReplayStartResult result) { return VEXA_ReplayStartResultName(result); }
bool ClipSectionContains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The index of the vehicle named exactly `name` in the clip; -1 when none.
int ClipSectionVehicleIndex(const VEXA_ReplayClip* clip, const VEXA_CarController* vehicle) {
  // The whole name has to match, including any "(Clone)" ending and letter case, and the first
  // match wins when a clip holds the same name twice. Callers treat -1 as car not in this clip.
  if (clip == nullptr || vehicle == nullptr) return -1;
  const std::string& name = vehicle->gameObject().name();
  for (std::size_t i = 0; i < clip->vehicleNames.size(); ++i)
    if (clip->vehicleNames[i] == name) return static_cast<int>(i);
  return -1;
}

// The clip files listed now whose names were not in `before` (letter case ignored).
std::vector<std::string> ClipSectionNewPaths(const std::vector<std::string>& before,
                                             const std::vector<std::string>& after) {
  // Keeps the order of the later listing. A file that existed before a save is never returned, so
  // the gates can't register a user's clip for deletion.
  std::vector<std::string> fresh;
  for (const std::string& path : after)
    if (VEXA_ReplayProbe::IndexOfPath(&before, path) < 0) fresh.push_back(path);
  return fresh;
}

bool ClipSectionStemStartsWith(const std::string& path, std::string_view prefix) {
  // Only the start of the stem is tested, so a file name that carries more after the clip's name
  // still matches.
  return fs::path(path).stem().string().starts_with(prefix);
}

// Counts the director's clip warnings through the probe while it lives.
struct ClipSectionLogHook {
  // Subscribed under the probe's log key for exactly this object's lifetime. The gates open a
  // narrow scope around the one call whose warnings they count, so earlier or later warnings don't
  // reach the counters.
  explicit ClipSectionLogHook(VEXA_ReplayProbe* probe) : key(probe->ClipLogKey()) {
    platform::Debug::Subscribe(key, [probe](const platform::LogLine& line) {
      probe->OnClipLog(line.text, line.stackText, line.kind);
    });
  }
  ~ClipSectionLogHook() { platform::Debug::Unsubscribe(key); }
  // A copy would unsubscribe the shared key when it is destroyed and cut off the original hook, so
  // copying is ruled out.
  ClipSectionLogHook(const ClipSectionLogHook&) = delete;
  ClipSectionLogHook& operator=(const ClipSectionLogHook&) = delete;
  const void* key;
};

// Gives back the clip gates' own changes however the gate ends.
struct ClipSectionGiveBack {
  // As a local of a gate's coroutine, this also runs when the frame is destroyed early or an
  // exception leaves it. The gates may still give things back themselves before the end, because a
  // second call finds nothing left to do.
  VEXA_ReplayProbe* probe;
  ~ClipSectionGiveBack() { probe->GiveBackClipGateChanges(); }
};

// The clip-start damage bases of a playback, reached by their name; null when the field is not declared.
ClipSectionSnapshots* ClipSectionBaseSnapshots(VEXA_ReplayPlayback* playback) {
  // The result points into the playback, so it is good only as long as that playback lives and has
  // to be fetched again after a call that may change it. Null covers both no playback and an
  // unknown field.
  if (playback == nullptr) return nullptr;
  const auto handle = platform::FindFieldHandle<ClipSectionSnapshots, VEXA_ReplayPlayback>("clipBaseSnapshots");
  return handle ? &handle->Get(*playback) : nullptr;
}

// A director, a clip under test and no replay running; else the gate's cannot-arm failure.
bool ClipSectionCanPlay(VEXA_ReplayProbe& probe, const char* gate, const char* whatFails) {
  // Reports the failed check itself, so a gate that gets false only has to return. The gates call
  // it before they dereference clipUnderTest.
  if (probe.director.get() != nullptr && !VEXA_ReplayDirector::IsActive() && probe.clipUnderTest != nullptr)
    return true;
  probe.Check(gate, false, "no director / clip under test, or a replay is still active", whatFails);
  return false;
}

// State the frame-scale gate shares with its two stepping routines.
struct ClipSectionScaleRun {
  // Held through a shared_ptr by the gate and by the stepping coroutine it starts, so the state
  // stays alive while either of them still uses it.
  VEXA_ReplayProbe* probe = nullptr;
  // Failed as the default lets run A's stepping loop end at once if the clip never started.
  VEXA_ReplayStartResult resultA = VEXA_ReplayStartResult::Failed;
  int stepsA = 0;
  double realStart = 0.0;
  VEXA_ReplayPlayback* playbackB = nullptr;
};

platform::Coroutine ClipSectionStepRunA(std::shared_ptr<ClipSectionScaleRun> run) {
  // Counts from 0 through 60, so it waits for 61 physics steps unless 10 s of real time run out
  // first. At half a clip frame per step that covers 30.5 frames, enough to pass the speed peak
  // that lies 30 frames after the seek.
  while (run->resultA == VEXA_ReplayStartResult::Started && run->stepsA <= 60 &&
         platform::Time::realtimeSinceStartupAsDouble() - run->realStart < 10.0) {
    co_await platform::WaitForFixedUpdate{};
    ++run->stepsA;
  }
}

platform::Coroutine ClipSectionStepRunB(std::shared_ptr<ClipSectionScaleRun> run) {
  for (;;) {
    const VEXA_ReplayDirector* d = run->probe->director.get();
    // Run B has no step count: it ends when the director pauses, stops or plays something else, or
    // after 15 s of real time. playbackB is only compared by address here, so a playback that has
    // already gone is never dereferenced.
    if (run->playbackB == nullptr || d == nullptr || d->Playback() != run->playbackB ||
        !VEXA_ReplayDirector::IsActive() || d->IsPaused() ||
        platform::Time::realtimeSinceStartupAsDouble() - run->realStart >= 15.0)
      co_return;
    co_await platform::WaitForFixedUpdate{};
  }
}

// Every difference of consecutive positions equals `scale` within 1e-9; the
// last one may instead be positive and smaller when `shortLastAllowed`.
bool ClipSectionEvenIncrements(const std::vector<double>& positions, double scale, bool shortLastAllowed) {
  // Fewer than two samples prove nothing about the step and count as a failure, which also covers
  // a run in which sampling never started.
  if (positions.size() < 2) return false;
  for (std::size_t i = 1; i < positions.size(); ++i) {
    const double step = positions[i] - positions[i - 1];
    if (std::fabs(step - scale) <= 1e-9) continue;
    const bool last = i + 1 == positions.size();
    // Lets the playhead stop at the window's end in the middle of a step. With scale 2, the
    // positions 0, 2, 4, 5 pass when a short last step is allowed, while 0, 2, 3, 5 fail because
    // the short step is not the last one.
    if (last && shortLastAllowed && step > 0.0 && step < scale) continue;
    return false;
  }
  return true;
}

}  // namespace

void VEXA_ReplayProbe::GiveBackClipGateChanges() {
  // A positive value means that a gate has changed the physics step. Setting it back to -1
  // afterwards makes a second call harmless, which matters because the gate, its guard and
  // RestoreAll may all end up here.
  if (savedFixedDeltaTime > 0.0f) platform::Time::SetFixedDeltaTime(savedFixedDeltaTime);
  savedFixedDeltaTime = -1.0f;
  // The templates are written back only when a gate has marked them as overridden. Without that
  // condition, a call with no saved list would replace the director's own templates with an empty
  // one.
  if (GiveBackOnce(clipPrefabsOverridden))
    if (VEXA_ReplayDirector* d = director.get())
      d->clipVehiclePrefabs = savedClipPrefabs ? *savedClipPrefabs : std::vector<platform::Ref<VEXA_CarController>>{};
  savedClipPrefabs.reset();
}

// ---------------------------------------------------------------------------
// The section

platform::Coroutine VEXA_ReplayProbe::RunClipGates() {
  co_await RunPhotoModeInactiveHostGate();
  // Has to be noted before the first gate that can save a clip, since after a save the folder
  // exists either way and could no longer be told from the user's own.
  clipFolderCreatedByProbe = !platform::Files::DirectoryExists(VEXA_ReplayClipIO::Folder());
  // Fills the ring buffer with a drive that contains motion, a prop and, ideally, damaging
  // impacts. The frame-scale and seek gates fail for lack of provocation when the car was not hit
  // in it.
  co_await RecordClipDrive();
  RunClipRoundTripGate();
  RunClipIOGate();
  // Sets clipUnderTest. If it fails before that, the gates that need the clip report that they
  // can't arm instead of playing an older one.
  co_await RunClipPlayGate();
  co_await RunClipSpawnSkipGate();
  co_await RunClipFrameScaleGate();
  co_await RunClipSeekDamageGate();
  co_await RunClipTimelineDamagingGate();
  co_await RunClipValidateGate();
}

platform::Coroutine VEXA_ReplayProbe::RecordClipDrive() {
  // Cleared before the early return, so a drive that never ran reports 0 impacts and not the count
  // of an earlier one.
  clipDriveImpacts = 0;
  VEXA_ReplayDirector* d = director.get();
  if (d == nullptr || VEXA_ReplayDirector::IsActive()) co_return;
  {
    // Everything in this block is undone by the Closing guard at its closing brace, which comes
    // before the impact count is read and the metric is written.
    AcquireDriveControl();
    liveImpacts = 0;
    countImpacts = true;
    VEXA_Events::OnVEXACollisionEnter.Subscribe(this, &VEXA_ReplayProbe::OnProbeCollisionEnter);
    // Stops counting, unsubscribes and releases the car however the drive ends, also when the
    // coroutine is destroyed during one of the waits. The collision event would otherwise keep a
    // handler on this probe.
    struct Closing {
      VEXA_ReplayProbe* probe;
      ~Closing() {
        probe->countImpacts = false;
        VEXA_Events::OnVEXACollisionEnter.Unsubscribe(probe, &VEXA_ReplayProbe::OnProbeCollisionEnter);
        probe->ReleaseControl();
      }
    } const closing{this};
    dropBox = SpawnDropBox();
    co_await WaitGameSeconds(1.5f, true);

    platform::GameObject* box = dropBox.get();
    VEXA_CarController* vehicle = car.get();
    if (platform::Rigidbody* boxBody = box != nullptr ? box->GetComponent<platform::Rigidbody>() : nullptr;
        boxBody != nullptr && vehicle != nullptr) {
      // Beside and behind the car, out of its path: it only lies in the recording as a prop.
      const platform::Transform& frame = vehicle->transform();
      // 4 m to the left, 2 m behind and 0.6 m up: for a car at the origin that faces +z with +x to
      // its right, the box goes to (-4, 0.6, -2).
      const Vector3 at = frame.position() - frame.right() * 4.0f - frame.forward() * 2.0f + Vector3::up() * 0.6f;
      // Cleared before the move, so the box does not carry the speed of its earlier fall to the
      // new place.
      boxBody->SetVelocity(Vector3::zero());
      boxBody->SetAngularVelocity(Vector3::zero());
      boxBody->SetPosition(at);
      boxBody->SetRotation(frame.rotation());
      // The transform is set along with the body, so code that reads either one sees the new pose
      // at once, without waiting for a physics step to bring them together.
      box->transform().SetPosition(at);
      box->transform().SetRotation(frame.rotation());
    }

    // The drive is measured in game time, so its recorded length does not depend on the frame
    // rate. Real time only limits the wait to 20 s in case game time runs slowly or stands still.
    const double startGame = platform::Time::timeAsDouble();
    const double startReal = platform::Time::realtimeSinceStartupAsDouble();
    for (;;) {
      const double t = platform::Time::timeAsDouble() - startGame;
      if (t >= 3.0 || platform::Time::realtimeSinceStartupAsDouble() - startReal >= 20.0) break;
      // For the first 2 s only the first input is used, at full. The last second lowers it to 0.6
      // and adds 0.5 on the third, so the recording holds two different phases of driving.
      if (t < 2.0) HandOverInputs(1.0f, 0.0f, 0.0f, 0.0f);
      else HandOverInputs(0.6f, 0.0f, 0.5f, 0.0f);
      co_await waitFixed;
    }
    co_await WaitGameSeconds(0.5f, true);
  }
  clipDriveImpacts = liveImpacts;
  // Fetched again because the director may have gone during the waits above; the metric then shows
  // 0 seconds.
  d = director.get();
  AddMetric("clip.drive", "impactsOnPlayerDuringDrive=" + ClipSectionNum(clipDriveImpacts) + " recordedSeconds=" +
                              platform::Format(d != nullptr ? d->RecordedSeconds() : 0.0f, "F1"));
}

// ---------------------------------------------------------------------------
// Photo mode with an inactive host

platform::Coroutine VEXA_ReplayProbe::RunPhotoModeInactiveHostGate() {
  const char* name = "replay-photomode-inactive-host";
  if (director.get() == nullptr || VEXA_ReplayDirector::IsActive() || VEXA_PhotoMode::IsActive) {
    Check(name, false, "no director, or a replay / photo mode is still active", kClipSectionPhotoWhatFails);
    co_return;
  }
  // Gives the ring buffer 1.5 s of game time to fill, so that StartReplay has something to play.
  co_await WaitGameSeconds(1.5f, false);
  VEXA_ReplayDirector* d = director.get();
  platform::GameObject* host = platform::GameObject::Create(kClipSectionPhotoHostName);
  // Also stored in a member, so the host can still be found if the gate is cut short before its
  // own clean-up below.
  probePhotoModeHost = host;
  VEXA_PhotoMode* photo = host->AddComponent<VEXA_PhotoMode>();
  // The component can disappear during the wait further down, so it is looked up through this
  // reference afterwards and not through the raw pointer.
  const platform::Ref<VEXA_PhotoMode> photoRef = photo;
  // Read before the replay starts, because starting and pausing it change the time scale these
  // values are later compared with.
  const float timeScaleBefore = platform::Time::timeScale();
  const bool audioPauseBefore = platform::AudioListener::pause();
  const VEXA_ReplayStartResult result = d != nullptr ? d->StartReplay() : VEXA_ReplayStartResult::Failed;
  const bool started = result == VEXA_ReplayStartResult::Started;
  bool entered = false, hostInactive = false;
  if (started) {
    // Paused before photo mode is entered, so photo mode takes the paused time scale of 0 as the
    // one to give back. A forced exit that gets skipped then leaves the game visibly frozen.
    d->SetPaused(true);
    photo->EnterPhotoMode();
    entered = VEXA_PhotoMode::IsActive && photo->InPhotoMode();
    // Creates the state under test: the static photo-mode flag is still set while the object
    // hosting the component is inactive and so invisible to a search of active objects.
    host->SetActive(false);
    hostInactive = !host->activeInHierarchy();
    co_await platform::NextFrame{};
    if (VEXA_ReplayDirector* now = director.get()) now->StopReplay();
  }
  // All results are read before the clean-up below, which would repair the very state the check is
  // looking for.
  const float timeScaleAfter = platform::Time::timeScale();
  const bool audioPauseAfter = platform::AudioListener::pause();
  const bool photoActiveAfter = VEXA_PhotoMode::IsActive;
  VEXA_PhotoMode* still = photoRef.get();
  const bool hostStillInPhotoMode = still != nullptr && still->InPhotoMode();

  // Leaving photo mode comes before the host is destroyed, and the time scale is set only after
  // both, because photo mode's own exit writes back the 0 it saved.
  if (hostStillInPhotoMode) still->ExitPhotoMode();
  if (platform::GameObject* made = probePhotoModeHost.get()) platform::Destroy(made);
  probePhotoModeHost = nullptr;
  platform::Time::SetTimeScale(timeScaleBefore);
  platform::AudioListener::SetPause(audioPauseBefore);

  // Time scale and audio pause are compared exactly: they should be the same stored values written
  // back, not newly computed ones, so no tolerance is needed.
  const bool pass = started && entered && hostInactive && !photoActiveAfter && !hostStillInPhotoMode &&
                    timeScaleAfter == timeScaleBefore && audioPauseAfter == audioPauseBefore;
  Check(name, pass,
        "result=" + ClipSectionResult(result) + " photoEntered=" + FormatBool(entered) +
            " hostInactive=" + FormatBool(hostInactive) + " timeScaleBeforeReplay=" +
            platform::FormatFloat(timeScaleBefore) + " afterStopReplay=" + platform::FormatFloat(timeScaleAfter) +
            " photoIsActiveAfterStop=" + FormatBool(photoActiveAfter) +
            " hostStillInPhotoMode=" + FormatBool(hostStillInPhotoMode) +
            " audioPauseBeforeReplay=" + FormatBool(audioPauseBefore) + " afterStop=" + FormatBool(audioPauseAfter),
        kClipSectionPhotoWhatFails);
}

// ---------------------------------------------------------------------------
// Play

platform::Coroutine VEXA_ReplayProbe::RunClipPlayGate() {
  const char* name = "replay-clip-play";
  // Dropped first, so a failure anywhere before the new clip is loaded leaves later gates without
  // a clip instead of with one from an earlier run.
  clipUnderTest.reset();
  VEXA_ReplayDirector* d = director.get();
  if (d == nullptr || VEXA_ReplayDirector::IsActive()) {
    Check(name, false, "no director, or a replay is still active", kClipSectionPlayWhatFails);
    co_return;
  }
  // Only a file this save wrote is taken and registered; one already in the folder never is.
  const std::vector<std::string> before = VEXA::ListReplayClips();
  const bool saved = VEXA::SaveReplayClip(kClipSectionPlayName);
  const std::vector<std::string> listed = VEXA::ListReplayClips();
  std::string path;
  for (const std::string& entry : ClipSectionNewPaths(before, listed))
    if (ClipSectionStemStartsWith(entry, kClipSectionPlayName)) {
      path = entry;
      break;
    }
  // Registered before the load is tried, so a file that was written but can't be read back is
  // still cleaned up. The look-up keeps a path that is already in the list from being added twice.
  if (!path.empty()) {
    std::vector<std::string> registered;
    for (const fs::path& file : probeClipFiles) registered.push_back(file.string());
    if (IndexOfPath(&registered, path) < 0) probeClipFiles.emplace_back(path);
  }
  std::unique_ptr<VEXA_ReplayClip> loadedClip;
  std::string loadError;
  const bool loaded = !path.empty() && VEXA_ReplayClipIO::Load(path, loadedClip, loadError);
  // Shared from here on, because this gate, the step sampler and the later gates all hold the same
  // clip.
  std::shared_ptr<VEXA_ReplayClip> clip = std::move(loadedClip);
  VEXA_CarController* vehicle = car.get();
  const int v = ClipSectionVehicleIndex(clip.get(), vehicle);
  // A missing car counts as a failure to arm, because v is used below as the slot to look up and
  // as the vehicle row to sample. It is -1 when the clip did not load, too.
  if (!saved || !loaded || v < 0) {
    Check(name, false,
          "saved=" + FormatBool(saved) + " listed=" + ClipSectionNum(static_cast<std::int64_t>(listed.size())) +
              " path='" + path + "' loaded=" + FormatBool(loaded) + " ('" + loadError +
              "') vehicleIndex=" + ClipSectionNum(clip != nullptr ? v : -1),
          kClipSectionPlayWhatFails);
    co_return;
  }

  // Arm: the live world before the play.
  clipUnderTest = clip;
  // Kept so the gate can show both halves of the swap: these pointers must differ from the
  // director's while the clip plays and be the same again after the stop.
  VEXA_ReplayBuffer* ownBuffer = d->Buffer();
  VEXA_ReplayCapture* ownCapture = d->Capture();
  platform::Rigidbody* body = vehicle->Rigid().get();
  const Vector3 prePosition = body != nullptr ? body->position() : Vector3::zero();
  const Quaternion preRotation = body != nullptr ? body->rotation() : Quaternion::identity();
  const Vector3 preVelocity = body != nullptr ? body->velocity() : Vector3::zero();
  const Vector3 preAngular = body != nullptr ? body->angularVelocity() : Vector3::zero();
  const VEXA_Gearbox* gearbox = vehicle->Gearbox().get();
  const int preGear = gearbox != nullptr ? gearbox->currentGear : 0;
  // A copy and not a reference, since the play changes the live zones.
  const std::vector<float> preZones = CopyZones(vehicle);
  const bool preKinematic = body != nullptr && body->isKinematic();
  const VEXA_Damage* damage = vehicle->Damage().get();
  const std::int32_t preFilter = damage != nullptr ? damage->damageFilter : 0;
  const float preTimeScale = platform::Time::timeScale();
  const VEXA_Input* input = vehicle->Inputs().get();
  const bool preOverride = input != nullptr && input->overridePlayerInputs;
  platform::GameObject* box = dropBox.get();
  const platform::Ref<platform::Rigidbody> boxBody = box != nullptr ? box->GetComponent<platform::Rigidbody>() : nullptr;
  const Vector3 boxPosition = boxBody ? boxBody->position() : Vector3::zero();

  const VEXA_ReplayStartResult result = VEXA::PlayReplayClip(*clip);
  const bool started = result == VEXA_ReplayStartResult::Started;
  const std::string message = d->LastStartMessage();
  const bool playingClip = d->IsPlayingClip();
  // Both must have changed. With the capture or the buffer still its own, the director could go on
  // recording into the live history or the clip.
  const bool swapped = d->Buffer() != ownBuffer && d->Capture() != ownCapture;
  const VEXA_ReplayPlayback* playback = started ? d->Playback() : nullptr;
  const bool slotIsCar = playback != nullptr && playback->SlotVehicle(v) == vehicle;
  const float frameScale = playback != nullptr ? playback->FrameScale : 0.0f;
  // The box only has to be resolved when it made it into the recording, so a clip without it does
  // not fail the gate.
  const bool clipHasBox = std::find(clip->propPaths.begin(), clip->propPaths.end(), std::string(DropBoxName)) !=
                          clip->propPaths.end();
  bool boxResolved = false;
  if (started && boxBody && d->Capture() != nullptr)
    for (const platform::Ref<platform::Rigidbody>& prop : d->Capture()->Props())
      boxResolved = boxResolved || prop.get() == boxBody.get();
  const std::int64_t startFrame = playback != nullptr ? playback->frame : 0;
  // Starts after PlayClip, so no step from before the start is sampled, and the position list
  // counts only steps in which the clip was really playing.
  BeginClipSampling(clip, v);

  if (started) co_await WaitGameSeconds(1.0f, false, name);
  // Switched off before StopReplay, so the accumulators hold nothing but steps of the play itself.
  clipSampling = false;
  d = director.get();
  playback = started && d != nullptr ? d->Playback() : nullptr;
  const std::int64_t framesAdvanced = playback != nullptr ? playback->frame - startFrame : 0;
  const int pinnedSteps = static_cast<int>(clipSamplePositions.size());
  // Both reference values must be in place before the sample is requested, because
  // TakeRestoreSample writes them into the body.
  restoreReferencePosition = prePosition;
  restoreReferenceRotation = preRotation;
  VEXA::StopReplay();
  // Read right after the stop, with no wait in between, so the recorder can't have added a frame
  // yet. It is the baseline for the check that recording goes on.
  const std::int64_t newestAtStop = ownBuffer != nullptr ? ownBuffer->NewestFrame() : -1;
  const bool ownBack = d != nullptr && d->Buffer() == ownBuffer && d->Capture() == ownCapture &&
                       !d->IsPlayingClip() && !VEXA_ReplayDirector::IsActive();
  // Measured in the same frame as the stop, before physics can move the box again.
  const float boxError = boxBody ? (boxBody->position() - boxPosition).magnitude() : 0.0f;

  // The old result is cleared before the new request is made; the other way round, a leftover true
  // could end the wait below before any sample was taken.
  restoreSampled = false;
  restoreSampleRequested = true;
  const double askedAt = platform::Time::realtimeSinceStartupAsDouble();
  // The sample is taken in a physics step, which need not happen in every frame, so the gate polls
  // for it and gives up after 5 s of real time.
  while (!restoreSampled && platform::Time::realtimeSinceStartupAsDouble() - askedAt < 5.0)
    co_await platform::NextFrame{};
  // Withdraws a request that timed out. Left pending, it would move the car to the old reference
  // pose in some later step.
  restoreSampleRequested = false;
  vehicle = car.get();
  const std::vector<float> afterZones = CopyZones(vehicle);
  const float positionError = (restoredPosition - prePosition).magnitude();
  float rotationError = 0.0f;
  // Uses the largest component difference, the same measure as the step sampler, so a restore that
  // returns -q instead of q counts as an error.
  for (float difference : {restoredRotation.x - preRotation.x, restoredRotation.y - preRotation.y,
                           restoredRotation.z - preRotation.z, restoredRotation.w - preRotation.w})
    rotationError = std::max(rotationError, std::fabs(difference));
  const float velocityError = (restoredVelocity - preVelocity).magnitude();
  const float angularError = (restoredAngularVelocity - preAngular).magnitude();
  platform::Rigidbody* bodyNow = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  const VEXA_Damage* damageNow = vehicle != nullptr ? vehicle->Damage().get() : nullptr;
  const VEXA_Input* inputNow = vehicle != nullptr ? vehicle->Inputs().get() : nullptr;
  const float timeScaleNow = platform::Time::timeScale();
  // A car without a damage component passes the filter comparison, but one without a body or an
  // input component fails. The box error is 0 when there was no box to begin with.
  const bool restored = restoreSampled && positionError <= 1e-5f && rotationError <= 1e-6f &&
                        angularError <= 1e-4f && velocityError <= 1e-4f && restoredGear == preGear &&
                        ZonesEqual(&preZones, &afterZones) &&
                        (bodyNow != nullptr && bodyNow->isKinematic() == preKinematic) &&
                        (damageNow == nullptr || damageNow->damageFilter == preFilter) &&
                        timeScaleNow == preTimeScale &&
                        (inputNow != nullptr && inputNow->overridePlayerInputs == preOverride) && boxError <= 1e-4f;

  co_await WaitGameSeconds(0.3f, false);
  const std::int64_t newestNow = ownBuffer != nullptr ? ownBuffer->NewestFrame() : -1;
  // Recording must have continued in the same buffer, with its first new frame marked as a cut. If
  // the newest frame was 400 at the stop, 401 has to be the cut, or the time spent in the replay
  // would read as one continuous motion.
  const bool resumedAfterCut =
      ownBuffer != nullptr && newestNow > newestAtStop && ownBuffer->IsCut(newestAtStop + 1);

  // A second at a 0.02 s step is 50 frames, so 44 to 56 leaves six frames either way for the
  // wait's own timing. The scale must be exactly 1, because the clip was recorded at the live
  // step.
  const bool pass = playingClip && swapped && started && slotIsCar && frameScale == 1.0f &&
                    (boxResolved || !clipHasBox) && pinnedSteps >= 40 && framesAdvanced >= 44 &&
                    framesAdvanced <= 56 && clipSampleMaxPosition <= 1e-4f && clipSampleMaxRotation <= 1e-5f &&
                    clipSampleGearMismatches == 0 && restored && ownBack && resumedAfterCut;
  Check(name, pass,
        "file='" + fs::path(path).filename().string() + "' clip=" + ClipSectionNum(clip->frameCount) + " frames, " +
            ClipSectionNum(clip->VehicleCount()) + " vehicles, " + ClipSectionNum(clip->PropCount()) + " props, " +
            ClipSectionNum(static_cast<std::int64_t>(clip->events.size())) + " events | result=" +
            ClipSectionResult(result) + " message='" + message + "' playingClip=" + FormatBool(playingClip) +
            " bufferAndCaptureSwapped=" + FormatBool(swapped) + " slot[" + ClipSectionNum(v) +
            "]IsPlayer=" + FormatBool(slotIsCar) + " frameScale=" + platform::FormatFloat(frameScale) +
            " clipHasDropBox=" + FormatBool(clipHasBox) + " dropBoxResolvedByPath=" + FormatBool(boxResolved) +
            " | 1 s: framesAdvanced=" + ClipSectionNum(framesAdvanced) + " (44..56) pinnedSteps=" +
            ClipSectionNum(pinnedSteps) + " maxPinError=" + platform::Format(clipSampleMaxPosition, "G3") +
            "m rot=" + platform::Format(clipSampleMaxRotation, "G3") +
            " gearMismatches=" + ClipSectionNum(clipSampleGearMismatches) +
            " | restore: positionError=" + platform::Format(positionError, "G4") +
            "m rotationError=" + platform::Format(rotationError, "G4") +
            " velocityError=" + platform::Format(velocityError, "G4") +
            " angularError=" + platform::Format(angularError, "G4") + " gear " + ClipSectionNum(preGear) + "->" +
            ClipSectionNum(restoredGear) + " zones " + Zones(&preZones) + "->" + Zones(&afterZones) +
            " timeScale " + platform::FormatFloat(preTimeScale) + "->" + platform::FormatFloat(timeScaleNow) +
            " dropBoxError=" + platform::Format(boxError, "G4") + "m restored=" + FormatBool(restored) +
            " | ownBufferAndCaptureBack=" + FormatBool(ownBack) +
            " recordingResumedAfterCut=" + FormatBool(resumedAfterCut),
        kClipSectionPlayWhatFails);
}

// ---------------------------------------------------------------------------
// Spawn and skip

platform::Coroutine VEXA_ReplayProbe::RunClipSpawnSkipGate() {
  const char* name = "replay-clip-spawn-skip";
  const VEXA_CarController* prototype = PrototypeTemplate();
  VEXA_ReplayDirector* d = director.get();
  VEXA_CarController* vehicle = car.get();
  const std::shared_ptr<VEXA_ReplayClip> clip = clipUnderTest;
  if (d == nullptr || VEXA_ReplayDirector::IsActive() || clip == nullptr || vehicle == nullptr ||
      prototype == nullptr || prototype == vehicle) {
    Check(name, false,
          "the director, the clip under test or a prototype template from VEXA_PrototypeContent distinct from the "
          "car is missing, or a replay is still active",
          kClipSectionSpawnWhatFails);
    co_return;
  }
  // Declared before any change is made, so every later way out of this gate returns the director's
  // templates.
  const ClipSectionGiveBack giveBack{this};
  const int sourceSlot = ClipSectionVehicleIndex(clip.get(), vehicle);
  const std::string templateName = prototype->gameObject().name();
  const std::string templateBase = VEXA_ReplayClipIO::BaseName(templateName);
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  // The cars that were live before the play. A spawned car is recognised by not being among them,
  // since a wrongly matched live car could carry the same base name.
  std::vector<platform::Ref<VEXA_CarController>> liveBefore;
  int otherNamed = 0;
  if (manager != nullptr)
    for (const platform::Ref<VEXA_CarController>& entry : manager->allVehicles) {
      VEXA_CarController* live = entry.get();
      if (live == nullptr) continue;
      liveBefore.push_back(entry);
      // Has to stay 0: with another live car of the template's name, the director would rightly
      // match that car and the spawn would never be exercised.
      if (live != vehicle && VEXA_ReplayClipIO::BaseName(live->gameObject().name()) == templateBase) ++otherNamed;
    }
  // Puts the second copy 6 m to the car's right, clear of the original, and serves as the expected
  // distance after a second of play.
  const Vector3 offset = vehicle->transform().right() * 6.0f;
  // Three vehicles from one recording, one per case: slot 0 carries the live car's name and must
  // be matched, slot 1 the template's name and must be spawned, and slot 2 a name with neither and
  // must be skipped.
  std::unique_ptr<VEXA_ReplayClip> doctored =
      DoctorClip(*clip, sourceSlot, {vehicle->gameObject().name(), templateName, CLIP_SKIPPED_NAME},
                 {Vector3::zero(), offset, Vector3::zero()});
  if (doctored != nullptr) doctored->sceneName = CLIP_OTHER_SCENE;

  clipSceneWarnings = 0;
  clipSkipWarnings = 0;
  // Saved before the flag is set, so a give-back at any moment finds either nothing to do or the
  // complete old list.
  savedClipPrefabs = d->clipVehiclePrefabs;
  clipPrefabsOverridden = true;
  // The cast is there only because the list holds non-const references, while the template is
  // handed out as const.
  d->clipVehiclePrefabs = {platform::Ref<VEXA_CarController>(const_cast<VEXA_CarController*>(prototype))};
  VEXA_ReplayStartResult result = VEXA_ReplayStartResult::Failed;
  {
    // Covers just the PlayClip call, so the counters hold the warnings of this one start and the
    // expected value is exactly 1 for each.
    const ClipSectionLogHook hook(this);
    if (doctored != nullptr) result = d->PlayClip(*doctored);
  }
  const bool started = result == VEXA_ReplayStartResult::Started;
  const std::string message = d->LastStartMessage();
  const VEXA_ReplayPlayback* playback = started ? d->Playback() : nullptr;
  VEXA_CarController* slot0 = playback != nullptr ? playback->SlotVehicle(0) : nullptr;
  // Held as a reference and not as a raw pointer, because this car is meant to be destroyed at the
  // stop and the check further down asks whether it still exists.
  const platform::Ref<VEXA_CarController> spawned = playback != nullptr ? playback->SlotVehicle(1) : nullptr;
  const VEXA_CarController* slot2 = playback != nullptr ? playback->SlotVehicle(2) : nullptr;
  const bool wasLive = std::any_of(liveBefore.begin(), liveBefore.end(),
                                   [&](const auto& entry) { return entry.get() == spawned.get(); });
  const bool spawnedIsNew = spawned && spawned.get() != vehicle && !wasLive &&
                            VEXA_ReplayClipIO::BaseName(spawned->gameObject().name()) == templateBase;
  const bool spawnedNotPlayer =
      spawned && (manager == nullptr || manager->activePlayerVehicle.get() != spawned.get());

  if (started) co_await WaitGameSeconds(1.0f, false, name);
  vehicle = car.get();
  float separation = -1.0f;
  std::string spawnedName = "none";
  if (VEXA_CarController* made = spawned.get(); made != nullptr && vehicle != nullptr) {
    // Both cars play the same recording, so their distance should stay at the offset. With the car
    // at (10, 0, 5), an offset of (6, 0, 0) and the spawned car at (16, 0, 5), the error is 0. If
    // either car is missing it stays at -1, which fails.
    separation = ((made->transform().position() - vehicle->transform().position()) - offset).magnitude();
    spawnedName = made->gameObject().name();
  }
  d = director.get();
  if (d != nullptr) d->StopReplay();
  bool releasedAtStop = false;
  // Checked in the same frame as the stop: the object should still exist but already be inactive
  // and off the scene manager's list. If it is gone by now, releasedAtStop stays false.
  if (VEXA_CarController* made = spawned.get()) {
    manager = VEXA_SceneManager::Existing();
    const bool registered =
        manager != nullptr && std::any_of(manager->allVehicles.begin(), manager->allVehicles.end(),
                                          [made](const auto& entry) { return entry.get() == made; });
    releasedAtStop = !made->gameObject().activeSelf() && !registered;
  }
  // Two frames for the destruction to take effect before the reference is tested.
  co_await platform::NextFrame{};
  co_await platform::NextFrame{};
  // Without the test of started, a reference that was empty from the beginning would pass as a
  // destroyed car.
  const bool destroyed = started && !spawned;
  // Given back before the verdict is reported; the guard then runs as well and finds nothing to
  // do.
  GiveBackClipGateChanges();

  const bool pass = started && otherNamed == 0 && slot0 == car.get() && spawnedIsNew && spawnedNotPlayer &&
                    slot2 == nullptr && clipSkipWarnings == 1 && separation >= 0.0f && separation <= 0.25f &&
                    clipSceneWarnings == 1 && destroyed && releasedAtStop && !VEXA_ReplayDirector::IsActive() &&
                    (d == nullptr || !d->IsPlayingClip());
  Check(name, pass,
        "result=" + ClipSectionResult(result) + " message='" + message + "' precondition otherLiveCarsNamed'" +
            templateBase + "'=" + ClipSectionNum(otherNamed) + " | slot0 matched player=" +
            FormatBool(slot0 != nullptr && slot0 == car.get()) + " slot1 spawned='" + spawnedName +
            "' new=" + FormatBool(spawnedIsNew) + " notPlayer=" + FormatBool(spawnedNotPlayer) +
            " slot2 skipped=" + FormatBool(slot2 == nullptr) + " warningsNaming'" + CLIP_SKIPPED_NAME +
            "'=" + ClipSectionNum(clipSkipWarnings) + " sceneMismatchWarnings=" + ClipSectionNum(clipSceneWarnings) +
            " (clip scene '" + CLIP_OTHER_SCENE + "') | separation error after 1 s=" +
            platform::Format(separation, "F3") + "m (limit 0.25) | spawnedInactiveAndUnregisteredInStopReplayFrame=" +
            FormatBool(releasedAtStop) + " spawnedDestroyedAfterStop=" + FormatBool(destroyed),
        kClipSectionSpawnWhatFails);
}

// ---------------------------------------------------------------------------
// Frame scale

platform::Coroutine VEXA_ReplayProbe::RunClipFrameScaleGate() {
  const char* name = "replay-clip-frame-scale";
  VEXA_ReplayDirector* d = director.get();
  const std::shared_ptr<VEXA_ReplayClip> clip = clipUnderTest;
  if (!ClipSectionCanPlay(*this, name, kClipSectionScaleWhatFails)) co_return;
  const ClipSectionGiveBack giveBack{this};
  const int v = ClipSectionVehicleIndex(clip.get(), car.get());
  const float clipStep = clip->fixedDeltaTime;
  // Saved before the change, since the give-back needs the old value and treats anything above 0
  // as something to restore.
  savedFixedDeltaTime = platform::Time::fixedDeltaTime();
  // Half the clip's step gives a scale of live step / clip step: with 0.02 s that is 0.01 / 0.02 =
  // 0.5, and every other physics step falls halfway between two frames.
  platform::Time::SetFixedDeltaTime(0.5f * clipStep);
  const float liveStepA = platform::Time::fixedDeltaTime();

  // Run A: the clip itself at half its step, from 30 frames before the car's top speed.
  auto run = std::make_shared<ClipSectionScaleRun>();
  run->probe = this;
  run->resultA = d->PlayClip(*clip);
  const bool startedA = run->resultA == VEXA_ReplayStartResult::Started;
  const float frameScaleA = startedA && d->Playback() != nullptr ? d->Playback()->FrameScale : 0.0f;
  std::int64_t peakFrame = 0;
  float peakSpeed = -1.0f;
  const std::int64_t V = clip->VehicleCount();
  // Finds the frame with the car's highest horizontal speed, where neighbouring frames lie
  // furthest apart and interpolation is easiest to tell from snapping. Falling is ignored, and the
  // strict comparison keeps the first of several equal peaks.
  for (std::int64_t k = 0; v >= 0 && k < clip->frameCount; ++k) {
    const auto row = static_cast<std::size_t>(k * V + v);
    if (row >= clip->vehicleFrames.size()) break;
    const VEXA_ReplayVehicleFrame& f = clip->vehicleFrames[row];
    if (!f.Present()) continue;
    const float speed = Vector3{f.velocity.x, 0.0f, f.velocity.z}.magnitude();
    if (speed > peakSpeed) {
      peakSpeed = speed;
      peakFrame = k;
    }
  }
  // Turns the start value of -1 into 0 for the report when the car is in no frame at all.
  peakSpeed = std::max(peakSpeed, 0.0f);
  // Held at 0 when the peak comes within the first 30 frames. With a peak at frame 140 and a 0.02
  // s step, the seek goes to frame 110, which is 2.2 s.
  const std::int64_t seekFrameA = std::max<std::int64_t>(peakFrame - 30, 0);
  if (startedA) d->Seek(static_cast<float>(seekFrameA) * clipStep);
  // Begins only after the seek, because the jump would otherwise show up as one uneven increment
  // and fail the check.
  BeginClipSampling(clip, v);
  run->realStart = platform::Time::realtimeSinceStartupAsDouble();
  run->stepsA = 0;
  co_await RunReplaySteps(ClipSectionStepRunA(run), name, "the half-step clip physics step", 10.0f);
  clipSampling = false;
  // Copied, along with the counters below, because BeginClipSampling for run B clears them all.
  const std::vector<double> positionsA = clipSamplePositions;
  const bool incrementsA = ClipSectionEvenIncrements(positionsA, static_cast<double>(frameScaleA), false);
  const std::string playhead =
      positionsA.empty() ? std::string("none")
                         : platform::Format(positionsA.front(), "F2") + ".." + platform::Format(positionsA.back(), "F2");
  const int interpolated = clipSampleInterpolated;
  const float maxOffset = clipSampleMaxInterpolationOffset;
  const float maxPosition = clipSampleMaxPosition, maxRotation = clipSampleMaxRotation;
  const float maxVelocity = clipSampleMaxVelocity;
  const int gearMismatches = clipSampleGearMismatches;

  d = director.get();
  if (d != nullptr) d->StopReplay();
  // The normal step has to be back before run B, whose clip is marked relative to the live step
  // read below. The short wait then lets the live scene run on between the two plays.
  GiveBackClipGateChanges();
  co_await WaitGameSeconds(0.2f, false);

  // Run B: a copy marked with half the live step, so each physics step moves two clip frames.
  d = director.get();
  const float liveStepB = platform::Time::fixedDeltaTime();
  // With a live step of 0.02 s the copy is marked 0.01 s, so the scale is 2 and the playhead
  // visits frames 0, 2, 4 and so on. An impact on frame 7 is never landed on and must be applied
  // while passing to frame 8.
  const std::unique_ptr<VEXA_ReplayClip> copy = CopyClipWithStep(*clip, 0.5f * liveStepB);
  // The empty deleter leaves ownership with copy, so this pointer must not be used once copy is
  // gone. The sampler's reference is dropped right after the run for that reason.
  const std::shared_ptr<const VEXA_ReplayClip> copyShared(copy.get(), [](const VEXA_ReplayClip*) {});
  // Counts only the impacts in this car's slot. The gate needs at least one, because a clip
  // without any would pass without testing the skipped frames.
  const auto expectedImpacts = static_cast<int>(
      std::count_if(copy->events.begin(), copy->events.end(), [v](const VEXA_ReplayEvent& e) { return e.slot == v; }));
  const VEXA_ReplayStartResult resultB = d != nullptr ? d->PlayClip(*copy) : VEXA_ReplayStartResult::Failed;
  // The address also tells the stepping routine and the checks below whether the director is still
  // playing this same run.
  run->playbackB = resultB == VEXA_ReplayStartResult::Started && d != nullptr ? d->Playback() : nullptr;
  const float frameScaleB = run->playbackB != nullptr ? run->playbackB->FrameScale : 0.0f;
  BeginClipSampling(copyShared, v);
  run->realStart = platform::Time::realtimeSinceStartupAsDouble();
  co_await RunReplaySteps(ClipSectionStepRunB(run), name, "the double-step clip physics step", 15.0f);
  clipSampling = false;
  // The sampler is a member and would otherwise keep a pointer to the copy after this gate has
  // ended and the copy is destroyed.
  clipSampleClip.reset();
  const std::vector<double> positionsB = clipSamplePositions;
  // The last step may be short here, because the window's end need not be a multiple of 2: from
  // frame 300 to an end at 301 the playhead moves only 1.
  const bool incrementsB = ClipSectionEvenIncrements(positionsB, static_cast<double>(frameScaleB), true);
  d = director.get();
  // The stored pointer is dereferenced only if the director still has that playback; otherwise it
  // may refer to one that no longer exists.
  const VEXA_ReplayPlayback* playbackB =
      d != nullptr && run->playbackB != nullptr && d->Playback() == run->playbackB ? run->playbackB : nullptr;
  const int applied = playbackB != nullptr ? playbackB->AppliedImpacts(v) : -1;
  // The fallbacks -1 and -2 differ on purpose, so a missing playback can't make reached equal to
  // windowEnd.
  const std::int64_t reached = playbackB != nullptr ? playbackB->frame : -1;
  const std::int64_t windowEnd = playbackB != nullptr ? playbackB->WindowEnd() : -2;
  if (VEXA_ReplayDirector::IsActive() && d != nullptr) d->StopReplay();

  // Of the 61 steps at scale 0.5 about half land between two frames, so 20 interpolated samples
  // leave a wide margin. Speed errors count here too, because the velocity has to be interpolated
  // along with the pose.
  const bool passA = startedA && std::fabs(frameScaleA - 0.5f) < 1e-4f && positionsA.size() >= 50 && incrementsA &&
                     interpolated >= 20 && maxOffset >= 0.01f && maxPosition <= 1e-4f && maxRotation <= 1e-5f &&
                     maxVelocity <= 0.001f && gearMismatches == 0;
  // Even increments show that the playhead skips frames, and the equal impact counts show that
  // nothing on the skipped frames was lost or applied twice.
  const bool passB = resultB == VEXA_ReplayStartResult::Started && std::fabs(frameScaleB - 2.0f) < 1e-4f &&
                     incrementsB && reached == windowEnd && expectedImpacts > 0 && applied == expectedImpacts;
  Check(name, passA && passB,
        "A (clip step " + platform::FormatFloat(clipStep) + " s at live step " + platform::FormatFloat(liveStepA) +
            " s): result=" + ClipSectionResult(run->resultA) + " frameScale=" + platform::FormatFloat(frameScaleA) +
            " steps=" + ClipSectionNum(run->stepsA) + " seek to frame " + ClipSectionNum(seekFrameA) + " (peak " +
            platform::Format(peakSpeed * 3.6f, "F1") + " km/h at frame " + ClipSectionNum(peakFrame) +
            ") samples=" + ClipSectionNum(static_cast<std::int64_t>(positionsA.size())) + " playhead " + playhead +
            " +frameScale/step=" + FormatBool(incrementsA) + " interpolatedSteps=" + ClipSectionNum(interpolated) +
            " maxInterpolationOffsetFromFloorFrame=" + platform::Format(maxOffset, "F4") +
            "m (need >= 0.01) maxPoseError=" + platform::Format(maxPosition, "G3") +
            "m rot=" + platform::Format(maxRotation, "G3") + " vel=" + platform::Format(maxVelocity, "G3") +
            "m/s gearMismatches=" + ClipSectionNum(gearMismatches) + " pass=" + FormatBool(passA) +
            " | B (clip marked " + platform::FormatFloat(copy->fixedDeltaTime) + " s at live " +
            platform::FormatFloat(liveStepB) + " s): result=" + ClipSectionResult(resultB) +
            " frameScale=" + platform::FormatFloat(frameScaleB) +
            " samples=" + ClipSectionNum(static_cast<std::int64_t>(positionsB.size())) +
            " +frameScale/step=" + FormatBool(incrementsB) + " reached " + ClipSectionNum(reached) + "/" +
            ClipSectionNum(windowEnd) + " impactsApplied=" + ClipSectionNum(applied) + "/" +
            ClipSectionNum(expectedImpacts) + " pass=" + FormatBool(passB),
        kClipSectionScaleWhatFails);
}

// ---------------------------------------------------------------------------
// Seek damage

platform::Coroutine VEXA_ReplayProbe::RunClipSeekDamageGate() {
  const char* name = "replay-clip-seek-damage";
  VEXA_ReplayDirector* d = director.get();
  VEXA_CarController* vehicle = car.get();
  const std::shared_ptr<VEXA_ReplayClip> clip = clipUnderTest;
  if (d == nullptr || VEXA_ReplayDirector::IsActive() || clip == nullptr || vehicle == nullptr ||
      vehicle->Damage().get() == nullptr) {
    Check(name, false, "no director / clip under test / VEXA_Damage, or a replay is still active",
          kClipSectionSeekWhatFails);
    co_return;
  }
  const int v = ClipSectionVehicleIndex(clip.get(), vehicle);
  std::int64_t first = -1, last = -1;
  // Takes the first and last damaging impact in list order, which relies on the events being
  // sorted by frame. Impacts of other vehicles and harmless ones don't count.
  for (const VEXA_ReplayEvent& e : clip->events) {
    if (e.slot != v || (e.filterFlags & VEXA_ReplayClip::ImpactFlagDamaging) == 0) continue;
    if (first < 0) first = e.frame;
    last = e.frame;
  }
  // Needs five frames of room on both sides, because the seeks go to first - 5 and last + 5. The
  // -1 of a clip without a damaging impact fails the first condition.
  if (!(first > 5 && last + 5 < clip->frameCount)) {
    Check(name, false,
          "provocation missing: no damaging impact with room around it in the clip (first=" + ClipSectionNum(first) +
              " last=" + ClipSectionNum(last) + " frames=" + ClipSectionNum(clip->frameCount) + ")",
          kClipSectionSeekWhatFails);
    co_return;
  }
  // Made before the play starts, since it spawns and destroys a car in the live scene.
  std::unique_ptr<VEXA_DamageData::VEXA_DamageSnapshot> misfit = PreStartSnapshot();
  // Written down now, because the snapshot is moved into the playback later and can't be asked for
  // its size in the report.
  const std::string misfitText = misfit != nullptr ? ClipSectionNum(misfit->ApproximateBytes()) + " B" : "none";
  const float step = clip->fixedDeltaTime;
  // For a last impact at frame 180 and a 0.02 s step this is 185 * 0.02 = 3.7 s.
  const float pastSeconds = static_cast<float>(last + 5) * step;
  const float backSeconds = static_cast<float>(first - 5) * step;

  const VEXA_ReplayStartResult result = d->PlayClip(*clip);
  const bool started = result == VEXA_ReplayStartResult::Started;
  // Read after PlayClip, so this is the damage at the clip's start and the value that seeking back
  // has to reproduce.
  const std::vector<float> clipStart = CopyZones(vehicle);
  std::vector<float> past, back, pastAgain, beforeMisfit, afterMisfit;
  bool injected = false, abandoned = false;
  // Start values that can't pass: the verdict needs dentBefore to be at least 0, which holds only
  // after a real measurement.
  double dentBefore = -1.0, dentAfter = -2.0;
  if (started) {
    // Paused first, so the zones change only through the seeks and not through frames played in
    // between.
    d->SetPaused(true);
    d->Seek(pastSeconds);
    past = CopyZones(vehicle);
    // From here back before the first impact, the dents have to disappear; the second seek forward
    // then has to bring back the same ones, not add to them.
    d->Seek(backSeconds);
    back = CopyZones(vehicle);
    d->Seek(pastSeconds);
    pastAgain = CopyZones(vehicle);

    // A pristine vehicle of another template as the clip-start base: it does not fit the car's rig.
    ClipSectionSnapshots* bases = ClipSectionBaseSnapshots(d->Playback());
    // v is checked for -1 before the cast to an unsigned index, which would turn it into a huge
    // number.
    if (bases != nullptr && v >= 0 && static_cast<std::size_t>(v) < bases->size() && misfit != nullptr) {
      (*bases)[static_cast<std::size_t>(v)] = std::move(misfit);
      injected = true;
      // The car is dented at this point, having just been moved past the last impact again, so a
      // wrongful repair would be visible in both the zones and the mesh sum.
      beforeMisfit = CopyZones(vehicle);
      dentBefore = DentSum(vehicle);
      // The gate requires this to stay 0: the misfit has to be noticed without trying a restore
      // that logs a rig warning.
      clipRigWarnings = 0;
      {
        const ClipSectionLogHook hook(this);
        d->Seek(backSeconds);
      }
      dentAfter = DentSum(vehicle);
      afterMisfit = CopyZones(vehicle);
      // Fetched again after the seek. The playback is expected to have cleared the entry, so that
      // no later seek tries the unusable base again.
      bases = ClipSectionBaseSnapshots(d->Playback());
      abandoned = bases != nullptr && static_cast<std::size_t>(v) < bases->size() &&
                  (*bases)[static_cast<std::size_t>(v)] == nullptr;
    }
    d->StopReplay();
  }
  // Read after the stop, which has to leave the car with the damage it had at the clip's start and
  // no trace of the clip's impacts.
  const std::vector<float> afterStop = CopyZones(vehicle);

  // The one measure with a lower limit. Unless the impacts change some zone by at least 0.1, a
  // seek that restores nothing would look just as correct.
  const float provocation = MaxZoneDifference(&past, &clipStart);
  const float backError = MaxZoneDifference(&back, &clipStart);
  const float againError = MaxZoneDifference(&pastAgain, &past);
  const float misfitError = MaxZoneDifference(&afterMisfit, &beforeMisfit);
  const float stopError = MaxZoneDifference(&afterStop, &clipStart);
  // The tolerance is relative with a floor of 1 m: a sum of 0.4 m may drift by 1e-6 m, a sum of 20
  // m by 2e-5 m.
  const bool dentKept =
      dentBefore >= 0.0 && std::fabs(dentAfter - dentBefore) <= std::max(1.0, dentBefore) * 1e-6;
  const bool pass = dentKept && injected && provocation >= 0.1f && backError <= 0.001f && againError <= 0.001f &&
                    misfitError <= 0.001f && abandoned && started && clipRigWarnings == 0 && stopError <= 0.001f;
  const auto zones = [started](const std::vector<float>& values) {
    return started ? Zones(&values) : std::string("null");
  };
  Check(name, pass,
        "result=" + ClipSectionResult(result) + " damaging impacts at frames " + ClipSectionNum(first) + ".." +
            ClipSectionNum(last) + " (clip " + ClipSectionNum(clip->frameCount) + " frames) | zones clipStart " +
            Zones(&clipStart) + " -> seek past " + zones(past) + " (provocation " +
            platform::Format(provocation, "F3") + ", need >= 0.1) -> seek back " + zones(back) + " (error " +
            platform::Format(backError, "G3") + ", limit 1e-3) -> seek past again " + zones(pastAgain) +
            " (error " + platform::Format(againError, "G3") + ") | misfit clip-start snapshot (" + misfitText +
            ") injected=" + FormatBool(injected) + ": seek back left zones " +
            (injected ? Zones(&beforeMisfit) : std::string("null")) + " -> " +
            (injected ? Zones(&afterMisfit) : std::string("null")) + " (error " +
            platform::Format(misfitError, "G3") + ") meshDentSum " + platform::Format(dentBefore, "F4") + " -> " +
            platform::Format(dentAfter, "F4") + " m (kept=" + FormatBool(dentKept) +
            ") rigMismatchWarnings=" + ClipSectionNum(clipRigWarnings) + " abandoned=" + FormatBool(abandoned) +
            " | after StopReplay " + Zones(&afterStop) + " (vs clip start, error " +
            platform::Format(stopError, "G3") + ")",
        kClipSectionSeekWhatFails);
  co_return;
}

// ---------------------------------------------------------------------------
// The timeline of a weak damaging impact

platform::Coroutine VEXA_ReplayProbe::RunClipTimelineDamagingGate() {
  const char* name = "replay-clip-timeline-damaging";
  VEXA_ReplayDirector* d = director.get();
  const std::shared_ptr<VEXA_ReplayClip> clip = clipUnderTest;
  if (!ClipSectionCanPlay(*this, name, kClipSectionTimelineWhatFails)) co_return;
  const int v = ClipSectionVehicleIndex(clip.get(), car.get());
  // The middle of the clip, away from both ends. With 300 frames at 0.02 s it is frame 150, so the
  // marker is expected at 3 s.
  const std::int64_t impactFrame = clip->frameCount / 2;
  // The two clips differ only in the damaging flag. The unflagged one shows that the weak impact
  // still falls below the strong-impact threshold, so the flag alone puts it on the timeline.
  const std::unique_ptr<VEXA_ReplayClip> flagged = WithSingleWeakImpact(*clip, v, impactFrame, true);
  const std::unique_ptr<VEXA_ReplayClip> plain = WithSingleWeakImpact(*clip, v, impactFrame, false);

  const VEXA_ReplayStartResult flaggedResult = d->PlayClip(*flagged);
  // -1 stays in place when the play does not start and matches neither expected count, so a
  // refused clip can't pass as one without impacts.
  int flaggedCount = -1;
  float flaggedTime = -1.0f;
  if (flaggedResult == VEXA_ReplayStartResult::Started) {
    flaggedCount = d->ImpactCount();
    if (flaggedCount > 0) flaggedTime = d->ImpactTime(0);
  }
  // Each play is stopped before the next one begins and before the gate returns, so no replay is
  // left active for the gate that follows.
  if (VEXA_ReplayDirector::IsActive()) d->StopReplay();
  const VEXA_ReplayStartResult plainResult = d->PlayClip(*plain);
  const int plainCount = plainResult == VEXA_ReplayStartResult::Started ? d->ImpactCount() : -1;
  if (VEXA_ReplayDirector::IsActive()) d->StopReplay();
  const float expectedTime = clip->fixedDeltaTime * static_cast<float>(impactFrame);
  co_await platform::NextFrame{};

  const bool pass = flaggedResult == VEXA_ReplayStartResult::Started && flaggedCount == 1 &&
                    std::fabs(flaggedTime - expectedTime) < 1e-4f && plainResult == VEXA_ReplayStartResult::Started &&
                    plainCount == 0;
  Check(name, pass,
        "one 100 N\u00B7s impact at frame " + ClipSectionNum(impactFrame) + ": flagged damaging -> result=" +
            ClipSectionResult(flaggedResult) + " timelineImpacts=" + ClipSectionNum(flaggedCount) + " at " +
            platform::Format(flaggedTime, "F4") + " s (expected 1 at " + platform::Format(expectedTime, "F4") +
            " s) | unflagged control -> result=" + ClipSectionResult(plainResult) +
            " timelineImpacts=" + ClipSectionNum(plainCount) + " (expected 0)",
        kClipSectionTimelineWhatFails);
}

// ---------------------------------------------------------------------------
// Validation

platform::Coroutine VEXA_ReplayProbe::RunClipValidateGate() {
  const char* name = "replay-clip-validate";
  VEXA_ReplayDirector* d = director.get();
  if (d == nullptr || VEXA_ReplayDirector::IsActive()) {
    Check(name, false, "no director, or a replay is still active", kClipSectionValidateWhatFails);
    co_return;
  }
  bool verdict = true;
  std::string detail;
  std::string reason;
  // The control: only when the untouched synthetic clip is accepted do the refusals below say
  // anything about the single value each of them changes.
  const bool controlValid = VEXA_ReplayClipIO::Validate(SyntheticClip().get(), reason);
  verdict = verdict && controlValid;
  detail += "control valid=" + FormatBool(controlValid);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The changes are plain function pointers, so the lambdas can't capture anything and write out
  // the NaN instead of using the local constant.
  struct Corruption {
    const char* label;
    void (*apply)(VEXA_ReplayClip&);
  };
  // Rows are frame x 2 + vehicle.
  static const Corruption corruptions[] = {
      {"step 0.5 s", [](VEXA_ReplayClip& c) { c.fixedDeltaTime = 0.5f; }},
      {"step 0.0005 s", [](VEXA_ReplayClip& c) { c.fixedDeltaTime = 0.0005f; }},
      {"step NaN", [](VEXA_ReplayClip& c) { c.fixedDeltaTime = std::numeric_limits<float>::quiet_NaN(); }},
      {"NaN position", [](VEXA_ReplayClip& c) { c.vehicleFrames[2].position.x = std::numeric_limits<float>::quiet_NaN(); }},
      {"Infinity rotation", [](VEXA_ReplayClip& c) { c.vehicleFrames[2].rotation.w = std::numeric_limits<float>::infinity(); }},
      {"-Infinity velocity", [](VEXA_ReplayClip& c) { c.vehicleFrames[4].velocity.y = -std::numeric_limits<float>::infinity(); }},
      {"NaN angular velocity",
       [](VEXA_ReplayClip& c) { c.vehicleFrames[4].angularVelocity.z = std::numeric_limits<float>::quiet_NaN(); }},
      {"first frame not present", [](VEXA_ReplayClip& c) { c.vehicleFrames[3].flags = 0; }},
      {"first frame zero rotation", [](VEXA_ReplayClip& c) { c.vehicleFrames[3].rotation = {0.0f, 0.0f, 0.0f, 0.0f}; }},
      {"name over 4096 bytes", [](VEXA_ReplayClip& c) { c.name = std::string(4097, 'x'); }},
  };
  // With two vehicles, row 2 is vehicle 0 in frame 1, row 3 is vehicle 1 in frame 1 and row 4 is
  // vehicle 0 in frame 2. Row 3 is vehicle 1's first frame. The name of 4097 bytes is one over the
  // limit.
  for (const Corruption& corruption : corruptions) {
    // A new clip for each case, so that no earlier corruption can be the reason for a refusal.
    std::unique_ptr<VEXA_ReplayClip> bad = SyntheticClip();
    corruption.apply(*bad);
    std::string why, path, error;
    const bool valid = VEXA_ReplayClipIO::Validate(bad.get(), why);
    // Saved even though the checker has already refused it, because the writer has to turn the
    // clip down by itself and not rely on its caller.
    const bool saved = VEXA_ReplayClipIO::Save(bad.get(), path, error);
    // If the writer does store the bad clip, the file is registered so that the end-of-run
    // clean-up removes it.
    if (!path.empty()) probeClipFiles.emplace_back(path);
    // A refusal counts only with a reason from the checker, an error from the writer and no path,
    // so a silent failure does not pass.
    const bool refused = !valid && !why.empty() && !saved && path.empty() && !error.empty();
    verdict = verdict && refused;
    detail += std::string(" | ") + corruption.label + ": refused=" + FormatBool(refused) + " '" + why + "'";
  }

  std::unique_ptr<VEXA_ReplayClip> absent = SyntheticClip();
  // Row 1 is vehicle 1 in frame 0, before its first frame. Values in a frame that is not present
  // are never put into a body, so the checker must not refuse the clip for them.
  absent->vehicleFrames[1].flags = 0;
  absent->vehicleFrames[1].position.x = nan;
  const bool absentValid = VEXA_ReplayClipIO::Validate(absent.get(), reason);
  verdict = verdict && absentValid;
  detail += " | NaN in an absent frame accepted=" + FormatBool(absentValid);

  std::unique_ptr<VEXA_ReplayClip> nonFinite = SyntheticClip();
  const std::string carName = car ? car->gameObject().name() : std::string("none");
  // Both vehicles carry the live car's name. The car can be matched only once, so a start that
  // placed vehicles before checking the clip would have to find another one for the second.
  nonFinite->vehicleNames = {carName, carName};
  nonFinite->vehicleFrames[2].position.x = nan;
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  // Looks the manager up on each call and returns -1 when there is none. The count before and
  // after the refused play must be equal, which shows that no car was spawned for it.
  const auto vehiclesNow = [&manager]() {
    manager = VEXA_SceneManager::Existing();
    return manager != nullptr ? static_cast<std::int64_t>(manager->allVehicles.size()) : std::int64_t{-1};
  };
  const std::int64_t countBefore = vehiclesNow();
  const VEXA_ReplayStartResult playResult = d->PlayClip(*nonFinite);
  const std::int64_t countAfter = vehiclesNow();
  const std::string startMessage = d->LastStartMessage();
  const bool playRefused = playResult == VEXA_ReplayStartResult::Failed && countBefore == countAfter &&
                           !VEXA_ReplayDirector::IsActive() && !startMessage.empty();
  // Only has an effect when the clip was wrongly started. The replay must not stay active for the
  // short-window check that follows.
  if (VEXA_ReplayDirector::IsActive()) d->StopReplay();
  verdict = verdict && playRefused;
  detail += " | PlayClip(NaN clip)=" + ClipSectionResult(playResult) + " '" + startMessage + "' vehicles " +
            ClipSectionNum(countBefore) + "->" + ClipSectionNum(countAfter);

  // Leaves the recorder with a window well below 1 s, so any longer wait here would take away the
  // reason for the refusals tested next.
  co_await WaitGameSeconds(0.3f, false);
  d = director.get();
  std::string captureError, saveError, savedPath;
  // The three ways to obtain a clip, by capture, by the director's save and by the facade, are
  // tried on the same short window, and each must refuse by itself.
  const std::unique_ptr<VEXA_ReplayClip> captured =
      d != nullptr ? d->CaptureClip(kClipSectionShortName, captureError) : nullptr;
  const bool directorSaved = d != nullptr && d->SaveClip(kClipSectionShortName, savedPath, saveError);
  // A path here means the save went through against expectation; the file is registered so the
  // clean-up still removes it.
  if (!savedPath.empty()) probeClipFiles.emplace_back(savedPath);
  // Only files this save wrote are registered: an older clip of the same name stays the user's.
  const std::vector<std::string> before = VEXA::ListReplayClips();
  const bool facadeSaved = VEXA::SaveReplayClip(kClipSectionShortName);
  // Lists the folder again only if the facade claims success, which already fails the gate. This
  // is clean-up and not part of the verdict.
  if (facadeSaved)
    for (const std::string& path : ClipSectionNewPaths(before, VEXA::ListReplayClips()))
      if (ClipSectionStemStartsWith(path, kClipSectionShortName)) probeClipFiles.emplace_back(path);
  // The capture and the director's save must name the short window as their reason. The facade
  // returns only true or false, so its refusal is checked without a message.
  const bool shortRefused = captured == nullptr && ClipSectionContains(captureError, kClipSectionTooShort) &&
                            !directorSaved && savedPath.empty() && ClipSectionContains(saveError, kClipSectionTooShort) &&
                            !facadeSaved;
  verdict = verdict && shortRefused;
  detail += " | 0.3 s after a cut: CaptureClip=" + std::string(captured != nullptr ? "clip" : "null") + " '" +
            captureError + "' SaveClip=" + FormatBool(directorSaved) +
            " VEXA.SaveReplayClip=" + FormatBool(facadeSaved) + " refused=" + FormatBool(shortRefused);
  // One check for all cases: a single failure makes the verdict false, and the detail text, which
  // records each case as it runs, shows which one it was.
  Check(name, verdict, detail, kClipSectionValidateWhatFails);
}

}  // namespace QuorvaneGames
