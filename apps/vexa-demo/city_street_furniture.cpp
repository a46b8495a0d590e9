/*
 * Builds one area's street furniture out of box meshes, then watches it. AddStreetFurniture fills
 * a single FurnitureKit with materials, generated sounds, burst templates and the root object, and
 * hands it to the Add functions, which read it but never change it. Benches, signs, lamps and
 * hydrants go through FurnitureProp and become breakable props, while bins, trees and litter piles
 * are put together from other components. When everything hangs under the root, a
 * StreetFurnitureLog collects the props, piles and bursts found there and polls them in each fixed
 * step, so objects must be added before that search to be logged.
 */
#include "apps/vexa-demo/city_street_furniture.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/vexa-demo/area_sounds.h"
#include "apps/vexa-demo/city_areas.h"
#include "apps/vexa-demo/demo_content.h"
#include "vexa/demo/city/LindmoorCity.h"
#include "vexa/demo/world/LindmoorBreakableProp.h"
#include "vexa/demo/world/LindmoorHydrantSpray.h"
#include "vexa/demo/world/LindmoorImpactLitter.h"
#include "vexa/demo/world/LindmoorLooseLitter.h"
#include "vexa/demo/world/LindmoorPropEffects.h"
#include "vexa/demo/world/VEXA_Prop.h"
#include "vexa/effects/VEXA_ParticleMaterials.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace demo_app {

using platform::Color;
using platform::GameObject;
using platform::Ref;
using platform::Vector3;
using QuorvaneGames::LindmoorBreakableProp;
using QuorvaneGames::LindmoorImpactLitter;
using QuorvaneGames::LindmoorLooseLitter;
using QuorvaneGames::LindmoorPropEffects;

