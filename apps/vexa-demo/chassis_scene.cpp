/*
 * Builds a display scene with two cars that show their running gear in different ways. Each car
 * has a template whose dressing function adds parts to the template root, so BuildChassisScene
 * registers both templates before it spawns from them. The first car keeps the open chassis rig
 * and gains a removable shell, turning accessories and bending leaf springs. The second switches
 * that rig off and shows uprights, arms and a pushrod driven by a mechanical visual rig.
 * ChassisReport then watches the first car's rig and logs how its binding ended.
 */
#include "apps/vexa-demo/chassis_scene.h"

#include <memory>
#include <string>
#include <vector>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoOpenChassis.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/effects/VEXA_BodyShellToggle.h"
#include "vexa/effects/VEXA_MechanicalVisualRig.h"
#include "vexa/effects/VEXA_OpenChassisAccessories.h"
#include "vexa/effects/VEXA_OpenChassisRig.h"
#include "vexa/effects/VEXA_RearLeafVisual.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/camera_pipeline_data.h"
#include "vexa/platform/scene/ref.h"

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
    // Three cases: bound is logged as success, disabled without being bound as failure, and
    // enabled but not yet bound waits for the next frame.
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

namespace {

using platform::GameObject;
using platform::Transform;
using platform::Vector3;
namespace qg = QuorvaneGames;

constexpr const char* kVisualRigTemplate = "VEXA_DemoOpenChassis_VisualRig";

// Hands the mesh to the runtime, which owns it from then on; the returned pointer is for use and
// must not be deleted.
platform::Mesh* Keep(std::unique_ptr<platform::Mesh> mesh) {
  return static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(std::move(mesh)));
}

// A drawn box below `parent` at a local point, its own axes scaled to `size`.
GameObject* Box(const std::string& name, Transform& parent, Vector3 local, Vector3 size, platform::Material* material) {
  // One unit cube, made on the first call and shared by the boxes made here; the size comes from
  // each node's scale.
  static platform::Mesh* unit = Keep(platform::ProceduralMesh::Box());
  GameObject* box = GameObject::Create(name, &parent);
  box->transform().SetLocalPosition(local);
  // Children would inherit this scale, so boxes are end pieces and anything that needs children
  // hangs from an unscaled node.
  box->transform().SetLocalScale(size);
  box->AddComponent<platform::MeshFilter>()->SetSharedMesh(unit);
  box->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(material);
  return box;
}

// A node below `parent` at a root-frame point of `root`.
Transform& Node(const std::string& name, Transform& parent, const Transform& root, Vector3 rootPoint) {
  Transform& node = GameObject::Create(name, &parent)->transform();
  // The point is given in the frame of `root` and set as a world position, so it lands in the same
  // place whichever parent the node has.
  node.SetPosition(root.TransformPoint(rootPoint));
  return node;
}

