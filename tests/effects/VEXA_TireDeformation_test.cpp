// The tire deformation's formulas and its CPU path on the test car: set-up
// and its refusals, the holders it keeps, the flattened contact, twin tires,
// the write cache, reset cases, disable and destroy, detached wheels,
// rebuilds, the measurement log, and the open-chassis car's tyres.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCarTires.h"
#include "vexa/demo/VEXA_DemoOpenChassis.h"
#include "vexa/effects/VEXA_TireDeformation.h"
#include "vexa/effects/VEXA_TireDeformationMath.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/lod_group.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using platform::GameObject;
using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_TireDeformation;
using QuorvaneGames::VEXA_WheelCollider;
using Math = QuorvaneGames::VEXA_TireDeformationMath;

// Comparisons with NaN are false, so a plain "load <= 0" guard would let it through. The cases
// below need an explicit finite check.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(TireDeformationMath, CompressionFollowsLoadPressureAndStiffness) {
  // At 0.2 bar the floor of 0.4 applies: 0.02 × 2.2 / 0.4 = 0.11 m. Zero pressure is not raised to
  // that floor but gives no compression, as do a load, stiffness or limit that is not positive and
  // any input tried here that is not finite.
  const struct {
    float load, pressure, nominal, stiffness, limit, expected;
  } cases[] = {
      {4000, 2.2f, 2.2f, 200000, 0.0396f, 0.02f},
      {4000, 1.1f, 2.2f, 200000, 0.0396f, 0.04f * 0.99f},  // doubled, capped at the limit
      {2000, 1.1f, 2.2f, 200000, 0.0396f, 0.02f},          // half the load at half the pressure
      {4000, 0.2f, 2.2f, 200000, 0.2f, 0.11f},             // below 0.4 bar acts as 0.4
      {4000, 0.2f, 2.2f, 200000, 0.0396f, 0.0396f},
      {4000, 0.0f, 2.2f, 200000, 0.0396f, 0.0f},
      {0, 2.2f, 2.2f, 200000, 0.0396f, 0.0f},
      {-10, 2.2f, 2.2f, 200000, 0.0396f, 0.0f},
      {kNaN, 2.2f, 2.2f, 200000, 0.0396f, 0.0f},
      {4000, kNaN, 2.2f, 200000, 0.0396f, 0.0f},
      {4000, 2.2f, 2.2f, std::numeric_limits<float>::infinity(), 0.0396f, 0.0f},
      {4000, 2.2f, 2.2f, 200000, 0.0f, 0.0f},
      {4000, 2.2f, 2.2f, 0.0f, 0.0396f, 0.0f},
  };
  // The load and pressure are printed with a failure because the loop runs on through the other
  // rows.
  for (const auto& c : cases)
    EXPECT_NEAR(Math::Compression(c.load, c.pressure, c.nominal, c.stiffness, c.limit), c.expected, 1e-6f)
        << c.load << " N at " << c.pressure << " bar";
}

TEST(TireDeformationMath, TheContactBandAndSmoothing) {
  // Both results fit the larger of 0.6 × radius and 3 × compression: 0.198 against 0.06 here, and
  // 0.27 against 0.198 in the next line.
  EXPECT_NEAR(Math::ContactBand(0.33f, 0.02f), 0.198f, 1e-6f);
  EXPECT_NEAR(Math::ContactBand(0.33f, 0.09f), 0.27f, 1e-6f);
  // Input outside 0 to 1 is clamped, so points beyond the band get no more than the full effect
  // and no less than none.
  EXPECT_EQ(Math::Smooth(-1.0f), 0.0f);
  EXPECT_EQ(Math::Smooth(0.5f), 0.5f);
  EXPECT_EQ(Math::Smooth(2.0f), 1.0f);
  EXPECT_TRUE(Math::Finite(1e30f));
  EXPECT_FALSE(Math::Finite(kNaN));
  EXPECT_FALSE(Math::Finite(-std::numeric_limits<float>::infinity()));
}

