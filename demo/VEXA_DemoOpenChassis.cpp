/*
 * Builds an open-chassis car in code: the demo car builder lays out the wheels, these are moved
 * onto the geometry's rest hubs, and the visible running gear is generated around the same points.
 * The geometry, given in the root's frame, is the shared source for the car options, the model and
 * the rig, which makes the parts line up at rest. The wheels must exist before they are moved and
 * handed to the rig. Inside the model, root-frame points become world positions and then
 * owner-local vertices, and parts meant to flex carry blend shapes sized by the geometry.
 */
#include "vexa/demo/VEXA_DemoOpenChassis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::GameObject;
using platform::Material;
using platform::Mesh;
using platform::Transform;
using platform::Vector3;
using Geometry = VEXA_OpenChassisRig::Geometry;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kTubeSegments = 10;

// The renderers below work with plain mesh pointers, so the runtime takes ownership here; the
// returned pointer is borrowed and must not be deleted.
Mesh* Keep(std::unique_ptr<Mesh> mesh) {
  return static_cast<Mesh*>(platform::Runtime::Current().OwnRunTimeObject(std::move(mesh)));
}

// An open tube from `from` to `to` (object-local points, m) with an
// elliptic cross-section (rx across, ry up), `rings` + 1 rings of vertices;
// `along` receives each vertex's fraction of the way from `from` (0..1).
std::unique_ptr<Mesh> Tube(const char* name, Vector3 from, Vector3 to, float rx, float ry, int rings,
                           std::vector<float>* along = nullptr) {
  const Vector3 axis = to - from;
  const Vector3 d = axis.normalized();
  // The cross-section needs a sideways axis u and an upward axis v at right angles to the tube.
  // For a tube along +Z, u comes out as -X and v as +Y, so rx is the width and ry the height.
  Vector3 u = Vector3::Cross(d, Vector3::up());
  // A vertical tube is parallel to up, which makes the cross product zero; forward then serves as
  // the reference and gives u = +X for a tube pointing up.
  if (u.sqrMagnitude() < 1e-6f) u = Vector3::Cross(d, Vector3::forward());
  u = u.normalized();
  const Vector3 v = Vector3::Cross(u, d).normalized();
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<int> triangles;
  if (along != nullptr) along->clear();
  for (int i = 0; i <= rings; ++i) {
    // Both ends get a ring, so t reaches exactly 0 and 1. rings must be at least 1, or this
    // divides zero by zero; 12 rings make 13 * 10 = 130 vertices.
    const float t = static_cast<float>(i) / static_cast<float>(rings);
    for (int j = 0; j < kTubeSegments; ++j) {
      const float angle = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(kTubeSegments);
      const Vector3 radial = u * std::cos(angle) + v * std::sin(angle);
      vertices.push_back(from + axis * t + u * (std::cos(angle) * rx) + v * (std::sin(angle) * ry));
      normals.push_back(radial);
      // One fraction per vertex, in vertex order, lets Skinned build its offsets as a parallel
      // array.
      if (along != nullptr) along->push_back(t);
    }
  }
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < kTubeSegments; ++j) {
      const int a = i * kTubeSegments + j;
      // The modulo closes the seam: segment 9 joins back to segment 0 of the same ring.
      const int b = i * kTubeSegments + (j + 1) % kTubeSegments;
      const int c = a + kTubeSegments;
      const int e = b + kTubeSegments;
      // In the order a, c, b the cross product of the edges points outward like the normals;
      // swapping two indices would turn the faces inward.
      triangles.insert(triangles.end(), {a, c, b, b, c, e});
    }
  }
  auto mesh = std::make_unique<Mesh>(name);
  mesh->SetVertices(std::move(vertices));
  mesh->SetNormals(std::move(normals));
  mesh->SetTriangles(std::move(triangles));
  mesh->RecalculateBounds();
  return mesh;
}

// Builds the model's objects below the root, placed by root-frame points.
class ModelBuilder {
 public:
  // Makes the group at once, since Node hangs parts without a parent of their own on it. Geometry
  // and materials are held by reference and must outlive the builder.
  ModelBuilder(GameObject& root, const Geometry& g, const VEXA_DemoOpenChassisMaterials& materials)
      : root_(root.transform()), g_(g), m_(materials) {
    chassis_ = &GameObject::Create("OpenChassis", &root_)->transform();
  }

