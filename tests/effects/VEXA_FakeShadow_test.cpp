// The blob shadow in a headless scene: the footprint and its mesh, the
// camera distance and height fades, the wheel spots with their fades on
// unscaled time, the shared container and spot mesh, a vehicle without a
// body, and the resets of a new runtime.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarLightEffects.h"
#include "vexa/effects/VEXA_FakeShadow.h"
#include "vexa/effects/VEXA_LightConeBudget.h"
#include "vexa/effects/VEXA_LightCones.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "tests/core/core_test_support.h"
#include "tests/effects/renderer_test_support.h"
#include "tests/support/log_capture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector3;

using effects_test::IntensityOf;

// Before the late pass of each frame: stands in for the wheel solver's
// published contact of the wheels it is told are grounded.
class ContactProbe : public platform::Behaviour {
  PLATFORM_TYPE(ContactProbe, platform::Behaviour, "Tests.ContactProbe", 100)
 public:
  ContactProbe() = default;
  ContactProbe(const ContactProbe&) = default;
  // Left empty, the probe idles: calling an empty std::function would throw, so Update tests it
  // first.
  std::function<void()> onUpdate;

 protected:
  void Update() override {
    if (onUpdate) onUpdate();
  }
};

// Scene builders shared by the shadow tests and, through WheelSpotTest, by the wheel spot tests. A
// test sets up road, vehicle and camera, then runs frames, and reads the shadow's state only after
// at least one frame, since the shadow builds its objects during a frame.
class FakeShadowTest : public core_test::CoreTest {
 protected:
  // A fixed step turns frame counts into seconds: 10 frames are 0.1 s. The fade expectations below
  // depend on this value.
  FakeShadowTest() { platform::Time::SetCaptureDeltaTime(0.01f); }

  // A kinematic vehicle root with a box body mesh of `size` centred `bodyY` above it.
  GameObject* Car(Vector3 position, Vector3 size = {2.0f, 0.5f, 4.0f}, float bodyY = 0.0f, const char* name = "Car") {
    GameObject* car = GameObject::Create(name);
    car->transform().SetPosition(position);
    auto* body = car->AddComponent<platform::Rigidbody>();
    // No gravity and a kinematic body keep the car exactly where it was put, so its height can be
    // worked out from the root. With y = 0.45 and a 0.5 m high box the bottom lies at 0.45 - 0.25
    // = 0.2 m.
    body->SetUseGravity(false);
    body->SetIsKinematic(true);
    car->AddComponent<VEXA_CarController>();
    GameObject* shell = GameObject::Create("Body", &car->transform());
    shell->transform().SetLocalPosition({0.0f, bodyY, 0.0f});
    auto* mesh = static_cast<platform::Mesh*>(
        platform::Runtime::Current().OwnRunTimeObject(platform::ProceduralMesh::Box(size)));
    shell->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
    shell->AddComponent<platform::MeshRenderer>();
    return car;
  }
  VEXA_FakeShadow* Shadow(GameObject* car) {
    return GameObject::Create("Shadow", &car->transform())->AddComponent<VEXA_FakeShadow>();
  }
  platform::Camera* Camera(Vector3 position) {
    GameObject* go = GameObject::Create("Camera");
    // No test hands the camera to the shadow, so the tag is what marks this one as the camera to
    // measure from.
    go->SetTag("MainCamera");
    go->transform().SetPosition(position);
    return go->AddComponent<platform::Camera>();
  }
  void Road() {
    GameObject* go = GameObject::Create("Road");
    // A 1 m thick box centred at -0.5 has its top face at y = 0, so a height above the road equals
    // a world y.
    go->transform().SetPosition({0.0f, -0.5f, 0.0f});
    go->AddComponent<platform::BoxCollider>()->SetSize({400.0f, 1.0f, 400.0f});
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt().Frame();
  }
};

