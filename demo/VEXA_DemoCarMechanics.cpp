/*
 * Adds brake calipers and a seated driver, all made of unit boxes, to the car's root. Build reads
 * the positions of wheels that already hang below the root, so it has to run after they are
 * created; a wheel that is missing or has no VEXA_WheelCollider gets no caliper. The driver's
 * animator and the controller on the root are tied together by a pointer and by matching parameter
 * names.
 */
#include "vexa/demo/VEXA_DemoCarMechanics.h"

#include <memory>
#include <string>

#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoParts.h"
#include "vexa/effects/VEXA_Caliper.h"
#include "vexa/effects/VEXA_CharacterController.h"
#include "vexa/platform/ui/animator.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/resources.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Color;
using platform::GameObject;
using platform::Vector3;

namespace {

// Adds only a mesh and a renderer, so the part has no physics. The size is used as local scale and
// stays in metres under unscaled parents.
GameObject* Box(const std::string& name, platform::Transform& parent, Vector3 local, Vector3 size,
                platform::Material* material) {
  GameObject* box = GameObject::Create(name, &parent);
  box->transform().SetLocalPosition(local);
  box->transform().SetLocalScale(size);
  box->AddComponent<platform::MeshFilter>()->SetSharedMesh(demo_parts::UnitBox());
  box->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(material);
  return box;
}

}  // namespace

void VEXA_DemoCarMechanics::Build(GameObject& root, const VEXA_DemoCarOptions& options) {
  platform::Material* caliperPaint = demo_parts::LitMaterial("VEXA_DemoCar/Caliper", Color(0.75f, 0.08f, 0.06f, 1.0f));
  for (const char* wheelName : VEXA_DemoCar::WheelNames) {
    platform::Transform* wheelObject = root.transform().Find(wheelName);
    VEXA_WheelCollider* wheel = wheelObject != nullptr ? wheelObject->gameObject().GetComponent<VEXA_WheelCollider>() : nullptr;
    if (wheel == nullptr) continue;
    // Inboard of the tire, over the rear of the disc.
    const float inboard = wheelObject->localPosition().x < 0.0f ? 1.0f : -1.0f;
    // For a left wheel at x -0.75 with radius 0.33 the offset is (0.16, 0.1155, -0.099), which
    // puts the caliper at x -0.59, above and behind the axle.
    const Vector3 at = wheelObject->localPosition() +
                       Vector3(inboard * 0.16f, options.wheelRadius * 0.35f, -options.wheelRadius * 0.3f);
    // Parented to the root, not the wheel, so the wheel object's rotation is not inherited. The
    // suffix skips the first six characters of wheelName, so wheel names must be at least that
    // long.
    GameObject* caliper = Box(std::string("Caliper_") + (wheelName + 6), root.transform(), at, {0.06f, 0.12f, 0.16f},
                              caliperPaint);
    caliper->AddComponent<VEXA_Caliper>()->wheelCollider = wheel;
  }

  // The driver: torso, head and arms in the left seat, facing forward.
  platform::Material* suit = demo_parts::LitMaterial("VEXA_DemoCar/DriverSuit", Color(0.15f, 0.25f, 0.55f, 1.0f));
  platform::Material* skin = demo_parts::LitMaterial("VEXA_DemoCar/DriverSkin", Color(0.85f, 0.68f, 0.55f, 1.0f));
  GameObject* driver = GameObject::Create("Driver", &root.transform());
  // Seated on the floor of the body box.
  const float floor = options.bodyCenter.y - options.bodySize.y * 0.5f;
  driver->transform().SetLocalPosition({-options.track * 0.2f, floor, options.bodyCenter.z - 0.1f});
  // Heights count from the floor: the torso fills 0 to 0.4 m and the head 0.4 to 0.6 m, so they
  // meet.
  Box("Torso", driver->transform(), {0.0f, 0.2f, 0.0f}, {0.34f, 0.4f, 0.22f}, suit);
  Box("Head", driver->transform(), {0.0f, 0.5f, 0.02f}, {0.18f, 0.2f, 0.2f}, skin);
  Box("Arms", driver->transform(), {0.0f, 0.3f, 0.22f}, {0.42f, 0.07f, 0.26f}, suit);
  auto* animator = driver->AddComponent<platform::Animator>();
  // Parameter names here must equal the strings given to the controller below, or it would address
  // parameters this animator lacks.
  animator->AddParameter("Steer", platform::AnimatorParameterType::Float);
  for (const char* flag : {"ShiftGear", "Danger", "Reversing"})
    animator->AddParameter(flag, platform::AnimatorParameterType::Bool);
  auto* character = root.AddComponent<VEXA_CharacterController>();
  character->animator = animator;
  character->driverSteeringParameter = "Steer";
  character->driverShiftingGearParameter = "ShiftGear";
  character->driverDangerParameter = "Danger";
  character->driverReversingParameter = "Reversing";
}

}  // namespace QuorvaneGames
