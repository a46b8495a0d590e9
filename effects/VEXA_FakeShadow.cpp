/*
 * Draws a soft shadow patch under the vehicle body and a spot under each wheel, as separate flat
 * meshes laid just above the ground. Each LateUpdate runs LatePass, which builds the visuals when
 * they are missing, finds the camera, hides everything beyond the cull distance, and otherwise
 * passes one distance fade to DriveBody and DriveSpots. The body plane comes from a timed raycast,
 * the spot planes from the wheel contacts. The spot mesh, the container and the camera lookup are
 * shared between vehicles; the body mesh and the objects belong to one component and go in
 * DestroyVisuals.
 */
#include "vexa/effects/VEXA_FakeShadow.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_FakeShadowMath.h"
#include "vexa/effects/VEXA_LightConeCamera.h"
#include "vexa/effects/VEXA_LightCones.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Mathf;
using platform::Quaternion;
using platform::Vector3;

namespace {

// Shared by the shadows of all vehicles. The references do not own anything: a mesh or container
// that has been destroyed reads as null and is made again on the next request.
struct ShadowShared {
  platform::Ref<platform::Mesh> spotMesh;
  platform::Ref<platform::Transform> visualsContainer;
  VEXA_SharedCameraLookup camera;
};

// The function-local static is built on first use, so the reset hook never depends on the
// initialisation order of other globals.
ShadowShared& Shadows() {
  static ShadowShared shared;
  return shared;
}

const bool g_fakeShadowResets = platform::StaticResets::Register(&VEXA_FakeShadow::ResetStatics);

int ShadowIntensityId() {
  static const int id = platform::Shader::PropertyToID("_Intensity");
  return id;
}

// `v` normalised, or zero when it is 0.00001 long or less.
Vector3 SafeNormal(const Vector3& v) {
  // The threshold keeps a near-zero vector from being divided by its tiny length; callers get zero
  // instead of a huge or undefined direction.
  const float length = v.magnitude();
  return length > 0.00001f ? v / length : Vector3::zero();
}

// The direction along the plane with normal n: `preferred` projected, else
// `fallback` projected, normalised.
Vector3 AlongPlane(const Vector3& preferred, const Vector3& fallback, const Vector3& n) {
  Vector3 along = Vector3::ProjectOnPlane(preferred, n);
  // With the nose pointing straight at the ground, the forward axis projects to almost nothing, so
  // the fallback takes over. Callers pass the vehicle's forward and up, which are perpendicular
  // and so cannot both be parallel to n.
  if (along.sqrMagnitude() < 0.000001f) along = Vector3::ProjectOnPlane(fallback, n);
  return SafeNormal(along);
}

// The foot of p on the plane (point g, normal n), lifted `hover` along n.
Vector3 OnPlane(const Vector3& p, const Vector3& g, const Vector3& n, float hover) {
  // Needs n of unit length. With g at height 0, n straight up, p at 0.5 and a hover of 0.02, the
  // dot product is 0.5, p moves down by 0.48 and ends at 0.02.
  return p - n * (Vector3::Dot(n, p - g) - hover);
}

// A part counts with everything below it, so a rim or tyre mesh nested under a wheel model is
// matched too.
bool IsWheelPart(const platform::Transform& t, const std::vector<const platform::Transform*>& wheelParts) {
  for (const platform::Transform* part : wheelParts)
    if (&t == part || t.IsChildOf(*part)) return true;
  return false;
}

// Other renderer kinds, such as particles or trails, give null and so stay out of the footprint.
// The kind check is what makes the cast to the skinned type valid.
const platform::Mesh* MeshOf(const platform::Renderer& renderer) {
  if (renderer.kind() == platform::RendererKind::Mesh) {
    const auto* filter = renderer.gameObject().GetComponent<platform::MeshFilter>();
    return filter != nullptr ? filter->sharedMesh() : nullptr;
  }
  if (renderer.kind() == platform::RendererKind::SkinnedMesh)
    return static_cast<const platform::SkinnedMeshRenderer&>(renderer).sharedMesh();
  return nullptr;
}

}  // namespace

VEXA_FakeShadow::~VEXA_FakeShadow() = default;