TEST(TireDeformationMath, DeformFlattensOntoThePlaneAndBulgesTheSidewall) {
  const Vector3 up = Vector3::up();
  const Vector3 axle = Vector3::right();
  const Vector3 contact(0, 0, 0);
  // The centre height is the radius less the compression, 0.33 - 0.02 = 0.31, so the undeformed
  // tread would reach 0.02 m below the plane at y = 0.
  const Vector3 center(0, 0.31f, 0);  // a 0.33 m wheel sunk by 0.02 m
  const float radius = 0.33f, compression = 0.02f;
  // Below the plane: lands exactly on it.
  const Vector3 below = Math::Deform({0.0f, -0.02f, 0.05f}, center, up, axle, contact, radius, compression, 1, 0.6f, 0);
  // Exact equality: the point is set onto the plane, not moved close to it, and it does not slide
  // along the rolling direction.
  EXPECT_EQ(below.y, 0.0f);
  EXPECT_EQ(below.z, 0.05f);
  // Lower sidewall beside the mid-plane: pushed outwards along the axle, more with a bigger bulge.
  const Vector3 side(0.1f, 0.05f, 0.0f);
  const Vector3 bulged = Math::Deform(side, center, up, axle, contact, radius, compression, 1, 0.6f, 0);
  EXPECT_GT(bulged.x, side.x);
  const Vector3 flat = Math::Deform(side, center, up, axle, contact, radius, compression, 0, 0.6f, 0);
  EXPECT_EQ(flat.x, side.x);  // sidewallBulge 0: nothing along the axle
  EXPECT_EQ(flat.y, side.y);
  // No compression or no radius: the point as it was.
  EXPECT_EQ(Math::Deform(below, center, up, axle, contact, radius, 0, 1, 0.6f, 0).y, below.y);
  EXPECT_EQ(Math::Deform({0, -1, 0}, center, up, axle, contact, 0, compression, 1, 0.6f, 0).y, -1.0f);
}

// Each case spawns a car with the deformation on a flat floor and compares the mesh a wheel shows
// with the authored one and with the component's own records.
class TireDeformationTest : public platform_test::RuntimeTest {
 protected:
  TireDeformationTest() {
    // Every frame lasts 0.02 s whatever the machine's speed, so frame counts stand for fixed
    // times: the 100 frames of Settle are 2 s.
    platform::Time::SetCaptureDeltaTime(0.02f);
    GameObject* g = GameObject::Create("Ground");
    g->transform().SetPosition({0.0f, -0.5f, 0.0f});
    // A box 1 m high centred at -0.5 has its top at y = 0, the height the car is dropped onto.
    g->AddComponent<platform::BoxCollider>()->SetSize({200.0f, 1.0f, 200.0f});
    // Copies are rewritten only while a camera draws them.
    camera_ = GameObject::Create("Camera")->AddComponent<platform::Camera>();
  }
  static vehicle_test::TestVehicleOptions WithTires() {
    vehicle_test::TestVehicleOptions options;
    options.tires = true;
    return options;
  }
  // Systems these cases do not look at are switched off. The extra callback edits the car's root
  // before the spawn, so the deformation finds those edits when it first collects its wheels.
  VEXA_CarController* Car(vehicle_test::TestVehicleOptions options = WithTires(),
                          std::function<void(GameObject&)> extra = {}) {
    options.damage = false;
    options.particles = false;
    options.audio = false;
    options.lamps = false;
    vehicle_test::RegisterTestVehicle("TireCar", options, std::move(extra));
    car_ = vehicle_test::SpawnTestVehicle("TireCar", {0.0f, 0.4f, 0.0f});
    return car_;
  }
  // Passing true also finds the component when it is inactive, which the cases that disable it
  // need. It returns null once the component has been destroyed.
  VEXA_TireDeformation* Deformation() const { return car_->GetComponentInChildren<VEXA_TireDeformation>(true); }
  // Indices follow kWheelNames: 0 is front left, 2 rear left and 3 rear right.
  VEXA_WheelCollider* Wheel(int i) const {
    return car_->transform().Find(vehicle_test::kWheelNames[i])->GetComponent<VEXA_WheelCollider>();
  }
  // Looked up afresh at each call, so its mesh is whatever the wheel shows at that moment: the
  // deformed copy or the authored mesh.
  platform::MeshFilter* TireFilter(int i) const {
    return Wheel(i)->wheelModel->FindDeep("Tire")->GetComponent<platform::MeshFilter>();
  }
  // Matches by wheel and not by position in the list. The pointer leads into the component's
  // vector, so a refresh, which empties that vector, makes it invalid. Null means the wheel has no
  // record.
  VEXA_TireDeformation::WheelVisual* Visual(int i) {
    for (auto& v : *Deformation()->wheels)
      if (v.wheel.get() == Wheel(i)) return &v;
    return nullptr;
  }
  // Runs until the car stands still on its wheels.
  void Settle(int frames = 100) { rt().RunFrames(frames); }
  // The deformed copy's lowest vertex above the ground, m.
  float LowestWorldY(int i) const {
    platform::MeshFilter* f = TireFilter(i);
    float lowest = 1e9f;
    // Vertices are stored in the tyre's local space and must go through its transform before they
    // can be compared with a ground height.
    for (const Vector3& v : f->sharedMesh()->vertices()) lowest = std::min(lowest, f->transform().TransformPoint(v).y);
    return lowest;
  }
  // Exact comparison, normals and tangents included. Undoing a deformation by arithmetic would
  // leave rounding errors, so a copy passes only if the authored values were written back.
  static bool AtRest(const platform::Mesh& copy, const platform::Mesh& source) {
    return copy.vertices() == source.vertices() && copy.normals() == source.normals() &&
           copy.tangents() == source.tangents();
  }
  VEXA_CarController* car_ = nullptr;
  platform::Camera* camera_ = nullptr;
};

