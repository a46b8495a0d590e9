// The open chassis rig's set-up: its roles, their resolution to model
// objects, the validation of the model against the geometry, the binding that
// records what the per-frame pose drives, and the two authoring operations.

#include "vexa/effects/VEXA_OpenChassisRig.h"

#include <cmath>
#include <string_view>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Quaternion;
using platform::SkinnedMeshRenderer;
using platform::Transform;
using platform::Vector3;

namespace {

constexpr const char* kLogLead = "Mechanical chassis rig: ";

// Roles whose objects the pose moves; each needs an object of its own.
bool IsDrivenRole(std::string_view role) {
  // Single roles are compared whole and numbered or per-wheel ones by prefix. Roles missing here,
  // such as TieInner_, Pinion or Leaf_, may share an object with another role.
  if (role == "Rack" || role == "RearAxle" || role == "PropShaft" || role == "PropSlip") return true;
  for (std::string_view prefix : {"Knuckle_", "LowerArm_", "UpperArm_", "TieRod_", "SpringRoot_", "DamperBodyRoot_",
                                  "DamperRodRoot_", "Shackle_", "BrakePad_", "ColumnSpin_"}) {
    if (role.starts_with(prefix)) return true;
  }
  return false;
}

// Depth first, each parent before its children, inactive objects included.
template <class F>
void ForEachInHierarchy(Transform& root, F&& visit) {
  visit(root);
  for (int i = 0; i < root.childCount(); ++i) ForEachInHierarchy(*root.GetChild(i), visit);
}

// True when `object` is `group` or one of its descendants.
bool InsideOf(const Transform& object, const Transform& group) {
  for (const Transform* t = &object; t != nullptr; t = t->parent()) {
    if (t == &group) return true;
  }
  return false;
}

// Keys carry the `OC_` lead. Null is returned both for an unknown key and for an entry whose
// object no longer exists, so callers need a single test.
const Transform* Find(const VEXA_OpenChassisRig::PartMap& parts, std::string_view key) {
  for (const auto& entry : parts) {
    if (entry.key == key) return entry.object.get();
  }
  return nullptr;
}

// The renderer's box in its object's local space; false for renderers that
// draw in world space (trails, particles).
bool LocalBounds(const platform::Renderer& renderer, platform::Bounds& out) {
  switch (renderer.kind()) {
    case platform::RendererKind::Mesh: {
      const auto* filter = renderer.gameObject().GetComponent<platform::MeshFilter>();
      const platform::Mesh* mesh = filter != nullptr ? filter->sharedMesh() : nullptr;
      // A mesh renderer without a mesh still returns true with a box of no size, so its object's
      // origin counts as one point in WheelModelCenter.
      out = mesh != nullptr ? mesh->bounds() : platform::Bounds(Vector3::zero(), Vector3::zero());
      return true;
    }
    case platform::RendererKind::SkinnedMesh:
      out = static_cast<const SkinnedMeshRenderer&>(renderer).localBounds;
      return true;
    case platform::RendererKind::Sprite: {
      float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      static_cast<const platform::SpriteRenderer&>(renderer).LocalRect(x0, y0, x1, y1);
      // Turns two corners into centre and size: (-1, 0) and (3, 2) become centre (1, 1) and size
      // (4, 2), flat in z.
      out = platform::Bounds(Vector3((x0 + x1) / 2.0f, (y0 + y1) / 2.0f, 0.0f), Vector3(x1 - x0, y1 - y0, 0.0f));
      return true;
    }
    case platform::RendererKind::Trail:
    case platform::RendererKind::Particle:
      return false;
  }
  return false;
}

// Keeps what follows the last dot, so "Body.Length" becomes "Length"; a name without a dot stays
// whole.
std::string ShortShapeName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

// The skinned mesh with a mesh on the part, or nullptr.
SkinnedMeshRenderer* SkinnedMeshOf(const Transform& part) {
  auto* renderer = part.gameObject().GetComponent<SkinnedMeshRenderer>();
  return renderer != nullptr && renderer->sharedMesh() != nullptr ? renderer : nullptr;
}

// The part needs a skinned mesh whose shapes include every name (equal, or ending "." + name).
std::string CheckShapes(const VEXA_OpenChassisRig::PartMap& parts, const std::string& key,
                        std::initializer_list<std::string_view> names) {
  const Transform* part = Find(parts, key);
  // The message drops the three characters of the `OC_` lead, so it shows the role as a binding
  // spells it.
  if (part == nullptr) return "Assign binding: " + key.substr(3);
  const SkinnedMeshRenderer* renderer = SkinnedMeshOf(*part);
  if (renderer == nullptr) return key + " needs an imported blendshape mesh.";
  const platform::Mesh& mesh = *renderer->sharedMesh();
  for (std::string_view name : names) {
    bool found = false;
    for (int i = 0; i < mesh.blendShapeCount() && !found; ++i) {
      const std::string_view shape = mesh.GetBlendShapeName(i);
      // The dot test keeps a longer name from passing for a shorter one: "Leaf.dz" satisfies "dz",
      // while "backdz" does not. The size comparison ensures that there is a character in front of
      // the suffix to look at.
      found = shape == name || (shape.size() > name.size() && shape.ends_with(name) &&
                                shape[shape.size() - name.size() - 1] == '.');
    }
    if (!found) return key + " is missing blendshape " + std::string(name);
  }
  return {};
}

}  // namespace