// Only drops the references and the camera lookup; no mesh or container is destroyed here.
void VEXA_FakeShadow::ResetStatics() {
  (void)g_fakeShadowResets;
  ShadowShared& s = Shadows();
  s.spotMesh = {};
  s.visualsContainer = {};
  s.camera.Reset();
}

platform::Transform* VEXA_FakeShadow::VisualsContainer() {
  return SharedContainer(Shadows().visualsContainer, "VEXA_FakeShadowVisuals");
}

// One mesh serves every wheel of every vehicle and is sized through each spot's scale.
// DestroyVisuals must therefore never destroy it.
platform::Mesh* VEXA_FakeShadow::SpotMesh() {
  ShadowShared& s = Shadows();
  if (platform::Mesh* existing = s.spotMesh.get()) return existing;
  VEXA_MeshGeometry geometry;
  VEXA_FakeShadowMath::BuildSpot(SpotSegments, geometry);
  platform::Mesh* mesh = MakeEffectMesh("VEXA_FakeShadowSpot", geometry);
  s.spotMesh = platform::Ref<platform::Mesh>(mesh);
  return mesh;
}

platform::Camera* VEXA_FakeShadow::ResolveCamera() {
  bool refreshed = false;
  return Shadows().camera.Resolve(CameraRefreshSeconds, refreshed);
}

VEXA_CarController* VEXA_FakeShadow::Car() {
  State& s = *state_;
  // The search runs again whenever the cached reference is empty, so a component that is moved
  // under a car later, or whose car was destroyed, can still find one.
  if (!s.carLooked || (!s.car && s.carLooked)) {
    s.car = platform::Ref<VEXA_CarController>(gameObject().GetComponentInParent<VEXA_CarController>(true));
    s.carLooked = true;
  }
  return s.car.get();
}

// Being const, it does not fill the cache: until Car() has found the controller, each call
// searches the parents. Without a car the component's own transform stands for the vehicle.
platform::Transform& VEXA_FakeShadow::VehicleTransform() const {
  if (VEXA_CarController* car = state_->car.get()) return car->transform();
  if (auto* car = gameObject().GetComponentInParent<VEXA_CarController>(true)) return car->transform();
  return transform();
}

bool VEXA_FakeShadow::BodyShadowVisible() const {
  const platform::MeshRenderer* r = state_->bodyRenderer.get();
  return r != nullptr && r->enabled();
}

platform::MeshRenderer* VEXA_FakeShadow::BodyRenderer() const { return state_->bodyRenderer.get(); }
platform::Mesh* VEXA_FakeShadow::BodyMesh() const { return state_->bodyMesh.get(); }

void VEXA_FakeShadow::Awake() { state_->mpb.Clear(); }

// The shadow objects hang under the shared container, not under this object, so disabling the
// component would leave them on screen without this call.
void VEXA_FakeShadow::OnDisable() { HideAll(); }

// The visuals are not children of this object and would outlive it. The runtime material is freed
// only here, so that a Rebuild can keep using it.
void VEXA_FakeShadow::OnDestroy() {
  DestroyVisuals();
  if (platform::Material* material = state_->runtimeMaterial.get()) platform::Destroy(material);
  state_->runtimeMaterial = {};
}

// Only tears down; the next LatePass finds built cleared and measures and builds again with the
// current settings.
void VEXA_FakeShadow::Rebuild() { DestroyVisuals(); }

void VEXA_FakeShadow::DestroyVisuals() {
  State& s = *state_;
  if (platform::Transform* tf = s.bodyTf.get()) platform::Destroy(&tf->gameObject());
  // Destroying the object does not free its mesh. The body mesh is made for this vehicle alone, so
  // it is destroyed explicitly.
  if (platform::Mesh* mesh = s.bodyMesh.get()) platform::Destroy(mesh);
  for (Spot& spot : s.spots)
    if (platform::Transform* tf = spot.tf.get()) platform::Destroy(&tf->gameObject());
  s.spots.clear();
  s.bodyTf = {};
  s.bodyRenderer = {};
  s.bodyMesh = {};
  s.built = false;
  s.currentStrength = 0.0f;
  s.visibleSpots = 0;
}