  // An object named `name` below `parent` (the chassis when null) at the root-frame point.
  Transform& Node(const std::string& name, Vector3 point, Transform* parent = nullptr) {
    Transform& node = GameObject::Create(name, parent != nullptr ? parent : chassis_)->transform();
    // The point goes through the root into a world position, so a node lands in the same place
    // whichever parent it has.
    node.SetPosition(root_.TransformPoint(point));
    return node;
  }

  // A drawn tube below `owner` between two root-frame points.
  void Rod(Transform& owner, Vector3 from, Vector3 to, float radius, Material* material) {
    GameObject* shape = GameObject::Create("Mesh", &owner);
    // The end points go into the owner's current local frame, so the owner must have its rest
    // position and rotation first; moving it afterwards carries the tube along.
    const Vector3 a = owner.InverseTransformPoint(root_.TransformPoint(from));
    const Vector3 b = owner.InverseTransformPoint(root_.TransformPoint(to));
    shape->AddComponent<platform::MeshFilter>()->SetSharedMesh(Keep(Tube("OpenChassisRod", a, b, radius, radius, 1)));
    shape->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(material);
  }

  // A drawn box below `owner` centred on a root-frame point.
  void Block(Transform& owner, Vector3 center, Vector3 size, Material* material) {
    GameObject* shape = GameObject::Create("Mesh", &owner);
    shape->transform().SetPosition(root_.TransformPoint(center));
    shape->AddComponent<platform::MeshFilter>()->SetSharedMesh(Keep(platform::ProceduralMesh::Box(size)));
    shape->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(material);
  }

  // A skinned tube on `owner` between two root-frame points; each shape adds
  // offsets (object-local m) computed from a vertex's fraction along the tube.
  struct ShapeSpec {
    const char* name;
    std::function<Vector3(float t)> delta;
  };
  // Unlike Rod, this puts the renderer on the owner itself, so the blend-shape weights are found
  // on the named object and not on a child.
  void Skinned(Transform& owner, Vector3 from, Vector3 to, float rx, float ry, int rings, Material* material,
               const std::vector<ShapeSpec>& shapes) {
    std::vector<float> along;
    const Vector3 a = owner.InverseTransformPoint(root_.TransformPoint(from));
    const Vector3 b = owner.InverseTransformPoint(root_.TransformPoint(to));
    std::unique_ptr<Mesh> mesh = Tube("OpenChassisShaped", a, b, rx, ry, rings, &along);
    for (const ShapeSpec& shape : shapes) {
      std::vector<Vector3> deltas;
      for (float t : along) deltas.push_back(shape.delta(t));
      // Weight 100 stands for the whole offset; at weight 50 a vertex moves by half of delta(t).
      mesh->AddBlendShapeFrame(shape.name, 100.0f, std::move(deltas));
    }
    auto* renderer = owner.gameObject().AddComponent<platform::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(Keep(std::move(mesh)));
    // The mesh was moved into Keep just before, so its bounds are read back through the renderer.
    renderer->localBounds = renderer->sharedMesh()->bounds();
    renderer->SetSharedMaterial(material);
  }

