#include "apps/vexa-demo/city_lights.h"

#include <memory>

#include "apps/vexa-demo/demo_content.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/demo/world/LindmoorLensFlares.h"
#include "vexa/demo/world/LindmoorLightBeam.h"
#include "vexa/demo/world/LindmoorStreamsPresentation.h"
#include "vexa/demo/world/LindmoorTrainLights.h"
#include "vexa/demo/world/VEXA_RainbowEmission.h"
#include "vexa/effects/VEXA_LightConeCamera.h"
#include "vexa/effects/VEXA_LightConeMath.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace demo_app {

using platform::Color;
using platform::GameObject;
using platform::Vector3;

namespace {

const QuorvaneGames::VEXA_Settings* CityLightSettings() { return QuorvaneGames::VEXA_Settings::Instance(); }

}  // namespace

void AddTrainLights(GameObject& locomotive) {
  const QuorvaneGames::VEXA_Settings* settings = CityLightSettings();
  auto* lights = locomotive.AddComponent<QuorvaneGames::LindmoorTrainLights>();
  for (int side = -1; side <= 1; side += 2) {
    GameObject* lamp = GameObject::Create("Headlamp", &locomotive.transform());
    // At the cab's nose, 1.7 m up, tipped 4 degrees toward the track.
    lamp->transform().SetLocalPositionAndRotation({side * 0.9f, 1.7f, 2.55f},
                                                  platform::Quaternion::Euler(4.0f, 0.0f, 0.0f));
    lights->headlamps.emplace_back(&lamp->transform());
  }
  lights->beamMaterial = settings != nullptr ? settings->lightConeMaterial : nullptr;
  lights->poolMaterial = settings != nullptr ? settings->lightPoolMaterial : nullptr;
  // The railway is watched from the crossing road across the loop, farther
  // away than the component's street-scale defaults.
  lights->fadeStart = 170.0f;
  lights->cullDistance = 260.0f;
  lights->beamIntensity = 0.6f;
  lights->poolIntensity = 1.2f;
}

void AddCityLampVisuals(DemoContent& content, GameObject& lamps) {
  auto flareAsset = std::make_unique<platform::Flare>();
  flareAsset->SetName("Street lamp flare");
  // The flare's disc grows with the lamp's brightness; this keeps its light soft.
  flareAsset->brightness = 0.2f;
  auto* flare = static_cast<platform::Flare*>(platform::Runtime::Current().OwnRunTimeObject(std::move(flareAsset)));
  auto* flares = lamps.AddComponent<QuorvaneGames::LindmoorLensFlares>();
  for (std::size_t i = 0; i < lamps.childCount(); ++i) {
    GameObject* lamp = lamps.child(i);
    platform::Light* light = lamp->GetComponent<platform::Light>();
    if (light == nullptr) continue;
    auto* lensFlare = lamp->AddComponent<platform::LensFlare>();
    lensFlare->flare = flare;
    lensFlare->brightness = 0.0f;
    lensFlare->color = light->color();
    flares->sources.emplace_back(light);
  }

  // A visible cone of light under the first lamp, tinted by its light.
  if (lamps.childCount() > 0) {
    GameObject* lamp = lamps.child(0);
    const QuorvaneGames::VEXA_Settings* settings = CityLightSettings();
    QuorvaneGames::VEXA_MeshGeometry cone;
    QuorvaneGames::VEXA_LightConeMath::BuildCone(6.8f, 0.25f, 3.2f, 16, 3, 1.4f, cone);
    platform::Mesh* mesh = QuorvaneGames::MakeEffectMesh("Street lamp beam", cone);
    platform::MeshRenderer* renderer = QuorvaneGames::MakeEffectRenderer(
        "Lamp beam", &lamp->transform(), mesh, settings != nullptr ? settings->lightConeMaterial : nullptr);
    renderer->gameObject().AddComponent<QuorvaneGames::LindmoorLightBeam>()->source =
        platform::Ref<platform::Light>(lamp->GetComponent<platform::Light>());
  }

  GameObject::Create("LindmoorStreamsPresentation")->AddComponent<QuorvaneGames::LindmoorStreamsPresentation>();

  // The sign high over the avenue east of the centre junction; its own material
  // copy cycles the hues, the shared paint stays as it is.
  platform::Material* paint = content.Paint(Color(0.9f, 0.9f, 0.9f));
  GameObject* sign = AddShape("Plane", content.box.get(), paint, {40.0f, 9.0f, 0.0f}, {0.0f, 90.0f, 0.0f},
                              {6.0f, 1.6f, 0.2f});
  sign->AddComponent<QuorvaneGames::VEXA_RainbowEmission>()->intensity = 2.0f;
}

}  // namespace demo_app
