// The city's light and render visuals: the train's fake beams and ground
// pool, a fixed beam tinted from its light, street-light flares faded by
// the camera's distance, the shadow distance per camera and the rainbow
// sign; none of them allocates per frame once built.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vexa/demo/world/LindmoorLensFlares.h"
#include "vexa/demo/world/LindmoorLightBeam.h"
#include "vexa/demo/world/LindmoorStreamsPresentation.h"
#include "vexa/demo/world/LindmoorTrainLights.h"
#include "vexa/demo/world/VEXA_RainbowEmission.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/quality_settings.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;
using platform::Vector3;

// Reads the override stored in the renderer's own property block, not a value of the material.
// Tests for values that differ per renderer, such as a beam's and the pool's intensity, have to
// look here.
float BlockFloat(const platform::Renderer& r, const char* name) {
  return r.propertyBlock().GetFloat(platform::Shader::PropertyToID(name));
}
Color BlockColor(const platform::Renderer& r, const char* name) {
  return r.propertyBlock().GetColor(platform::Shader::PropertyToID(name));
}

using CityLightsTest = platform_test::RuntimeTest;

// The component distances in these tests are measured from this camera. It carries the MainCamera
// tag, and its position is set in world space, so tests can move it between frames through the
// returned pointer.
platform::Camera* MainCameraAt(Vector3 at) {
  GameObject* go = GameObject::Create("Main camera");
  go->SetTag("MainCamera");
  go->transform().SetPosition(at);
  return go->AddComponent<platform::Camera>();
}

// A locomotive at the origin facing +z with one headlamp 2 m up at its nose,
// over a flat static ground whose top is at y = groundTop.
class TrainLightsTest : public platform_test::RuntimeTest {
 protected:
  // The names show up in failure messages, where they tell which of the two materials was changed.
  TrainLightsTest() {
    beamMaterial.SetName("Beam material");
    poolMaterial.SetName("Pool material");
  }
  // The box is 1 m high, so its centre goes half a metre under the wanted surface: top = -11 puts
  // the centre at -11.5 and the upper face at -11. A kinematic body keeps the ground in place but
  // makes it no longer static, which is the case the pool has to refuse.
  GameObject* Ground(float top, bool withBody = false) {
    GameObject* ground = GameObject::Create("Ground");
    ground->transform().SetPosition({0.0f, top - 0.5f, 0.0f});
    ground->AddComponent<platform::BoxCollider>()->SetSize({200.0f, 1.0f, 200.0f});
    if (withBody) ground->AddComponent<platform::Rigidbody>()->SetIsKinematic(true);
    return ground;
  }
  // The locomotive stays inactive while it is put together, so the component is first enabled with
  // its headlamp and both materials already set. The lamp is a child, so its local (0, 2, 3) is
  // also its world position while the locomotive stands at the origin.
  LindmoorTrainLights* Train() {
    GameObject* loco = GameObject::Create("Locomotive");
    loco->SetActive(false);
    GameObject* lamp = GameObject::Create("Headlamp", &loco->transform());
    lamp->transform().SetLocalPosition({0.0f, 2.0f, 3.0f});
    auto* lights = loco->AddComponent<LindmoorTrainLights>();
    lights->headlamps.emplace_back(&lamp->transform());
    lights->beamMaterial = &beamMaterial;
    lights->poolMaterial = &poolMaterial;
    loco->SetActive(true);
    return lights;
  }
  platform::Material beamMaterial;
  platform::Material poolMaterial;
};

// The camera's distance fades both; at the cull distance neither is drawn.
TEST_F(TrainLightsTest, TheCameraDistanceFadesBeamsAndPoolAndCullsThemAt140m) {
  Ground(0.0f);
  LindmoorTrainLights* lights = Train();
  platform::Camera* camera = MainCameraAt({});
  struct Case {
    float distance;
    float fade;
  };
  // 100 m lies inside the fading band, 140 m is exactly its end, and 200 m shows that the fade
  // stays at 0 beyond it. The distance counts from the locomotive's origin: measured from the
  // headlamp, 100 m would be about 100.06 m, too far off for the tolerance of 1e-5 to be a sure
  // match.
  for (const Case& c : {Case{50.0f, 1.0f}, Case{100.0f, 0.8f}, Case{140.0f, 0.0f}, Case{200.0f, 0.0f}}) {
    camera->transform().SetPosition({c.distance, 0.0f, 0.0f});
    rt().Frame();
    EXPECT_NEAR(lights->DistanceFade(), c.fade, 1e-5f) << c.distance;
    const bool drawn = c.fade > 0.0f;
    // An assertion, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(lights->Beams().size(), 1u);
    EXPECT_EQ(lights->Beams()[0]->enabled(), drawn) << c.distance;
    EXPECT_EQ(lights->Pool()->enabled(), drawn) << c.distance;
    if (drawn) {
      // The pool's full intensity is 0.7, so at 100 m the block must hold 0.8 × 0.7 = 0.56. Once
      // culled, the value no longer matters and is not read.
      EXPECT_NEAR(BlockFloat(*lights->Pool(), "_Intensity"), c.fade * 0.7f, 1e-5f) << c.distance;
    }
  }
}

