// The open chassis rig's set-up on the generated open-chassis demo car: roles,
// resolution, validation, binding and the authoring operations. Each case
// mutates a dormant copy of the car before it wakes.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "vexa/demo/VEXA_DemoOpenChassis.h"
#include "vexa/effects/VEXA_OpenChassisRig.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using platform::GameObject;
using platform::Quaternion;
using platform::Transform;
using platform::Vector3;
using QuorvaneGames::VEXA_DemoOpenChassis;
using QuorvaneGames::VEXA_OpenChassisRig;
using Geometry = VEXA_OpenChassisRig::Geometry;

// The rig begins its own error lines with this text, so the cases can pick them out of everything
// captured and can check that a good bind logs none.
constexpr const char* kLead = "Mechanical chassis rig: ";

// Shared helpers that build one car per case and reach its rig, parts and meshes. Name and binding
// lookups work on a car that is still inactive; cases about a bind must wake the car and then run
// at least one frame, because waking alone does not bind.
class OpenChassisRigTest : public platform_test::RuntimeTest {
 protected:
  // A dormant copy of the open-chassis car built on `geometry`, at the pose.
  GameObject* Dormant(const Geometry& geometry = {}, Vector3 position = {},
                      Quaternion rotation = Quaternion::identity()) {
    QuorvaneGames::VEXA_DemoCarOptions options;
    options.audio = false;
    // Without gravity the car does not fall from the pose it was given while frames run, so
    // positions measured later still match the authored ones.
    options.useGravity = false;
    // The callback switches the template's root off, so the copy made from it starts inactive and
    // a case can edit it before its components wake.
    VEXA_DemoOpenChassis::Register("OpenChassisTest", geometry, options, {},
                                   [](GameObject& root) { root.SetActive(false); });
    GameObject* source = platform::Resources::LoadTemplate("OpenChassisTest");
    return platform::Instantiate(*source, position, rotation);
  }
  // A copy woken after `mutate` edited it (its rig captures the wheel centres; it binds in the next frame).
  GameObject* Woken(const std::function<void(GameObject&)>& mutate = {}, const Geometry& geometry = {}) {
    GameObject* car = Dormant(geometry);
    // The edit has to come before SetActive: the wheel centres are captured at wake, and a wheel
    // model moved afterwards would not be noticed while playing.
    if (mutate) mutate(*car);
    car->SetActive(true);
    return car;
  }
  static VEXA_OpenChassisRig& Rig(GameObject& car) { return *car.GetComponent<VEXA_OpenChassisRig>(); }
  // Takes the object's full name with its OC_ prefix, unlike the rig's role names and several of
  // its messages, which leave the prefix out.
  static Transform& Part(GameObject& car, const std::string& name) {
    Transform* found = car.transform().FindDeep(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  // The index follows the rig's wheels list. The transform returned is the visual model, whose
  // centre validation compares with Geometry.
  static Transform& Model(GameObject& car, int wheel) {
    return *Rig(car).wheels[static_cast<std::size_t>(wheel)]->wheelModel;
  }
  // Puts a copy of the part's skinned mesh on it, edited by `edit`.
  static void EditMesh(GameObject& car, const std::string& part, const std::function<void(platform::Mesh&)>& edit) {
    auto* renderer = Part(car, part).gameObject().GetComponent<platform::SkinnedMeshRenderer>();
    // The renderer's mesh is shared, so editing it in place could change other cars built from the
    // same template. The edit goes to a private copy instead.
    auto copy = std::make_unique<platform::Mesh>(*renderer->sharedMesh());
    edit(*copy);
    // The runtime takes ownership of the copy and hands back a base pointer, hence the cast. The
    // renderer gets a plain pointer, so the mesh must outlive this function's unique_ptr.
    renderer->SetSharedMesh(static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(std::move(copy))));
  }
  // Returns the error text, empty when every part was found. Callers that care only about the
  // message leave `out` null and the parts go into a local map.
  static std::string Resolve(const VEXA_OpenChassisRig& rig, VEXA_OpenChassisRig::PartMap* out = nullptr) {
    VEXA_OpenChassisRig::PartMap parts;
    std::string error;
    rig.ResolveParts(out != nullptr ? *out : parts, error);
    return error;
  }
  // Scans in order and returns the first entry with this key, or null. Keys are full part names
  // such as OC_Rack, even when the object found carries a suffix.
  static const Transform* Resolved(const VEXA_OpenChassisRig::PartMap& parts, const std::string& key) {
    for (const auto& entry : parts) {
      if (entry.key == key) return entry.object.get();
    }
    return nullptr;
  }
};

TEST_F(OpenChassisRigTest, GeneratedModelValidatesAndBinds) {
  // Capturing starts before the car wakes, so an error logged at wake or during the bind would be
  // seen by the check below.
  platform_test::LogCapture log;
  // Off the world origin and turned, so every check runs in the root's frame.
  GameObject* car = Dormant({}, {5.0f, 1.0f, -3.0f}, Quaternion::Euler(0.0f, 30.0f, 0.0f));
  car->SetActive(true);
  VEXA_OpenChassisRig& rig = Rig(*car);
  // Runs before the first frame, so this checks the setup by itself; the frame that follows does
  // the bind.
  EXPECT_EQ(rig.ValidateSetup(), "");
  rt().RunFrames(1);
  EXPECT_TRUE(rig.enabled());
  EXPECT_EQ(rig.ValidationError(), "");
  EXPECT_FALSE(log.Contains(kLead));
  const VEXA_OpenChassisRig::State& s = rig.state();
  ASSERT_TRUE(s.bound);
  // One part for each required role: RequiredRoles also gives 71 with the default mechanisms.
  EXPECT_EQ(s.parts.size(), 71u);
  EXPECT_EQ(s.links.size(), 12u);  // 4 damper bodies, 2 rods, 2 tie rods, 2 springs, prop shaft and slip
  EXPECT_NEAR(s.tieLength, 0.451f, 1e-4f);
  EXPECT_EQ(s.columns.size(), 3u);
  EXPECT_EQ(s.leaves[0].size(), 4u);
  // The front spring's rest length is the distance between its upper and lower shock markers, a
  // length the car's turn does not change.
  EXPECT_NEAR(s.springRest[0], (Part(*car, "OC_ShockUpper_FL").position() - Part(*car, "OC_ShockLower_FL").position()).magnitude(), 1e-5f);

  // Rest rotations are relative to the root: the column segments keep their authored turn.
  Transform& segment = Part(*car, "OC_ColumnSpin_0");
  // Taking the root's rotation out matters here because the car is turned 30 degrees; the
  // segment's world rotation would not match the stored one.
  const Quaternion relative = Quaternion::Inverse(car->transform().rotation()) * segment.rotation();
  // The dot product of two unit quaternions is the cosine of half the angle between them, so
  // 0.99999 allows a difference of about half a degree.
  EXPECT_GT(Quaternion::Dot(s.restRotations.at(platform::Ref<Transform>(&segment)), relative), 0.99999f);
  // A tie rod's rest direction runs from the inner to the outer marker in the root frame.
  const auto tie = std::find_if(s.links.begin(), s.links.end(),
                                [&](const VEXA_OpenChassisRig::Link& l) { return l.part.get() == &Part(*car, "OC_TieRod_FR"); });
  ASSERT_NE(tie, s.links.end());
  // In the root frame this rod points straight along +x. In world space the 30 degree turn would
  // leave x at about 0.866, so a direction stored in the wrong frame fails.
  EXPECT_NEAR(tie->restDirection.x, 1.0f, 1e-4f);

  // Hoses: each axis from the shape's longest delta, the bounds grown by 4 × 0.1 m.
  const VEXA_OpenChassisRig::Hose& hose = s.hoses[1];
  ASSERT_TRUE(hose.renderer);
  EXPECT_NEAR(hose.axes[0].x, 1.0f, 1e-5f);
  EXPECT_NEAR(hose.axes[4].y, 1.0f, 1e-5f);
  EXPECT_NEAR(hose.axes[5].z, 1.0f, 1e-5f);
  // The mesh's own bounds serve as the baseline, since the bind enlarges only the renderer's local
  // bounds. The 0.4 m is added to the full size along an axis, not to each side.
  const Vector3 meshSize = hose.renderer->sharedMesh()->bounds().size();
  EXPECT_NEAR(hose.renderer->localBounds.size().x, meshSize.x + 0.4f, 1e-5f);
  EXPECT_NEAR(hose.renderer->localBounds.size().y, meshSize.y + 0.4f, 1e-5f);
  // The name map and the hose's own shape list must agree on the index, since both refer to the
  // same blend shapes on this renderer.
  EXPECT_EQ(s.shapeIndices.at(hose.renderer).at("TangentZ"), hose.shapes[5]);

  // Later edits of the authored records change nothing of what was bound.
  rig.geometry.wheelbase = 3.5f;
  rig.mechanisms.hoses = false;
  // The bind works on its own copy of the records, so the default wheelbase of 2.9 is still there
  // after the authored one became 3.5.
  EXPECT_EQ(s.activeGeometry.wheelbase, 2.9f);
  EXPECT_TRUE(s.activeMechanisms.hoses);
}

TEST_F(OpenChassisRigTest, ShapeNamesMapByTheirShortNameLaterOnesWinning) {
  GameObject* car = Woken([&](GameObject& c) {
    EditMesh(c, "OC_Spring_FL", [](platform::Mesh& mesh) {
      // A blend shape frame needs one delta for each vertex, so the list is sized from the mesh.
      std::vector<Vector3> deltas(static_cast<std::size_t>(mesh.vertexCount()), Vector3(0.0f, 0.01f, 0.0f));
      // The part before the dot is dropped, so this shape also maps to Length. It is added behind
      // the spring's existing Length shape at index 0 and takes index 1, which is the index the
      // map must end up with.
      mesh.AddBlendShapeFrame("Coil.Length", 100.0f, deltas);
    });
  });
  rt().RunFrames(1);
  const VEXA_OpenChassisRig::State& s = Rig(*car).state();
  ASSERT_TRUE(s.bound);
  EXPECT_EQ(s.shapeIndices.at(s.springs[0]).at("Length"), 1);
}

TEST_F(OpenChassisRigTest, RequiredRolesFollowTheMechanisms) {
  GameObject* car = Dormant();
  VEXA_OpenChassisRig& rig = Rig(*car);
  std::vector<std::string> roles = rig.RequiredRoles();
  ASSERT_EQ(roles.size(), 71u);
  // The order is part of the contract: the explicit binding cases index into a list laid out this
  // way, with Rack at 0 and RearAxle at 1.
  EXPECT_EQ(std::vector<std::string>(roles.begin(), roles.begin() + 4),
            (std::vector<std::string>{"Rack", "RearAxle", "Knuckle_FL", "LowerArm_FL"}));
  EXPECT_EQ(roles.back(), "Pinion");
  // Both helpers ask for the list again on each call, because the mechanisms and geometry are
  // changed between the checks. Here rfind with position 0 tests whether the role starts with the
  // prefix.
  auto count = [&rig](const std::string& prefix) {
    const std::vector<std::string> list = rig.RequiredRoles();
    return std::count_if(list.begin(), list.end(), [&](const std::string& r) { return r.rfind(prefix, 0) == 0; });
  };
  auto has = [&rig](const std::string& role) {
    const std::vector<std::string> list = rig.RequiredRoles();
    return std::find(list.begin(), list.end(), role) != list.end();
  };
  // Springs and dampers both use the shock markers, so the markers drop out of the set only when
  // both mechanisms are off.
  rig.mechanisms.springs = false;
  rig.mechanisms.dampers = false;
  EXPECT_EQ(count("ShockLower_") + count("ShockUpper_"), 0);
  // With springs on and dampers still off, just the front markers come back. The rear ones are
  // needed by the dampers, as the rear has leaves instead of coil springs.
  rig.mechanisms.springs = true;
  EXPECT_TRUE(has("ShockLower_FL") && has("ShockUpper_FR"));
  EXPECT_FALSE(has("ShockLower_RL") || has("ShockUpper_RR"));
  // Two leaves on each of two sides make 4 roles; the default car has 4 on a side.
  rig.geometry.leavesPerSide = 2;
  EXPECT_EQ(count("Leaf_"), 4);
}

TEST_F(OpenChassisRigTest, SwitchedOffColumnAndLeavesBindNothing) {
  GameObject* car = Woken([](GameObject& c) {
    Rig(c).mechanisms.column = false;
    Rig(c).mechanisms.leaves = false;
  });
  rt().RunFrames(1);
  const VEXA_OpenChassisRig::State& s = Rig(*car).state();
  // Switching mechanisms off must still leave a valid rig, so the bind itself has to succeed
  // before the empty lists mean anything.
  ASSERT_TRUE(s.bound) << Rig(*car).ValidationError();
  EXPECT_TRUE(s.columns.empty());
  EXPECT_TRUE(s.leaves[0].empty() && s.leaves[1].empty());
}

TEST_F(OpenChassisRigTest, NamesResolveWithoutExportAndDotSuffixes) {
  for (const char* name : {"OC_Rack_Export", "OC_Rack.001"}) {
    SCOPED_TRACE(name);
    // Renamed before waking, so resolution, validation and the later checks all meet the suffixed
    // name.
    GameObject* car = Woken([name](GameObject& c) { Part(c, "OC_Rack").gameObject().SetName(name); });
    VEXA_OpenChassisRig::PartMap parts;
    EXPECT_EQ(Resolve(Rig(*car), &parts), "");
    // The key stays OC_Rack while the object behind it has the longer name.
    EXPECT_EQ(Resolved(parts, "OC_Rack"), car->transform().FindDeep(name));
    EXPECT_EQ(Rig(*car).ValidateSetup(), "");
  }
  // Both suffixes go: dropping .002 leaves _Export at the end, and dropping that leaves the leaf's
  // own trailing 0 untouched.
  EXPECT_EQ(VEXA_OpenChassisRig::CleanName("OC_Leaf_RL_0_Export.002"), "OC_Leaf_RL_0");
}

TEST_F(OpenChassisRigTest, FirstObjectInHierarchyOrderWins) {
  GameObject* car = Dormant();
  Transform& rack = Part(*car, "OC_Rack");
  // A new child goes to the end of the root's children, so this candidate comes after the original
  // rack.
  GameObject* later = GameObject::Create("OC_Rack.002", &car->transform());
  GameObject* earlier = GameObject::Create("OC_Rack_Export", &car->transform());
  // Without this move the new object would also sit behind the original rack, and the rack would
  // win.
  earlier->transform().SetAsFirstSibling();
  VEXA_OpenChassisRig::PartMap parts;
  EXPECT_EQ(Resolve(Rig(*car), &parts), "");
  EXPECT_EQ(Resolved(parts, "OC_Rack"), &earlier->transform());
  // The renamed object no longer matches, which leaves the rack and the .002 copy, with the rack
  // first. The same map is passed again and lookup takes the first match, so the second resolve
  // must replace the old entries.
  earlier->SetName("Spare");
  EXPECT_EQ(Resolve(Rig(*car), &parts), "");
  EXPECT_EQ(Resolved(parts, "OC_Rack"), &rack);
  EXPECT_NE(Resolved(parts, "OC_Rack"), &later->transform());
}

TEST_F(OpenChassisRigTest, ExplicitBindings) {
  struct Case {
    const char* what;
    std::function<void(GameObject& car, GameObject& other, VEXA_OpenChassisRig& rig)> edit;
    std::string message;
  };
  using Binding = VEXA_OpenChassisRig::PartBinding;
  // Each edit departs from a complete list in one respect, apart from the first case, which has a
  // single binding. An empty message means the parts resolve without error.
  const Case cases[] = {
      {"one binding only",
       [](GameObject& c, GameObject&, VEXA_OpenChassisRig& r) {
         // One explicit binding is enough to turn off the search by name. The missing role
         // reported is RearAxle, the next one in required order, although an object named
         // OC_RearAxle exists.
         r.bindings = {Binding{"Rack", &Part(c, "OC_Rack")}};
       },
       "Assign binding: RearAxle"},
      {"a role outside the set, without a target",
       [](GameObject&, GameObject&, VEXA_OpenChassisRig& r) {
         r.AssignNamedBindings();
         // A role the rig does not require is skipped before its target is looked at, so the null
         // target raises no error even at the front of the list.
         r.bindings.insert(r.bindings.begin(), Binding{"Headlight", nullptr});
       },
       ""},
      {"an empty role",
       [](GameObject& c, GameObject&, VEXA_OpenChassisRig& r) {
         r.AssignNamedBindings();
         // The target is valid here; the empty role alone is enough to refuse the list.
         r.bindings.push_back(Binding{"", &Part(c, "OC_Rack")});
       },
       "Each explicit binding needs a role and target."},
      {"no target",
       [](GameObject&, GameObject&, VEXA_OpenChassisRig& r) {
         r.AssignNamedBindings();
         r.bindings[5].target = nullptr;
       },
       "Each explicit binding needs a role and target."},
      {"a target of another vehicle",
       [](GameObject&, GameObject& o, VEXA_OpenChassisRig& r) {
         r.AssignNamedBindings();
         // Index 1 is RearAxle. The object has the right name but sits under the other car, so the
         // hierarchy decides and not the name.
         r.bindings[1].target = &Part(o, "OC_RearAxle");
       },
       "RearAxle belongs to another hierarchy."},
      {"a role bound twice",
       [](GameObject& c, GameObject&, VEXA_OpenChassisRig& r) {
         r.AssignNamedBindings();
         // Repeating a role is refused even though both entries point to the same object.
         r.bindings.push_back(Binding{"Knuckle_RL", &Part(c, "OC_Knuckle_RL")});
       },
       "Duplicate binding role: Knuckle_RL"},
      {"two driven roles on one object",
       [](GameObject& c, GameObject&, VEXA_OpenChassisRig& r) {
         r.AssignNamedBindings();
         // Two driven roles would both pose this one transform, so each needs its own object. The
         // message names PropSlip, the role that was redirected.
         for (Binding& b : r.bindings)
           if (b.role == "PropSlip") b.target = &Part(c, "OC_PropShaft");
       },
       "Driven roles need distinct objects and cannot drive the vehicle root: PropSlip"},
      {"a driven role on the vehicle root",
       [](GameObject& c, GameObject&, VEXA_OpenChassisRig& r) {
         r.AssignNamedBindings();
         // Index 0 is Rack. Driving the root would move the whole car with the rack.
         r.bindings[0].target = &c.transform();
       },
       "Driven roles need distinct objects and cannot drive the vehicle root: Rack"},
      {"two marker roles on one object",
       [](GameObject& c, GameObject&, VEXA_OpenChassisRig& r) {
         r.AssignNamedBindings();
         // The distinct-object rule covers driven roles; these two are markers and may share one
         // object.
         for (Binding& b : r.bindings)
           if (b.role == "Pinion") b.target = &Part(c, "OC_TransmissionOutput");
       },
       ""},
  };
  GameObject* other = Dormant();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh car for each case keeps one edit from carrying over into the next. The other vehicle
    // is just a source of a foreign target and can be shared.
    GameObject* car = Dormant();
    c.edit(*car, *other, Rig(*car));
    EXPECT_EQ(Resolve(Rig(*car)), c.message);
  }
}

