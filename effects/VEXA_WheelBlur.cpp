/*
 * Lays a streaked disc over each active wheel of the vehicle and controls how strongly it shows.
 * Start makes sure the template exists, then builds one copy per wheel. After that each late pass
 * works in two halves: UpdateBlur advances spin and smoothed blur from the wheel speed, and
 * ShowDiscs turns that state into a shader value and a pose. The wheel list and the blur list are
 * parallel, so index i must mean the same wheel in both. A wheel without a renderer keeps its
 * slot, and the loops skip it.
 */
#include "vexa/effects/VEXA_WheelBlur.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_GetBounds.h"
#include "vexa/core/vehicle/VEXA_VehicleView.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/resources.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Quaternion;
using platform::Vector3;

namespace {

// A disc of radius 5.5 in the x-z plane (faces up and down), streaked by
// vertex colour: bright spokes of blur with fainter gaps, denser toward the
// rim. At the default scale 0.06 it covers a wheel of 0.33 m radius.
std::unique_ptr<platform::Mesh> StreakedDisc() {
  // The spoke loops run over 2 × 36 = 72 segments of 5 degrees each.
  constexpr int kSpokes = 36;
  constexpr float kRadius = 5.5f;
  constexpr float kHub = 1.6f;
  auto mesh = std::make_unique<platform::Mesh>("VEXA_BlurredWheel");
  std::vector<Vector3> vertices;
  std::vector<platform::Color> colors;
  std::vector<int> triangles;
  const platform::Color hub(0.55f, 0.56f, 0.58f, 0.85f);
  const platform::Color streak(0.30f, 0.31f, 0.33f, 0.9f);
  const platform::Color gap(0.12f, 0.12f, 0.13f, 0.55f);
  // Per side: the centre, then per spoke edge one hub and one rim vertex.
  for (const float side : {1.0f, -1.0f}) {
    const int base = static_cast<int>(vertices.size());
    vertices.push_back(Vector3::zero());
    colors.push_back(hub);
    // Runs one past the last segment: edge 72 lies on edge 0 and closes the ring, so a side has 1
    // + 73 × 2 = 147 vertices.
    for (int i = 0; i <= kSpokes * 2; ++i) {
      const float angle = static_cast<float>(i) * platform::Mathf::PI / static_cast<float>(kSpokes);
      const Vector3 dir(std::cos(angle), 0.0f, std::sin(angle));
      vertices.push_back(dir * kHub);
      colors.push_back(hub);
      vertices.push_back(dir * kRadius);
      // Colours change every two edges: 0 and 1 are streak, 2 and 3 gap, so the pattern repeats
      // every 20 degrees. Edge 72 comes out as streak like edge 0, which leaves no visible seam.
      colors.push_back((i / 2) % 2 == 0 ? streak : gap);
    }
    for (int i = 0; i < kSpokes * 2; ++i) {
      // Hub and rim vertices alternate after the centre. For the last segment, i = 71, r1 is base
      // + 146, the side's last vertex.
      const int h0 = base + 1 + i * 2, r0 = h0 + 1, h1 = h0 + 2, r1 = h0 + 3;
      // Winding by side, so each face is drawn from its own side.
      if (side > 0.0f) {
        triangles.insert(triangles.end(), {base, h1, h0, h0, h1, r1, h0, r1, r0});
      } else {
        triangles.insert(triangles.end(), {base, h0, h1, h0, r1, h1, h0, r0, r1});
      }
    }
  }
  // Both sides have the same vertex count and the upper one was added first, so the first half
  // points up. This must run before the vertices are moved into the mesh, because it reads their
  // count.
  std::vector<Vector3> normals;
  normals.reserve(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i)
    normals.push_back(i < vertices.size() / 2 ? Vector3::up() : Vector3::down());
  mesh->SetVertices(std::move(vertices));
  mesh->SetColors(std::move(colors));
  mesh->SetTriangles(std::move(triangles));
  mesh->SetNormals(std::move(normals));
  mesh->RecalculateBounds();
  return mesh;
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

int VEXA_WheelBlur::BlurIntensityID() {
  static const int id = platform::Shader::PropertyToID("_BlurIntensity");
  return id;
}

// Keeps a bad or very large angle out of the rotations built in Pose: 725 gives 5, -370 gives -10,
// infinity gives 0.
float VEXA_WheelBlur::SafeAngle(float degrees) {
  if (!Finite(degrees)) return 0.0f;
  return std::fmod(degrees, 360.0f);
}

// Hides the disc up close, where the real wheel can be seen: 0 up to 1.5 m, 0.5 at 3.25 m, 1 from
// 5 m on.
float VEXA_WheelBlur::CameraFade(bool hasCamera, float distance) {
  if (!hasCamera) return 1.0f;
  return platform::Mathf::Clamp01((distance - 1.5f) / 3.5f);
}

const VEXA_WheelBlur::WheelOverride* VEXA_WheelBlur::GetWheelOverride(const VEXA_WheelCollider* wheelCollider) const {
  // Without this check a null argument could match an entry whose own wheel reference is empty.
  if (wheelCollider == nullptr) return nullptr;
  for (const WheelOverride& entry : wheelOverrides)
    if (entry.wheelCollider.get() == wheelCollider) return &entry;
  return nullptr;
}

void VEXA_WheelBlur::EnsureDefaultTemplate() {
  platform::Runtime& runtime = platform::Runtime::Current();
  if (runtime.HasTemplate(DefaultTemplateName)) return;
  runtime.RegisterTemplate(DefaultTemplateName, [](platform::GameObject& holder) {
    // The renderer sits on a child because Pose moves and spins the holder, while the child
    // carries the fixed upright turn and the scale.
    platform::GameObject* child = platform::GameObject::Create("BlurredMesh", &holder.transform());
    // The runtime takes ownership of the mesh; the filter only gets a pointer to it.
    auto* shared = static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(StreakedDisc()));
    child->AddComponent<platform::MeshFilter>()->SetSharedMesh(shared);
    auto* renderer = child->AddComponent<platform::MeshRenderer>();
    renderer->shadowCastingMode = platform::ShadowCastingMode::Off;
    renderer->receiveShadows = false;
    renderer->SetSharedMaterial(platform::Resources::Load<platform::Material>(DefaultMaterialName));
  });
}

void VEXA_WheelBlur::Start() {
  VEXA_Component::Start();
  EnsureDefaultTemplate();
  CreateRenderers();
}

void VEXA_WheelBlur::DestroyRenderers() {
  platform::GameObject& self = gameObject();
  // Destruction is deferred to the end of the frame, so the child count stays put and a forward
  // walk reaches every child. The Editor form removes children at once and therefore takes the
  // last one until none is left.
  for (std::size_t i = 0; i < self.childCount(); ++i) platform::Destroy(self.child(i));
}

void VEXA_WheelBlur::DestroyRenderersEditor() {
  platform::GameObject& self = gameObject();
  while (self.childCount() > 0) platform::DestroyImmediate(self.child(self.childCount() - 1));
}

void VEXA_WheelBlur::CreateRenderers() {
  // Must come before any copy is made, since it marks every child present at that moment. Clearing
  // both lists next means that a missing vehicle or no wheels leaves them empty, and UpdateBlur
  // then returns at once.
  DestroyRenderers();
  wheels_->clear();
  blur_->clear();
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  std::vector<VEXA_WheelCollider*> found;
  car->gameObject().GetComponentsInChildren(found, false);
  if (found.empty()) return;
  wheels_->resize(found.size());
  blur_->assign(found.size(), 0.0f);
  const VEXA_Settings* settings = VEXASettings();
  const platform::GameObject* source = settings != nullptr ? settings->wheelBlur.get() : nullptr;
  for (std::size_t i = 0; i < found.size(); ++i) {
    Wheel& wheel = (*wheels_)[i];
    wheel.wheelCollider = platform::Ref<VEXA_WheelCollider>(found[i]);
    // Without a template the slot keeps its collider but has no renderer.
    if (source == nullptr) continue;
    platform::GameObject* copy = platform::Instantiate(*source, &transform());
    copy->transform().SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
    wheel.blurredWheel = platform::Ref<platform::MeshRenderer>(copy->GetComponentInChildren<platform::MeshRenderer>());
    const WheelOverride* entry = GetWheelOverride(found[i]);
    // An override without a material falls back to the shared one; if that is empty too, the
    // template's material stays.
    platform::Material* material =
        entry != nullptr && entry->material != nullptr ? entry->material : targetMaterial;
    platform::MeshRenderer* renderer = wheel.blurredWheel.get();
    if (renderer == nullptr) continue;
    if (material != nullptr) renderer->SetSharedMaterial(material);
    // Hidden and posed over its wheel at once: an unposed copy would stand at
    // the template's own size until the first late pass, and whoever measures
    // the vehicle's renderers before that (the blob shadow) would see it.
    WriteIntensity(*renderer, 0.0f);
    Pose(wheel, false);
  }
}

void VEXA_WheelBlur::WriteIntensity(platform::MeshRenderer& renderer, float value) {
  platform::MaterialPropertyBlock& block = *blurPropertyBlock_;
  // Loads the renderer's current block first, so that setting one float keeps its other
  // properties. The block is shared by all wheels and must be refilled for each.
  renderer.GetPropertyBlock(block);
  block.SetFloat(BlurIntensityID(), value);
  renderer.SetPropertyBlock(block);
}

// The order matters: position, spin and steer, sideways shift, camber, then damage wobble on the
// finished rotation. Position and rotation start afresh from the wheel on each call, so shift,
// camber and wobble don't add up over frames.
void VEXA_WheelBlur::Pose(Wheel& wheel, bool atBoundsCenter) {
  platform::MeshRenderer* renderer = wheel.blurredWheel.get();
  VEXA_WheelCollider* collider = wheel.wheelCollider.get();
  platform::Transform* holder = renderer != nullptr ? renderer->transform().parent() : nullptr;
  platform::Transform* model = collider != nullptr ? collider->wheelModel.get() : nullptr;
  if (holder == nullptr || model == nullptr) return;
  const WheelOverride* entry = GetWheelOverride(collider);
  const Vector3 shift = entry != nullptr ? entry->offset : offset;
  const float size = entry != nullptr ? entry->scale : scale;

  holder->SetPosition(atBoundsCenter ? VEXA_GetBounds::GetBoundsCenter(*model) : model->position());
  // At the default 0.25 a wheel at 1000 rpm adds 1200 per second to wheelRPM, which turns the disc
  // 300 degrees per second.
  const float spin = SafeAngle(wheel.wheelRPM * rotationSpeed);
  if (collider->physicalAlignment)
    holder->SetRotation(collider->GetAlignmentRotation() * Quaternion::AngleAxis(spin, Vector3::right()));
  else
    holder->SetRotation(collider->transform().rotation() *
                        Quaternion::Euler(spin, SafeAngle(collider->solverSteerDeg), 0.0f));

  // The side is read once, before the shift, and reused for camber and the mesh turn. With the
  // default offset a holder at local x 0.8 moves to 0.9, one at -0.8 to -0.9.
  const bool right = holder->localPosition().x > 0.0f;
  holder->SetLocalPosition(right ? holder->localPosition() + shift : holder->localPosition() - shift);
  if (!collider->physicalAlignment) {
    const VEXA_CarController* car = CarController();
    const Vector3 forward = car != nullptr ? car->transform().forward() : transform().forward();
    // Camber tilts about the vehicle's forward axis in world space, hence the multiplication from
    // the left, with its sign mirrored between the sides.
    const float camber = Finite(collider->camber) ? collider->camber : 0.0f;
    holder->SetRotation(Quaternion::AngleAxis(right ? camber : -camber, forward) * holder->rotation());
  }
  // The disc mesh lies flat in its x-z plane; 90 degrees about z stands it upright on the axle.
  renderer->transform().SetLocalRotation(right ? Quaternion::Euler(0.0f, 180.0f, 90.0f)
                                               : Quaternion::Euler(0.0f, 0.0f, 90.0f));
  holder->SetRotation(collider->ApplyDamageWobble(holder->rotation()));
  renderer->transform().SetLocalScale(Vector3(size, size, size));
}

void VEXA_WheelBlur::LateUpdate() { UpdateBlur(platform::Time::deltaTime()); }

void VEXA_WheelBlur::UpdateBlur(float dt) {
  std::vector<Wheel>& wheels = *wheels_;
  if (wheels.empty()) return;
  // The spin and the smoothed blur follow the wheels every frame, seen or not.
  const float follow = platform::Mathf::Clamp01(dt * smoothness);
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    Wheel& wheel = wheels[i];
    VEXA_WheelCollider* collider = wheel.wheelCollider.get();
    if (wheel.blurredWheel.get() == nullptr || collider == nullptr) continue;
    float rpm = collider->Rpm();
    // A non-finite reading reuses the last good speed, so spin and blur carry on without a jump.
    if (!Finite(rpm)) rpm = wheel.lastFiniteRPM;
    wheel.lastFiniteRPM = rpm;
    // rpm × 6 is degrees per second, and a fifth of that is accumulated: 1000 rpm over 0.02 s adds
    // 24.
    wheel.wheelRPM += rpm * 6.0f / 5.0f * dt;
    if (!Finite(wheel.wheelRPM)) wheel.wheelRPM = 0.0f;
    float& blur = (*blur_)[i];
    if (!Finite(blur)) blur = 0.0f;
    // The absolute value makes reversing blur like driving forward. With dt 0.02 and smoothness 20
    // the step is 0.4, so at 1000 rpm the blur goes 0, 0.2, 0.32 toward 0.5. The clamped step
    // keeps a long frame from overshooting.
    blur += (std::fabs(rpm / 2000.0f) - blur) * follow;
  }
  // The discs are shown and posed only for a frame that draws the vehicle.
  if (VEXA_VehicleView::Skips(CarController(), *this, 0, &CatchUpDiscs)) return;
  ShowDiscs();
}

