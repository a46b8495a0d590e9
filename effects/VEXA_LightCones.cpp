/*
 * Draws fake beam meshes for a vehicle's low- and high-beam headlights and decides in each late
 * pass whether its beams and ground pool show. LatePass builds the beams when needed, resolves the
 * camera, rejects by distance, lamps and budget, then drives cones and pool with one distance
 * fade. Brightness comes from the real lights' intensity, which can be read even while those
 * lights are switched off in favour of the beams. The beams sit below a container shared by all
 * vehicles, not below their own vehicle, so the lifecycle methods hide and destroy them
 * explicitly.
 */
#include "vexa/effects/VEXA_LightCones.h"
#include "vexa/effects/VEXA_LightCones_Internal.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_LightConeBudget.h"
#include "vexa/effects/VEXA_LightConeCamera.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/decal_projector.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/render_pipeline_settings.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"

namespace QuorvaneGames {

using platform::Vector3;
using namespace light_cones_detail;

namespace {

// Shared by every vehicle's beams (main thread).
struct Shared {
  VEXA_SharedCameraLookup camera;
  platform::Ref<platform::Transform> visualsContainer;
  std::array<platform::RaycastHit, VEXA_LightCones::RoadHitCapacity> roadHits{};
  std::uint64_t roadRays = 0;
};

Shared& S() {
  static Shared shared;
  return shared;
}

const bool g_lightConesResets = platform::StaticResets::Register(&VEXA_LightCones::ResetStatics);


template <class T>
T* Own(std::unique_ptr<T> object) {
  return static_cast<T*>(platform::Runtime::Current().OwnRunTimeObject(std::move(object)));
}

void DestroyObject(platform::Object* object) {
  if (object != nullptr) platform::Destroy(object);
}

// Substring search that ignores ASCII case: "DeferredPlus" matches at i = 0, and a name shorter
// than the word returns before the loop.
bool ContainsDeferred(const std::string& name) {
  static constexpr std::string_view kWord = "deferred";
  if (name.size() < kWord.size()) return false;
  for (std::size_t i = 0; i + kWord.size() <= name.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < kWord.size() && match; ++k) {
      const char c = name[i + k];
      match = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == kWord[k];
    }
    if (match) return true;
  }
  return false;
}

std::uint8_t ChannelTo8Bit(float channel) {
  // The integer part of channel x 255, held to 0..255 first (NaN reads 0).
  if (std::isnan(channel)) return 0;
  const float scaled = channel * 255.0f;
  if (scaled <= 0.0f) return 0;
  if (scaled >= 255.0f) return 255;
  // Truncates, does not round: 0.5 gives 127.5 and so 127.
  return static_cast<std::uint8_t>(scaled);
}

}  // namespace

VEXA_LightCones::~VEXA_LightCones() = default;

// ---------------------------------------------------------------------------
// Statics

void VEXA_LightCones::ResetStatics() {
  (void)g_lightConesResets;
  Shared& s = S();
  s.camera.Reset();
  s.visualsContainer = {};
  ForgetPipelineCache();
}

platform::Transform* VEXA_LightCones::VisualsContainer() {
  return SharedContainer(S().visualsContainer, "VEXA_LightConeVisuals");
}

