// The event sounds of VEXA_Audio: drivetrain events detected in the physics
// step (blow-off, limiter cut, gear change) and played from a pool of four
// reusable sources in the next frame pass; the starter, turbo and blow-off
// parts of the engine pass; the effect loops (reverse whine, brake squeal,
// flat tyre, nitrous hiss, backfire pops, wind); and the crash and tyre
// one-shots made at the place of the event.

#include <algorithm>
#include <cmath>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_AudioSource.h"
#include "vexa/effects/VEXA_Exhaust.h"
#include "vexa/effects/VEXA_Exhausts.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::AudioSource;
using platform::Mathf;

namespace {

// Charge pressure as a share of its maximum, held to 0..1; 9 psi of 15 gives 0.6. A maximum of
// zero or less yields 0 instead of a division by zero.
float Boost01(const VEXA_Engine& engine) {
  return engine.maxTurboChargePsi > 0.0f ? Mathf::Clamp01(engine.turboChargePsi / engine.maxTurboChargePsi) : 0.0f;
}

// Name lists may be shorter than the clip lists they go with. The fallback is static because the
// function returns a reference, which must outlive the call.
const std::string& NameAt(const std::vector<std::string>& names, std::size_t i) {
  static const std::string none;
  return i < names.size() ? names[i] : none;
}

}  // namespace

// The list size is passed as an exclusive upper bound, so each index can come up. The chosen entry
// may itself be null, which PlayPooledOneShot turns into silence.
platform::AudioClip* VEXA_Audio::RandomClip(const std::vector<platform::AudioClip*>& clips) {
  if (clips.empty()) return nullptr;
  return clips[static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(clips.size())))];
}

// ---- Latches, detection and the queue (physics step) ----

void VEXA_Audio::SeedAudioEventLatches() {
  // Takes the current state as the baseline and drops anything still queued, so the next detection
  // step compares against now and not against stale or default values. Without a gearbox the gear
  // latches keep what they held.
  pendingEventCount = 0;
  const VEXA_Engine* engine = cachedEngine->get();
  lastCutFuel = engine != nullptr && engine->cutFuel;
  if (const VEXA_Gearbox* gearbox = cachedGearbox->get()) {
    lastGearState = static_cast<int>(gearbox->currentGearState.gearState);
    lastGearForAudio = gearbox->currentGear;
  }
  audioEventLatchesSeeded = true;
}

// A full queue drops the new event and keeps the earlier ones. Both arrays are written at the same
// index, so an event and its data stay paired.
void VEXA_Audio::Enqueue(EngineAudioEvent e, float data) {
  if (pendingEventCount >= static_cast<int>(pendingEvents.size())) return;
  pendingEvents[static_cast<std::size_t>(pendingEventCount)] = e;
  pendingEventData[static_cast<std::size_t>(pendingEventCount)] = data;
  ++pendingEventCount;
}