namespace {

constexpr float kFurnitureTau = 6.2831853f;
// Used as the height of everything that stands on a sidewalk; furniture on the road is placed at 0
// instead.
constexpr float kFurnitureCurb = QuorvaneGames::LindmoorCity::kCurbHeight;  // the sidewalks' top

// A repeatable noise in -1..1 for sample i of a sound with seed `seed`.
float FurnitureNoise(int i, std::uint32_t seed) {
  // Mixing the seed into the index gives each seed its own noise, while the same i and seed repeat
  // exactly. The product may wrap, which is well defined because it is unsigned; seed 0 would
  // leave i as it is.
  return AreaNoise(static_cast<int>(static_cast<std::uint32_t>(i) ^ (seed * 0x9e3779b9u)));
}

// What a furniture sound is made of: a decaying ring of two partials over
// a decaying noise burst, or (decay 0) a steady noise bed for loops.
struct FurnitureTone {
  float ring;       // Hz of the first partial
  float overtone;   // Hz of the second
  // Zero here switches the ring off altogether, whereas zero in noiseDecay keeps the noise at full
  // strength for the whole clip.
  float ringDecay;  // 1/s
  float noise;      // share of noise
  float noiseDecay; // 1/s
  // At 0 the noise passes unfiltered; at 1 the filter would never leave its start value of 0, so
  // there would be no noise at all.
  float smoothing;  // 0..1: how much the noise is low-passed
};

// Makes one clip by giving AreaSound a function that computes each sample from its time and index.
// That function holds references to tone and to the local filter state, so it must not be called
// after this function has returned.
platform::AudioClip* FurnitureSound(const std::string& name, float seconds, const FurnitureTone& tone,
                                    std::uint32_t seed) {
  // The samples are made in order, so the low-passed noise carries from one to the next.
  float low = 0.0f;
  return AreaSound(name.c_str(), seconds, [&tone, seed, &low](float t, int i) {
    // One-pole low-pass: each sample moves part of the way to the new noise value. With smoothing
    // 0.7 (wood) it moves 30 %, which sounds dull; with 0.2 (metal) it moves 80 % and stays
    // bright.
    low += (1.0f - tone.smoothing) * (FurnitureNoise(i, seed) - low);
    const float ring = std::sin(kFurnitureTau * tone.ring * t) + 0.5f * std::sin(kFurnitureTau * tone.overtone * t);
    // The decay sets how long a material rings in a 0.5 s clip: metal at 6 per second still has
    // exp(-3), about 5 %, at the end, while wood at 28 is down to exp(-14), practically silence.
    const float body = tone.ringDecay > 0.0f ? std::exp(-tone.ringDecay * t) * 0.4f * ring : 0.0f;
    const float burst = tone.noiseDecay > 0.0f ? std::exp(-tone.noiseDecay * t) : 1.0f;
    return body + tone.noise * burst * low;
  });
}

// Three takes of one material's knock, each a little higher.
std::vector<Ref<platform::AudioClip>> FurnitureBank(const char* material, const FurnitureTone& tone) {
  std::vector<Ref<platform::AudioClip>> bank;
  for (int take = 0; take < 3; ++take) {
    FurnitureTone t = tone;
    // The first partial rises faster than the second (7 % against 5 % a take), so the takes differ
    // in timbre as well as pitch. Wood goes 190, 203.3, 216.6 Hz with overtones of 420, 441 and
    // 462 Hz.
    t.ring *= 1.0f + 0.07f * static_cast<float>(take);
    t.overtone *= 1.0f + 0.05f * static_cast<float>(take);
    char name[48];
    std::snprintf(name, sizeof name, "Furniture_%s_%d", material, take + 1);
    // The seed is the take number plus one, so the three takes also differ in their noise.
    bank.emplace_back(FurnitureSound(name, 0.5f, t, static_cast<std::uint32_t>(take + 1)));
  }
  return bank;
}

// What the Add functions share while the area is built. It lives on the stack of
// AddStreetFurniture, so objects that outlast the call take copies or references of its members,
// never a pointer to the kit. The root and both burst templates are dereferenced without a check
// and must be set before the first Add call.
struct FurnitureKit {
  DemoContent* content = nullptr;
  bool night = false;
  platform::Material* wood = nullptr;
  platform::Material* metal = nullptr;
  platform::Material* plastic = nullptr;
  platform::Material* red = nullptr;
  platform::Material* paper = nullptr;
  platform::Material* leaves = nullptr;
  platform::Material* lampHead = nullptr;
  std::vector<Ref<platform::AudioClip>> woodBank, metalBank, plasticBank, water;
  GameObject* paperBurst = nullptr;  // inactive effect templates
  GameObject* leafBurst = nullptr;
  platform::Mesh* scrap = nullptr;   // one scattered piece of a litter pile
  GameObject* root = nullptr;
};

// Makes a new box mesh and hands it to the runtime to own, so callers keep a plain pointer and
// must not delete it. Each call makes another mesh, even for a size used before.
platform::Mesh* FurnitureMesh(Vector3 size) {
  return static_cast<platform::Mesh*>(
      platform::Runtime::Current().OwnRunTimeObject(platform::ProceduralMesh::Box(size)));
}

// A visible part of a prop, its mesh sized as the part.
void FurniturePart(GameObject& prop, platform::Mesh* mesh, platform::Material* material, Vector3 local) {
  GameObject* part = GameObject::Create("Part", &prop.transform());
  part->transform().SetLocalPosition(local);
  part->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
  part->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(material);
}

// A breakable prop at `at` turned by `yaw`, its sensor box over `size`.
LindmoorBreakableProp* FurnitureProp(const FurnitureKit& kit, const char* name, Vector3 at, float yaw, Vector3 size,
                                     float mass) {
  GameObject* prop = GameObject::Create(name, &kit.root->transform());
  prop->transform().SetPositionAndRotation(at, platform::Quaternion::Euler(0.0f, yaw, 0.0f));
  auto* sensor = prop->AddComponent<platform::BoxCollider>();
  // Raised by half its height so that the box stands on the object's origin: a bench 0.9 m high
  // gets its centre at 0.45 and spans 0 to 0.9. Callers therefore pass the point on the ground as
  // `at`.
  sensor->SetCenter({0.0f, size.y * 0.5f, 0.0f});
  sensor->SetSize(size);
  prop->AddComponent<platform::Rigidbody>()->SetMass(mass);
  return prop->AddComponent<LindmoorBreakableProp>();
}

// A prop's part that breaks off as a fragment.
void FurniturePiece(LindmoorBreakableProp& prop, Vector3 size, platform::Material* material, Vector3 local) {
  platform::Mesh* mesh = FurnitureMesh(size);
  FurniturePart(prop.gameObject(), mesh, material, local);
  // The record uses the same mesh, material and offset as the visible part, so a fragment matches
  // what was seen in its place. Props built with FurniturePart alone, the lamp and the hydrant,
  // leave this list empty.
  prop.pieces.push_back({Ref<platform::Mesh>(mesh), Ref<platform::Material>(material), local});
}

// Adds the effects component itself, so call it once for a prop. AddHydrant doesn't use it because
// it needs the same component for its water as well.
void FurnitureSounds(LindmoorBreakableProp& prop, const std::vector<Ref<platform::AudioClip>>& bank) {
  prop.gameObject().AddComponent<LindmoorPropEffects>()->impactClips = bank;
}

// Six pieces: three seat planks, a backrest and two legs. The planks are 0.12 m deep and 0.14 m
// apart, which leaves gaps of 2 cm. The backrest is at negative z, so at yaw 0 a sitter looks
// along +z.
void AddBench(const FurnitureKit& kit, Vector3 at, float yaw) {
  LindmoorBreakableProp* bench = FurnitureProp(kit, "Bench", at, yaw, {1.9f, 0.9f, 0.55f}, 35.0f);
  for (const float z : {-0.14f, 0.0f, 0.14f}) FurniturePiece(*bench, {1.8f, 0.05f, 0.12f}, kit.wood, {0.0f, 0.45f, z});
  FurniturePiece(*bench, {1.8f, 0.3f, 0.05f}, kit.wood, {0.0f, 0.75f, -0.22f});
  for (const float x : {-0.8f, 0.8f}) FurniturePiece(*bench, {0.06f, 0.43f, 0.4f}, kit.metal, {x, 0.215f, 0.0f});
  FurnitureSounds(*bench, kit.woodBank);
}

// The post is two pieces of 1.1 m stacked end to end, so it can come apart in the middle. The
// plate spans 1.9 to 2.5 m, which gives the sensor box its height.
void AddSign(const FurnitureKit& kit, Vector3 at, float yaw) {
  LindmoorBreakableProp* sign = FurnitureProp(kit, "Sign", at, yaw, {0.6f, 2.5f, 0.3f}, 12.0f);
  FurniturePiece(*sign, {0.08f, 1.1f, 0.08f}, kit.metal, {0.0f, 0.55f, 0.0f});
  FurniturePiece(*sign, {0.08f, 1.1f, 0.08f}, kit.metal, {0.0f, 1.65f, 0.0f});
  FurniturePiece(*sign, {0.6f, 0.6f, 0.03f}, kit.plastic, {0.0f, 2.2f, 0.05f});
  FurnitureSounds(*sign, kit.plasticBank);
}

// Post and head are plain parts, not pieces, so there is nothing to split off. The post reaches
// 4.0 m and the head 4.2 m, the height of the sensor box.
void AddLamp(const FurnitureKit& kit, Vector3 at) {
  LindmoorBreakableProp* lamp = FurnitureProp(kit, "Street lamp", at, 0.0f, {0.3f, 4.2f, 0.3f}, 60.0f);
  FurniturePart(lamp->gameObject(), FurnitureMesh({0.14f, 4.0f, 0.14f}), kit.metal, {0.0f, 2.0f, 0.0f});
  FurniturePart(lamp->gameObject(), FurnitureMesh({0.45f, 0.2f, 0.45f}), kit.lampHead, {0.0f, 4.1f, 0.0f});
  // The light is a child of the lamp, so it moves and tilts with the post when that is knocked
  // over.
  GameObject* bulb = GameObject::Create("Lamp light", &lamp->transform());
  bulb->transform().SetLocalPosition({0.0f, 3.9f, 0.0f});
  auto* light = bulb->AddComponent<platform::Light>();
  light->SetType(platform::LightType::Point);
  light->SetColor(Color(1.0f, 0.82f, 0.55f));
  light->SetRange(9.0f);
  // The lamps burn by day too, only much weaker.
  light->SetIntensity(kit.night ? 2.2f : 0.5f);
  FurnitureSounds(*lamp, kit.metalBank);
}

void AddHydrant(const FurnitureKit& kit, Vector3 at) {
  LindmoorBreakableProp* hydrant = FurnitureProp(kit, "Hydrant", at, 0.0f, {0.4f, 0.8f, 0.4f}, 45.0f);
  FurniturePart(hydrant->gameObject(), FurnitureMesh({0.3f, 0.65f, 0.3f}), kit.red, {0.0f, 0.325f, 0.0f});
  FurniturePart(hydrant->gameObject(), FurnitureMesh({0.5f, 0.1f, 0.12f}), kit.red, {0.0f, 0.45f, 0.0f});
  auto* effects = hydrant->gameObject().AddComponent<LindmoorPropEffects>();
  effects->impactClips = kit.metalBank;
  effects->waterLoops = kit.water;
  effects->waterMaterial = Ref<platform::Material>(QuorvaneGames::VEXA_ParticleMaterials::Smoke());
  // The water's origin, 5 cm above the foot of the hydrant and in the prop's own space.
  effects->pipeLocalPosition = {0.0f, 0.05f, 0.0f};
}

// An inactive burst template: `count` billboards thrown out of a small ball.
GameObject* FurnitureBurstTemplate(const char* name, platform::Material* material, Color color, float gravity) {
  GameObject* effect = GameObject::Create(name);
  // Switched off before the particle system is added, so the template itself never plays in the
  // scene.
  effect->SetActive(false);
  auto* system = effect->AddComponent<platform::ParticleSystem>();
  system->main.playOnAwake = false;
  system->main.loop = false;
  system->main.maxParticles = 32;
  // In world space the thrown pieces keep their own path instead of following a bin that is still
  // tumbling.
  system->main.simulationSpace = platform::ParticleSystemSimulationSpace::World;
  system->main.startLifetime = platform::MinMaxCurve(2.0f, 3.5f);
  system->main.startSpeed = platform::MinMaxCurve(1.5f, 3.5f);
  system->main.startSize = platform::MinMaxCurve(0.08f, 0.16f);
  system->main.startColor = color;
  system->main.gravityModifier = gravity;
  // With no rate, no loop and no play on awake, the system emits nothing of its own accord;
  // particles appear only when other code asks for them.
  system->emission.rateOverTime = 0.0f;
  system->shape.shapeType = platform::ParticleSystemShapeType::Sphere;
  system->shape.radius = 0.3f;
  effect->AddComponent<platform::ParticleSystemRenderer>()->SetSharedMaterial(material);
  return effect;
}

void AddBin(const FurnitureKit& kit, Vector3 at) {
  GameObject* bin = GameObject::Create("Bin", &kit.root->transform());
  // Unlike the breakable props, a bin has its origin at its centre: it is lifted by half of its
  // 0.9 m height, and the mesh and collider need no offset.
  bin->transform().SetPosition(at + Vector3(0.0f, 0.45f, 0.0f));
  FurniturePart(*bin, FurnitureMesh({0.5f, 0.9f, 0.5f}), kit.plastic, Vector3::zero());
  bin->AddComponent<platform::BoxCollider>()->SetSize({0.5f, 0.9f, 0.5f});
  bin->AddComponent<platform::Rigidbody>()->SetMass(15.0f);
  bin->AddComponent<QuorvaneGames::VEXA_Prop>()->destroyAfterCollision = 0.0f;
  auto* litter = bin->AddComponent<LindmoorImpactLitter>();
  litter->effectPrefab = Ref<platform::ParticleSystem>(kit.paperBurst->GetComponent<platform::ParticleSystem>());
  // Measured from the bin's centre, so 0.5 is 0.95 m above the ground, 5 cm over the rim.
  litter->localEmissionPoint = {0.0f, 0.5f, 0.0f};
}

// The tree gets no rigidbody, so it stays put when hit. Only the trunk is solid; the canopy, from
// 2.8 to 4.8 m, has no collider.
void AddTree(const FurnitureKit& kit, Vector3 at) {
  GameObject* tree = GameObject::Create("Tree", &kit.root->transform());
  tree->transform().SetPosition(at);
  FurniturePart(*tree, FurnitureMesh({0.35f, 3.0f, 0.35f}), kit.wood, {0.0f, 1.5f, 0.0f});
  FurniturePart(*tree, FurnitureMesh({2.4f, 2.0f, 2.4f}), kit.leaves, {0.0f, 3.8f, 0.0f});
  auto* trunk = tree->AddComponent<platform::BoxCollider>();
  trunk->SetCenter({0.0f, 1.5f, 0.0f});
  trunk->SetSize({0.35f, 3.0f, 0.35f});
  // A car brushing the trunk shakes leaves out of the canopy.
  auto* brush = tree->AddComponent<platform::BoxCollider>();
  // This second box spans 0 to 2 m in height and reaches 0.425 m past the trunk on each side. As a
  // trigger it reports a car passing close by without stopping it.
  brush->SetCenter({0.0f, 1.0f, 0.0f});
  brush->SetSize({1.2f, 2.0f, 1.2f});
  brush->SetIsTrigger(true);
  auto* litter = tree->AddComponent<LindmoorImpactLitter>();
  litter->effectPrefab = Ref<platform::ParticleSystem>(kit.leafBurst->GetComponent<platform::ParticleSystem>());
  // Inside the canopy, so the leaves seem to come out of the foliage.
  litter->localEmissionPoint = {0.0f, 3.6f, 0.0f};
}

// A litter pile on the road that scatters `pieceCount` pieces of paper.
void AddLitterPile(const FurnitureKit& kit, Vector3 at, int pieceCount = 32) {
  GameObject* pile = GameObject::Create("Litter pile", &kit.root->transform());
  // The pile stays inactive while it is put together and is switched on at the end, when the
  // litter component already has its renderer, its particle system and its piece count.
  pile->SetActive(false);
  pile->transform().SetPosition(at);
  pile->AddComponent<platform::SphereCollider>()->SetRadius(1.0f);
  GameObject* heap = GameObject::Create("Settled litter", &pile->transform());
  heap->transform().SetLocalPosition({0.0f, 0.04f, 0.0f});
  heap->AddComponent<platform::MeshFilter>()->SetSharedMesh(FurnitureMesh({1.1f, 0.08f, 0.8f}));
  auto* settled = heap->AddComponent<platform::MeshRenderer>();
  settled->SetSharedMaterial(kit.paper);
  GameObject* pieces = GameObject::Create("Scattered litter", &pile->transform());
  auto* system = pieces->AddComponent<platform::ParticleSystem>();
  system->main.playOnAwake = false;
  system->main.loop = false;
  // Upper limit for pieceCount: a pile asked for more than 64 pieces could not show them all at
  // once.
  system->main.maxParticles = 64;
  system->main.simulationSpace = platform::ParticleSystemSimulationSpace::World;
  // Paper flutters: light gravity, gone about when it is back on the ground.
  system->main.startLifetime = platform::MinMaxCurve(2.5f, 4.0f);
  // The scrap mesh already has its real size of 14 by 10 cm, so the particles must not scale it.
  system->main.startSize = 1.0f;
  system->main.gravityModifier = 0.15f;
  // The system has no emission of its own; the pieces come from the litter component when the pile
  // scatters.
  system->emission.enabled = false;
  auto* renderer = pieces->AddComponent<platform::ParticleSystemRenderer>();
  renderer->renderMode = platform::ParticleSystemRenderMode::Mesh;
  renderer->SetMesh(kit.scrap);
  renderer->SetSharedMaterial(kit.paper);
  auto* litter = pile->AddComponent<LindmoorLooseLitter>();
  litter->settledPile = Ref<platform::Renderer>(settled);
  litter->scatterParticles = Ref<platform::ParticleSystem>(system);
  litter->pieceCount = pieceCount;
  pile->SetActive(true);
}

// Logs each break, spray, scatter and burst of the area once, so a run's
// log tells what the car knocked over.
class StreetFurnitureLog : public platform::Behaviour {
  PLATFORM_TYPE(StreetFurnitureLog, platform::Behaviour, "Demo.StreetFurnitureLog", 20)