platform::Material* VEXA_FakeShadow::ResolveMaterial() {
  VEXA_Settings* settings = VEXA_LightCones::SettingsOrNull();
  return ResolveEffectMaterial(shadowMaterial, settings != nullptr ? settings->fakeShadowMaterial : nullptr,
                               state_->runtimeMaterial, ShaderName, "VEXA_FakeShadow (runtime)");
}

// Finds the body's box in the vehicle's axes. Only position and rotation are removed, not scale,
// so the results are in world metres and must be turned back with rotation and position alone, as
// ProbeGround and DriveBody do. Returns false, leaving the stored box untouched, when no body mesh
// is found.
bool VEXA_FakeShadow::MeasureFootprint() {
  State& s = *state_;
  VEXA_CarController* car = Car();
  const platform::Transform& root = VehicleTransform();
  const Vector3 origin = root.position();
  const Quaternion toLocal = Quaternion::Inverse(root.rotation());
  std::vector<const platform::Transform*> wheelParts;
  std::vector<VEXA_WheelCollider*> wheels;
  if (car != nullptr) {
    for (const auto& ref : car->AllWheelColliders()) {
      VEXA_WheelCollider* wheel = ref.get();
      if (wheel == nullptr) continue;
      wheels.push_back(wheel);
      wheelParts.push_back(&wheel->transform());
      // The visible wheel model may sit outside the collider's hierarchy, so it is listed
      // separately; otherwise it would widen the body box.
      if (const platform::Transform* model = wheel->wheelModel.get()) wheelParts.push_back(model);
    }
  }
  std::vector<platform::Renderer*> renderers;
  root.gameObject().GetComponentsInChildren(renderers, false);
  bool any = false;
  Vector3 lo, hi;
  for (const platform::Renderer* renderer : renderers) {
    if (!renderer->enabled() || !renderer->gameObject().activeInHierarchy()) continue;
    if (IsWheelPart(renderer->transform(), wheelParts)) continue;
    const platform::Mesh* mesh = MeshOf(*renderer);
    if (mesh == nullptr) continue;
    const platform::Bounds b = mesh->bounds();
    const Vector3 mn = b.min(), mx = b.max();
    for (int c = 0; c < 8; ++c) {
      // The three bits of c choose min or max per axis: c = 5 takes max x, min y and max z. All
      // eight corners are needed because a rotated part can have its extreme at any of them.
      const Vector3 corner((c & 1) ? mx.x : mn.x, (c & 2) ? mx.y : mn.y, (c & 4) ? mx.z : mn.z);
      const Vector3 local = toLocal * (renderer->transform().TransformPoint(corner) - origin);
      // The first corner starts both limits, so the origin is not counted as part of the body.
      if (!any) {
        lo = hi = local;
        any = true;
      } else {
        lo = Vector3::Min(lo, local);
        hi = Vector3::Max(hi, local);
      }
    }
  }
  if (!any) return false;
  float bottom = lo.y;
  if (!wheels.empty()) {
    // With wheels, the bottom is the lowest tyre point instead of the lowest body corner. A wheel
    // centre at 0.35 with radius 0.35 and scale 1 gives a bottom of 0, even if the sill is at 0.2.
    bottom = std::numeric_limits<float>::infinity();
    for (VEXA_WheelCollider* wheel : wheels) {
      const platform::Transform* model = wheel->wheelModel.get();
      const Vector3 centre = toLocal * ((model != nullptr ? model->position() : wheel->transform().position()) - origin);
      bottom = std::min(bottom, centre.y - wheel->Radius() * wheel->transform().lossyScale().y);
    }
  }
  const Vector3 centre = (lo + hi) * 0.5f;
  const Vector3 half = (hi - lo) * 0.5f;
  // Keeps the height from turning negative when the whole body lies below the wheel bottoms.
  const float top = std::max(hi.y, bottom);
  s.localBottomCentre = Vector3(centre.x, bottom, centre.z);
  s.localBoxCentre = Vector3(centre.x, (bottom + top) * 0.5f, centre.z);
  s.localBoxExtents = Vector3(half.x, (top - bottom) * 0.5f, half.z);
  return true;
}

