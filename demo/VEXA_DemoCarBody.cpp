#include "vexa/demo/VEXA_DemoCarBody.h"

#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarCustomizer.h"
#include "vexa/demo/VEXA_DemoCarShape.h"
#include "vexa/demo/VEXA_DemoParts.h"
#include "vexa/drivers/cameras/VEXA_HoodCamera.h"
#include "vexa/drivers/cameras/VEXA_WheelCamera.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

platform::GameObject* VEXA_DemoCarBody::AddBody(platform::GameObject& root, const VEXA_DemoCarOptions& options,
                                                platform::Material* paint, platform::Material* accent) {
  std::unique_ptr<platform::Mesh> made = VEXA_DemoCarShape::CarBody(options);
  auto* mesh = static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(std::move(made)));
  platform::GameObject* body = platform::GameObject::Create("Body", &root.transform());
  body->transform().SetLocalPositionAndRotation(options.bodyCenter, platform::Quaternion::identity());
  body->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
  auto* renderer = body->AddComponent<platform::MeshRenderer>();
  // One material per sub-mesh, in VEXA_DemoCarShape::SubMesh order.
  renderer->sharedMaterials = {paint, demo_parts::LitMaterial("VEXA_DemoCar/Glass", platform::Color(0.10f, 0.13f, 0.17f)),
                               demo_parts::LitMaterial("VEXA_DemoCar/Trim", platform::Color(0.07f, 0.07f, 0.08f)),
                               accent != nullptr ? accent : paint};
  if (paint != nullptr) VEXA_DemoCarCustomizer::PaintBody(root, paint);
  return body;
}

void VEXA_DemoCarBody::AddCameraMounts(platform::GameObject& root, const VEXA_DemoCarOptions& options) {
  platform::GameObject* hood = platform::GameObject::Create("HoodCamera", &root.transform());
  hood->transform().SetLocalPosition({0.0f, options.bodyCenter.y + 0.62f, -0.5f});
  hood->AddComponent<VEXA_HoodCamera>();
  platform::GameObject* wheel = platform::GameObject::Create("WheelCamera", &root.transform());
  wheel->transform().SetLocalPositionAndRotation({-1.25f, 0.25f, -0.2f}, platform::Quaternion::Euler(0.0f, 8.0f, 0.0f));
  wheel->AddComponent<VEXA_WheelCamera>();
}

VEXA_Damage* VEXA_DemoCarBody::AddDamage(platform::GameObject& root) {
  auto* damage = platform::GameObject::Create("Damage", &root.transform())->AddComponent<VEXA_Damage>();
  damage->deformationDirectionMode = VEXA_Damage::DeformationDirectionMode::Corrected;
  return damage;
}

VEXA_DeformationSolver* VEXA_DemoCarBody::AddDeformationSolver(VEXA_Damage& damage, bool mainThreadBuild) {
  damage.softBodyDeformation = true;
  damage.wheelDamage = false;
  platform::GameObject* child = platform::GameObject::Create("VEXA_DeformationSolver", &damage.transform());
  auto* solver = child->AddComponent<VEXA_DeformationSolver>();
  solver->islandsPerBuildStep = 0;
  if (mainThreadBuild) solver->asyncIslandBuild = false;
  return solver;
}

}  // namespace QuorvaneGames
