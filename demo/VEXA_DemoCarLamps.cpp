/*
 * Builds the car's lamps from a table: one pass turns each row into a child object with a platform
 * light, an optional flare and a VEXA_Light that holds the row's settings and points at the lens
 * to glow. The materials, the flare data and the two rear strips are made first because rows share
 * them. Lights and flares are created at zero intensity, while the full brightness is stored on
 * the VEXA_Light. Forward is +z in root space, so rear lamps are turned half round.
 */
#include "vexa/demo/VEXA_DemoCarLamps.h"

#include <memory>
#include <string>

#include "vexa/demo/VEXA_DemoParts.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames {

using platform::Color;
using platform::GameObject;
using platform::Vector3;
using Function = VEXA_Light::LightType;

namespace {

// Registers the builder under the same name the load uses, so registration has to come first.
// Returns null when no resource store is current, and Build then leaves out the flare components.
platform::LensFlareData* HeadlightFlare() {
  platform::ResourceStore* store = platform::ResourceStore::Current();
  if (store == nullptr) return nullptr;
  store->RegisterBuilder<platform::LensFlareData>("VEXA_DemoCar/HeadlightFlare", [](platform::LensFlareData& d) {
    d.elements = {{0.0f, 0.10f, Color(1.0f, 0.95f, 0.85f, 1.0f)},
                  {0.5f, 0.03f, Color(0.25f, 0.3f, 0.45f, 1.0f)},
                  {1.3f, 0.05f, Color(0.3f, 0.25f, 0.2f, 1.0f)}};
  });
  return store->Load<platform::LensFlareData>("VEXA_DemoCar/HeadlightFlare");
}

// The parent must be unscaled for size to stay in metres, since the unit box gets it as its local
// scale. Returns the renderer because a lamp keeps a reference to it as the surface to light up.
platform::MeshRenderer* AddLens(const char* name, platform::Transform& parent, Vector3 local, Vector3 size,
                                platform::Material* material) {
  GameObject* lens = GameObject::Create(name, &parent);
  lens->transform().SetLocalPosition(local);
  lens->transform().SetLocalScale(size);
  lens->AddComponent<platform::MeshFilter>()->SetSharedMesh(demo_parts::UnitBox());
  auto* renderer = lens->AddComponent<platform::MeshRenderer>();
  renderer->SetSharedMaterial(material);
  // A lamp's own lens surrounds the light's origin: 0.05 m deep and centred 0.02 m out, it spans
  // -0.005 to 0.045 m, so as a shadow caster it could block that light.
  renderer->shadowCastingMode = platform::ShadowCastingMode::Off;
  return renderer;
}

// One row of the table in Build. Rows are filled by position, so adding or moving a field means
// changing the rows in step.
struct LampSpec {
  const char* name;
  Function function;
  Vector3 at;          // on the body's face, root space
  bool rear;           // faces -z
  float intensity;     // the lamp's full brightness
  Color emission;      // lens colour at intensity 1 (high dynamic range)
  platform::LightType kind;
  Color lightColor;
  float range;         // m
  float spotAngle;     // degrees, spot lights
  Vector3 lensSize;    // m; zero: glows through a shared lens instead
  bool flare;
};

}  // namespace