// ---- Roles ----

std::vector<std::string> VEXA_OpenChassisRig::RequiredRoles() const {
  // The list follows the enabled mechanisms and the counts in Geometry. ResolveParts demands an
  // object for each entry, so a role added here becomes compulsory for the model. With every
  // mechanism off, 16 roles remain.
  const Mechanisms& m = mechanisms;
  std::vector<std::string> roles{"Rack", "RearAxle"};
  for (int w = 0; w < 4; ++w) {
    const std::string code = Codes[static_cast<std::size_t>(w)];
    // Wheels 0 and 1 are the front pair, 2 and 3 the rear pair; the rest of the rig uses the same
    // order.
    const bool front = w < 2;
    roles.push_back("Knuckle_" + code);
    if (front) {
      for (const char* prefix : {"LowerArm_", "UpperArm_", "TieRod_", "TieInner_", "TieOuter_"})
        roles.push_back(prefix + code);
    }
    if (m.pads) {
      roles.push_back("BrakePad_" + code + "-1");
      roles.push_back("BrakePad_" + code + "1");
    }
    if (m.hoses) {
      for (const char* prefix : {"BrakeHose_", "HoseEnd_", "HoseTangent_"}) roles.push_back(prefix + code);
    }
    // Dampers need these markers at all four wheels, springs at the front ones. The joint
    // condition adds them once even when both mechanisms are on.
    if (m.dampers || (m.springs && front)) {
      roles.push_back("ShockLower_" + code);
      roles.push_back("ShockUpper_" + code);
    }
    if (m.dampers) {
      roles.push_back("DamperBodyRoot_" + code);
      // Bind makes a second damper link at the rear wheels only, so the front ones need no rod
      // object.
      if (!front) roles.push_back("DamperRodRoot_" + code);
    }
    if (front && m.springs) {
      roles.push_back("SpringRoot_" + code);
      roles.push_back("Spring_" + code);
    }
    if (!front && m.leaves) {
      roles.push_back("Shackle_" + code);
      for (int j = 0; j < geometry.leavesPerSide; ++j) roles.push_back("Leaf_" + code + "_" + std::to_string(j));
    }
  }
  if (m.column) {
    for (int i = 0; i < geometry.columnSegments; ++i) roles.push_back("ColumnSpin_" + std::to_string(i));
  }
  if (m.driveshaft) {
    for (const char* role : {"PropShaft", "PropSlip", "TransmissionOutput", "Pinion"}) roles.emplace_back(role);
  }
  return roles;
}

// Reduces an exported object name to its role key: "OC_Rack_Export.001" loses "_Export" and then
// everything from the first dot, which leaves "OC_Rack".
std::string VEXA_OpenChassisRig::CleanName(std::string_view name) {
  std::string cleaned(name);
  for (std::size_t at = cleaned.find("_Export"); at != std::string::npos; at = cleaned.find("_Export", at))
    cleaned.erase(at, 7);
  const std::size_t dot = cleaned.find('.');
  if (dot != std::string::npos) cleaned.resize(dot);
  return cleaned;
}

// ---- Resolution ----

bool VEXA_OpenChassisRig::Inside(const Transform& object) const { return InsideOf(object, transform()); }

