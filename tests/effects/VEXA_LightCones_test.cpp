// The fake headlight beams and the ground pool on lit vehicles in a headless
// scene: which lamps get beams, the fades and the budget, the real-headlight
// trim, rebuilding, the missing shader, the soft-fade keyword, the road
// probes with their fades, the decal mode and its tint texture.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_LightConeBudget.h"
#include "vexa/effects/VEXA_LightCones.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/decal_projector.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/render_pipeline_settings.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "tests/core/core_test_support.h"
#include "tests/effects/renderer_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;
using Type = VEXA_Light::LightType;

using effects_test::IntensityOf;

// A pipeline that projects decals, drawing forward unless told otherwise.
class DecalPipeline : public platform::RenderPipelineSettings {
 public:
  DecalPipeline() {
    pipelineKind = platform::RenderPipelineKind::DecalCapable;
    data.hasDecalFeature = true;
    // The base class refers to this object's own data member, so a copied pipeline would still
    // point at the original's data.
    rendererData = &data;
  }
  platform::RenderPipelineKind kind() const override {
    // Counted before the throw, so a failed examination is counted as well. The tests use this to
    // tell a remembered answer from a repeated question.
    ++examined;
    if (throws) throw std::runtime_error("pipeline asset is gone");
    return pipelineKind;
  }
  platform::RenderPipelineRendererData data;
  mutable int examined = 0;
  bool throws = false;
};

// Scene builders for the beam and pool tests. Vehicles, lamps and the component are plain objects
// below a car root, and most tests write the light source's intensity directly and then read what
// the component made of it after a frame.
class LightConesTest : public core_test::CoreTest {
 protected:
  LightConesTest() {
    platform::Time::SetCaptureDeltaTime(0.01f);  // 100 frames per second
    // The budget is static. Clearing it drops the cutoff of earlier reports, so the first frame
    // draws every vehicle; Reset leaves the vehicle limit as it is.
    VEXA_LightConeBudget::Reset();
  }

  // A vehicle root; kinematic, so it stays where it is put.
  GameObject* Car(const char* name = "Car", Vector3 position = {}) {
    GameObject* car = GameObject::Create(name);
    car->transform().SetPosition(position);
    auto* body = car->AddComponent<platform::Rigidbody>();
    body->SetUseGravity(false);
    body->SetIsKinematic(true);
    car->AddComponent<VEXA_CarController>();
    return car;
  }
  // A lamp whose light source the test drives (the lamp itself is disabled
  // so its own fade does not write the source).
  platform::Light* Lamp(GameObject* car, const char* name, Type type, Vector3 local = {}, bool withLight = true) {
    GameObject* go = GameObject::Create(name, &car->transform());
    go->transform().SetLocalPosition(local);
    platform::Light* light = withLight ? go->AddComponent<platform::Light>() : nullptr;
    auto* lamp = go->AddComponent<VEXA_Light>();
    lamp->lightType = type;
    // A beam follows the source's share of its lamp's full intensity. With 1 here, the source's
    // intensity is that share: 0.8 on the source means a beam at 80 %.
    lamp->intensity = 1.0f;
    lamp->SetEnabled(false);
    if (light != nullptr) light->SetIntensity(1.0f);
    // Null for a lamp made without a light source; such callers must not use the result.
    return light;
  }
  VEXA_LightCones* Cones(GameObject* car) {
    return GameObject::Create("Beams", &car->transform())->AddComponent<VEXA_LightCones>();
  }
  platform::Camera* Camera(Vector3 position) {
    GameObject* go = GameObject::Create("Camera");
    go->SetTag("MainCamera");
    go->transform().SetPosition(position);
    // Kept in a member as well, because the tests that loop over cases destroy the camera between
    // them.
    camera_ = go->AddComponent<platform::Camera>();
    return camera_;
  }
  // A flat road: top face at y = 0, from z0 to z1.
  GameObject* Road(float z0 = -20.0f, float z1 = 40.0f) {
    GameObject* go = GameObject::Create("Road");
    // The centre is the middle of the stretch and the length its extent: -20 to 40 gives a 60 m
    // box centred at z = 10.
    go->transform().SetPosition(Vector3(0.0f, -0.5f, (z0 + z1) * 0.5f));
    go->AddComponent<platform::BoxCollider>()->SetSize(Vector3(40.0f, 1.0f, z1 - z0));
    return go;
  }
  GameObject* Wall(float z) {
    GameObject* go = GameObject::Create("Wall");
    // The box is 1 m deep and 3 m high, so this places its near face exactly at z and its foot on
    // the road at y = 0.
    go->transform().SetPosition(Vector3(0.0f, 1.5f, z + 0.5f));
    go->AddComponent<platform::BoxCollider>()->SetSize(Vector3(10.0f, 3.0f, 1.0f));
    return go;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt().Frame();
  }

  platform::Camera* camera_ = nullptr;
};

// ---------------------------------------------------------------------------
// Beams

