/*
 * Adds a leaning body and a hinged hood to a car template, each only if the options ask for it.
 * Both steps look up the child "Body" by name, so it has to exist before Dress runs: the tilt
 * takes it as its target and the hood copies its materials. The hood is a rigidbody of its own,
 * joined to the root's rigidbody, with its mesh and collider on a child object.
 */
#include "vexa/demo/VEXA_DemoCarTilt.h"

#include <memory>

#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarShape.h"
#include "vexa/demo/VEXA_DemoLayers.h"
#include "vexa/effects/VEXA_BodyTilt.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::GameObject;
using platform::Vector3;

void VEXA_DemoCarTilt::Dress(GameObject& root, const VEXA_DemoCarOptions& options) {
  if (options.bodyTilt) AddBodyTilt(root);
  if (options.hood) AddHood(root, options);
}

void VEXA_DemoCarTilt::AddBodyTilt(GameObject& root) {
  auto* addOns = root.GetComponentInChildren<VEXA_OtherAddons>(true);
  // The holder goes under the add-on container, which is found even while inactive, or directly
  // under the root if there is none. Without a "Body" child the tilt is still added, with no
  // target from here.
  GameObject* holder = GameObject::Create("BodyTilt", addOns != nullptr ? &addOns->transform() : &root.transform());
  auto* tilt = holder->AddComponent<VEXA_BodyTilt>();
  if (platform::Transform* body = root.transform().Find("Body")) tilt->tiltTargets.emplace_back(body);
}

GameObject* VEXA_DemoCarTilt::AddHood(GameObject& root, const VEXA_DemoCarOptions& options) {
  VEXA_DemoLayers::Apply();  // the hood goes on the detachable-part layer
  const Vector3 size{options.bodySize.x * 0.9f, HoodThickness, HoodLength};
  const float top = options.bodyCenter.y + options.bodySize.y * 0.5f;
  const float front = options.bodyCenter.z + options.bodySize.z * 0.5f;
  GameObject* hood = GameObject::Create("Hood", &root.transform());
  // Centres the panel 0.6 m behind a 0.05 m gap from the box's front, so its rear edge lies 1.25 m
  // behind that front. Half the thickness in y rests its underside on the box's top.
  hood->transform().SetLocalPosition({0.0f, top + HoodThickness * 0.5f, front - 0.05f - HoodLength * 0.5f});

  // The panel's shape is a child, so moving the panel's origin onto its
  // hinge leaves the shape where it was.
  GameObject* shape = GameObject::Create("HoodPanel", &hood->transform());
  // Drawn lying on the bonnet's slope; the collider keeps the panel's box.
  std::unique_ptr<platform::Mesh> made =
      VEXA_DemoCarShape::CarPanel(options, size.x, size.z, 0.012f, hood->transform().localPosition());
  made->SetName("DemoCarHood");
  auto* mesh = static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(std::move(made)));
  shape->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
  auto* renderer = shape->AddComponent<platform::MeshRenderer>();
  // Sub-mesh indices are shared with the car body, so its material list fits the panel entry by
  // entry.
  if (platform::Transform* body = root.transform().Find("Body"))
    if (const auto* paint = body->gameObject().GetComponent<platform::MeshRenderer>())
      renderer->sharedMaterials = paint->sharedMaterials;
  auto* collider = shape->AddComponent<platform::BoxCollider>();
  collider->SetSize(size);

  auto* rigid = hood->AddComponent<platform::Rigidbody>();
  rigid->SetMass(HoodMass);
  rigid->SetDrag(0.0f);
  rigid->SetAngularDrag(0.05f);

  // Hinged at the rear edge across the car; it opens upward (front edge up).
  auto* joint = hood->AddComponent<platform::ConfigurableJoint>();
  joint->SetConnectedBody(root.GetComponent<platform::Rigidbody>());
  // The hinge is half a length behind the origin, z = -0.6, at the panel's rear edge.
  joint->SetAnchor({0.0f, 0.0f, -HoodLength * 0.5f});
  joint->SetAxis(Vector3::right());
  joint->SetAngularXMotion(platform::ConfigurableJointMotion::Limited);
  joint->SetAngularYMotion(platform::ConfigurableJointMotion::Locked);
  joint->SetAngularZMotion(platform::ConfigurableJointMotion::Locked);
  joint->SetXMotion(platform::ConfigurableJointMotion::Locked);
  joint->SetYMotion(platform::ConfigurableJointMotion::Locked);
  joint->SetZMotion(platform::ConfigurableJointMotion::Locked);
  platform::SoftJointLimit low;
  // The built pose is angle 0 and also the upper limit, so the panel turns one way only. At -60°
  // the front edge stands about 1.2 * sin 60° = 1.04 m above the hinge.
  low.limit = -60.0f;
  joint->SetLowAngularXLimit(low);
  platform::SoftJointLimit high;
  high.limit = 0.0f;
  joint->SetHighAngularXLimit(high);

  auto* part = hood->AddComponent<VEXA_DetachablePart>();
  part->partType = VEXA_DetachablePart::DetachablePartType::Hood;
  // The collider sits on the child, so it is handed to the part explicitly.
  part->partColliders.emplace_back(collider);
  return hood;
}

}  // namespace QuorvaneGames