// Looked into straight ahead a beam is drawn at half intensity, from behind
// at full; every renderer goes through the shared block, the materials'
// own values never change.
TEST_F(TrainLightsTest, ABeamSeenHeadOnIsHalfAsBrightAsFromBehindThroughTheSharedBlock) {
  Ground(0.0f);
  LindmoorTrainLights* lights = Train();
  // The headlamp is at z = 3, so this camera stands 50 m in front of it at its own height, and the
  // later one at z = -47 stands 50 m behind. Both are near enough for a distance fade of 1, which
  // leaves the viewing direction as the one cause of the change from 0.11 to 0.22.
  platform::Camera* camera = MainCameraAt({0.0f, 2.0f, 53.0f});
  rt().Frame();
  const platform::MeshRenderer& beam = *lights->Beams()[0];
  EXPECT_NEAR(BlockFloat(beam, "_Intensity"), 0.5f * 0.22f, 1e-5f);
  EXPECT_FLOAT_EQ(BlockFloat(beam, "_EdgeSoftness"), 5.0f);
  EXPECT_FLOAT_EQ(BlockFloat(beam, "_InvFade"), 1.0f);
  EXPECT_EQ(BlockColor(beam, "_TintColor"), lights->lightColor);
  // Beam and pool get the same property with different values, 5 and 0. That works because the
  // block's contents are applied per renderer; a value left over from the beam would show here.
  EXPECT_FLOAT_EQ(BlockFloat(*lights->Pool(), "_EdgeSoftness"), 0.0f);
  // The reference to the beam is kept across this frame on purpose: moving the camera must update
  // the existing renderer's block, not replace the renderer.
  camera->transform().SetPosition({0.0f, 2.0f, -47.0f});
  rt().Frame();
  EXPECT_NEAR(BlockFloat(beam, "_Intensity"), 0.22f, 1e-5f);
  EXPECT_EQ(beam.transform().position(), Vector3(0.0f, 2.0f, 3.0f));
  // Had the component written to the materials, they would now have these properties, and whatever
  // else uses the same material would change with the train.
  for (const platform::Material* m : {&beamMaterial, &poolMaterial}) {
    EXPECT_FALSE(m->HasProperty("_Intensity")) << m->name();
    EXPECT_FALSE(m->HasProperty("_TintColor")) << m->name();
  }
  // Still the very same material object, so setting the intensity has not made a private copy for
  // the renderer.
  EXPECT_EQ(beam.sharedMaterial(), &beamMaterial);
  EXPECT_EQ(lights->Pool()->sharedMaterial(), &poolMaterial);
}