// Turns a failing settings lookup into null, so that callers can fall back to their other sources.
VEXA_Settings* VEXA_LightCones::SettingsOrNull() {
  try {
    return VEXA_Settings::Instance();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Finds the nearest hit on a collider without a rigidbody, so vehicles and other bodies under the
// ray are passed over. The scan compares distances itself and does not count on the buffer's
// order. The result is copied out because the next ray overwrites the shared buffer; on a miss,
// hit is left default-constructed.
bool VEXA_LightCones::RoadRaycast(const Vector3& origin, const Vector3& direction, float length, int mask,
                                  platform::RaycastHit& hit) {
  Shared& s = S();
  hit = platform::RaycastHit{};
  ++s.roadRays;
  const int count = platform::Physics::RaycastNonAlloc(platform::Ray(origin, direction), s.roadHits, length, mask,
                                                       platform::QueryTriggerInteraction::Ignore);
  int best = -1;
  for (int i = 0; i < count; ++i) {
    const platform::RaycastHit& h = s.roadHits[static_cast<std::size_t>(i)];
    platform::Collider* collider = h.collider();
    if (collider == nullptr || h.rigidbody() != nullptr) continue;
    if (best < 0 || h.distance < s.roadHits[static_cast<std::size_t>(best)].distance) best = i;
  }
  if (best < 0) return false;
  hit = s.roadHits[static_cast<std::size_t>(best)];
  return true;
}

std::uint64_t VEXA_LightCones::RoadRaycastCount() { return S().roadRays; }

// One colour throughout, with an alpha that falls with the distance from (63.5, 63.5) and reaches
// 0 at 64 pixels; the circle becomes an ellipse when the square is stretched. Pixel (63, 63) lies
// 0.707 away, so with power 1 its alpha is 0.989, stored as 252.
platform::Texture2D* VEXA_LightCones::MakeEllipticalTintTexture(platform::Color tint, float falloffPower) {
  constexpr int size = DecalTintTextureSize;
  auto texture = std::make_unique<platform::Texture2D>(size, size, false);
  texture->SetName("VEXA_LightPoolTint");
  texture->SetWrapMode(platform::TextureWrapMode::Clamp);
  std::vector<platform::Color32> pixels(static_cast<std::size_t>(size * size));
  const float p = std::max(falloffPower, 0.01f);
  const std::uint8_t r = ChannelTo8Bit(tint.r), g = ChannelTo8Bit(tint.g), b = ChannelTo8Bit(tint.b);
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      const float dx = static_cast<float>(i) - 63.5f;
      const float dy = static_cast<float>(j) - 63.5f;
      const float alpha = std::pow(platform::Mathf::Clamp01(1.0f - std::sqrt(dx * dx + dy * dy) / 64.0f), p);
      platform::Color32& px = pixels[static_cast<std::size_t>(i * size + j)];
      px.r = r;
      px.g = g;
      px.b = b;
      px.a = ChannelTo8Bit(alpha);
    }
  }
  texture->SetPixels32(pixels);
  texture->Apply(false, true);
  return Own(std::move(texture));
}

bool VEXA_LightCones::IsDeferred(const platform::RenderPipelineRendererData* renderer) {
  if (renderer == nullptr) return false;
  try {
    return ContainsDeferred(renderer->renderingModeName());
  } catch (...) {
    return false;
  }
}

// An override skips the shared lookup and with it the keyword update. Otherwise the soft-fade
// keyword is evaluated again only when the lookup refreshed, after it has stored the camera that
// DepthTextureAvailable reads.
platform::Camera* VEXA_LightCones::ResolveCamera(platform::Camera* override) {
  if (override != nullptr) return override;
  bool refreshed = false;
  platform::Camera* camera = S().camera.Resolve(CameraRefreshSeconds, refreshed);
  if (refreshed) ApplySoftFadeKeyword();
  return camera;
}

bool VEXA_LightCones::DepthTextureAvailable() {
  if (const platform::RenderPipelineSettings* settings = platform::RenderPipelineSettings::current()) {
    try {
      return settings->requiresCameraDepthTexture();
    } catch (...) {
      return false;
    }
  }
  // During the first build the lookup may not have run yet, because LatePass builds before it
  // resolves the camera; the main camera answers then.
  const platform::Camera* camera = S().camera.camera.get();
  if (camera == nullptr) camera = platform::Camera::main();
  return camera != nullptr && camera->rendersDepthTexture();
}

void VEXA_LightCones::ApplySoftFadeKeyword() {
  if (DepthTextureAvailable())
    platform::Shader::EnableKeyword(SoftFadeKeyword);
  else
    platform::Shader::DisableKeyword(SoftFadeKeyword);
}

// Asks the car's lights, or without them the car's own object, then looks at the direct children
// of the root, and creates a component only when both fail. A new one goes below the lights object
// if there is one.
VEXA_LightCones* VEXA_LightCones::GetOrCreate(VEXA_CarController* car) {
  if (car == nullptr) return nullptr;
  VEXA_Lights* lights = car->Lights().get();
  VEXA_LightCones* found = lights != nullptr ? lights->LightCones() : car->gameObject().GetComponent<VEXA_LightCones>();
  if (found != nullptr) return found;
  platform::Transform& root = car->transform();
  for (int i = 0; i < root.childCount(); ++i) {
    auto* cones = root.GetChild(i)->gameObject().GetComponent<VEXA_LightCones>();
    // The nearest controller above the child must be this car; otherwise the cones belong to a
    // vehicle nested below it.
    if (cones != nullptr && cones->gameObject().GetComponentInParent<VEXA_CarController>(true) == car) return cones;
  }
  platform::Transform* parent = lights != nullptr ? &lights->transform() : &root;
  return platform::GameObject::Create("VEXA_LightCones", parent)->AddComponent<VEXA_LightCones>();
}