TEST_F(LightConesTest, OneBeamPerHeadlightLampWithALightSource) {
  GameObject* car = Car();
  Lamp(car, "Low_L", Type::Headlight_LowBeam, {-0.6f, 0.6f, 2.0f});
  Lamp(car, "Low_R", Type::Headlight_LowBeam, {0.6f, 0.6f, 2.0f});
  Lamp(car, "High_L", Type::Headlight_HighBeam, {-0.5f, 0.6f, 2.0f});
  // Right type but no light source, so there is nothing for a beam to follow.
  Lamp(car, "NoSource", Type::Headlight_LowBeam, {}, false);
  for (Type other : {Type::Brakelight, Type::Taillight, Type::Reverselight, Type::IndicatorLeftLight,
                     Type::IndicatorRightLight})
    Lamp(car, "Other", other);
  VEXA_LightCones* cones = Cones(car);
  Camera({10.0f, 1.0f, 0.0f});
  Frames(1);
  ASSERT_TRUE(cones->IsBuilt());
  // Three of the nine lamps qualify: the two low beams and the high beam that have sources.
  // Neither the lamp without one nor the five of other types count.
  EXPECT_EQ(cones->ConeCount(), 3);
  EXPECT_EQ(cones->ActiveConeCount(), 3);
  platform::Transform* container = VEXA_LightCones::VisualsContainer();
  EXPECT_EQ(container->gameObject().name(), "VEXA_LightConeVisuals");
  // The container hangs below no vehicle, so a beam does not move with its car through the
  // hierarchy. The component has to place it, which the exact position check below confirms.
  EXPECT_EQ(container->parent(), nullptr);
  for (const VEXA_LightCones::Cone& cone : cones->Cones()) {
    EXPECT_EQ(cone.tf->parent(), container);
    EXPECT_EQ(cone.tf->gameObject().name(), "LightCone");
    EXPECT_EQ(cone.mesh->name(), "VEXA_LightCone");
    EXPECT_EQ(cone.tf->position(), cone.vexaLight->transform().position());
    const platform::MeshRenderer& r = *cone.renderer;
    EXPECT_EQ(r.shadowCastingMode, platform::ShadowCastingMode::Off);
    EXPECT_FALSE(r.receiveShadows);
    EXPECT_EQ(r.lightProbeUsage, platform::ProbeUsage::Off);
    EXPECT_EQ(r.reflectionProbeUsage, platform::ProbeUsage::Off);
    EXPECT_EQ(r.motionVectorGenerationMode, platform::MotionVectorGenerationMode::ForceNoMotion);
    EXPECT_FALSE(r.allowOcclusionWhenDynamic);
    ASSERT_NE(r.sharedMaterial(), nullptr);
    EXPECT_EQ(r.sharedMaterial()->shader, VEXA_LightCones::ShaderName);
  }
}

TEST_F(LightConesTest, DistanceFadeCullAndTheBudgetReport) {
  GameObject* car = Car();
  platform::Light* light = Lamp(car, "Low", Type::Headlight_LowBeam);
  VEXA_LightCones* cones = Cones(car);
  cones->fadeStartMeters = 20.0f;
  cones->cullDistanceMeters = 60.0f;
  // Looking from the side keeps the front fade at 1, which leaves the distance fade: (60 - 50) /
  // (60 - 20) = 0.25. Times the lamp's 0.8 and coneIntensity, that is the expected value.
  platform::Camera* camera = Camera({50.0f, 0.0f, 0.0f});  // beside the lamp
  light->SetIntensity(0.8f);
  Frames(1);
  const platform::MeshRenderer& beam = *cones->Cones().at(0).renderer;
  ASSERT_TRUE(beam.enabled());
  EXPECT_NEAR(IntensityOf(beam), 0.25f * 0.8f * cones->coneIntensity, 1e-6f);
  EXPECT_EQ(VEXA_LightConeBudget::CandidateCount(), 1);

  camera->transform().SetPosition({61.0f, 0.0f, 0.0f});
  // The budget keeps its last count while nobody reports, so without this the 1 from the earlier
  // frame would still be read below. The 0 then shows that a culled vehicle does not report and
  // takes no place in the ranking.
  VEXA_LightConeBudget::Reset();
  Frames(1);
  EXPECT_EQ(cones->ActiveConeCount(), 0);
  EXPECT_FALSE(cones->GroundPoolVisible());
  EXPECT_EQ(VEXA_LightConeBudget::CandidateCount(), 0);
}

TEST_F(LightConesTest, LookingIntoTheLampDimsItsBeam) {
  GameObject* car = Car();
  Lamp(car, "Low", Type::Headlight_LowBeam);
  VEXA_LightCones* cones = Cones(car);
  cones->frontFade = 0.3f;
  // The view lies fully along the beam, so the fade reaches its floor: 1 - 1 * (1 - 0.3) = 0.3.
  // From the side or from behind the same formula gives 1. Ten metres is too near for the distance
  // fade to join in.
  platform::Camera* camera = Camera({0.0f, 0.0f, 10.0f});  // straight ahead of the lamp
  Frames(1);
  const platform::MeshRenderer& beam = *cones->Cones().at(0).renderer;
  EXPECT_NEAR(IntensityOf(beam), 0.3f * cones->coneIntensity, 1e-6f);
  camera->transform().SetPosition({10.0f, 0.0f, 0.0f});
  Frames(1);
  EXPECT_NEAR(IntensityOf(beam), cones->coneIntensity, 1e-6f);
  camera->transform().SetPosition({0.0f, 0.0f, -10.0f});
  Frames(1);
  EXPECT_NEAR(IntensityOf(beam), cones->coneIntensity, 1e-6f);
}

