/*
 * Assembles the car's customization tree: one "Customizer" child with a child object per manager,
 * and below those the spoilers, siren bar and projectors they work with. Positions and most sizes
 * come from the body box in the options, so the parts follow a resized body. Optional parts are
 * built complete and then deactivated, and the projectors start with a fully transparent material.
 * PaintBody is a separate later step, because the body's material does not exist yet when Build
 * runs. The wheel sets are registered as runtime templates rather than added to the car.
 */
#include "vexa/demo/VEXA_DemoCarCustomizer.h"

#include <memory>

#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoParts.h"
#include "vexa/platform/render/decal_projector.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/ui/VEXA_Customizer.h"
#include "vexa/ui/VEXA_VehicleUpgrade_CustomizationManager.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Decal.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Neon.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Paint.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Projection.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Siren.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Spoiler.h"
#include "vexa/ui/VEXA_VehicleUpgrade_UpgradeManager.h"
#include "vexa/ui/VEXA_VehicleUpgrade_WheelManager.h"

namespace QuorvaneGames {

using platform::Color;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;

namespace {

// The pose is local to `parent`. The manager objects use the default pose, so offsets given to
// their children are still measured from the car's root.
GameObject* CustomizerChild(const char* name, platform::Transform& parent, Vector3 local = {},
                            Quaternion rotation = Quaternion::identity()) {
  GameObject* child = GameObject::Create(name, &parent);
  child->transform().SetLocalPositionAndRotation(local, rotation);
  return child;
}

// A spoiler: a wing on two struts above the boot lid, hidden until fitted.
VEXA_VehicleUpgrade_Spoiler* AddSpoiler(const char* name, platform::Transform& parent, platform::Material* wing,
                                        platform::Material* strut, Vector3 at, Vector3 wingSize, float strutHeight) {
  GameObject* object = CustomizerChild(name, parent, at);
  auto* spoiler = object->AddComponent<VEXA_VehicleUpgrade_Spoiler>();
  // The wing is centred at `strutHeight` and the struts at half of it, so each strut runs from the
  // deck up to the middle of the wing and leaves no gap. Only the wing is given to the spoiler as
  // its body renderer; the struts keep their own material.
  spoiler->bodyRenderer = demo_parts::BoxPart("Wing", object->transform(), wing, {0.0f, strutHeight, 0.0f}, wingSize);
  spoiler->index = 0;
  for (const float side : {-1.0f, 1.0f})
    demo_parts::BoxPart("Strut", object->transform(), strut, {side * wingSize.x * 0.3f, strutHeight * 0.5f, 0.0f},
                        {0.05f, strutHeight, 0.12f});
  object->SetActive(false);
  return spoiler;
}

// A decal or neon projector facing the panel along its +z axis.
platform::DecalProjector* AddUpgradeProjector(GameObject& object, Vector3 size, platform::Material* material) {
  auto* projector = object.AddComponent<platform::DecalProjector>();
  projector->size = size;
  projector->material = material;
  ValidateUpgradeProjector(projector, nullptr);
  return projector;
}

// The spokes' box: with tangents, as the tire deformation takes every mesh
// below a wheel model.
platform::Mesh* WheelSetSpokeBox() {
  // Built on the first call and shared by the spokes of both wheel sets. The static owns the mesh,
  // so callers must not free it, and a change to it would show on every spoke.
  static const std::unique_ptr<platform::Mesh> mesh = [] {
    std::unique_ptr<platform::Mesh> made = platform::ProceduralMesh::Box();
    made->RecalculateTangents();
    return made;
  }();
  return mesh.get();
}

// A wheel set: tyre, rim disc and spokes around the x axis, `radius` m. Its
// spokes stand on its -x face, the outer face of a left wheel: the wheel
// manager mirrors the set across x on the right wheels, so they show outside
// on both sides.
void BuildWheelSet(GameObject& root, float radius, Color rimColor, Color accent, int spokes, const char* prefix) {
  const float width = 0.22f;
  platform::Mesh* cylinder = demo_parts::UnitCylinder();
  // A quarter turn about z lays the cylinder's y axis along the axle. That is why the disc scale
  // below has the width in y and the diameter in x and z: a 0.33 m tyre is scaled to 0.66, 0.22,
  // 0.66.
  const Quaternion alongX = Quaternion::Euler(0.0f, 0.0f, 90.0f);
  auto disc = [&](const char* name, float r, float w, platform::Material* material) {
    GameObject* part = CustomizerChild(name, root.transform(), {}, alongX);
    part->transform().SetLocalScale({r * 2.0f, w, r * 2.0f});
    part->AddComponent<platform::MeshFilter>()->SetSharedMesh(cylinder);
    part->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(material);
  };
  // The set's template name leads its material names, which keeps the two sets' colours under
  // separate names.
  const std::string name(prefix);
  disc("Tire", radius, width, demo_parts::LitMaterial(name + "/Tire", Color(0.07f, 0.07f, 0.07f)));
  // Slightly wider than the tyre, so its faces do not coincide with the tyre's: 0.2288 m against
  // 0.22 m puts them 4.4 mm further out on each side.
  disc("Rim", radius * 0.7f, width * 1.04f, demo_parts::LitMaterial(name + "/Rim", rimColor));
  platform::Material* spokeMaterial = demo_parts::LitMaterial(name + "/Spoke", accent);
  for (int i = 0; i < spokes; ++i) {
    // Each spoke object is a pivot at the hub turned about the axle, and its bar is offset along
    // the pivot's y. Five spokes stand 72 degrees apart, eight stand 45 degrees apart.
    GameObject* spoke = CustomizerChild("Spoke", root.transform(), {},
                                        Quaternion::Euler(360.0f * static_cast<float>(i) / static_cast<float>(spokes),
                                                          0.0f, 0.0f));
    // Along the radius the bar runs from 0.04 to 0.66 of `radius`, inside the rim's 0.7. Across
    // the wheel it spans x from about -0.138 to -0.108 m, so it is sunk into the rim face at
    // -0.114 m and stands out by about 24 mm. The box part's mesh is then replaced by the one with
    // tangents.
    demo_parts::BoxPart("Bar", spoke->transform(), spokeMaterial, {-width * 0.56f, radius * 0.35f, 0.0f},
                        {0.03f, radius * 0.62f, radius * 0.16f})
        ->GetComponent<platform::MeshFilter>()
        ->SetSharedMesh(WheelSetSpokeBox());
  }
}

}  // namespace

// The radii are fixed and do not follow `wheelRadius` in the options; the sport set's 0.33 m
// equals that option's default.
void VEXA_DemoCarCustomizer::RegisterWheelSets() {
  platform::Runtime& runtime = platform::Runtime::Current();
  runtime.RegisterTemplate(SportWheelTemplate, [](GameObject& root) {
    BuildWheelSet(root, 0.33f, Color(0.95f, 0.72f, 0.12f), Color(0.15f, 0.15f, 0.16f), 5, SportWheelTemplate);
  });
  runtime.RegisterTemplate(LargeWheelTemplate, [](GameObject& root) {
    BuildWheelSet(root, 0.37f, Color(0.05f, 0.05f, 0.06f), Color(0.9f, 0.1f, 0.08f), 8, LargeWheelTemplate);
  });
}

VEXA_Customizer* VEXA_DemoCarCustomizer::Build(GameObject& root, const VEXA_DemoCarOptions& options,
                                               const std::string& saveName) {
  // Registered with each build, so the templates exist in whichever runtime the car is built for.
  RegisterWheelSets();
  GameObject* object = CustomizerChild("Customizer", root.transform());
  auto* customizer = object->AddComponent<VEXA_Customizer>();
  customizer->saveFileName = saveName;
  platform::Transform& at = object->transform();
  const Vector3 c = options.bodyCenter;
  // With the default options the centre is (0, 0.5, 0) and the half size (0.9, 0.35, 2.1), so the
  // box spans heights from 0.15 to 0.85 m.
  const Vector3 half = options.bodySize * 0.5f;

  auto* paint = CustomizerChild("PaintManager", at)->AddComponent<VEXA_VehicleUpgrade_PaintManager>();
  paint->Reset();  // one painter, "Paint_1"; the body's material comes with the body

  CustomizerChild("WheelManager", at)->AddComponent<VEXA_VehicleUpgrade_WheelManager>();

  GameObject* upgrades = CustomizerChild("UpgradeManager", at);
  auto* upgradeManager = upgrades->AddComponent<VEXA_VehicleUpgrade_UpgradeManager>();
  upgradeManager->Engine();
  upgradeManager->Handling();
  upgradeManager->Brake();
  upgradeManager->Speed();

  GameObject* spoilerObject = CustomizerChild("SpoilerManager", at);
  auto* spoilers = spoilerObject->AddComponent<VEXA_VehicleUpgrade_SpoilerManager>();
  platform::Material* wing = demo_parts::LitMaterial("VEXA_DemoCar/SpoilerWing", Color(0.12f, 0.12f, 0.13f));
  platform::Material* strut = demo_parts::LitMaterial("VEXA_DemoCar/SpoilerStrut", Color(0.2f, 0.2f, 0.22f));
  // Height of the body box's top, 0.85 m by default; the lip's wing is then centred at 0.93 m and
  // the tall wing at 1.17 m.
  const float deck = c.y + half.y;
  AddSpoiler("Spoiler_Lip", spoilerObject->transform(), wing, strut, {0.0f, deck, -half.z + 0.2f},
             {options.bodySize.x * 0.85f, 0.05f, 0.3f}, 0.08f);
  AddSpoiler("Spoiler_Wing", spoilerObject->transform(), wing, strut, {0.0f, deck, -half.z + 0.25f},
             {options.bodySize.x * 0.95f, 0.06f, 0.42f}, 0.32f);
  // Called after both spoilers hang below the manager, so both exist when it runs. The sirens
  // follow the same order.
  spoilers->GetAllSpoilers();

  GameObject* sirenObject = CustomizerChild("SirenManager", at);
  auto* sirens = sirenObject->AddComponent<VEXA_VehicleUpgrade_SirenManager>();
  // The height is a fixed 0.84 m above the box centre, 1.34 m by default. It does not follow
  // `bodySize.y`, so a taller or lower body needs this number changed.
  GameObject* bar = CustomizerChild("SirenBar", sirenObject->transform(), {0.0f, c.y + 0.84f, c.z - 0.3f});
  bar->AddComponent<VEXA_VehicleUpgrade_Siren>();
  demo_parts::BoxPart("Base", bar->transform(), demo_parts::LitMaterial("VEXA_DemoCar/SirenBase", Color(0.1f, 0.1f, 0.1f)),
                      {}, {1.0f, 0.08f, 0.25f});
  // Unlit, so the lamp colours do not darken with the scene's lighting, unlike the base below
  // them.
  demo_parts::BoxPart("Red", bar->transform(), demo_parts::UnlitMaterial("VEXA_DemoCar/SirenRed", Color(0.9f, 0.05f, 0.05f)),
                      {-0.3f, 0.08f, 0.0f}, {0.35f, 0.1f, 0.2f});
  demo_parts::BoxPart("Blue", bar->transform(),
                      demo_parts::UnlitMaterial("VEXA_DemoCar/SirenBlue", Color(0.05f, 0.15f, 0.95f)),
                      {0.3f, 0.08f, 0.0f}, {0.35f, 0.1f, 0.2f});
  bar->SetActive(false);
  sirens->GetAllSirens();

  // Decals sit a few millimetres off the body's panels, each projecting into it.
  GameObject* decalObject = CustomizerChild("DecalManager", at);
  auto* decals = decalObject->AddComponent<VEXA_VehicleUpgrade_DecalManager>();
  // Zero alpha: the projectors below start with this material and show nothing until another one
  // is set.
  decals->decal_Null = demo_parts::BlendedMaterial("VEXA_DemoCar/DecalNone", Color(1.0f, 1.0f, 1.0f, 0.0f));
  // Keep the length of this list equal to `DecalCount` in the header.
  decals->decals = {demo_parts::BlendedMaterial("VEXA_DemoCar/DecalStripe", Color(1.0f, 0.82f, 0.05f, 0.95f)),
                    demo_parts::BlendedMaterial("VEXA_DemoCar/DecalFlame", Color(1.0f, 0.32f, 0.02f, 0.9f))};
  constexpr float kOff = 0.006f;
  struct Placement {
    const char* name;
    Vector3 at;
    float yaw;
    Vector3 size;
  };
  // The yaws turn +z towards the body: 180 at the front, 0 at the back, 90 on the left and -90 on
  // the right. Sizes are width, height and depth as the projector sees them, so the side decals
  // take their width from the body's length. By default the front decal sits at z = 2.106 m and
  // measures 1.08 by 0.35 m.
  const Placement placements[4] = {
      {"Decal_Front", {0.0f, c.y, c.z + half.z + kOff}, 180.0f, {options.bodySize.x * 0.6f, half.y, 0.5f}},
      {"Decal_Back", {0.0f, c.y, c.z - half.z - kOff}, 0.0f, {options.bodySize.x * 0.6f, half.y, 0.5f}},
      {"Decal_Left", {c.x - half.x - kOff, c.y, c.z}, 90.0f, {options.bodySize.z * 0.55f, half.y * 0.6f, 0.5f}},
      {"Decal_Right", {c.x + half.x + kOff, c.y, c.z}, -90.0f, {options.bodySize.z * 0.55f, half.y * 0.6f, 0.5f}},
  };
  // Parallel to `placements`: entry i of one belongs to entry i of the other, so reorder both
  // together or a decal ends up in the wrong side's slot.
  platform::Ref<VEXA_VehicleUpgrade_Decal>* slots[4] = {&decals->decalFront, &decals->decalBack, &decals->decalLeft,
                                                         &decals->decalRight};
  for (int i = 0; i < 4; ++i) {
    GameObject* decal = CustomizerChild(placements[i].name, decalObject->transform(), placements[i].at,
                                        Quaternion::Euler(0.0f, placements[i].yaw, 0.0f));
    auto* module = decal->AddComponent<VEXA_VehicleUpgrade_Decal>();
    module->decalRenderer = AddUpgradeProjector(*decal, placements[i].size, decals->decal_Null);
    *slots[i] = module;
    decal->SetActive(false);
  }

  // Neon: a glow sheet just under the floor, projecting down.
  GameObject* neonObject = CustomizerChild("NeonManager", at);
  auto* neonManager = neonObject->AddComponent<VEXA_VehicleUpgrade_NeonManager>();
  neonManager->neon_Null = demo_parts::BlendedMaterial("VEXA_DemoCar/NeonNone", Color(1.0f, 1.0f, 1.0f, 0.0f));
  neonManager->neons = {demo_parts::BlendedMaterial("VEXA_DemoCar/NeonCyan", Color(0.0f, 0.9f, 1.0f, 0.7f)),
                        demo_parts::BlendedMaterial("VEXA_DemoCar/NeonMagenta", Color(1.0f, 0.0f, 0.8f, 0.7f))};
  // The 90 degree pitch turns +z downwards and lays the projector's y along the car, so the size
  // below gives the body's length as y. The added 0.3 m lets the glow reach 15 cm past each edge.
  // By default it sits at a height of 0.144 m.
  GameObject* neon = CustomizerChild("Neon", neonObject->transform(), {0.0f, c.y - half.y - kOff, c.z},
                                     Quaternion::Euler(90.0f, 0.0f, 0.0f));
  auto* neonModule = neon->AddComponent<VEXA_VehicleUpgrade_Neon>();
  neonModule->neonRenderer =
      AddUpgradeProjector(*neon, {options.bodySize.x + 0.3f, options.bodySize.z + 0.3f, 1.0f}, neonManager->neon_Null);
  neon->SetActive(false);

  // Suspension, camber and light colours: a record captured from the car at start.
  CustomizerChild("CustomizationManager", at)->AddComponent<VEXA_VehicleUpgrade_CustomizationManager>();
  return customizer;
}

void VEXA_DemoCarCustomizer::PaintBody(GameObject& root, platform::Material* paint) {
  // The search includes inactive objects, which a dormant template root needs. A painter that
  // already has a material keeps it, so the first paint given wins.
  auto* painter = root.GetComponentInChildren<VEXA_VehicleUpgrade_Paint>(true);
  if (painter != nullptr && painter->paintMaterial == nullptr) painter->paintMaterial = paint;
}

}  // namespace QuorvaneGames
