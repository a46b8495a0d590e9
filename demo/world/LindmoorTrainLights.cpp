/*
 * Draws light cones at the headlamps and one patch of light on the ground as generated meshes,
 * placed anew each frame. LateUpdate calls Refresh, which has Build make the root, meshes and
 * renderers when a rebuild is due or the root has gone, then derives one distance fade from the
 * camera and applies it to the beams and the pool alike. FindGround supplies the pool's spot, and
 * Apply hands a renderer its colour and strength. Enabling only requests a build; disabling
 * releases what was made, and Build itself starts with a release, so a rebuild replaces the old
 * set.
 */
#include "vexa/demo/world/LindmoorTrainLights.h"

#include <span>

#include "vexa/effects/VEXA_LightConeCamera.h"
#include "vexa/effects/VEXA_LightConeMath.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::Vector3;

namespace {

// The beam's cone: narrow at the lamp, `falloff` the alpha's fall along it.
constexpr float kTrainBeamStartRadius = 0.14f;  // m
constexpr int kTrainBeamRadialSegments = 16;
constexpr int kTrainBeamLengthSegments = 3;
constexpr float kTrainBeamFalloff = 1.6f;
constexpr int kTrainPoolGridSegments = 24;
constexpr float kTrainPoolFalloff = 1.5f;
constexpr float kTrainBeamEdgeSoftness = 5.0f;
constexpr float kTrainBeamFrontFade = 0.5f;  // looking straight into a beam halves it
constexpr float kTrainGroundRise = 2.0f;     // m above the object the ground ray starts
// Measured from the raised start, so ground is found down to 10 m below the object.
constexpr float kTrainGroundReach = 12.0f;   // m down the ray looks for ground
// About the cosine of 53 degrees: steeper faces do not count as ground.
constexpr float kTrainGroundMinUpDot = 0.6f;
constexpr float kTrainPoolLift = 0.05f;  // m above the ground, against z-fighting

struct TrainLightIds {
  int tint = platform::Shader::PropertyToID("_TintColor");
  int intensity = platform::Shader::PropertyToID("_Intensity");
  int edgeSoftness = platform::Shader::PropertyToID("_EdgeSoftness");
  int invFade = platform::Shader::PropertyToID("_InvFade");
};

// The ids are looked up on the first call and kept, so no lookup runs during static initialisation
// or again each frame.
const TrainLightIds& TrainIds() {
  static const TrainLightIds ids;
  return ids;
}

void HideTrainRenderer(platform::MeshRenderer* renderer) {
  if (renderer != nullptr && renderer->enabled()) renderer->SetEnabled(false);
}

void ShowTrainRenderer(platform::MeshRenderer& renderer) {
  if (!renderer.enabled()) renderer.SetEnabled(true);
}

// Accepts null, so Release can run before anything was built.
void ForgetTrainObject(platform::Object* object) {
  if (object == nullptr) return;
  if (platform::Application::isPlaying())
    platform::Destroy(object);
  else
    platform::DestroyImmediate(object);
}

}  // namespace

void LindmoorTrainLights::OnEnable() { rebuild_ = true; }

void LindmoorTrainLights::OnDisable() { Release(); }

void LindmoorTrainLights::LateUpdate() { Refresh(); }

// May be called repeatedly: the references are reset at the end, so a second call finds nothing to
// destroy.
void LindmoorTrainLights::Release() {
  platform::GameObject* root = visualRoot_->get();
  // Switched off first, so the old visuals stop drawing even if their destruction comes later.
  if (root != nullptr) root->SetActive(false);
  ForgetTrainObject(root);
  ForgetTrainObject(beamMesh_->get());
  ForgetTrainObject(poolMesh_->get());
  *visualRoot_ = {};
  *beamMesh_ = {};
  *poolMesh_ = {};
  beams_->clear();
  beamLamps_->clear();
  *pool_ = {};
}

// Returns false with nothing made when no headlamp resolves or a material is missing. The root is
// then absent, so the next Refresh tries again.
bool LindmoorTrainLights::Build() {
  Release();
  bool anyLamp = false;
  for (const auto& lamp : headlamps) anyLamp = anyLamp || lamp.get() != nullptr;
  if (!anyLamp || beamMaterial == nullptr || poolMaterial == nullptr) return false;

  platform::GameObject* root = platform::GameObject::Create(RootName, &transform());
  root->SetHiddenInInspector(true);
  root->SetLayer(gameObject().layer());
  *visualRoot_ = platform::Ref<platform::GameObject>(root);
  const auto adopt = [&](platform::MeshRenderer* renderer) {
    renderer->gameObject().SetHiddenInInspector(true);
    renderer->gameObject().SetLayer(gameObject().layer());
    return platform::Ref<platform::MeshRenderer>(renderer);
  };

  VEXA_MeshGeometry geometry;
  VEXA_LightConeMath::BuildCone(beamLength, kTrainBeamStartRadius, beamRadius, kTrainBeamRadialSegments,
                                kTrainBeamLengthSegments, kTrainBeamFalloff, geometry);
  platform::Mesh* beam = MakeEffectMesh(BeamMeshName, geometry);
  *beamMesh_ = platform::Ref<platform::Mesh>(beam);
  for (std::size_t i = 0; i < headlamps.size(); ++i) {
    if (headlamps[i].get() == nullptr) continue;
    beams_->push_back(
        adopt(MakeEffectRenderer("Beam " + std::to_string(i), &root->transform(), beam, beamMaterial)));
    // Empty headlamp slots get no beam, so beam and lamp indices can differ: with slot 1 of three
    // empty, the beams are 0 and 1 and this list holds 0 and 2.
    beamLamps_->push_back(static_cast<int>(i));
  }

  // The buffer is reused, so the cone's data is emptied before the pool's grid is built.
  geometry.Clear();
  VEXA_LightConeMath::BuildPool(poolSize.x, poolSize.y, kTrainPoolGridSegments, kTrainPoolFalloff, geometry);
  platform::Mesh* pool = MakeEffectMesh(PoolMeshName, geometry);
  *poolMesh_ = platform::Ref<platform::Mesh>(pool);
  *pool_ = adopt(MakeEffectRenderer("Ground pool", &root->transform(), pool, poolMaterial));
  rebuild_ = false;
  return true;
}