TEST_F(OpenChassisRigTest, SetupValidationMessages) {
  struct Case {
    const char* what;
    std::function<void(GameObject& car)> edit;
    std::string message;
  };
  const std::string wheels =
      "Wheel model centers do not match Geometry. Capture the neutral model or align the model and VEXA wheel setup.";
  const std::string scale = "Use a positive, uniform vehicle-root scale.";
  // Validation returns one message, so the order of its checks shows. A zero wheelbase also
  // disagrees with the wheel centres, yet the dimension message wins. The near pairs bracket the
  // tolerances: a wheel model may be 1.9 mm off but not 2.2 mm, and a root scale of 1.00009 passes
  // where 1.00015 fails.
  const Case cases[] = {
      {"a geometry fault first", [](GameObject& c) { Rig(c).geometry.wheelbase = 0.0f; },
       "Dimensions and calibration distances must be finite and positive."},
      {"lower arm under the rack", [](GameObject& c) { Part(c, "OC_LowerArm_FR").SetParent(&Part(c, "OC_Rack")); },
       "Arm hinges must stay fixed to the chassis, outside driven groups: OC_LowerArm_FR"},
      {"hose under an upright", [](GameObject& c) { Part(c, "OC_BrakeHose_FL").SetParent(&Part(c, "OC_Knuckle_FL")); },
       "Hose mesh must remain fixed to the chassis, outside moving suspension groups."},
      {"wheel model 1.9 mm off", [](GameObject& c) { Model(c, 2).Translate({0.0f, 0.0019f, 0.0f}); }, ""},
      {"wheel model 2.2 mm off", [](GameObject& c) { Model(c, 2).Translate({0.0f, 0.0f, 0.0022f}); }, wheels},
      {"root scale within 1e-4", [](GameObject& c) { c.transform().SetLocalScale({1.0f, 1.00009f, 1.0f}); }, ""},
      {"root scale beyond 1e-4", [](GameObject& c) { c.transform().SetLocalScale({1.0f, 1.00015f, 1.0f}); }, scale},
      {"spring without its shape",
       [](GameObject& c) { EditMesh(c, "OC_Spring_FR", [](platform::Mesh& m) { m.ClearBlendShapes(); }); },
       "OC_Spring_FR is missing blendshape Length"},
      {"spring without a skinned mesh",
       [](GameObject& c) { Part(c, "OC_Spring_FL").gameObject().GetComponent<platform::SkinnedMeshRenderer>()->SetSharedMesh(nullptr); },
       "OC_Spring_FL needs an imported blendshape mesh."},
      {"no front axle", [](GameObject& c) { Rig(c).frontAxle = nullptr; },
       "Assign four wheels and the front steering axle from this vehicle."},
      {"a wheel listed twice", [](GameObject& c) { Rig(c).wheels[3] = Rig(c).wheels[2]; },
       "Assign four distinct wheel facades from this vehicle."},
      {"upright 3 mm off", [](GameObject& c) { Part(c, "OC_Knuckle_FR").Translate({0.0f, 0.003f, 0.0f}); },
       "Upright anchors do not match Geometry: FR"},
      {"inner tie marker off the rack",
       [](GameObject& c) { Part(c, "OC_TieInner_FL").SetParent(&c.transform()); },
       "Inner tie markers must follow the rack; outer markers must follow their upright."},
      {"outer tie marker moved", [](GameObject& c) { Part(c, "OC_TieOuter_FL").Translate({0.01f, 0.0f, 0.0f}); },
       "Tie-rod anchors do not match Geometry: FL"},
      {"upper arm hinge moved", [](GameObject& c) { Part(c, "OC_UpperArm_FL").Translate({0.0f, 0.01f, 0.0f}); },
       "Arm hinge does not match the configured pivot and joint height: UpperArm_FL"},
      {"rear upright off the axle", [](GameObject& c) { Part(c, "OC_Knuckle_RR").SetParent(&c.transform()); },
       "Rear uprights must follow the rear axle."},
      {"hose marker off the upright", [](GameObject& c) { Part(c, "OC_HoseTangent_RL").SetParent(&c.transform()); },
       "Hose end and tangent markers must follow their wheel upright."},
      {"rack moved with its markers", [](GameObject& c) { Part(c, "OC_Rack").Translate({0.0f, 0.0f, 0.01f}); },
       "Tie-rod anchors do not match Geometry: FL"},
      {"rear axle origin moved",
       [](GameObject& c) {
         Transform& axle = Part(c, "OC_RearAxle");
         // The children are listed first because reparenting changes childCount and the indices
         // while the loop would still be using them.
         std::vector<Transform*> children;
         for (int i = 0; i < axle.childCount(); ++i) children.push_back(axle.GetChild(i));
         // Parked on the root, the rear uprights stay in place while the axle moves 1 cm.
         // Otherwise they would move along and no longer fit Geometry themselves, which would hide
         // the origin check.
         for (Transform* child : children) child->SetParent(&c.transform());
         axle.Translate({0.0f, 0.01f, 0.0f});
         // They must go back under the axle, since validation also demands that rear uprights
         // follow it.
         for (Transform* child : children) child->SetParent(&axle);
       },
       "Rack or rear-axle origin does not match Geometry."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No frame runs after waking, so the result comes from this direct call and not from a bind.
    GameObject* car = Woken(c.edit);
    EXPECT_EQ(Rig(*car).ValidateSetup(), c.message);
  }
}

TEST_F(OpenChassisRigTest, PlayingValidationUsesTheCentresCapturedAtWake) {
  GameObject* car = Woken();
  // Moves the model 5 cm, far beyond the roughly 2 mm tolerance, but after the wake, so the
  // captured centre still matches Geometry.
  Model(*car, 0).Translate({0.0f, -0.05f, 0.0f});
  EXPECT_EQ(Rig(*car).ValidateSetup(), "");
  // Outside play mode the model's present position is measured, and the same car now fails.
  platform::Application::SetPlaying(false);
  EXPECT_EQ(Rig(*car).ValidateSetup(),
            "Wheel model centers do not match Geometry. Capture the neutral model or align the model and VEXA wheel "
            "setup.");
  // The playing flag is set through a static call and not on the car, so it is put back before the
  // test ends.
  platform::Application::SetPlaying(true);
}

TEST_F(OpenChassisRigTest, FailedBindLogsOnceAndDisables) {
  struct Case {
    const char* what;
    std::function<void(GameObject& car)> edit;
    std::string message;
  };
  // The three edits fail for different reasons, yet must end the same way: one logged error, a
  // disabled component and no bound state.
  const Case cases[] = {
      {"an empty hose shape",
       [](GameObject& c) {
         EditMesh(c, "OC_BrakeHose_RR", [](platform::Mesh& mesh) {
           // A delta of 0.9 mm is not zero, but it still counts as an empty shape.
           std::vector<Vector3> small(static_cast<std::size_t>(mesh.vertexCount()), Vector3(0.0f, 0.0009f, 0.0f));
           std::vector<Vector3> deltas, normals;
           // The copy must be taken before the shapes are cleared, because the loop reads names
           // and deltas from it.
           platform::Mesh copy(mesh);
           mesh.ClearBlendShapes();
           for (int i = 0; i < copy.blendShapeCount(); ++i) {
             copy.GetBlendShapeFrameVertices(i, 0, deltas, normals);
             const std::string name(copy.GetBlendShapeName(i));
             // Shapes are added back in their old order, so the others keep their index and deltas
             // and TangentY is the one that differs.
             mesh.AddBlendShapeFrame(name, 100.0f, name == "TangentY" ? small : deltas);
           }
         });
       },
       "Empty hose shape: TangentY"},
      {"coincident damper markers",
       [](GameObject& c) { Part(c, "OC_ShockLower_RL").SetPosition(Part(c, "OC_ShockUpper_RL").position()); },
       "Coincident link endpoints: DamperBodyRoot_RL"},
      {"a validation failure", [](GameObject& c) { Part(c, "OC_Knuckle_FL").Translate({0.0f, 0.0f, 0.01f}); },
       "Upright anchors do not match Geometry: FL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case keeps the count of one error from including earlier cars.
    platform_test::LogCapture log;
    GameObject* car = Woken(c.edit);
    VEXA_OpenChassisRig& rig = Rig(*car);
    // Three frames give a rig that tried again each frame the chance to log more than once.
    rt().RunFrames(3);
    EXPECT_EQ(rig.ValidationError(), c.message);
    EXPECT_FALSE(rig.enabled());
    EXPECT_FALSE(rig.state().bound);
    EXPECT_EQ(log.Count(platform::LogKind::Error, kLead), 1u);
    const auto line = std::find_if(log.lines().begin(), log.lines().end(),
                                   [](const platform::LogLine& l) { return l.text.rfind(kLead, 0) == 0; });
    ASSERT_NE(line, log.lines().end());
    EXPECT_EQ(line->text, kLead + c.message);
    // The log line carries the rig as its context, so the message can be traced to the component
    // that failed.
    EXPECT_EQ(line->context.get(), &rig);
    // A copy of the car carries none of the failed rig's run-time state.
    const VEXA_OpenChassisRig& copy = Rig(*platform::Instantiate(*car));
    EXPECT_EQ(copy.ValidationError(), "");
    EXPECT_FALSE(copy.state().bound);
  }
}

TEST_F(OpenChassisRigTest, AssignNamedBindingsFollowsTheRequiredRoles) {
  GameObject* car = Dormant();
  // Without the OC_ prefix the name no longer matches, so this role is left without an object.
  Part(*car, "OC_Pinion").gameObject().SetName("Pinion");
  VEXA_OpenChassisRig& rig = Rig(*car);
  rig.AssignNamedBindings();
  const std::vector<std::string> roles = rig.RequiredRoles();
  // A role whose object is not found still gets an entry, which keeps the list the same length and
  // in the same order as the roles.
  ASSERT_EQ(rig.bindings.size(), roles.size());
  for (std::size_t i = 0; i < roles.size(); ++i) {
    SCOPED_TRACE(roles[i]);
    EXPECT_EQ(rig.bindings[i].role, roles[i]);
    if (roles[i] == "Pinion")
      EXPECT_FALSE(rig.bindings[i].target);
    else
      EXPECT_EQ(rig.bindings[i].target.get(), &Part(*car, "OC_" + roles[i]));
  }
  // The entry left without a target is refused when resolving, so a gap in the named list is
  // reported and not passed over.
  EXPECT_EQ(Resolve(rig), "Each explicit binding needs a role and target.");
}

TEST_F(OpenChassisRigTest, CaptureGeometryFromTheNeutralModel) {
  Geometry built;
  // The car is built with values unlike the defaults, so a capture that left the authored
  // wheelbase or front track alone would be noticed.
  built.wheelbase = 3.1f;
  built.frontTrack = 1.7f;
  GameObject* car = Woken({}, built);
  VEXA_OpenChassisRig& rig = Rig(*car);
  // Refused because the test is playing at this point.
  EXPECT_EQ(rig.CaptureGeometryFromModel(), "Capture the neutral pose outside Play Mode.");

  Geometry authored;
  authored.droop = 0.07f;
  authored.leavesPerSide = 3;
  // The hub offset differs from the one the car was built with, and the capture must overwrite it.
  // Droop and leaf count are set to show what it must leave alone.
  authored.hubOffset = {0.05f, 0.01f, 0.0f};
  rig.geometry = authored;
  platform::Application::SetPlaying(false);
  EXPECT_EQ(rig.CaptureGeometryFromModel(), "");
  platform::Application::SetPlaying(true);
  const Geometry& g = rig.geometry;
  // Measured lengths come from transforms and carry rounding, hence the tolerance. Rear track and
  // hub height were not set on `built`, so they come back as its defaults.
  EXPECT_NEAR(g.wheelbase, 3.1f, 1e-5f);
  EXPECT_NEAR(g.frontTrack, 1.7f, 1e-5f);
  EXPECT_NEAR(g.rearTrack, 1.65f, 1e-5f);
  EXPECT_NEAR(g.rearHubHeight, 0.36f, 1e-5f);
  auto near = [](Vector3 a, Vector3 b) { return (a - b).magnitude() < 1e-5f; };
  EXPECT_TRUE(near(g.frontAxleCenter, built.frontAxleCenter));
  EXPECT_TRUE(near(g.hubOffset, built.hubOffset));
  EXPECT_TRUE(near(g.steeringArm, built.steeringArm));
  EXPECT_TRUE(near(g.rackInner, built.rackInner));
  EXPECT_TRUE(near(g.rackOrigin, built.rackOrigin));
  EXPECT_TRUE(near(g.suspensionPivot, built.suspensionPivot));
  // Travel, leaf count, steering limit and joint height are not measured, so they must equal the
  // authored values exactly.
  EXPECT_EQ(g.droop, 0.07f);
  EXPECT_EQ(g.leavesPerSide, 3);
  EXPECT_EQ(g.compression, authored.compression);
  EXPECT_EQ(g.steeringLimit, authored.steeringLimit);
  EXPECT_EQ(g.lowerJointHeight, authored.lowerJointHeight);
}

}  // namespace