// The pool lies on the first static upward ground below the ray start; over
// a bridge with nothing within 12 m below, or on a ground with a body, none.
TEST_F(TrainLightsTest, ThePoolLiesOnStaticGroundAheadAndNowhereElse) {
  struct Case {
    const char* name;
    float groundTop;
    bool withBody;
    bool shown;
  };
  // The bridge's ground is 13 m below the headlamp at y = 2, too deep for a reach of 12 m. The
  // third case differs from the first just in its body, so the body alone must hide the pool.
  const Case cases[] = {
      {"flat ground", 0.0f, false, true},
      {"bridge, nothing within 12 m", -11.0f, false, false},
      {"ground with a body", 0.0f, true, false},
  };
  for (const Case& c : cases) {
    GameObject* ground = Ground(c.groundTop, c.withBody);
    LindmoorTrainLights* lights = Train();
    MainCameraAt({0.0f, 5.0f, -20.0f});
    rt().Frame();
    EXPECT_EQ(lights->Pool()->enabled(), c.shown) << c.name;
    if (c.shown) {
      // The pool's centre is 10 m ahead of the headlamp (3 + 10 = 13) and lifted 0.05 m, which
      // keeps it from lying in the same plane as the ground. The two checks below confirm that it
      // lies flat and keeps the train's heading.
      EXPECT_EQ(lights->Pool()->transform().position(), Vector3(0.0f, c.groundTop + 0.05f, 13.0f)) << c.name;
      EXPECT_NEAR(lights->Pool()->transform().up().y, 1.0f, 1e-5f) << c.name;
      EXPECT_NEAR(lights->Pool()->transform().forward().z, 1.0f, 1e-5f) << c.name;
    }
    // The cases share one runtime, so the train, ground and cameras of this case must be gone at
    // once. A ground left at y = 0 would give the bridge case a pool.
    platform::DestroyImmediate(&lights->gameObject());
    platform::DestroyImmediate(ground);
    // Iterates over a copy, because destroying a camera may change the list of cameras while the
    // loop walks it.
    for (platform::Camera* cam : std::vector<platform::Camera*>(platform::Camera::allCameras()))
      platform::DestroyImmediate(&cam->gameObject());
  }
}

// Without a material nothing is built and the build is tried again next
// frame; what it builds is hidden from the authored listings; disabling
// releases the root and both meshes.
TEST_F(TrainLightsTest, AMissingMaterialRetriesTheBuildAndDisablingReleasesEverything) {
  Ground(0.0f);
  MainCameraAt({0.0f, 5.0f, -20.0f});
  // Unlike in Train(), the locomotive is active from the start, so the component is enabled before
  // its fields are filled in and has to cope with a missing pool material.
  GameObject* loco = GameObject::Create("Locomotive");
  GameObject* lamp = GameObject::Create("Headlamp", &loco->transform());
  auto* lights = loco->AddComponent<LindmoorTrainLights>();
  lights->headlamps.emplace_back(&lamp->transform());
  lights->beamMaterial = &beamMaterial;
  rt().Frame();
  EXPECT_EQ(lights->VisualRoot(), nullptr);
  // The component is neither disabled nor enabled again here. Setting the field is enough, as the
  // next frame tries the build once more.
  lights->poolMaterial = &poolMaterial;
  rt().Frame();
  GameObject* root = lights->VisualRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), LindmoorTrainLights::RootName);
  EXPECT_EQ(lights->BeamMesh()->name(), LindmoorTrainLights::BeamMeshName);
  EXPECT_EQ(lights->PoolMesh()->name(), LindmoorTrainLights::PoolMeshName);
  EXPECT_TRUE(root->hiddenInInspector());
  // The authored children must list the lamp alone, so the generated visuals do not pass for
  // content that somebody placed in the scene.
  std::vector<GameObject*> listed;
  loco->GetAuthoredChildren(listed);
  EXPECT_EQ(listed, std::vector<GameObject*>{lamp});
  for (std::size_t i = 0; i < root->childCount(); ++i) EXPECT_TRUE(root->child(i)->hiddenInInspector());
  // These handles read as null once their object is destroyed, where plain pointers would dangle.
  // They must be taken before the component is disabled, since its accessors return nothing useful
  // afterwards.
  const platform::Ref<GameObject> rootRef(root);
  const platform::Ref<platform::Mesh> beamMesh(lights->BeamMesh());
  const platform::Ref<platform::Mesh> poolMesh(lights->PoolMesh());
  lights->SetEnabled(false);
  // Gives a destruction that is put off to the end of the frame the time to happen before the
  // handles are read.
  rt().Frame();
  EXPECT_EQ(rootRef.get(), nullptr);
  EXPECT_EQ(beamMesh.get(), nullptr);
  EXPECT_EQ(poolMesh.get(), nullptr);
  EXPECT_EQ(lights->VisualRoot(), nullptr);
  EXPECT_EQ(loco->childCount(), 1u);
}