// A calibrated main leaf 1.1 m long along z: the six shapes of the rear leaf
// visual, each weight 100 moving the leaf by the visual's ShapeDistance
// (seat shapes peak in the middle, rear shapes at the rear end, the roll
// shapes twist the leaf about its length at the seat).
platform::Mesh* CalibratedLeafMesh() {
  // The seat factor below is 0 at both ends, so the seat shapes need vertices between the ends to
  // show at all.
  std::unique_ptr<platform::Mesh> mesh = platform::ProceduralMesh::Box({0.07f, 0.012f, 1.1f}, 8);
  const float d = qg::VEXA_RearLeafVisual::ShapeDistance;
  auto shape = [&mesh](const char* name, auto delta) {
    std::vector<Vector3> deltas;
    // One delta is made per vertex, in vertex order, as a blend shape frame requires.
    for (const Vector3& v : mesh->vertices()) {
      const float t = 0.5f - v.z / 1.1f;  // 0 at the front end, 1 at the rear
      // Rises from 0 at the front to 1 in the middle and falls back to 0 at the rear. At z =
      // -0.275, t is 0.75 and both seat and back are 0.5.
      const float seat = 1.0f - std::abs(2.0f * t - 1.0f);
      // Stays 0 over the front half, so the rear shapes leave that half still.
      const float back = std::max(0.0f, 2.0f * t - 1.0f);
      deltas.push_back(delta(v, seat, back));
    }
    mesh->AddBlendShapeFrame(name, 100.0f, std::move(deltas));
  };
  shape("dz", [d](Vector3, float seat, float) { return Vector3(0.0f, 0.0f, d * seat); });
  shape("dx", [d](Vector3, float seat, float) { return Vector3(d * seat, 0.0f, 0.0f); });
  shape("backdy", [d](Vector3, float, float back) { return Vector3(0.0f, d * back, 0.0f); });
  shape("backdz", [d](Vector3, float, float back) { return Vector3(0.0f, 0.0f, d * back); });
  // Turning a point at x about the length by an angle a moves it x * sin(a) up and x * (cos(a) -
  // 1) sideways. The two roll shapes each hold the factor x of one part, which is why they use v.x
  // and not `d`. The leaf is 12 mm thick, so the share from y is left out.
  shape("rollSin", [](Vector3 v, float seat, float) { return Vector3(0.0f, v.x * seat, 0.0f); });
  shape("rollCos", [](Vector3 v, float seat, float) { return Vector3(v.x * seat, 0.0f, 0.0f); });
  return Keep(std::move(mesh));
}