TEST_F(TireDeformationTest, WithoutAVehicleItSaysSoAndDisablesItself) {
  platform_test::LogCapture log;
  auto* deformation = GameObject::Create("Loose")->AddComponent<VEXA_TireDeformation>();
  rt().RunFrames(1);
  EXPECT_FALSE(deformation->enabled());
  // One error with this text and one error in total: the component stops after its message and
  // does not fail a second time.
  EXPECT_EQ(log.Count(platform::LogKind::Error, "Tire deformation needs a parent VEXA_CarController."), 1u);
  EXPECT_EQ(log.Count(platform::LogKind::Error), 1u);
}

TEST_F(TireDeformationTest, WithoutUsableWheelsItWarnsOnceAndStaysEnabled) {
  platform_test::LogCapture log;
  // Wheels without models (and one whose model is not posed by the wheel).
  Car(WithTires(), [](GameObject& root) {
    std::vector<VEXA_WheelCollider*> wheels;
    root.GetComponentsInChildren(wheels, true);
    // An empty Ref stands for a wheel without a model.
    for (VEXA_WheelCollider* wheel : wheels) wheel->wheelModel = platform::Ref<platform::Transform>();
    wheels[0]->wheelModel = root.transform().Find("Wheel_FL/Model");
    // This wheel has a model, but with alignWheels off the wheel does not pose it, so it must not
    // count as usable either.
    wheels[0]->alignWheels = false;
  });
  rt().RunFrames(3);
  EXPECT_TRUE(Deformation()->enabled());
  // Three frames have run, so a count of one also shows that the search is not repeated and
  // reported in every frame.
  EXPECT_EQ(log.Count(platform::LogKind::Warning,
                      "Tire deformation found no wheel models. Assign wheel models and readable LOD0 tire meshes."),
            1u);
}

TEST_F(TireDeformationTest, EachWheelShowsItsOwnNamedCopyOnTheCpuPath) {
  Car();
  rt().RunFrames(1);
  VEXA_TireDeformation* deformation = Deformation();
  EXPECT_FALSE(*deformation->gpuActive);  // no renderer: no compute
  ASSERT_EQ(deformation->wheels->size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const platform::Mesh* shown = TireFilter(i)->sharedMesh();
    // The copy is named after its source with a suffix, which other cases use to tell a copy from
    // an authored mesh.
    EXPECT_EQ(shown->name(), "VEXA_DemoWheel (Tire Deformation)");
    EXPECT_TRUE(shown->isDynamic());
    // Writing into the authored mesh would change every wheel that shares it, so a copy must never
    // be the source itself.
    EXPECT_NE(shown, (*deformation->wheels)[static_cast<std::size_t>(i)].meshes[0].source.get());
    // Wheels differ in load and contact, so no two may share a copy even though they start from
    // the same mesh.
    for (int j = 0; j < i; ++j) EXPECT_NE(shown, TireFilter(j)->sharedMesh());
  }
}