TEST_F(LightConesTest, ABreakingLampFadesItsBeamOut) {
  GameObject* car = Car();
  GameObject* set = GameObject::Create("Lights", &car->transform());
  // This test uses a real lamp set and leaves the lamp enabled, because the lamp's own fade after
  // breaking is what should drive the beam.
  auto* lights = set->AddComponent<VEXA_Lights>();
  GameObject* go = GameObject::Create("Low", &set->transform());
  platform::Light* light = go->AddComponent<platform::Light>();
  auto* lamp = go->AddComponent<VEXA_Light>();
  lamp->lightType = Type::Headlight_LowBeam;
  lamp->intensity = 2.0f;
  lamp->smoothness = 0.1f;
  lights->lowBeamHeadlights = true;
  VEXA_LightCones* cones = Cones(car);
  Camera({10.0f, 0.0f, 0.0f});
  // Two seconds for the lamp to ease up to its full intensity; the next check makes sure it has
  // arrived before the lamp breaks.
  Frames(200);
  ASSERT_NEAR(light->intensity(), 2.0f, 1e-3f);
  const platform::MeshRenderer& beam = *cones->Cones().at(0).renderer;
  ASSERT_TRUE(beam.enabled());
  lamp->OnCollision(100.0f);
  ASSERT_TRUE(lamp->broken);
  float last = IntensityOf(beam);
  bool sawFading = false;
  for (int i = 0; i < 100; ++i) {
    Frames(1);
    const float share = light->intensity() / 2.0f;
    // The beam is drawn exactly as long as the lamp's share lies above the threshold, checked in
    // every frame rather than just at the end.
    EXPECT_EQ(beam.enabled(), share > cones->minLampIntensity) << i;
    if (beam.enabled()) {
      EXPECT_LE(IntensityOf(beam), last);
      last = IntensityOf(beam);
      // Proof of a gradual fade: at least one frame must still show the beam with the lamp already
      // below 90 %. A beam that simply switched off would pass the other checks.
      sawFading = sawFading || share < 0.9f;
    }
  }
  EXPECT_TRUE(sawFading);
  EXPECT_FALSE(beam.enabled());
}

TEST_F(LightConesTest, VehiclesSharingAMaterialGetTheirOwnIntensities) {
  platform::Material shared(platform::Shader::Find(VEXA_LightCones::ShaderName));
  // A recognisable value that no beam would be given; finding it unchanged at the end shows that
  // intensities go to each renderer and not to the shared material.
  shared.SetFloat("_Intensity", 7.0f);
  GameObject* near = Car("Near", {0.0f, 0.0f, 0.0f});
  GameObject* far = Car("Far", {0.0f, 0.0f, 30.0f});
  Lamp(near, "Low", Type::Headlight_LowBeam);
  Lamp(far, "Low", Type::Headlight_LowBeam);
  VEXA_LightCones* a = Cones(near);
  VEXA_LightCones* b = Cones(far);
  for (VEXA_LightCones* c : {a, b}) {
    c->coneMaterial = &shared;
    // Fading from 0 m on makes any difference in distance visible. The camera is 20 m from the
    // near lamp and about 36 m from the far one, and ahead of neither, so distance alone separates
    // the two.
    c->fadeStartMeters = 0.0f;
  }
  Camera({20.0f, 0.0f, 0.0f});
  Frames(2);
  const platform::MeshRenderer& ra = *a->Cones().at(0).renderer;
  const platform::MeshRenderer& rb = *b->Cones().at(0).renderer;
  EXPECT_EQ(ra.sharedMaterial(), &shared);
  EXPECT_EQ(rb.sharedMaterial(), &shared);
  EXPECT_GT(IntensityOf(ra), IntensityOf(rb) + 0.01f);
  EXPECT_FLOAT_EQ(shared.GetFloat("_Intensity"), 7.0f);
  platform::Color tint;
  // No tint was stored either: a write of one vehicle's colour would have changed the other
  // vehicle's beam too.
  EXPECT_FALSE(shared.FindColor(platform::Shader::PropertyToID("_TintColor"), tint));
}