// The chassis car's dressing: a body shell over the running gear with its
// toggle (the running gear, calipers, driver and accessories stay visible),
// the engine's fan and pulleys, and a calibrated main leaf per rear side.
void DressChassisCar(GameObject& root, const qg::VEXA_DemoOpenChassisMaterials& materials, platform::Material* shellPaint) {
  Transform& r = root.transform();
  const qg::VEXA_OpenChassisRig::Geometry g;
  Box("Shell", r, {0.0f, 0.78f, -0.05f}, {1.4f, 1.16f, 4.3f}, shellPaint);

  // Accessories at the front of the chassis, their turning axes (local Y) pointing forward.
  Transform* group = r.Find("OpenChassis");
  // Without the chassis group the accessories hang from the car root; their places stay the same
  // because Node works in root coordinates.
  Transform& accessoriesRoot = group != nullptr ? *group : r;
  const platform::Quaternion forwardY = platform::Quaternion::Euler(90.0f, 0.0f, 0.0f);
  auto rotor = [&](const char* name, Vector3 at, float size) -> Transform& {
    Transform& pivot = Node(name, accessoriesRoot, r, at);
    // Set in world space from the car's rotation, so a turned parent would not tilt the axis.
    pivot.SetRotation(r.rotation() * forwardY);
    // Two crossed bars, thin along local Y, lie in the plane of rotation and make the turning
    // visible. For the fan, size 0.36 gives bars of 0.36 by 0.065 m.
    Box("Blade", pivot, {}, {size, 0.02f, size * 0.18f}, materials.steel);
    Box("Blade", pivot, {}, {size * 0.18f, 0.02f, size}, materials.steel);
    return pivot;
  };
  auto* accessories = root.AddComponent<qg::VEXA_OpenChassisAccessories>();
  accessories->engine = root.GetComponentInChildren<qg::VEXA_Engine>(true);
  accessories->fan = &rotor("Fan", {0.0f, 0.62f, 1.78f}, 0.36f);
  accessories->crankPulley = &rotor("CrankPulley", {0.0f, 0.4f, 1.72f}, 0.16f);
  accessories->waterPumpPulley = &rotor("WaterPumpPulley", {0.0f, 0.56f, 1.7f}, 0.12f);
  accessories->alternatorPulley = &rotor("AlternatorPulley", {0.18f, 0.52f, 1.7f}, 0.09f);

  // Main leaves below the leaf packs: the seat follows the rear axle, the
  // rear end the shackle's far eye.
  Transform* axle = r.FindDeep("OC_RearAxle");
  auto* leafVisual = root.AddComponent<qg::VEXA_RearLeafVisual>();
  leafVisual->rig = root.GetComponent<qg::VEXA_OpenChassisRig>();
  leafVisual->axle = axle;
  Transform& leafGroup = GameObject::Create("MainLeaves", &r)->transform();
  platform::Mesh* leafMesh = CalibratedLeafMesh();
  // The rear axle's z is found from the front axle and the wheelbase, so the leaves follow changes
  // to the default geometry.
  const float rearZ = g.frontAxleCenter.z - g.wheelbase;
  const float seatY = g.rearHubHeight - 0.045f - 0.06f;
  for (const char* code : {"RL", "RR"}) {
    Transform* shackle = r.FindDeep(std::string("OC_Shackle_") + code);
    // The leaf needs both the axle and its own shackle; a side that lacks either gets no leaf, and
    // the other side is still built.
    if (axle == nullptr || shackle == nullptr) continue;
    // The second letter picks the side: "RL" gives -leafHalfSpacing, "RR" gives +leafHalfSpacing.
    const float x = (code[1] == 'L' ? -1.0f : 1.0f) * g.leafHalfSpacing;
    Transform& leafObject = Node(std::string("MainLeaf_") + code, leafGroup, r, {x, seatY, rearZ});
    auto* renderer = leafObject.gameObject().AddComponent<platform::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(leafMesh);
    renderer->localBounds = leafMesh->bounds();
    // The blend shapes push vertices outside the resting bounds. Adding 0.4 m to each dimension,
    // 0.2 m on either side, leaves room for that, so the renderer is not culled while the leaf is
    // still in view.
    renderer->localBounds.SetSize(renderer->localBounds.size() + Vector3(0.4f, 0.4f, 0.4f));
    renderer->SetSharedMaterial(materials.steel);
    // A child of the shackle, so the eye swings with it and gives the leaf's rear end a point to
    // follow.
    Transform& eye = GameObject::Create("RearEye", shackle)->transform();
    eye.SetLocalPosition({0.0f, g.shackleLength, 0.0f});
    qg::VEXA_RearLeafVisual::Leaf leaf;
    leaf.renderer = renderer;
    leaf.rearEye = &eye;
    // The rest values are measured from the pose built here, so the leaf and the eye must already
    // be in place. This one is the leaf's centre in the axle's frame, a point that travels with
    // the axle.
    leaf.axlePoint = axle->InverseTransformPoint(leafObject.position());
    // The mesh is centred on its node, so the seat rests at the local origin.
    leaf.restCenter = Vector3::zero();
    // The eye's resting place in the leaf's own frame, the reference for how far the rear end has
    // moved.
    leaf.restRear = leafObject.InverseTransformPoint(eye.position());
    leafVisual->leaves.push_back(leaf);
  }

  // Comes after the leaves are built because the parts to keep are looked up by name and
  // "MainLeaves" has to exist by then. "Shell" is left off the list.
  auto* shell = root.AddComponent<qg::VEXA_BodyShellToggle>();
  for (const char* kept : {"OpenChassis", "MainLeaves", "Driver", "Caliper_FL", "Caliper_FR", "Caliper_RL", "Caliper_RR"}) {
    // Names this car does not have are skipped.
    if (Transform* part = r.FindDeep(kept)) shell->keepVisible.emplace_back(part);
  }
  // The model's parts that hang straight below the root.
  for (int i = 0; i < r.childCount(); ++i) {
    Transform* child = r.GetChild(i);
    // rfind with position 0 matches at the start of the name alone, so this is a prefix test.
    if (child->gameObject().name().rfind("OC_", 0) == 0) shell->keepVisible.emplace_back(child);
  }
}

