#pragma once
// VEXA_Audio: the vehicle module that makes every sound of one vehicle. Its
// sound slots (engine layers, starter, effect loops, one-shots) create their
// sources lazily below an "All Audio Sources" holder under the component's
// object, each through its category's mixer group. Once per frame the engine
// pass mixes the engine layers from the RPM and the engine load (a legacy
// bell-curve blend, or an equal-power cross-fade of the two layers whose
// recording RPMs enclose the current RPM); once per physics step the load is
// sampled. The static operations route the system's mixer into a host game's
// mixer and set the category volumes. The component only reads vehicle state.

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/effects/VEXA_AudioCategory.h"
#include "vexa/platform/app/reflection.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class AudioClip;
class AudioMixer;
class AudioMixerGroup;
class AudioSource;
class Collision;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Axle;
class VEXA_CarController;
class VEXA_Engine;
class VEXA_Gearbox;
class VEXA_OtherAddons;

class VEXA_Audio : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Audio, VEXA_Component, "QuorvaneGames.VEXA_Audio", 0)
  PLATFORM_REFLECTION_ACCESS(VEXA_Audio)

 public:
  enum class EngineBlendMode : std::int32_t { Legacy = 0, EqualPower = 1 };
  enum class EngineLoadSource : std::int32_t { Throttle = 0, TorqueRatio = 1 };
  enum class EngineAudioEvent : std::uint8_t {
    None = 0,
    GearShift = 1,
    GearEngageReverse = 2,
    GearEngageNeutral = 3,
    LimiterCut = 4,
    TurboBlowOff = 5
  };

  // What every sound slot has: its live source (made at run time, never
  // copied with the component), where it sits relative to the component's
  // object (m, +z forward), its distances (m: full volume inside the minimum,
  // logarithmic roll-off up to the maximum) and its volume (0..1).
  struct SoundSlot {
    SoundSlot(platform::Vector3 position, float minD, float maxD, float volume)
        : localPosition(position), minDistance(minD), maxDistance(maxD), maxVolume(volume) {}
    platform::Transient<platform::Ref<platform::AudioSource>> audioSource;
    platform::Vector3 localPosition;
    float minDistance;
    float maxDistance;
    float maxVolume;
  };
  struct OneClipSlot : SoundSlot {
    using SoundSlot::SoundSlot;
    platform::AudioClip* audioClips = nullptr;
  };
  struct ClipListSlot : SoundSlot {
    using SoundSlot::SoundSlot;
    std::vector<platform::AudioClip*> audioClips;
  };

  // One engine layer: an on-load and an off-load loop recorded at
  // referenceRPM (referenceRPMOff for the off-loop when set), heard in the
  // legacy blend over minRPM..maxRPM with a pitch from minPitch to maxPitch.
  struct EngineSound {
    platform::Transient<platform::Ref<platform::AudioSource>> audioSourceOn;
    platform::Transient<platform::Ref<platform::AudioSource>> audioSourceOff;
    platform::AudioClip* audioClipOn = nullptr;
    platform::AudioClip* audioClipOff = nullptr;
    platform::Vector3 localPosition{0.0f, 0.0f, 1.5f};
    float minPitch = 0.1f;
    float maxPitch = 1.0f;
    float minRPM = 600.0f;
    float maxRPM = 8000.0f;
    float minDistance = 10.0f;
    float maxDistance = 200.0f;
    float maxVolume = 1.0f;
    float referenceRPM = 0.0f;     // RPM the on-clip was recorded at; 0: none
    float referenceRPMOff = 0.0f;  // RPM of the off-clip; 0: referenceRPM
  };
  struct EngineStart : OneClipSlot {
    EngineStart() : OneClipSlot({0.0f, 0.0f, 1.5f}, 5.0f, 65.0f, 1.0f) {}
    float pitch = 1.0f;  // 0.1..2
  };
  struct GearboxSound : ClipListSlot {
    GearboxSound() : ClipListSlot({0.0f, -0.25f, 0.5f}, 3.0f, 15.0f, 1.0f) {}
  };
  struct CrashSound : ClipListSlot {
    CrashSound() : ClipListSlot({}, 10.0f, 100.0f, 1.0f) {}  // crashes play at the contact point
  };
  struct ReverseSound : OneClipSlot {
    ReverseSound() : OneClipSlot({}, 5.0f, 60.0f, 0.8f) {}
    float minPitch = 0.8f;
    float maxPitch = 1.0f;
  };
  struct WindSound : OneClipSlot {
    WindSound() : OneClipSlot({}, 5.0f, 50.0f, 0.1f) {}
  };
  struct BrakeSound : OneClipSlot {
    BrakeSound() : OneClipSlot({}, 10.0f, 100.0f, 0.25f) {}
  };
  struct NosSound : OneClipSlot {
    NosSound() : OneClipSlot({0.0f, 0.0f, -1.5f}, 5.0f, 70.0f, 1.0f) {}
  };
  struct TurboSound : OneClipSlot {
    TurboSound() : OneClipSlot({0.0f, 0.0f, 1.5f}, 5.0f, 50.0f, 0.2f) {}
    float minPitch = 1.0f;  // 0.1..2
    float maxPitch = 1.0f;  // 0.1..2
  };
  struct ExhaustFlameSound : ClipListSlot {
    ExhaustFlameSound() : ClipListSlot({0.0f, -0.35f, -1.75f}, 5.0f, 80.0f, 1.0f) {}
  };
  struct BlowSound : ClipListSlot {
    BlowSound() : ClipListSlot({0.0f, -0.2f, -1.5f}, 3.0f, 20.0f, 0.2f) {}
  };
  struct LimiterSound : ClipListSlot {
    LimiterSound() : ClipListSlot({0.0f, 0.0f, 1.5f}, 5.0f, 60.0f, 0.8f) {}
  };
  struct DeflateSound : OneClipSlot {
    DeflateSound() : OneClipSlot({}, 5.0f, 25.0f, 1.0f) {}
  };
  struct InflateSound : OneClipSlot {
    InflateSound() : OneClipSlot({}, 5.0f, 25.0f, 1.0f) {}
    bool lastInflate = true;  // read by nothing
  };
  struct FlatSound : OneClipSlot {
    FlatSound() : OneClipSlot({}, 5.0f, 50.0f, 1.0f) {}
  };

  VEXA_Audio();
  VEXA_Audio(const VEXA_Audio&) = default;

  // ---- Configuration ----
  platform::AudioMixerGroup* audioMixer = nullptr;  // the vehicle's group; none: no mixer
  EngineBlendMode engineBlendMode = EngineBlendMode::Legacy;
  EngineLoadSource engineLoadSource = EngineLoadSource::Throttle;
  float engineLoadBlend = 1.0f;        // 0..1, share of the torque load that replaces the throttle
  float effectVolumeSmoothing = 0.0f;  // 0..80 per second; 0: instant
  float pitchRandomness = 0.0f;        // 0..0.3
  bool normalizeCrashByMass = false;
  float crashMaxVolumeReference = 20000.0f;  // N·s, or m/s by mass; at least 0.01
  static constexpr float AUDIO_DEADZONE = 0.04f;
  static constexpr float PITCH_DEADZONE = 0.04f;
  std::vector<std::optional<EngineSound>> engineSounds;  // layers; entries may be empty
  EngineStart engineStart;
  GearboxSound gearboxSound;
  CrashSound crashSound;
  ReverseSound reverseSound;
  WindSound windSound;
  BrakeSound brakeSound;
  NosSound nosSound;
  TurboSound turboSound;
  ExhaustFlameSound exhaustFlameSound;
  BlowSound blowSound;
  LimiterSound limiterSound;
  DeflateSound wheelDeflateSound;
  InflateSound wheelInflateSound;
  std::optional<FlatSound> wheelFlatSound;  // none until the authoring reset

  // Engine-braking strength of the last physics step, 0..1.
  float EngineOverrun01() const { return engineOverrun01_; }
  void SetEngineOverrun01(float value) { engineOverrun01_ = value; }
  // The load that sets each layer's on/off mix (not clamped).
  float CurrentEngineLoad() { return ResolveEngineLoad(); }
  bool ProportionalBlendActive() const { return useProportionalBlend; }
  // Running counts of pooled one-shots and of limiter stutters played.
  int PooledOneShotCount() const { return pooledOneShotCount_; }
  int LimiterOneShotCount() const { return limiterOneShotCount_; }

  // ---- Priorities ----
  static constexpr int defaultPriority = 128;
  static constexpr int peripheralPriorityOffset = 32;
  static constexpr int playerPriorityBonus = 32;
  static constexpr int PeripheralPriority = 160;
  int priorityBias = 0;  // 0, or -32 for the player vehicle
  // basePriority plus the bias, clamped to 0..256.
  int EffectivePriority(int basePriority) const;
  // Re-biases every source below the vehicle root when the bias changes.
  void SetPlayerPriorityBias(bool isPlayer);
  void OnVehicleChangedToVehicle(VEXA_CarController* newVehicle);

  // ---- Authoring ----
  // The typical set-up of a new component: the settings' mixer and default
  // clips, the default layer ladder in equal power, crash and smoothing values.
  void Reset();
  // Four layers (low, medium, high, idle) with the settings' engine clips.
  void ApplyDefaultEngineLayers();
  // Resolves the blend mode again after the mode or the layers changed.
  void ReloadBlendMode() { ResolveBlendMode(); }
  // Destroys every layer's sources and drops the layers for good.
  void DisableEngineSounds();
  // The module reload hook: nothing for this component.
  void Reload();

  // ---- Calls from the vehicle root ----
  // A crash sound at the contact point for a live contact or a recorded impact.
  virtual void OnCollision(const platform::Collision& collision);
  virtual void OnCollisionRaw(platform::Vector3 worldPoint, float impulseMagnitude);
  // The deflate and inflate sounds of a wheel; nothing while damage effects
  // are suppressed (VEXA_Particles::DamageVFXSuppression above 0).
  void DeflateWheel();
  void InflateWheel();

  // ---- Per physics step and per frame ----
  void UpdateEngineLoadSample();
  void DetectAudioEvents();
  void DrainAudioEvents();
  // Queues a drivetrain event with one value for the next frame pass; a
  // ninth event before that pass is dropped.
  void Enqueue(EngineAudioEvent e, float data);
  int PendingEventCount() const { return pendingEventCount; }
  EngineAudioEvent PendingEvent(int index) const {
    return index >= 0 && index < pendingEventCount ? pendingEvents[static_cast<std::size_t>(index)]
                                                   : EngineAudioEvent::None;
  }

  // ---- One-shot pool ----
  static constexpr int OneShotPoolSize = 4;
  // Plays the clip on a free pooled source (the oldest in the rotation when
  // all four play) at the slot position; the source used, or none without a
  // clip.
  platform::AudioSource* PlayPooledOneShot(platform::AudioClip* clip, float volume, float pitch,
                                           platform::Vector3 localPosition, float minDistance, float maxDistance);
  // Pool sources playing one of the clips.
  int CountPoolPlaying(const std::vector<platform::AudioClip*>& clips) const;
  void EnsureOneShotPool();
  platform::AudioSource* PoolSource(int index) const;
  // Live crash sources, oldest first.
  int CrashSourceCount() const { return static_cast<int>(crashAudioSources->size()); }
  platform::AudioSource* CrashSource(int index) const;
  void Engine();
  void Gearbox();
  void Wheel();
  void Exhaust();
  void Others();
  void EngineLegacy();
  void EngineProportional();
  float ResolveEngineLoad();

  // ---- Engine layer mathematics (single precision) ----
  static int HighestLayerIndex(const std::vector<std::optional<EngineSound>>& layers);
  static float EvaluateLayerGain(const EngineSound* es, float rpm, bool isHighest);
  static float EvaluateLayerPitch(const EngineSound* es, float rpm);
  static float ResolveReferenceRPM(const EngineSound* es, bool off);
  // The order the layers' reference RPMs are sorted in: ascending, a value
  // that is not a number after every number (so the order is total), with
  // quiet comparisons only.
  static bool ReferenceRPMBefore(float a, float b) { return !std::isnan(a) && (std::isnan(b) || std::isless(a, b)); }
  static float EvaluateProportionalPitch(const EngineSound* es, float rpm, bool off);
  // The on-voice's pitch.
  static float EvaluateProportionalPitch(const EngineSound* es, float rpm) {
    return EvaluateProportionalPitch(es, rpm, false);
  }
  static int PickPair(float rpm, const std::vector<float>& refs, int& held);
  static void PairWeights(float rpm, float refLo, float refHi, float& gLo, float& gHi);
  static void LoadWeights(float load, float& wOn, float& wOff);
  // Voices the slot's layer while engaged (resuming at its saved position)
  // and stops a silent voice, saving its position.
  void EnsureLayerPlaying(EngineSound& es, int slot, bool onEngaged, bool offEngaged);
  // The off-load volume of the slot, summed in power over the slots that
  // share its off-clip; 0 for every sharing slot but the lowest.
  float ResolveSharedOffVolume(int slot, int lo, int hi, float gLo, float gHi, float alive, float rpm) const;

  // ---- Smoothing ----
  static void LerpSource(platform::AudioSource* src, float targetVol, float targetPitch);
  static void LerpVolume(platform::AudioSource* src, float targetVol, float rate);
  static void LerpPitch(platform::AudioSource* src, float targetPitch, float rate);

  // ---- Mixer routing (process-wide) ----
  static constexpr float MinCategoryDb = -80.0f;
  // The group a sound plays through: none for an empty vehicle group; the
  // category group when the vehicle's group is the settings' main group;
  // otherwise the vehicle's group.
  static platform::AudioMixerGroup* ResolveGroup(platform::AudioMixerGroup* vehicleGroup,
                                                 platform::AudioMixerGroup* settingsGroup,
                                                 platform::AudioMixerGroup* categoryGroup);
  // ResolveGroup with the stored settings' groups; the vehicle's group
  // unchanged without settings.
  static platform::AudioMixerGroup* GroupFor(platform::AudioMixerGroup* vehicleGroup, VEXA_AudioCategory category);
  platform::AudioMixerGroup* GroupFor(VEXA_AudioCategory category) const { return GroupFor(audioMixer, category); }
  // The mixer that owns the stored settings' main group, or nullptr.
  static platform::AudioMixer* ResolveOutputMixer();
  // That mixer's current output group, or nullptr.
  static platform::AudioMixerGroup* OutputBus();
  // Routes the system mixer's output into a group of the host game's mixer
  // (none: straight to the listener), remembering the output from before the
  // first call. False with a warning without a system mixer or for a group of
  // the system mixer itself.
  static bool SetOutputBus(platform::AudioMixerGroup* hostGroup);
  // Puts the remembered output group back when the output was rerouted.
  static void ClearOutputBus();
  // 20·log10(min(volume01, 1)) dB, at least -80; -80 for 0 or less and NaN.
  static float VolumeToDecibels(float volume01);
  // Writes the category's volume parameter. False without a mixer or
  // parameter, when the mixer refuses it, or (with a one-time warning) when
  // the category's group is not on the system mixer.
  static bool SetCategoryVolume(VEXA_AudioCategory category, float volume01);
  static bool IsCategoryRouted(const platform::AudioMixerGroup* categoryGroup, const platform::AudioMixer* mixer);
  static void WarnUnroutedCategory(VEXA_AudioCategory category);
  // Back to the mixer's authored value; forgets that it was written.
  static void ClearCategoryVolume(VEXA_AudioCategory category);
  // Clears every category written since it was last cleared.
  static void ClearWrittenCategoryVolumes();
  // Bit c: category c's volume is written and not yet cleared.
  static std::uint32_t WrittenCategoryVolumes();

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void Update() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  friend struct VEXA_AudioTestAccess;

  void CacheComponents();
  void CacheClipNames();
  void SeedAudioEventLatches();
  void ResolveBlendMode();
  bool IsPlayerVehicle();
  platform::Coroutine GatherSourcesAfterStep();
  void GatherAllAudioSources();
  platform::Ref<platform::AudioSource> MakeLayerSource(const EngineSound& es, int layer, bool off);
  void CreateLayerSources();

  float engineOverrun01_ = 0.0f;

  // Runtime state: none of it is copied with the component.
  platform::Transient<std::vector<platform::Ref<platform::AudioSource>>> allAudioSources;
  platform::Transient<std::vector<bool>> audioStatesBeforeDisabling;
  platform::Transient<platform::Ref<VEXA_Axle>> cachedFrontAxle;
  platform::Transient<platform::Ref<VEXA_Engine>> cachedEngine;
  platform::Transient<platform::Ref<VEXA_Gearbox>> cachedGearbox;
  platform::Transient<platform::Ref<VEXA_OtherAddons>> cachedOtherAddons;
  // Clip names: each sound object is named after its clip.
  platform::Transient<std::string> engineStartName;
  platform::Transient<std::vector<std::string>> engineSoundOnNames;
  platform::Transient<std::vector<std::string>> engineSoundOffNames;
  platform::Transient<std::string> turboSoundName, blowSoundName, reverseSoundName, brakeSoundName,
      wheelFlatSoundName, nosSoundName, windSoundName, wheelDeflateSoundName, wheelInflateSoundName;
  platform::Transient<std::vector<std::string>> exhaustFlameSoundNames;
  platform::Transient<std::vector<std::string>> crashSoundNames;
  platform::Transient<std::vector<std::string>> oneShotPoolNames;

  // Engine layer state.
  bool useProportionalBlend = false;
  platform::Transient<std::vector<int>> sortedLayerIndexes;
  platform::Transient<std::vector<float>> sortedRefs;
  int heldPairLo = 0;
  platform::Transient<std::vector<int>> savedTimeSamplesOn;
  platform::Transient<std::vector<int>> savedTimeSamplesOff;
  float latchedTorqueLoad = 0.0f;
  bool hasPoweredAxles = true;

  // Event state: the queue filled by physics steps, emptied by the next
  // frame pass, and the latches of the event detection.
  std::array<EngineAudioEvent, 8> pendingEvents{};
  std::array<float, 8> pendingEventData{};
  int pendingEventCount = 0;
  bool lastCutFuel = false;
  float lastLimiterFireTime = -10.0f;
  int lastGearState = 0;
  int lastGearForAudio = 0;
  bool audioEventLatchesSeeded = false;

  // One-shots and crash sources.
  platform::Transient<std::vector<platform::Ref<platform::AudioSource>>> oneShotPool;
  int oneShotPoolIndex = 0;
  int pooledOneShotCount_ = 0;
  int limiterOneShotCount_ = 0;
  platform::Transient<std::deque<platform::Ref<platform::AudioSource>>> crashAudioSources;

  // The starter, turbo whine and blow-off parts of the engine pass.
  void EngineStarter();
  void EngineTurbo();
  void EngineBlowOff();
  // A random clip of the list (none when empty).
  static platform::AudioClip* RandomClip(const std::vector<platform::AudioClip*>& clips);
  // The slot's source made when missing, by the slot table's rule.
  platform::AudioSource* EnsureLoop(SoundSlot& slot, platform::AudioClip* clip, const std::string& name,
                                    VEXA_AudioCategory category, int basePriority, bool playing);
  platform::Ref<platform::AudioSource> TireOneShot(const OneClipSlot& slot, const std::string& name);
};

}  // namespace QuorvaneGames

// Named access for the test harnesses: the blend mode and whether the equal-power
// blend is in force, and the member names of the enumerations.
PLATFORM_REFLECTED_FIELDS(QuorvaneGames::VEXA_Audio, PLATFORM_REFLECT(engineBlendMode),
                          PLATFORM_REFLECT(useProportionalBlend))
PLATFORM_ENUM_MEMBERS(QuorvaneGames::VEXA_Audio::EngineBlendMode, Legacy, EqualPower)
PLATFORM_ENUM_MEMBERS(QuorvaneGames::VEXA_Audio::EngineLoadSource, Throttle, TorqueRatio)
PLATFORM_ENUM_MEMBERS(QuorvaneGames::VEXA_Audio::EngineAudioEvent, None, GearShift, GearEngageReverse,
                      GearEngageNeutral, LimiterCut, TurboBlowOff)