TEST_F(LightConesTest, RealHeadlightTrimRestoresOnlyTheLightsThatWereOn) {
  GameObject* car = Car();
  platform::Light* on = Lamp(car, "On", Type::Headlight_LowBeam);
  platform::Light* off = Lamp(car, "Off", Type::Headlight_HighBeam);
  // Switched off before the component first runs. It must stay off through every later restore, so
  // the component has to remember which lights it turned off itself instead of enabling them all.
  off->SetEnabled(false);
  VEXA_LightCones* cones = Cones(car);
  cones->disableRealHeadlights = true;
  Camera({10.0f, 0.0f, 0.0f});
  Frames(1);
  EXPECT_TRUE(cones->RealHeadlightsTrimmed());
  EXPECT_FALSE(on->enabled());
  EXPECT_FALSE(off->enabled());
  EXPECT_EQ(cones->ActiveConeCount(), 2);  // the beams still follow the sources' intensities

  cones->SetEnabled(false);
  // Checked without running a frame: the lights come back within the call. The same holds for
  // enabling again, for SetRealHeadlightsDisabled and for destroying the component.
  EXPECT_TRUE(on->enabled());
  EXPECT_FALSE(off->enabled());
  EXPECT_EQ(cones->ActiveConeCount(), 0);
  cones->SetEnabled(true);
  EXPECT_FALSE(on->enabled());
  cones->SetRealHeadlightsDisabled(false);
  EXPECT_TRUE(on->enabled());
  cones->SetRealHeadlightsDisabled(true);
  EXPECT_FALSE(on->enabled());
  platform::DestroyImmediate(cones);
  EXPECT_TRUE(on->enabled());
  EXPECT_FALSE(off->enabled());
}

TEST_F(LightConesTest, ConeLengthTakesEffectAfterRebuild) {
  GameObject* car = Car();
  Lamp(car, "Low", Type::Headlight_LowBeam);
  VEXA_LightCones* cones = Cones(car);
  Camera({10.0f, 0.0f, 0.0f});
  Frames(1);
  EXPECT_NEAR(cones->Cones().at(0).mesh->bounds().max().z, 14.0f, 1e-4f);
  cones->coneLength = 5.0f;
  Frames(1);
  EXPECT_NEAR(cones->Cones().at(0).mesh->bounds().max().z, 14.0f, 1e-4f);
  cones->Rebuild();
  // Rebuild drops the old beams at once, and the new ones appear in the next frame. Cones() is
  // empty in between, so at(0) would throw here.
  EXPECT_FALSE(cones->IsBuilt());
  EXPECT_EQ(cones->ConeCount(), 0);
  Frames(1);
  ASSERT_EQ(cones->ConeCount(), 1);
  EXPECT_NEAR(cones->Cones().at(0).mesh->bounds().max().z, 5.0f, 1e-4f);
  // A count of two also shows that the first beam and pool were removed rather than left behind in
  // the shared container.
  EXPECT_EQ(VEXA_LightCones::VisualsContainer()->childCount(), 2);  // the new beam and the pool
}

TEST_F(LightConesTest, WithoutTheConeShaderNothingIsBuiltAndEachAttemptWarns) {
  platform::Shader::SetStripped(VEXA_LightCones::ShaderName, true);
  GameObject* car = Car();
  Lamp(car, "Low", Type::Headlight_LowBeam);
  VEXA_LightCones* cones = Cones(car);
  Camera({10.0f, 0.0f, 0.0f});
  platform_test::LogCapture log;
  Frames(3);
  EXPECT_FALSE(cones->IsBuilt());
  EXPECT_EQ(cones->ConeCount(), 0);
  // One warning for each of the three frames: unlike the blob shadow, this component stays enabled
  // and tries again. That is why the material assigned below takes effect without enabling
  // anything.
  EXPECT_EQ(log.Count(platform::LogKind::Warning,
                      "[VEXA_LightCones] Shader 'Quorvane Games/VEXA/Light Cone' not found - beams disabled."),
            3u);
  // An assigned material serves without the shader lookup.
  platform::Material material;
  material.shader = VEXA_LightCones::ShaderName;
  cones->coneMaterial = &material;
  Frames(1);
  EXPECT_EQ(cones->ConeCount(), 1);
}

TEST_F(LightConesTest, SoftFadeKeywordFollowsTheCamerasDepthTexture) {
  GameObject* car = Car();
  Lamp(car, "Low", Type::Headlight_LowBeam);
  Cones(car);
  platform::Camera* camera = Camera({10.0f, 0.0f, 0.0f});
  Frames(1);
  EXPECT_FALSE(platform::Shader::IsKeywordEnabled(VEXA_LightCones::SoftFadeKeyword));
  camera->SetDepthTextureMode(static_cast<int>(platform::DepthTextureMode::Depth));
  // 101 frames are 1.01 s, just over the one second interval, so one new look at the camera is
  // certain to fall inside.
  Frames(101);  // the shared camera is looked at again once a second
  EXPECT_TRUE(platform::Shader::IsKeywordEnabled(VEXA_LightCones::SoftFadeKeyword));
  camera->SetDepthTextureMode(0);
  Frames(101);
  EXPECT_FALSE(platform::Shader::IsKeywordEnabled(VEXA_LightCones::SoftFadeKeyword));
  // A pipeline's own setting decides while there is one.
  platform::RenderPipelineSettings pipeline;
  // The camera's own mode is back at 0, so the keyword can come on only through the pipeline's
  // setting.
  pipeline.cameraDepthTexture = true;
  platform::RenderPipelineSettings::SetCurrent(&pipeline);
  Frames(101);
  EXPECT_TRUE(platform::Shader::IsKeywordEnabled(VEXA_LightCones::SoftFadeKeyword));
  // The pipeline is a local object, so it must stop being the current one before it goes out of
  // scope.
  platform::RenderPipelineSettings::SetCurrent(nullptr);
}