void VEXA_Audio::DetectAudioEvents() {
  // The first step only records the baseline. Comparing at once would report a gear change for a
  // car that merely starts out in gear.
  if (!audioEventLatchesSeeded) {
    SeedAudioEventLatches();
    return;
  }
  if (const VEXA_Engine* engine = cachedEngine->get()) {
    // There is no latch here: each step with the flag set queues an event. DrainAudioEvents
    // ignores those that arrive while the blow-off source is still playing. The boost at this
    // moment travels along, since it may have fallen by the time the frame pass runs.
    if (engine->turboCharged && engine->turboBlowOut) Enqueue(EngineAudioEvent::TurboBlowOff, Boost01(*engine));
    if (engine->cutFuel) {
      // Seconds per limiter cut. The frequency is floored at 1 Hz, so a zero setting cannot divide
      // by zero and the period is at most one second.
      const float period = 1.0f / std::max(engine->revLimiterCutFrequency, 1.0f);
      const float now = platform::Time::fixedTime();
      const float elapsed = now - lastLimiterFireTime;
      // A fresh cut fires if one period has passed since the last sound; a cut that stays on fires
      // again after two. At 10 Hz the period is 0.1 s: a new cut 0.05 s after the last sound is
      // skipped, one after 0.12 s is heard, and a steady cut repeats about every 0.2 s.
      if ((!lastCutFuel || elapsed >= 2.0f * period) && elapsed >= period) {
        lastLimiterFireTime = now;
        Enqueue(EngineAudioEvent::LimiterCut, 0.0f);
      }
    }
    // Updated whether or not a sound was queued, so a fresh cut swallowed by the period test
    // counts as a held one from the next step on.
    lastCutFuel = engine->cutFuel;
  }
  if (const VEXA_Gearbox* gearbox = cachedGearbox->get()) {
    const int state = static_cast<int>(gearbox->currentGearState.gearState);
    // Events come only from steps outside a shift, yet the latches below follow in every step. A
    // change made while shiftingNow is set is therefore absorbed, and what counts is the
    // difference between the last shifting step and the first one after it.
    if (!gearbox->shiftingNow) {
      // The state is compared before the gear number and the two are exclusive, so one step queues
      // at most one gear event. Going from neutral into first changes both but sounds once.
      if (state != lastGearState) {
        using GearState = VEXA_Gearbox::GearState;
        const auto s = static_cast<GearState>(state);
        // Any state other than reverse or neutral counts as a plain shift. DrainAudioEvents plays
        // the same clip set for all three kinds.
        Enqueue(s == GearState::InReverseGear ? EngineAudioEvent::GearEngageReverse
                : s == GearState::Neutral     ? EngineAudioEvent::GearEngageNeutral
                                              : EngineAudioEvent::GearShift,
                0.0f);
      } else if (gearbox->currentGear != lastGearForAudio) {
        Enqueue(EngineAudioEvent::GearShift, 0.0f);
      }
    }
    lastGearState = state;
    lastGearForAudio = gearbox->currentGear;
  }
}

// ---- Draining (first frame pass) ----

void VEXA_Audio::DrainAudioEvents() {
  // Events play in the order they were queued, which may span several physics steps if more than
  // one ran before this frame.
  for (int i = 0; i < pendingEventCount; ++i) {
    const float data = pendingEventData[static_cast<std::size_t>(i)];
    switch (pendingEvents[static_cast<std::size_t>(i)]) {
      case EngineAudioEvent::GearShift:
      case EngineAudioEvent::GearEngageReverse:
      case EngineAudioEvent::GearEngageNeutral:
        // The slot's source reference is only a pointer to the pool source used last. A later
        // one-shot may reuse that source for another sound.
        if (!gearboxSound.audioClips.empty())
          *gearboxSound.audioSource = platform::Ref<AudioSource>(
              PlayPooledOneShot(RandomClip(gearboxSound.audioClips), gearboxSound.maxVolume, 1.0f,
                                gearboxSound.localPosition, gearboxSound.minDistance, gearboxSound.maxDistance));
        break;
      case EngineAudioEvent::LimiterCut:
        // Starts a clip only while at most one limiter clip is sounding in the pool, so two may
        // overlap but a fast limiter cannot fill every source.
        if (!limiterSound.audioClips.empty() && CountPoolPlaying(limiterSound.audioClips) <= 1) {
          AudioSource* played =
              PlayPooledOneShot(RandomClip(limiterSound.audioClips), limiterSound.maxVolume, 1.0f,
                                limiterSound.localPosition, limiterSound.minDistance, limiterSound.maxDistance);
          *limiterSound.audioSource = platform::Ref<AudioSource>(played);
          // Counts only cuts that really got a source; a null clip entry or a failed source leaves
          // the number alone.
          if (played != nullptr) ++limiterOneShotCount_;
        }
        break;
      case EngineAudioEvent::TurboBlowOff:
        // The blow-off has its own source, made by EngineBlowOff, and does not use the pool. An
        // event that comes before that source exists, or while it is playing, is dropped.
        if (AudioSource* source = blowSound.audioSource->get();
            source != nullptr && !source->isPlaying() && !blowSound.audioClips.empty()) {
          source->clip = RandomClip(blowSound.audioClips);
          // Boost scales the volume between 60 and 100 percent of the maximum: a boost of 0.5
          // gives 0.6 + 0.4 * 0.5 = 0.8. Even a release at low boost stays audible.
          source->volume = blowSound.maxVolume * (0.6f + (1.0f - 0.6f) * Mathf::Clamp01(data));
          source->Play();
        }
        break;
      default:
        break;
    }
  }
  // Resetting the count is enough to empty the queue; old entries are overwritten by the next
  // Enqueue calls.
  pendingEventCount = 0;
}