// bodyCenter.x is not read: lamps are mirrored about x = 0, so the body is expected to be centred
// there. Each call creates another "Lights" object, so call it once per car.
void VEXA_DemoCarLamps::Build(GameObject& root, Vector3 bodyCenter, Vector3 bodySize) {
  const Color clear(0.75f, 0.75f, 0.78f);
  platform::Material* clearLens = demo_parts::LitMaterial("VEXA_DemoCar/LensClear", clear);
  platform::Material* redLens = demo_parts::LitMaterial("VEXA_DemoCar/LensRed", Color(0.45f, 0.04f, 0.03f));
  platform::Material* amberLens = demo_parts::LitMaterial("VEXA_DemoCar/LensAmber", Color(0.55f, 0.3f, 0.03f));
  platform::LensFlareData* flareData = HeadlightFlare();

  GameObject* set = GameObject::Create("Lights", &root.transform());
  // The lamps become children of the object holding this component. VEXA_DemoCarLightEffects
  // searches for it to attach the beams, so the lamps have to be built before those effects.
  set->AddComponent<VEXA_Lights>();
  platform::Transform& lamps = set->transform();

  const float front = bodyCenter.z + bodySize.z * 0.5f;
  const float rear = bodyCenter.z - bodySize.z * 0.5f;
  const float y = bodyCenter.y + 0.1f;
  // Lamp offsets count inward from this side so that neighbouring lenses fit. For a 1.8 m wide
  // body edge is 0.9: the high beam lens covers x 0.29 to 0.43, the low beam 0.44 to 0.80 and the
  // front indicator 0.81 to 0.89, one centimetre apart.
  const float edge = bodySize.x * 0.5f;

  // Shared lenses on the rear face: one strip for both reverse lights, and a
  // high brake strip both brake lights glow through besides their own lenses.
  platform::MeshRenderer* reverseStrip =
      AddLens("ReverseLens", lamps, {0.0f, y - 0.2f, rear - 0.02f}, {0.9f, 0.08f, 0.05f}, clearLens);
  // Sits clear of the tail lenses: its lower edge is at y + 0.175, their upper edge at y + 0.11.
  platform::MeshRenderer* brakeStrip =
      AddLens("BrakeLight_Center", lamps, {0.0f, y + 0.2f, rear - 0.02f}, {0.5f, 0.05f, 0.05f}, redLens);

  const Color white(1.0f, 0.95f, 0.85f);
  const Color red(1.0f, 0.08f, 0.04f);
  const Color amber(1.0f, 0.55f, 0.05f);
  // Zero by default, which fails the lensSize.x test in the loop and sends the reverse lights to
  // the shared strip.
  const Vector3 none;
  const LampSpec specs[] = {
      {LowBeams[0], Function::Headlight_LowBeam, {-(edge - 0.28f), y, front}, false, 1.0f, white,
       platform::LightType::Spot, white, 30.0f, 75.0f, {0.36f, 0.14f, 0.05f}, true},
      {LowBeams[1], Function::Headlight_LowBeam, {edge - 0.28f, y, front}, false, 1.0f, white,
       platform::LightType::Spot, white, 30.0f, 75.0f, {0.36f, 0.14f, 0.05f}, true},
      {HighBeams[0], Function::Headlight_HighBeam, {-(edge - 0.54f), y, front}, false, 1.5f, white,
       platform::LightType::Spot, white, 70.0f, 30.0f, {0.14f, 0.14f, 0.05f}, true},
      {HighBeams[1], Function::Headlight_HighBeam, {edge - 0.54f, y, front}, false, 1.5f, white,
       platform::LightType::Spot, white, 70.0f, 30.0f, {0.14f, 0.14f, 0.05f}, true},
      {TailLights[0], Function::Taillight, {-(edge - 0.24f), y + 0.05f, rear}, true, 0.6f, red * 1.6f,
       platform::LightType::Point, red, 2.0f, 0.0f, {0.3f, 0.12f, 0.05f}, false},
      {TailLights[1], Function::Taillight, {edge - 0.24f, y + 0.05f, rear}, true, 0.6f, red * 1.6f,
       platform::LightType::Point, red, 2.0f, 0.0f, {0.3f, 0.12f, 0.05f}, false},
      {BrakeLights[0], Function::Brakelight, {-(edge - 0.24f), y - 0.08f, rear}, true, 1.0f, red * 1.4f,
       platform::LightType::Point, red, 3.0f, 0.0f, {0.3f, 0.1f, 0.05f}, false},
      {BrakeLights[1], Function::Brakelight, {edge - 0.24f, y - 0.08f, rear}, true, 1.0f, red * 1.4f,
       platform::LightType::Point, red, 3.0f, 0.0f, {0.3f, 0.1f, 0.05f}, false},
      {ReverseLights[0], Function::Reverselight, {-0.3f, y - 0.2f, rear}, true, 0.8f, Color(1, 1, 1, 1),
       platform::LightType::Spot, Color(1, 1, 1, 1), 8.0f, 90.0f, none, false},
      {ReverseLights[1], Function::Reverselight, {0.3f, y - 0.2f, rear}, true, 0.8f, Color(1, 1, 1, 1),
       platform::LightType::Spot, Color(1, 1, 1, 1), 8.0f, 90.0f, none, false},
      {Indicators[0], Function::IndicatorLeftLight, {-(edge - 0.05f), y, front}, false, 1.0f, amber * 1.2f,
       platform::LightType::Point, amber, 2.0f, 0.0f, {0.08f, 0.1f, 0.05f}, false},
      {Indicators[1], Function::IndicatorRightLight, {edge - 0.05f, y, front}, false, 1.0f, amber * 1.2f,
       platform::LightType::Point, amber, 2.0f, 0.0f, {0.08f, 0.1f, 0.05f}, false},
      {Indicators[2], Function::IndicatorLeftLight, {-(edge - 0.05f), y + 0.05f, rear}, true, 1.0f, amber * 1.2f,
       platform::LightType::Point, amber, 2.0f, 0.0f, {0.08f, 0.12f, 0.05f}, false},
      {Indicators[3], Function::IndicatorRightLight, {edge - 0.05f, y + 0.05f, rear}, true, 1.0f, amber * 1.2f,
       platform::LightType::Point, amber, 2.0f, 0.0f, {0.08f, 0.12f, 0.05f}, false},
  };
  for (const LampSpec& spec : specs) {
    GameObject* object = GameObject::Create(spec.name, &lamps);
    // Headlights dip a little toward the road.
    const float pitch = spec.function == Function::Headlight_LowBeam ? 6.0f : 0.0f;
    // The half turn makes a rear lamp's local +z point out of the tail, so the same 0.02 m lens
    // offset stands proud of the body at both ends.
    object->transform().SetLocalPositionAndRotation(spec.at,
                                                    platform::Quaternion::Euler(pitch, spec.rear ? 180.0f : 0.0f, 0.0f));
    auto* light = object->AddComponent<platform::Light>();
    light->SetType(spec.kind);
    light->SetColor(spec.lightColor);
    light->SetRange(spec.range);
    if (spec.kind == platform::LightType::Spot) light->SetSpotAngle(spec.spotAngle);
    light->SetIntensity(0.0f);
    if (spec.flare && flareData != nullptr) {
      auto* flare = object->AddComponent<platform::LensFlareComponent>();
      flare->lensFlareData = flareData;
      flare->intensity = 0.0f;
    }
    auto* lamp = object->AddComponent<VEXA_Light>();
    lamp->lightType = spec.function;
    lamp->intensity = spec.intensity;
    lamp->emissiveColor = spec.emission;
    lamp->useLensFlares = spec.flare;
    const bool isRed = spec.function == Function::Taillight || spec.function == Function::Brakelight;
    const bool indicator =
        spec.function == Function::IndicatorLeftLight || spec.function == Function::IndicatorRightLight;
    platform::Material* material = isRed ? redLens : indicator ? amberLens : clearLens;
    if (spec.lensSize.x > 0.0f)
      lamp->emissiveRenderer = platform::Ref<platform::Renderer>(
          AddLens("Lens", object->transform(), {0.0f, 0.0f, 0.02f}, spec.lensSize, material));
    else
      lamp->emissiveRenderer = platform::Ref<platform::Renderer>(reverseStrip);
    // Both brake lamps refer to the one strip renderer, each through its own entry with the same
    // colour as its main lens.
    if (spec.function == Function::Brakelight) {
      VEXA_Light::VEXA_EmissiveRenderer strip;
      strip.emissiveRenderer = platform::Ref<platform::Renderer>(brakeStrip);
      strip.emissiveColor = spec.emission;
      lamp->additionalEmissiveRenderers.push_back(std::move(strip));
    }
  }
}

}  // namespace QuorvaneGames