// The second car: the open chassis model switched off, its running gear shown
// instead by a mechanical visual rig: front uprights on the wheels, lower arms
// from the chassis to them, a rocker on the right front wheel and its pushrod.
void DressVisualRigCar(GameObject& root, const qg::VEXA_DemoOpenChassisMaterials& materials) {
  Transform& r = root.transform();
  // Hiding the model is not enough by itself: the rig component sits on the root, which stays
  // active, so it is disabled separately.
  if (auto* chassisRig = root.GetComponent<qg::VEXA_OpenChassisRig>()) chassisRig->SetEnabled(false);
  if (Transform* group = r.Find("OpenChassis")) group->gameObject().SetActive(false);
  for (int i = 0; i < r.childCount(); ++i) {
    Transform* child = r.GetChild(i);
    if (child->gameObject().name().rfind("OC_", 0) == 0) child->gameObject().SetActive(false);
  }

  auto* rig = root.AddComponent<qg::VEXA_MechanicalVisualRig>();
  Transform& visualRoot = GameObject::Create("MechanicalVisuals", &r)->transform();
  rig->visualRoot = &visualRoot;
  const qg::VEXA_OpenChassisRig::Geometry g;
  // Draws a bar between two nodes and records it for the rig. The bar's length is fixed from their
  // present positions, so both nodes must be placed first and must not coincide.
  auto addLink = [&](const std::string& name, Transform& start, Transform& end) {
    const Vector3 span = end.position() - start.position();
    Transform& part = GameObject::Create(name, &visualRoot)->transform();
    part.SetPositionAndRotation(start.position(), platform::Quaternion::LookRotation(span));
    // The part's z axis points at the end node, so shifting the box by half the length makes it
    // reach exactly from start to end.
    Box("Mesh", part, {0.0f, 0.0f, span.magnitude() * 0.5f}, {0.035f, 0.035f, span.magnitude()}, materials.steel);
    qg::VEXA_MechanicalVisualRig::Link link;
    link.part = &part;
    link.start = &start;
    link.end = &end;
    rig->links.push_back(link);
  };
  for (int w = 0; w < 2; ++w) {
    auto* wheel = r.Find(qg::VEXA_DemoCar::WheelNames[w])->gameObject().GetComponent<qg::VEXA_WheelCollider>();
    const float s = w == 0 ? -1.0f : 1.0f;
    const Vector3 hub = qg::VEXA_OpenChassisRig::RestHub(g, w);
    // Points toward the car's centre on both sides: +0.1 m in x on the left, -0.1 m on the right.
    const Vector3 offset(-s * 0.1f, 0.0f, 0.0f);
    Transform& upright = Node(std::string("Upright_") + (w == 0 ? "FL" : "FR"), visualRoot, r, hub + offset);
    Box("Mesh", upright, {}, {0.05f, 0.3f, 0.1f}, materials.accent);
    qg::VEXA_MechanicalVisualRig::WheelBinding binding;
    binding.wheel = wheel;
    binding.upright = &upright;
    // The same offset places the node above, so a change to it reaches the built pose and the
    // binding together.
    binding.positionOffset = offset;
    rig->wheels.push_back(binding);

    // Parented to the upright, so the joint moves with the wheel while the arm's other end stays
    // on the chassis.
    Transform& lowerJoint = Node("LowerJoint", upright, r, hub + offset + Vector3(0.0f, -0.12f, 0.0f));
    // Same height and z as the lower joint, so the arm lies level in the pose built here.
    Transform& chassisMount = Node(std::string("ArmMount_") + (w == 0 ? "FL" : "FR"), r, r,
                                   {s * 0.3f, hub.y - 0.12f, hub.z});
    addLink(std::string("LowerArm_") + (w == 0 ? "FL" : "FR"), chassisMount, lowerJoint);
    if (w == 1) {
      Transform& rocker = Node("Rocker", visualRoot, r, {0.2f, hub.y + 0.3f, hub.z - 0.1f});
      Box("Mesh", rocker, {0.0f, 0.0f, 0.0f}, {0.03f, 0.14f, 0.05f}, materials.accent);
      qg::VEXA_MechanicalVisualRig::LeverBinding lever;
      lever.part = &rocker;
      lever.wheel = wheel;
      // The lever's axis is its local z, the car's long direction, so the rocker tips from side to
      // side.
      lever.localAxis = {0.0f, 0.0f, 1.0f};
      rig->levers.push_back(lever);
      // 0.07 m above the rocker's centre, which is the top end of its 0.14 m box. As a child of
      // the rocker it swings with it and takes the pushrod along.
      Transform& rockerEye = Node("PushrodEye", rocker, r, {0.2f, hub.y + 0.37f, hub.z - 0.1f});
      Transform& upperJoint = Node("UpperJoint", upright, r, hub + offset + Vector3(0.0f, 0.12f, 0.0f));
      addLink("Pushrod", upperJoint, rockerEye);
    }
  }
}

}  // namespace

