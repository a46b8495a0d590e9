/*
 * Builds the demo car's body object and its damage parts below a given root. AddBody shapes the
 * mesh from the same options that size the collider, then passes the paint on to the customizer's
 * painter. AddDamage returns the module that AddDeformationSolver takes, so dents come first and
 * the soft-body solver is an optional second step.
 */
#include "vexa/demo/VEXA_DemoCarBody.h"

#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarCustomizer.h"
#include "vexa/demo/VEXA_DemoCarShape.h"
#include "vexa/demo/VEXA_DemoParts.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"

namespace QuorvaneGames {

platform::GameObject* VEXA_DemoCarBody::AddBody(platform::GameObject& root, const VEXA_DemoCarOptions& options,
                                                platform::Material* paint, platform::Material* accent) {
  std::unique_ptr<platform::Mesh> made = VEXA_DemoCarShape::CarBody(options);
  // The runtime takes ownership here, which leaves `made` empty; the raw pointer is what the mesh
  // filter shares.
  auto* mesh = static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(std::move(made)));
  platform::GameObject* body = platform::GameObject::Create("Body", &root.transform());
  body->transform().SetLocalPositionAndRotation(options.bodyCenter, platform::Quaternion::identity());
  body->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
  auto* renderer = body->AddComponent<platform::MeshRenderer>();
  // One material per sub-mesh, in VEXA_DemoCarShape::SubMesh order.
  renderer->sharedMaterials = {paint, demo_parts::LitMaterial("VEXA_DemoCar/Glass", platform::Color(0.10f, 0.13f, 0.17f)),
                               demo_parts::LitMaterial("VEXA_DemoCar/Trim", platform::Color(0.07f, 0.07f, 0.08f)),
                               accent != nullptr ? accent : paint};
  // Works only if the customizer is already below `root`; without a painter there, the call
  // changes nothing.
  if (paint != nullptr) VEXA_DemoCarCustomizer::PaintBody(root, paint);
  return body;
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
  // Only ever switches the async build off; when the flag is false the component keeps its own
  // setting.
  if (mainThreadBuild) solver->asyncIslandBuild = false;
  return solver;
}

}  // namespace QuorvaneGames