platform::MeshRenderer* VEXA_FakeShadow::MakeShadowObject(const std::string& name, platform::Mesh* mesh,
                                                          platform::Material* material) {
  platform::MeshRenderer* renderer = MakeEffectRenderer(name, VisualsContainer(), mesh, material);
  // The intensity slot exists from the start (in the renderer's block and the
  // scratch block), so a shadow first shown mid-drive allocates nothing.
  if (renderer != nullptr) {
    State& s = *state_;
    renderer->GetPropertyBlock(s.mpb);
    s.mpb.SetFloat(ShadowIntensityId(), 0.0f);
    renderer->SetPropertyBlock(s.mpb);
  }
  return renderer;
}

// The material and the footprint are checked before any object is created, so a failed build
// leaves nothing behind.
bool VEXA_FakeShadow::EnsureBuilt() {
  State& s = *state_;
  if (s.built) {
    if (s.bodyTf) return true;
    // The body object can be destroyed from outside along with its container; the leftovers are
    // cleared first, so the rebuild does not add a second set of spots.
    DestroyVisuals();
  }
  platform::Material* material = ResolveMaterial();
  if (material == nullptr) {
    platform::Debug::LogWarning(
        "[VEXA_FakeShadow] Shader 'Quorvane Games/VEXA/Fake Shadow' not found - shadow disabled. Fill the Shadow "
        "Material slot of this component or the Fake Shadow Material of the settings: a shader looked up by name "
        "alone may be missing from a build.",
        this);
    // Disabling stops LateUpdate, so the warning is not logged every frame. As built stays false,
    // enabling the component again retries the build.
    SetEnabled(false);
    return false;
  }
  if (!MeasureFootprint()) {
    platform::Debug::LogWarning("[VEXA_FakeShadow] No body renderer found on " + VehicleTransform().gameObject().name() +
                                    " - shadow disabled. Enable the component again after the body exists.",
                                this);
    SetEnabled(false);
    return false;
  }
  const std::string& vehicleName = VehicleTransform().gameObject().name();
  // Softness is added once to each full size, so half of it lies on each side: a half width of
  // 0.9, a width scale of 1 and a softness of 0.4 give 2.2 m.
  VEXA_FakeShadowMath::BuildBodyShadow(2.0f * s.localBoxExtents.x * widthScale + softness,
                                       2.0f * s.localBoxExtents.z * lengthScale + softness, softness, cornerRadius,
                                       gridSegments, s.geometry);
  platform::Mesh* body = MakeEffectMesh("VEXA_FakeShadow", s.geometry);
  s.bodyMesh = platform::Ref<platform::Mesh>(body);
  platform::MeshRenderer* bodyRenderer = MakeShadowObject("FakeShadow_" + vehicleName, body, material);
  s.bodyRenderer = platform::Ref<platform::MeshRenderer>(bodyRenderer);
  s.bodyTf = platform::Ref<platform::Transform>(&bodyRenderer->transform());
  if (VEXA_CarController* car = Car()) {
    platform::Mesh* spotMesh = SpotMesh();
    for (const auto& ref : car->AllWheelColliders()) {
      VEXA_WheelCollider* wheel = ref.get();
      if (wheel == nullptr) continue;
      Spot spot;
      platform::MeshRenderer* renderer = MakeShadowObject("FakeShadowSpot_" + wheel->gameObject().name(), spotMesh,
                                                          material);
      spot.wheel = platform::Ref<VEXA_WheelCollider>(wheel);
      spot.renderer = platform::Ref<platform::MeshRenderer>(renderer);
      spot.tf = platform::Ref<platform::Transform>(&renderer->transform());
      s.spots.push_back(spot);
    }
  }
  // Makes the next DriveBody probe at once instead of waiting for the interval, and lets the first
  // hit show the shadow without a fade-in.
  s.groundValid = false;
  s.built = true;
  return true;
}

// The ground and spot fades are left as they are, so a shadow that comes back into range resumes
// from its former fade.
void VEXA_FakeShadow::HideAll() {
  State& s = *state_;
  if (platform::MeshRenderer* r = s.bodyRenderer.get(); r != nullptr && r->enabled()) r->SetEnabled(false);
  s.currentStrength = 0.0f;
  for (Spot& spot : s.spots)
    if (platform::MeshRenderer* r = spot.renderer.get(); r != nullptr && r->enabled()) r->SetEnabled(false);
  s.visibleSpots = 0;
}

