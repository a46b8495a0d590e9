/*
 * Shows each wheel's meshes through private copies that sink and flatten under load. Start picks
 * the CPU or compute path and BuildWheelMeshes swaps the copies onto their holders; after that
 * LateUpdate moves each wheel's compression and WriteMeshes turns it into vertices. The cached
 * flag of a mesh ties these steps together: it is cleared when a write is put off or the rest
 * shape returns, so the next write cannot be skipped. ReleaseWheelMeshes undoes the swap, giving
 * the source mesh back before the copy is destroyed.
 */
#include "vexa/effects/VEXA_TireDeformation.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_VehicleView.h"
#include "vexa/effects/VEXA_TireDeformationMath.h"
#include "vexa/effects/VEXA_TireGpuMesh.h"
#include "vexa/effects/VEXA_TireMeshSetup.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/compute_shader.h"
#include "vexa/platform/render/lod_group.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Vector3;
using Math = VEXA_TireDeformationMath;

namespace {

bool FiniteVector(const Vector3& v) { return Math::Finite(v.x) && Math::Finite(v.y) && Math::Finite(v.z); }

// The wheel's radius as the tire sees it: the authored radius times the
// wheel object's vertical scale.
float WheelRadius(const VEXA_WheelCollider& wheel) {
  // The absolute value keeps a mirrored wheel's radius positive: radius 0.35 at vertical scale -2
  // gives 0.70.
  return wheel.WheelSettings().radius * std::fabs(wheel.transform().lossyScale().y);
}

// The holder still shows our copy.
bool ShowsCopy(const VEXA_TireDeformation::TireMesh& mesh) {
  // The holder may have been given another mesh since the swap; callers then leave that mesh in
  // place.
  const platform::MeshFilter* filter = mesh.filter.get();
  return filter != nullptr && mesh.clone && filter->sharedMesh() == mesh.clone.get();
}

// The compute binding is disposed while the mesh it was created for still exists. Callers first
// take the copy off its holder if it is shown there, so that the filter is not left pointing at a
// destroyed mesh.
void DestroyCopy(VEXA_TireDeformation::TireMesh& mesh) {
  if (mesh.gpu) mesh.gpu->Dispose();
  mesh.gpu.reset();
  if (platform::Mesh* clone = mesh.clone.get()) platform::DestroyImmediate(clone);
  mesh.clone = platform::Ref<platform::Mesh>();
}

// The rest normals, tangents and bounds of the source back on the copy.
void RestoreFromSource(VEXA_TireDeformation::TireMesh& mesh) {
  platform::Mesh* clone = mesh.clone.get();
  if (clone == nullptr) return;
  clone->WriteVertices(mesh.rest);
  // The CPU write recalculates normals and tangents from the deformed shape, so restoring
  // positions alone would leave the shading of a loaded tire. If the source is gone, only the
  // bounds can be rebuilt from the rest positions.
  if (const platform::Mesh* source = mesh.source.get()) {
    clone->WriteNormals(source->normals());
    clone->WriteTangents(source->tangents());
    clone->SetBounds(source->bounds());
  } else {
    clone->RecalculateBounds();
  }
}

}  // namespace

VEXA_TireDeformation::~VEXA_TireDeformation() = default;

void VEXA_TireDeformation::Awake() {
  // A plain component: it looks for its vehicle at start and reports its own
  // message there, so the module's vehicle check does not run.
}

void VEXA_TireDeformation::Start() {
  if (GetComponentInParent<VEXA_CarController>(true) == nullptr) {
    platform::Debug::LogError("Tire deformation needs a parent VEXA_CarController.", this);
    SetEnabled(false);
    return;
  }
  gpuActive.get() = useGpu && platform::SystemInfo::supportsComputeShaders();
  if (gpuActive.get()) {
    // On the compute path a missing shader disables the component; it does not fall back to the
    // CPU path.
    if (deformationShader == nullptr) {
      platform::Debug::LogError("Tire GPU deformation needs an assigned compute shader.", this);
      SetEnabled(false);
      return;
    }
    gpuCommands.get() = std::make_shared<platform::CommandBuffer>();
    gpuCommands.get()->name = "VEXA Tire GPU";
  }
  BuildWheelMeshes();
}