// ---- One-shot pool ----

void VEXA_Audio::EnsureOneShotPool() {
  // Brings the pool to its fixed size and fills only the empty places, so a source destroyed in
  // the meantime is replaced while the others play on. The distances, volume and clip given here
  // are placeholders that PlayPooledOneShot overwrites.
  std::vector<platform::Ref<AudioSource>>& pool = *oneShotPool;
  if (pool.size() != static_cast<std::size_t>(OneShotPoolSize)) pool.assign(OneShotPoolSize, {});
  for (std::size_t j = 0; j < pool.size(); ++j) {
    if (pool[j].IsPresent()) continue;
    pool[j] = VEXA_AudioSource::NewAudioSource(GroupFor(VEXA_AudioCategory::Engine), gameObject(),
                                               NameAt(*oneShotPoolNames, j), 1.0f, 10.0f, 0.0f, nullptr, false,
                                               false, false, EffectivePriority(defaultPriority));
  }
}

// Returns null both for an index outside the pool and for a source that no longer exists, so
// callers need a single check.
AudioSource* VEXA_Audio::PoolSource(int index) const {
  const std::vector<platform::Ref<AudioSource>>& pool = *oneShotPool;
  return index >= 0 && index < static_cast<int>(pool.size()) ? pool[static_cast<std::size_t>(index)].get() : nullptr;
}

// Searches round-robin from oneShotPoolIndex for an idle source and cuts off a playing one if
// there is none. With four sources and the index at 2 the order is 2, 3, 0, 1; if 0 is the first
// idle one it is taken and the next search starts at 1.
AudioSource* VEXA_Audio::PlayPooledOneShot(platform::AudioClip* clip, float volume, float pitch,
                                           platform::Vector3 localPosition, float minDistance, float maxDistance) {
  if (clip == nullptr) return nullptr;
  EnsureOneShotPool();
  int taken = -1;
  for (int i = 0; i < OneShotPoolSize; ++i) {
    const int k = (i + oneShotPoolIndex) % OneShotPoolSize;
    AudioSource* candidate = PoolSource(k);
    if (candidate != nullptr && !candidate->isPlaying()) {
      taken = k;
      oneShotPoolIndex = (k + 1) % OneShotPoolSize;
      break;
    }
  }
  // Every source is busy: the one at the index is interrupted and the index moves on, so
  // consecutive steals hit different sources.
  if (taken < 0) {
    taken = oneShotPoolIndex;
    oneShotPoolIndex = (oneShotPoolIndex + 1) % OneShotPoolSize;
  }
  AudioSource* source = PoolSource(taken);
  if (source == nullptr) return nullptr;
  // All playback settings are written on each use, because the source may still carry those of a
  // different sound.
  source->clip = clip;
  source->volume = volume;
  // The random factor is centred on the requested pitch: a randomness of 0.05 turns a pitch of 1.0
  // into something between 0.95 and 1.05.
  source->pitch = pitchRandomness > 0.0f ? pitch * (1.0f + platform::Random::Range(-pitchRandomness, pitchRandomness))
                                         : pitch;
  source->minDistance = minDistance;
  source->maxDistance = maxDistance;
  // Two zero distances mark a sound without a place, played flat; otherwise it is fully
  // positional.
  source->spatialBlend = minDistance == 0.0f && maxDistance == 0.0f ? 0.0f : 1.0f;
  source->transform().SetLocalPosition(localPosition);
  source->Play();
  ++pooledOneShotCount_;
  return source;
}

