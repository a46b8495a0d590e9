/*
 * Turns collision impulses into a scaled damage amount, zone health loss and calls to the
 * skinned-dent, body-mesh, wheel, part and lamp damage steps. Set-up gathers the damageable
 * objects, then builds vertex and wheel arrays that are matched to them by index. An impact stores
 * its contact point and normal in members, runs the damage steps and raises flags. Update later
 * runs a requested repair, pushes the dented vertices and wheel poses, and polls a repair still
 * settling in the solver. New damage withdraws a requested repair and preempts a pending one.
 */
#include "vexa/damage/VEXA_Damage.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "vexa/core/detail/guarded_raise.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/damage/VEXA_Octree.h"
#include "vexa/damage/VEXA_SkinnedVertexDamage.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Vector3;

namespace {

constexpr float kImpulsePerDamage = 7500.0f;  // N·s per unit of scaled impulse
constexpr float kMaximumScaledImpulse = 10.0f;

// The zone a point in the vehicle root's frame (x right, z forward) falls in:
// front and rear own the diagonals.
VEXA_DamageZone ZoneOf(Vector3 local) {
  // Only the larger horizontal component counts: x 1, z 1 is Front, x -2, z 1 is Left, and the
  // origin itself falls to Front.
  if (std::fabs(local.z) >= std::fabs(local.x)) return local.z >= 0.0f ? VEXA_DamageZone::Front : VEXA_DamageZone::Rear;
  return local.x >= 0.0f ? VEXA_DamageZone::Right : VEXA_DamageZone::Left;
}

bool LayerIn(std::int32_t mask, int layer) {
  // A mask of -1 accepts every layer. Masking the layer with 31 keeps the shift within the word,
  // so layer 32 would test bit 0 instead of being undefined.
  return (static_cast<std::uint32_t>(mask) & (1u << (static_cast<unsigned>(layer) & 31u))) != 0;
}

}  // namespace

VEXA_Damage::VEXA_Damage() { cancellationTokenSource->emplace(); }
VEXA_Damage::VEXA_Damage(const VEXA_Damage&) = default;
// Defined here because the header only forward-declares the dent and octree classes, and the
// unique_ptr members need the complete types to delete them.
VEXA_Damage::~VEXA_Damage() = default;

// ---------------------------------------------------------------------------
// Set-up

void VEXA_Damage::Start() {
  VEXA_Component::Start();
  Initialize();
}

platform::Transform& VEXA_Damage::RootTransform() {
  VEXA_CarController* car = CarController();
  return car != nullptr ? car->transform() : transform();
}

void VEXA_Damage::Initialize() {
  // Set-up is meant to run once: a second pass would take the current, possibly dented vertices as
  // the undamaged ones.
  if (initialized) return;
  VEXA_CarController* car = CarController();
  if (automaticInstallation) {
    // The search starts at the vehicle root where there is one, so children beside this component
    // are found as well as those below it.
    platform::GameObject& from = car != nullptr ? car->gameObject() : gameObject();
    CollectBodyMeshes(from);
    skinnedMeshRenderers = CollectSkinnedMeshRenderers();
    std::vector<VEXA_DetachablePart*> foundParts;
    from.GetComponentsInChildren(foundParts, processInactiveGameobjects);
    parts.assign(foundParts.begin(), foundParts.end());
    std::vector<VEXA_Light*> foundLights;
    from.GetComponentsInChildren(foundLights, processInactiveGameobjects);
    lights.assign(foundLights.begin(), foundLights.end());
    wheels.clear();
    if (car != nullptr) wheels = car->AllWheelColliders();
  }
  // A vehicle whose stored-damage key was never filled in while editing gets
  // its root's name, so that such vehicles never share one key.
  if (saveName.empty() && car != nullptr) saveName = car->gameObject().name();
  // Must follow the collection above, since it drops unusable entries from `meshFilters` and sizes
  // the per-mesh arrays to what is left.
  CheckMeshData();
  CheckWheelData();
  if (skinnedMeshDeformation) {
    try {
      ConfigureSkinnedVertexDamage(skinnedMeshRenderers);
    } catch (const std::exception& e) {
      // The set-up stops here: without `initialized` every operation idles.
      platform::Debug::LogError(std::string("VEXA_Damage set-up failed: ") + e.what(), this);
      return;
    }
  }
  if (mechanicalDamage) EnsureChildModule<VEXA_DamageMechanics>("VEXA_DamageMechanics");
  if (softBodyDeformation) EnsureChildModule<VEXA_DeformationSolver>("VEXA_DeformationSolver");
  initialized = true;
  // Spawn protection counts from the end of set-up.
  _spawnTime = platform::Time::time();
}