TEST_F(TireDeformationTest, OnlyLevelZeroAndUnmarkedHoldersAreDeformed) {
  Car(WithTires(), [](GameObject& root) {
    platform::Transform* model = root.transform().Find("Wheel_FL/Model");
    platform::Transform* tire = model->Find("Tire");
    auto* source = tire->GetComponent<platform::MeshFilter>();
    auto* renderer = tire->GetComponent<platform::MeshRenderer>();
    // Every added holder has the same mesh and materials as the real tyre, so only its name or its
    // place in the LOD group can decide whether it is deformed.
    auto copyOf = [&](const char* name) {
      GameObject* go = GameObject::Create(name, model);
      go->AddComponent<platform::MeshFilter>()->SetSharedMesh(source->sharedMesh());
      auto* r = go->AddComponent<platform::MeshRenderer>();
      r->sharedMaterials = renderer->sharedMaterials;
      return r;
    };
    platform::MeshRenderer* lod1InLevel0 = copyOf("LOD1_Kept");
    platform::MeshRenderer* low = copyOf("Tire_Low");
    copyOf("__VEXA_LOD_Proxy");
    copyOf("LOD2_Far");
    auto* group = model->gameObject().AddComponent<platform::LODGroup>();
    // Level 0 holds the tyre and LOD1_Kept, level 1 holds Tire_Low. The proxy and LOD2_Far belong
    // to no level.
    group->SetLODs({{0.5f, {platform::Ref<platform::Renderer>(renderer), platform::Ref<platform::Renderer>(lod1InLevel0)}},
                    {0.1f, {platform::Ref<platform::Renderer>(low)}}});
  });
  rt().RunFrames(1);
  auto shows = [&](const char* name) {
    const platform::Mesh* m = Wheel(0)->wheelModel->FindDeep(name)->GetComponent<platform::MeshFilter>()->sharedMesh();
    return m->name().ends_with(" (Tire Deformation)");
  };
  EXPECT_TRUE(shows("Tire"));
  // Membership of level 0 outweighs the LOD1 in the name. The two holders outside the group are
  // turned away by their names.
  EXPECT_TRUE(shows("LOD1_Kept"));
  EXPECT_FALSE(shows("Tire_Low"));
  EXPECT_FALSE(shows("__VEXA_LOD_Proxy"));
  EXPECT_FALSE(shows("LOD2_Far"));
  EXPECT_EQ(Visual(0)->meshes.size(), 2u);
}

TEST_F(TireDeformationTest, AStandingCarsTyresFlattenAtTheContactWithinTheCap) {
  Car();
  Settle();
  for (int i = 0; i < 4; ++i) {
    const VEXA_TireDeformation::WheelVisual& v = *Visual(i);
    const float radius = Wheel(i)->WheelSettings().radius;
    // More than 2 mm proves that the load really reached the tyre; zero would satisfy the cap
    // below as well.
    EXPECT_GT(v.compression, 0.002f) << i;
    EXPECT_LE(v.compression, radius * Deformation()->maximumCompression) << i;
    platform::WheelHit hit;
    ASSERT_TRUE(Wheel(i)->GetGroundHit(hit));
    // The tread lies on the contact plane, none of it below.
    EXPECT_NEAR(LowestWorldY(i), hit.point.y, 2e-4f) << i;
    // The shown vertices must also differ from the rest shape, so a copy that was never written
    // cannot pass.
    EXPECT_FALSE(TireFilter(i)->sharedMesh()->vertices() == v.meshes[0].rest) << i;
  }
}

