/*
 * Drives an exhaust's smoke, backfire flame, flame light, pop sound and lens flare from the
 * vehicle's throttle, speed, RPM and nitrous, and shakes the exhaust with the engine. Start finds
 * the particle systems, light and audio and stores the authored smoke colours, which the later
 * frames tint from. Each Update then runs smoke, flame, play-state sync and flare in that order:
 * the first two only switch emission on or off, the sync turns that into play or stop, and the
 * flare reads the light level the flame has just set. The vibration component works on its own,
 * offsetting its transform from a rest position taken when it is enabled.
 */
#include "vexa/effects/VEXA_Exhaust.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_AudioCategory.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/perlin.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::Color;
using platform::Mathf;
using platform::MinMaxGradient;
using platform::ParticleSystem;

namespace {

using GradientMode = MinMaxGradient::Mode;

// True for the modes that hold colour keys, which CacheSmokeColor must copy before a gradient can
// be tinted.
bool IsGradientKind(GradientMode mode) {
  return mode == GradientMode::Gradient || mode == GradientMode::TwoGradients || mode == GradientMode::RandomColor;
}

// The flame's authored start speed, scaled by a pop's random multiplier.
platform::MinMaxCurve Scaled(platform::MinMaxCurve curve, float multiplier) {
  // Both constants and the curve multiplier are scaled, so the result is right whichever mode the
  // curve is in. The parameter is a copy, so the stored authored speed stays as it was.
  curve.constantMin *= multiplier;
  curve.constantMax *= multiplier;
  curve.curveMultiplier *= multiplier;
  return curve;
}

}  // namespace

// ---- Accessors ----

platform::Light* VEXA_Exhaust::flameLight() const { return flameLight_->get(); }
platform::AudioSource* VEXA_Exhaust::audioSource() const { return audioSource_->get(); }
platform::LensFlareComponent* VEXA_Exhaust::lensFlare() const { return lensFlare_SRP_->get(); }

// Looked up through the vehicle on each call rather than cached, so a changed engine is picked up
// at once. Null when there is no vehicle or it has no engine.
VEXA_Engine* VEXA_Exhaust::EngineOf() {
  VEXA_CarController* vehicle = CarController();
  return vehicle != nullptr ? vehicle->Engine().get() : nullptr;
}

// ---- Start ----