TEST_F(LightConesTest, GetOrCreateFindsOrMakesTheComponentBelowTheLampSet) {
  GameObject* car = Car();
  GameObject* set = GameObject::Create("Lights", &car->transform());
  set->AddComponent<VEXA_Lights>();
  auto* root = car->GetComponent<VEXA_CarController>();
  EXPECT_EQ(VEXA_LightCones::GetOrCreate(nullptr), nullptr);
  VEXA_LightCones* made = VEXA_LightCones::GetOrCreate(root);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name(), "VEXA_LightCones");
  EXPECT_EQ(made->transform().parent(), &set->transform());
  // A second call finds the first component, so repeated calls do not stack up beams.
  EXPECT_EQ(VEXA_LightCones::GetOrCreate(root), made);
  // The component sits two levels below the root, yet it resolves the vehicle itself and not its
  // direct parent.
  EXPECT_EQ(&made->VehicleTransform(), &car->transform());
}

// ---------------------------------------------------------------------------
// Ground pool

TEST_F(LightConesTest, QuadPoolLiesOnTheRoadAheadAndFollowsTheBrightestLamp) {
  // The road's top is y = 0 and the car root sits at 0.3, so the pool's height shows that it was
  // laid on the hit surface and not at the level of the car.
  Road();
  GameObject* car = Car("Car", {0.0f, 0.3f, 0.0f});
  platform::Light* light = Lamp(car, "Low", Type::Headlight_LowBeam);
  VEXA_LightCones* cones = Cones(car);
  Camera({10.0f, 2.0f, 0.0f});
  light->SetIntensity(0.5f);
  Frames(1);
  ASSERT_TRUE(cones->GroundPoolVisible());
  EXPECT_FALSE(cones->UsingDecalPool());
  const platform::MeshRenderer& pool = *cones->PoolRenderer();
  EXPECT_EQ(pool.gameObject().name(), "LightPool");
  EXPECT_EQ(pool.transform().parent(), VEXA_LightCones::VisualsContainer());
  const Vector3 at = pool.transform().position();
  EXPECT_NEAR(at.x, 0.0f, 1e-4f);
  EXPECT_NEAR(at.y, VEXA_LightCones::GroundHoverMeters, 1e-4f);
  EXPECT_NEAR(at.z, 7.0f, 1e-4f);
  EXPECT_NEAR(IntensityOf(pool), 0.5f * cones->poolIntensity, 1e-6f);
  EXPECT_FLOAT_EQ(pool.propertyBlock().GetFloat(platform::Shader::PropertyToID("_EdgeSoftness")), 0.0f);
  // The pool's material has no edge fade either.
  EXPECT_FLOAT_EQ(pool.sharedMaterial()->GetFloat("_EdgeSoftness"), 0.0f);
  // With the only source dark the pool has nothing to follow and is hidden, although the road
  // below is unchanged.
  light->SetIntensity(0.0f);
  Frames(1);
  EXPECT_FALSE(cones->GroundPoolVisible());
}

TEST_F(LightConesTest, AWallAheadFadesThePool) {
  struct Case {
    float wall;
    float fade;
  } cases[] = {{7.0f, 0.5f}, {3.0f, 0.0f}, {2.0f, 0.0f}, {20.0f, 1.0f}};
  for (const Case& c : cases) {
    Road();
    GameObject* wall = Wall(c.wall);
    GameObject* car = Car("Car", {0.0f, 0.3f, 0.0f});
    Lamp(car, "Low", Type::Headlight_LowBeam);
    VEXA_LightCones* cones = Cones(car);
    cones->poolForwardOffset = 6.0f;
    cones->poolLength = 10.0f;
    Camera({10.0f, 2.0f, 0.0f});
    Frames(1);
    // The target is read rather than the current fade, because the current one approaches it over
    // time and would mix timing into the comparison.
    EXPECT_NEAR(cones->SurfaceFadeTarget(), c.fade, 1e-3f) << c.wall;
    // Every object of the case goes, or the next one would meet two roads, an old wall and a
    // second main camera. Destroying the car takes the lamp and the component below it along.
    for (GameObject* go : {wall, car, &camera_->gameObject(), GameObject::Find("Road")}) platform::DestroyImmediate(go);
  }
}