TEST_F(TireDeformationTest, TwinTiresHalveTheLoad) {
  // A second tyre beside the rear left one: that wheel carries two tires.
  Car(WithTires(), [](GameObject& root) {
    platform::Transform* model = root.transform().Find("Wheel_RL/Model");
    platform::Transform* tire = model->Find("Tire");
    GameObject* twin = GameObject::Create("Twin", model);
    // Set 0.3 m aside along the axle, as on a twin-tyred wheel, with the same mesh and materials
    // as the first tyre.
    twin->transform().SetLocalPosition({-0.3f, 0.0f, 0.0f});
    twin->AddComponent<platform::MeshFilter>()->SetSharedMesh(tire->GetComponent<platform::MeshFilter>()->sharedMesh());
    twin->AddComponent<platform::MeshRenderer>()->sharedMaterials =
        tire->GetComponent<platform::MeshRenderer>()->sharedMaterials;
  });
  // With the normal response the compression would trail the load and could not be compared with
  // the formula directly.
  Deformation()->response = 1e6f;  // the compression reaches its target every frame
  Settle();
  VEXA_TireDeformation* d = Deformation();
  for (int i : {2, 3}) {
    const VEXA_TireDeformation::WheelVisual& v = *Visual(i);
    EXPECT_EQ(v.tireCount, i == 2 ? 2 : 1);
    // The load is shared before the formula is applied: 4000 N on two tyres counts as 2000 N each,
    // which at nominal pressure and 200000 stiffness gives 0.01 m and not 0.02.
    const float load = Wheel(i)->published.normalLoad / static_cast<float>(v.tireCount);
    const float radius = Wheel(i)->WheelSettings().radius;
    EXPECT_NEAR(v.compression,
                Math::Compression(load, d->pressureBar, d->nominalPressureBar, d->tireStiffness,
                                  radius * d->maximumCompression),
                1e-6f);
  }
}

TEST_F(TireDeformationTest, IdenticalContactWritesEachMeshOnceWithoutAllocating) {
  Car();
  Settle();
  platform::Time::SetTimeScale(0.0f);  // no steps, no smoothing: the contact stays as it is
  // This frame writes the final contact before the versions are noted; otherwise a last rewrite
  // could be taken for a missed cache.
  rt().RunFrames(1);
  std::vector<std::uint64_t> versions;
  for (int i = 0; i < 4; ++i) versions.push_back(TireFilter(i)->sharedMesh()->version());
  {
    platform::AllocationScope scope;
    rt().RunFrames(2);
    // The version grows when a mesh is written, so an equal number means the write was skipped and
    // not merely repeated with the same values.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(TireFilter(i)->sharedMesh()->version(), versions[static_cast<std::size_t>(i)]);
  }
  // A changed input is written once, and that write allocates nothing either.
  Deformation()->sidewallBulge = 0.5f;
  // Opened after the change, so it covers the frame that rewrites all four copies.
  platform::AllocationScope scope;
  rt().RunFrames(2);
  // Read before the loop below, so only the two frames are counted.
  EXPECT_EQ(scope.count(), 0u);
  for (int i = 0; i < 4; ++i) EXPECT_GT(TireFilter(i)->sharedMesh()->version(), versions[static_cast<std::size_t>(i)]);
}