void VEXA_FakeShadow::LateUpdate() { LatePass(); }

void VEXA_FakeShadow::LatePass() {
  if (!EnsureBuilt()) return;
  platform::Camera* camera = ResolveCamera();
  if (camera == nullptr) {
    HideAll();
    return;
  }
  const float d = Vector3::Distance(camera->transform().position(), VehicleTransform().position());
  // Returning here also saves the ground raycasts and the per-wheel work for distant vehicles.
  if (d > cullDistanceMeters) {
    HideAll();
    return;
  }
  const float f = VEXA_LightConeMath::DistanceFade01(d, fadeStartMeters, cullDistanceMeters);
  DriveBody(f);
  DriveSpots(f);
}

// Updates the ground plane under the vehicle. A miss only sets the fade target to zero and keeps
// the old plane, so the shadow fades out where it was instead of vanishing.
void VEXA_FakeShadow::ProbeGround() {
  State& s = *state_;
  const platform::Transform& vehicle = VehicleTransform();
  const Vector3 p = vehicle.position() + vehicle.rotation() * s.localBottomCentre;
  const float length = fadeEndHeight + 2.0f;
  const Vector3 up = vehicle.up();
  platform::RaycastHit hit;
  const bool found =
      VEXA_LightCones::RoadRaycast(p + up * RayStartAboveBottomMeters, -up, length, groundMask, hit) ||
      VEXA_LightCones::RoadRaycast(p + Vector3::up() * RayStartAboveBottomMeters, Vector3::down(), length, groundMask,
                                   hit);
  if (!found) {
    s.groundFadeTarget = 0.0f;
    return;
  }
  s.groundFadeTarget = 1.0f;
  s.groundPoint = hit.point;
  s.groundNormal = hit.normal;
  // Must run before groundValid is set: only the first hit after a build jumps to full fade, later
  // ones ease back in.
  if (!s.groundValid) s.groundFade = 1.0f;
  s.groundValid = true;
}

void VEXA_FakeShadow::DriveBody(float distanceFade) {
  State& s = *state_;
  platform::MeshRenderer* renderer = s.bodyRenderer.get();
  const float now = platform::Time::unscaledTime();
  // Until ground has been found once, the probe runs every frame regardless of the interval.
  // Unscaled time keeps it running while the game is paused.
  if (now >= s.nextGroundRayAt || !s.groundValid) {
    s.nextGroundRayAt = now + std::max(groundRaycastIntervalSeconds, 0.0f);
    ProbeGround();
  }
  // Runs before the early returns, so the fade keeps moving while the shadow is hidden.
  s.groundFade =
      Mathf::MoveTowards(s.groundFade, s.groundFadeTarget, GroundFadePerSecond * platform::Time::unscaledDeltaTime());
  auto hide = [&] {
    if (renderer != nullptr && renderer->enabled()) renderer->SetEnabled(false);
    s.currentStrength = 0.0f;
  };
  if (!s.groundValid || renderer == nullptr) {
    hide();
    return;
  }
  const platform::Transform& vehicle = VehicleTransform();
  const Quaternion rotation = vehicle.rotation();
  const Vector3 right = rotation * Vector3::right();
  const Vector3 up = rotation * Vector3::up();
  const Vector3 forward = rotation * Vector3::forward();
  const Vector3 n = s.groundNormal;
  const Vector3 g = s.groundPoint;
  const Vector3 boxCentre = vehicle.position() + rotation * s.localBoxCentre;
  const Vector3 e = s.localBoxExtents;
  // Height of the box's lowest point above the plane: the centre's height minus the box's reach
  // along n. Level, with the centre at 0.7 and a half height of 0.7, it is 0; rolled by 90
  // degrees, the half width counts instead of the half height.
  const float h = Vector3::Dot(n, boxCentre - g) - e.x * std::fabs(Vector3::Dot(n, right)) -
                  e.y * std::fabs(Vector3::Dot(n, up)) - e.z * std::fabs(Vector3::Dot(n, forward));
  s.height = h;
  // The factors multiply, so any one at zero hides the shadow. A box partly below the plane has a
  // negative h, which counts as touching the ground.
  const float strengthNow = strength * distanceFade * s.groundFade *
                            VEXA_LightConeMath::DistanceFade01(std::max(h, 0.0f), fadeStartHeight, fadeEndHeight);
  if (strengthNow <= 0.001f) {
    hide();
    return;
  }
  s.currentStrength = strengthNow;
  const Vector3 heading = AlongPlane(forward, up, n);
  const Vector3 bottom = vehicle.position() + rotation * s.localBottomCentre;
  // Placed before the renderer is enabled, so the shadow never shows at its old position.
  PlaceIfMoved(*s.bodyTf, OnPlane(bottom, g, n, BodyHoverMeters), Quaternion::LookRotation(heading, n));
  if (!renderer->enabled()) renderer->SetEnabled(true);
  // The scratch block is shared with the spots. Reading the renderer's own block first replaces
  // what the last renderer left there; the per-renderer intensity lets all of them use one
  // material.
  renderer->GetPropertyBlock(s.mpb);
  s.mpb.SetFloat(ShadowIntensityId(), strengthNow);
  renderer->SetPropertyBlock(s.mpb);
}