bool VEXA_OpenChassisRig::ResolveParts(PartMap& out, std::string& error) const {
  // The list is filled as the checks proceed, so after a failure it may hold part of the roles and
  // should not be used.
  out.clear();
  const std::vector<std::string> required = RequiredRoles();
  auto isRequired = [&required](std::string_view role) {
    for (const std::string& r : required) {
      if (r == role) return true;
    }
    return false;
  };
  auto fail = [&error](std::string message) {
    error = std::move(message);
    return false;
  };

  // One explicit binding is enough to switch the name search off altogether. A half-filled list
  // therefore fails on its first missing role and is not completed from object names.
  if (!bindings.empty()) {
    for (const PartBinding& binding : bindings) {
      if (binding.role.empty()) return fail("Each explicit binding needs a role and target.");
      // Bindings of roles that the current mechanisms do not use are skipped before their target
      // is looked at, so they may stay in the list empty or doubled while a mechanism is off.
      if (!isRequired(binding.role)) continue;
      const Transform* target = binding.target.get();
      if (target == nullptr) return fail("Each explicit binding needs a role and target.");
      if (!Inside(*target)) return fail(binding.role + " belongs to another hierarchy.");
      const std::string key = Prefix + binding.role;
      if (Find(out, key) != nullptr) return fail("Duplicate binding role: " + binding.role);
      out.push_back({key, platform::Ref<Transform>(const_cast<Transform*>(target))});
    }
  } else {
    ForEachInHierarchy(transform(), [&](Transform& object) {
      const std::string cleaned = CleanName(object.gameObject().name());
      if (!std::string_view(cleaned).starts_with(Prefix) || !isRequired(std::string_view(cleaned).substr(3))) return;
      // The first match in depth-first order wins and later objects with the same cleaned name are
      // ignored, whereas a doubled explicit binding is an error.
      if (Find(out, cleaned) == nullptr) out.push_back({cleaned, platform::Ref<Transform>(&object)});
    });
  }

  for (const std::string& role : required) {
    if (Find(out, Prefix + role) == nullptr) return fail("Assign binding: " + role);
  }

  std::vector<const Transform*> driven;
  for (const PartEntry& entry : out) {
    const std::string_view role = std::string_view(entry.key).substr(3);
    if (!IsDrivenRole(role)) continue;
    const Transform* object = entry.object.get();
    // An object with two driven roles would have one pose overwritten by the other, and driving
    // the root would move the whole vehicle.
    bool taken = object == &transform();
    for (const Transform* other : driven) taken = taken || other == object;
    if (taken) return fail("Driven roles need distinct objects and cannot drive the vehicle root: " + std::string(role));
    driven.push_back(object);
  }

  for (const PartEntry& entry : out) {
    if (!std::string_view(entry.key).starts_with("OC_LowerArm_") && !std::string_view(entry.key).starts_with("OC_UpperArm_")) continue;
    // The walk begins at the parent because the arm is itself a driven object, and it ends below
    // the vehicle root. A driven object on the way would carry the hinge along with it.
    for (const Transform* t = entry.object->parent(); t != nullptr && t != &transform(); t = t->parent()) {
      for (const Transform* other : driven) {
        if (other == t) return fail("Arm hinges must stay fixed to the chassis, outside driven groups: " + entry.key);
      }
    }
  }
  return true;
}

// ---- Validation ----

Vector3 VEXA_OpenChassisRig::RootPoint(const Transform& object) const {
  // Comparisons with Geometry are made in this root space, so the vehicle's place, heading and
  // scale do not affect them.
  return transform().InverseTransformPoint(object.position());
}

float VEXA_OpenChassisRig::LocalDistance(const Transform& a, const Transform& b) const {
  // The result is in root units, not world metres: under a root scale of 2, points one metre apart
  // are 0.5 apart here.
  return Vector3::Distance(RootPoint(a), RootPoint(b));
}

// The centre is the middle of a box around the model's drawn renderers, not the model object's
// pivot, so a pivot placed off-centre does not matter.
Vector3 VEXA_OpenChassisRig::WheelModelCenter(const Transform& model) const {
  const platform::Matrix4x4 toRoot = transform().worldToLocalMatrix();
  bool any = false;
  Vector3 lo, hi;
  ForEachInHierarchy(const_cast<Transform&>(model), [&](Transform& object) {
    // Inactive objects add nothing to the box, although the walk goes through them.
    if (!object.gameObject().activeInHierarchy()) return;
    for (platform::Renderer* renderer : object.gameObject().GetComponents<platform::Renderer>()) {
      platform::Bounds local;
      if (!LocalBounds(*renderer, local)) continue;
      const platform::Matrix4x4 toWorld = object.localToWorldMatrix();
      for (int corner = 0; corner < 8; ++corner) {
        const Vector3 e = local.extents();
        // The three bits of `corner` pick the signs: 5 is binary 101 and gives +x, -y, +z. All
        // eight corners are needed because a rotated box can reach furthest at any of them.
        const Vector3 offset((corner & 1) != 0 ? e.x : -e.x, (corner & 2) != 0 ? e.y : -e.y,
                             (corner & 4) != 0 ? e.z : -e.z);
        const Vector3 p = toRoot.MultiplyPoint3x4(toWorld.MultiplyPoint3x4(local.center() + offset));
        // The first point starts the box; growing it from zero vectors would wrongly include the
        // root's origin.
        lo = any ? Vector3::Min(lo, p) : p;
        hi = any ? Vector3::Max(hi, p) : p;
        any = true;
      }
    }
  });
  // With no usable renderer the result is the world origin as seen from the root, not the position
  // of the model.
  if (!any) return transform().InverseTransformPoint(Vector3::zero());
  return (lo + hi) * 0.5f;
}