// Recognises a sound by its clip pointer, so a clip listed in two slots would count for both. Idle
// sources are left out even though they still hold their last clip.
int VEXA_Audio::CountPoolPlaying(const std::vector<platform::AudioClip*>& clips) const {
  if (clips.empty()) return 0;
  int count = 0;
  for (const platform::Ref<AudioSource>& ref : *oneShotPool) {
    const AudioSource* source = ref.get();
    if (source != nullptr && source->isPlaying() && std::find(clips.begin(), clips.end(), source->clip) != clips.end())
      ++count;
  }
  return count;
}

// ---- Loops ----

AudioSource* VEXA_Audio::EnsureLoop(SoundSlot& slot, platform::AudioClip* clip, const std::string& name,
                                    VEXA_AudioCategory category, int basePriority, bool playing) {
  // Later passes get the existing source, and the clip and settings passed in then have no effect.
  // Only a missing source is built, at volume 0 so that a loop started at once is silent until its
  // caller fades it in.
  if (AudioSource* present = slot.audioSource->get()) return present;
  *slot.audioSource = VEXA_AudioSource::NewAudioSource(GroupFor(category), gameObject(), name, slot.minDistance,
                                                       slot.maxDistance, 0.0f, clip, true, playing, false,
                                                       EffectivePriority(basePriority));
  if (AudioSource* made = slot.audioSource->get()) made->transform().SetLocalPosition(slot.localPosition);
  return nullptr;  // made in this pass: driven from the next one
}

// The source is prepared on the first pass, before any start is requested. While engineStarting
// holds, the non-looping clip is started again each time it runs out; when cranking ends, nothing
// stops it and it plays to its end.
void VEXA_Audio::EngineStarter() {
  if (engineStart.audioClips == nullptr) return;
  AudioSource* source = engineStart.audioSource->get();
  if (source == nullptr) {
    *engineStart.audioSource = VEXA_AudioSource::NewAudioSource(
        GroupFor(VEXA_AudioCategory::Engine), gameObject(), *engineStartName, engineStart.minDistance,
        engineStart.maxDistance, engineStart.maxVolume, engineStart.audioClips, false, false, false,
        EffectivePriority(defaultPriority));
    source = engineStart.audioSource->get();
    if (source != nullptr) source->transform().SetLocalPosition(engineStart.localPosition);
  }
  const VEXA_Engine* engine = cachedEngine->get();
  if (source != nullptr && !source->isPlaying() && engine != nullptr && engine->engineStarting) {
    source->pitch = engineStart.pitch;
    source->Play();
  }
}

// Boost drives both volume and pitch. The volume is smoothed while the pitch follows directly:
// with a pitch range of 1 to 2, half boost gives 1.5.
void VEXA_Audio::EngineTurbo() {
  const VEXA_Engine* engine = cachedEngine->get();
  if (turboSound.audioClips == nullptr || engine == nullptr || !engine->turboCharged) return;
  AudioSource* source = EnsureLoop(turboSound, turboSound.audioClips, *turboSoundName, VEXA_AudioCategory::Engine,
                                   PeripheralPriority, true);
  if (source == nullptr) return;
  const float boost = Boost01(*engine);
  LerpVolume(source, turboSound.maxVolume * boost, effectVolumeSmoothing);
  source->pitch = turboSound.minPitch + (turboSound.maxPitch - turboSound.minPitch) * boost;
}

// Only creates the source. The first clip is a placeholder, since DrainAudioEvents picks a clip
// and a volume each time it plays one.
void VEXA_Audio::EngineBlowOff() {
  const VEXA_Engine* engine = cachedEngine->get();
  if (blowSound.audioClips.empty() || engine == nullptr || !engine->turboCharged || blowSound.audioSource->IsPresent())
    return;
  *blowSound.audioSource = VEXA_AudioSource::NewAudioSource(
      GroupFor(VEXA_AudioCategory::Engine), gameObject(), *blowSoundName, blowSound.minDistance,
      blowSound.maxDistance, blowSound.maxVolume, blowSound.audioClips.front(), false, false, false,
      EffectivePriority(defaultPriority));
  if (AudioSource* made = blowSound.audioSource->get()) made->transform().SetLocalPosition(blowSound.localPosition);
}