// A fixed beam with its own renderer, lit by a scene light.
class LightBeamTest : public platform_test::RuntimeTest {
 protected:
  // Builds the light first and activates the beam last, so the beam is enabled with its source
  // set. Each call makes a new pair and points `light` and `renderer` at it; an earlier pair stays
  // in the scene but is no longer reached through these members.
  LindmoorLightBeam* Beam() {
    light = GameObject::Create("Street light")->AddComponent<platform::Light>();
    light->SetColor(Color(1.0f, 0.5f, 0.25f));
    light->SetIntensity(2.0f);
    GameObject* go = GameObject::Create("Beam");
    go->SetActive(false);
    go->AddComponent<platform::MeshFilter>();
    renderer = go->AddComponent<platform::MeshRenderer>();
    auto* beam = go->AddComponent<LindmoorLightBeam>();
    beam->source = platform::Ref<platform::Light>(light);
    go->SetActive(true);
    return beam;
  }
  // Empties the renderer's block, runs a frame and tells whether the beam
  // wrote it again.
  bool FrameWrites() {
    // Emptying the block first turns it into a marker: if it has contents after the frame, the
    // beam wrote them in that frame. The side effect is that after a frame without a change the
    // block stays empty, so values can be read again only after another change.
    renderer->SetPropertyBlock(platform::MaterialPropertyBlock{});
    rt().Frame();
    return renderer->HasPropertyBlock();
  }
  platform::Light* light = nullptr;
  platform::MeshRenderer* renderer = nullptr;
};

TEST_F(LightBeamTest, TheBlockIsWrittenOnlyInFramesInWhichTheLightChanged) {
  LindmoorLightBeam* beam = Beam();
  EXPECT_TRUE(renderer->enabled());
  // No frame has run since Beam(), so enabling the component must itself write the block. The
  // value is the light's intensity times the density: 2 × 0.22 = 0.44.
  EXPECT_NEAR(BlockFloat(*renderer, "_Intensity"), 2.0f * 0.22f, 1e-6f);
  EXPECT_EQ(BlockColor(*renderer, "_TintColor"), light->color());
  int writes = 0;
  for (int frame = 0; frame < 10; ++frame) {
    // Of the ten frames, just 3 and 6 come with a change, so two writes are expected. Frame 0 must
    // not count: the beam already wrote these light values when it was enabled.
    if (frame == 3) light->SetIntensity(3.0f);
    if (frame == 6) light->SetColor(Color(0.2f, 0.4f, 1.0f));
    writes += FrameWrites() ? 1 : 0;
  }
  EXPECT_EQ(writes, 2);
  // The last frames of the loop left the block empty, so the light has to change once more before
  // the intensity can be read: 3.5 × 0.22 = 0.77.
  light->SetIntensity(3.5f);
  rt().Frame();
  EXPECT_NEAR(BlockFloat(*renderer, "_Intensity"), 3.5f * 0.22f, 1e-6f);
  // A light using a colour temperature tints the beam by that colour.
  light->SetUseColorTemperature(true);
  light->SetColorTemperature(3000.0f);
  rt().Frame();
  // The tint is the light's own colour times the temperature's colour, channel by channel. The
  // light still has (0.2, 0.4, 1.0) from frame 6 of the loop, which is where the three factors
  // below come from.
  const Color warm = platform::Light::ColorOfTemperature(3000.0f);
  const Color tint = BlockColor(*renderer, "_TintColor");
  EXPECT_FLOAT_EQ(tint.r, 0.2f * warm.r);
  EXPECT_FLOAT_EQ(tint.g, 0.4f * warm.g);
  EXPECT_FLOAT_EQ(tint.b, 1.0f * warm.b);
  (void)beam;
}

TEST_F(LightBeamTest, ADarkLightOrNoDensityHidesTheBeam) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas capture nothing and get the light and
    // beam passed in.
    void (*apply)(platform::Light&, LindmoorLightBeam&);
  };
  const Case cases[] = {
      {"light disabled", [](platform::Light& l, LindmoorLightBeam&) { l.SetEnabled(false); }},
      {"intensity 0", [](platform::Light& l, LindmoorLightBeam&) { l.SetIntensity(0.0f); }},
      {"density 0", [](platform::Light&, LindmoorLightBeam& b) { b.density = 0.0f; }},
      {"component disabled", [](platform::Light&, LindmoorLightBeam& b) { b.SetEnabled(false); }},
  };
  for (const Case& c : cases) {
    LindmoorLightBeam* beam = Beam();
    rt().Frame();
    // Makes sure that the beam was visible before the change; otherwise a beam that never shows
    // would pass each case.
    ASSERT_TRUE(renderer->enabled()) << c.name;
    c.apply(*light, *beam);
    rt().Frame();
    EXPECT_FALSE(renderer->enabled()) << c.name;
  }
}

