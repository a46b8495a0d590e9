#include "vexa/demo/VEXA_DemoTrailer.h"

#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/demo/VEXA_DemoCarShape.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames {

using platform::GameObject;
using platform::Vector3;

namespace {

constexpr float kSuspension = 0.2f;                 // m of travel, resting at half of it
constexpr float kTrack = 1.7f;                      // m between left and right wheels
constexpr float kAxleSpacing = 1.2f;                // m between the tandem's axles
const Vector3 kBodySize{2.0f, 1.4f, VEXA_DemoTrailer::BodyLength};
const Vector3 kBodyCenter{0.0f, 0.9f, 0.0f};
const Vector3 kCenterOfMass{0.0f, 0.5f, 0.1f};      // low, a little ahead of the tandem's middle

GameObject& Child(GameObject& parent, const char* name, Vector3 local = {}) {
  GameObject* child = GameObject::Create(name, &parent.transform());
  child->transform().SetLocalPosition(local);
  return *child;
}

}  // namespace

std::unique_ptr<platform::Mesh> VEXA_DemoTrailer::BoxMesh() {
  // The wheels' centres stand RestHeight - WheelRadius below the root at rest.
  return VEXA_DemoCarShape::TrailerBox(kBodySize, kBodyCenter, WheelRadius, WheelRadius - RestHeight, kAxleSpacing * 0.5f,
                                       -kAxleSpacing * 0.5f);
}

Vector3 VEXA_DemoTrailer::BoxCenter() { return kBodyCenter; }

void VEXA_DemoTrailer::Build(GameObject& root) {
  auto* trailer = root.AddComponent<VEXA_TrailerController>();
  trailer->Reset();
  auto* box = root.AddComponent<platform::BoxCollider>();
  box->SetSize(kBodySize);
  box->SetCenter(kBodyCenter);
  platform::Rigidbody* body = trailer->Rigid();
  body->SetCenterOfMass(kCenterOfMass);
  trailer->COM->SetLocalPosition(kCenterOfMass);

  // The hitch at the tip of the drawbar, at the root's height: the demo car's
  // hitch height when both stand on flat ground.
  const Vector3 hitch{0.0f, 0.0f, HitchReach};
  trailer->attacher->transform().SetLocalPosition(hitch);
  trailer->TrailerConnectionPoint()->SetLocalPosition(hitch);

  // Support legs under the nose, just clear of the ground while the trailer
  // stands on its wheels.
  const float ground = -RestHeight;
  GameObject& legs = Child(root, "Legs", {0.0f, ground + 0.26f, BodyLength * 0.5f - 0.3f});
  legs.AddComponent<platform::BoxCollider>()->SetSize({1.6f, 0.5f, 0.2f});
  trailer->legs = platform::Ref<GameObject>(&legs);

  GameObject& colliders = root.transform().Find("Wheel Colliders")->gameObject();
  GameObject& models = root.transform().Find("Wheel Models")->gameObject();
  const float x = kTrack * 0.5f;
  const float z = kAxleSpacing * 0.5f;
  const Vector3 at[4] = {{-x, 0.0f, z}, {x, 0.0f, z}, {-x, 0.0f, -z}, {x, 0.0f, -z}};
  for (int i = 0; i < 4; ++i) {
    auto* wheel = Child(colliders, WheelNames[i], at[i]).AddComponent<platform::WheelCollider>();
    wheel->SetRadius(WheelRadius);
    wheel->SetSuspensionDistance(kSuspension);
    VEXA_TrailerController::TrailerWheel entry;
    entry.wheelCollider = platform::Ref<platform::WheelCollider>(wheel);
    entry.wheelModel = platform::Ref<platform::Transform>(&Child(models, WheelNames[i], at[i]).transform());
    entry.steering = i >= 2;
    trailer->trailerWheels.push_back(entry);
  }

  GameObject& lamps = Child(root, "Lamps");
  Child(lamps, "TailLamp_L", {-0.8f, 0.5f, -BodyLength * 0.5f}).AddComponent<VEXA_Light>();
  Child(lamps, "TailLamp_R", {0.8f, 0.5f, -BodyLength * 0.5f}).AddComponent<VEXA_Light>();
}

void VEXA_DemoTrailer::Register(const std::string& name, std::function<void(GameObject& root)> extra) {
  platform::Runtime::Current().RegisterTemplate(name, [extra](GameObject& root) {
    Build(root);
    if (extra) extra(root);
  });
}

VEXA_TrailerController* VEXA_DemoTrailer::Spawn(const std::string& name, Vector3 position,
                                                platform::Quaternion rotation) {
  GameObject* source = platform::Resources::LoadTemplate(name);
  if (source == nullptr) return nullptr;
  return platform::Instantiate(*source, position, rotation)->GetComponent<VEXA_TrailerController>();
}

}  // namespace QuorvaneGames
