// VEXA_Audio: set-up, lifecycle, sound-slot sources and priorities. The
// engine layers are in VEXA_Audio_Engine.cpp, the mixer routing in
// VEXA_Audio_Routing.cpp.

#include "vexa/effects/VEXA_Audio.h"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/effects/VEXA_AudioSource.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

namespace {

// A missing clip gives an empty name, so callers can cache names without testing for null first.
std::string ClipName(const platform::AudioClip* clip) { return clip != nullptr ? clip->name() : std::string(); }

// The leading part of every engine layer's object name.
constexpr const char* kAudioEngineLayerPrefix = "Engine_";

}  // namespace

// Starts with four empty layer entries. Every loop over the layers in this file skips an empty
// entry, so the component can run before any layer is filled in.
VEXA_Audio::VEXA_Audio() : engineSounds(4) {}

// ---- Lifecycle ----

void VEXA_Audio::Start() {
  VEXA_Component::Start();
  CacheComponents();
  ResolveBlendMode();
  SetPlayerPriorityBias(IsPlayerVehicle());
  // The pooled one-shots' sources are made now, silent, rather than by the
  // first one-shot in the middle of a drive.
  if (!gearboxSound.audioClips.empty() || !limiterSound.audioClips.empty()) EnsureOneShotPool();
  StartCoroutine(GatherSourcesAfterStep());
}

// Undoes OnDisable: each source's object gets back the active flag saved for it. Queued events and
// the detection latches are dropped first, so a shift or limiter cut from before the disabling
// isn't heard on return.
void VEXA_Audio::OnEnable() {
  VEXA_Component::OnEnable();
  VEXA_Events::OnVehicleChangedToVehicle.Subscribe(this, &VEXA_Audio::OnVehicleChangedToVehicle);
  SetPlayerPriorityBias(IsPlayerVehicle());
  pendingEventCount = 0;
  lastCutFuel = false;
  audioEventLatchesSeeded = false;
  // Without a cached gearbox the latches are left unseeded here; CacheComponents calls the seeding
  // again once it has looked the gearbox up.
  if (cachedGearbox->IsPresent()) SeedAudioEventLatches();
  std::vector<platform::Ref<platform::AudioSource>>& sources = *allAudioSources;
  const std::vector<bool>& states = *audioStatesBeforeDisabling;
  // States are matched to sources by index, so lists of different lengths can't be paired and
  // nothing is restored. This is also the way out on an enable with no earlier disable, when the
  // saved states are still empty.
  if (sources.empty() || states.size() != sources.size()) return;
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (platform::AudioSource* source = sources[i].get()) source->gameObject().SetActive(states[i]);
}

// Gathers the sources again before saving, because slots create theirs lazily and the list made
// after Start may lack some. The saved states then match that list entry for entry until OnEnable
// reads both.
void VEXA_Audio::OnDisable() {
  VEXA_Component::OnDisable();
  VEXA_Events::OnVehicleChangedToVehicle.Unsubscribe(this, &VEXA_Audio::OnVehicleChangedToVehicle);
  audioStatesBeforeDisabling->clear();
  GatherAllAudioSources();
  for (const platform::Ref<platform::AudioSource>& ref : *allAudioSources) {
    platform::AudioSource* source = ref.get();
    // A source that is gone still pushes a false, which keeps the two lists the same length.
    audioStatesBeforeDisabling->push_back(source != nullptr && source->gameObject().activeSelf());
    if (source != nullptr) source->gameObject().SetActive(false);
  }
}

void VEXA_Audio::FixedUpdate() {
  UpdateEngineLoadSample();
  DetectAudioEvents();
}

void VEXA_Audio::Update() {
  // Events queued by the physics steps since the last frame are taken before the continuous sounds
  // are updated.
  DrainAudioEvents();
  Engine();
  Gearbox();
  Wheel();
  Exhaust();
  Others();
}

void VEXA_Audio::Reload() {}

void VEXA_Audio::CacheComponents() {
  VEXA_CarController* vehicle = CarController();
  *cachedEngine = vehicle != nullptr ? vehicle->Engine() : platform::Ref<VEXA_Engine>();
  *cachedGearbox = vehicle != nullptr ? vehicle->Gearbox() : platform::Ref<VEXA_Gearbox>();
  *cachedOtherAddons = vehicle != nullptr ? vehicle->OtherAddonsManager() : platform::Ref<VEXA_OtherAddons>();
  *cachedFrontAxle = vehicle != nullptr ? vehicle->FrontAxle() : platform::Ref<VEXA_Axle>();
  CacheClipNames();
  SeedAudioEventLatches();
}