std::string VEXA_OpenChassisRig::ValidateSetup() const {
  // Geometry is checked first because its segment and leaf counts shape the role list, and its
  // values are the yardstick for the tests that follow. The method returns the first problem
  // found, or an empty string.
  std::string message = ValidateGeometry(&geometry);
  if (!message.empty()) return message;
  const Vector3 scale = transform().lossyScale();
  // With unequal scales a length in root space would depend on its direction, and link lengths
  // would change as parts turn. The negated comparison refuses zero and NaN as well as negative
  // values.
  if (!Finite(scale) || !(scale.x > 0.0f) || std::abs(scale.x - scale.y) > 1e-4f || std::abs(scale.x - scale.z) > 1e-4f)
    return "Use a positive, uniform vehicle-root scale.";
  const VEXA_Axle* axle = frontAxle.get();
  // ValidateWheels indexes four wheels without looking at the size, so the count has to be settled
  // here.
  if (wheels.size() != 4 || axle == nullptr || !Inside(axle->transform()))
    return "Assign four wheels and the front steering axle from this vehicle.";
  PartMap parts;
  if (!ResolveParts(parts, message)) return message;
  message = ValidateWheels(parts);
  if (!message.empty()) return message;

  const Transform* rearAxle = Find(parts, "OC_RearAxle");
  const Transform* rack = Find(parts, "OC_Rack");
  // The rear axle's origin belongs halfway between the two rear hubs, while the rack is given as
  // an offset from the front axle centre.
  const Vector3 rearMiddle = (RestHub(geometry, 2) + RestHub(geometry, 3)) * 0.5f;
  if (Vector3::Distance(RootPoint(*rearAxle), rearMiddle) > SetupTolerance ||
      Vector3::Distance(RootPoint(*rack), geometry.frontAxleCenter + geometry.rackOrigin) > SetupTolerance)
    return "Rack or rear-axle origin does not match Geometry.";
  return {};
}

std::string VEXA_OpenChassisRig::ValidateWheels(const PartMap& parts) const {
  const Geometry& g = geometry;
  const State& s = *state_;
  // During play the wheel models may already have left their neutral pose, so the centres taken in
  // Awake are used. Outside play, or when Awake could not take them, the models are measured now.
  const bool useCaptured = platform::Application::isPlaying() && s.neutralWheelCenters.has_value();
  const Vector3& c = g.frontAxleCenter;
  auto near = [this](const Transform& object, Vector3 point) {
    return Vector3::Distance(RootPoint(object), point) <= SetupTolerance;
  };
  // Every key below is a required role, so resolution has mapped it.
  auto part = [&parts](const std::string& key) -> const Transform& { return *Find(parts, key); };

  for (int w = 0; w < 4; ++w) {
    const std::string code = Codes[static_cast<std::size_t>(w)];
    // Odd wheel indices lie on the +X side and even ones on the -X side; `side` mirrors the
    // geometry, which is stored for the positive side.
    const int side = (w & 1) != 0 ? 1 : -1;
    const float sf = static_cast<float>(side);
    const bool front = w < 2;
    const VEXA_WheelCollider* wheel = wheels[static_cast<std::size_t>(w)].get();
    bool twice = false;
    // Compares with the earlier wheels only, which is enough to find any pair of equal entries by
    // the end of the loop.
    for (int other = 0; other < w; ++other) twice = twice || wheels[static_cast<std::size_t>(other)].get() == wheel;
    // The model test must stay ahead of the centre calculation below, which dereferences the
    // model.
    if (wheel == nullptr || !wheel->wheelModel || twice || !Inside(wheel->transform()))
      return "Assign four distinct wheel facades from this vehicle.";
    const Vector3 center = useCaptured ? (*s.neutralWheelCenters)[static_cast<std::size_t>(w)]
                                       : WheelModelCenter(*wheel->wheelModel);
    if (Vector3::Distance(center, RestHub(g, w)) > SetupTolerance)
      return "Wheel model centers do not match Geometry. Capture the neutral model or align the model and VEXA wheel "
             "setup.";

    const Transform& knuckle = part("OC_Knuckle_" + code);
    const Vector3 upright = front ? FrontKnuckle(g, side, 0.0f) : RestHub(g, w);
    if (!near(knuckle, upright)) return "Upright anchors do not match Geometry: " + code;

    if (front) {
      const Transform& inner = part("OC_TieInner_" + code);
      const Transform& outer = part("OC_TieOuter_" + code);
      // The tie rod is aimed between these two markers, so they have to ride on the rack and on
      // the upright for steering to reach it.
      if (!InsideOf(inner, part("OC_Rack")) || !InsideOf(outer, knuckle))
        return "Inner tie markers must follow the rack; outer markers must follow their upright.";
      if (!near(inner, c + Mirror(g.rackInner, side)) || !near(outer, upright + Mirror(g.steeringArm, side)))
        return "Tie-rod anchors do not match Geometry: " + code;
      for (const char* arm : {"LowerArm_", "UpperArm_"}) {
        const float height = arm[0] == 'L' ? g.lowerJointHeight : g.upperJointHeight;
        // The pivot is shared by both arms and the joint height sets them apart. On the negative
        // side a pivot x of 0.3 puts the hinge 0.3 to the other side of the axle centre.
        const Vector3 hinge = c + Vector3(sf * g.suspensionPivot.x, g.suspensionPivot.y + height, g.suspensionPivot.z);
        if (!near(part(Prefix + std::string(arm) + code), hinge))
          return "Arm hinge does not match the configured pivot and joint height: " + std::string(arm) + code;
      }
    } else if (!InsideOf(knuckle, part("OC_RearAxle"))) {
      return "Rear uprights must follow the rear axle.";
    }

    if (mechanisms.hoses) {
      const std::string hoseKey = "OC_BrakeHose_" + code;
      std::string message = CheckShapes(parts, hoseKey, {"EndX", "EndY", "EndZ", "TangentX", "TangentY", "TangentZ"});
      if (!message.empty()) return message;
      if (!InsideOf(part("OC_HoseEnd_" + code), knuckle) || !InsideOf(part("OC_HoseTangent_" + code), knuckle))
        return "Hose end and tangent markers must follow their wheel upright.";
      const Transform& hose = part(hoseKey);
      // The hose's end is measured in the hose's own frame, so a hose carried by a moving group
      // would misread its movement. The rear uprights need no entry because they must lie inside
      // RearAxle, which is listed.
      for (const char* role : {"Rack", "RearAxle", "Knuckle_FL", "Knuckle_FR", "LowerArm_FL", "LowerArm_FR",
                               "UpperArm_FL", "UpperArm_FR"}) {
        if (InsideOf(hose, part(Prefix + std::string(role))))
          return "Hose mesh must remain fixed to the chassis, outside moving suspension groups.";
      }
    }
    if (front && mechanisms.springs) {
      std::string message = CheckShapes(parts, "OC_Spring_" + code, {"Length"});
      if (!message.empty()) return message;
    }
    if (!front && mechanisms.leaves) {
      for (int j = 0; j < g.leavesPerSide; ++j) {
        // Each leaf is checked by itself, so the message names the exact object that lacks a
        // shape.
        std::string message =
            CheckShapes(parts, "OC_Leaf_" + code + "_" + std::to_string(j), {"dz", "dx", "backdy", "backdz"});
        if (!message.empty()) return message;
      }
    }
  }
  return {};
}