 public:
  StreetFurnitureLog() = default;
  StreetFurnitureLog(const StreetFurnitureLog&) = default;
  std::vector<Ref<LindmoorBreakableProp>> props;
  std::vector<Ref<LindmoorLooseLitter>> piles;
  std::vector<Ref<LindmoorImpactLitter>> bursts;

 protected:
  // Polls the state of the objects instead of being called by them. Entry i of each mark list
  // belongs to entry i of its object list, so the object lists must not be reordered once logging
  // has begun.
  void FixedUpdate() override {
    // Sizes the marks on the first step after the lists are filled. A later change of size clears
    // all marks of that list, and whatever had already happened would be logged again.
    if (brokeLogged_.size() != props.size()) brokeLogged_.assign(props.size(), false);
    if (sprayLogged_.size() != props.size()) sprayLogged_.assign(props.size(), false);
    if (pileLogged_.size() != piles.size()) pileLogged_.assign(piles.size(), false);
    if (burstLogged_.size() != bursts.size()) burstLogged_.assign(bursts.size(), 0);
    for (std::size_t i = 0; i < props.size(); ++i) {
      const LindmoorBreakableProp* prop = props[i].get();
      // The reference may be empty, for instance once its object is gone; its slot is kept so that
      // the other indices still fit.
      if (prop == nullptr) continue;
      if (prop->IsBroken() && !brokeLogged_[i]) {
        brokeLogged_[i] = true;
        // The impact speed is in m/s and the log line in km/h, so 10 m/s is reported as 36.0. The
        // piles and bursts below already supply km/h.
        Say(prop->gameObject().name(), "broke", prop->ImpactSpeed() * 3.6f, prop->ReleasedPieceCount());
      }
      const auto* effects = prop->GetComponent<LindmoorPropEffects>();
      if (effects != nullptr && effects->LastSpray() != nullptr && !sprayLogged_[i]) {
        sprayLogged_[i] = true;
        platform::Debug::Log("Street furniture: '" + prop->gameObject().name() + "' sprays water.");
      }
    }
    for (std::size_t i = 0; i < piles.size(); ++i) {
      const LindmoorLooseLitter* pile = piles[i].get();
      if (pile == nullptr || !pile->HasScattered() || pileLogged_[i]) continue;
      pileLogged_[i] = true;
      Say(pile->gameObject().name(), "scattered", pile->TriggerSpeedKph(), pile->EmittedCount());
    }
    for (std::size_t i = 0; i < bursts.size(); ++i) {
      const LindmoorImpactLitter* litter = bursts[i].get();
      // Bins and trees can burst more than once, so a count is remembered here instead of a flag.
      // Each change gives one line; two bursts within the same step share it.
      if (litter == nullptr || litter->BurstCount() == burstLogged_[i]) continue;
      burstLogged_[i] = litter->BurstCount();
      Say(litter->gameObject().name(), "burst", litter->LastImpactSpeedKph(), burstLogged_[i]);
    }
  }