void VEXA_Exhaust::Start() {
  VEXA_Component::Start();
  VEXA_CarController* vehicle = CarController();
  *cachedAudio = platform::Ref<VEXA_Audio>(
      vehicle != nullptr ? vehicle->gameObject().GetComponentInChildren<VEXA_Audio>(true) : nullptr);
  *particle_ = platform::Ref<ParticleSystem>(GetComponent<ParticleSystem>());
  // Smoke is required, whereas the flame, light, audio and flare are optional and checked for null
  // wherever they are used.
  if (particle_->get() == nullptr) {
    platform::Debug::LogError("No smoke particle system found on this exhaust named " + gameObject().name() +
                                  ", disabling this script!",
                              this);
    SetEnabled(false);
    return;
  }
  // Must come before the first Smoke call, which writes the cached colour back to the particle
  // system.
  CacheSmokeColor();
  if (ParticleSystem* f = flame.get()) {
    *flameLight_ = platform::Ref<platform::Light>(f->gameObject().GetComponentInChildren<platform::Light>(true));
    if (platform::Light* light = flameLight_->get()) {
      light->SetRange(flameLightRange);
      light->SetRenderMode(usePixelLight ? platform::LightRenderMode::ForcePixel
                                         : platform::LightRenderMode::ForceVertex);
    }
  }
  FindMainCamera();
  cameraSearchTimer_ = 0.0f;
  // A random row of the Perlin noise for each exhaust, so that the lights of a twin exhaust don't
  // flicker in step.
  noiseOffset = platform::Random::Range(0.0f, 1000.0f);

  // The source exists only if playBackfireSound is set at this point; switching it on later gives
  // no sound, because Flame finds no source.
  if (playBackfireSound) {
    VEXA_Audio* audio = cachedAudio->get();
    const bool audioActive = audio != nullptr && audio->isActiveAndEnabled();
    const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
    // The vehicle's own mixer group wins, and the one from the settings is the fallback; it may
    // still be null when neither is set.
    platform::AudioMixerGroup* vehicleGroup =
        audio != nullptr && audio->audioMixer != nullptr ? audio->audioMixer
                                                         : (settings != nullptr ? settings->audioMixer : nullptr);
    auto* source = gameObject().AddComponent<platform::AudioSource>();
    source->playOnAwake = false;
    source->Stop();
    source->spatialBlend = 1.0f;
    source->minDistance = backfireSoundMinDistance;
    source->maxDistance = backfireSoundMaxDistance;
    source->rolloffMode = platform::AudioRolloffMode::Logarithmic;
    source->priority = audioActive ? audio->EffectivePriority(VEXA_Audio::PeripheralPriority)
                                   : VEXA_Audio::PeripheralPriority;
    source->outputAudioMixerGroup = VEXA_Audio::GroupFor(vehicleGroup, VEXA_AudioCategory::Engine);
    *audioSource_ = platform::Ref<platform::AudioSource>(source);
    // Clips set on the exhaust itself take precedence; the settings' list only fills an empty one.
    if (backfireClips.empty() && settings != nullptr) backfireClips = settings->exhaustFlameClips;
  }

  *lensFlare_SRP_ =
      platform::Ref<platform::LensFlareComponent>(gameObject().GetComponentInChildren<platform::LensFlareComponent>(true));
  if (platform::Light* light = flameLight_->get())
    if (auto* legacy = light->GetComponent<platform::LensFlare>()) platform::Destroy(legacy);
}

void VEXA_Exhaust::FindMainCamera() { *mainCam = platform::Ref<platform::Camera>(platform::Camera::main()); }

// Keeps two copies of the authored colour: the normal one is the untouched source and the tinted
// one is the scratch that GetSmokeColor overwrites. They start equal, so they share the same mode.
// Key lists are filled only for gradient modes, and the min list only for TwoGradients.
void VEXA_Exhaust::CacheSmokeColor() {
  ParticleSystem* smoke = particle_->get();
  if (smoke == nullptr) return;
  // Value copies: each owns separate gradient objects.
  *normalSmokeColor_ = smoke->main.startColor;
  *tintedSmokeColor_ = smoke->main.startColor;
  if (IsGradientKind(normalSmokeColor_->mode)) {
    CopySmokeGradient(normalSmokeColor_->gradientMax, *smokeMaxColorKeys);
    if (normalSmokeColor_->mode == GradientMode::TwoGradients)
      CopySmokeGradient(normalSmokeColor_->gradientMin, *smokeMinColorKeys);
  }
}

// ---- Per frame ----

void VEXA_Exhaust::Update() {
  // Unscaled time keeps the once-a-second camera search going while the game's time scale is zero.
  cameraSearchTimer_ += platform::Time::unscaledDeltaTime();
  if (cameraSearchTimer_ >= 1.0f) {
    cameraSearchTimer_ = 0.0f;
    FindMainCamera();
  }
  ParticleSystem* smoke = particle_->get();
  if (smoke == nullptr) return;
  if (EngineOf() == nullptr) {
    smoke->emission.enabled = false;
    SyncPlayStates();
    return;
  }
  Smoke(platform::Time::deltaTime());
  Flame();
  SyncPlayStates();
  // Has to follow Flame, since the flare brightness is multiplied by the light intensity set
  // there.
  if (lensFlare_SRP_->get() != nullptr) LensFlare_SRP();
}