// ---------------------------------------------------------------------------
// Lifecycle

void VEXA_LightCones::Awake() { state_->mpb.Clear(); }

void VEXA_LightCones::OnEnable() {
  if (state_->built) ApplyRealHeadlightTrim();
}

// The beam renderers are not children of this object, so disabling it would leave them drawn; they
// are switched off here and the trimmed real lights come back.
void VEXA_LightCones::OnDisable() {
  HideAll();
  RestoreRealHeadlights();
}

// Lights are restored first, because that walks the cone list which the next call empties.
void VEXA_LightCones::OnDestroy() {
  State& s = *state_;
  RestoreRealHeadlights();
  DestroyConesAndPool();
  DestroyObject(s.runtimeConeMaterial.get());
  DestroyObject(s.runtimePoolMaterial.get());
  if (platform::DecalProjector* decal = s.decal.get()) DestroyObject(&decal->gameObject());
  DestroyObject(s.decalMaterial.get());
  DestroyObject(s.decalTexture.get());
  s.runtimeConeMaterial = {};
  s.runtimePoolMaterial = {};
  s.decal = {};
  s.decalMaterial = {};
  s.decalTexture = {};
}

void VEXA_LightCones::LateUpdate() { LatePass(); }

void VEXA_LightCones::LatePass() {
  if (!EnsureBuilt()) return;
  platform::Camera* camera = ResolveCamera(cameraOverride.get());
  if (camera == nullptr) {
    HideAll();
    return;
  }
  const Vector3 cameraPosition = camera->transform().position();
  const float distance = Vector3::Distance(cameraPosition, VehicleTransform().position());
  // Tested before reporting, so a vehicle that is too far away or dark takes none of the budget's
  // places.
  if (distance > cullDistanceMeters || !AnyLampOn()) {
    HideAll();
    return;
  }
  // Must precede the cutoff read: the first report of a frame computes that cutoff. A vehicle the
  // budget hides still reports, which lets it be ranked and drawn again once it is near enough.
  VEXA_LightConeBudget::Report(distance);
  if (distance > VEXA_LightConeBudget::CutoffDistance()) {
    HideAll();
    return;
  }
  const float distanceFade = VEXA_LightConeMath::DistanceFade01(distance, fadeStartMeters, cullDistanceMeters);
  DriveCones(cameraPosition, distanceFade);
  DrivePool(cameraPosition, distanceFade);
}

// ---------------------------------------------------------------------------
// Beams

VEXA_CarController* VEXA_LightCones::Car() {
  State& s = *state_;
  if (!s.car) s.car = platform::Ref<VEXA_CarController>(gameObject().GetComponentInParent<VEXA_CarController>(true));
  return s.car.get();
}

platform::Transform& VEXA_LightCones::VehicleTransform() const {
  if (VEXA_CarController* car = state_->car.get()) return car->transform();
  if (auto* car = gameObject().GetComponentInParent<VEXA_CarController>(true)) return car->transform();
  return transform();
}

platform::Material* VEXA_LightCones::ResolveConeMaterial() {
  VEXA_Settings* settings = SettingsOrNull();
  platform::Material* material =
      ResolveEffectMaterial(coneMaterial, settings != nullptr ? settings->lightConeMaterial : nullptr,
                            state_->runtimeConeMaterial, ShaderName, "VEXA_LightCone (runtime)");
  if (material == nullptr)
    platform::Debug::LogWarning(
        "[VEXA_LightCones] Shader 'Quorvane Games/VEXA/Light Cone' not found - beams disabled. In a build a shader "
        "is found by name only when a referenced material or the always-included shaders keep it: assign the Cone "
        "Material slot of this component or the Light Cone Material slot of the settings.",
        this);
  return material;
}

// Expects state_->geometry to be filled already. Each call makes a separate mesh from it and hands
// it out through meshOut, because the runtime owns the mesh and DestroyConesAndPool has to destroy
// it apart from the object.
platform::MeshRenderer* VEXA_LightCones::MakeRenderer(const char* objectName, const char* meshName,
                                                      platform::Material* material,
                                                      platform::Ref<platform::Mesh>& meshOut) {
  platform::Mesh* mesh = MakeEffectMesh(meshName, state_->geometry);
  meshOut = platform::Ref<platform::Mesh>(mesh);
  return MakeEffectRenderer(objectName, VisualsContainer(), mesh, material);
}