// Street lights with flares at several distances from one camera.
TEST_F(CityLightsTest, StreetLightFlaresFadeWithTheCameraDistance) {
  MainCameraAt({});
  struct Case {
    float distance;
    // Full up to 20 m, then 20 / distance times a smooth step down from 20 m to 160 m. At 55 m the
    // step is a quarter of the way, (55 - 20) / 140 = 0.25, which leaves 1 - (3 × 0.25² - 2 ×
    // 0.25³) = 0.84375. At 90 m it is half-way and leaves 0.5.
    float brightness;  // per unit of intensity
  };
  const Case cases[] = {
      {5.0f, 1.0f}, {20.0f, 1.0f}, {55.0f, (20.0f / 55.0f) * 0.84375f}, {90.0f, (20.0f / 90.0f) * 0.5f}, {160.0f, 0.0f},
  };
  GameObject* holder = GameObject::Create("Flares");
  // Inactive until the loop below has filled the list, so the component is enabled with its
  // sources complete.
  holder->SetActive(false);
  auto* flares = holder->AddComponent<LindmoorLensFlares>();
  std::vector<platform::LensFlare*> made;
  for (const Case& c : cases) {
    GameObject* lamp = GameObject::Create("Street light");
    lamp->transform().SetPosition({0.0f, 0.0f, c.distance});
    auto* light = lamp->AddComponent<platform::Light>();
    light->SetIntensity(1.5f);
    light->SetColor(Color(1.0f, 0.8f, 0.6f));
    made.push_back(lamp->AddComponent<platform::LensFlare>());
    // The component is given the light alone. It has to find the flare on the light's own object,
    // which is why both are added to the same lamp.
    flares->sources.emplace_back(light);
  }
  holder->SetActive(true);
  rt().Frame();
  for (std::size_t i = 0; i < made.size(); ++i) {
    // The light's intensity of 1.5 scales the result: at 90 m, 20 / 90 × 0.5 × 1.5 is about 0.167.
    // The colour is passed on unscaled, as the next line checks.
    EXPECT_NEAR(made[i]->brightness, cases[i].brightness * 1.5f, 1e-5f) << cases[i].distance;
    EXPECT_EQ(made[i]->color, Color(1.0f, 0.8f, 0.6f)) << cases[i].distance;
  }
  // Source 1 is the lamp at 20 m, which was at full brightness, so the 0 after this frame can come
  // just from the disabled light. Its neighbour must keep shining.
  flares->sources[1]->SetEnabled(false);
  rt().Frame();
  EXPECT_EQ(made[1]->brightness, 0.0f);
  EXPECT_GT(made[0]->brightness, 0.0f);
  flares->SetEnabled(false);
  // Checked before a frame runs: disabling itself must darken the flares, since the component gets
  // no further update to do it in. The second pass after a frame shows that nothing lights them
  // again.
  for (const platform::LensFlare* f : made) EXPECT_EQ(f->brightness, 0.0f);
  rt().Frame();
  for (const platform::LensFlare* f : made) EXPECT_EQ(f->brightness, 0.0f);
}

// Reads the shadow distance in force while each camera culls and renders;
// subscribed after the component, so it sees the component's override.
class ShadowReader : public platform::Behaviour {
  PLATFORM_TYPE(ShadowReader, platform::Behaviour, "Tests.ShadowReader", 0)

 public:
  std::vector<float> duringPreCull;
  int postRenders = 0;
  // When set, the reader disables this component during the next pre-cull and clears the pointer,
  // so it happens once. That frame then adds an extra entry to the list, read right after the
  // disabling.
  LindmoorStreamsPresentation* disableOnFirstPreCull = nullptr;
  // Called by the fixture instead of on enable, so that the order of subscription is under the
  // test's control.
  void Listen() {
    platform::Camera::onPreCull().Subscribe(this, &ShadowReader::Pre);
    platform::Camera::onPostRender().Subscribe(this, &ShadowReader::Post);
  }
  void Pre(const platform::Camera&) {
    duringPreCull.push_back(platform::QualitySettings::shadowDistance());
    if (disableOnFirstPreCull != nullptr) {
      disableOnFirstPreCull->SetEnabled(false);
      disableOnFirstPreCull = nullptr;
      duringPreCull.push_back(platform::QualitySettings::shadowDistance());
    }
  }
  void Post(const platform::Camera&) { ++postRenders; }
};