// Releasing first empties the wheel list, so an OnDisable that follows finds nothing to reset.
void VEXA_TireDeformation::Fail(const std::string& message) {
  platform::Debug::LogError(message, this);
  ReleaseWheelMeshes();
  SetEnabled(false);
}

void VEXA_TireDeformation::BuildWheelMeshes() {
  // Cleared before any work so that a build that fails is not repeated on the next late pass. The
  // method only appends to the wheel list, so it expects that list to be empty, as it is at start
  // and after RefreshWheelModels.
  rebuildPending.get() = false;
  VEXA_CarController* vehicle = GetComponentInParent<VEXA_CarController>(true);
  if (vehicle == nullptr) return;
  const bool gpu = gpuActive.get();

  // Renderers of level 0 of every level-of-detail group, and of all levels.
  std::unordered_set<const platform::Renderer*> levelZero;
  std::unordered_set<const platform::Renderer*> allLevels;
  std::vector<platform::LODGroup*> groups;
  vehicle->GetComponentsInChildren(groups, true);
  for (const platform::LODGroup* group : groups) {
    const std::vector<platform::LOD>& lods = group->GetLODs();
    for (std::size_t level = 0; level < lods.size(); ++level)
      for (const platform::Ref<platform::Renderer>& r : lods[level].renderers) {
        if (!r) continue;
        if (level == 0) levelZero.insert(r.get());
        allLevels.insert(r.get());
      }
  }

  std::vector<VEXA_WheelCollider*> colliders;
  vehicle->GetComponentsInChildren(colliders, true);
  for (VEXA_WheelCollider* wheel : colliders) {
    platform::Transform* model = wheel->wheelModel.get();
    if (model == nullptr || !wheel->alignWheels) continue;
    std::vector<platform::MeshFilter*> found;
    model->gameObject().GetComponentsInChildren(found, false);
    std::vector<platform::MeshFilter*> kept;
    for (platform::MeshFilter* filter : found) {
      const auto* renderer = filter->GetComponent<platform::Renderer>();
      if (renderer == nullptr || !filter->gameObject().activeInHierarchy()) continue;
      // Level 0 membership wins over the other tests: a renderer listed at levels 0 and 1 is kept,
      // one listed only at level 1 is dropped, and one in no group is kept unless its name carries
      // one of the prefixes.
      if (!levelZero.contains(renderer)) {
        const std::string& name = filter->gameObject().name();
        if (allLevels.contains(renderer) || name.starts_with("__VEXA_LOD") || name.starts_with("LOD1") ||
            name.starts_with("LOD2"))
          continue;
      }
      kept.push_back(filter);
    }
    VEXA_TireMeshSetup::WheelProfile profile;
    std::string error;
    if (!VEXA_TireMeshSetup::Build(model, kept, WheelRadius(*wheel), profile, error)) {
      // One wheel that cannot be set up ends deformation for the whole vehicle, including the
      // wheels already built.
      Fail(error);
      return;
    }
    WheelVisual visual;
    visual.wheel = platform::Ref<VEXA_WheelCollider>(wheel);
    visual.beadRatio = profile.beadRatio;
    visual.tireCount = profile.tireCount;
    for (VEXA_TireMeshSetup::MeshProfile& meshProfile : profile.meshes) {
      platform::MeshFilter* filter = meshProfile.filter.get();
      platform::Mesh* source = filter != nullptr ? filter->sharedMesh() : nullptr;
      if (source == nullptr) continue;
      auto copy = std::make_unique<platform::Mesh>(*source);
      copy->SetName(source->name() + " (Tire Deformation)");
      if (!gpu) copy->MarkDynamic();
      // The runtime takes ownership here, and the mesh entry keeps only a reference, which is why
      // DestroyCopy has to destroy the copy explicitly.
      auto* clone = static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(std::move(copy)));
      TireMesh mesh;
      mesh.filter = meshProfile.filter;
      mesh.source = platform::Ref<platform::Mesh>(source);
      mesh.clone = platform::Ref<platform::Mesh>(clone);
      mesh.rest = std::move(meshProfile.rest);
      mesh.weights = std::move(meshProfile.weights);
      mesh.centers = std::move(meshProfile.centers);
      mesh.deform = meshProfile.deform;
      if (!gpu) {
        // Sized once to match the rest positions; the write loop indexes this buffer without
        // resizing it.
        mesh.vertices.resize(mesh.rest.size());
      } else {
        std::string gpuError;
        mesh.gpu = VEXA_TireGpuMesh::Create(*clone, *source, *deformationShader, mesh.deform, mesh.weights,
                                            mesh.centers, gpuError);
        if (!mesh.gpu) {
          DestroyCopy(mesh);
          // This visual is not in the wheel list yet, so the release inside Fail would not reach
          // its meshes. They are put back and destroyed here before Fail handles the finished
          // wheels.
          for (TireMesh& made : visual.meshes) {
            if (ShowsCopy(made)) made.filter->SetSharedMesh(made.source.get());
            DestroyCopy(made);
          }
          Fail(gpuError);
          return;
        }
      }
      // The swap comes after everything that can fail for this mesh, so on an error the current
      // holder still shows its source.
      filter->SetSharedMesh(clone);
      visual.meshes.push_back(std::move(mesh));
    }
    wheels->push_back(std::move(visual));
  }
  if (wheels->empty())
    platform::Debug::LogWarning(
        "Tire deformation found no wheel models. Assign wheel models and readable LOD0 tire meshes.", this);
}