// An empty cone list still counts as built, so a vehicle that has lamps but no usable headlight is
// not searched again each frame. With no lamps at all or no material it returns false and the next
// pass tries again.
bool VEXA_LightCones::EnsureBuilt() {
  State& s = *state_;
  if (s.built) {
    // A missing first transform means the visuals were destroyed from outside, for instance with
    // their scene; Rebuild clears built and the code below builds anew in the same call.
    if (!s.cones.empty() && !s.cones.front().tf) Rebuild();
    if (s.built) return true;
  }
  VEXA_CarController* car = Car();
  std::vector<VEXA_Light*>& lamps = s.lamps;
  (car != nullptr ? car->gameObject() : gameObject()).GetComponentsInChildren(lamps, true);
  if (lamps.empty()) return false;
  platform::Material* material = ResolveConeMaterial();
  if (material == nullptr) return false;
  VEXA_LightConeMath::BuildCone(coneLength, coneStartRadius, coneEndRadius, radialSegments, lengthSegments,
                                falloffPower, s.geometry);
  for (VEXA_Light* lamp : lamps) {
    if (lamp->lightType != VEXA_Light::LightType::Headlight_LowBeam &&
        lamp->lightType != VEXA_Light::LightType::Headlight_HighBeam)
      continue;
    platform::Light* source = lamp->gameObject().GetComponent<platform::Light>();
    if (source == nullptr) continue;
    Cone cone;
    platform::MeshRenderer* renderer = MakeRenderer("LightCone", "VEXA_LightCone", material, cone.mesh);
    renderer->transform().SetPositionAndRotation(lamp->transform().position(), lamp->transform().rotation());
    cone.vexaLight = platform::Ref<VEXA_Light>(lamp);
    cone.realLight = platform::Ref<platform::Light>(source);
    cone.tf = platform::Ref<platform::Transform>(&renderer->transform());
    cone.renderer = platform::Ref<platform::MeshRenderer>(renderer);
    cone.referenceIntensity = std::max(lamp->intensity, 0.001f);
    // Recorded before the trim below switches the light off; RestoreRealHeadlights relies on it.
    cone.realLightWasEnabled = source->enabled();
    s.cones.push_back(cone);
  }
  // Set before the trim, which does nothing while built is false.
  s.built = true;
  ApplyRealHeadlightTrim();
  ApplySoftFadeKeyword();
  return true;
}

// The light's present intensity relative to the lamp's configured one, held to 0..1: 1.5 of 3
// gives 0.5, 4 of 3 gives 1. Whether the light is enabled is not looked at, so trimmed headlights
// still drive their beams. The reference stored at build time serves when the lamp component is
// gone, and the 0.001 floor avoids a division by zero.
float VEXA_LightCones::LampIntensity01(const Cone& cone) {
  const platform::Light* source = cone.realLight.get();
  if (source == nullptr) return 0.0f;
  const VEXA_Light* lamp = cone.vexaLight.get();
  const float reference = lamp != nullptr ? lamp->intensity : cone.referenceIntensity;
  return platform::Mathf::Clamp01(source->intensity() / std::max(reference, 0.001f));
}

// Strictly greater, the counterpart of the <= test in DriveCones, so both agree on which lamps
// count as lit.
bool VEXA_LightCones::AnyLampOn() const {
  for (const Cone& cone : state_->cones)
    if (LampIntensity01(cone) > minLampIntensity) return true;
  return false;
}

float VEXA_LightCones::BrightestLamp01() const {
  float brightest = 0.0f;
  for (const Cone& cone : state_->cones) brightest = std::max(brightest, LampIntensity01(cone));
  return brightest;
}

int VEXA_LightCones::ActiveConeCount() const {
  int count = 0;
  for (const Cone& cone : state_->cones)
    if (const platform::MeshRenderer* r = cone.renderer.get(); r != nullptr && r->enabled()) ++count;
  return count;
}