void VEXA_Audio::CacheClipNames() {
  *engineStartName = ClipName(engineStart.audioClips);
  *turboSoundName = ClipName(turboSound.audioClips);
  *reverseSoundName = ClipName(reverseSound.audioClips);
  *brakeSoundName = ClipName(brakeSound.audioClips);
  *wheelFlatSoundName = wheelFlatSound ? ClipName(wheelFlatSound->audioClips) : std::string();
  *nosSoundName = ClipName(nosSound.audioClips);
  *windSoundName = ClipName(windSound.audioClips);
  *wheelDeflateSoundName = ClipName(wheelDeflateSound.audioClips);
  *wheelInflateSoundName = ClipName(wheelInflateSound.audioClips);
  *blowSoundName = blowSound.audioClips.empty() ? std::string() : ClipName(blowSound.audioClips.front());
  // The name lists stay as long as the layer list, with an empty string for an empty entry or a
  // missing clip, because MakeLayerSource looks a name up by layer index.
  engineSoundOnNames->assign(engineSounds.size(), std::string());
  engineSoundOffNames->assign(engineSounds.size(), std::string());
  for (std::size_t i = 0; i < engineSounds.size(); ++i) {
    if (!engineSounds[i]) continue;
    (*engineSoundOnNames)[i] = ClipName(engineSounds[i]->audioClipOn);
    (*engineSoundOffNames)[i] = ClipName(engineSounds[i]->audioClipOff);
  }
  exhaustFlameSoundNames->clear();
  for (const platform::AudioClip* clip : exhaustFlameSound.audioClips)
    exhaustFlameSoundNames->push_back(ClipName(clip));
  crashSoundNames->clear();
  for (const platform::AudioClip* clip : crashSound.audioClips) crashSoundNames->push_back(ClipName(clip));
  // Pool names depend only on the pool size, not on clips, so they are built once and kept when
  // the clips are cached again.
  if (oneShotPoolNames->size() != static_cast<std::size_t>(OneShotPoolSize)) {
    oneShotPoolNames->clear();
    for (int i = 0; i < OneShotPoolSize; ++i) oneShotPoolNames->push_back(fmt::format("Engine One Shot {}", i));
  }
}

platform::Coroutine VEXA_Audio::GatherSourcesAfterStep() {
  // Waiting for one physics step lets sources created during start-up be part of the list.
  co_await platform::WaitForFixedUpdate{};
  GatherAllAudioSources();
}

void VEXA_Audio::GatherAllAudioSources() {
  std::vector<platform::AudioSource*> found;
  gameObject().GetComponentsInChildren(found, true);
  allAudioSources->clear();
  for (platform::AudioSource* source : found) allAudioSources->emplace_back(source);
}

// ---- Priorities ----

int VEXA_Audio::EffectivePriority(int basePriority) const { return std::clamp(basePriority + priorityBias, 0, 256); }

// Compares identity with the scene manager's active vehicle. Without a manager or a vehicle the
// answer is false, which means no priority bonus.
bool VEXA_Audio::IsPlayerVehicle() {
  const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  VEXA_CarController* vehicle = CarController();
  return manager != nullptr && vehicle != nullptr && manager->activePlayerVehicle.get() == vehicle;
}

// Shifts each source by the change in bias rather than setting it, so sources keep their
// differences. Becoming the player's car moves a source from 128 to 96 (128 - 32 - 0); losing that
// role moves it back (96 + 0 + 32). Sources made later get the same bias through
// EffectivePriority.
void VEXA_Audio::SetPlayerPriorityBias(bool isPlayer) {
  const int bias = isPlayer ? -playerPriorityBonus : 0;
  VEXA_CarController* vehicle = CarController();
  // An unchanged bias must stop here, and without a vehicle the old bias is kept, so that a later
  // call still sees the change and applies it.
  if (bias == priorityBias || vehicle == nullptr) return;
  const int old = priorityBias;
  priorityBias = bias;
  std::vector<platform::AudioSource*> sources;
  vehicle->gameObject().GetComponentsInChildren(sources, true);
  for (platform::AudioSource* source : sources) source->priority = std::clamp(source->priority + bias - old, 0, 256);
}

void VEXA_Audio::OnVehicleChangedToVehicle(VEXA_CarController* newVehicle) {
  VEXA_CarController* vehicle = CarController();
  SetPlayerPriorityBias(newVehicle != nullptr && newVehicle == vehicle);
}

// ---- Authoring ----