void VEXA_Damage::CollectBodyMeshes(platform::GameObject& from) {
  std::vector<platform::Transform*> wheelModels;
  // Wheel models are gathered first so that meshes on them can be left out of the body list;
  // wheels have their own damage path.
  if (VEXA_CarController* car = CarController())
    for (const platform::Ref<VEXA_WheelCollider>& wheel : car->AllWheelColliders())
      if (wheel && wheel->wheelModel) wheelModels.push_back(wheel->wheelModel.get());
  std::vector<platform::MeshFilter*> found;
  from.GetComponentsInChildren(found, processInactiveGameobjects);
  meshFilters.clear();
  for (platform::MeshFilter* filter : found) {
    if (filter == nullptr || filter->GetComponent<platform::MeshRenderer>() == nullptr) continue;
    const bool onWheel = std::any_of(wheelModels.begin(), wheelModels.end(),
                                     [filter](platform::Transform* model) { return filter->transform().IsChildOf(*model); });
    if (onWheel) continue;
    // Tests the shared mesh, so that merely looking at a candidate does not ask for a per-vehicle
    // copy; CheckMeshData does that for the filters that are kept.
    const platform::Mesh* mesh = filter->sharedMesh();
    if (mesh == nullptr) continue;
    // The vertices of a non-readable mesh cannot be fetched, so it is left out with a warning
    // rather than failing the whole set-up.
    if (!mesh->isReadable()) {
      platform::Debug::LogWarning("Skipping non-readable mesh '" + filter->gameObject().name() +
                                      "' for damage deformation. Enable 'Read/Write' in the mesh Import Settings to "
                                      "include this mesh.",
                                  filter);
      continue;
    }
    const platform::Ref<platform::MeshFilter> ref(filter);
    if (std::find(meshFilters.begin(), meshFilters.end(), ref) == meshFilters.end()) meshFilters.push_back(ref);
  }
}

template <class T>
void VEXA_Damage::EnsureChildModule(const char* name) {
  VEXA_CarController* car = CarController();
  platform::GameObject& scope = car != nullptr ? car->gameObject() : gameObject();
  std::vector<T*> existing;
  // Inactive children count here whatever `processInactiveGameobjects` says, so a switched-off
  // module is found and not doubled.
  scope.GetComponentsInChildren(existing, true);
  if (!existing.empty()) return;
  platform::GameObject* child = platform::GameObject::Create(name, &transform());
  child->transform().SetLocalPositionAndRotation(Vector3::zero(), platform::Quaternion::identity());
  T* module = child->AddComponent<T>();
  // A module created here is bound to the vehicle at once; one that already existed is left as it
  // is.
  if (car != nullptr && module != nullptr) module->Initialize(car);
}

void VEXA_Damage::CheckMeshData() {
  // Dead entries go before `count` is taken, because every per-mesh array below shares its index
  // with `meshFilters`.
  std::erase_if(meshFilters, [](const platform::Ref<platform::MeshFilter>& filter) {
    return !filter || filter->sharedMesh() == nullptr;
  });
  // The octrees were built from the earlier vertices and indices, so they are dropped here and
  // built again at the next impact.
  octrees->clear();
  const std::size_t count = meshFilters.size();
  originalMeshData = MeshDataArray::Make(count);
  damagedMeshData = MeshDataArray::Make(count);
  authoredNormals.assign(count, {});
  for (std::size_t i = 0; i < count; ++i) {
    platform::Mesh* mesh = meshFilters[i]->mesh();
    if (mesh == nullptr) continue;
    mesh->MarkDynamic();
    const platform::Ref<platform::Mesh> ref(mesh);
    // A mesh is recorded once even when this function runs again, so OnDestroy does not destroy it
    // twice.
    if (std::find(instancedMeshes->begin(), instancedMeshes->end(), ref) == instancedMeshes->end())
      instancedMeshes->push_back(ref);
    originalMeshData[i].meshVerts = mesh->vertices();
    damagedMeshData[i].meshVerts = originalMeshData[i].meshVerts;
    const std::vector<Vector3>& normals = mesh->normals();
    // Normals are kept only when there is one per vertex; otherwise the entry stays empty, which
    // marks it as unusable.
    if (!normals.empty() && normals.size() == mesh->vertices().size()) authoredNormals[i] = normals;
  }
  meshDirty.assign(count, false);
  // The rebuilt arrays no longer match any earlier dirty flags, so the next push covers all meshes
  // unless a new impact allows skipping again.
  pushDirtyOnly = false;
  seamNormalGroups.clear();
  if (recalculateNormals && preserveAuthoredNormals && weldSeamNormals) BuildAllSeamNormalGroups();
}

