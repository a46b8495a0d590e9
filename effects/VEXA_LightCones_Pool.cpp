// The ground light pool of VEXA_LightCones: a quad laid on the road ahead, or
// a decal where the render pipeline projects decals, placed from a few road
// probes repeated at a fixed interval and faded where the road bends away or
// something stands in front of the vehicle.
#include <algorithm>
#include <memory>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/effects/VEXA_LightConeCamera.h"
#include "vexa/effects/VEXA_LightCones.h"
#include "vexa/effects/VEXA_LightCones_Internal.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/decal_projector.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/render_pipeline_settings.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"

namespace QuorvaneGames {

using platform::Mathf;
using platform::Vector3;
using namespace light_cones_detail;

namespace {


// The pipeline settings examined last and the answer (main thread).
struct PipelineCache {
  // Compared by address alone, so the answer holds until another settings object becomes current
  // or ForgetPipelineCache() runs.
  const platform::RenderPipelineSettings* checked = nullptr;
  bool hasDecals = false;
};
PipelineCache& Cache() {
  static PipelineCache cache;
  return cache;
}

float SurfaceAgreement(const Vector3& a, const Vector3& b) {
  return Mathf::Clamp01((Vector3::Dot(a, b) - VEXA_LightCones::SurfaceAgreeNoneDot) /
                        (VEXA_LightCones::SurfaceAgreeFullDot - VEXA_LightCones::SurfaceAgreeNoneDot));
}

}  // namespace

void light_cones_detail::ForgetPipelineCache() { Cache() = PipelineCache{}; }

platform::MeshRenderer* VEXA_LightCones::PoolRenderer() const { return state_->poolRenderer.get(); }
platform::DecalProjector* VEXA_LightCones::Decal() const { return state_->decal.get(); }
platform::Material* VEXA_LightCones::DecalMaterial() const { return state_->decalMaterial.get(); }
platform::Texture2D* VEXA_LightCones::DecalTexture() const { return state_->decalTexture.get(); }

// A decal counts as visible while its object is active, even when its fade factor has reached 0.
bool VEXA_LightCones::GroundPoolVisible() const {
  const State& s = *state_;
  if (s.decalMode) {
    const platform::DecalProjector* decal = s.decal.get();
    return decal != nullptr && decal->gameObject().activeSelf();
  }
  const platform::MeshRenderer* renderer = s.poolRenderer.get();
  return renderer != nullptr && renderer->enabled();
}

// Hides quad and decal alike, whichever mode is current, because DrivePool calls it just after a
// mode change, when the presenter still showing belongs to the old mode. Pose and fade state are
// kept.
void VEXA_LightCones::HidePoolPresenters() {
  State& s = *state_;
  if (platform::MeshRenderer* renderer = s.poolRenderer.get(); renderer != nullptr && renderer->enabled())
    renderer->SetEnabled(false);
  if (platform::DecalProjector* decal = s.decal.get(); decal != nullptr && decal->gameObject().activeSelf())
    decal->gameObject().SetActive(false);
}

void VEXA_LightCones::DrivePool(const Vector3& /*cameraPosition*/, float distanceFade) {
  State& s = *state_;
  if (!groundPoolEnabled) {
    HidePoolPresenters();
    return;
  }
  const float lamp01 = BrightestLamp01();
  const bool mode = ResolveDecalMode();
  // The groundMode field or the pipeline can change at run time; without this step the old
  // presenter would stay on the road beside the new one.
  if (mode != s.decalMode) {
    s.decalMode = mode;
    HidePoolPresenters();
  }
  if (mode) {
    UpdateGroundPose();
    DriveDecal(lamp01, s.surfaceFade * distanceFade);
    return;
  }
  EnsurePool();
  platform::MeshRenderer* renderer = s.poolRenderer.get();
  // The lamp test comes before UpdateGroundPose, so a quad whose lamps are dark casts no road
  // rays.
  if (renderer == nullptr || lamp01 <= minLampIntensity) {
    HidePoolPresenters();
    return;
  }
  UpdateGroundPose();
  if (!s.poolPosValid || s.surfaceFade <= 0.001f) {
    HidePoolPresenters();
    return;
  }
  if (platform::Transform* tf = s.poolTf.get()) PlaceIfMoved(*tf, s.poolPos, s.poolRot);
  if (!renderer->enabled()) renderer->SetEnabled(true);
  // Starts from the block already on the renderer, so properties set there by other code survive
  // the write-back.
  renderer->GetPropertyBlock(s.mpb);
  s.mpb.SetColor(TintColorId(), coneTint);
  // The factors multiply: surface fade 0.5, distance fade 1, lamp 0.8 and poolIntensity 0.5 give
  // 0.2.
  s.mpb.SetFloat(IntensityId(), s.surfaceFade * distanceFade * lamp01 * poolIntensity);
  // Written per renderer as well, since a borrowed pool material may carry an edge softness of its
  // own.
  s.mpb.SetFloat(EdgeSoftnessId(), 0.0f);
  s.mpb.SetFloat(InvFadeId(), softFadeFactor);
  renderer->SetPropertyBlock(s.mpb);
}

// Decal and Auto behave alike here: both need a decal template and a capable pipeline, and fall
// back to the quad without them.
bool VEXA_LightCones::ResolveDecalMode() {
  if (groundMode == GroundMode::Quad || ResolveDecalTemplate() == nullptr) return false;
  const platform::RenderPipelineSettings* settings = platform::RenderPipelineSettings::current();
  if (settings == nullptr) return false;
  PipelineCache& cache = Cache();
  if (settings != cache.checked) {
    // Recorded before the renderer is examined, so a failing examination is remembered as "no
    // decals" and not repeated every frame.
    cache.checked = settings;
    cache.hasDecals = false;
    try {
      const platform::RenderPipelineRendererData* renderer = settings->renderer();
      cache.hasDecals = settings->kind() == platform::RenderPipelineKind::DecalCapable && renderer != nullptr &&
                        renderer->hasActiveDecalFeature() && !IsDeferred(renderer);
    } catch (...) {
      cache.hasDecals = false;
    }
  }
  return cache.hasDecals;
}

platform::Material* VEXA_LightCones::ResolvePoolMaterial() {
  State& s = *state_;
  VEXA_Settings* settings = SettingsOrNull();
  // Must be read before the call below: an empty slot now and a filled one afterwards means the
  // runtime material was just made. The edge softness is thus written once, and never to a
  // borrowed material.
  const bool made = !s.runtimePoolMaterial;
  platform::Material* material =
      ResolveEffectMaterial(poolMaterial, settings != nullptr ? settings->lightPoolMaterial : nullptr,
                            s.runtimePoolMaterial, ShaderName, "VEXA_LightPool (runtime)");
  // A pool of the beam shader has no edge fade.
  if (made && material != nullptr && material == s.runtimePoolMaterial.get()) material->SetFloat("_EdgeSoftness", 0.0f);
  return material;
}

platform::Material* VEXA_LightCones::ResolveDecalTemplate() {
  if (decalMaterialTemplate != nullptr) return decalMaterialTemplate;
  VEXA_Settings* settings = SettingsOrNull();
  return settings != nullptr ? settings->lightPoolDecalMaterial : nullptr;
}

// Builds the quad once, with poolTf as the guard, so later edits to its size, grid or falloff
// don't reach the existing mesh. Without a material nothing is made and the next call tries again.
void VEXA_LightCones::EnsurePool() {
  State& s = *state_;
  if (!groundPoolEnabled || s.poolTf) return;
  platform::Material* material = ResolvePoolMaterial();
  if (material == nullptr) return;
  VEXA_LightConeMath::BuildPool(poolWidth, poolLength, poolGridSegments, poolFalloffPower, s.geometry);
  platform::MeshRenderer* renderer = MakeRenderer("LightPool", "VEXA_LightPool", material, s.poolMesh);
  s.poolTf = platform::Ref<platform::Transform>(&renderer->transform());
  s.poolRenderer = platform::Ref<platform::MeshRenderer>(renderer);
}

void VEXA_LightCones::UpdateGroundPose() {
  State& s = *state_;
  const float now = platform::Time::unscaledTime();
  // Rays are cast once per interval, or on every call until a first road plane is found; the steps
  // below run each call, so the pool follows the vehicle smoothly between probes.
  if (now >= s.nextGroundRayAt || !s.poolPosValid) {
    s.nextGroundRayAt = now + std::max(groundRaycastIntervalSeconds, 0.0f);
    ProbeRoadAhead();
  }
  // At 5 per second a full swing between 0 and 1 takes 0.2 s, which hides the jumps of the target
  // between probes.
  s.surfaceFade = Mathf::MoveTowards(s.surfaceFade, s.surfaceFadeTarget,
                                     SurfaceFadePerSecond * platform::Time::unscaledDeltaTime());
  if (!s.poolPosValid) return;
  const platform::Transform& vehicle = VehicleTransform();
  const Vector3 forward = vehicle.forward();
  const Vector3 n = s.groundNormal;
  const Vector3 anchor = vehicle.position() + forward * poolForwardOffset;
  // Drops the anchor onto the stored plane along its normal, then lifts it by the hover height so
  // the quad doesn't coincide with the road surface. On flat ground at height 0 an anchor at 0.6 m
  // ends at 0.05 m.
  s.poolPos = anchor - n * Vector3::Dot(anchor - s.groundPoint, n) + n * GroundHoverMeters;
  Vector3 along = Vector3::ProjectOnPlane(forward, n);
  if (along.sqrMagnitude() < 1e-6f) along = forward;
  s.poolRot = platform::Quaternion::LookRotation(along.normalized(), n).normalized();
}

// Sets the plane the pool lies on and the fade target from up to four rays. The lowest of the
// fades wins, so one bad reading is enough to dim the pool.
void VEXA_LightCones::ProbeRoadAhead() {
  State& s = *state_;
  const platform::Transform& vehicle = VehicleTransform();
  const Vector3 up = vehicle.up();
  platform::RaycastHit hit;
  // Under the vehicle: the road it stands on.
  if (!RoadRaycast(vehicle.position() + up, -up, 1.0f + CarGroundRayLengthMeters, groundMask, hit)) {
    // The last plane and poolPosValid stay as they were, so a vehicle leaving the ground fades its
    // pool out instead of dropping it at once.
    s.surfaceFadeTarget = 0.0f;
    return;
  }
  const Vector3 n = hit.normal;
  const Vector3 p = hit.point;
  Vector3 f = Vector3::ProjectOnPlane(vehicle.forward(), n);
  if (f.sqrMagnitude() < 1e-6f) {
    s.surfaceFadeTarget = 0.0f;
    return;
  }
  f = f.normalized();
  // Distance from the vehicle to the pool's far edge: 7 + 17 / 2 = 15.5 m with the defaults.
  const float far = poolForwardOffset + poolLength * 0.5f;
  // At the pool's centre: the plane the pool lies on.
  float fade = 1.0f;
  // The road under the vehicle is the fallback plane, kept when the next ray misses or meets a
  // surface tilted more than 30 degrees from it. A miss leaves the fade at 1; too steep a hit
  // makes it 0.
  Vector3 planePoint = p;
  Vector3 planeNormal = n;
  if (RoadRaycast(p + f * poolForwardOffset + n * GroundRayUpMeters, -n, GroundRayLengthMeters, groundMask, hit)) {
    fade = SurfaceAgreement(n, hit.normal);
    if (Vector3::Dot(n, hit.normal) >= SurfaceAgreeNoneDot) {
      planePoint = hit.point;
      planeNormal = hit.normal;
    }
  }
  s.groundPoint = planePoint;
  s.groundNormal = planeNormal;
  s.poolPosValid = true;
  // At the far edge.
  if (RoadRaycast(p + f * far + n * GroundRayUpMeters, -n, GroundRayLengthMeters, groundMask, hit))
    fade = std::min(fade, SurfaceAgreement(n, hit.normal));
  // Something standing in front of the vehicle.
  if (RoadRaycast(p + n * ForwardProbeHeightMeters, f, far, groundMask, hit)) {
    // Obstacles nearer than half the forward offset hide the pool, and those at the far edge leave
    // it whole. With the defaults e is 3.5 m, so a wall 9.5 m ahead gives (9.5 - 3.5) / 12 = 0.5.
    const float e = poolForwardOffset * 0.5f;
    // The equality test avoids a division by zero, as when offset and length are both 0.
    const float v = e == far ? 0.0f : Mathf::Clamp01((hit.distance - e) / (far - e));
    fade = std::min(fade, v);
  }
  s.surfaceFadeTarget = fade;
}

void VEXA_LightCones::EnsureDecal() {
  State& s = *state_;
  if (s.decal) return;
  // Texture and material are guarded separately from the projector, so losing only the projector
  // doesn't make them again. The tint and falloff are baked in here, and the texture must exist
  // before the material copy refers to it.
  if (!s.decalTexture)
    s.decalTexture = platform::Ref<platform::Texture2D>(MakeEllipticalTintTexture(coneTint, poolFalloffPower));
  if (!s.decalMaterial) {
    platform::Material* decalTemplate = ResolveDecalTemplate();
    if (decalTemplate == nullptr) return;
    // A copy, because DriveDecal writes the intensity into the material and the template is
    // borrowed.
    auto copy = std::make_unique<platform::Material>(*decalTemplate);
    copy->SetName("VEXA_LightPoolDecal (runtime)");
    copy->SetTexture("Base_Map", s.decalTexture.get());
    s.decalMaterial = platform::Ref<platform::Material>(
        static_cast<platform::Material*>(platform::Runtime::Current().OwnRunTimeObject(std::move(copy))));
  }
  platform::GameObject* object = platform::GameObject::Create("LightPoolDecal", VisualsContainer());
  auto* projector = object->AddComponent<platform::DecalProjector>();
  projector->material = s.decalMaterial.get();
  projector->size = Vector3(poolWidth, poolLength, DecalDepthMeters);
  projector->fadeFactor = 0.0f;
  // Stays inactive until DriveDecal has a valid pose and a bright enough lamp.
  object->SetActive(false);
  s.decal = platform::Ref<platform::DecalProjector>(projector);
}

void VEXA_LightCones::DriveDecal(float lamp01, float fade) {
  State& s = *state_;
  EnsureDecal();
  platform::DecalProjector* projector = s.decal.get();
  if (projector == nullptr) return;
  platform::GameObject& object = projector->gameObject();
  if (lamp01 <= minLampIntensity || !s.poolPosValid) {
    if (object.activeSelf()) object.SetActive(false);
    return;
  }
  if (!object.activeSelf()) object.SetActive(true);
  // Projects straight down from above the pool; the vehicle's forward as the up vector turns the
  // decal's length along the heading.
  PlaceIfMoved(object.transform(), s.poolPos + Vector3::up() * DecalHoverMeters,
               platform::Quaternion::LookRotation(Vector3::down(), VehicleTransform().forward()));
  projector->size = Vector3(poolWidth, poolLength, DecalDepthMeters);
  const float value = poolIntensity * lamp01 * fade;
  // The fade factor stops at 1, so brightness beyond that goes into the material's intensity: a
  // value of 0.3 gives fade 0.3 and intensity 1, a value of 2 gives fade 1 and intensity 2.
  projector->fadeFactor = Mathf::Clamp01(value);
  if (platform::Material* material = s.decalMaterial.get()) material->SetFloat(IntensityId(), std::max(value, 1.0f));
}

}  // namespace QuorvaneGames