// Drives the reverse whine from the signed vehicle speed, where negative means driving backwards.
void VEXA_Audio::Gearbox() {
  VEXA_CarController* vehicle = CarController();
  if (!cachedGearbox->IsPresent() || reverseSound.audioClips == nullptr || vehicle == nullptr) return;
  AudioSource* source = EnsureLoop(reverseSound, reverseSound.audioClips, *reverseSoundName,
                                   VEXA_AudioCategory::Other, PeripheralPriority, true);
  if (source == nullptr) return;
  // Forward speed is cut to 0, so the whine fades out. At -20 the share is 0.5, which gives half
  // the volume and the middle of the pitch range.
  float s = std::fabs(std::min(vehicle->speed, 0.0f)) / 40.0f;
  float target = s * reverseSound.maxVolume;
  // Beyond 40 both volume and pitch stay at their maximum; without the limit on the share, the
  // pitch would run past maxPitch.
  if (s > 1.0f) {
    target = reverseSound.maxVolume;
    s = 1.0f;
  }
  LerpVolume(source, target, effectVolumeSmoothing);
  LerpPitch(source, reverseSound.minPitch + (reverseSound.maxPitch - reverseSound.minPitch) * s,
            effectVolumeSmoothing);
}

void VEXA_Audio::Wheel() {
  VEXA_CarController* vehicle = CarController();
  if (vehicle == nullptr) return;
  const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels = vehicle->AllWheelColliders();
  if (wheels.empty()) return;
  if (brakeSound.audioClips != nullptr) {
    // The return value is ignored and the slot read again, so this loop is driven in the same pass
    // that makes it.
    EnsureLoop(brakeSound, brakeSound.audioClips, *brakeSoundName, VEXA_AudioCategory::Tires, PeripheralPriority,
               true);
    AudioSource* source = brakeSound.audioSource->get();
    VEXA_Axle* front = vehicle->FrontAxle().get();
    VEXA_WheelCollider* left = front != nullptr ? front->leftWheelCollider.get() : nullptr;
    VEXA_WheelCollider* right = front != nullptr ? front->rightWheelCollider.get() : nullptr;
    if (source != nullptr && left != nullptr && right != nullptr) {
      // Share of the front axle's full braking: 1500 on each side with a maximum of 2000 gives
      // 3000 / 4000 = 0.75. An axle without brake torque yields 0 rather than a division by zero.
      const float torque = front->maxBrakeTorque > 0.0f ? Mathf::Clamp01((left->brakeTorque + right->brakeTorque) /
                                                                          (2.0f * front->maxBrakeTorque))
                                                        : 0.0f;
      // The mean wheel speed reaches full effect at 50 rpm; 20 and 30 rpm give 0.5. Multiplied
      // with the torque share, it silences the squeal when the car stands still with the brakes
      // held.
      const float spin = Mathf::Clamp01((std::fabs(left->WheelRPM()) + std::fabs(right->WheelRPM())) * 0.5f / 50.0f);
      LerpVolume(source, torque * spin * brakeSound.maxVolume, effectVolumeSmoothing);
    }
  }
  if (wheelFlatSound && wheelFlatSound->audioClips != nullptr) {
    const bool flat = std::any_of(wheels.begin(), wheels.end(), [](const platform::Ref<VEXA_WheelCollider>& w) {
      return w.get() != nullptr && w->deflated;
    });
    AudioSource* source = wheelFlatSound->audioSource->get();
    // With no flat tyre left the loop stops at once, without a fade.
    if (!flat) {
      if (source != nullptr && source->isPlaying()) source->Stop();
    } else if (source == nullptr) {
      // Made without starting it. The next pass takes the last branch, sets the volume first and
      // then plays.
      EnsureLoop(*wheelFlatSound, wheelFlatSound->audioClips, *wheelFlatSoundName, VEXA_AudioCategory::Tires,
                 PeripheralPriority, false);
    } else {
      // The loudness grows with the rpm value up to 1000, so 600 gives 0.6 of the maximum. The
      // target is 0 while the car is off the ground, because a flat tyre is only heard rolling.
      const float target = Mathf::Clamp01(std::fabs(vehicle->tractionWheelRPM2EngineRPM) * 0.001f) *
                           wheelFlatSound->maxVolume * (vehicle->IsGrounded() ? 1.0f : 0.0f);
      LerpVolume(source, target, effectVolumeSmoothing);
      if (!source->isPlaying()) source->Play();
    }
  }
}