void VEXA_Audio::Reset() {
  const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
  audioMixer = settings != nullptr ? settings->audioMixer : nullptr;
  normalizeCrashByMass = true;
  effectVolumeSmoothing = 25.0f;
  pitchRandomness = 0.08f;
  crashMaxVolumeReference = 14.3f;
  ApplyDefaultEngineLayers();
  // Fresh slot objects bring back the constructors' positions, distances and volumes and clear the
  // clips. Changes to single slot values, such as the turbo pitches below, must therefore follow
  // these assignments.
  engineStart = EngineStart();
  gearboxSound = GearboxSound();
  crashSound = CrashSound();
  reverseSound = ReverseSound();
  windSound = WindSound();
  brakeSound = BrakeSound();
  nosSound = NosSound();
  exhaustFlameSound = ExhaustFlameSound();
  turboSound = TurboSound();
  blowSound = BlowSound();
  wheelDeflateSound = DeflateSound();
  wheelInflateSound = InflateSound();
  // Gives the optional slot a value, which the unchecked access at the end of this method relies
  // on.
  wheelFlatSound = FlatSound();
  turboSound.minPitch = 0.9f;
  turboSound.maxPitch = 1.35f;
  // Without settings the slots keep their default values and simply have no clips.
  if (settings == nullptr) return;
  engineStart.audioClips = settings->engineStartClip;
  gearboxSound.audioClips = settings->gearClips;
  crashSound.audioClips = settings->crashClips;
  reverseSound.audioClips = settings->reversingClip;
  windSound.audioClips = settings->windClip;
  brakeSound.audioClips = settings->brakeClip;
  nosSound.audioClips = settings->NOSClip;
  exhaustFlameSound.audioClips = settings->exhaustFlameClips;
  turboSound.audioClips = settings->turboClip;
  blowSound.audioClips = settings->blowoutClip;
  wheelDeflateSound.audioClips = settings->wheelDeflateClip;
  wheelInflateSound.audioClips = settings->wheelInflateClip;
  wheelFlatSound->audioClips = settings->wheelFlatClip;
}

void VEXA_Audio::ApplyDefaultEngineLayers() {
  struct Rung {
    float minRPM, maxRPM, referenceRPM, referenceRPMOff, minPitch, maxPitch;
    platform::AudioClip* VEXA_Settings::*on;
    platform::AudioClip* VEXA_Settings::*off;
  };
  // Rows follow the low, medium, high, idle layer order, not the RPM order; ResolveBlendMode sorts
  // them. With these references (2000, 4000, 8731, 1008) the sorted layer indexes are 3, 0, 1, 2.
  // The clips are member pointers, so the table can be constant while the clips are read from the
  // settings at run time.
  static constexpr Rung kLadder[4] = {
      {1008.0f, 4000.0f, 2000.0f, 0.0f, 0.5f, 2.0f, &VEXA_Settings::engineLowClipOn, &VEXA_Settings::engineLowClipOff},
      {2000.0f, 8731.0f, 4000.0f, 0.0f, 0.5f, 2.18f, &VEXA_Settings::engineMedClipOn,
       &VEXA_Settings::engineMedClipOff},
      {4000.0f, 9000.0f, 8731.0f, 8002.0f, 0.46f, 1.03f, &VEXA_Settings::engineHighClipOn,
       &VEXA_Settings::engineHighClipOff},
      {350.0f, 2000.0f, 1008.0f, 0.0f, 0.35f, 1.98f, &VEXA_Settings::engineIdleClipOn,
       &VEXA_Settings::engineIdleClipOff},
  };
  const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
  engineSounds.assign(4, std::nullopt);
  for (std::size_t i = 0; i < 4; ++i) {
    const Rung& r = kLadder[i];
    EngineSound& es = engineSounds[i].emplace();
    es.minDistance = 10.0f;
    es.maxDistance = 120.0f;
    es.maxVolume = 0.7f;
    es.minRPM = r.minRPM;
    es.maxRPM = r.maxRPM;
    es.referenceRPM = r.referenceRPM;
    es.referenceRPMOff = r.referenceRPMOff;
    es.minPitch = r.minPitch;
    es.maxPitch = r.maxPitch;
    if (settings != nullptr) {
      es.audioClipOn = settings->*r.on;
      es.audioClipOff = settings->*r.off;
    }
  }
  // This only states the wish. The equal-power blend comes into force when ResolveBlendMode next
  // runs and accepts the layers.
  engineBlendMode = EngineBlendMode::EqualPower;
}