void VEXA_Damage::CheckWheelData() {
  std::vector<platform::Ref<VEXA_WheelCollider>> all;
  if (VEXA_CarController* car = CarController()) all = car->AllWheelColliders();
  originalWheelData = WheelDataArray::Make(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    // An absent wheel keeps its default slot, so that array positions still equal wheel indices.
    if (!all[i]) continue;
    originalWheelData[i].wheelPosition = all[i]->transform().localPosition();
    originalWheelData[i].wheelRotation = all[i]->transform().localRotation();
  }
  // The damaged poses get an array of their own, so bending a wheel later leaves the original
  // poses untouched.
  damagedWheelData = WheelDataArray::Make(0);
  *damagedWheelData = *originalWheelData;
}

// ---------------------------------------------------------------------------
// Intake and zones

void VEXA_Damage::ResetSpawnProtection() { _spawnTime = platform::Time::time(); }

bool VEXA_Damage::IsSpawnProtected() const {
  // With a duration of 1 and a spawn at 10 s, a hit at 10.9 s is ignored and one at 11 s counts. A
  // duration of 0 turns protection off.
  return spawnProtectionDuration > 0.0f && platform::Time::time() - _spawnTime < spawnProtectionDuration;
}

void VEXA_Damage::OnCollision(const platform::Collision& collision) {
  // Spawn protection is tested only on this path; impacts handed directly to ApplyImpact are not
  // held back by it.
  if (!enabled() || IsSpawnProtected()) return;
  const platform::GameObject* other = collision.gameObject();
  if (other == nullptr || !LayerIn(damageFilter, other->layer())) return;
  if (collision.contactCount() < 1) return;
  const platform::ContactPoint first = collision.GetContact(0);
  // The contact list is reduced to its first point, but the impulse is that of the whole
  // collision. The filter is bypassed because the layer was checked just above.
  ApplyImpact(first.point, first.normal, collision.impulse().magnitude(), true, other->layer());
}