TEST_F(FakeShadowTest, FootprintGivesTheBodyMeshAndItsObjects) {
  Road();
  GameObject* car = Car({0.0f, 0.45f, 0.0f});
  VEXA_FakeShadow* shadow = Shadow(car);
  Camera({5.0f, 2.0f, 0.0f});
  Frames(1);
  ASSERT_TRUE(shadow->IsBuilt());
  const platform::Mesh& mesh = *shadow->BodyMesh();
  EXPECT_EQ(mesh.name(), "VEXA_FakeShadow");
  // 24 segments a side need 25 vertices a side, 625 in all.
  EXPECT_EQ(mesh.vertices().size(), 25u * 25u);
  // The mesh is larger than the 2 x 4 m body by 0.3 m on each side, which leaves room for the soft
  // edge: 2.0 + 0.6 and 4.0 + 0.6.
  EXPECT_NEAR(mesh.bounds().size().x, 2.6f, 1e-4f);
  EXPECT_NEAR(mesh.bounds().size().z, 4.6f, 1e-4f);
  const platform::MeshRenderer& r = *shadow->BodyRenderer();
  EXPECT_EQ(r.gameObject().name(), "FakeShadow_Car");
  EXPECT_EQ(r.transform().parent(), VEXA_FakeShadow::VisualsContainer());
  EXPECT_EQ(VEXA_FakeShadow::VisualsContainer()->gameObject().name(), "VEXA_FakeShadowVisuals");
  EXPECT_EQ(r.shadowCastingMode, platform::ShadowCastingMode::Off);
  EXPECT_FALSE(r.receiveShadows);
  EXPECT_EQ(r.lightProbeUsage, platform::ProbeUsage::Off);
  EXPECT_EQ(r.motionVectorGenerationMode, platform::MotionVectorGenerationMode::ForceNoMotion);
  EXPECT_FALSE(r.allowOcclusionWhenDynamic);
  EXPECT_EQ(r.sharedMaterial()->shader, VEXA_FakeShadow::ShaderName);
  // Bottom 0.2 m above the road: full strength, laid on the road.
  ASSERT_TRUE(shadow->BodyShadowVisible());
  EXPECT_NEAR(shadow->HeightAboveGround(), 0.2f, 1e-4f);
  EXPECT_NEAR(shadow->CurrentStrength(), 0.7f, 1e-5f);
  EXPECT_NEAR(IntensityOf(r), 0.7f, 1e-5f);
  EXPECT_NEAR(r.transform().position().y, VEXA_FakeShadow::BodyHoverMeters, 1e-4f);
  // A changed grid takes effect after Rebuild.
  shadow->gridSegments = 1;
  Frames(1);
  // Still the old 625: running a frame does not pick up the new grid by itself.
  EXPECT_EQ(shadow->BodyMesh()->vertices().size(), 625u);
  shadow->Rebuild();
  Frames(1);
  // One segment is raised to two, giving 3 x 3 vertices, the same lower limit BuildBodyShadow
  // keeps.
  EXPECT_EQ(shadow->BodyMesh()->vertices().size(), 9u);
}

TEST_F(FakeShadowTest, CameraDistanceAndHeightFadeTheBody) {
  Road();
  GameObject* low = Car({0.0f, 0.45f, 0.0f});
  VEXA_FakeShadow* shadow = Shadow(low);
  // The camera is level with the car root, so the distance is exactly 90 m. The quarter matches a
  // linear fade from 60 m to 100 m: (100 - 90) / (100 - 60) = 0.25. At 101 m the shadow is hidden
  // and its strength is exactly zero.
  platform::Camera* camera = Camera({90.0f, 0.45f, 0.0f});
  Frames(1);
  EXPECT_NEAR(shadow->CurrentStrength(), 0.7f * 0.25f, 1e-5f);
  camera->transform().SetPosition({101.0f, 0.0f, 0.0f});
  Frames(1);
  EXPECT_FALSE(shadow->BodyShadowVisible());
  EXPECT_FLOAT_EQ(shadow->CurrentStrength(), 0.0f);

  // Bottom 2.325 m above the road: a quarter of the strength.
  camera->transform().SetPosition({5.0f, 0.0f, 0.0f});
  GameObject* high = Car({0.0f, 2.325f + 0.25f, 20.0f}, {2.0f, 0.5f, 4.0f}, 0.0f, "High");
  VEXA_FakeShadow* raised = Shadow(high);
  // A far wider camera range keeps the distance factor at 1, so the strength below shows the
  // height fade alone. The values fit a line from 0.3 m to 3 m: (3 - 2.325) / 2.7 = 0.25.
  raised->fadeStartMeters = 200.0f;
  raised->cullDistanceMeters = 300.0f;
  Frames(1);
  EXPECT_NEAR(raised->HeightAboveGround(), 2.325f, 1e-4f);
  EXPECT_NEAR(raised->CurrentStrength(), 0.7f * 0.25f, 1e-4f);
  // 3 m or more: none.
  high->transform().SetPosition({0.0f, 3.3f, 20.0f});
  Frames(1);
  EXPECT_FALSE(raised->BodyShadowVisible());
}