 private:
  // The number in brackets depends on the event: pieces released, pieces emitted, or bursts so
  // far. A full line reads: Street furniture: 'Bench' broke at 36.0 km/h (6).
  static void Say(const std::string& name, const char* what, float kph, int count) {
    char text[96];
    // The text begins with the quote that closes the name. Only this part goes through the fixed
    // buffer, so a long object name is never cut off.
    std::snprintf(text, sizeof text, "' %s at %.1f km/h (%d).", what, static_cast<double>(kph), count);
    platform::Debug::Log("Street furniture: '" + name + text);
  }
  std::vector<bool> brokeLogged_, sprayLogged_, pileLogged_;
  std::vector<int> burstLogged_;
};

}  // namespace

// Does nothing if the city has no area 5. Otherwise the area must have at least one arrival slot,
// because the z of the first one places the furniture in the lane.
void AddStreetFurniture(DemoContent& content, bool night, const CityAreaLooks& looks) {
  const QuorvaneGames::LindmoorCityArea* area = QuorvaneGames::LindmoorCity::Default().Area(5);
  if (area == nullptr) return;
  FurnitureKit kit;
  kit.content = &content;
  kit.night = night;
  kit.wood = content.Paint(Color(0.5f, 0.33f, 0.18f));
  kit.metal = looks.metal != nullptr ? looks.metal : content.Paint(Color(0.45f, 0.47f, 0.5f));
  kit.plastic = content.Paint(Color(0.15f, 0.45f, 0.25f));
  kit.red = content.Paint(Color(0.8f, 0.1f, 0.08f));
  kit.paper = content.Paint(Color(0.92f, 0.9f, 0.84f));
  kit.leaves = content.Paint(Color(0.2f, 0.5f, 0.15f));
  // Falls back to the metal chosen above, so kit.metal has to be set first.
  kit.lampHead = looks.lampHead != nullptr ? looks.lampHead : kit.metal;
  kit.woodBank = FurnitureBank("Wood", {190.0f, 420.0f, 28.0f, 0.5f, 30.0f, 0.7f});
  kit.metalBank = FurnitureBank("Metal", {520.0f, 1310.0f, 6.0f, 0.45f, 45.0f, 0.2f});
  kit.plasticBank = FurnitureBank("Plastic", {330.0f, 760.0f, 22.0f, 0.55f, 38.0f, 0.5f});
  // Rushing water: smoothed noise with no tone, steady so the loop joins.
  kit.water.emplace_back(FurnitureSound("Furniture_WaterLoop", 2.0f, {0.0f, 0.0f, 0.0f, 0.6f, 0.0f, 0.35f}, 7u));
  kit.paperBurst = FurnitureBurstTemplate("Paper burst", QuorvaneGames::VEXA_ParticleMaterials::Smoke(),
                                          Color(0.95f, 0.93f, 0.88f, 1.0f), 0.35f);
  kit.leafBurst = FurnitureBurstTemplate("Leaf burst", QuorvaneGames::VEXA_ParticleMaterials::Smoke(),
                                         Color(0.3f, 0.55f, 0.15f, 1.0f), 0.25f);
  kit.scrap = FurnitureMesh({0.14f, 0.01f, 0.1f});
  // Everything placed from here on becomes a child of this object, which is how the log finds it
  // at the end. The burst templates have no parent and stay outside.
  kit.root = GameObject::Create("Area 05 Street furniture");

  // In the lane a car started on the first slot drives along (z = -2): a
  // bench across the lane, then a litter pile just before a hydrant, so the
  // water and the scattered litter rise together in front of the camera.
  const float lane = area->arrivals.front().z;
  AddBench(kit, {486.0f, 0.0f, lane - 0.3f}, 0.0f);
  AddLitterPile(kit, {496.0f, 0.0f, lane});
  AddHydrant(kit, {500.0f, 0.0f, lane + 0.4f});
  // A second pile at the lane's edge, which the car's side brushes about
  // 0.35 s before the picture of a run held from the first slot: its paper
  // rises beside the car, where the chase view sees it, while the car
  // outruns the first pile's paper. It throws all the pieces its system holds.
  AddLitterPile(kit, {501.0f, 0.0f, lane - 1.5f}, 64);
  // Along both sidewalks, from the area's entrance to the end of its plot.
  const float walk = QuorvaneGames::LindmoorCity::kCarriageway * 0.5f + QuorvaneGames::LindmoorCity::kSidewalk * 0.5f;
  // Side is -1 or 1 and mirrors the row across the avenue. Adding side times a distance to z moves
  // an object away from the road (lamps, benches, trees), subtracting it moves it towards the curb
  // (signs, hydrants).
  for (int side = -1; side <= 1; side += 2) {
    const float z = static_cast<float>(side) * walk;
    // The bench faces +z at yaw 0, which on the negative side is towards the avenue; the other
    // side needs half a turn to face it as well.
    const float facing = side < 0 ? 0.0f : 180.0f;
    // Lamps at x = 530, 565 and 600 on each side. These values are exact in float, so the last one
    // is not lost to rounding.
    for (float x = 530.0f; x <= 600.0f; x += 35.0f) AddLamp(kit, {x, kFurnitureCurb, z + side * 0.6f});
    // The side term in x staggers the two rows: benches at 534 and 546, and likewise hydrants at
    // 575 and 565, so they don't stand directly opposite each other.
    AddBench(kit, {540.0f + side * 6.0f, kFurnitureCurb, z + side * 0.3f}, facing);
    AddSign(kit, {555.0f, kFurnitureCurb, z - side * 0.6f}, facing);
    AddHydrant(kit, {570.0f - side * 5.0f, kFurnitureCurb, z - side * 0.5f});
    AddBin(kit, {548.0f, kFurnitureCurb, z});
    AddBin(kit, {585.0f, kFurnitureCurb, z});
    AddTree(kit, {562.0f + side * 4.0f, kFurnitureCurb, z + side * 0.8f});
    AddTree(kit, {595.0f, kFurnitureCurb, z + side * 0.8f});
    // Piles lie on the carriageway, 3 m either side of its centre line, hence the height 0 rather
    // than the curb's.
    AddLitterPile(kit, {577.0f, 0.0f, static_cast<float>(side) * 3.0f});
  }

  auto* log = GameObject::Create("Street furniture log", &kit.root->transform())->AddComponent<StreetFurnitureLog>();
  // The argument true includes inactive objects in the search. It finds 14 breakable props here: 3
  // benches, 2 signs, 6 lamps and 3 hydrants.
  for (auto* prop : kit.root->GetComponentsInChildren<LindmoorBreakableProp>(true)) log->props.emplace_back(prop);
  for (auto* pile : kit.root->GetComponentsInChildren<LindmoorLooseLitter>(true)) log->piles.emplace_back(pile);
  // Bins and trees are logged through this component, 8 in all, since neither is a breakable prop.
  for (auto* litter : kit.root->GetComponentsInChildren<LindmoorImpactLitter>(true)) log->bursts.emplace_back(litter);
}

}  // namespace demo_app