// Destroys the source's whole object, not just the component. Emptying the list also keeps
// CreateLayerSources from making the sources again.
void VEXA_Audio::DisableEngineSounds() {
  for (std::optional<EngineSound>& es : engineSounds) {
    if (!es) continue;
    if (platform::AudioSource* on = es->audioSourceOn->get()) platform::Destroy(&on->gameObject());
    if (platform::AudioSource* off = es->audioSourceOff->get()) platform::Destroy(&off->gameObject());
  }
  engineSounds.clear();
}

// Decides whether the equal-power blend can be used. The flag is cleared first and set only on the
// last line, so each early return leaves the legacy blend in force. One filled layer without an
// on-clip is enough to refuse it.
void VEXA_Audio::ResolveBlendMode() {
  useProportionalBlend = false;
  sortedLayerIndexes->clear();
  sortedRefs->clear();
  if (engineBlendMode != EngineBlendMode::EqualPower) return;
  for (std::size_t i = 0; i < engineSounds.size(); ++i) {
    if (!engineSounds[i]) continue;
    if (engineSounds[i]->audioClipOn == nullptr) return;
    sortedLayerIndexes->push_back(static_cast<int>(i));
  }
  if (sortedLayerIndexes->empty()) return;
  // A reference that is not a number sorts last and is not above 1.
  std::stable_sort(sortedLayerIndexes->begin(), sortedLayerIndexes->end(), [this](int a, int b) {
    // The sort needs a consistent order even with NaN among the values, which a plain less-than
    // would not give.
    return ReferenceRPMBefore(engineSounds[static_cast<std::size_t>(a)]->referenceRPM,
                              engineSounds[static_cast<std::size_t>(b)]->referenceRPM);
  });
  for (int index : *sortedLayerIndexes)
    sortedRefs->push_back(engineSounds[static_cast<std::size_t>(index)]->referenceRPM);
  for (std::size_t s = 0; s < sortedRefs->size(); ++s) {
    const float ref = (*sortedRefs)[s];
    // References must be above 1 and strictly rising: 1008, 2000, 4000, 8731 passes, while 2000,
    // 2000 fails. NaN fails too, since the comparison is then false.
    if (!std::isgreater(ref, 1.0f) || (s > 0 && !std::isgreater(ref, (*sortedRefs)[s - 1]))) return;
  }
  heldPairLo = 0;
  // Saved playback positions are indexed by sorted slot, not by layer index, and start again at
  // the beginning of the clip.
  savedTimeSamplesOn->assign(sortedRefs->size(), 0);
  savedTimeSamplesOff->assign(sortedRefs->size(), 0);
  useProportionalBlend = true;
}

// ---- Sources ----

platform::Ref<platform::AudioSource> VEXA_Audio::MakeLayerSource(const EngineSound& es, int layer, bool off) {
  const std::vector<std::string>& names = off ? *engineSoundOffNames : *engineSoundOnNames;
  const std::size_t i = static_cast<std::size_t>(layer);
  // Engine layers are named by their role first, then by their clip, so
  // whatever reads the car's sound finds every layer by one prefix.
  const std::string name =
      std::string(kAudioEngineLayerPrefix) + (i < names.size() ? names[i] : ClipName(off ? es.audioClipOff : es.audioClipOn));
  platform::Ref<platform::AudioSource> source = VEXA_AudioSource::NewAudioSource(
      GroupFor(VEXA_AudioCategory::Engine), gameObject(), name, es.minDistance, es.maxDistance, 0.0f,
      off ? es.audioClipOff : es.audioClipOn, true, false, false, EffectivePriority(defaultPriority));
  if (platform::AudioSource* s = source.get()) s->transform().SetLocalPosition(es.localPosition);
  return source;
}

// Makes only the sources that are missing, so it can be called repeatedly without doubling a
// layer.
void VEXA_Audio::CreateLayerSources() {
  for (std::size_t i = 0; i < engineSounds.size(); ++i) {
    if (!engineSounds[i]) continue;
    EngineSound& es = *engineSounds[i];
    if (es.audioClipOn != nullptr && !es.audioSourceOn->IsPresent())
      *es.audioSourceOn = MakeLayerSource(es, static_cast<int>(i), false);
    // When both loads share one clip in the equal-power blend, the on-source alone serves the
    // layer and no off-source is made. The legacy blend still gets both.
    const bool merged = useProportionalBlend && es.audioClipOn != nullptr && es.audioClipOn == es.audioClipOff;
    if (es.audioClipOff != nullptr && !merged && !es.audioSourceOff->IsPresent())
      *es.audioSourceOff = MakeLayerSource(es, static_cast<int>(i), true);
  }
}

}  // namespace QuorvaneGames