TEST_F(FakeShadowTest, WithoutGroundTheBodyFadesOutOnUnscaledTime) {
  Road();
  GameObject* car = Car({0.0f, 0.45f, 0.0f});
  VEXA_FakeShadow* shadow = Shadow(car);
  // Zero interval means a ground ray every frame, so the missing road is noticed at once and the
  // fade time can be counted from the next frame.
  shadow->groundRaycastIntervalSeconds = 0.0f;
  Camera({5.0f, 2.0f, 0.0f});
  Frames(1);
  ASSERT_NEAR(shadow->CurrentStrength(), 0.7f, 1e-5f);
  platform::DestroyImmediate(GameObject::Find("Road"));
  // With scaled time stopped, a fade that still advances can be running on unscaled time only.
  platform::Time::SetTimeScale(0.0f);
  Frames(10);
  // 0.1 s removes half, so the whole fade lasts 0.2 s. The tolerance of 0.051 admits one frame
  // more or less, each being 0.01 / 0.2 = 0.05. After 21 frames, 0.21 s, nothing is left.
  EXPECT_NEAR(shadow->CurrentStrength(), 0.7f * 0.5f, 0.7f * 0.051f);
  Frames(11);
  EXPECT_FALSE(shadow->BodyShadowVisible());
  // The time scale is a static setting, not part of this scene, so it is put back.
  platform::Time::SetTimeScale(1.0f);
}

TEST_F(FakeShadowTest, AVehicleWithoutABodyWarnsAndDisablesTheShadow) {
  GameObject* car = GameObject::Create("Bare");
  car->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
  car->AddComponent<VEXA_CarController>();
  VEXA_FakeShadow* shadow = Shadow(car);
  Camera({5.0f, 2.0f, 0.0f});
  platform_test::LogCapture log;
  // Two frames, so that a second attempt would show up as a second warning. Disabling the
  // component after the first one is what keeps the count at 1.
  Frames(2);
  EXPECT_EQ(log.Count(platform::LogKind::Warning,
                      "[VEXA_FakeShadow] No body renderer found on Bare - shadow disabled. Enable the component again "
                      "after the body exists."),
            1u);
  EXPECT_FALSE(shadow->enabled());
  EXPECT_FALSE(shadow->IsBuilt());
  // Once the body exists, enabling it again builds the shadow.
  GameObject* shell = GameObject::Create("Body", &car->transform());
  auto* mesh = static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(platform::ProceduralMesh::Box()));
  shell->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
  shell->AddComponent<platform::MeshRenderer>();
  // The body has to exist before this call: the search runs again after enabling, and without a
  // renderer it would end in the same warning.
  shadow->SetEnabled(true);
  Frames(1);
  EXPECT_TRUE(shadow->IsBuilt());
}

TEST_F(FakeShadowTest, WithoutTheShaderTheShadowIsDisabled) {
  platform::Shader::SetStripped(VEXA_FakeShadow::ShaderName, true);
  GameObject* car = Car({0.0f, 0.45f, 0.0f});
  VEXA_FakeShadow* shadow = Shadow(car);
  Camera({5.0f, 2.0f, 0.0f});
  platform_test::LogCapture log;
  Frames(1);
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                           "[VEXA_FakeShadow] Shader 'Quorvane Games/VEXA/Fake Shadow' not found - shadow disabled."));
  EXPECT_FALSE(shadow->enabled());
}