// Writes point and normal only for an accepted hit, so they are meaningful only when it returns
// true.
bool LindmoorTrainLights::FindGround(Vector3& point, Vector3& normal) {
  const platform::Transform& tf = transform();
  const Vector3 up = tf.up();
  const Vector3 start = tf.position() + tf.forward() * poolForwardOffset + up * kTrainGroundRise;
  const int count = platform::Physics::RaycastNonAlloc(platform::Ray(start, -up), std::span(groundHits_),
                                                       kTrainGroundReach, groundMask,
                                                       platform::QueryTriggerInteraction::Ignore);
  bool found = false;
  float nearest = 0.0f;
  for (int i = 0; i < count; ++i) {
    const platform::RaycastHit& hit = groundHits_[static_cast<std::size_t>(i)];
    const platform::Collider* collider = hit.collider();
    // Colliders attached to a rigidbody are passed over, so the pool is not laid on a wagon or a
    // vehicle.
    if (collider == nullptr || collider->attachedRigidbody() != nullptr) continue;
    if (Vector3::Dot(hit.normal, up) < kTrainGroundMinUpDot) continue;
    // Keeps the smallest distance itself, so the order of the hits does not matter.
    if (found && hit.distance >= nearest) continue;
    found = true;
    nearest = hit.distance;
    point = hit.point;
    normal = hit.normal;
  }
  return found;
}

void LindmoorTrainLights::Apply(platform::MeshRenderer& renderer, float intensity, float edgeSoftness) {
  const TrainLightIds& ids = TrainIds();
  platform::MaterialPropertyBlock& block = *properties_;
  block.Clear();
  block.SetColor(ids.tint, lightColor);
  block.SetFloat(ids.intensity, intensity);
  block.SetFloat(ids.edgeSoftness, edgeSoftness);
  block.SetFloat(ids.invFade, 1.0f);
  renderer.SetPropertyBlock(block);
}

void LindmoorTrainLights::Refresh() {
  const platform::Scene* scene = gameObject().scene();
  if (scene == nullptr || !scene->isLoaded()) return;
  if (rebuild_ || visualRoot_->get() == nullptr) {
    if (!Build()) return;
  }

  const platform::Camera* camera = cameraOverride.get();
  if (camera == nullptr) camera = platform::Camera::main();
  const Vector3 camPos = camera != nullptr ? camera->transform().position() : Vector3::zero();
  // With no camera the fade is 0, which hides the beams and the pool below.
  fade_ = camera != nullptr ? VEXA_LightConeMath::DistanceFade01(Vector3::Distance(camPos, transform().position()),
                                                                 fadeStart, cullDistance)
                            : 0.0f;

  for (std::size_t i = 0; i < beams_->size(); ++i) {
    platform::MeshRenderer* renderer = (*beams_)[i].get();
    if (renderer == nullptr) continue;
    // Goes through the saved index, not i, because of skipped slots. A lamp that has gone since
    // the build hides its beam.
    const platform::Transform* lamp = headlamps[static_cast<std::size_t>((*beamLamps_)[i])].get();
    if (fade_ <= 0.0f || lamp == nullptr) {
      HideTrainRenderer(renderer);
      continue;
    }
    Vector3 at;
    platform::Quaternion rotation;
    lamp->GetPositionAndRotation(at, rotation);
    PlaceIfMoved(renderer->transform(), at, rotation);
    const Vector3 toCamera = camPos - at;
    const float distance = toCamera.magnitude();
    // A camera right at the lamp has no direction; the zero vector avoids the division and makes
    // the dot product 0.
    const Vector3 direction = distance > 0.00001f ? toCamera / distance : Vector3::zero();
    const float front =
        VEXA_LightConeMath::FrontFade01(Vector3::Dot(rotation * Vector3::forward(), direction), kTrainBeamFrontFade);
    // With a front factor of 0.5, a fade of 1 and the default intensity of 0.22, the beam is drawn
    // at 0.11.
    Apply(*renderer, front * fade_ * beamIntensity, kTrainBeamEdgeSoftness);
    ShowTrainRenderer(*renderer);
  }

  platform::MeshRenderer* pool = pool_->get();
  if (pool == nullptr) return;
  Vector3 point, normal;
  if (fade_ <= 0.0f || !FindGround(point, normal)) {
    HideTrainRenderer(pool);
    return;
  }
  Vector3 along = transform().forward();
  if (normal.sqrMagnitude() > 1e-12f) along = Vector3::ProjectOnPlane(along, normal);
  // A train pointing almost along the ground's normal leaves no usable forward direction on the
  // surface, so the pool is hidden instead of being given an arbitrary turn.
  if (along.sqrMagnitude() < 0.0001f) {
    HideTrainRenderer(pool);
    return;
  }
  PlaceIfMoved(pool->transform(), point + normal * kTrainPoolLift, platform::Quaternion::LookRotation(along, normal));
  Apply(*pool, fade_ * poolIntensity, 0.0f);
  ShowTrainRenderer(*pool);
}

}  // namespace QuorvaneGames