void VEXA_TireDeformation::ReleaseWheelMeshes() {
  // Recorded commands may still refer to bindings that are about to be disposed, so the buffer is
  // emptied first.
  if (gpuCommands.get()) gpuCommands.get()->Clear();
  for (WheelVisual& visual : *wheels)
    for (TireMesh& mesh : visual.meshes) {
      if (ShowsCopy(mesh)) mesh.filter->SetSharedMesh(mesh.source.get());
      DestroyCopy(mesh);
    }
  wheels->clear();
}

void VEXA_TireDeformation::RefreshWheelModels() {
  ReleaseWheelMeshes();
  // Until the late pass rebuilds, the wheel list stays empty and the loops over it do nothing.
  rebuildPending.get() = true;
}

void VEXA_TireDeformation::PrepareDetachedWheel(platform::GameObject* detachedWheel) {
  if (detachedWheel == nullptr) return;
  std::vector<platform::MeshFilter*> filters;
  detachedWheel->GetComponentsInChildren(filters, true);
  for (platform::MeshFilter* filter : filters) {
    const platform::Mesh* shown = filter->sharedMesh();
    if (shown == nullptr) continue;
    // The match is by mesh, not by filter, so a duplicated wheel whose new holders still point at
    // one of the copies is caught too. The copy itself stays in the list; a holder that no longer
    // shows it fails ShowsCopy and is skipped by later writes.
    for (const WheelVisual& visual : *wheels)
      for (const TireMesh& mesh : visual.meshes)
        if (mesh.clone.get() == shown) filter->SetSharedMesh(mesh.source.get());
  }
}

void VEXA_TireDeformation::LogMeasurements() {
  for (const WheelVisual& visual : *wheels) {
    const VEXA_WheelCollider* wheel = visual.wheel.get();
    if (wheel == nullptr) continue;
    // Compression is stored in metres and printed in millimetres: 0.0125 appears as 12.50 mm.
    platform::Debug::Log(fmt::format("Tire prototype | {} | {:.2f} bar | {:.0f} N | {:.2f} mm",
                                     wheel->gameObject().name(), pressureBar, wheel->published.normalLoad,
                                     visual.compression * 1000.0f),
                         this);
  }
}

void VEXA_TireDeformation::ResetVisual(WheelVisual& visual) {
  // An exact comparison works because the reset stores 0 itself. A wheel that stays in the air is
  // therefore restored once, not every frame.
  if (visual.compression == 0.0f) return;
  visual.compression = 0.0f;
  for (TireMesh& mesh : visual.meshes) {
    if (!mesh.clone) continue;
    if (mesh.gpu)
      mesh.gpu->Restore();
    else
      RestoreFromSource(mesh);
    // The stored inputs no longer describe what the copy holds. Left valid, they could make a
    // landing with the same contact skip its write.
    mesh.cached = false;
  }
}

void VEXA_TireDeformation::OnDisable() {
  VEXA_Component::OnDisable();
  // The copies stay on their holders in the rest shape, so enabling the component again needs no
  // rebuild.
  for (WheelVisual& visual : *wheels) ResetVisual(visual);
}

