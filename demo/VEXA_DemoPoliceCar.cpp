/*
 * Registers a car template dressed as a parked police car and spawns cars from it. Register fixes
 * the options and hands over a callback that runs Dress on the template's root; Dress adds the
 * body, the light bar with its lenses and lights, and then switches the car's own controls off.
 * Spawn passes on nothing but a template name and a pose, so Register must have run with that name
 * first, and whether the bar is on was settled there.
 */
#include "vexa/demo/VEXA_DemoPoliceCar.h"

#include <memory>
#include <string>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/demo/VEXA_DemoParts.h"
#include "vexa/effects/VEXA_PoliceLights.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames {

using platform::Color;
using platform::GameObject;
using platform::Vector3;

namespace {

// A lit material of the resource store; `emissive` switches emission on, so
// a property block's "_EmissionColor" makes it glow.
platform::Material* PoliceCarPaint(const std::string& name, Color color, bool emissive = false) {
  // Without a current store there is no material to give, and the result is nullptr.
  platform::ResourceStore* store = platform::ResourceStore::Current();
  if (store == nullptr) return nullptr;
  // The builder captures the colour and the flag by value, because the store keeps it beyond this
  // call.
  store->RegisterBuilder<platform::Material>(name, [color, emissive](platform::Material& m) {
    m.SetShader(platform::Shader::Find("Standard"));
    m.color = color;
    if (emissive) {
      // A property block can override a colour but cannot switch a keyword, so the keyword is
      // enabled on the shared material. The black emission colour keeps the lens dark until a
      // block supplies another.
      m.EnableKeyword("_EMISSION");
      m.SetColor("_EmissionColor", Color(0.0f, 0.0f, 0.0f, 1.0f));
    }
  });
  return store->Load<platform::Material>(name);
}

// The mesh is a unit box, so `scale` is directly the size of the shape. Children added to a shape
// inherit that scale, their local positions included.
platform::MeshRenderer* Shape(const char* name, platform::Transform& parent, platform::Material* material,
                              Vector3 local, Vector3 scale) {
  GameObject* shape = GameObject::Create(name, &parent);
  shape->transform().SetLocalPosition(local);
  shape->transform().SetLocalScale(scale);
  shape->AddComponent<platform::MeshFilter>()->SetSharedMesh(demo_parts::UnitBox());
  auto* renderer = shape->AddComponent<platform::MeshRenderer>();
  renderer->SetSharedMaterial(material);
  return renderer;
}

// Expects a root that already carries its VEXA_CarController. `size` should be the options the car
// itself was built with, since the body and the place of the bar are derived from it.
void Dress(GameObject& root, const VEXA_DemoCarOptions& size, bool barOn) {
  // Dark blue with white doors.
  VEXA_DemoCarBody::AddBody(root, size, PoliceCarPaint("VEXA_DemoPoliceCar/Paint", Color(0.05f, 0.07f, 0.16f)),
                            PoliceCarPaint("VEXA_DemoPoliceCar/White", Color(0.92f, 0.92f, 0.92f)));
  platform::Transform& at = root.transform();

  // The light bar on the roof, across the car.
  GameObject* bar = GameObject::Create("LightBar", &at);
  bar->transform().SetLocalPosition({0.0f, VEXA_DemoPoliceCar::BarHeight, size.bodyCenter.z - 0.3f});
  // The plate's top is at -0.045 and the lenses' underside at -0.06, so they overlap by 0.015 and
  // no gap shows.
  Shape("Base", bar->transform(), PoliceCarPaint("VEXA_DemoPoliceCar/BarBase", Color(0.1f, 0.1f, 0.1f)), {0.0f, -0.07f, 0.0f},
        {1.5f, 0.05f, 0.34f});
  auto* police = bar->AddComponent<VEXA_PoliceLights>();
  platform::Material* redLens = PoliceCarPaint("VEXA_DemoPoliceCar/RedLens", Color(0.35f, 0.02f, 0.02f), true);
  platform::Material* blueLens = PoliceCarPaint("VEXA_DemoPoliceCar/BlueLens", Color(0.02f, 0.04f, 0.35f), true);
  const struct {
    const char* name;
    float x;
    bool red;
  } bulbs[] = {{"Red_L", -0.56f, true}, {"Red_R", -0.22f, true}, {"Blue_L", 0.22f, false}, {"Blue_R", 0.56f, false}};
  // Lens and light are appended in the same pass, so equal indices in the bulb and light lists
  // belong to one lamp: index 0 is the left one of its colour, index 1 the right one.
  for (const auto& b : bulbs) {
    platform::MeshRenderer* lens =
        Shape(b.name, bar->transform(), b.red ? redLens : blueLens, {b.x, 0.0f, 0.0f}, {0.32f, 0.12f, 0.3f});
    GameObject* lightObject = GameObject::Create("Light", &lens->transform());
    // The offset is scaled by the lens's height of 0.12: 1.5 becomes 0.18 m above the centre,
    // which is 0.12 m above the top face.
    lightObject->transform().SetLocalPosition({0.0f, 1.5f, 0.0f});  // just above the lens
    auto* light = lightObject->AddComponent<platform::Light>();
    light->SetType(platform::LightType::Point);
    light->SetColor(b.red ? Color(1.0f, 0.05f, 0.02f) : Color(0.05f, 0.2f, 1.0f));
    light->SetRange(7.0f);
    // Dark to begin with; the light gets its brightness through the police lights component that
    // lists it.
    light->SetIntensity(0.0f);
    (b.red ? police->redBulbs : police->blueBulbs).emplace_back(lens);
    (b.red ? police->redLights : police->blueLights).emplace_back(light);
  }
  police->sirenMode = barOn ? VEXA_PoliceLights::SirenMode::On : VEXA_PoliceLights::SirenMode::Off;

  // Parked: never the player's, no driver input (full handbrake), engine off.
  auto* car = root.GetComponent<VEXA_CarController>();
  car->neverAutoRegister = true;
  car->canControl = false;
  // The engine is optional and is also found on an inactive child.
  if (auto* engine = root.GetComponentInChildren<VEXA_Engine>(true)) engine->engineRunning = false;
}

}  // namespace

void VEXA_DemoPoliceCar::Register(bool barOn, const std::string& name) {
  VEXA_DemoCarOptions options;
  options.audio = false;
  options.lamps = false;  // parked: its light bar is its only light
  // The callback holds copies, as it may run after this function's locals are gone. Using one set
  // of options for the car and for Dress keeps the two in step.
  VEXA_DemoCar::Register(name, options, [options, barOn](GameObject& root) { Dress(root, options, barOn); });
}

VEXA_CarController* VEXA_DemoPoliceCar::Spawn(Vector3 position, platform::Quaternion rotation,
                                              const std::string& name) {
  return VEXA_DemoCar::Spawn(name, position, rotation);
}

}  // namespace QuorvaneGames