// The demo car: four wheels with models, its own shadow below the root.
class WheelSpotTest : public FakeShadowTest {
 protected:
  WheelSpotTest() {
    Road();
    VEXA_DemoCarOptions options;
    // Without gravity the car hangs at its spawn height of 3 m, where the wheels touch nothing.
    // The contacts come from the probe below instead.
    options.useGravity = false;
    VEXA_DemoCar::Register("ShadowCar", options, [](GameObject& root) {
      // A part hanging below the tyres.
      GameObject* skirt = GameObject::Create("Skirt", &root.transform());
      // The box reaches down to 0.7 m below the root, lower than the tyres at about 0.33 m. A
      // bottom level taken from all renderers would pick this part and fail the test.
      skirt->transform().SetLocalPosition({0.0f, -0.2f, 0.0f});
      auto* mesh =
          static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(platform::ProceduralMesh::Box()));
      skirt->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
      skirt->AddComponent<platform::MeshRenderer>();
    });
    car_ = VEXA_DemoCar::Spawn("ShadowCar", {0.0f, 3.0f, 0.0f});
    shadow_ = car_->GetComponentInChildren<VEXA_FakeShadow>();
    Camera({6.0f, 2.0f, 0.0f});
    auto* probe = GameObject::Create("Contacts")->AddComponent<ContactProbe>();
    probe->onUpdate = [this] {
      for (const auto& ref : car_->AllWheelColliders()) {
        VEXA_WheelCollider* wheel = ref.get();
        // While grounded_ is false the probe writes nothing; it does not clear an earlier contact.
        // A test that lifts the wheels must therefore reset published.grounded itself.
        if (wheel == nullptr || !grounded_) continue;
        wheel->published.grounded = true;
        Vector3 hub;
        platform::Quaternion rotation;
        wheel->GetWheelPose(hub, rotation);
        // The contact lies straight below the hub on the road plane y = 0, although the car floats
        // 3 m above it.
        wheel->published.contactPoint = Vector3(hub.x, 0.0f, hub.z);
        wheel->published.contactNormal = Vector3::up();
      }
    };
  }
  VEXA_CarController* car_ = nullptr;
  VEXA_FakeShadow* shadow_ = nullptr;
  bool grounded_ = true;
};

TEST_F(WheelSpotTest, GroundedWheelsShowSpotsThatFadeOutWhenTheyLeaveTheGround) {
  ASSERT_NE(shadow_, nullptr);
  Frames(20);
  ASSERT_TRUE(shadow_->IsBuilt());
  // The bottom is the lowest tyre, not the skirt hanging 0.7 m down.
  EXPECT_NEAR(shadow_->LocalBottomLevel(), -0.33f, 0.02f);
  ASSERT_EQ(shadow_->Spots().size(), 4u);
  EXPECT_EQ(shadow_->VisibleSpotCount(), 4);
  // The reference is kept across the frames below, so it relies on the shadow not rebuilding its
  // spot list in between.
  const VEXA_FakeShadow::Spot& spot = shadow_->Spots().front();
  EXPECT_EQ(spot.tf->gameObject().name(), std::string("FakeShadowSpot_") + VEXA_DemoCar::WheelNames[0]);
  EXPECT_NEAR(spot.fade, 1.0f, 1e-6f);
  EXPECT_NEAR(IntensityOf(*spot.renderer), 0.6f, 1e-5f);
  EXPECT_NEAR(spot.tf->position().y, VEXA_FakeShadow::SpotHoverMeters, 1e-4f);
  const VEXA_WheelCollider& wheel = *spot.wheel;
  // The shared spot mesh has a radius of 0.5, a diameter of 1, so the scale is directly the size
  // in metres: 2.5 tyre widths across and one tyre diameter along.
  EXPECT_NEAR(spot.tf->localScale().x, wheel.width * 2.5f, 1e-4f);
  EXPECT_NEAR(spot.tf->localScale().z, 2.0f * wheel.Radius(), 1e-4f);

  // Off the ground: out over 0.125 s, also with time stopped.
  grounded_ = false;
  platform::Time::SetTimeScale(0.0f);
  // The probe has stopped writing but leaves the last contact standing, so it is cleared here by
  // hand.
  for (const auto& ref : car_->AllWheelColliders()) ref->published.grounded = false;
  Frames(6);
  // Each frame removes 0.01 / 0.125 = 0.08, so six leave 0.52 and all four spots are still drawn.
  // Thirteen frames would remove 1.04; the fade is held at exactly 0 and the spots are hidden.
  EXPECT_NEAR(spot.fade, 1.0f - 6 * 0.08f, 1e-4f);
  EXPECT_EQ(shadow_->VisibleSpotCount(), 4);
  Frames(7);
  EXPECT_FLOAT_EQ(spot.fade, 0.0f);
  EXPECT_EQ(shadow_->VisibleSpotCount(), 0);
  platform::Time::SetTimeScale(1.0f);

  // A detached wheel shows none.
  grounded_ = true;
  // The probe goes on marking this wheel as grounded, so its spot can disappear only because the
  // wheel is no longer live. Spots and wheels share the same order, hence index 1 in both.
  car_->AllWheelColliders()[1]->SetIsLive(false);
  Frames(20);
  EXPECT_EQ(shadow_->VisibleSpotCount(), 3);
  EXPECT_FALSE(shadow_->Spots()[1].renderer->enabled());
}