void VEXA_LightCones::DriveCones(const Vector3& cameraPosition, float distanceFade) {
  State& s = *state_;
  for (Cone& cone : s.cones) {
    platform::MeshRenderer* renderer = cone.renderer.get();
    VEXA_Light* lamp = cone.vexaLight.get();
    platform::Transform* tf = cone.tf.get();
    if (renderer == nullptr || !cone.realLight || lamp == nullptr || tf == nullptr) continue;
    const Vector3 origin = lamp->transform().position();
    // Comes before the intensity test, so the beams of dark lamps follow too, and before
    // tf->forward() is read for the front fade.
    PlaceIfMoved(*tf, origin, lamp->transform().rotation());
    const float i = LampIntensity01(cone);
    if (i <= minLampIntensity) {
      if (renderer->enabled()) renderer->SetEnabled(false);
      continue;
    }
    const Vector3 toCamera = cameraPosition - origin;
    const float gap = toCamera.magnitude();
    // A camera within 0.001 of the lamp has no usable direction and is treated as beside it. One
    // behind the lamp gives a negative dot, which clamps to 0 and leaves the beam at full
    // strength.
    const float dot = gap > 0.001f ? platform::Mathf::Clamp01(Vector3::Dot(tf->forward(), toCamera / gap)) : 0.0f;
    if (!renderer->enabled()) renderer->SetEnabled(true);
    // Reading the block first keeps other properties set on this renderer. One block object is
    // reused for all cones, so the four values below are written anew for each.
    renderer->GetPropertyBlock(s.mpb);
    s.mpb.SetColor(TintColorId(), coneTint);
    s.mpb.SetFloat(IntensityId(),
                   VEXA_LightConeMath::FrontFade01(dot, frontFade) * i * coneIntensity * distanceFade);
    s.mpb.SetFloat(EdgeSoftnessId(), edgeSoftness);
    s.mpb.SetFloat(InvFadeId(), softFadeFactor);
    renderer->SetPropertyBlock(s.mpb);
  }
}

void VEXA_LightCones::SetConesVisible(bool visible) {
  for (Cone& cone : state_->cones)
    if (platform::MeshRenderer* r = cone.renderer.get(); r != nullptr && r->enabled() != visible) r->SetEnabled(visible);
}

void VEXA_LightCones::HideAll() {
  SetConesVisible(false);
  HidePoolPresenters();
}

// Switches the real lights off once and then does nothing until they are restored, so enabling,
// building and the setter can all call it.
void VEXA_LightCones::ApplyRealHeadlightTrim() {
  State& s = *state_;
  // Nothing to trim before the beams exist; the build trims.
  if (!disableRealHeadlights || s.realLightsTrimmed || !s.built) return;
  for (Cone& cone : s.cones)
    if (platform::Light* light = cone.realLight.get(); light != nullptr && light->enabled()) light->SetEnabled(false);
  s.realLightsTrimmed = true;
}

// Turns on only lights that were on when the cones were built; one that was off then is left as it
// is.
void VEXA_LightCones::RestoreRealHeadlights() {
  State& s = *state_;
  if (!s.realLightsTrimmed) return;
  for (Cone& cone : s.cones)
    if (platform::Light* light = cone.realLight.get(); light != nullptr && cone.realLightWasEnabled)
      light->SetEnabled(true);
  s.realLightsTrimmed = false;
}

void VEXA_LightCones::SetRealHeadlightsDisabled(bool disable) {
  disableRealHeadlights = disable;
  if (disable)
    ApplyRealHeadlightTrim();
  else
    RestoreRealHeadlights();
}

// Meshes and objects are destroyed separately, and those already gone are skipped. Clearing the
// pool refs and poolPosValid keeps the old pool's state from carrying over to a new one.
void VEXA_LightCones::DestroyConesAndPool() {
  State& s = *state_;
  for (Cone& cone : s.cones) {
    DestroyObject(cone.mesh.get());
    if (platform::Transform* tf = cone.tf.get()) DestroyObject(&tf->gameObject());
  }
  s.cones.clear();
  DestroyObject(s.poolMesh.get());
  if (platform::Transform* tf = s.poolTf.get()) DestroyObject(&tf->gameObject());
  s.poolMesh = {};
  s.poolTf = {};
  s.poolRenderer = {};
  s.poolPosValid = false;
}

// Only tears down; the next EnsureBuilt builds from the current fields. Restoring comes first,
// since otherwise the new cones would record trimmed lights as off and a later restore would leave
// them dark.
void VEXA_LightCones::Rebuild() {
  RestoreRealHeadlights();
  DestroyConesAndPool();
  state_->built = false;
}

}  // namespace QuorvaneGames