  void Build() {
    const Vector3 c = g_.frontAxleCenter;
    // The car faces +Z, so the rear axle has the smaller z: a front axle at z = 1.3 and a
    // wheelbase of 2.6 put it at -1.3.
    const float rearZ = c.z - g_.wheelbase;
    const float rearY = g_.rearHubHeight;

    // Frame rails along the car, fixed to the chassis.
    for (int s : {-1, 1}) {
      const float x = static_cast<float>(s) * 0.42f;
      // The rails go without the OC_ prefix that marks a role of the rig. Each starts 0.2 m ahead
      // of the front axle and ends 0.7 m behind the rear one.
      Transform& rail = Node(s < 0 ? "FrameRail_L" : "FrameRail_R", {x, c.y + 0.16f, c.z + 0.2f});
      Rod(rail, {x, c.y + 0.16f, c.z + 0.2f}, {x, rearY + 0.2f, rearZ - 0.7f}, 0.035f, m_.frame);
    }

    // Steering rack with the inner tie-rod markers.
    const Vector3 rackAt = c + g_.rackOrigin;
    Transform& rack = Node("OC_Rack", rackAt);
    Rod(rack, rackAt - Vector3(g_.rackInner.x, 0.0f, 0.0f), rackAt + Vector3(g_.rackInner.x, 0.0f, 0.0f), 0.025f,
        m_.steel);

    for (int k = 0; k < 2; ++k) {
      // Index 0 is the left wheel at negative x and 1 the right one. k picks the entry in Codes
      // and the rest hub, while s flips the sideways offsets.
      const int s = k == 0 ? -1 : 1;
      const float sf = static_cast<float>(s);
      const std::string code = VEXA_OpenChassisRig::Codes[static_cast<std::size_t>(k)];
      const Vector3 upright = VEXA_OpenChassisRig::FrontKnuckle(g_, s, 0.0f);
      const Vector3 hub = VEXA_OpenChassisRig::RestHub(g_, k);
      const Vector3 innerAt = c + VEXA_OpenChassisRig::Mirror(g_.rackInner, s);
      const Vector3 outerAt = upright + VEXA_OpenChassisRig::Mirror(g_.steeringArm, s);
      Node("OC_TieInner_" + code, innerAt, &rack);

      Transform& knuckle = Node("OC_Knuckle_" + code, upright);
      Rod(knuckle, upright + Vector3(0.0f, g_.lowerJointHeight, 0.0f), upright + Vector3(0.0f, g_.upperJointHeight, 0.0f),
          0.03f, m_.accent);
      Rod(knuckle, upright, outerAt, 0.015f, m_.accent);
      Node("OC_TieOuter_" + code, outerAt, &knuckle);
      // The tie rod hangs on the chassis, not on the rack or the upright. Its ends meet both
      // markers at rest, but once those move it has to be placed between them.
      Transform& tieRod = Node("OC_TieRod_" + code, innerAt);
      Rod(tieRod, innerAt, outerAt, 0.012f, m_.steel);

      Transform* lowerArm = nullptr;
      for (const char* arm : {"LowerArm_", "UpperArm_"}) {
        // The first letter tells the two arms apart, here and where lowerArm is set, so the names
        // must keep it.
        const float height = arm[0] == 'L' ? g_.lowerJointHeight : g_.upperJointHeight;
        const Vector3 hinge = c + Vector3(sf * g_.suspensionPivot.x, g_.suspensionPivot.y + height, g_.suspensionPivot.z);
        Transform& node = Node("OC_" + std::string(arm) + code, hinge);
        // Two rods that start 0.24 m apart at the hinge meet at the upright's joint and form a
        // V-shaped arm.
        Rod(node, hinge + Vector3(0.0f, 0.0f, 0.12f), upright + Vector3(0.0f, height, 0.0f), 0.016f, m_.frame);
        Rod(node, hinge - Vector3(0.0f, 0.0f, 0.12f), upright + Vector3(0.0f, height, 0.0f), 0.016f, m_.frame);
        // Kept because the damper's lower marker becomes a child of this arm; with a null parent
        // Node would fall back to the chassis and the marker would not follow the arm.
        if (arm[0] == 'L') lowerArm = &node;
      }

      // Coil-over: the lower marker rides on the lower arm, the upper one on the chassis.
      const Vector3 armJoint = upright + Vector3(0.0f, g_.lowerJointHeight, 0.0f);
      const Vector3 armHinge = c + Vector3(sf * g_.suspensionPivot.x, g_.suspensionPivot.y + g_.lowerJointHeight,
                                           g_.suspensionPivot.z);
      // The mount lies seven tenths of the way from hinge to joint: a hinge at x = 0.3 and a joint
      // at x = 0.7 give x = 0.58. It then shifts 0.1 m to the rear.
      const Vector3 shockLower = armHinge + (armJoint - armHinge) * 0.7f + Vector3(0.0f, 0.0f, -0.1f);
      // The factor -sf leans the top inboard on both sides: by +0.05 in x on the left and -0.05 on
      // the right.
      const Vector3 shockUpper = shockLower + Vector3(-sf * 0.05f, 0.36f, 0.0f);
      AddShockAndPads(code, k, &knuckle, lowerArm, shockLower, shockUpper, hub, s);
      Transform& springRoot = Node("OC_SpringRoot_" + code, shockLower);
      Transform& spring = Node("OC_Spring_" + code, shockLower, &springRoot);
      // The axis is taken in the root's frame but used for object-local offsets, so the spring and
      // its carrier must not be turned relative to the root while building.
      const Vector3 springAxis = (shockUpper - shockLower).normalized();
      const float springLength = g_.springShapeDistance;
      // The offset grows linearly from zero at the foot, so the lower end stays put and the coil
      // stretches along its axis. At weight 50 the middle moves by a quarter of
      // springShapeDistance.
      Skinned(spring, shockLower, shockUpper, 0.055f, 0.055f, 12, m_.accent,
              {{"Length", [springAxis, springLength](float t) { return springAxis * (t * springLength); }}});
    }

    // Rigid rear axle with the rear uprights and the pinion.
    const Vector3 axleAt(c.x, rearY, rearZ);
    Transform& axle = Node("OC_RearAxle", axleAt);
    // Each end stops 0.05 m short of half the track: a rear track of 1.5 m gives a half length of
    // 0.70 m.
    Rod(axle, axleAt - Vector3(g_.rearTrack * 0.5f - 0.05f, 0.0f, 0.0f),
        axleAt + Vector3(g_.rearTrack * 0.5f - 0.05f, 0.0f, 0.0f), 0.04f, m_.frame);
    Block(axle, axleAt, {0.26f, 0.22f, 0.2f}, m_.frame);
    // The prop shaft below aims at this same point, while the marker itself rides on the axle.
    const Vector3 pinionAt = axleAt + Vector3(0.0f, 0.02f, 0.18f);
    Node("OC_Pinion", pinionAt, &axle);

    for (int k = 2; k < 4; ++k) {
      const int s = k == 2 ? -1 : 1;
      const float sf = static_cast<float>(s);
      const std::string code = VEXA_OpenChassisRig::Codes[static_cast<std::size_t>(k)];
      const Vector3 hub = VEXA_OpenChassisRig::RestHub(g_, k);
      // As children of the axle, the rear uprights take their pads and hose markers along when the
      // axle moves.
      Transform& knuckle = Node("OC_Knuckle_" + code, hub, &axle);
      Block(knuckle, hub - Vector3(sf * 0.07f, 0.0f, 0.0f), {0.05f, 0.16f, 0.16f}, m_.accent);
      const Vector3 shockLower(sf * 0.42f, rearY - 0.04f, rearZ + 0.12f);
      const Vector3 shockUpper(sf * 0.42f, rearY + 0.36f, rearZ + 0.2f);
      AddShockAndPads(code, k, &knuckle, &axle, shockLower, shockUpper, hub, s);
      Transform& rod = Node("OC_DamperRodRoot_" + code, shockLower);
      // The rod covers 75% of the span from below and the body 60% from above. The overlap of 35%
      // lets the damper stretch by about a third before a gap shows.
      Rod(rod, shockLower, shockLower + (shockUpper - shockLower) * 0.75f, 0.009f, m_.steel);

      // Leaf pack under the axle; its rear eye hangs from the shackle.
      const float seatX = sf * g_.leafHalfSpacing;
      // The axle tube has a radius of 0.04 and a leaf a half thickness of 0.005, so at 0.045 below
      // the axle centre the top leaf just touches the tube.
      const float seatY = rearY - 0.045f;
      const float leafHalf = 0.55f;
      // The node stands at the leaf's rear eye, the lower end of the rod, so a rotation swings the
      // upper end about the eye.
      Transform& shackle = Node("OC_Shackle_" + code, {seatX, seatY, rearZ - leafHalf});
      Rod(shackle, {seatX, seatY, rearZ - leafHalf}, {seatX, seatY + g_.shackleLength, rearZ - leafHalf}, 0.012f,
          m_.steel);
      const float d = g_.leafShapeDistance;
      for (int j = 0; j < g_.leavesPerSide; ++j) {
        const float y = seatY - 0.012f * static_cast<float>(j);
        // Each further leaf lies 0.012 m lower and is 0.12 m shorter at either end: 0.55, 0.43,
        // 0.31. The half length stays positive for up to five leaves, the fifth having 0.07.
        const float half = leafHalf - 0.12f * static_cast<float>(j);
        Transform& leaf = Node("OC_Leaf_" + code + "_" + std::to_string(j), {seatX, y, rearZ});
        // Fractions along the leaf run front (0) to back (1); the seat is the middle.
        auto seat = [](float t) { return 1.0f - std::abs(2.0f * t - 1.0f); };
        // Zero over the front half, then rising to 1 at the rear end: t = 0.75 gives 0.5.
        auto back = [](float t) { return std::max(0.0f, 2.0f * t - 1.0f); };
        // Shape dz acts along the model's Y and backdz along negative Z, so go by the offsets, not
        // the names, when setting weights. Eight rings put one exactly at t = 0.5, where seat
        // peaks at 1.
        Skinned(leaf, {seatX, y, rearZ + half}, {seatX, y, rearZ - half}, 0.03f, 0.005f, 8, m_.steel,
                {{"dz", [seat, d](float t) { return Vector3(0.0f, d * seat(t), 0.0f); }},
                 {"dx", [seat, d](float t) { return Vector3(d * seat(t), 0.0f, 0.0f); }},
                 {"backdy", [back, d](float t) { return Vector3(0.0f, d * back(t), 0.0f); }},
                 {"backdz", [back, d](float t) { return Vector3(0.0f, 0.0f, -d * back(t)); }}});
      }
    }

    // Steering column from the rack's pinion up toward the driver, spun about each segment's own Z.
    Vector3 columnFrom = rackAt + Vector3(-0.35f, 0.04f, -0.04f);
    for (int i = 0; i < g_.columnSegments; ++i) {
      // The rise of 0.45 m and the run of 0.75 m are split evenly: with three segments each takes
      // 0.15 up and 0.25 back. With zero segments the loop is skipped and nothing is divided.
      const Vector3 columnTo = columnFrom + Vector3(0.0f, 0.45f, -0.75f) / static_cast<float>(g_.columnSegments);
      Transform& segment = Node("OC_ColumnSpin_" + std::to_string(i), columnFrom);
      // The rotation has to come before Rod, which converts its end points with the segment's
      // current pose. Z then lies along the column, so a spin about it turns the segment in place.
      segment.SetRotation(root_.rotation() * platform::Quaternion::LookRotation(columnTo - columnFrom));
      Rod(segment, columnFrom, columnTo, 0.012f, m_.steel);
      // The last segment also carries a short, wide tube at its top as the steering wheel, which
      // therefore turns with it.
      if (i == g_.columnSegments - 1) Rod(segment, columnTo, columnTo + (columnTo - columnFrom).normalized() * 0.03f, 0.18f, m_.rubber);
      columnFrom = columnTo;
    }

    // Prop shaft from the gearbox output to the pinion, with its slip joint.
    const Vector3 outputAt(c.x, rearY + 0.06f, c.z - std::min(1.15f, g_.wheelbase * 0.4f));
    Node("OC_TransmissionOutput", outputAt);
    Transform& shaft = Node("OC_PropShaft", outputAt);
    Rod(shaft, outputAt, outputAt + (pinionAt - outputAt) * 0.8f, 0.03f, m_.steel);
    // The shaft covers the front 80% of the span and this wider tube the rear 25%, so they overlap
    // by 5% and no gap shows at rest.
    Transform& slip = Node("OC_PropSlip", pinionAt);
    Rod(slip, pinionAt, pinionAt + (outputAt - pinionAt) * 0.25f, 0.038f, m_.steel);
  }