void VEXA_Exhaust::Smoke(float deltaTime) {
  ParticleSystem* smoke = particle_->get();
  VEXA_Engine* engine = EngineOf();
  VEXA_CarController* vehicle = CarController();
  if (smoke == nullptr || engine == nullptr || vehicle == nullptr) return;
  if (!engine->engineRunning) {
    // Clearing the knock level here makes a restarted engine begin with the authored colour
    // instead of a leftover tint.
    smokeKnock = 0.0f;
    smoke->main.startColor = *normalSmokeColor_;
    smoke->emission.enabled = false;
    return;
  }
  const float knock = engine->enableKnockDetection ? Mathf::Clamp01(engine->knockFactor) : 0.0f;
  // The level moves by at most 2 per second, so a full knock darkens the smoke over half a second
  // and clears as slowly, without a colour jump.
  smokeKnock = Mathf::MoveTowards(smokeKnock, knock, 2.0f * deltaTime);
  smoke->main.startColor = GetSmokeColor();
  // Up to a speed of 25 the smoke is at full rate; above it, only knock makes smoke, in proportion
  // to its level. At speed 60 with smokeKnock 0.5 the rate is halved, and with no knock emission
  // is off.
  const float k = vehicle->absoluteSpeed() <= 25.0f ? 1.0f : smokeKnock;
  smoke->emission.enabled = k > 0.0f;
  const float throttle = vehicle->throttleInput_V;
  // Throttle scales the maximum and the result is held in the range. With a minimum of 5 and a
  // maximum of 50, throttle 0.04 gives 2, raised to 5, and throttle 0.5 gives 25. std::clamp
  // requires each minimum not to exceed its maximum, here and in the two lines below.
  smoke->emission.rateOverTime = platform::MinMaxCurve(k * std::clamp(maxEmission * throttle, minEmission, maxEmission));
  smoke->main.startSpeed = platform::MinMaxCurve(std::clamp(maxSpeed * throttle, minSpeed, maxSpeed));
  smoke->main.startSize = platform::MinMaxCurve(std::clamp(maxSize * throttle, minSize, maxSize));
}

// Returns a reference to one of the two cached colours, so the tinted result holds only until the
// next call. Each mode recomputes its tint from the normal colour, never from the last tinted one,
// so the darkening doesn't build up from frame to frame.
const MinMaxGradient& VEXA_Exhaust::GetSmokeColor() {
  if (smokeKnock <= 0.0f) return *normalSmokeColor_;
  const float a = Mathf::Clamp01(smokeKnock);
  const MinMaxGradient& normal = *normalSmokeColor_;
  MinMaxGradient& tinted = *tintedSmokeColor_;
  switch (normal.mode) {
    case GradientMode::Color:
      tinted.colorMax = TintSmokeColor(normal.colorMax, a);
      break;
    case GradientMode::TwoColors:
      tinted.colorMin = TintSmokeColor(normal.colorMin, a);
      tinted.colorMax = TintSmokeColor(normal.colorMax, a);
      break;
    case GradientMode::Gradient:
    case GradientMode::RandomColor:
      TintSmokeGradient(normal.gradientMax, tinted.gradientMax, *smokeMaxColorKeys, a);
      break;
    case GradientMode::TwoGradients:
      TintSmokeGradient(normal.gradientMin, tinted.gradientMin, *smokeMinColorKeys, a);
      TintSmokeGradient(normal.gradientMax, tinted.gradientMax, *smokeMaxColorKeys, a);
      break;
  }
  return tinted;
}

Color VEXA_Exhaust::TintSmokeColor(Color color, float amount) {
  // Full tint leaves 8% of the colour: an amount of 0.5 scales by 0.54 and 1 by 0.08. Alpha is
  // kept, so the smoke darkens without becoming more or less opaque.
  const float scale = 1.0f - 0.92f * amount;
  return Color(color.r * scale, color.g * scale, color.b * scale, color.a);
}

