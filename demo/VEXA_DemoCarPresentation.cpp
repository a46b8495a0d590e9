#include "vexa/demo/VEXA_DemoCarPresentation.h"

#include <memory>
#include <string>
#include <vector>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoParts.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/effects/VEXA_Lod.h"
#include "vexa/effects/VEXA_Visual_Dashboard.h"
#include "vexa/effects/VEXA_WheelBlur.h"
#include "vexa/platform/math/color.h"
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
using platform::Quaternion;
using platform::Vector3;

namespace {

platform::Mesh* Disc() { return demo_parts::UnitCylinder(); }  // axis along y, radius 0.5, height 1

// Unlit: the cabin sits in the body's shadow, and the gauges must read in any light.
platform::Material* Flat(const std::string& name, Color color) { return demo_parts::UnlitMaterial(name, color); }

GameObject* Shape(const char* name, platform::Transform& parent, platform::Mesh* mesh, platform::Material* material,
                  Vector3 local, Vector3 scale, Vector3 euler = {}) {
  GameObject* shape = GameObject::Create(name, &parent);
  shape->transform().SetLocalPositionAndRotation(local, Quaternion::Euler(euler));
  shape->transform().SetLocalScale(scale);
  shape->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
  auto* renderer = shape->AddComponent<platform::MeshRenderer>();
  renderer->SetSharedMaterial(material);
  renderer->shadowCastingMode = platform::ShadowCastingMode::Off;
  return shape;
}

// Draws the dial faces and needles only while the player camera looks out
// of this car's hood mount (the hood view, also a replay's hood shot): seen
// from outside they would stand on the bonnet as two light discs. After the
// player camera's late pass, so a change of view shows in the same frame.
class DemoCarDialsView : public platform::Behaviour {
  PLATFORM_TYPE(DemoCarDialsView, platform::Behaviour, "QuorvaneGames.DemoCarDialsView", 50)

 public:
  DemoCarDialsView() = default;
  DemoCarDialsView(const DemoCarDialsView&) = default;

  std::vector<platform::Ref<platform::Renderer>> dials;  // authored hidden
  platform::Ref<VEXA_CarController> car;

 protected:
  void LateUpdate() override {
    const VEXA_SceneManager* scene = VEXA_SceneManager::Existing();
    const VEXA_Camera* camera = scene != nullptr ? scene->activePlayerCamera.get() : nullptr;
    const bool inside = camera != nullptr && camera->cameraMode == VEXA_Camera::CameraMode::FPS &&
                        car.get() != nullptr && camera->cameraTarget.playerVehicle.get() == car.get();
    if (inside == shown_) return;
    shown_ = inside;
    for (const platform::Ref<platform::Renderer>& dial : dials)
      if (platform::Renderer* renderer = dial.get()) renderer->SetEnabled(inside);
  }

 private:
  bool shown_ = false;
};

// A gauge standing on the dash: a light face tilted toward the driver and a
// needle pivoting on its centre (resting pointing down-left), returned. Its
// renderers, drawn only from the hood view, go into `view`.
platform::Transform* Gauge(const char* name, platform::Transform& dash, Vector3 local, DemoCarDialsView& view) {
  GameObject* gauge = GameObject::Create(name, &dash);
  gauge->transform().SetLocalPositionAndRotation(local, Quaternion::Euler(-15.0f, 0.0f, 0.0f));
  Shape("Face", gauge->transform(), Disc(), Flat("VEXA_DemoCar/GaugeFace", Color(0.92f, 0.92f, 0.88f)), {},
        {0.2f, 0.01f, 0.2f}, {90.0f, 0.0f, 0.0f});
  GameObject* pivot = GameObject::Create("Needle", &gauge->transform());
  pivot->transform().SetLocalPositionAndRotation({0.0f, 0.0f, -0.008f}, Quaternion::Euler(0.0f, 0.0f, 135.0f));
  Shape("NeedleBar", pivot->transform(), demo_parts::UnitBox(), Flat("VEXA_DemoCar/Needle", Color(1.0f, 0.35f, 0.0f)),
        {0.0f, 0.042f, 0.0f}, {0.012f, 0.084f, 0.004f});
  for (platform::Renderer* renderer : gauge->GetComponentsInChildren<platform::Renderer>(true)) {
    renderer->SetEnabled(false);
    view.dials.emplace_back(renderer);
  }
  return &pivot->transform();
}

}  // namespace

void VEXA_DemoCarPresentation::Build(GameObject& root, GameObject& addOns) {
  // Blurred discs just outside the 0.22 m tyres, sized to the 0.33 m wheels.
  auto* blur = GameObject::Create("WheelBlur", &addOns.transform())->AddComponent<VEXA_WheelBlur>();
  blur->offset = {0.12f, 0.0f, 0.0f};
  GameObject::Create("LOD", &root.transform())->AddComponent<VEXA_Lod>();

  // The dashboard under the windscreen, below and ahead of the hood camera's view line.
  GameObject* interior = GameObject::Create("Interior", &root.transform());
  Shape("DashPanel", interior->transform(), demo_parts::UnitBox(), Flat("VEXA_DemoCar/Dash", Color(0.08f, 0.08f, 0.09f)),
        {0.0f, 0.8f, 0.3f}, {1.5f, 0.12f, 0.3f});
  auto* dash = GameObject::Create("Dashboard", &addOns.transform())->AddComponent<VEXA_Visual_Dashboard>();
  dash->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});

  GameObject* wheel = GameObject::Create("SteeringWheel", &interior->transform());
  wheel->transform().SetLocalPositionAndRotation({-0.36f, 0.87f, 0.1f}, Quaternion::Euler(-25.0f, 0.0f, 0.0f));
  Shape("Rim", wheel->transform(), Disc(), Flat("VEXA_DemoCar/SteeringRim", Color(0.12f, 0.12f, 0.13f)), {},
        {0.36f, 0.02f, 0.36f}, {90.0f, 0.0f, 0.0f});
  Shape("Spoke", wheel->transform(), demo_parts::UnitBox(), Flat("VEXA_DemoCar/SteeringSpoke", Color(0.55f, 0.55f, 0.58f)),
        {0.0f, 0.0f, -0.015f}, {0.34f, 0.035f, 0.01f});
  dash->steeringWheel = &wheel->transform();

  auto* dialsView = interior->AddComponent<DemoCarDialsView>();
  dialsView->car = root.GetComponent<VEXA_CarController>();
  dash->rPMDial.dial = Gauge("RPMGauge", interior->transform(), {-0.12f, 0.95f, 0.37f}, *dialsView);
  dash->rPMDial.multiplier = RpmNeedleDegreesPerRpm;
  dash->speedDial.dial = Gauge("SpeedGauge", interior->transform(), {0.14f, 0.95f, 0.37f}, *dialsView);
  dash->speedDial.multiplier = SpeedNeedleDegreesPerKmh;

  // A warm cabin light under the roof, dark until the low beams come on.
  GameObject* lamp = GameObject::Create("CabinLight", &interior->transform());
  lamp->transform().SetLocalPosition({0.0f, 1.05f, -0.65f});
  auto* light = lamp->AddComponent<platform::Light>();
  light->SetType(platform::LightType::Point);
  light->SetColor(Color(1.0f, 0.85f, 0.6f));
  light->SetRange(1.8f);
  light->SetIntensity(0.0f);
  dash->interiorLights.push_back({light, 1.5f, platform::LightRenderMode::Auto});
}

}  // namespace QuorvaneGames
