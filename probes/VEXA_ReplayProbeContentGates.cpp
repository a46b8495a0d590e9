// The replay probe's last three fix-round gates, each staged around the
// player car with content of its own: a panel broken off a second car stays
// a loose, simulated body through a replay and its car follows the
// recording; the replayed car's live contacts play no crash sound beyond the
// recorded impact the replay re-applies; and a replay started from inside a
// collision callback, with the newest frame's impact snapshot already
// evicted, returns at once with a usable window or a clean refusal. Each
// gate removes what it created before it records its check.

#include <algorithm>
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

namespace {

using platform::Vector3;

// The text in these names is what Check and CheckNotProvoked record. The contact-effects gate has
// a second name for its start, so a replay that didn't start is reported even when the drive never
// provoked a crash sound.
constexpr const char* kContentBrokenGate = "replay-broken-part-not-frozen";
constexpr const char* kContentEffectsGate = "replay-no-live-contact-effects";
constexpr const char* kContentEffectsStartGate = "replay-no-live-contact-effects-start";
constexpr const char* kContentTrimGate = "replay-trim-terminates";
constexpr const char* kContentMissingPartCar =
    "demo M3_E46 (a vehicle with detachable parts) is not available — Demo Content not installed";
constexpr float kContentPartImpulse = 100000.0f;  // drives any part's strength to zero
// These two limits work against each other in the spawn wait. The part car needs a capture slot
// and 1.5 s of game time, but after 8 s of real time the wait ends either way, so a slow or
// stalled simulation can't hang the probe.
constexpr double kContentSlotRealSeconds = 8.0;
constexpr double kContentSlotGameSeconds = 1.5;
// This value is used twice: the gate seeks to this distance before the end of the timeline, and
// the sampler stops after the same amount of game time. With a 0.02 s physics step that gives
// about 60 samples.
constexpr float kContentReplayTail = 1.2f;  // s of the window the broken-part replay plays
constexpr float kContentBrokenTimeout = 8.0f;
constexpr float kContentEffectsTimeout = 25.0f;
// The NOT PROVOKED message of the contact-effects gate spells this distance out as "12 m", so both
// have to change together.
constexpr float kContentWallAhead = 12.0f;  // m
constexpr double kContentDriveGameSeconds = 6.0, kContentDriveRealSeconds = 25.0, kContentAfterHit = 1.5;

constexpr const char* kContentBrokenWhatFails =
    "Capture finds a participant's broken part through the car hierarchy — but a detached part is unparented, so it "
    "is taken for a loose body and frozen kinematic (it hangs in the air, and a snapshot restore re-attaches it "
    "still kinematic on its joint, fighting the pinned car); its colliders are also left out of the collision "
    "isolation.";
constexpr const char* kContentEffectsWhatFails =
    "A replay participant's live contacts still reach the car's audio and particle modules (the vehicle root has no "
    "replay gate in its contact-begin and contact-stay handling): the pinned car re-touches the wall and plays the "
    "crash again on top of the recorded impact that ApplyRecordedImpact re-applies, so the replay has more crash "
    "one-shots than the recording; also fails when the drive produced no crash sound at all, or the gate swallowed "
    "no contact (the scenario did not re-touch the wall).";
constexpr const char* kContentTrimWhatFails =
    "ResolveBaseSnapshots never terminates (WindowStart clamped to WindowEnd and the same evicted event found again) "
    "when the first damaging impact's snapshot is gone and the impact sits on the last recorded frame — StartReplay "
    "hangs; or StartReplay returns Started with a zero-length window. Also fails when the provocation (a damaging "
    "impact with an evicted snapshot on the newest frame) never happened.";

// Reports false for a null director, car or capture, so the spawn wait can call it on each step
// without checks of its own.
bool ContentSlotted(const VEXA_ReplayDirector* d, const VEXA_CarController* vehicle) {
  return d != nullptr && vehicle != nullptr && d->Capture() != nullptr && d->Capture()->SlotOf(vehicle) >= 0;
}

// The broken-part replay's counters, shared by the gate and its sampler.
struct ContentBrokenSampler {
  // The gate holds a reference to this member and the sampler writes through the shared pointer,
  // so what the coroutine counts is visible to the gate without being copied back.
  VEXA_ReplayProbe::BrokenPartRun run;
  platform::Ref<platform::Rigidbody> partBody;
  platform::Ref<VEXA_CarController> partCar;
  // Both are stamped after the seek and before the sampler is created, since the sampler measures
  // its time limits from them.
  double gameStart = 0.0, realStart = 0.0;
};

// Takes one sample per physics step. Each sample first looks at the loose body's kinematic state
// and then, where a recorded frame is at hand, measures how far the part's car is from that frame.
// It takes its own share of the sampler pointer, so the counters live as long as either side needs
// them.
platform::Coroutine ContentSampleBrokenPart(VEXA_ReplayProbe& probe, std::shared_ptr<ContentBrokenSampler> s) {
  for (;;) {
    const VEXA_ReplayDirector* d = probe.director.get();
    // The exit test runs before the wait, so no step is counted once the replay has ended, been
    // paused or used up its time. The real-time limit covers the case where game time doesn't
    // advance.
    if (!VEXA_ReplayDirector::IsActive() || d == nullptr || d->IsPaused() ||
        platform::Time::timeAsDouble() - s->gameStart >= static_cast<double>(kContentReplayTail) ||
        platform::Time::realtimeSinceStartupAsDouble() - s->realStart >= static_cast<double>(kContentBrokenTimeout))
      co_return;
    co_await probe.waitFixed;
    VEXA_ReplayProbe::BrokenPartRun& run = s->run;
    ++run.samples;
    if (const platform::Rigidbody* body = s->partBody.get(); body != nullptr && body->isKinematic())
      ++run.kinematicSteps;
    // The director is fetched again because the wait above may have outlived the one tested at the
    // top of the loop.
    d = probe.director.get();
    const VEXA_ReplayPlayback* playback = d != nullptr ? d->Playback() : nullptr;
    VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr;
    VEXA_CarController* other = s->partCar.get();
    // A step without a slot, a car or a buffered frame still counts as a sample but adds no drift.
    // The two counts can therefore differ, which is why the verdict asks for both to be above
    // zero. The Contains test has to come before the frame is read below.
    if (run.slot < 0 || other == nullptr || other->Rigid() == nullptr || playback == nullptr || buffer == nullptr ||
        !buffer->Contains(playback->Frame() + 1))
      continue;
    // The step that just ran moved the car on to the frame after the playback frame, hence the
    // plus one. Comparing with Frame() itself would show one step of travel as drift: at 20 m/s
    // and 0.02 s that is 40 cm.
    const VEXA_ReplayVehicleFrame& recorded = buffer->Vehicle(playback->Frame() + 1, run.slot);
    if ((recorded.flags & 1u) == 0) continue;
    // Positions are in metres and the drift limits in centimetres, so a gap of 0.004 m counts as
    // 0.4.
    const float drift = Vector3::Distance(other->Rigid()->position(), recorded.position) * 100.0f;
    run.driftSum += static_cast<double>(drift);
    ++run.driftCount;
    run.driftMax = std::max(run.driftMax, drift);
  }
}

// The crash sources seen so far and the replay's count, shared by the
// contact-effects gate and its sampler.
struct ContentCrashCount {
  // One list serves both the live drive and the replay, so a source already counted live is known
  // when the replay is sampled.
  std::vector<const platform::AudioSource*> seen;
  platform::Ref<VEXA_Audio> audio;
  int replay = 0;
};

// Adds up new crash sources while the replay runs through the recorded drive. recordEnd is
// exclusive: with recordEnd 500 the last recorded frame is 499, and sampling stops once playback
// reaches it. The gate counts once more after a further step, so sounds from that last step aren't
// lost.
platform::Coroutine ContentSampleCrashes(VEXA_ReplayProbe& probe, std::shared_ptr<ContentCrashCount> count,
                                         std::int64_t recordEnd, double since) {
  for (;;) {
    const VEXA_ReplayDirector* now = probe.director.get();
    const VEXA_ReplayPlayback* replay = now != nullptr ? now->Playback() : nullptr;
    if (!VEXA_ReplayDirector::IsActive() || now == nullptr || replay == nullptr ||
        replay->Frame() >= recordEnd - 1 || now->IsPaused() ||
        platform::Time::realtimeSinceStartupAsDouble() - since >= static_cast<double>(kContentEffectsTimeout))
      co_return;
    co_await probe.waitFixed;
    count->replay += probe.CountNewCrashSources(count->seen, count->audio.get());
  }
}

}  // namespace