void VEXA_FakeShadow::DriveSpots(float distanceFade) {
  State& s = *state_;
  const platform::Transform& vehicle = VehicleTransform();
  const float step = SpotFadePerSecond * platform::Time::unscaledDeltaTime();
  int visible = 0;
  for (Spot& spot : s.spots) {
    VEXA_WheelCollider* wheel = spot.wheel.get();
    platform::MeshRenderer* renderer = spot.renderer.get();
    float target = 0.0f;
    if (wheelSpots && wheel != nullptr && wheel->enabled() && wheel->gameObject().activeInHierarchy() &&
        wheel->IsLive() && wheel->IsGrounded()) {
      // The contact is stored only while the wheel is grounded, so after lift-off the spot fades
      // out on the last contact plane.
      target = 1.0f;
      spot.point = wheel->ContactPoint();
      spot.normal = wheel->ContactNormal();
      // A unit normal has a squared length of 1, so the check rejects a zero normal, which could
      // not orient the spot.
      spot.valid = spot.normal.sqrMagnitude() > 0.5f;
    }
    spot.fade = Mathf::MoveTowards(spot.fade, target, step);
    const float spotStrength = wheelSpotStrength * distanceFade * spot.fade;
    if (renderer == nullptr) continue;
    if (wheel == nullptr || spotStrength <= 0.001f || !spot.valid) {
      if (renderer->enabled()) renderer->SetEnabled(false);
      continue;
    }
    Vector3 centre;
    Quaternion wheelRotation;
    wheel->GetWheelPose(centre, wheelRotation);
    const Vector3 n = spot.normal;
    const Vector3 axle = wheelRotation * Vector3::right();
    // For a level wheel, axle (1,0,0) crossed with normal (0,1,0) gives (0,0,1), the rolling
    // direction, so the spot turns with the steering. With the axle parallel to the normal the
    // product vanishes, and the vehicle's heading is used.
    Vector3 heading = Vector3::Cross(axle, n);
    heading = heading.sqrMagnitude() < 0.000001f ? AlongPlane(vehicle.forward(), vehicle.up(), n) : SafeNormal(heading);
    const float k = wheel->transform().lossyScale().y;
    PlaceIfMoved(*spot.tf, OnPlane(centre, spot.point, n, SpotHoverMeters), Quaternion::LookRotation(heading, n));
    // The shared mesh is stretched across by the tyre width and along by the radius, both in world
    // scale through k; its flat y axis stays at 1.
    const Vector3 scale(wheelSpotSize * k * wheel->width * SpotWidthPerTireWidth, 1.0f,
                        wheelSpotSize * k * SpotLengthPerRadius * wheel->Radius());
    if (spot.tf->localScale() != scale) spot.tf->SetLocalScale(scale);
    if (!renderer->enabled()) renderer->SetEnabled(true);
    renderer->GetPropertyBlock(s.mpb);
    s.mpb.SetFloat(ShadowIntensityId(), spotStrength);
    renderer->SetPropertyBlock(s.mpb);
    ++visible;
  }
  s.visibleSpots = visible;
}

}  // namespace QuorvaneGames