void VEXA_TireDeformation::OnDestroy() {
  ReleaseWheelMeshes();
  gpuCommands.get().reset();
}

// The wheel's ground contact as the deformation reads it: false for a wheel
// that is not live, not posed, deflated, off the ground or with a contact
// that is not finite; the visual then goes back to rest.
bool VEXA_TireDeformation::Contact(const WheelVisual& visual, platform::WheelHit& hit) {
  VEXA_WheelCollider* wheel = visual.wheel.get();
  if (wheel == nullptr || wheel->wheelModel.get() == nullptr) return false;
  if (!wheel->IsLive() || !wheel->alignWheels || wheel->deflated || !wheel->GetGroundHit(hit)) return false;
  // The length test rejects normals shorter than about 0.71, a zero vector among them, so
  // WriteMeshes can normalize the result.
  return FiniteVector(hit.normal) && FiniteVector(hit.point) && hit.normal.sqrMagnitude() >= 0.5f;
}

void VEXA_TireDeformation::LateUpdate() {
  if (rebuildPending.get()) {
    BuildWheelMeshes();
    // A failed build has disabled the component, which leaves nothing to update.
    if (!enabled()) return;
  }
  // The exponential makes the smoothing independent of the frame rate: at response 15 a step of
  // 0.02 s closes about 26% of the gap, and two steps of 0.01 s end at the same value for a
  // constant target. A zero time step changes nothing.
  const float blend = static_cast<float>(
      1.0 - std::exp(-static_cast<double>(std::max(1.0f, response)) * static_cast<double>(platform::Time::deltaTime())));

  // The compression follows the load every frame, seen or not.
  for (WheelVisual& visual : *wheels) {
    VEXA_WheelCollider* wheel = visual.wheel.get();
    if (wheel == nullptr || wheel->wheelModel.get() == nullptr) continue;
    platform::WheelHit hit;
    if (!Contact(visual, hit)) {
      ResetVisual(visual);
      continue;
    }
    const float radius = WheelRadius(*wheel);
    // Twin tires share the wheel's load. With the default settings, 10000 N on two tires is 5000 N
    // each, or 0.025 m, below the cap of 0.042 m for a 0.35 m radius. The lower bound of 1
    // prevents a division by zero.
    const float load = wheel->published.normalLoad / static_cast<float>(std::max(1, visual.tireCount));
    const float target =
        Math::Compression(load, pressureBar, nominalPressureBar, tireStiffness, radius * maximumCompression);
    visual.compression += blend * (target - visual.compression);
  }
  // The copies are rewritten only for a frame that shows the vehicle: unseen
  // copies wait, and the first frame they are drawn again writes them.
  if (VEXA_VehicleView::Skips(GetComponentInParent<VEXA_CarController>(true), *this, 0, &CatchUpMeshes)) {
    // Forces a full write the next time, whatever the stored inputs say.
    for (WheelVisual& visual : *wheels)
      for (TireMesh& mesh : visual.meshes) mesh.cached = false;
    return;
  }
  WriteMeshes();
}

void VEXA_TireDeformation::CatchUpMeshes(platform::Component& owner, int /*part*/) {
  // LateUpdate registers this callback with itself as the owner, so the cast holds. The component
  // may have been disabled since then, hence the second check.
  auto& deformation = static_cast<VEXA_TireDeformation&>(owner);
  if (deformation.isActiveAndEnabled()) deformation.WriteMeshes();
}