void VEXA_Audio::Exhaust() {
  VEXA_OtherAddons* addOns = cachedOtherAddons->get();
  if (addOns == nullptr) return;
  if (const VEXA_Nos* nos = addOns->Nos().get(); nos != nullptr && nosSound.audioClips != nullptr) {
    if (AudioSource* source = EnsureLoop(nosSound, nosSound.audioClips, *nosSoundName, VEXA_AudioCategory::Engine,
                                         PeripheralPriority, true))
      LerpVolume(source, nos->nosInUse ? nosSound.maxVolume : 0.0f, effectVolumeSmoothing);
  }
  VEXA_Exhausts* exhausts = addOns->Exhausts().get();
  if (exhausts == nullptr || exhaustFlameSound.audioClips.empty()) return;
  const std::vector<platform::Ref<VEXA_Exhaust>>& tips = exhausts->Exhaust();
  const VEXA_Exhaust* first = tips.empty() ? nullptr : tips.front().get();
  if (first == nullptr) return;
  AudioSource* source = exhaustFlameSound.audioSource->get();
  if (source == nullptr) {
    const std::size_t pick = static_cast<std::size_t>(
        platform::Random::Range(0, static_cast<int>(exhaustFlameSound.audioClips.size())));
    EnsureLoop(exhaustFlameSound, exhaustFlameSound.audioClips[pick], NameAt(*exhaustFlameSoundNames, pick),
               VEXA_AudioCategory::Engine, PeripheralPriority, true);
    return;
  }
  // The first tip alone decides whether a pop is on, but a single tip with its own backfire sound
  // is enough to mute this shared one.
  const bool popping = first->popping;
  const bool own = std::any_of(tips.begin(), tips.end(), [](const platform::Ref<VEXA_Exhaust>& tip) {
    return tip.get() != nullptr && tip->playBackfireSound;
  });
  // Runs once per pop: the source loops, so isPlaying blocks a new clip until the stop below has
  // ended this one.
  if (popping && !own && !source->isPlaying()) {
    source->clip = RandomClip(exhaustFlameSound.audioClips);
    source->volume = exhaustFlameSound.maxVolume;
    source->Play();
  }
  // Also ends the silent loop that EnsureLoop started if no pop is on, so the next pop takes its
  // clip and volume from the branch above.
  if (source->isPlaying() && (own || !popping)) source->Stop();
}

void VEXA_Audio::Others() {
  VEXA_CarController* vehicle = CarController();
  if (windSound.audioClips == nullptr || vehicle == nullptr) return;
  // Wind grows linearly with speed and is full at 200; a speed of 100 aims at half the maximum
  // volume.
  if (AudioSource* source = EnsureLoop(windSound, windSound.audioClips, *windSoundName, VEXA_AudioCategory::Other,
                                       PeripheralPriority, true))
    LerpVolume(source, Mathf::Clamp01(vehicle->absoluteSpeed() / 200.0f) * windSound.maxVolume,
               effectVolumeSmoothing);
}

// ---- Crash and tyre one-shots ----

AudioSource* VEXA_Audio::CrashSource(int index) const {
  // Index 0 is the oldest crash sound still queued, since new ones are added at the back.
  const std::deque<platform::Ref<AudioSource>>& queue = *crashAudioSources;
  return index >= 0 && index < static_cast<int>(queue.size()) ? queue[static_cast<std::size_t>(index)].get()
                                                              : nullptr;
}

void VEXA_Audio::OnCollision(const platform::Collision& collision) {
  // A collision without contacts has no place to play at, so it is dropped. Otherwise the first
  // contact stands for the whole collision.
  if (collision.contactCount() == 0) return;
  OnCollisionRaw(collision.GetContact(0).point, collision.impulse().magnitude());
}