TEST_F(TireDeformationTest, UnseenCopiesWaitAndTheFirstSeenFrameWritesTheCurrentShape) {
  Car();
  Settle();
  std::vector<std::uint64_t> versions;
  for (int i = 0; i < 4; ++i) versions.push_back(TireFilter(i)->sharedMesh()->version());
  // A camera that draws other layers only, then none at all: no copy is
  // rewritten, while the compression goes on following the load.
  camera_->SetCullingMask(~(1 << TireFilter(0)->gameObject().layer()));
  // A changed bulge would force a rewrite of any copy in view, as the case above shows. Unchanged
  // versions therefore come from the copies being unseen, not from the cache.
  Deformation()->sidewallBulge = 0.5f;
  rt().RunFrames(1);
  camera_->SetEnabled(false);
  Deformation()->sidewallBulge = 0.7f;
  rt().RunFrames(1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(TireFilter(i)->sharedMesh()->version(), versions[static_cast<std::size_t>(i)]) << i;
    // The cache mark must be dropped while unseen, or the first visible frame could take the old
    // shape for the current one.
    EXPECT_FALSE(Visual(i)->meshes[0].cached) << i;
    EXPECT_GT(Visual(i)->compression, 0.0f) << i;
  }
  // Seen again: the copies are written for the contact of that frame.
  camera_->SetCullingMask(-1);
  camera_->SetEnabled(true);
  rt().RunFrames(1);
  for (int i = 0; i < 4; ++i) {
    platform::WheelHit hit;
    ASSERT_TRUE(Wheel(i)->GetGroundHit(hit));
    EXPECT_GT(TireFilter(i)->sharedMesh()->version(), versions[static_cast<std::size_t>(i)]) << i;
    EXPECT_TRUE(Visual(i)->meshes[0].cached) << i;
    // The tread meets the plane in the very first visible frame, with no delay from the time it
    // was out of view.
    EXPECT_NEAR(LowestWorldY(i), hit.point.y, 2e-4f) << i;
  }
}

TEST_F(TireDeformationTest, AWheelOffTheGroundIsAtRestAtOnceAndStartsAgainFromZero) {
  Car();
  Settle();
  VEXA_WheelCollider* fl = Wheel(0);
  // With time stopped the solver takes no step, so the grounded flag cleared by hand below is not
  // overwritten.
  platform::Time::SetTimeScale(0.0f);
  fl->published.grounded = false;
  rt().RunFrames(1);
  // Leaving the ground skips the smoothing: the compression drops to zero in one frame and does
  // not fade out.
  EXPECT_EQ(Visual(0)->compression, 0.0f);
  EXPECT_TRUE(AtRest(*TireFilter(0)->sharedMesh(), *Visual(0)->meshes[0].source));
  // Without this the next contact could match the cached input and leave the copy in its rest
  // shape.
  EXPECT_FALSE(Visual(0)->meshes[0].cached);
  EXPECT_GT(Visual(1)->compression, 0.0f);  // the others go on
  platform::Time::SetTimeScale(1.0f);
  rt().RunFrames(1);  // grounded again by the solver's step
  // Same inputs as the wheel uses: nominal pressure, so no pressure factor, and a cap of 0.33 ×
  // 0.12 = 0.0396 m.
  const float target = Math::Compression(fl->published.normalLoad, 2.2f, 2.2f, 200000.0f, 0.33f * 0.12f);
  EXPECT_GT(Visual(0)->compression, 0.0f);
  EXPECT_LT(Visual(0)->compression, target * 0.5f);  // one step of smoothing from 0
}

TEST_F(TireDeformationTest, DeflatedOrDetachedWheelsAreNeverDeformed) {
  Car();
  // Two different reasons to leave a wheel alone, one per front wheel: no air in the tyre, and a
  // wheel that is no longer live.
  Wheel(0)->deflated = true;
  Wheel(1)->SetIsLive(false);
  Settle();
  for (int i : {0, 1}) {
    // Zero even after two seconds of standing, so no pass in that time may leave a deformation
    // behind.
    EXPECT_EQ(Visual(i)->compression, 0.0f) << i;
    EXPECT_TRUE(AtRest(*TireFilter(i)->sharedMesh(), *Visual(i)->meshes[0].source)) << i;
  }
  EXPECT_GT(Visual(3)->compression, 0.0f);  // the corner the car leans on
}