void VEXA_Damage::ApplyImpact(Vector3 worldPoint, Vector3 worldNormal, float rawImpulseMagnitude, bool bypassFilter,
                              int otherLayer) {
  if (!enabled()) return;
  if (!bypassFilter && !LayerIn(damageFilter, otherLayer)) return;
  // With the default minimum of 0.5, an impulse of 15000 gives 2, 3000 gives 0.4 and is dropped to
  // 0, and 90000 gives 12 and is capped at 10.
  float m = rawImpulseMagnitude / kImpulsePerDamage;
  if (m < minimumCollisionImpulse) m = 0.0f;
  m = std::min(m, kMaximumScaledImpulse);
  // Written as a negated comparison so that a NaN impulse is rejected too; `m <= 0` would let it
  // through into the vertices and zone health.
  if (!(m > 0.0f)) return;
  // The damage steps below receive only the scaled impulse and work at the current contact, so
  // these members must be set before any of them is called.
  contactPointWorld = worldPoint;
  contactNormalWorld = worldNormal;
  VEXA_CarController* car = CarController();

  bool zoneChanged = false;
  if (trackZoneHealth) {
    // Zone data of the wrong size is replaced by four undamaged zones, which keeps the index below
    // in range.
    if (zoneHealth.size() < 4) zoneHealth.assign(4, 100.0f);
    const VEXA_DamageZone zone = ZoneOf(RootTransform().InverseTransformPoint(worldPoint));
    float& health = zoneHealth[static_cast<std::size_t>(zone)];
    const float old = health;
    // With the default multiplier of 3, an impact of 2 takes a zone from 100 to 94, and the event
    // reports 0.94.
    health = platform::Mathf::Clamp(old - m * zoneDamageMultiplier, 0.0f, 100.0f);
    // A zone already at 0 stays there, so further hits on it raise no zone event.
    if (!platform::Mathf::Approximately(old, health)) {
      zoneChanged = true;
      const float health01 = health / 100.0f;
      detail::GuardedRaise(*this, [&] { VEXA_Events::Event_OnVEXAZoneDamaged(car, zone, health01); });
    }
  }

  bool work = false;
  if (meshDeformation) {
    if (car == nullptr || !car->replaySuppressLiveContacts) {
      // Dividing by the cap of 10 turns the impulse into a fraction: 2 gives 0.2 of the
      // multiplier, and the strongest impact gives all of it.
      const float amount = m * deformationMultiplier / 10.0f;
      for (const std::unique_ptr<VEXA_SkinnedVertexDamage>& dent : *skinnedVertexDamage)
        if (dent != nullptr && dent->Dent(worldPoint, worldNormal, amount, deformationRadius, maximumDamage,
                                          recalculateNormals))
          work = true;
    }
    if (!meshFilters.empty()) {
      DamageMesh(m);
      work = true;
    }
  }
  if (wheelDamage && car != nullptr && !car->AllWheelColliders().empty()) {
    DamageWheel(m);
    work = true;
  }
  if (partDamage && !parts.empty()) {
    DamagePart(m);
    work = true;
  }
  if (lightDamage && car != nullptr) {
    const VEXA_Lights* lamps = car->Lights().get();
    if (lamps != nullptr && !lamps->lights.empty()) {
      DamageLight(m);
      work = true;
    }
  }

  if (work) {
    // Only the first impact after a push sets these. If a push is already waiting for another
    // reason, `pushDirtyOnly` keeps its value, so a full push is not narrowed to the touched
    // meshes.
    if (!deformingNow) {
      pushDirtyOnly = true;
      dirtyMeshData = damagedMeshData.shared();
    }
    deformingNow = true;
    deformed = false;
    // The newest request wins: a repair asked for but not yet run is withdrawn by fresh damage.
    repairNow = false;
    MarkDamaged();
  } else if (zoneChanged) {
    repairNow = false;
    MarkDamaged();
  }
}

void VEXA_Damage::MarkDamaged() {
  repaired = false;
  ++damageStamp;
  // From here on a solver repair was still settling. It is ended as preempted and the solver is
  // told to restore its snapshot, so the damage does not land on a half-repaired shape.
  if (!repairPending) return;
  repairPending = false;
  lastRepairRoute = RepairRoute::Preempted;
  VEXA_CarController* car = CarController();
  if (VEXA_DeformationSolver* solver = car != nullptr ? car->DeformationSolver().get() : nullptr)
    solver->RestoreRepairSnapshot();
}

float VEXA_Damage::GetZoneHealth(VEXA_DamageZone zone) const {
  const int index = static_cast<int>(zone);
  // A zone cast from an integer may lie outside the four: it reads as undamaged.
  if (zoneHealth.size() < 4 || index < 0 || index > 3) return 1.0f;
  // Clamped on reading, since the stored values can be set from outside ApplyImpact.
  return platform::Mathf::Clamp01(zoneHealth[static_cast<std::size_t>(index)] / 100.0f);
}

float VEXA_Damage::GetOverallDamageRatio() const {
  if (zoneHealth.size() < 4) return 0.0f;
  float sum = 0.0f;
  // Each zone is clamped before summing so that one out-of-range value cannot offset another.
  // Zones of 94, 100, 100 and 100 sum to 394, a ratio of 0.015.
  for (std::size_t i = 0; i < 4; ++i) sum += platform::Mathf::Clamp(zoneHealth[i], 0.0f, 100.0f);
  return 1.0f - sum / 400.0f;
}

// ---------------------------------------------------------------------------
// Per-frame work

void VEXA_Damage::Update() {
  // Repair comes before the push, so deformation left waiting by the repair can still reach the
  // meshes in the same frame.
  if (repairNow && !repaired) CheckRepair();
  if (deformingNow && !deformed) CheckDamage();
  if (repairPending) PollSolverRepair();
}