TEST_F(LightConesTest, ARoadFallingAwayUnderThePoolFadesIt) {
  struct Case {
    float degrees;
    float fade;
    bool keepsHitPlane;
  } cases[] = {{25.0f, 0.339f, true}, {35.0f, 0.0f, false}};
  for (const Case& c : cases) {
    // The road ends at z = 3, so the pool's centre 7 m ahead lies over the tilted box, which at 25
    // degrees covers roughly z = 4.2 to 7.8.
    Road(-20.0f, 3.0f);
    GameObject* slope = GameObject::Create("Slope");
    slope->transform().SetPositionAndRotation({0.0f, -1.0f, 6.0f}, Quaternion::Euler(c.degrees, 0.0f, 0.0f));
    slope->AddComponent<platform::BoxCollider>()->SetSize({10.0f, 0.2f, 4.0f});
    GameObject* car = Car("Car", {0.0f, 0.3f, 0.0f});
    Lamp(car, "Low", Type::Headlight_LowBeam);
    VEXA_LightCones* cones = Cones(car);
    Camera({10.0f, 2.0f, 0.0f});
    Frames(1);
    EXPECT_NEAR(cones->SurfaceFadeTarget(), c.fade, 2e-3f) << c.degrees;
    const Vector3 slopeUp = slope->transform().up();
    const Vector3 n = cones->GroundNormal();
    if (c.keepsHitPlane)
      EXPECT_NEAR(Vector3::Dot(n, slopeUp), 1.0f, 1e-4f);
    else
      EXPECT_NEAR(Vector3::Dot(n, Vector3::up()), 1.0f, 1e-4f);
    for (GameObject* go : {slope, car, &camera_->gameObject(), GameObject::Find("Road")})
      platform::DestroyImmediate(go);
  }
}

TEST_F(LightConesTest, WithoutARoadThePoolFadesOutOnUnscaledTime) {
  GameObject* road = Road();
  GameObject* car = Car("Car", {0.0f, 0.3f, 0.0f});
  Lamp(car, "Low", Type::Headlight_LowBeam);
  VEXA_LightCones* cones = Cones(car);
  // A probe in every frame, so the loss of the road is seen in the first frame after it and the
  // fade can be timed by counting frames.
  cones->groundRaycastIntervalSeconds = 0.0f;
  Camera({10.0f, 2.0f, 0.0f});
  Frames(2);
  ASSERT_FLOAT_EQ(cones->SurfaceFade(), 1.0f);
  platform::DestroyImmediate(road);
  platform::Time::SetTimeScale(0.0f);
  Frames(10);  // 0.1 s of unscaled time
  // Half is gone after 0.1 s, so the full fade takes 0.2 s; the tolerance covers one frame of
  // 0.05. The 25 frames in total then pass the end with some room.
  EXPECT_NEAR(cones->SurfaceFade(), 0.5f, 0.051f);
  EXPECT_TRUE(cones->PoolPoseValid());  // the last plane stays
  Frames(15);
  EXPECT_FLOAT_EQ(cones->SurfaceFade(), 0.0f);
  EXPECT_FALSE(cones->GroundPoolVisible());
  platform::Time::SetTimeScale(1.0f);
}

TEST_F(LightConesTest, RoadProbesRunAtTheirInterval) {
  Road();
  GameObject* car = Car("Car", {0.0f, 0.3f, 0.0f});
  Lamp(car, "Low", Type::Headlight_LowBeam);
  VEXA_LightCones* cones = Cones(car);
  Camera({10.0f, 2.0f, 0.0f});
  Frames(1);
  // The counter is static and runs on across all instances, so only the difference between two
  // readings is meaningful, and this scene holds a single component.
  std::uint64_t before = VEXA_LightCones::RoadRaycastCount();
  Frames(100);  // 1 s: ten probes of four rays at 0.1 s
  const std::uint64_t interval = VEXA_LightCones::RoadRaycastCount() - before;
  // One probe of slack either way, because a 0.1 s interval built from 0.01 s steps can be met a
  // frame early or late.
  EXPECT_GE(interval, 9u * 4u);
  EXPECT_LE(interval, 11u * 4u);
  cones->groundRaycastIntervalSeconds = 0.0f;
  // One frame outside the count, so that the new interval is already in force when counting
  // begins. From then on the number is exact: 100 frames with 4 rays each.
  Frames(1);
  before = VEXA_LightCones::RoadRaycastCount();
  Frames(100);
  EXPECT_EQ(VEXA_LightCones::RoadRaycastCount() - before, 400u);
}

TEST_F(LightConesTest, RoadRayIgnoresBodiesAndTriggers) {
  Road();
  GameObject* crate = GameObject::Create("Crate");
  // Crate and zone are both stacked between the ray's start at y = 5 and the road, so a ray that
  // did not skip them would return one of them. The crate is passed over for its rigidbody even
  // though it is kinematic.
  crate->transform().SetPosition({0.0f, 1.0f, 0.0f});
  crate->AddComponent<platform::BoxCollider>();
  crate->AddComponent<platform::Rigidbody>()->SetIsKinematic(true);
  GameObject* zone = GameObject::Create("Zone");
  zone->transform().SetPosition({0.0f, 2.0f, 0.0f});
  zone->AddComponent<platform::BoxCollider>()->SetIsTrigger(true);
  platform::RaycastHit hit;
  ASSERT_TRUE(VEXA_LightCones::RoadRaycast({0.0f, 5.0f, 0.0f}, Vector3::down(), 10.0f, -1, hit));
  EXPECT_EQ(hit.collider()->gameObject().name(), "Road");
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
  // Three metres end at y = 2, inside the trigger and short of the road. The same hit object is
  // reused on purpose: it still holds the road, so the null collider shows that a miss clears the
  // result.
  EXPECT_FALSE(VEXA_LightCones::RoadRaycast({0.0f, 5.0f, 0.0f}, Vector3::down(), 3.0f, -1, hit));
  EXPECT_EQ(hit.collider(), nullptr);
}