 private:
  // Damper markers and body, brake pads, and the brake hose of one wheel.
  void AddShockAndPads(const std::string& code, int wheel, Transform* knuckle, Transform* lowerCarrier,
                       Vector3 shockLower, Vector3 shockUpper, Vector3 hub, int side) {
    const float sf = static_cast<float>(side);
    // The two damper ends have different parents: the lower one follows the arm or the axle, the
    // upper one the chassis, so their distance changes with wheel travel.
    Node("OC_ShockLower_" + code, shockLower, lowerCarrier);
    Node("OC_ShockUpper_" + code, shockUpper);
    Transform& body = Node("OC_DamperBodyRoot_" + code, shockUpper);
    Rod(body, shockUpper, shockUpper + (shockLower - shockUpper) * 0.6f, 0.022f, m_.frame);

    // Caliper behind the top of the disc, inboard of the hub; pads either side of the disc along X.
    const Vector3 disc = hub - Vector3(sf * 0.06f, 0.0f, 0.0f);
    const Vector3 caliper = disc + Vector3(0.0f, 0.12f, -0.08f);
    Block(*knuckle, caliper, {0.06f, 0.08f, 0.1f}, m_.accent);
    for (int k = 0; k < 2; ++k) {
      // The suffix gives the direction along X, not inboard or outboard: -1 is the pad at the
      // lower x, the outer one on a left wheel and the inner one on a right wheel.
      const std::string name = "OC_BrakePad_" + code + (k == 0 ? "-1" : "1");
      const Vector3 at = caliper + Vector3(k == 0 ? -0.012f : 0.012f, 0.0f, 0.0f);
      Transform& pad = Node(name, at, knuckle);
      Block(pad, at, {0.008f, 0.06f, 0.08f}, m_.frame);
    }

    // Brake hose from a chassis bracket to the caliper; its end and tangent markers ride on the upright.
    const Vector3 end = caliper + Vector3(-sf * 0.04f, 0.04f, 0.0f);
    // This marker lies from the hose end toward the bracket, so the pair gives both the place and
    // the direction of the hose at the caliper.
    const Vector3 tangent = end + Vector3(-sf * 0.05f, 0.03f, 0.0f);
    Node("OC_HoseEnd_" + code, end, knuckle);
    Node("OC_HoseTangent_" + code, tangent, knuckle);
    const Vector3 bracket = end + Vector3(-sf * 0.22f, 0.18f, wheel < 2 ? -0.05f : 0.1f);
    Transform& hose = Node("OC_BrakeHose_" + code, bracket);
    const float d = g_.hoseShapeDistance;
    // Value and slope are both 0 at t = 0, so the hose keeps its place and direction at the
    // bracket. The middle takes a quarter of the offset and the caliper end all of it.
    auto endWeight = [](float t) { return t * t; };
    // Zero at both ends, so it bends the hose near the caliper without moving either end: t = 0.5
    // gives 0.5, and the peak of about 0.59 lies at t = 2/3.
    auto tangentWeight = [](float t) { return 4.0f * t * t * (1.0f - t); };
    // One shape per axis lets three weights make up an offset in any direction: moving the end by
    // x along an axis takes a weight of 100 * x / d.
    Skinned(hose, bracket, end, 0.007f, 0.007f, 10, m_.rubber,
            {{"EndX", [=](float t) { return Vector3(d * endWeight(t), 0.0f, 0.0f); }},
             {"EndY", [=](float t) { return Vector3(0.0f, d * endWeight(t), 0.0f); }},
             {"EndZ", [=](float t) { return Vector3(0.0f, 0.0f, d * endWeight(t)); }},
             {"TangentX", [=](float t) { return Vector3(d * tangentWeight(t), 0.0f, 0.0f); }},
             {"TangentY", [=](float t) { return Vector3(0.0f, d * tangentWeight(t), 0.0f); }},
             {"TangentZ", [=](float t) { return Vector3(0.0f, 0.0f, d * tangentWeight(t)); }}});
  }