void VEXA_Exhaust::TintSmokeGradient(const platform::Gradient& source, platform::Gradient& target,
                                     std::vector<platform::GradientColorKey>& keys, float amount) {
  // The cached keys supply only the times; their colours are evaluated afresh from the source.
  // Reusing the list also avoids fetching a new set of colour keys every frame.
  for (platform::GradientColorKey& key : keys) key.color = TintSmokeColor(source.Evaluate(key.time), amount);
  target.SetKeys(keys, source.alphaKeys());
}

void VEXA_Exhaust::CopySmokeGradient(const platform::Gradient& source, std::vector<platform::GradientColorKey>& keys) {
  keys = source.colorKeys();
}

void VEXA_Exhaust::Flame() {
  ParticleSystem* f = flame.get();
  if (f == nullptr) return;
  ParticleSystem* smoke = particle_->get();
  VEXA_Engine* engine = EngineOf();
  VEXA_CarController* vehicle = CarController();
  platform::Light* light = flameLight_->get();
  if (engine == nullptr || vehicle == nullptr) return;
  if (!engine->engineRunning) {
    if (smoke != nullptr) smoke->emission.enabled = false;
    f->emission.enabled = false;
    if (light != nullptr) light->SetIntensity(0.0f);
    // Forgetting the previous state makes the first pop after a restart count as a new one, with
    // its sound and flash.
    popping = wasPopping = wasNosActive = false;
    return;
  }
  const float throttle = vehicle->throttleInput_V;
  // Throttle of 0.25 or more refills the half second of cut-off flame, and only throttle above
  // 0.25 re-arms the chance roll.
  if (throttle >= 0.25f) {
    flameTime = 0.0f;
    if (throttle > 0.25f) backfireArmed = false;
  }
  // The chance is rolled once per throttle lift, not per frame. Going from 0.8 to 0.1 rolls on the
  // first frame at 0.1, and that result stands until the throttle rises above 0.25 again; rolling
  // each frame would make even a small chance succeed almost at once.
  if (throttle <= 0.25f && !backfireArmed) {
    backfireArmed = true;
    backfireRollPassed = backfireChance >= 1.0f || platform::Random::value() <= backfireChance;
  }
  VEXA_Audio* audio = cachedAudio->get();
  // With the gate on and the vehicle's audio active, the audio's overrun level decides; otherwise
  // the engine speed must lie within the backfire RPM range, ends included.
  const bool inWindow = useOverrunGate && audio != nullptr && audio->isActiveAndEnabled()
                            ? audio->EngineOverrun01() >= overrunThreshold
                            : vehicle->engineRPM >= backfireMinRPM && vehicle->engineRPM <= backfireMaxRPM;
  const bool shifting = popDuringShifting ? false : vehicle->shiftingNow;
  const bool nos = vehicle->nosInput_V >= 0.75f;
  // flameTime grows during every pop, so a cut-off flame ends after about half a second until the
  // throttle refills it. Launch control and nitrous are not bound by this limit, the chance roll
  // or the RPM window.
  const bool cutoffPop =
      throttle <= 0.25f && inWindow && flameOnCutOff && flameTime <= 0.5f && backfireRollPassed && !shifting;
  const bool launchPop = flameOnLaunchControl && engine->launchControlActive && engine->cutFuel;
  const bool pop = launchPop || nos || cutoffPop;

  // The authored start speed, kept from before the first pop.
  if (!*flameStartSpeedCaptured_) {
    *flameStartSpeed_ = f->main.startSpeed;
    *flameStartSpeedCaptured_ = true;
  }
  // Runs on the first frame of a pop, and again if nitrous comes on during one, so that sound,
  // shake and flash restart once instead of every frame.
  if (pop && (!wasPopping || (nos && !wasNosActive))) {
    currentFlashTime = 0.0f;
    platform::AudioSource* source = audioSource_->get();
    if (playBackfireSound && source != nullptr && !backfireClips.empty()) {
      source->clip = backfireClips[static_cast<std::size_t>(
          platform::Random::Range(0, static_cast<int>(backfireClips.size())))];
      source->volume = backfireSoundVolume;
      source->pitch = platform::Random::Range(1.0f - backfirePitchRandomness, 1.0f + backfirePitchRandomness);
      source->Play();
    }
    if (triggerCameraShake) TriggerCameraShake(nos ? nosIgnitionShakeIntensity : backfireShakeIntensity);
    // Scaled from the stored speed, not the current one, so multipliers don't compound over pops:
    // an authored 10 gives between 8.5 and 12.5.
    f->main.startSpeed = Scaled(*flameStartSpeed_, platform::Random::Range(0.85f, 1.25f));
  }
  wasPopping = pop;
  wasNosActive = nos;
  const float dt = platform::Time::deltaTime();
  nosActiveTime = nos ? nosActiveTime + dt : 0.0f;

  if (pop) {
    popping = true;
    flameTime += dt;
    f->emission.enabled = true;
    currentFlashTime += dt;
    float level;
    // The curve is read over a 0 to 1 share of the flash, after which the light flickers around
    // its base level. A flash duration of zero goes straight to the flicker, so there is no
    // division by zero.
    if (currentFlashTime < flameLightFlashDuration) {
      level = flameLightCurve.Evaluate(currentFlashTime / flameLightFlashDuration);
    } else {
      const float n = platform::Perlin::Noise2D(platform::Time::time() * flameLightFlickerFrequency, noiseOffset);
      // Maps noise from 0..1 to -1..1: with base 2 and flicker 0.5, noise of 0.75 gives 2.25.
      level = flameLightBaseIntensity + (2.0f * n - 1.0f) * flameLightFlicker;
    }
    Color colour = flameColor;
    if (nos) {
      // Nitrous blends the flame from its normal to its boost colour over the transition time; a
      // time of zero switches at once.
      const float t = nosColorTransitionDuration > 0.0f ? Mathf::Clamp01(nosActiveTime / nosColorTransitionDuration)
                                                        : 1.0f;
      colour = Color::Lerp(flameColor, boostFlameColor, t);
    }
    f->main.startColor = colour;
    if (light != nullptr) {
      light->SetColor(colour);
      light->SetIntensity(level * flameLightIntensityMultiplier);
    }
  } else {
    popping = false;
    f->emission.enabled = false;
    nosActiveTime = 0.0f;
    f->main.startSpeed = *flameStartSpeed_;
    if (light != nullptr) light->SetIntensity(0.0f);
  }
}