// Matches the callback that UpdateBlur hands to the vehicle view, with this component as owner. It
// needs no frame time, because spin and blur were already advanced; it only shows them, and only
// while the component is still active.
void VEXA_WheelBlur::CatchUpDiscs(platform::Component& owner, int /*part*/) {
  auto& blur = static_cast<VEXA_WheelBlur&>(owner);
  if (blur.isActiveAndEnabled()) blur.ShowDiscs();
}

void VEXA_WheelBlur::ShowDiscs() {
  std::vector<Wheel>& wheels = *wheels_;
  // The player camera's position, once per pass.
  bool hasCamera = false;
  Vector3 cameraPosition;
  // If any link is missing or the camera is disabled, hasCamera stays false and the discs get full
  // fade.
  if (const VEXA_SceneManager* manager = VEXA_SceneManager::Existing())
    if (const VEXA_Camera* player = manager->activePlayerCamera.get())
      if (const platform::Camera* camera = player->actualCamera.get();
          camera != nullptr && camera->isActiveAndEnabled()) {
        hasCamera = true;
        cameraPosition = camera->transform().position();
      }
  const float strength = platform::Mathf::Clamp01(multiplier);
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    Wheel& wheel = wheels[i];
    platform::MeshRenderer* renderer = wheel.blurredWheel.get();
    VEXA_WheelCollider* collider = wheel.wheelCollider.get();
    if (renderer == nullptr || collider == nullptr) continue;
    const platform::Transform* model = collider->wheelModel.get();
    const float distance =
        hasCamera && model != nullptr ? Vector3::Distance(cameraPosition, model->position()) : 0.0f;
    const float fade = CameraFade(hasCamera && model != nullptr, distance);
    // For example, blur 0.5 seen from 3.25 m at multiplier 1 writes 0.25.
    WriteIntensity(*renderer, fade * (*blur_)[i] * strength);
    Pose(wheel, false);
  }
}

void VEXA_WheelBlur::Reload() {
  for (Wheel& wheel : *wheels_) {
    platform::MeshRenderer* renderer = wheel.blurredWheel.get();
    if (renderer == nullptr || wheel.wheelCollider.get() == nullptr) continue;
    // Zeroed before Pose, which derives the spin angle from it.
    wheel.wheelRPM = 0.0f;
    WriteIntensity(*renderer, 0.0f);
    Pose(wheel, false);
  }
}

// Changes only the pose; the next ShowDiscs puts the holders back at the model position.
void VEXA_WheelBlur::Toggle() {
  for (Wheel& wheel : *wheels_)
    if (wheel.blurredWheel.get() != nullptr && wheel.wheelCollider.get() != nullptr) Pose(wheel, true);
}

}  // namespace QuorvaneGames