  Transform& root_;
  Transform* chassis_ = nullptr;
  const Geometry& g_;
  const VEXA_DemoOpenChassisMaterials& m_;
};

}  // namespace

// Values tied to the geometry overwrite the caller's; others, such as tires and wheelRadius, pass
// through. The front track stands for the whole car until Build moves each wheel to its rest hub.
VEXA_DemoCarOptions VEXA_DemoOpenChassis::CarOptions(const Geometry& geometry, VEXA_DemoCarOptions options) {
  options.wheelbase = geometry.wheelbase;
  options.track = geometry.frontTrack;
  options.wheelHeight = geometry.frontAxleCenter.y;
  options.lamps = false;
  // The body collider sits above the running gear, clear of the wheel probes.
  options.bodySize = {geometry.frontTrack - 0.35f, 0.4f, geometry.wheelbase + 1.0f};
  // With a height of 0.4 the box spans 0.3 to 0.7 m above the front axle centre; lengthwise it
  // reaches 0.5 m past each axle.
  options.bodyCenter = {0.0f, geometry.frontAxleCenter.y + 0.5f, geometry.frontAxleCenter.z - geometry.wheelbase * 0.5f};
  return options;
}

void VEXA_DemoOpenChassis::BuildModel(GameObject& root, const Geometry& geometry,
                                      const VEXA_DemoOpenChassisMaterials& materials) {
  ModelBuilder(root, geometry, materials).Build();
}