void VEXA_Exhaust::SyncPlayStates() {
  if (ParticleSystem* smoke = particle_->get()) SyncPlayState(smoke, smoke->emission.enabled);
  if (ParticleSystem* f = flame.get()) SyncPlayState(f, f->emission.enabled);
}

// Acts only when the state differs from the flag, so Play and Stop aren't repeated each frame. A
// system with a stop action other than None is never stopped here; it goes on playing with its
// emission off.
void VEXA_Exhaust::SyncPlayState(ParticleSystem* system, bool emitting) {
  if (system == nullptr) return;
  if (emitting && !system->isEmitting()) {
    system->Play(false);
  } else if (!emitting && system->isPlaying() && system->main.stopAction == platform::ParticleSystemStopAction::None) {
    system->Stop(false, platform::ParticleSystemStopBehavior::StopEmitting);
  }
}

void VEXA_Exhaust::LensFlare_SRP() {
  platform::LensFlareComponent* flare = lensFlare_SRP_->get();
  const platform::Camera* camera = mainCam->get();
  const platform::Light* light = flameLight_->get();
  if (flare == nullptr) return;
  // Without a camera or light the flare is zeroed, so it can't stay lit at its last brightness.
  if (camera == nullptr || light == nullptr) {
    finalFlareBrightness = 0.0f;
    flare->intensity = 0.0f;
    return;
  }
  const platform::Vector3 toCamera = camera->transform().position() - transform().position();
  // A camera at the tip has no direction: it reads as straight on the axis,
  // and the distance is floored so the factor stays finite.
  const float distance = std::max(toCamera.magnitude(), 0.01f);
  const float angle = toCamera.sqrMagnitude() > 0.0f ? platform::Vector3::Angle(transform().forward(), toCamera) : 0.0f;
  // Brightness falls with distance and with the angle off the axis. At distance 4 and 50 degrees
  // the factor is flareBrightness * 2 * 0.5 / 3, a third of it. Beyond 100 degrees the angle term
  // turns negative, which the next line cuts to zero.
  const float factor = angle == 0.0f ? flareBrightness
                                     : flareBrightness * (8.0f / distance) * (300.0f - 3.0f * angle) / 300.0f / 3.0f;
  finalFlareBrightness = std::max(factor, 0.0f);
  flare->attenuationByLightShape = false;
  flare->intensity = finalFlareBrightness * light->intensity();
}

