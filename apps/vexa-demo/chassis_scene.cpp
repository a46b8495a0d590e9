#include "apps/vexa-demo/chassis_scene.h"

#include <string>

#include "core/scene/VEXA_SceneManager.h"
#include "core/vehicle/VEXA_CarController.h"
#include "demo/VEXA_DemoCar.h"
#include "demo/VEXA_DemoOpenChassis.h"
#include "effects/VEXA_OpenChassisRig.h"
#include "platform/app/debug.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/render/camera.h"
#include "platform/render/camera_pipeline_data.h"
#include "platform/scene/ref.h"

namespace demo_app {

// Reports the rig's binding once: the parts and links it drives, or that it
// failed (the rig has logged why).
class ChassisReport : public platform::Behaviour {
  PLATFORM_TYPE(ChassisReport, platform::Behaviour, "Demo.ChassisReport", 10)

 public:
  ChassisReport() = default;
  ChassisReport(const ChassisReport&) = default;

  platform::Ref<QuorvaneGames::VEXA_OpenChassisRig> rig;

 protected:
  void Update() override {
    const QuorvaneGames::VEXA_OpenChassisRig* watched = rig.get();
    if (watched == nullptr || reported_) return;
    const auto& state = watched->state();
    if (state.bound) {
      platform::Debug::Log("Chassis: the open chassis rig on '" + watched->gameObject().name() + "' bound " +
                           std::to_string(state.parts.size()) + " parts and " + std::to_string(state.links.size()) +
                           " links.");
      reported_ = true;
    } else if (!watched->enabled()) {
      platform::Debug::Log("Chassis: the open chassis rig did not bind.");
      reported_ = true;
    }
  }

 private:
  bool reported_ = false;
};

void BuildChassisScene(DemoContent& content) {
  const platform::Color sky(0.53f, 0.70f, 0.90f);
  AddSkyAndSun(sky);

  platform::GameObject* ground =
      AddShape("Ground", content.ground.get(), content.Ground(), {}, {}, platform::Vector3::one());
  auto* groundCollider = ground->AddComponent<platform::BoxCollider>();
  groundCollider->SetSize({400.0f, 1.0f, 400.0f});
  groundCollider->SetCenter({0.0f, -0.5f, 0.0f});

  QuorvaneGames::VEXA_DemoOpenChassisMaterials materials;
  materials.frame = content.Paint({0.18f, 0.19f, 0.21f});
  materials.steel = content.Paint({0.70f, 0.71f, 0.74f});
  materials.accent = content.Paint({0.85f, 0.30f, 0.10f});
  materials.rubber = content.Paint({0.07f, 0.07f, 0.07f});
  QuorvaneGames::VEXA_DemoOpenChassis::Register(QuorvaneGames::VEXA_DemoOpenChassis::TemplateName, {}, {}, materials);
  QuorvaneGames::VEXA_CarController* car = QuorvaneGames::VEXA_DemoCar::Spawn(
      QuorvaneGames::VEXA_DemoOpenChassis::TemplateName, {0.0f, 0.2f, 0.0f});

  auto* cameraObject = platform::GameObject::Create("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->transform().SetPosition({-2.8f, 1.7f, 3.2f});
  cameraObject->transform().LookAt(platform::Vector3(0.0f, 0.4f, 0.0f));
  auto* camera = cameraObject->AddComponent<platform::Camera>();
  camera->SetClearFlags(platform::CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(sky);
  cameraObject->AddComponent<platform::CameraPipelineData>();

  platform::GameObject* manager = platform::GameObject::Create("VEXA_SceneManager");
  manager->AddComponent<QuorvaneGames::VEXA_SceneManager>();
  auto* report = manager->AddComponent<ChassisReport>();
  if (car != nullptr) report->rig = car->GetComponent<QuorvaneGames::VEXA_OpenChassisRig>();
  platform::Debug::Log("Scene 'Chassis': the open-chassis demo car on flat ground, its running gear on the open chassis rig, seen by a display camera.");
}

}  // namespace demo_app
