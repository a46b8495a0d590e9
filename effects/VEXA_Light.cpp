/*
 * Runs one lamp from switch to glow: the lamp set's switches give a target, the lamp's own
 * intensity eases toward it, and that one value then drives the light source, the emissive
 * materials and the lens flare. Emissive materials are held in a process-wide list of counted
 * states, taken at start or on first use and given back on destruction. Each state also remembers
 * what was last written to its material, so unchanged values are not sent again.
 */
#include "vexa/effects/VEXA_Light.h"

#include <algorithm>
#include <memory>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames {

using platform::Color;
using platform::Material;
using platform::Renderer;

namespace {

using EmissiveState = VEXA_Light::EmissiveMaterialState;

// The live shared states; a state is here exactly while some lamp uses it.
std::vector<std::unique_ptr<EmissiveState>>& States() {
  // States are held by unique_ptr so that their addresses stay put while the vector grows or
  // shrinks; the lamps keep raw pointers to them.
  static std::vector<std::unique_ptr<EmissiveState>> states;
  return states;
}

int EmissiveExposureWeightId() {
  static const int id = platform::Shader::PropertyToID("_EmissiveExposureWeight");
  return id;
}

// Exact comparison is intended for change detection: even a tiny step of a fade counts as a new
// colour and gets written.
bool SameChannels(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

}  // namespace

// Covers a lamp that goes without OnDestroy. After OnDestroy the list of held states is empty, so
// this second release does nothing.
VEXA_Light::~VEXA_Light() { ReleaseEmissiveMaterials(); }

const std::vector<std::unique_ptr<VEXA_Light::EmissiveMaterialState>>& VEXA_Light::EmissiveStates() {
  return States();
}

platform::Light* VEXA_Light::LightSource() {
  // Only a found light ends the search, so a light source added later is picked up on the next
  // call.
  if (platform::Light* known = lightSource_->get()) return known;
  *lightSource_ = platform::Ref<platform::Light>(GetComponent<platform::Light>());
  return lightSource_->get();
}

void VEXA_Light::JoinLampSet() {
  if (VEXA_CarController* vehicle = CarController())
    if (platform::Ref<VEXA_Lights> lights = vehicle->Lights()) lights->RegisterLight(this);
}

void VEXA_Light::Start() {
  VEXA_Component::Start();
  // Taken before any impact can be repaired, because OnRepair restores exactly this value.
  orgStrength = strength;
  // The flare component is looked up only here, so turning useLensFlares on after start does not
  // find one.
  if (useLensFlares)
    *lensFlare_SRP_ = platform::Ref<platform::LensFlareComponent>(GetComponent<platform::LensFlareComponent>());
  if (!overrideRenderMode) {
    if (const VEXA_Settings* settings = VEXASettings()) {
      auto mode = [](bool vertex) {
        return vertex ? platform::LightRenderMode::ForceVertex : platform::LightRenderMode::ForcePixel;
      };
      switch (lightType) {
        case LightType::Headlight_LowBeam:
          lightRendererMode = mode(settings->useHeadLightsAsVertexLights);
          break;
        case LightType::Brakelight:
        case LightType::Taillight:
          lightRendererMode = mode(settings->useBrakeLightsAsVertexLights);
          break;
        case LightType::Reverselight:
          lightRendererMode = mode(settings->useReverseLightsAsVertexLights);
          break;
        case LightType::IndicatorLeftLight:
        case LightType::IndicatorRightLight:
          lightRendererMode = mode(settings->useIndicatorLightsAsVertexLights);
          break;
        case LightType::Headlight_HighBeam:
          break;  // keeps its authored mode
      }
    }
  }
  FindMainCamera();
  // The main camera is looked up again every second, so the flare follows a camera change after
  // about a second at most.
  InvokeRepeating(&VEXA_Light::FindMainCamera, 1.0f, 1.0f);
  InitEmissiveMaterials();
}

void VEXA_Light::FindMainCamera() { *mainCam_ = platform::Ref<platform::Camera>(platform::Camera::main()); }

void VEXA_Light::InitEmissiveMaterials() {
  // A state already held is kept. Acquiring it again would add a use to the count.
  if (*emissiveState_ == nullptr) {
    if (EmissiveState* state = AcquireEmissiveMaterial(emissiveRenderer.get(), emissiveMaterialIndex, emissiveMaterial)) {
      *emissiveState_ = state;
      // From here on the field names the material that Lighting writes to, which for an empty
      // authored field is the slot's copy.
      emissiveMaterial = state->material;
    }
  }
  for (VEXA_EmissiveRenderer& entry : additionalEmissiveRenderers) {
    if (*entry.state != nullptr) continue;
    if (EmissiveState* state = AcquireEmissiveMaterial(entry.emissiveRenderer.get(), entry.emissiveMaterialIndex,
                                               entry.emissiveMaterial)) {
      *entry.state = state;
      entry.emissiveMaterial = state->material;
    }
  }
}

// Finds or creates the shared state for a material and counts one use for this lamp. A supplied
// material is matched by itself, and renderer and index are ignored; otherwise the renderer's slot
// decides. Returns nullptr, with nothing counted, when there is no usable slot or material.
VEXA_Light::EmissiveMaterialState* VEXA_Light::AcquireEmissiveMaterial(Renderer* renderer, int index,
                                                                       Material* supplied) {
  Material* source = supplied;
  if (supplied == nullptr) {
    if (renderer == nullptr || index < 0 || index >= static_cast<int>(renderer->sharedMaterials.size()))
      return nullptr;
    source = renderer->sharedMaterials[static_cast<std::size_t>(index)];
  }
  if (source == nullptr) return nullptr;

  std::vector<std::unique_ptr<EmissiveState>>& states = States();
  EmissiveState* state = nullptr;
  for (const std::unique_ptr<EmissiveState>& s : states) {
    if (s->material != source) continue;
    // When a second lamp comes to the same slot, the slot already holds the first lamp's copy, so
    // source is that copy and the state is found here. Renderer and index must match too, so a
    // copy that has ended up in another slot gets a copy of its own there.
    if (supplied != nullptr || (s->owned && s->renderer.get() == renderer && s->index == index)) {
      state = s.get();
      break;
    }
  }
  if (state == nullptr) {
    auto made = std::make_unique<EmissiveState>();
    made->material = source;
    if (supplied == nullptr) {
      // The renderer's slot gets its own copy, which every lamp glowing
      // through this slot shares.
      Material* copy = platform::InstantiateAsset(*source);
      // Leaves before the slot or the list has been touched.
      if (copy == nullptr) return nullptr;
      made->renderer = platform::Ref<Renderer>(renderer);
      made->index = index;
      made->original = source;
      made->material = copy;
      made->owned = true;
      renderer->sharedMaterials[static_cast<std::size_t>(index)] = copy;
    }
    state = made.get();
    states.push_back(std::move(made));
  }
  // Count and list grow together, one entry per use. A lamp whose lens and extra mesh share a
  // state lists it twice and later releases it twice.
  ++state->users;
  ownedEmissiveStates_->push_back(state);
  return state;
}

// Writes the glow colour to the material, skipping what the shared state says is already there.
// Since that memory belongs to the state and not to the lamp, a lamp asking for the colour another
// has just set costs no write.
void VEXA_Light::ApplyEmission(Material* material, EmissiveState* state, Color color, const std::string& keyword,
                               const std::string& property) {
  if (state == nullptr || material == nullptr) return;
  const bool changed = material != state->lastAppliedMaterial || !state->initialized;
  if (changed || keyword != state->lastKeyword) {
    if (!keyword.empty()) material->EnableKeyword(keyword);
    state->lastKeyword = keyword;
  }
  bool propertyChanged = false;
  // A new property name forces a colour write even when the colour is the same, because the new
  // property has not received it yet.
  if (changed || property != state->lastProperty) {
    propertyChanged = true;
    state->lastProperty = property;
    state->propertyId = property.empty() ? 0 : platform::Shader::PropertyToID(property);
  }
  if ((changed || propertyChanged || !SameChannels(color, state->lastColor)) && !property.empty())
    material->SetColor(state->propertyId, color);
  // Needed only once per material, and only where the shader has this property.
  if (changed && material->HasProperty(EmissiveExposureWeightId())) material->SetFloat(EmissiveExposureWeightId(), 0.5f);
  state->lastColor = color;
  state->lastAppliedMaterial = material;
  state->initialized = true;
}

void VEXA_Light::ReleaseEmissiveMaterials() {
  std::vector<std::unique_ptr<EmissiveState>>& states = States();
  for (EmissiveState* state : *ownedEmissiveStates_) {
    // Other uses remain, so the material must stay in place.
    if (--state->users > 0) continue;
    auto found = std::find_if(states.begin(), states.end(), [state](const auto& s) { return s.get() == state; });
    if (found == states.end()) continue;
    // Moved out before the erase, which would otherwise destroy the state that the lines below
    // still read.
    std::unique_ptr<EmissiveState> doomed = std::move(*found);
    states.erase(found);
    if (!doomed->owned) continue;  // a supplied material is never replaced or freed
    Renderer* renderer = doomed->renderer.get();
    // The earlier material goes back only if the slot still holds this copy. A material put there
    // by other code in the meantime is left alone, and the index is checked again because the list
    // may have become shorter.
    if (renderer != nullptr && doomed->index >= 0 &&
        doomed->index < static_cast<int>(renderer->sharedMaterials.size()) &&
        renderer->sharedMaterials[static_cast<std::size_t>(doomed->index)] == doomed->material)
      renderer->sharedMaterials[static_cast<std::size_t>(doomed->index)] = doomed->original;
    // Freed last, after the slot has stopped pointing at the copy.
    if (platform::ResourceStore* store = platform::ResourceStore::Current()) store->Release(doomed->material);
  }
  // Forgetting the released states is what makes a repeated call harmless.
  ownedEmissiveStates_->clear();
  *emissiveState_ = nullptr;
  for (VEXA_EmissiveRenderer& entry : additionalEmissiveRenderers) *entry.state = nullptr;
}

void VEXA_Light::OnDestroy() {
  VEXA_Component::OnDestroy();
  ReleaseEmissiveMaterials();
}

// Maps the lamp's function and the set's switches to the brightness to fade toward, before
// breakage is considered. A type outside the listed values gives 0.
float VEXA_Light::TargetIntensity(const VEXA_Lights& lights) const {
  switch (lightType) {
    case LightType::Headlight_LowBeam:
    case LightType::Taillight:
      return lights.lowBeamHeadlights ? intensity : 0.0f;
    case LightType::Headlight_HighBeam:
      return lights.highBeamHeadlights && (!lights.highBeamWithLowBeamOnly || lights.lowBeamHeadlights) ? intensity
                                                                                                          : 0.0f;
    case LightType::Brakelight: {
      // Without tail lights the brake lights stand in for them at a fixed 0.3.
      const float base = lights.tailLightFound ? 0.0f : (lights.lowBeamHeadlights ? 0.3f : 0.0f);
      return lights.brakeLights ? platform::Mathf::Clamp(base + intensity, 0.0f, intensity) : base;
    }
    case LightType::Reverselight:
      return lights.reverseLights ? intensity : 0.0f;
    case LightType::IndicatorLeftLight:
      // The hazard switch lights both sides. The blink comes from the shared timer: the lamp is
      // lit below 0.5 and has target 0 from there on.
      return (lights.indicatorsLeft || lights.indicatorsAll) && lights.indicatorTimer < 0.5f ? intensity : 0.0f;
    case LightType::IndicatorRightLight:
      return (lights.indicatorsRight || lights.indicatorsAll) && lights.indicatorTimer < 0.5f ? intensity : 0.0f;
  }
  return 0.0f;
}

void VEXA_Light::Update() {
  VEXA_CarController* vehicle = CarController();
  const VEXA_Lights* lights = vehicle != nullptr ? vehicle->Lights().get() : nullptr;
  platform::Light* source = LightSource();
  if (lights == nullptr) {
    Lighting(0.0f, source);
  } else {
    Lighting(TargetIntensity(*lights), source);
    if (source != nullptr) source->SetRenderMode(lightRendererMode);
  }
  // Must follow Lighting, since the flare scales with the intensity just computed for this frame.
  if (lensFlare_SRP_->get() != nullptr) LensFlare_SRP();
}

void VEXA_Light::Lighting(float input, platform::Light* source) {
  // A broken lamp still runs the fade, so it dims to dark rather than cutting out.
  const float target = broken ? 0.0f : input;
  // Closes a share of the gap each frame. With smoothness 0.5 a frame of 0.01 s covers half of it
  // and one of 0.02 s all of it; the clamp stops longer frames from overshooting.
  currentIntensity += (target - currentIntensity) * platform::Mathf::Clamp01(platform::Time::deltaTime() * smoothness * 100.0f);
  if (source != nullptr) source->SetIntensity(currentIntensity);
  if (emissiveMaterial != nullptr)
    ApplyEmission(emissiveMaterial, *emissiveState_, emissiveColor * currentIntensity, shaderKeywordEmissionEnable,
                  shaderKeywordEmissionColor);
  for (VEXA_EmissiveRenderer& entry : additionalEmissiveRenderers) {
    if (entry.emissiveMaterial == nullptr) continue;
    // Catches an extra mesh whose material was filled in after start. The material is supplied, so
    // renderer and slot are not needed.
    if (*entry.state == nullptr) *entry.state = AcquireEmissiveMaterial(nullptr, 0, entry.emissiveMaterial);
    ApplyEmission(entry.emissiveMaterial, *entry.state, entry.emissiveColor * currentIntensity,
                  entry.shaderKeywordEmissionEnable, entry.shaderKeywordEmissionColor);
  }
}

float VEXA_Light::FlareDistanceFactor(float distanceToCam, float referenceDistance) const {
  // Full strength up to r; beyond it the distance grows more slowly so that
  // the factor is one half at flareHalfDistance.
  const float r = referenceDistance;
  if (distanceToCam <= r) return 1.0f;
  // With r = 8 and a half distance of 200 the extra distance is divided by 24, so at 200 m d = 8 +
  // 8 = 16 and the factor is 0.5. The divisor never drops below 1, so a half distance under 2r
  // acts like 2r.
  const float d = r + (distanceToCam - r) / std::max(1.0f, (flareHalfDistance - r) / r);
  return r / std::max(d, 0.01f);
}

void VEXA_Light::LensFlare_SRP() {
  platform::LensFlareComponent* flare = lensFlare_SRP_->get();
  const platform::Camera* camera = mainCam_->get();
  if (!useLensFlares || flare == nullptr || camera == nullptr) return;
  const platform::Vector3 toCamera = camera->transform().position() - transform().position();
  const float angle = platform::Vector3::Angle(transform().forward(), toCamera);
  if (angle == 0.0f) {
    finalFlareBrightness = flareBrightness;
  } else {
    // Falls linearly from the axis to nothing at 100 degrees, and with distance.
    const float brightness =
        flareBrightness * FlareDistanceFactor(toCamera.magnitude(), 8.0f) * (300.0f - 3.0f * angle) / 300.0f / 3.0f;
    // Past 100 degrees the linear term turns negative, for example -60 at 120 degrees, and would
    // give a negative flare.
    finalFlareBrightness = std::max(brightness, 0.0f);
  }
  flare->attenuationByLightShape = false;
  // Using the eased intensity makes the flare fade in and out with the lamp.
  flare->intensity = currentIntensity * finalFlareBrightness;
}

// Wears the lamp down and breaks it at most once until it is repaired. From strength 100 with
// break point 35, an impulse of 2 leaves 60 and a further 1.25 leaves exactly 35, which already
// breaks it.
void VEXA_Light::OnCollision(float impulse) {
  if (!enabled() || !isBreakable || broken) return;
  strength = std::max(0.0f, strength - 20.0f * impulse);
  if (strength <= static_cast<float>(breakPoint)) {
    // Set before the event, so listeners see the lamp as broken.
    broken = true;
    VEXA_Events::Event_OnVEXALightBroken(CarController(), this);
  }
}

void VEXA_Light::OnRepair() {
  // A disabled lamp is not mended and keeps its damage.
  if (!enabled()) return;
  broken = false;
  strength = orgStrength;
}

Color VEXA_Light::GetLightColor() {
  const platform::Light* source = LightSource();
  return source != nullptr ? source->color() : Color(1.0f, 1.0f, 1.0f, 1.0f);
}

void VEXA_Light::SetLightColor(Color color) {
  if (platform::Light* source = LightSource()) source->SetColor(color);
}

// Drops straight to dark without easing; the next Update fades up from zero again.
void VEXA_Light::Reload() {
  if (platform::Light* source = LightSource()) source->SetIntensity(0.0f);
  currentIntensity = 0.0f;
  finalFlareBrightness = 0.0f;
}

void VEXA_Light::OnValidate() {
  // The lamp's own names are completed first, because the extra meshes below inherit them.
  if (shaderKeywordEmissionEnable.empty()) shaderKeywordEmissionEnable = "_EMISSION";
  if (shaderKeywordEmissionColor.empty()) shaderKeywordEmissionColor = "_EmissionColor";
  for (VEXA_EmissiveRenderer& entry : additionalEmissiveRenderers) {
    const Color c = entry.emissiveColor;
    // Alpha counts as well, so an opaque black stays black; only a colour with all four channels
    // near zero becomes white.
    if (c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a < 1e-10f) entry.emissiveColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    if (entry.shaderKeywordEmissionEnable.empty()) entry.shaderKeywordEmissionEnable = shaderKeywordEmissionEnable;
    if (entry.shaderKeywordEmissionColor.empty()) entry.shaderKeywordEmissionColor = shaderKeywordEmissionColor;
  }
}

}  // namespace QuorvaneGames