VEXA_OpenChassisRig* VEXA_DemoOpenChassis::Build(GameObject& root, const Geometry& geometry,
                                                 const VEXA_DemoCarOptions& options,
                                                 const VEXA_DemoOpenChassisMaterials& materials) {
  const VEXA_DemoCarOptions car = CarOptions(geometry, options);
  // The demo car comes first, because the lookups of the wheels and the front axle below search
  // for objects by name under the root.
  VEXA_DemoCar::Build(root, car);
  auto* rig = root.AddComponent<VEXA_OpenChassisRig>();
  rig->geometry = geometry;
  // The demo car's own tyres (rubber and rim, deformed where they touch the
  // ground) serve when it has them; a plain rubber drum stands in otherwise.
  // Both together would put a rigid drum around the deformed tread.
  Mesh* tire = nullptr;
  if (!car.tires) {
    // One drum mesh serves all the wheels; a null tire tells the loop below to add none.
    std::unique_ptr<Mesh> tireMesh = platform::ProceduralMesh::Cylinder(car.wheelRadius, 0.22f, 32);
    tireMesh->SetName("OpenChassisTire");
    tire = Keep(std::move(tireMesh));
  }
  for (int w = 0; w < 4; ++w) {
    Transform* wheelObject = root.transform().Find(VEXA_DemoCar::WheelNames[w]);
    // A wheel that is not found leaves its slot in the rig as it was.
    if (wheelObject == nullptr) continue;
    wheelObject->SetPosition(root.transform().TransformPoint(VEXA_OpenChassisRig::RestHub(geometry, w)));
    auto* wheel = wheelObject->gameObject().GetComponent<VEXA_WheelCollider>();
    rig->wheels[static_cast<std::size_t>(w)] = wheel;
    Transform* model = wheel != nullptr ? wheel->wheelModel.get() : nullptr;
    if (model == nullptr || tire == nullptr) continue;
    GameObject* shape = GameObject::Create("Tire", model);
    // The cylinder stands along Y; a quarter turn about Z lays its axis along X, across the car.
    shape->transform().SetLocalRotation(platform::Quaternion::Euler(0.0f, 0.0f, 90.0f));
    shape->AddComponent<platform::MeshFilter>()->SetSharedMesh(tire);
    shape->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(materials.rubber);
  }
  if (Transform* axle = root.transform().Find("Axles/FrontAxle")) rig->frontAxle = axle->gameObject().GetComponent<VEXA_Axle>();
  BuildModel(root, geometry, materials);
  return rig;
}

void VEXA_DemoOpenChassis::Register(const std::string& name, Geometry geometry, VEXA_DemoCarOptions options,
                                    VEXA_DemoOpenChassisMaterials materials,
                                    std::function<void(GameObject& root)> extra) {
  // The builder keeps copies, so it can run after Register has returned. Materials are copied as
  // pointers and must still exist whenever it runs.
  platform::Runtime::Current().RegisterTemplate(name, [geometry, options, materials, extra](GameObject& root) {
    Build(root, geometry, options, materials);
    // The default is an empty std::function, which would throw if called.
    if (extra) extra(root);
  });
}

}  // namespace QuorvaneGames