class StreamsPresentationTest : public platform_test::RuntimeTest {
 protected:
  // The quality distance is set before the component exists, as it is the value the component must
  // save and give back. The reader comes last so that its handler runs after the component's.
  void Scene(float quality) {
    platform::QualitySettings::SetShadowDistance(quality);
    GameObject::Create("Driving camera")->AddComponent<platform::Camera>()->transform().SetPosition({0, 125, 0});
    auto* aerial = GameObject::Create("Aerial camera")->AddComponent<platform::Camera>();
    aerial->transform().SetPosition({0, 131, 0});
    // The greater depth makes the aerial camera render second, so the recorded distances come as
    // driving, then aerial. The two cameras differ by 6 m of height, and that is enough to get 240
    // m for one and 1300 m for the other.
    aerial->SetDepth(1);
    presentation = GameObject::Create("Presentation")->AddComponent<LindmoorStreamsPresentation>();
    reader = GameObject::Create("Reader")->AddComponent<ShadowReader>();
    reader->Listen();
  }
  LindmoorStreamsPresentation* presentation = nullptr;
  ShadowReader* reader = nullptr;
};

TEST_F(StreamsPresentationTest, EachCameraRendersWithItsOwnShadowDistanceAndGivesItBack) {
  Scene(150.0f);
  // The second frame matters: if the first left an override behind, the component would now save
  // that as the quality's own distance, and 150 would be lost.
  for (int frame = 0; frame < 2; ++frame) {
    reader->duringPreCull.clear();
    rt().Frame();
    EXPECT_EQ(reader->duringPreCull, (std::vector<float>{240.0f, 1300.0f})) << frame;
    EXPECT_EQ(platform::QualitySettings::shadowDistance(), 150.0f) << frame;
  }
  // Two cameras over two frames give four renders, so the overrides were seen in a full render and
  // not in a cull alone.
  EXPECT_EQ(reader->postRenders, 4);
  EXPECT_NEAR(LindmoorStreamsPresentation::EstimatedGroundHeight(0.0f), 9.8951f, 1e-3f);
}

TEST_F(StreamsPresentationTest, AQualityDistanceAboveBothStaysAndDisablingRestoresTheFirstSaved) {
  Scene(2000.0f);
  rt().Frame();
  // The component takes the larger of the quality's distance and its own, so 2000 m is not cut to
  // 240 or 1300.
  EXPECT_EQ(reader->duringPreCull, (std::vector<float>{2000.0f, 2000.0f}));
  platform::QualitySettings::SetShadowDistance(150.0f);
  reader->duringPreCull.clear();
  reader->disableOnFirstPreCull = presentation;
  rt().Frame();
  // The driving camera first reads its 240. The reader then disables the component and reads 150
  // at once, and the aerial camera after it gets 150 instead of 1300. The quality distance was
  // changed between frames, so the restored value must be the new 150, not the 2000 of the frame
  // before.
  EXPECT_EQ(reader->duringPreCull, (std::vector<float>{240.0f, 150.0f, 150.0f}));
  EXPECT_EQ(platform::QualitySettings::shadowDistance(), 150.0f);
}