TEST_F(TireDeformationTest, DisablingLeavesTheCopiesAtRestAndDestroyingPutsTheAuthoredMeshesBack) {
  Car();
  Settle();
  VEXA_TireDeformation* d = Deformation();
  std::vector<platform::Mesh*> sources;
  // A Ref turns false when its object is destroyed, which is how the end of the case can tell that
  // the copies are gone. A raw pointer could not show that.
  std::vector<platform::Ref<platform::Mesh>> copies;
  for (int i = 0; i < 4; ++i) {
    sources.push_back(Visual(i)->meshes[0].source.get());
    copies.emplace_back(TireFilter(i)->sharedMesh());
  }
  // Disabling keeps the copies on the filters and writes the rest shape into them at once, before
  // any frame runs.
  d->SetEnabled(false);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(TireFilter(i)->sharedMesh(), copies[static_cast<std::size_t>(i)].get());
    EXPECT_TRUE(AtRest(*copies[static_cast<std::size_t>(i)], *sources[static_cast<std::size_t>(i)]));
    // The bounds go back together with the vertices, so they do not keep the size of the deformed
    // shape.
    EXPECT_EQ(copies[static_cast<std::size_t>(i)]->bounds().size(), sources[static_cast<std::size_t>(i)]->bounds().size());
  }
  rt().RunFrames(2);
  EXPECT_TRUE(AtRest(*copies[0], *sources[0]));
  // Enabling again needs no refresh: the next frame compresses the tyres as before.
  d->SetEnabled(true);
  rt().RunFrames(1);
  EXPECT_GT(Visual(0)->compression, 0.0f);
  // Destroying goes further than disabling: the filters get their authored meshes back and the
  // copies are destroyed.
  platform::DestroyImmediate(d);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(TireFilter(i)->sharedMesh(), sources[static_cast<std::size_t>(i)]);
    EXPECT_FALSE(copies[static_cast<std::size_t>(i)]);
  }
  // Anything still registered to the destroyed component or its copies would be reached in these
  // frames.
  rt().RunFrames(2);
}