void VEXA_Exhaust::TriggerCameraShake(float intensity) {
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  VEXA_CarController* vehicle = CarController();
  // Only the active player's vehicle shakes the camera; pops of other vehicles return here.
  if (manager == nullptr || vehicle == nullptr || manager->activePlayerVehicle.get() != vehicle) return;
  if (VEXA_Camera* camera = manager->activePlayerCamera.get()) camera->TriggerCollisionShake(intensity);
}

void VEXA_Exhaust::OnDisable() {
  VEXA_Component::OnDisable();
  if (ParticleSystem* smoke = particle_->get()) {
    // No Update follows to sync the play states, so emission is cleared and the system stopped
    // directly. The authored colour goes back too, so no knock tint is left behind.
    smoke->emission.enabled = false;
    smoke->main.startColor = *normalSmokeColor_;
    smokeKnock = 0.0f;
    SyncPlayState(smoke, false);
  }
  if (ParticleSystem* f = flame.get()) {
    f->emission.enabled = false;
    SyncPlayState(f, false);
  }
  if (platform::Light* light = flameLight_->get()) light->SetIntensity(0.0f);
  if (platform::LensFlareComponent* flare = lensFlare_SRP_->get()) flare->intensity = 0.0f;
  popping = wasPopping = wasNosActive = false;
  nosActiveTime = 0.0f;
}

// ---- Exhaust vibration ----

void VEXA_ExhaustVibration::OnEnable() {
  VEXA_Component::OnEnable();
  // The rest position is read anew at each enable, which relies on OnDisable having put the
  // transform back.
  restPosition = transform().localPosition();
  initialized = true;
  VEXA_CarController* vehicle = CarController();
  *engine = vehicle != nullptr ? vehicle->Engine() : platform::Ref<VEXA_Engine>();
  platform::Vector3 direction = vehicle != nullptr ? vehicle->transform().up() : platform::Vector3::up();
  // The offset is added to a local position, so the vehicle's up direction must be brought into
  // the parent's space. It is done once here, not every frame.
  if (platform::Transform* parent = transform().parent()) direction = parent->InverseTransformVector(direction);
  localDirection = direction;
}

void VEXA_ExhaustVibration::LateUpdate() {
  VEXA_Engine* e = engine->get();
  // The phase counts whole cycles: 0.25 gives the full upward swing, 0.5 the rest position.
  // Without an engine the offset is zero.
  const float s = e != nullptr ? std::sin(2.0f * Mathf::PI * e->engineVibrationPhase) * e->EngineVibrationIntensity()
                               : 0.0f;
  // Set from the rest position each frame rather than added to the current one, so the exhaust
  // can't drift.
  transform().SetLocalPosition(restPosition + localDirection * s * amplitude);
}

void VEXA_ExhaustVibration::OnDisable() {
  // Otherwise the next OnEnable would take a displaced position as the rest. The flag guards
  // against writing a rest position that was never read.
  if (initialized) transform().SetLocalPosition(restPosition);
  VEXA_Component::OnDisable();
}

}  // namespace QuorvaneGames