// ---- Binding ----

bool VEXA_OpenChassisRig::Part(std::string_view role, Transform*& out, std::string& error) const {
  // Looks in the parts held in the state, so ResolveParts has to fill them first. On failure `out`
  // is null and `error` names the role.
  const std::string key = Prefix + std::string(role);
  const Transform* found = Find(state_->parts, key);
  out = const_cast<Transform*>(found);
  if (out != nullptr) return true;
  error = "Assign binding: " + std::string(role);
  return false;
}

bool VEXA_OpenChassisRig::AddLink(std::string_view part, std::string_view start, std::string_view end,
                                  std::string& error) {
  Transform* object = nullptr;
  Transform* from = nullptr;
  Transform* to = nullptr;
  // The three lookups stop at the first missing role, so the message names that one and no link is
  // added.
  if (!Part(part, object, error) || !Part(start, from, error) || !Part(end, to, error)) return false;
  // Ends that coincide give no direction to aim the part along, so such a link is refused before
  // its rest direction is taken.
  if (LocalDistance(*from, *to) < 1e-5f) {
    error = "Coincident link endpoints: " + std::string(part);
    return false;
  }
  Link link;
  link.part = object;
  link.start = from;
  link.end = to;
  const Vector3 direction = RootPoint(*to) - RootPoint(*from);
  link.restDirection = direction.magnitude() < 1e-5f ? Vector3::zero() : direction.normalized();
  // Bind must have recorded the rest rotations of the whole hierarchy before this, since a lookup
  // of an absent key would quietly create a default entry.
  link.restRotation = state_->restRotations[platform::Ref<Transform>(object)];
  state_->links.push_back(link);
  return true;
}

bool VEXA_OpenChassisRig::RequireShape(const SkinnedMeshRenderer* renderer, std::string_view name,
                                       std::string& error) const {
  // A null renderer falls through to the same message, so callers may pass the result of
  // SkinnedMeshOf without a test of their own.
  if (renderer != nullptr) {
    const auto listed = state_->shapeIndices.find(platform::Ref<SkinnedMeshRenderer>(const_cast<SkinnedMeshRenderer*>(renderer)));
    if (listed != state_->shapeIndices.end() && listed->second.contains(std::string(name))) return true;
  }
  error = "Enabled mechanism needs an imported " + std::string(name) + " blendshape.";
  return false;
}