TEST_F(TireDeformationTest, AFailingWheelReleasesEveryCopyAndDisablesTheComponent) {
  platform_test::LogCapture log;
  Car(WithTires(), [](GameObject& root) {
    // The last wheel's tyre lost its rim material.
    platform::Transform* tire = root.transform().Find("Wheel_RR/Model/Tire");
    // One material is too few for this mesh. The fault sits on the last wheel, so copies already
    // made for the others must be taken back as well.
    tire->GetComponent<platform::MeshRenderer>()->sharedMaterials.resize(1);
  });
  rt().RunFrames(1);
  EXPECT_FALSE(Deformation()->enabled());
  // All or nothing: one wheel that cannot be set up leaves no records and no copies on any of the
  // four.
  EXPECT_TRUE(Deformation()->wheels->empty());
  EXPECT_EQ(log.Count(platform::LogKind::Error, "Missing wheel material: Tire"), 1u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(TireFilter(i)->sharedMesh()->name(), "VEXA_DemoWheel") << i;
}

TEST_F(TireDeformationTest, ADetachedWheelShowsTheUndeformedAuthoredMesh) {
  Car();
  Settle();
  // Noted before detaching, while the wheel's record is certain to exist.
  platform::Mesh* source = Visual(0)->meshes[0].source.get();
  Wheel(0)->DetachWheel();
  ASSERT_FALSE(Wheel(0)->detachedDebris.empty());
  GameObject* debris = Wheel(0)->detachedDebris.back().get();
  ASSERT_NE(debris, nullptr);
  std::vector<platform::MeshFilter*> filters;
  debris->GetComponentsInChildren(filters, true);
  int tires = 0;
  for (platform::MeshFilter* f : filters)
    if (f->gameObject().name() == "Tire") {
      // The copies are destroyed along with the component, so debris that kept one would lose its
      // mesh then, and until then would show a tyre still flattened.
      EXPECT_EQ(f->sharedMesh(), source);
      ++tires;
    }
  // Guards the loop above: with no tyre found, its check would never run.
  EXPECT_EQ(tires, 1);
  Deformation()->PrepareDetachedWheel(nullptr);  // nothing
}

TEST_F(TireDeformationTest, RefreshRebuildsFromTheModelsPresentAtTheNextLatePass) {
  Car();
  Settle(10);
  // Held as a Ref to see that the refresh destroys the old copy and does not just let go of it.
  platform::Ref<platform::Mesh> oldCopy(TireFilter(0)->sharedMesh());
  Deformation()->RefreshWheelModels();
  // The release happens inside the call and the rebuild waits for the next frame, so a caller can
  // swap models in between.
  EXPECT_TRUE(Deformation()->wheels->empty());
  EXPECT_EQ(TireFilter(0)->sharedMesh()->name(), "VEXA_DemoWheel");
  EXPECT_FALSE(oldCopy);
  // The front left model gets another mesh before the rebuild.
  QuorvaneGames::VEXA_DemoCarTires::Shape shape;
  shape.width = 0.3f;
  std::unique_ptr<platform::Mesh> wider = QuorvaneGames::VEXA_DemoCarTires::MakeWheelMesh(shape);
  // The filter only gets a pointer; the unique_ptr still owns the mesh and frees it when the case
  // ends.
  TireFilter(0)->SetSharedMesh(wider.get());
  rt().RunFrames(1);
  ASSERT_EQ(Deformation()->wheels->size(), 4u);
  // The new copy must come from the mesh present at the rebuild, not from the source remembered
  // before the refresh.
  EXPECT_EQ(Visual(0)->meshes[0].source.get(), wider.get());
  EXPECT_EQ(TireFilter(0)->sharedMesh()->vertexCount(), wider->vertexCount());
  EXPECT_TRUE(TireFilter(1)->sharedMesh()->name().ends_with(" (Tire Deformation)"));
  platform::DestroyImmediate(Deformation());  // the authored meshes back before the wider one goes
}

TEST_F(TireDeformationTest, MeasurementsAreLoggedPerWheel) {
  Car();
  Settle();
  // Capturing starts after the car has settled, so only lines from the call below are counted.
  platform_test::LogCapture log;
  Deformation()->LogMeasurements();
  EXPECT_EQ(log.Count(platform::LogKind::Log, "Tire prototype | "), 4u);
  const VEXA_TireDeformation::WheelVisual& v = *Visual(0);
  char expected[160];
  // Compression is kept in metres and logged in millimetres: 0.02 becomes 20.00 mm.
  std::snprintf(expected, sizeof expected, "Tire prototype | Wheel_FL | 2.20 bar | %.0f N | %.2f mm",
                static_cast<double>(Wheel(0)->published.normalLoad), static_cast<double>(v.compression * 1000.0f));
  EXPECT_TRUE(log.Contains(expected)) << expected;
}

// The open-chassis car keeps the demo car's tyres on its rest hubs, dressed
// as the demo dresses it (painted materials, calipers and a driver): every
// wheel's tyre deforms and nothing rigid reaches its tread.
TEST_F(TireDeformationTest, TheOpenChassisCarsTyresDeform) {
  // The runtime owns the materials, so they outlive this function and the pointers stored on the
  // car stay valid.
  auto paint = [] {
    return static_cast<platform::Material*>(
        platform::Runtime::Current().OwnRunTimeObject(std::make_unique<platform::Material>()));
  };
  QuorvaneGames::VEXA_DemoOpenChassisMaterials materials{paint(), paint(), paint(), paint()};
  QuorvaneGames::VEXA_DemoCarOptions options;
  options.mechanics = true;
  options.audio = false;
  QuorvaneGames::VEXA_DemoOpenChassis::Register("TireChassis", {}, options, materials);
  platform_test::LogCapture log;
  // Stored in car_ so the helpers work on this car too; its wheels must have the same names as the
  // test car's.
  car_ = QuorvaneGames::VEXA_DemoCar::Spawn("TireChassis", {0.0f, 0.2f, 0.0f});
  ASSERT_NE(car_, nullptr);
  rt().RunFrames(3);
  // Goes through the lines one by one so that a failure prints the error itself. Warnings are let
  // through.
  for (const platform::LogLine& line : log.lines())
    EXPECT_FALSE(line.kind == platform::LogKind::Error) << line.text;
  ASSERT_NE(Deformation(), nullptr);
  EXPECT_TRUE(Deformation()->enabled());
  ASSERT_EQ(Deformation()->wheels->size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(TireFilter(i)->sharedMesh()->name().ends_with(" (Tire Deformation)"));
    // Calipers and other parts at the hub must not be taken for a second tyre, which would halve
    // the load on the real one.
    EXPECT_EQ(Visual(i)->tireCount, 1);
  }
}

}  // namespace