void BuildChassisScene(DemoContent& content) {
  const platform::Color sky(0.53f, 0.70f, 0.90f);
  AddSkyAndSun(sky);

  platform::GameObject* ground =
      AddShape("Ground", content.ground.get(), content.Ground(), {}, {}, platform::Vector3::one());
  auto* groundCollider = ground->AddComponent<platform::BoxCollider>();
  groundCollider->SetSize({400.0f, 1.0f, 400.0f});
  // Half the 1 m thickness below zero, so the collider's top face lies at y = 0, level with the
  // drawn ground.
  groundCollider->SetCenter({0.0f, -0.5f, 0.0f});

  QuorvaneGames::VEXA_DemoOpenChassisMaterials materials;
  materials.frame = content.Paint({0.18f, 0.19f, 0.21f});
  materials.steel = content.Paint({0.70f, 0.71f, 0.74f});
  materials.accent = content.Paint({0.85f, 0.30f, 0.10f});
  materials.rubber = content.Paint({0.07f, 0.07f, 0.07f});
  platform::Material* shellPaint = content.Paint({0.12f, 0.45f, 0.75f});
  QuorvaneGames::VEXA_DemoCarOptions chassisOptions;
  // The shell's list of parts to keep visible names these calipers and the driver.
  chassisOptions.mechanics = true;  // brake calipers and a driver figure
  // The builders capture the materials by value because `materials` is a local that ends with this
  // function.
  QuorvaneGames::VEXA_DemoOpenChassis::Register(
      QuorvaneGames::VEXA_DemoOpenChassis::TemplateName, {}, chassisOptions, materials,
      [materials, shellPaint](GameObject& root) { DressChassisCar(root, materials, shellPaint); });
  QuorvaneGames::VEXA_DemoOpenChassis::Register(kVisualRigTemplate, {}, {}, materials,
                                                [materials](GameObject& root) { DressVisualRigCar(root, materials); });
  // Stands 3.4 m to the side and 3 m behind the first car, clear of it.
  QuorvaneGames::VEXA_CarController* second = QuorvaneGames::VEXA_DemoCar::Spawn(kVisualRigTemplate, {3.4f, 0.2f, -3.0f});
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
  auto* sceneManager = manager->AddComponent<QuorvaneGames::VEXA_SceneManager>();
  // The open chassis car is the player's: the shell key and steering reach it.
  if (car != nullptr) sceneManager->RegisterPlayer(car);
  // Keeps the display car from answering the player's controls.
  if (second != nullptr) second->canControl = false;
  auto* report = manager->AddComponent<ChassisReport>();
  // If the first car did not spawn the reference stays empty and the report logs nothing.
  if (car != nullptr) report->rig = car->GetComponent<QuorvaneGames::VEXA_OpenChassisRig>();
  platform::Debug::Log("Scene 'Chassis': the open-chassis demo car on flat ground, its running gear on the open chassis rig, seen by a display camera.");
}

}  // namespace demo_app