TEST_F(WheelSpotTest, ShadowsShareOneContainerAndOneSpotMesh) {
  VEXA_CarController* second = VEXA_DemoCar::Spawn("ShadowCar", {4.0f, 3.0f, 0.0f});
  Frames(2);
  auto* other = second->GetComponentInChildren<VEXA_FakeShadow>();
  ASSERT_TRUE(shadow_->IsBuilt());
  ASSERT_TRUE(other->IsBuilt());
  platform::Mesh* spotMesh = VEXA_FakeShadow::SpotMesh();
  EXPECT_EQ(spotMesh->name(), "VEXA_FakeShadowSpot");
  // One centre vertex and three rings of 16: 1 + 3 * 16 = 49.
  EXPECT_EQ(spotMesh->vertices().size(), 49u);
  for (VEXA_FakeShadow* s : {shadow_, other}) {
    EXPECT_EQ(s->BodyRenderer()->transform().parent(), VEXA_FakeShadow::VisualsContainer());
    for (const VEXA_FakeShadow::Spot& spot : s->Spots()) {
      EXPECT_EQ(spot.tf->gameObject().GetComponent<platform::MeshFilter>()->sharedMesh(), spotMesh);
      EXPECT_EQ(spot.tf->parent(), VEXA_FakeShadow::VisualsContainer());
    }
  }
  EXPECT_EQ(VEXA_FakeShadow::VisualsContainer()->childCount(), 10);  // two bodies, eight spots
  // Destroying one shadow leaves the shared mesh and the container.
  platform::DestroyImmediate(other);
  Frames(1);  // its objects go at the end of the frame
  EXPECT_EQ(VEXA_FakeShadow::SpotMesh(), spotMesh);
  EXPECT_EQ(VEXA_FakeShadow::VisualsContainer()->childCount(), 5);
}

TEST(LightEffectResets, ANewRuntimeMakesTheSharedObjectsAgain) {
  // Instance IDs are kept rather than pointers, because the first runtime's objects are gone by
  // the time of the comparison.
  std::uint32_t firstContainers[2] = {};
  {
    platform::Runtime runtime;
    // A value other than the default of 8, so that reading 8 in the second runtime proves a reset.
    VEXA_LightConeBudget::SetMaxVehicles(2);
    firstContainers[0] = VEXA_LightCones::VisualsContainer()->gameObject().GetInstanceID();
    firstContainers[1] = VEXA_FakeShadow::VisualsContainer()->gameObject().GetInstanceID();
    EXPECT_NE(VEXA_FakeShadow::SpotMesh(), nullptr);
  }
  // The inner scope has ended the first runtime before this one starts, so the two do not overlap.
  platform::Runtime runtime;
  EXPECT_EQ(VEXA_LightConeBudget::MaxVehicles(), 8);
  EXPECT_NE(VEXA_LightCones::VisualsContainer()->gameObject().GetInstanceID(), firstContainers[0]);
  EXPECT_NE(VEXA_FakeShadow::VisualsContainer()->gameObject().GetInstanceID(), firstContainers[1]);
  EXPECT_NE(VEXA_FakeShadow::SpotMesh(), nullptr);
}

}  // namespace