bool VEXA_OpenChassisRig::BindHoses(std::string& error) {
  State& s = *state_;
  for (int w = 0; w < 4; ++w) {
    const std::string code = Codes[static_cast<std::size_t>(w)];
    Transform* hoseObject = nullptr;
    Transform* end = nullptr;
    Transform* tangent = nullptr;
    if (!Part("BrakeHose_" + code, hoseObject, error) || !Part("HoseEnd_" + code, end, error) ||
        !Part("HoseTangent_" + code, tangent, error))
      return false;
    SkinnedMeshRenderer* renderer = SkinnedMeshOf(*hoseObject);
    if (renderer == nullptr) {
      error = "Brake hoses need a skinned mesh renderer with imported blendshapes: OC_BrakeHose_" + code;
      return false;
    }
    Hose& hose = s.hoses[static_cast<std::size_t>(w)];
    hose.renderer = renderer;
    hose.end = end;
    hose.tangent = tangent;
    hose.restEnd = hoseObject->InverseTransformPoint(end->position());
    // The tangent is kept relative to the end: an end at (0, 0, 0.30) and a marker at (0, 0, 0.35)
    // give (0, 0, 0.05). A pure shift of both markers therefore leaves it unchanged.
    hose.restTangent = hoseObject->InverseTransformPoint(tangent->position()) - hose.restEnd;
    std::vector<Vector3> deltas;
    std::vector<Vector3> normals;
    for (std::size_t j = 0; j < HoseShapes.size(); ++j) {
      if (!RequireShape(renderer, HoseShapes[j], error)) return false;
      const int index = s.shapeIndices[platform::Ref<SkinnedMeshRenderer>(renderer)][HoseShapes[j]];
      renderer->sharedMesh()->GetBlendShapeFrameVertices(index, 0, deltas, normals);
      // The direction of a shape is read from its longest vertex delta, not assumed from its name,
      // so a mesh imported with turned axes still yields the direction in which it really moves.
      Vector3 longest = Vector3::zero();
      for (const Vector3& delta : deltas) {
        if (delta.sqrMagnitude() > longest.sqrMagnitude()) longest = delta;
      }
      // The squared limit means a longest delta under 0.001, too short to give a dependable
      // direction.
      if (longest.sqrMagnitude() < 1e-6f) {
        error = "Empty hose shape: " + std::string(HoseShapes[j]);
        return false;
      }
      hose.shapes[j] = index;
      hose.axes[j] = longest.normalized();
    }
    // A box's size grows on both sides, so a shape distance of 0.1 adds 0.4 in all and 0.2 each
    // way. This leaves room for the bent hose, which would otherwise be able to leave the box used
    // for culling.
    const float grow = 4.0f * s.activeGeometry.hoseShapeDistance;
    renderer->localBounds.SetSize(renderer->localBounds.size() + Vector3(grow, grow, grow));
  }
  return true;
}