// The rainbow sign: a missing target or one without a renderer warns once
// and switches the component off; otherwise the emission cycles through
// the hues on the renderer's own material copy.
TEST_F(CityLightsTest, TheRainbowWarnsWithoutItsTargetAndCyclesTheOwnMaterialsEmission) {
  struct Case {
    const char* name;
    bool plane;
    bool renderer;
    const char* warning;
  };
  const Case cases[] = {
      {"no Plane", false, false, "VEXA_RainbowEmission: "},
      {"Plane without a renderer", true, false, "VEXA_RainbowEmission: 'Plane' has no Renderer component."},
  };
  for (const Case& c : cases) {
    platform_test::LogCapture log;
    GameObject* plane = c.plane ? GameObject::Create("Plane") : nullptr;
    auto* rainbow = GameObject::Create("Rainbow")->AddComponent<VEXA_RainbowEmission>();
    // Two frames, so that a warning repeated on each update would raise the count to 2.
    rt().Frame();
    rt().Frame();
    EXPECT_EQ(log.Count(platform::LogKind::Warning), 1u) << c.name;
    EXPECT_EQ(log.Count(platform::LogKind::Warning, c.warning), 1u) << c.name;
    EXPECT_FALSE(rainbow->enabled()) << c.name;
    // The rainbow and its plane go before the next case, which makes its own; a leftover 'Plane'
    // would otherwise still be there to be found by name.
    platform::DestroyImmediate(&rainbow->gameObject());
    if (plane != nullptr) platform::DestroyImmediate(plane);
  }
  platform::Material shared;
  const Color sharedEmission = shared.GetColor("_EmissionColor");
  GameObject* plane = GameObject::Create("Plane");
  plane->AddComponent<platform::MeshFilter>();
  auto* renderer = plane->AddComponent<platform::MeshRenderer>();
  renderer->SetSharedMaterial(&shared);
  auto* rainbow = GameObject::Create("Rainbow")->AddComponent<VEXA_RainbowEmission>();
  rainbow->intensity = 2.0f;
  rt().Frame();  // Start, and the first hue step
  const float first = rainbow->Hue();
  rt().RunFor(1.0);
  // The hue moves 0.25 per second, a full circle in 4 s. The plain difference works as long as the
  // hue does not wrap round at 1 within this second.
  EXPECT_NEAR(rainbow->Hue() - first, 0.25f, 1e-4f);
  platform::Material* own = rainbow->TargetMaterial();
  ASSERT_NE(own, nullptr);
  // The component must work on a copy of its own: the keyword and colour set on it may not reach
  // other renderers that use the shared material.
  EXPECT_NE(own, &shared);
  EXPECT_TRUE(own->IsKeywordEnabled("_EMISSION"));
  EXPECT_FALSE(shared.IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(shared.GetColor("_EmissionColor"), sharedEmission);
  // Full saturation and value, scaled by the intensity. A hue of 0.25 gives (0.5, 1, 0) and at
  // intensity 2 the emission (1, 2, 0), so channels above 1 must survive. Alpha is compared with 1
  // on its own, as the intensity must not scale it.
  const Color expected = platform::Color::HSVToRGB(rainbow->Hue(), 1.0f, 1.0f) * 2.0f;
  const Color emission = own->GetColor("_EmissionColor");
  EXPECT_NEAR(emission.r, expected.r, 1e-5f);
  EXPECT_NEAR(emission.g, expected.g, 1e-5f);
  EXPECT_EQ(emission.a, 1.0f);
}

// Once built, the light visuals allocate nothing per frame.
TEST_F(TrainLightsTest, TheLightVisualsAllocateNothingPerFrameOnceBuilt) {
  Ground(0.0f);
  Train();
  MainCameraAt({0.0f, 5.0f, -30.0f})->SetDepth(0);
  // A second camera, so that the switching of shadow distances between cameras is part of what is
  // measured.
  GameObject::Create("Second camera")->AddComponent<platform::Camera>()->transform().SetPosition({0, 300, 0});
  auto* lamp = GameObject::Create("Street light");
  auto* light = lamp->AddComponent<platform::Light>();
  lamp->AddComponent<platform::LensFlare>();
  GameObject* beamObject = GameObject::Create("Beam");
  // One object carries the beam, the flares and the shadow component. It is activated after their
  // sources are set, so they start up complete.
  beamObject->SetActive(false);
  beamObject->AddComponent<platform::MeshFilter>();
  beamObject->AddComponent<platform::MeshRenderer>();
  beamObject->AddComponent<LindmoorLightBeam>()->source = platform::Ref<platform::Light>(light);
  beamObject->AddComponent<LindmoorLensFlares>()->sources.emplace_back(light);
  beamObject->AddComponent<LindmoorStreamsPresentation>();
  beamObject->SetActive(true);
  platform::Material shared;
  GameObject* plane = GameObject::Create("Plane");
  plane->AddComponent<platform::MeshFilter>();
  plane->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(&shared);
  GameObject::Create("Rainbow")->AddComponent<VEXA_RainbowEmission>();
  // Warm-up: the train's meshes, the first property blocks and the rainbow's material copy are
  // made in these frames, and their allocations must not count.
  rt().RunFrames(5);
  const std::uint64_t before = platform::AllocationCounter::ThreadCount();
  for (int i = 0; i < 30; ++i) {
    // A steady light would let the beam skip its write, and the test would miss that path. The
    // intensity runs from 1.00 to 1.29, different in each frame.
    light->SetIntensity(1.0f + 0.01f * static_cast<float>(i));  // the beam rewrites its block
    rt().Frame();
  }
  EXPECT_EQ(platform::AllocationCounter::ThreadCount() - before, 0u);
}

}  // namespace