void VEXA_Audio::OnCollisionRaw(platform::Vector3 worldPoint, float impulseMagnitude) {
  // Clears ended sounds from the front only, up to the first live one. An ended entry behind it
  // stays, and counts towards the limit, until it reaches the front.
  std::deque<platform::Ref<AudioSource>>& queue = *crashAudioSources;
  while (!queue.empty() && !queue.front().IsPresent()) queue.pop_front();
  if (crashSound.audioClips.empty()) return;
  float m = impulseMagnitude;
  if (normalizeCrashByMass) {
    VEXA_CarController* vehicle = CarController();
    if (platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr)
      m /= std::max(body->mass(), 1.0f);
  }
  // Example: an impulse of 6000 on a 1500 kg car gives 4 when normalised; with a reference of 8
  // the crash plays at half the maximum. Both divisors have a floor, so tiny settings cannot
  // divide by zero.
  const float v = Mathf::Clamp01(m / std::max(crashMaxVolumeReference, 0.01f)) * crashSound.maxVolume;
  // Faint contacts leave before the queue is touched, so scraping along a wall does not push out
  // louder crashes.
  if (v <= 0.04f) return;
  // At most five crash sounds are kept. The oldest makes room with a short fade where it can, as a
  // hard stop may click.
  if (queue.size() >= 5) {
    platform::Ref<AudioSource> oldest = queue.front();
    queue.pop_front();
    if (AudioSource* source = oldest.get()) {
      if (auto* fade = source->gameObject().GetComponent<VEXA_AudioSourceAutoDestroy>())
        fade->FadeOutAndDestroy(0.06f);
      else
        platform::Destroy(&source->gameObject());
    }
  }
  // The index is drawn here instead of calling RandomClip, because the source's name is looked up
  // with the same index.
  const std::size_t pick =
      static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(crashSound.audioClips.size())));
  // An empty clip entry makes no sound: nothing is placed, pitched or
  // queued, and later crashes still play.
  if (crashSound.audioClips[pick] == nullptr) return;
  platform::Ref<AudioSource> made = VEXA_AudioSource::NewAudioSource(
      GroupFor(VEXA_AudioCategory::Impacts), gameObject(), NameAt(*crashSoundNames, pick), crashSound.minDistance,
      crashSound.maxDistance, v, crashSound.audioClips[pick], false, true, true, EffectivePriority(defaultPriority));
  AudioSource* source = made.get();
  if (source == nullptr) return;
  // A world position, unlike the local offsets of the other sounds: the crash is heard where the
  // contact was.
  source->transform().SetPosition(worldPoint);
  if (pitchRandomness > 0.0f) source->pitch = 1.0f + platform::Random::Range(-pitchRandomness, pitchRandomness);
  queue.push_back(made);
  *crashSound.audioSource = made;
}

// Makes a new source on each call and does not use the pool, so engine one-shots cannot cut a tyre
// sound off.
platform::Ref<AudioSource> VEXA_Audio::TireOneShot(const OneClipSlot& slot, const std::string& name) {
  platform::Ref<AudioSource> made = VEXA_AudioSource::NewAudioSource(
      GroupFor(VEXA_AudioCategory::Tires), gameObject(), name, slot.minDistance, slot.maxDistance, slot.maxVolume,
      slot.audioClips, false, true, true, EffectivePriority(defaultPriority));
  if (AudioSource* source = made.get()) source->transform().SetLocalPosition(slot.localPosition);
  return made;
}

// A tyre state re-applied quietly (a snapshot restore, a replay's seek and
// its instant repair) starts no one-shot: the tyre did not burst or get
// pumped up, it is only shown as it was.
void VEXA_Audio::DeflateWheel() {
  if (VEXA_Particles::DamageVFXSuppression > 0) return;
  if (wheelDeflateSound.audioClips != nullptr)
    *wheelDeflateSound.audioSource = TireOneShot(wheelDeflateSound, *wheelDeflateSoundName);
}

void VEXA_Audio::InflateWheel() {
  if (VEXA_Particles::DamageVFXSuppression > 0) return;
  if (wheelInflateSound.audioClips != nullptr)
    *wheelInflateSound.audioSource = TireOneShot(wheelInflateSound, *wheelInflateSoundName);
}

}  // namespace QuorvaneGames