// Picks the first part in the order the component search returns them. The part needs a Rigidbody
// because the gate judges the part by that body's isKinematic state; a null result means the car
// has no part to test.
VEXA_DetachablePart* VEXA_ReplayProbe::FirstLoosePart(VEXA_CarController* vehicle) {
  if (vehicle == nullptr) return nullptr;
  std::vector<VEXA_DetachablePart*> parts;
  vehicle->GetComponentsInChildren(parts, true);
  for (VEXA_DetachablePart* part : parts)
    if (part->enabled() && part->isDetachable && part->Rigid() != nullptr) return part;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Broken part

VEXA_ReplayProbe::T12Verdict VEXA_ReplayProbe::JudgeBrokenPart(const BrokenPartRun& run) {
  // Without a drift sample the mean becomes the largest float, so the report shows an absurd value
  // instead of a perfect zero.
  const double mean = run.driftCount > 0 ? run.driftSum / run.driftCount : static_cast<double>(FLT_MAX);
  T12Verdict v;
  // The part must be non-kinematic at three times: live before the replay, on each sampled step,
  // and after the exit. Since liveKinematic has to be false, the last comparison demands false
  // after the exit as well.
  v.pass = run.result == VEXA_ReplayStartResult::Started && run.broken && !run.liveKinematic && run.samples > 0 &&
           run.kinematicSteps == 0 && run.isolated && run.driftCount > 0 &&
           mean < static_cast<double>(POSE_DRIFT_MEAN_CM) &&
           run.driftMax < POSE_DRIFT_MAX_CM && run.kinematicAfter == run.liveKinematic;
  // The drift limits in this text are literals, while the test above uses the POSE_DRIFT
  // constants, so a change to those has to be repeated here.
  v.detail = ProbeText("result=", VEXA_ReplayStartResultName(run.result), " part=", run.part, " broken=", run.broken,
                       " liveIsKinematic=", run.liveKinematic, " kinematicSteps=", run.kinematicSteps, "/",
                       run.samples, " isolatedFromPlayer=", run.isolated, " isKinematicAfterExit=",
                       run.kinematicAfter, " carDrift mean=", platform::Format(mean, "F3"),
                       "cm max=", platform::Format(run.driftMax, "F3"), "cm (limits < 0.5 / < 2) slot=", run.slot,
                       " (detached via VEXA_DetachablePart.OnCollision, so it stays loose for the whole replay)");
  return v;
}

// Runs in a fixed order: spawn a second car, wait for its slot, break a part off, let it lie
// loose, replay the tail, leave the replay, clean up, judge. Failure paths after the spawn also
// give back control and remove the car before they record their check.
platform::Coroutine VEXA_ReplayProbe::RunBrokenPartGate() {
  if (!director || VEXA_ReplayDirector::IsActive()) {
    Check(kContentBrokenGate, false, "no director, or a replay is still active", kContentBrokenWhatFails);
    co_return;
  }
  const VEXA_CarController* partTemplate = FindDemoVehicle(PartCarTemplateName);
  VEXA_CarController* vehicle = car.get();
  if (partTemplate == nullptr || vehicle == nullptr) {
    Check(kContentBrokenGate, false, kContentMissingPartCar, kContentBrokenWhatFails);
    co_return;
  }
  // Copied before the first wait, so the later messages don't have to read the template again.
  const std::string templateName = partTemplate->gameObject().name();
  AcquireDriveControl();
  SetHold();
  // The second car stands 8 m to the player's right and slightly raised, with the player's
  // rotation, so it starts clear of the player car. It is kept in a member and fetched through
  // get() after each wait.
  partCar = VEXA::SpawnVEXO(partTemplate,
                            vehicle->transform().position() + vehicle->transform().right() * 8.0f +
                                Vector3::up() * 0.3f,
                            vehicle->transform().rotation(), false, false, true);
  if (!partCar) {
    ReleaseControl();
    Check(kContentBrokenGate, false, "SpawnVEXO returned null for " + templateName, kContentBrokenWhatFails);
    co_return;
  }

  // Until the part car has a slot and 1.5 s of game time, 8 s of real time at most.
  const double spawnGame = platform::Time::timeAsDouble();
  const double spawnReal = platform::Time::realtimeSinceStartupAsDouble();
  for (;;) {
    const double real = platform::Time::realtimeSinceStartupAsDouble() - spawnReal;
    const bool slotted = ContentSlotted(director.get(), partCar.get());
    // Running out of real time doesn't fail the gate here. If the car still has no slot, the slot
    // below becomes -1, the sampler skips each drift comparison, and the verdict fails on
    // driftCount being zero.
    if (real >= kContentSlotRealSeconds) break;
    if (slotted && platform::Time::timeAsDouble() - spawnGame >= kContentSlotGameSeconds) break;
    SetHold();
    co_await waitFixed;
  }

  auto sampler = std::make_shared<ContentBrokenSampler>();
  BrokenPartRun& run = sampler->run;
  sampler->partCar = partCar;
  const VEXA_ReplayDirector* d = director.get();
  // Read before the part is broken off and kept for the whole run, because the sampler uses it to
  // find the car's row in each recorded frame.
  run.slot = d != nullptr && d->Capture() != nullptr ? d->Capture()->SlotOf(partCar.get()) : -1;
  VEXA_DetachablePart* part = FirstLoosePart(partCar.get());
  if (part == nullptr) {
    ReleaseControl();
    if (VEXA_CarController* spawned = partCar.get()) platform::Destroy(&spawned->gameObject());
    partCar = nullptr;
    Check(kContentBrokenGate, false,
          "no enabled VEXA_DetachablePart with isDetachable and a Rigidbody on " + templateName,
          kContentBrokenWhatFails);
    co_return;
  }
  run.part = part->gameObject().name();
  // The part is broken through its own collision handler with an impulse far above its strength,
  // and not by setting the flag, so it goes through the detachment a real crash would cause. The
  // flag is read right afterwards to confirm it.
  part->OnCollision(kContentPartImpulse);
  run.broken = part->broken;
  // The part gets a reference of its own because it no longer belongs to the car once detached,
  // and the clean-up has to destroy it separately.
  detachedPartObject = &part->gameObject();
  sampler->partBody = part->Rigid();
  // Half a second of live simulation with the part loose, so that the reading below describes the
  // lying body and not the moment of the break.
  co_await WaitGameSeconds(0.5f, true);

  run.liveKinematic = sampler->partBody && sampler->partBody->isKinematic();
  platform::GameObject* partObject = detachedPartObject.get();
  const platform::Ref<platform::Collider> partCollider =
      partObject != nullptr ? FirstBodyCollider(partObject) : nullptr;
  // This is the player's car, not the car the part came from: the isolation check asks whether the
  // loose part can push the replayed player car.
  const platform::Ref<platform::Collider> carCollider =
      car ? platform::Ref<platform::Collider>(FirstBodyCollider(&car->gameObject())) : nullptr;
  ReleaseControl();

  VEXA_ReplayDirector* started = director.get();
  run.result = started != nullptr ? started->StartReplay() : VEXA_ReplayStartResult::NoDirector;
  if (run.result == VEXA_ReplayStartResult::Started) {
    // The part broke about 0.5 s before the recording ended, so a 1.2 s tail begins about 0.7 s
    // before the break. The part has to stay loose even over frames recorded while it was still
    // attached. A timeline shorter than the tail plays from its start.
    started->Seek(std::max(0.0f, started->TimelineLength() - kContentReplayTail));
    // Has to be read while the replay is active, because the isolation under test belongs to the
    // replay.
    run.isolated = partCollider && carCollider && platform::Physics::GetIgnoreCollision(*partCollider, *carCollider);
    sampler->gameStart = platform::Time::timeAsDouble();
    sampler->realStart = platform::Time::realtimeSinceStartupAsDouble();
    co_await RunReplaySteps(ContentSampleBrokenPart(*this, sampler), kContentBrokenGate,
                            "the detached part replay physics step", kContentBrokenTimeout);
    if (VEXA_ReplayDirector* now = director.get()) now->StopReplay();
  }
  // One physics step after the exit, so that kinematicAfter is read from a body the live
  // simulation has had again.
  co_await waitFixed;

  run.kinematicAfter = sampler->partBody && sampler->partBody->isKinematic();
  if (VEXA_CarController* spawned = partCar.get()) platform::Destroy(&spawned->gameObject());
  partCar = nullptr;
  if (platform::GameObject* loose = detachedPartObject.get()) platform::Destroy(loose);
  detachedPartObject = nullptr;
  const T12Verdict verdict = JudgeBrokenPart(run);
  Check(kContentBrokenGate, verdict.pass, verdict.detail, kContentBrokenWhatFails);
}

// ---------------------------------------------------------------------------
// No live contact effects

VEXA_ReplayProbe::ContactEffectsVerdict VEXA_ReplayProbe::JudgeContactEffects(const ContactEffectsRun& run) {
  // Equal counts alone prove nothing if the car never touched the wall again, so at least one
  // swallowed contact is required too. For example live 3, replay 3 and swallowed 5 passes; replay
  // 4 means a doubled crash sound; swallowed 0 fails; and live 0 counts as not provoked.
  ContactEffectsVerdict v;
  v.startPass = run.result == VEXA_ReplayStartResult::Started;
  v.provoked = run.live > 0;
  v.pass = v.provoked && run.live == run.replay && run.swallowed > 0;
  v.detail = ProbeText("crash one-shots live=", run.live, " replay=", run.replay,
                       " (must be equal, ±0); recorded impact events=", run.recordedEvents,
                       " re-applied in the replay=", run.applied, "; live contacts swallowed by the replay gate=",
                       run.swallowed, " (> 0 proves the pinned car re-touched the wall); result=",
                       VEXA_ReplayStartResultName(run.result));
  return v;
}

// Drives into a wall and counts the crash sounds, then replays that same stretch and counts again
// with the same list of seen sources. The frame range of the drive, recordStart up to but not
// including recordEnd, ties the two halves together.
platform::Coroutine VEXA_ReplayProbe::RunNoLiveContactEffectsGate() {
  VEXA_CarController* vehicle = car.get();
  const platform::Ref<VEXA_Audio> audio = vehicle != nullptr ? vehicle->Audio() : platform::Ref<VEXA_Audio>{};
  if (!director || VEXA_ReplayDirector::IsActive() || !audio || audio->crashSound.audioClips.empty()) {
    Check(kContentEffectsGate, false, "no director, a replay still active, or no crash clips on the car",
          kContentEffectsWhatFails);
    co_return;
  }
  AcquireDriveControl();
  co_await WaitGameSeconds(1.0f, true);

  vehicle = car.get();
  if (vehicle == nullptr) {
    ReleaseControl();
    co_return;
  }
  probeWall = BuildWallAhead(vehicle, ProbeWallName, {14.0f, 3.0f, 1.0f}, kContentWallAhead, 1.5f);
  co_await waitFixed;
  co_await waitFixed;

  ContactEffectsRun run;
  auto crashes = std::make_shared<ContentCrashCount>();
  crashes->audio = audio;
  // The result is dropped on purpose: this call only enters the sources that already exist into
  // the list, so they don't count as live crashes.
  CountNewCrashSources(crashes->seen, audio.get());
  VEXA_ReplayDirector* d = director.get();
  VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr;
  const int slot = d != nullptr && d->Capture() != nullptr ? d->Capture()->SlotOf(car.get()) : -1;
  // The next frame to be written, and so the first frame of the drive. It has to be read before
  // the car moves.
  const std::int64_t recordStart = buffer != nullptr ? buffer->NextFrame() : -1;
  const double startGame = platform::Time::timeAsDouble();
  const double startReal = platform::Time::realtimeSinceStartupAsDouble();
  bool hit = false;
  double hitTime = 0.0;
  for (;;) {
    const double now = platform::Time::timeAsDouble();
    if (now - startGame >= kContentDriveGameSeconds ||
        platform::Time::realtimeSinceStartupAsDouble() - startReal >= kContentDriveRealSeconds ||
        (hit && now - hitTime >= kContentAfterHit))
      break;
    // The first crash sound, not a contact, ends the throttle. From then on the car is held, and
    // counting goes on for 1.5 s so that follow-up sounds of the same crash are part of the live
    // count.
    if (hit)
      SetHold();
    else
      HandOverInputs(0.6f, 0.0f, 0.0f, 0.0f);
    co_await waitFixed;
    run.live += CountNewCrashSources(crashes->seen, audio.get());
    if (!hit && run.live > 0) {
      hit = true;
      hitTime = platform::Time::timeAsDouble();
    }
  }
  d = director.get();
  buffer = d != nullptr ? d->Buffer() : nullptr;
  const std::int64_t recordEnd = buffer != nullptr ? buffer->NextFrame() : -1;
  ReleaseControl();
  if (buffer != nullptr)
    for (std::int32_t e = 0; e < buffer->EventCount(); ++e) {
      const VEXA_ReplayEvent& event = buffer->EventAt(e);
      // Only impacts of this car inside the drive count; older events may still be in the buffer.
      if (event.slot == slot && event.frame >= recordStart && event.frame < recordEnd) ++run.recordedEvents;
    }
  // The car's counter runs on across replays, so the gate works with the difference. The baseline
  // has to be taken before StartReplay to include contacts from the start itself.
  const int swallowedBefore = car ? car->replaySuppressedContacts : 0;

  run.result = d != nullptr ? d->StartReplay() : VEXA_ReplayStartResult::NoDirector;
  if (run.result == VEXA_ReplayStartResult::Started) {
    const VEXA_ReplayPlayback* playback = d->Playback();
    const int appliedBefore = playback != nullptr ? playback->AppliedImpacts(slot) : 0;
    const std::int64_t windowStart = playback != nullptr ? playback->WindowStart() : 0;
    // Turns frames into seconds from the start of the window: with a 0.02 s step, recordStart 400
    // and windowStart 100 the seek goes to 6 s. If the window starts after the drive did, the
    // result is negative and is clamped to zero.
    d->Seek(std::max(0.0f, buffer->StepSeconds * static_cast<float>(recordStart - windowStart)));
    const double replayReal = platform::Time::realtimeSinceStartupAsDouble();
    co_await RunReplaySteps(ContentSampleCrashes(*this, crashes, recordEnd, replayReal), kContentEffectsGate,
                            "the contact-effects replay physics step", kContentEffectsTimeout);
    // The sampler stops when playback stands on the last recorded frame, so one more step and a
    // final count pick up sounds that step produced.
    co_await WaitForReplayStep(kContentEffectsGate, "the final contact-effects physics step");
    crashes->replay += CountNewCrashSources(crashes->seen, audio.get());
    run.replay = crashes->replay;
    d = director.get();
    playback = d != nullptr ? d->Playback() : nullptr;
    run.applied = (playback != nullptr ? playback->AppliedImpacts(slot) : 0) - appliedBefore;
    if (d != nullptr) d->StopReplay();
  }
  run.swallowed = (car ? car->replaySuppressedContacts : 0) - swallowedBefore;
  if (platform::GameObject* built = probeWall.get()) platform::Destroy(built);
  probeWall = nullptr;
  // The car is held for a second after the replay, so that whatever runs next doesn't start with a
  // car still moving from the crash.
  AcquireDriveControl();
  co_await WaitGameSeconds(1.0f, true);
  ReleaseControl();

  const ContactEffectsVerdict verdict = JudgeContactEffects(run);
  Check(kContentEffectsStartGate, verdict.startPass, verdict.detail, kContentEffectsWhatFails);
  if (verdict.provoked)
    Check(kContentEffectsGate, verdict.pass, verdict.detail, kContentEffectsWhatFails);
  else
    CheckNotProvoked(kContentEffectsGate,
                     "NOT PROVOKED (the drive never hit the wall this gate spawns 12 m ahead): " + verdict.detail,
                     kContentEffectsWhatFails);
}

// ---------------------------------------------------------------------------
// Trim terminates

VEXA_ReplayProbe::T12Verdict VEXA_ReplayProbe::JudgeTrim(const TrimRun& run) {
  // Two outcomes are acceptable: a replay that started with a window of at least 1 s, or a refusal
  // with BufferTooShort. A start with a 0.4 s window fails, and so does a run in which StartReplay
  // was never called.
  T12Verdict v;
  v.pass = run.called && ((run.result == VEXA_ReplayStartResult::Started && run.windowSeconds >= 1.0f) ||
                          run.result == VEXA_ReplayStartResult::BufferTooShort);
  v.detail = ProbeText(run.called ? "provoked" : "NOT PROVOKED", " (a damaging wall impact at ",
                       platform::Format(run.wallKmh, "F1"),
                       " km/h whose snapshot was already evicted, on the newest frame): provokedOnNewestFrame=",
                       run.called && run.eventFrame >= 0, " eventFrame=", run.eventFrame,
                       " result=", VEXA_ReplayStartResultName(run.result), " (StartReplay returned in ",
                       platform::Format(run.callMs, "F2"), " ms) window=", platform::Format(run.windowSeconds, "F2"),
                       "s message='", run.message, "' budget=", platform::Format(TRIM_PROBE_BUDGET_MB, "G"),
                       " MB (probe-written, live director only)");
  return v;
}

// Shrinks the snapshot budget so that the snapshot of the coming impact doesn't stay stored, then
// drives into a wall with a collision handler subscribed. The trim members are reset before the
// drive and copied into a TrimRun afterwards. The budget is restored before the verdict.
platform::Coroutine VEXA_ReplayProbe::RunTrimTerminatesGate() {
  VEXA_ReplayDirector* d = director.get();
  if (d == nullptr || VEXA_ReplayDirector::IsActive() || !car || !car->Damage()) {
    Check(kContentTrimGate, false, "no director / VEXA_Damage, or a replay is still active", kContentTrimWhatFails);
    co_return;
  }
  // Kept in a member, not a local, so the saved value outlives this coroutine's own frame. The
  // value -1 set further down marks that nothing is saved.
  trimSavedBudget = d->damageSnapshotBudgetMB;
  d->damageSnapshotBudgetMB = TRIM_PROBE_BUDGET_MB;
  AcquireDriveControl();
  co_await WaitGameSeconds(1.5f, true);
  ReleaseControl();

  // All results are reset before the handler is subscribed, so a collision can't write a result
  // that the reset then wipes out. Started is a harmless default because the verdict tests
  // trimCalled first.
  trimArmed = true;
  trimCalled = false;
  trimResult = VEXA_ReplayStartResult::Started;
  trimMessage.clear();
  trimEventFrame = -1;
  trimWindowSeconds = -1.0f;
  VEXA_Events::OnVEXACollisionEnter.Subscribe(this, &VEXA_ReplayProbe::OnTrimCollision);
  d = director.get();
  const std::int64_t from = d != nullptr && d->Buffer() != nullptr ? d->Buffer()->NextFrame() : 0;
  co_await WallImpactDrive(from, false);

  // Unsubscribed straight after the drive, so contacts during the hold below can't reach the
  // handler.
  VEXA_Events::OnVEXACollisionEnter.Unsubscribe(this, &VEXA_ReplayProbe::OnTrimCollision);
  trimArmed = false;
  d = director.get();
  if (d != nullptr && trimSavedBudget > 0.0f) d->damageSnapshotBudgetMB = trimSavedBudget;
  trimSavedBudget = -1.0f;
  // A replay started from the callback may still be running; it has to end before the car can be
  // held and the next gate can start.
  if (VEXA_ReplayDirector::IsActive() && d != nullptr) d->StopReplay();
  AcquireDriveControl();
  co_await WaitGameSeconds(0.3f, true);
  ReleaseControl();

  TrimRun run;
  run.called = trimCalled;
  run.wallKmh = wallSpeedAtImpact;
  run.eventFrame = trimEventFrame;
  run.result = trimResult;
  run.callMs = trimCallMs;
  run.windowSeconds = trimWindowSeconds;
  run.message = trimMessage;
  const T12Verdict verdict = JudgeTrim(run);
  if (run.called)
    Check(kContentTrimGate, verdict.pass, verdict.detail, kContentTrimWhatFails);
  else
    CheckNotProvoked(kContentTrimGate, verdict.detail, kContentTrimWhatFails);
}

}  // namespace QuorvaneGames