bool VEXA_OpenChassisRig::Bind(std::string& error) {
  // Everything is validated before the state is touched, so a setup that is refused here leaves
  // the earlier state as it was.
  error = ValidateSetup();
  if (!error.empty()) return false;
  State& s = *state_;
  // Works on copies from here on, so later edits to the public settings do not disagree with the
  // parts and array sizes bound below.
  s.activeGeometry = geometry.Copy();
  s.activeMechanisms = mechanisms.Copy();
  const Geometry& g = s.activeGeometry;
  const Mechanisms& m = s.activeMechanisms;
  s.car = platform::Ref<VEXA_CarController>(GetComponent<VEXA_CarController>());
  // Resolves a second time, now into the state, because Part and AddLink read their objects from
  // there.
  if (!ResolveParts(s.parts, error)) return false;

  const Quaternion toRoot = Quaternion::Inverse(transform().rotation());
  s.restRotations.clear();
  s.shapeIndices.clear();
  ForEachInHierarchy(transform(), [&](Transform& object) {
    // Rotations are stored relative to the root for every object, so links can take their rest
    // rotation whatever way the vehicle faces.
    s.restRotations[platform::Ref<Transform>(&object)] = toRoot * object.rotation();
    for (SkinnedMeshRenderer* renderer : object.gameObject().GetComponents<SkinnedMeshRenderer>()) {
      const platform::Mesh* mesh = renderer->sharedMesh();
      if (mesh == nullptr) continue;
      auto& names = s.shapeIndices[platform::Ref<SkinnedMeshRenderer>(renderer)];
      // Shapes are listed by short name. If two on one mesh end in the same word, the later index
      // replaces the earlier one.
      for (int i = 0; i < mesh->blendShapeCount(); ++i) names[ShortShapeName(mesh->GetBlendShapeName(i))] = i;
    }
  });

  Transform* found = nullptr;
  if (!Part("Rack", found, error)) return false;
  s.rack = found;
  if (!Part("RearAxle", found, error)) return false;
  s.rearAxle = found;
  s.tieLength = TieLengthFor(g);
  const std::size_t leafColumns = m.leaves ? static_cast<std::size_t>(g.leavesPerSide) : 0;
  // Rows are resized even when leaves are off, which empties them, so nothing from an earlier bind
  // remains.
  for (auto& row : s.leaves) row.assign(leafColumns, {});
  s.links.clear();

  for (int w = 0; w < 4; ++w) {
    const std::string c = Codes[static_cast<std::size_t>(w)];
    const auto wi = static_cast<std::size_t>(w);
    const bool front = w < 2;
    if (!Part("Knuckle_" + c, found, error)) return false;
    s.knuckles[wi] = found;
    if (m.pads) {
      for (std::size_t k = 0; k < 2; ++k) {
        // Pad 0 is the object ending in "-1" and pad 1 the one ending in "1"; its local rest
        // position is kept as the base for moving it.
        if (!Part("BrakePad_" + c + (k == 0 ? "-1" : "1"), found, error)) return false;
        s.pads[wi][k] = found;
        s.padRest[wi][k] = found->localPosition();
      }
    }
    if (m.dampers) {
      // The body is anchored at the upper mount and aimed down. At the rear a rod part is anchored
      // at the lower mount and aimed up, so the two point at each other.
      if (!AddLink("DamperBodyRoot_" + c, "ShockUpper_" + c, "ShockLower_" + c, error)) return false;
      if (!front && !AddLink("DamperRodRoot_" + c, "ShockLower_" + c, "ShockUpper_" + c, error)) return false;
    }
    if (!front && m.leaves) {
      if (!Part("Shackle_" + c, found, error)) return false;
      // Rear wheels 2 and 3 use rows 0 and 1 of the arrays that exist for the rear only.
      s.shackles[wi - 2] = found;
      for (std::size_t j = 0; j < leafColumns; ++j) {
        if (!Part("Leaf_" + c + "_" + std::to_string(j), found, error)) return false;
        SkinnedMeshRenderer* leaf = SkinnedMeshOf(*found);
        for (const char* shape : {"dz", "dx", "backdy", "backdz"}) {
          // This check also refuses an object without a skinned mesh, so the pointer stored below
          // is not null.
          if (!RequireShape(leaf, shape, error)) return false;
        }
        s.leaves[wi - 2][j] = leaf;
      }
    }
    if (front) {
      // Pairs each role prefix with the array that receives its object, so the four lookups share
      // one body. These arrays are filled for wheels 0 and 1.
      for (auto [role, slot] : {std::pair{"LowerArm_", &s.lowerArms}, std::pair{"UpperArm_", &s.upperArms},
                                std::pair{"TieInner_", &s.tieInner}, std::pair{"TieOuter_", &s.tieOuter}}) {
        if (!Part(role + c, found, error)) return false;
        (*slot)[wi] = found;
      }
      if (!AddLink("TieRod_" + c, "TieInner_" + c, "TieOuter_" + c, error)) return false;
      if (m.springs) {
        Transform* lower = nullptr;
        Transform* upper = nullptr;
        if (!Part("ShockLower_" + c, lower, error) || !Part("ShockUpper_" + c, upper, error)) return false;
        s.shockLower[wi] = lower;
        s.shockUpper[wi] = upper;
        if (!AddLink("SpringRoot_" + c, "ShockLower_" + c, "ShockUpper_" + c, error)) return false;
        if (!Part("Spring_" + c, found, error)) return false;
        SkinnedMeshRenderer* spring = SkinnedMeshOf(*found);
        if (!RequireShape(spring, "Length", error)) return false;
        s.springs[wi] = spring;
        // The rest length is in root units, the same measure as LocalDistance, so later lengths
        // must be taken the same way to be comparable.
        s.springRest[wi] = LocalDistance(*lower, *upper);
      }
    }
  }

  if (m.driveshaft) {
    // Two parts share one line from opposite ends: the shaft starts at the transmission output and
    // the slip part at the pinion.
    if (!AddLink("PropShaft", "TransmissionOutput", "Pinion", error) ||
        !AddLink("PropSlip", "Pinion", "TransmissionOutput", error))
      return false;
    if (!Part("PropShaft", found, error)) return false;
    s.propShaft = found;
    if (!Part("Pinion", found, error)) return false;
    s.pinion = found;
    if (!Part("TransmissionOutput", found, error)) return false;
    s.transmissionOutput = found;
  }

  // Cleared outside the condition so that a bind with the column switched off leaves both lists
  // empty. Below, the two lists grow together and share their index.
  s.columns.clear();
  s.columnRest.clear();
  if (m.column) {
    for (int i = 0; i < g.columnSegments; ++i) {
      if (!Part("ColumnSpin_" + std::to_string(i), found, error)) return false;
      s.columns.emplace_back(found);
      s.columnRest.push_back(found->localRotation());
    }
  }
  if (m.hoses && !BindHoses(error)) return false;

  validationError_->clear();
  // Set at the very end, when every lookup has succeeded; a bind that failed halfway does not
  // reach it.
  s.bound = true;
  return true;
}

// ---- Lifecycle ----

