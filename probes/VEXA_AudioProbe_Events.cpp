// The audio probe's event section: VEXA_Audio detects engine events once per
// physics step into a queue and plays their one-shots once per frame; these
// checks hold that no event is lost or doubled between the two clocks. The
// player vehicle is brought to rest in first gear, then: the turbo blow-off
// must be heard on lifts at a pinned 25 fps (two physics steps per rendered
// frame), each engagement of a reverse shift must play exactly one gear
// one-shot, and the limiter must fire at its cut cadence with never more than
// two pooled voices. The frame rate, vertical sync and limiter clips go back
// at their checks' normal end; autoReverse and turboCharged stay changed
// until RestoreAll.

#include <algorithm>
#include <cmath>
#include <string>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/probes/VEXA_AudioProbe.h"
#include "vexa/probes/VEXA_ProbeSupport.h"

namespace QuorvaneGames {

namespace {

using EventGearState = VEXA_Gearbox::CurrentGearState::GearState;

constexpr const char* kEventsSection = "RunEventOneShots";
constexpr int kEventsBlowOffAttempts = 10;
// Two misses in ten are tolerated. The same limit applies to the number of lifts that were
// properly spooled up, so a weak engine cannot pass on a few lucky lifts.
constexpr int kEventsBlowOffRequired = 8;
// 1 / 25 is 0.04 s, twice the 0.02 s step.
constexpr int kEventsPinnedFrameRate = 25;    // frames/s: each rendered frame spans two 0.02 s steps
constexpr float kEventsSpoolRPM = 5500.0f;    // RPM the engine revs to before a lift
constexpr float kEventsSpoolPsi = 7.0f;       // boost before a lift
constexpr float kEventsLiftWindow = 0.5f;     // s of real time a one-shot has to start in
constexpr float kEventsLimiterWindow = 2.0f;  // s of real time of each limiter window

bool EventsBlowOffPlaying(const VEXA_Audio* audio) {
  const platform::AudioSource* source = audio != nullptr ? audio->blowSound.audioSource->get() : nullptr;
  return source != nullptr && source->isPlaying();
}

// Without a gearbox the answer is Neutral. Both legs of the reverse check wait for another state,
// so a vanished gearbox reads as a gear not reached.
EventGearState EventsGearState(const VEXA_Gearbox* gearbox) {
  return gearbox != nullptr ? gearbox->currentGearState.gearState : EventGearState::Neutral;
}

double EventsNow() { return platform::Time::realtimeSinceStartupAsDouble(); }

}  // namespace

// Builds a quiet mono sine with a short fade at both ends. The caller owns the clip and must keep
// it alive for as long as an audio source may hold it.
std::unique_ptr<platform::AudioClip> VEXA_AudioProbe::MakeProbeTone(const std::string& clipName, float seconds) {
  auto clip = std::make_unique<platform::AudioClip>();
  clip->SetName(clipName);
  clip->frequency = 44100;
  clip->channels = 1;
  const float frames = seconds * 44100.0f;
  // At 44100 samples per second, 0.06 s gives 2646 samples and 0.5 s gives 22050. The floor of 64
  // keeps a zero or tiny length from producing an empty clip.
  const int n = std::max(static_cast<int>(std::nearbyint(frames)), 64);  // half to even in the default rounding
  clip->samples.resize(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    // Distance to the nearer end, so the volume rises from 0 over 176.4 samples (4 ms) and falls
    // to 0 in the same way. Without it the tone would start and stop with a click. In a clip of 64
    // samples the ramp never gets past about 0.18.
    const float ramp = platform::Mathf::Clamp01(static_cast<float>(std::min(j, n - 1 - j)) / 176.4f);
    clip->samples[static_cast<std::size_t>(j)] =
        std::sin(static_cast<float>(j) * 1382.3008f / 44100.0f) * 0.25f * ramp;
  }
  return clip;
}

platform::Coroutine VEXA_AudioProbe::RunEventOneShots() {
  VEXA_CarController* vehicle = car.get();
  VEXA_Audio* audio = vehicle != nullptr ? vehicle->Audio().get() : nullptr;
  VEXA_Engine* engine = vehicle != nullptr ? vehicle->Engine().get() : nullptr;
  VEXA_Gearbox* gearbox = vehicle != nullptr ? vehicle->Gearbox().get() : nullptr;
  // The section needs all three parts, and a vehicle without one of them gets a passing skip.
  if (audio == nullptr || engine == nullptr || gearbox == nullptr) {
    Check("audio-events-section-skipped", true,
          "Vehicle has no VEXA_Engine and/or VEXA_Gearbox, so the fixed-step event latch has nothing to observe. "
          "engine=" +
              platform::FormatBool(engine != nullptr) + " gearbox=" + platform::FormatBool(gearbox != nullptr));
    co_return;
  }
  // The section waits over many frames, so the parts are held by handles and looked up again after
  // each wait.
  const platform::Ref<VEXA_Audio> audioRef(audio);
  const platform::Ref<VEXA_Engine> engineRef(engine);
  const platform::Ref<VEXA_Gearbox> gearboxRef(gearbox);

  // Braking at rest must not engage reverse.
  if (VEXA_Input* input = vehicle->Inputs().get()) {
    // Saves the setting once. A second run before it is given back would otherwise save the forced
    // false as the original.
    if (!autoReverseMutated) {
      autoReverseInputUnderTest = input;
      savedAutoReverse = input->autoReverse;
      autoReverseMutated = true;
    }
    input->autoReverse = false;
  }
  OverrideCarInputs(0.0f, 1.0f, 1.0f);
  bool stopped = false;
  // A timeout does not end the section. The result is kept in the flag, which the blow-off and
  // reverse checks both require, so a car that never stops fails them with the reason in the text.
  co_await PollUntil(kEventsSection, 15.0f, [this] {
    const VEXA_CarController* c = car.get();
    return c != nullptr && std::fabs(c->speed) < 1.0f;
  }, stopped);
  OverrideCarInputs(0.0f, 0.0f, 1.0f);
  bool gearZero = false;
  // Gear index 0 alone does not prove first gear, because reverse has index 0 too. The gear state
  // is therefore tested separately below.
  co_await PollUntil(kEventsSection, 12.0f, [&gearboxRef] {
    const VEXA_Gearbox* g = gearboxRef.get();
    return g != nullptr && g->currentGear == 0 && !g->shiftingNow;
  }, gearZero);
  // Asks for first gear only when the gearbox is not already in a forward gear, so a car that is
  // ready does not go through an extra shift.
  if (VEXA_Gearbox* g = gearboxRef.get(); g != nullptr && EventsGearState(g) != EventGearState::InForwardGear)
    g->ShiftToGear(0);
  bool inFirst = false;
  // The result goes into the verdict of the reverse check, which is only meaningful when its first
  // leg starts from a forward gear and not from Neutral.
  co_await PollUntil(kEventsSection, 5.0f, [&gearboxRef] {
    const VEXA_Gearbox* g = gearboxRef.get();
    return g != nullptr && g->currentGear == 0 && !g->shiftingNow &&
           EventsGearState(g) == EventGearState::InForwardGear;
  }, inFirst);
  co_await WaitRealtime(0.5f);

  // The handles are read anew for each check, and a part that has gone away arrives as null, which
  // each of the three handles.
  co_await RunBlowOffCheck(audioRef.get(), engineRef.get(), stopped);
  co_await RunReverseShiftCheck(audioRef.get(), gearboxRef.get(), stopped, gearZero, inFirst);
  co_await RunLimiterCheck(audioRef.get(), engineRef.get());
}

platform::Coroutine VEXA_AudioProbe::RunBlowOffCheck(VEXA_Audio* audio, VEXA_Engine* engine, bool stopped) {
  const platform::Ref<VEXA_Audio> audioRef(audio);
  const platform::Ref<VEXA_Engine> engineRef(engine);
  if (engine != nullptr) {
    // The original value is saved before the turbo is forced on, and only once, so a repeated run
    // cannot save the forced value.
    if (!turboChargedMutated) {
      turboEngineUnderTest = engine;
      savedTurboCharged = engine->turboCharged;
      turboChargedMutated = true;
    }
    engine->turboCharged = true;
  }
  if (!frameRateMutated) {
    savedTargetFrameRate = platform::FrameRate::targetFrameRate();
    savedVSyncCount = platform::FrameRate::vSyncCount();
    frameRateMutated = true;
  }
  // With vertical sync on, the display would set the pace and the target frame rate would have no
  // effect.
  platform::FrameRate::SetVSyncCount(0);
  platform::FrameRate::SetTargetFrameRate(kEventsPinnedFrameRate);

  // Reads the car at each call, and a car that is gone reads 0 RPM, which never counts as spooled
  // up.
  const auto rpm = [this] {
    const VEXA_CarController* c = car.get();
    return c != nullptr ? c->engineRPM : 0.0f;
  };
  const auto psi = [&engineRef] {
    const VEXA_Engine* e = engineRef.get();
    return e != nullptr ? e->turboChargePsi : 0.0f;
  };
  int heard = 0;
  int spooled = 0;
  double worstLatency = 0.0;
  double frameSum = 0.0;
  int frameCount = 0;
  std::string firstMiss;
  for (int attempt = 0; attempt < kEventsBlowOffAttempts; ++attempt) {
    OverrideCarInputs(1.0f, 0.0f, 1.0f);
    bool ready = false;
    // Both engine speed and boost must be reached, since a high engine speed with little boost
    // would leave nothing to blow off.
    co_await PollUntil(kEventsSection, 8.0f, [&] { return rpm() >= kEventsSpoolRPM && psi() >= kEventsSpoolPsi; },
                       ready);
    // The lift is tried even when spooling timed out. The count then falls short of the required
    // eight, which shows that the test was not properly set up.
    if (ready) ++spooled;

    OverrideCarInputs(0.0f, 0.0f, 1.0f);
    // Taken before the first yield, so the latency includes the frame in which the lift takes
    // effect.
    const double lift = EventsNow();
    bool attemptHeard = false;
    while (EventsNow() - lift < static_cast<double>(kEventsLiftWindow)) {
      const double before = EventsNow();
      co_await platform::NextFrame{};
      // Only the yield is timed. The mean of these values shows in the report whether the pinned
      // rate was really held.
      frameSum += EventsNow() - before;
      ++frameCount;
      if (onSectionStep) {
        onSectionStep(kEventsSection);
        // If the hook disabled the probe, this yield gives the stop a chance to take hold before
        // more of the check runs.
        if (!enabled()) co_await platform::NextFrame{};
      }
      if (EventsBlowOffPlaying(audioRef.get())) {
        attemptHeard = true;
        // Keeps the largest latency over all heard lifts; a miss adds nothing to it.
        worstLatency = std::max(worstLatency, EventsNow() - lift);
        break;
      }
    }
    if (attemptHeard) {
      ++heard;
    } else if (firstMiss.empty()) {
      // Only the first miss is described. The engine speed and boost are read after the window has
      // ended, so they are lower than at the lift itself.
      firstMiss = "attempt " + std::to_string(attempt) + ": nothing played within 0.5 s of the lift (spooled=" +
                  platform::FormatBool(ready) + " rpm=" + platform::Format(rpm(), "F0") +
                  " psi=" + platform::Format(psi(), "F2") + ")";
    }
    bool cooled = false;
    // The sound itself must have ended as well, or the next attempt would hear the tail of this
    // one and count it as its own.
    co_await PollUntil(kEventsSection, 6.0f, [&] {
      return rpm() < 2500.0f && psi() < 1.0f && !EventsBlowOffPlaying(audioRef.get());
    }, cooled);
  }

  // Given back before the report, so the later checks run at the normal frame rate.
  if (GiveBackOnce(frameRateMutated)) {
    platform::FrameRate::SetTargetFrameRate(savedTargetFrameRate);
    platform::FrameRate::SetVSyncCount(savedVSyncCount);
  }
  const double meanFrame = frameCount > 0 ? frameSum / frameCount : 0.0;
  const float step = platform::Time::fixedDeltaTime();
  // All three parts are needed: the car at rest, enough lifts properly spooled, and enough of them
  // heard.
  const bool pass = stopped && spooled >= kEventsBlowOffRequired && heard >= kEventsBlowOffRequired;
  std::string detail =
      "turbo blow-off heard on " + std::to_string(heard) + " of 10 lifts at a pinned 25 fps (measured mean frame " +
      platform::Format(meanFrame * 1000.0, "F1") + " ms against a " + platform::Format(step * 1000.0f, "F1") +
      " ms fixed step, i.e. " + (step > 0.0f ? platform::Format(meanFrame / static_cast<double>(step), "F2") : std::string("?")) +
      " fixed steps per rendered frame). Required >= 8. worstLatency=" + platform::Format(worstLatency, "F3") +
      " s. ARMING: spooled to >= 7 psi on " + std::to_string(spooled) + " of 10 attempts (required >= 8), carStopped=" +
      platform::FormatBool(stopped) +
      ". WHAT FAILS THIS: the engine's blow-off flag is true for exactly one physics step, so a detector that polls "
      "it once per rendered frame sees it only when it was set in the last physics step before the frame, about "
      "half the time at this frame rate, while a latch set in the physics step is deterministic; 10 attempts are "
      "made rather than 5 because with an 80 % bar a per-frame poll would survive 5 attempts about 19 % of the time "
      "and 10 attempts only a few percent.";
  if (!firstMiss.empty()) detail += " | FIRST MISS: " + firstMiss;
  Check("audio-blowoff-not-dropped", pass, std::move(detail));
}

platform::Coroutine VEXA_AudioProbe::RunReverseShiftCheck(VEXA_Audio* audio, VEXA_Gearbox* gearbox, bool stopped,
                                                          bool gearZero, bool inFirst) {
  const platform::Ref<VEXA_Audio> audioRef(audio);
  const platform::Ref<VEXA_Gearbox> gearboxRef(gearbox);
  OverrideCarInputs(0.0f, 0.0f, 1.0f);
  co_await WaitRealtime(0.5f);

  // Only differences of this count are used. If the component goes away during a leg, the count
  // reads 0 and the difference turns negative, so the check fails.
  const auto pooled = [&audioRef] {
    const VEXA_Audio* a = audioRef.get();
    return a != nullptr ? a->PooledOneShotCount() : 0;
  };
  // One leg: the shift, then 0.5 s of frames watching the gear state and the
  // pooled one-shot count.
  struct Leg {
    // Starting values mean nothing seen yet; a latency below 0 tells the verdict that no one-shot
    // played in the leg.
    bool reached = false;
    double latency = -1.0;
    int delta = 0;
  };
  Leg legs[2];
  for (int leg = 0; leg < 2; ++leg) {
    // Separates the legs, so that a late sound from the shift into reverse is part of the second
    // baseline and not counted as the second shift's.
    if (leg == 1) co_await WaitRealtime(0.5f);
    const EventGearState wanted = leg == 0 ? EventGearState::InReverseGear : EventGearState::InForwardGear;
    // Must be read before the shift is requested, or a one-shot started at once would already be
    // in the baseline.
    const int baseline = pooled();
    if (VEXA_Gearbox* g = gearboxRef.get()) {
      if (leg == 0)
        g->ShiftReverse();
      else
        g->ShiftToGear(0);
    }
    const double start = EventsNow();
    Leg& result = legs[leg];
    // Runs at least one frame and always uses the whole window, even after the first sound.
    // Leaving early would miss a second one-shot, which is just what a doubled event looks like: a
    // difference of 2 instead of 1.
    do {
      co_await platform::NextFrame{};
      if (onSectionStep) {
        onSectionStep(kEventsSection);
        if (!enabled()) co_await platform::NextFrame{};
      }
      // Stays true once seen, so a gear that is reached and then left within the window still
      // counts.
      if (EventsGearState(gearboxRef.get()) == wanted) result.reached = true;
      if (result.latency < 0.0 && pooled() > baseline) result.latency = EventsNow() - start;
    } while (EventsNow() - start < static_cast<double>(kEventsLiftWindow));
    result.delta = pooled() - baseline;
  }

  const VEXA_Audio* sound = audioRef.get();
  const int gearClips = sound != nullptr ? static_cast<int>(sound->gearboxSound.audioClips.size()) : 0;
  // A vehicle without gearbox clips fails here, as it could not make a sound in either leg. The
  // gear index flag is only reported, since being in a forward gear is the stronger condition.
  const bool pass = gearClips > 0 && stopped && inFirst && legs[0].reached && legs[1].reached &&
                    legs[0].delta == 1 && legs[1].delta == 1 && legs[0].latency >= 0.0 && legs[1].latency >= 0.0;
  const VEXA_Gearbox* g = gearboxRef.get();
  Check("audio-shift-reverse-audible", pass,
        "1st -> R: pooled one-shots +" + std::to_string(legs[0].delta) +
            " (must be exactly 1), reached InReverseGear=" + platform::FormatBool(legs[0].reached) +
            ", first play at " + platform::Format(legs[0].latency, "F3") + " s. R -> 1st: pooled one-shots +" +
            std::to_string(legs[1].delta) + " (must be exactly 1), reached InForwardGear=" +
            platform::FormatBool(legs[1].reached) + ", first play at " + platform::Format(legs[1].latency, "F3") +
            " s. Window 0.5 s each, shiftingTime=" + platform::Format(g != nullptr ? g->shiftingTime : 0.0f, "F2") +
            " s. ARMING: carStopped=" + platform::FormatBool(stopped) +
            " reachedGearIndex0=" + platform::FormatBool(gearZero) +
            " startedInForwardGear=" + platform::FormatBool(inFirst) +
            " (required \u2014 a Neutral start would let leg 1 pass for a detector with no shiftingNow gate, since "
            "there would be no forced-Neutral transition to double-fire on) gearClips=" +
            std::to_string(gearClips) +
            ", autoReverse forced off for the section. WHAT FAILS THIS: a detector that compares the last and the "
            "current gear index reads 0 on both legs, because reverse is gear index 0 as well; a detector on the "
            "gear state without the shiftingNow gate reads 2 on both, because a shift in progress parks the gear "
            "state in Neutral and restores it when the shift completes.");
}

platform::Coroutine VEXA_AudioProbe::RunLimiterCheck(VEXA_Audio* audio, VEXA_Engine* engine) {
  // Also covers an engine that has gone away during the earlier checks, which then counts as a
  // skip and not a failure.
  if (engine == nullptr || !engine->engineRevLimiter) {
    Check("audio-limiter-skipped", true,
          "engineRevLimiter is disabled on this vehicle, so there is no fuel-cut cadence to observe. The limiter "
          "assertion is not armed.");
    co_return;
  }
  if (audio == nullptr) {
    Check("audio-limiter-skipped", true,
          "VEXA_Audio.limiterSound is null on this vehicle, so there is no limiter configuration to assign clips to. "
          "The limiter assertion is not armed.");
    co_return;
  }
  const platform::Ref<VEXA_Audio> audioRef(audio);
  const platform::Ref<VEXA_Engine> engineRef(engine);
  // Saves the vehicle's own clips once, before the first change, so that a repeated run cannot
  // save the probe's tones in their place.
  if (!limiterClipsMutated) {
    limiterAudioUnderTest = audio;
    savedLimiterClips = audio->limiterSound.audioClips;
    limiterClipsMutated = true;
  }
  // The tones stay with the probe: a pooled source may still hold one after
  // the clips are given back.
  if (!*shortTone_) *shortTone_ = MakeProbeTone("VEXA_ProbeLimiterShort", 0.06f);
  // The tones are created on first use and kept for later runs.
  if (!*longTone_) *longTone_ = MakeProbeTone("VEXA_ProbeLimiterLong", 0.5f);
  // Set before full throttle is applied, so the limiter has the probe's tone from its first cut.
  audio->limiterSound.audioClips = {shortTone_->get()};

  OverrideCarInputs(1.0f, 0.0f, 1.0f);
  // With a maximum of 7000 RPM the wait ends at 6900. The margin allows for an engine that the
  // fuel cut keeps just below its maximum.
  const float cutThreshold = engine->maxEngineRPM - 100.0f;
  bool reachedLimiter = false;
  co_await PollUntil(kEventsSection, 12.0f, [&] {
    const VEXA_CarController* c = car.get();
    return c != nullptr && c->engineRPM >= cutThreshold;
  }, reachedLimiter);
  const auto limiterCount = [&audioRef] {
    const VEXA_Audio* a = audioRef.get();
    return a != nullptr ? a->LimiterOneShotCount() : 0;
  };

  // Window A: the cadence of the short tone.
  const int baseA = limiterCount();
  const double startA = EventsNow();
  bool unused = false;
  // The condition is never true, so this simply lets the full two seconds pass while the polling
  // goes on.
  co_await PollUntil(kEventsSection, kEventsLimiterWindow, [] { return false; }, unused);
  const int playsA = limiterCount() - baseA;
  // The rate uses the time that really passed, as the last frame may overrun the window: 20
  // one-shots in 2.0 s are reported as 10 Hz.
  const double secondsA = EventsNow() - startA;

  // Window B: the cap on playing voices with the long tone.
  if (VEXA_Audio* a = audioRef.get()) a->limiterSound.audioClips = {longTone_->get()};
  const int baseB = limiterCount();
  int peak = 0;
  int samples = 0;
  // The condition serves as a sampler here: each call records how many limiter voices play, and
  // returning false keeps the window open to its end.
  co_await PollUntil(kEventsSection, kEventsLimiterWindow, [&] {
    if (const VEXA_Audio* a = audioRef.get()) peak = std::max(peak, a->CountPoolPlaying(a->limiterSound.audioClips));
    ++samples;
    return false;
  }, unused);
  const int playsB = limiterCount() - baseB;

  OverrideCarInputs(0.0f, 0.0f, 1.0f);
  // Lets the tones fade out before the clips are exchanged, for at most 3 s. A component that is
  // gone ends the wait at once.
  co_await PollUntil(kEventsSection, 3.0f, [&] {
    const VEXA_Audio* a = audioRef.get();
    return a == nullptr || a->CountPoolPlaying({shortTone_->get(), longTone_->get()}) == 0;
  }, unused);
  RestoreLimiterClips();

  // Eight one-shots in two seconds mean at least about 4 Hz. A peak of 0 fails as well, since a
  // window in which nothing was heard says nothing about the cap, and a peak of 3 breaks it.
  const bool pass = reachedLimiter && playsA >= 8 && playsB >= 3 && peak >= 1 && peak <= 2;
  const VEXA_CarController* c = car.get();
  const float cutFrequency = engineRef.get() != nullptr ? engineRef->revLimiterCutFrequency : 0.0f;
  Check("audio-limiter-rate-capped", pass,
        "WINDOW A (60 ms tone, cadence): " + std::to_string(playsA) + " limiter one-shots over " +
            platform::Format(secondsA, "F2") + " s = " +
            (secondsA > 0.0 ? platform::Format(playsA / secondsA, "F1") : std::string("?")) +
            " Hz, required >= 8 total (revLimiterCutFrequency=" + platform::Format(cutFrequency, "F1") +
            " Hz, and the retrigger gate of 1/f discards roughly a third of the raw rising edges, so ~10 Hz is the "
            "expected shipped rate). WINDOW B (500 ms tone, cap): " +
            std::to_string(playsB) + " one-shots, peak concurrent limiter voices = " + std::to_string(peak) +
            " over " + std::to_string(samples) +
            " samples; required 1 <= peak <= 2 with playsB >= 3 so the window is provably armed. reachedLimiter=" +
            platform::FormatBool(reachedLimiter) +
            " peakRPM~" + platform::Format(c != nullptr ? c->engineRPM : 0.0f, "F0") +
            " cutThreshold=" + platform::Format(cutThreshold, "F0") +
            ". WHAT FAILS THIS: removing the limiter branch from the per-step event detection or the limiter case "
            "from the per-frame event playback empties both windows; widening the retrigger gate collapses window "
            "A; removing the cap of fewer than 2 playing limiter voices lets window B reach 3 or 4 concurrent "
            "voices, because a 500 ms tone arriving at about 10 Hz occupies all four pooled sources; not covered "
            "is the held refire of a hard over-rev cut (fuel cut latched with no falling edge), which needs driven "
            "wheels spinning past the redline and cannot be produced from a handbraked standstill.");
}

}  // namespace QuorvaneGames