// ---------------------------------------------------------------------------
// Decal pool

class DecalPoolTest : public LightConesTest {
 protected:
  DecalPoolTest() : decalTemplate_(platform::Shader::Find(VEXA_LightCones::DecalShaderName)) {
    // Done in the constructor, so the pipeline is current before the first frame of a test. A test
    // may still change pipeline_ until then, as the next one does.
    platform::RenderPipelineSettings::SetCurrent(&pipeline_);
  }
  // The current pipeline is a global pointer to a member of this fixture, so it is cleared before
  // the member is destroyed.
  ~DecalPoolTest() override { platform::RenderPipelineSettings::SetCurrent(nullptr); }

  VEXA_LightCones* LitCar(float lamp = 1.0f) {
    Road();
    GameObject* car = Car("Car", {0.0f, 0.3f, 0.0f});
    light_ = Lamp(car, "Low", Type::Headlight_LowBeam);
    light_->SetIntensity(lamp);
    VEXA_LightCones* cones = Cones(car);
    // The decal path needs this template; without it the quad is used whatever the pipeline can
    // do.
    cones->decalMaterialTemplate = &decalTemplate_;
    Camera({10.0f, 2.0f, 0.0f});
    return cones;
  }

  DecalPipeline pipeline_;
  platform::Material decalTemplate_;
  platform::Light* light_ = nullptr;
};

TEST_F(DecalPoolTest, AutoSwitchesToTheDecalWhereThePipelineProjectsDecals) {
  // Changed before any frame has run, because a settings object is examined once and the answer is
  // kept.
  pipeline_.pipelineKind = platform::RenderPipelineKind::Fixed;
  VEXA_LightCones* cones = LitCar();
  Frames(1);
  ASSERT_FALSE(cones->UsingDecalPool());
  ASSERT_TRUE(cones->GroundPoolVisible());
  // A new settings object is examined (once); the quad is hidden at the switch.
  DecalPipeline decals;
  platform::RenderPipelineSettings::SetCurrent(&decals);
  Frames(3);
  // Three frames but one look: the result is remembered for this settings object, and it took a
  // different object to trigger a new examination.
  EXPECT_EQ(decals.examined, 1);
  EXPECT_TRUE(cones->UsingDecalPool());
  EXPECT_FALSE(cones->PoolRenderer()->enabled());
  ASSERT_NE(cones->Decal(), nullptr);
  EXPECT_TRUE(cones->GroundPoolVisible());
  const platform::DecalProjector& decal = *cones->Decal();
  EXPECT_EQ(decal.gameObject().name(), "LightPoolDecal");
  EXPECT_EQ(decal.transform().parent(), VEXA_LightCones::VisualsContainer());
  EXPECT_EQ(decal.size, Vector3(8.0f, 17.0f, VEXA_LightCones::DecalDepthMeters));
  EXPECT_NEAR(decal.transform().position().y, 0.05f + 3.0f, 1e-4f);
  // A projector works along its forward axis, so it is placed above the road and turned to look
  // straight down.
  EXPECT_NEAR(Vector3::Dot(decal.transform().forward(), Vector3::down()), 1.0f, 1e-5f);
  ASSERT_NE(cones->DecalMaterial(), nullptr);
  EXPECT_EQ(cones->DecalMaterial()->name(), "VEXA_LightPoolDecal (runtime)");
  EXPECT_EQ(cones->DecalMaterial()->GetTexture("Base_Map"), cones->DecalTexture());
  // The decal uses a runtime material of its own, not the template, so its values can differ from
  // vehicle to vehicle.
  EXPECT_EQ(decal.material, cones->DecalMaterial());
  // The local pipeline ends with this test body, before the fixture's destructor runs, so the
  // global pointer is moved off it here.
  platform::RenderPipelineSettings::SetCurrent(&pipeline_);
}