void VEXA_OpenChassisRig::Awake() {
  State& s = *state_;
  // The centres are dropped first and stored again when all four wheels have a model. If one is
  // missing they stay unset, and ValidateWheels measures the models itself.
  s.neutralWheelCenters.reset();
  if (wheels.size() != 4) return;
  std::array<Vector3, 4> centers{};
  for (std::size_t w = 0; w < 4; ++w) {
    const VEXA_WheelCollider* wheel = wheels[w].get();
    if (wheel == nullptr || !wheel->wheelModel) return;
    // Taken in Awake because it runs before Start and the per-frame updates, while the models
    // still stand in their authored pose.
    centers[w] = WheelModelCenter(*wheel->wheelModel);
  }
  s.neutralWheelCenters = centers;
}

void VEXA_OpenChassisRig::Start() {
  std::string error;
  // On success Bind has already cleared the stored error; otherwise the reason is logged and kept,
  // and the component is disabled so that it does not run on a partial binding.
  if (Bind(error)) return;
  platform::Debug::LogError(kLogLead + error, platform::Ref<const platform::Object>(this));
  *validationError_ = error;
  SetEnabled(false);
}

void VEXA_OpenChassisRig::OnDisable() { *poseValid_ = false; }

// ---- Authoring ----

void VEXA_OpenChassisRig::AssignNamedBindings() {
  std::unordered_map<std::string, Transform*> named;
  ForEachInHierarchy(transform(), [&named](Transform& object) {
    // The first object with a given cleaned name is kept, which matches the choice ResolveParts
    // makes when it searches by name.
    named.try_emplace(CleanName(object.gameObject().name()), &object);
  });
  std::vector<PartBinding> made;
  for (const std::string& role : RequiredRoles()) {
    const auto found = named.find(Prefix + role);
    // A role without a matching object still gets an entry, with an empty target, so the author
    // can see what is left to fill in. Until then ResolveParts reports it.
    made.push_back({role, platform::Ref<Transform>(found != named.end() ? found->second : nullptr)});
  }
  bindings = std::move(made);
}

std::string VEXA_OpenChassisRig::CaptureGeometryFromModel() {
  // In play the suspension may have moved the parts, and a moved pose would be recorded as
  // neutral.
  if (platform::Application::isPlaying()) return "Capture the neutral pose outside Play Mode.";
  PartMap parts;
  std::string error;
  // Parts are resolved without ValidateSetup, because that compares the model with the very
  // numbers about to be replaced.
  if (!ResolveParts(parts, error)) return error;
  if (wheels.size() != 4) return "Assign four wheel facades.";
  std::array<Vector3, 4> c{};
  for (std::size_t w = 0; w < 4; ++w) {
    const VEXA_WheelCollider* wheel = wheels[w].get();
    if (wheel == nullptr) return "Assign four wheel facades.";
    if (!wheel->wheelModel) return "Assign every wheel model.";
    c[w] = WheelModelCenter(*wheel->wheelModel);
  }
  // Every step that can fail lies above, so an error return leaves Geometry unchanged.
  Geometry& g = geometry;
  // Offsets are read from the FR side, which has positive x; ValidateWheels mirrors them for the
  // other side, so a model that is not symmetrical fails there.
  const Vector3 k = RootPoint(*Find(parts, "OC_Knuckle_FR"));
  g.frontAxleCenter = (c[0] + c[1]) * 0.5f;
  // Tracks are signed differences: wheels at x = -0.8 and 0.8 give 1.6, while swapped wheels would
  // give -1.6.
  g.frontTrack = c[1].x - c[0].x;
  g.rearTrack = c[3].x - c[2].x;
  // Front minus rear along z: an axle centre at 1.4 and rear wheels at -1.3 give 2.7.
  g.wheelbase = g.frontAxleCenter.z - (c[2].z + c[3].z) / 2.0f;
  g.rearHubHeight = (c[2].y + c[3].y) / 2.0f;
  // Hub offset and steering arm are relative to the upright, whereas the rack values and the pivot
  // are relative to the front axle centre.
  g.hubOffset = c[1] - k;
  g.steeringArm = RootPoint(*Find(parts, "OC_TieOuter_FR")) - k;
  g.rackInner = RootPoint(*Find(parts, "OC_TieInner_FR")) - g.frontAxleCenter;
  g.rackOrigin = RootPoint(*Find(parts, "OC_Rack")) - g.frontAxleCenter;
  // The joint height is taken off because the hinge check adds it back. With a lower joint height
  // of -0.1 and a hinge 0.15 below the axle centre, the pivot's y becomes -0.05. The joint heights
  // themselves are not captured and keep their set values.
  g.suspensionPivot = RootPoint(*Find(parts, "OC_LowerArm_FR")) - g.frontAxleCenter - Vector3(0.0f, g.lowerJointHeight, 0.0f);
  return {};
}

}  // namespace QuorvaneGames