void VEXA_TireDeformation::WriteMeshes() {
  platform::CommandBuffer* commands = gpuActive.get() ? gpuCommands.get().get() : nullptr;
  // Drops the previous write's commands, which would otherwise run again. The pointer is null only
  // on the CPU path, where no mesh has a compute binding, so the dereference at Enqueue is valid.
  if (commands != nullptr) commands->Clear();
  for (WheelVisual& visual : *wheels) {
    platform::WheelHit hit;
    // The contact is read again because a catch-up can run after LateUpdate has returned. Passing
    // Contact also guarantees that the wheel and its model, dereferenced below, exist.
    if (visual.meshes.empty() || !Contact(visual, hit)) continue;
    VEXA_WheelCollider* wheel = visual.wheel.get();
    platform::Transform* model = wheel->wheelModel.get();
    const Vector3 p = hit.point;
    const Vector3 n = hit.normal.normalized();
    const float radius = WheelRadius(*wheel);
    const Vector3 center0 = model->position();
    Vector3 axle = model->right();
    // A degenerate axle becomes zero, which cancels the sideways bulge in Deform and leaves only
    // sinking and flattening.
    axle = axle.magnitude() > 1e-5f ? axle.normalized() : Vector3::zero();
    const float band = Math::ContactBand(radius, visual.compression);
    // The whole mesh, rim included, sinks against the normal by the compression; Deform then lifts
    // rubber that ends up below the ground back onto it.
    const Vector3 offset = -n * visual.compression;
    const Vector3 center = center0 + offset;

    for (TireMesh& mesh : visual.meshes) {
      // This also guarantees that the filter and the copy used below are not null.
      if (!ShowsCopy(mesh)) continue;
      // Nothing draws the holder's layer this frame: the rewrite waits, and
      // the first frame a camera shows it again writes the current shape.
      if (!platform::Camera::AnyDraws(mesh.filter->gameObject().layer())) {
        mesh.cached = false;
        continue;
      }
      const platform::Transform& holder = mesh.filter->transform();
      const platform::Matrix4x4 W = holder.localToWorldMatrix();
      const platform::Matrix4x4 L = holder.worldToLocalMatrix();
      // The transposed matrix moves the plane test into holder space, so a rest vertex's height
      // after sinking is one dot product plus the plane term. The vector is deliberately not
      // normalized, since its length carries the holder's scale: at scale 2 with an upward normal
      // it is (0, 2, 0), and a vertex at y -0.1 with plane 0.3 lies 0.1 above the ground.
      const Vector3 localNormal = W.transpose().MultiplyVector(n);
      const Vector3 localOffset = L.MultiplyVector(offset);
      const float plane = Vector3::Dot(n, W.MultiplyPoint3x4(Vector3::zero()) + offset - p);
      // A parked wheel passes these tests and costs no write, while a rolling one turns the local
      // normal and fails them. Compression needs no test of its own because it is the length of
      // the world offset behind the local one.
      if (mesh.cached && (mesh.lastNormal - localNormal).sqrMagnitude() < 1e-10f &&
          (mesh.lastOffset - localOffset).sqrMagnitude() < 1e-10f && std::fabs(mesh.lastPlane - plane) < 1e-5f &&
          mesh.lastRadius == radius && mesh.lastBulge == sidewallBulge)
        continue;
      if (mesh.gpu) {
        mesh.gpu->Enqueue(*commands, W, L, n, axle, p, center, offset, radius, visual.compression, sidewallBulge,
                          visual.beadRatio);
      } else {
        const std::size_t count = mesh.rest.size();
        for (std::size_t i = 0; i < count; ++i) {
          const Vector3& r = mesh.rest[i];
          // Deform changes nothing at or above the band, where its ground weight is 0, so those
          // vertices take the cheap shift without a visible seam. Vertices that are not rubber
          // always take it and stay rigid.
          if (mesh.weights[i] > 0.0f && Vector3::Dot(localNormal, r) + plane < band)
            mesh.vertices[i] = L.MultiplyPoint3x4(Math::Deform(W.MultiplyPoint3x4(r) + offset, center, n, axle, p,
                                                               radius, visual.compression, sidewallBulge,
                                                               visual.beadRatio, mesh.centers[i]));
          else
            mesh.vertices[i] = r + localOffset;
        }
        platform::Mesh& clone = *mesh.clone;
        clone.WriteVertices(mesh.vertices);
        // A mesh without rubber is only shifted, so its normals and tangents still hold; its
        // bounds move and are recalculated either way.
        if (mesh.deform) {
          clone.RecalculateNormals();
          clone.RecalculateTangents();
        }
        clone.RecalculateBounds();
      }
      mesh.lastNormal = localNormal;
      mesh.lastOffset = localOffset;
      mesh.lastPlane = plane;
      mesh.lastRadius = radius;
      mesh.lastBulge = sidewallBulge;
      mesh.cached = true;
    }
  }
  // All wheels go out in one submission, and nothing is sent when every mesh was skipped.
  if (commands != nullptr && commands->commandCount() > 0) platform::Graphics::ExecuteCommandBuffer(*commands);
}

}  // namespace QuorvaneGames