TEST_F(DecalPoolTest, DeferredRenderingOrAFailingPipelineKeepsTheQuad) {
  // The word counts in any letter case and anywhere in the text, as the second and third entries
  // show.
  for (const char* mode : {"Deferred", "deferred+", "Forward then DEFERRED"}) {
    DecalPipeline deferred;
    deferred.data.renderingMode = mode;
    platform::RenderPipelineSettings::SetCurrent(&deferred);
    VEXA_LightCones* cones = LitCar();
    Frames(1);
    EXPECT_FALSE(cones->UsingDecalPool()) << mode;
    EXPECT_TRUE(cones->GroundPoolVisible()) << mode;
    platform::DestroyImmediate(&cones->VehicleTransform().gameObject());
    platform::DestroyImmediate(GameObject::Find("Road"));
    platform::DestroyImmediate(&camera_->gameObject());
  }
  DecalPipeline failing;
  failing.throws = true;
  platform::RenderPipelineSettings::SetCurrent(&failing);
  VEXA_LightCones* cones = LitCar();
  Frames(2);
  EXPECT_FALSE(cones->UsingDecalPool());
  // Two frames, one call: an exception is taken as a lasting no, so the pipeline is not asked and
  // does not throw again in each frame.
  EXPECT_EQ(failing.examined, 1);
  EXPECT_FALSE(VEXA_LightCones::IsDeferred(nullptr));
  // Quad mode and a missing template never ask the pipeline.
  DecalPipeline unused;
  platform::RenderPipelineSettings::SetCurrent(&unused);
  cones->groundMode = VEXA_LightCones::GroundMode::Quad;
  Frames(1);
  cones->groundMode = VEXA_LightCones::GroundMode::Decal;
  cones->decalMaterialTemplate = nullptr;
  Frames(1);
  // Both settings rule the decal out by themselves, so the pipeline is not even looked at, and the
  // counter stays at 0 over both frames.
  EXPECT_EQ(unused.examined, 0);
  EXPECT_FALSE(cones->UsingDecalPool());
  platform::RenderPipelineSettings::SetCurrent(&pipeline_);
}

TEST_F(DecalPoolTest, DecalBrightnessIsLinearThroughFadeFactorAndIntensity) {
  struct Case {
    float poolIntensity, lamp, fadeFactor, materialIntensity;
  } cases[] = {{1.0f, 0.8f, 0.8f, 1.0f}, {3.0f, 1.0f, 1.0f, 3.0f}, {0.5f, 1.0f, 0.5f, 1.0f}, {4.0f, 1.0f, 1.0f, 4.0f}};
  for (const Case& c : cases) {
    VEXA_LightCones* cones = LitCar(c.lamp);
    cones->poolIntensity = c.poolIntensity;
    Frames(1);
    ASSERT_TRUE(cones->UsingDecalPool());
    // With a fresh road and a near camera the surface and distance fades are 1, so the two factors
    // of the case are all that is left.
    EXPECT_NEAR(cones->Decal()->fadeFactor, c.fadeFactor, 1e-5f) << c.poolIntensity;
    EXPECT_NEAR(cones->DecalMaterial()->GetFloat("_Intensity"), c.materialIntensity, 1e-5f) << c.poolIntensity;
    EXPECT_FLOAT_EQ(decalTemplate_.GetFloat("_Intensity"), 1.0f);  // the template is never changed
    platform::DestroyImmediate(&cones->VehicleTransform().gameObject());
    platform::DestroyImmediate(GameObject::Find("Road"));
    platform::DestroyImmediate(&camera_->gameObject());
  }
}

TEST_F(LightConesTest, TintTextureIsAnEllipseOfTheTint) {
  platform::Texture2D* texture = VEXA_LightCones::MakeEllipticalTintTexture(platform::Color(1.0f, 0.5f, 0.25f), 1.0f);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 128);
  EXPECT_EQ(texture->height(), 128);
  EXPECT_EQ(texture->wrapMode(), platform::TextureWrapMode::Clamp);
  EXPECT_FALSE(texture->hasMipmaps());
  EXPECT_FALSE(texture->isReadable());
  const auto pixels = texture->pixelData();
  // An even size has no middle texel, so the four around the centre are checked. Each lies half a
  // texel off in both directions, 0.5 / 64 = 0.0078, which is a radius of 0.011; the alpha is (1 -
  // 0.011) * 255 = 252.2, cut to 252.
  for (int i : {63, 64})
    for (int j : {63, 64}) {
      const platform::Color32 p = pixels[static_cast<std::size_t>(i * 128 + j)];
      EXPECT_EQ(p.a, 252);
      EXPECT_EQ(p.r, 255);
      // Channels are cut, not rounded: 0.5 * 255 = 127.5 gives 127 and 0.25 * 255 = 63.75 gives
      // 63.
      EXPECT_EQ(p.g, 127);
      EXPECT_EQ(p.b, 63);
    }
  // The indices are the first and last texel of the first and last row. The corners lie outside
  // the ellipse, so their alpha is exactly 0.
  for (int corner : {0, 127, 127 * 128, 128 * 128 - 1}) EXPECT_EQ(pixels[static_cast<std::size_t>(corner)].a, 0);
  // Channels outside 0..1 (an HDR tint, a negative or NaN value) are held to 0..255.
  platform::Texture2D* hdr =
      VEXA_LightCones::MakeEllipticalTintTexture(platform::Color(3.0f, -1.0f, std::nanf(""), 1.0f), 1.0f);
  const platform::Color32 p = hdr->pixelData()[64 * 128 + 64];
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.g, 0);
  // Converting NaN to an integer is undefined in C++, so it has to be caught before the cast; here
  // it ends up as 0.
  EXPECT_EQ(p.b, 0);
}

}  // namespace