void VEXA_Damage::CheckDamage() {
  VEXA_CarController* car = CarController();
  // Returning here leaves `deformingNow` set, so damage that arrives before set-up is done waits
  // for a later frame.
  if (car == nullptr || !initialized || !deformingNow || deformed) return;
  // The flags change before the event is raised: an impact applied by a handler sets them again
  // and gets its own push next frame.
  deformingNow = false;
  deformed = true;
  detail::GuardedRaise(*this, [&] { VEXA_Events::Event_OnVEXADamaged(car); });

  // Skipping untouched meshes is allowed only while the flags fit the mesh list and the damaged
  // array is still the one they were recorded for. After the array has been replaced, every mesh
  // is written.
  const bool dirtyOnly = pushDirtyOnly && meshDirty.size() == meshFilters.size() && damagedMeshData.Same(dirtyMeshData);
  pushDirtyOnly = false;
  if (!SolverOwnsMeshes()) {
    for (std::size_t i = 0; i < meshFilters.size(); ++i) {
      if (dirtyOnly && !meshDirty[i]) continue;
      if (i < meshDirty.size()) meshDirty[i] = false;
      platform::MeshFilter* filter = meshFilters[i].get();
      platform::Mesh* mesh = filter != nullptr ? filter->mesh() : nullptr;
      if (mesh == nullptr || i >= damagedMeshData.size()) continue;
      // Vertices are written first because the normals and bounds are then computed from the mesh.
      mesh->WriteVertices(damagedMeshData[i].meshVerts);
      if (recalculateNormals) RecalculateMeshNormals(*mesh, static_cast<int>(i));
      if (recalculateBounds) mesh->RecalculateBounds();
    }
  }
  // Wheel poses are applied even while the solver owns the body meshes, as that ownership covers
  // only the mesh writes above.
  const auto& all = car->AllWheelColliders();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i]) ApplyWheelPose(static_cast<int>(i));
}

// ---------------------------------------------------------------------------
// Enable, disable and destruction

void VEXA_Damage::Reload() {
  repairNow = false;
  deformingNow = false;
  pushDirtyOnly = false;
  repairPending = false;
  VEXA_CarController* car = CarController();
  // With the pending work dropped, a solver that has built its islands is put to sleep in its
  // current shape.
  if (VEXA_DeformationSolver* solver = car != nullptr ? car->DeformationSolver().get() : nullptr)
    if (solver->IslandsBuilt()) solver->BakeAndSleepAll();
  // Cancelled before it is released, because the searches still running are stopped through this
  // source.
  if (cancellationTokenSource->has_value()) (*cancellationTokenSource)->Cancel();
  cancellationTokenSource->reset();
  contactPointWorld = Vector3::zero();
  contactNormalWorld = Vector3::zero();
}

void VEXA_Damage::OnValidate() {
  if (!saveName.empty()) return;
  if (const VEXA_CarController* car = GetComponentInParent<VEXA_CarController>(true))
    saveName = car->gameObject().name();
}

void VEXA_Damage::OnDestroy() {
  for (std::unique_ptr<VEXA_SkinnedVertexDamage>& dent : *skinnedVertexDamage)
    if (dent != nullptr) dent->Dispose();
  // The dents are disposed before their owners are cleared, while the objects can still be
  // reached.
  skinnedVertexDamage->clear();
  if (cancellationTokenSource->has_value()) (*cancellationTokenSource)->Cancel();
  for (const platform::Ref<platform::Mesh>& mesh : *instancedMeshes)
    if (mesh) platform::Destroy(mesh.get());
  instancedMeshes->clear();
  // A broken part has come off the vehicle, so its object is destroyed explicitly here; parts
  // still attached are left alone.
  for (const platform::Ref<VEXA_DetachablePart>& part : parts)
    if (part && part->broken) platform::Destroy(&part->gameObject());
  VEXA_Component::OnDestroy();
}

// ---------------------------------------------------------------------------
// Solver ownership

bool VEXA_Damage::SolverOwnsMeshes() {
  VEXA_CarController* car = CarController();
  const VEXA_DeformationSolver* solver = car != nullptr ? car->DeformationSolver().get() : nullptr;
  // A disabled solver does not count as the owner, so the direct vertex push takes over again.
  return solver != nullptr && solver->isActiveAndEnabled() && solver->OwnsMeshes();
}

void VEXA_Damage::AbandonPendingRepair() {
  if (!repairPending) return;
  repairPending = false;
  VEXA_CarController* car = CarController();
  // Unlike MarkDamaged, which has the solver restore its snapshot, this keeps the shape reached so
  // far, since loaded damage is about to replace it.
  if (VEXA_DeformationSolver* solver = car != nullptr ? car->DeformationSolver().get() : nullptr)
    solver->BakeAndSleepAll();
}

}  // namespace QuorvaneGames
