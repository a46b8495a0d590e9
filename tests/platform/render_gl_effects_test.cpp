// Materials, blending, textures, particle sprites, lights, shadows, text,
// skinning and compute drawn by the GL renderer into small headless images
// and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/particles/particle_sprites.h"
#include "vexa/platform/render/compute_shader.h"
#include "vexa/platform/render/font.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/material_property_block.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/render_settings.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/render/texture.h"
#include "tests/platform/render_gpu_fixture.h"

namespace {

using platform::Color;
using platform::GameObject;
using platform::Material;
using platform::Quaternion;
using platform::Vector3;
using platform_test::At;
using platform_test::kHeight;
using platform_test::kWidth;
using platform_test::Pixel;

class GpuEffectsTest : public platform_test::GpuRenderTest {
 protected:
  GameObject* Place(const char* name, platform::Mesh* mesh, Material* material, Vector3 position,
                    Quaternion rotation = Quaternion::identity()) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(position);
    go->transform().SetRotation(rotation);
    go->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
    go->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(material);
    return go;
  }
  // A camera at `position` looking along `forward`.
  platform::Camera* LookFrom(Vector3 position, Vector3 forward, Color background = Color(0, 0, 0)) {
    platform::Camera* camera = MakeCamera(background);
    camera->transform().SetPosition(position);
    camera->transform().SetRotation(Quaternion::LookRotation(forward, std::abs(forward.y) > 0.99f ? Vector3::forward()
                                                                                                   : Vector3::up()));
    return camera;
  }
  std::vector<std::uint8_t> Draw() {
    rt().Frame();
    return Frame();
  }
  std::vector<std::unique_ptr<platform::Mesh>> meshes_;
  platform::Mesh* Keep(std::unique_ptr<platform::Mesh> mesh) {
    meshes_.push_back(std::move(mesh));
    return meshes_.back().get();
  }
};

// Quads facing a camera at the origin looking along +z.
const Quaternion kFacingCamera = Quaternion::Euler(-90, 0, 0);

TEST_P(GpuEffectsTest, TransparentQuadsBlendBackToFrontWhateverTheirOrder) {
  platform::RenderSettings::SetAmbientLight(Color(1, 1, 1));
  const platform::Camera& camera = *LookFrom(Vector3::zero(), Vector3::forward());
  platform::Mesh* quad = Keep(platform::ProceduralMesh::Plane({2, 2}, 1));
  Material red(platform::Shader::Find("Transparent"));
  red.color = Color(1, 0, 0, 0.5f);
  Material blue(platform::Shader::Find("Transparent"));
  blue.color = Color(0, 0, 1, 1);
  // The near red quad is made first, so creation order would draw it first.
  Place("Near", quad, &red, {0.5f, 0, 4}, kFacingCamera);
  GameObject* far = Place("Far", quad, &blue, {-0.5f, 0, 6}, kFacingCamera);
  auto frame = Draw();
  EXPECT_EQ(renderer_->lastFrameStats().transparent, 2);
  const Pixel overlap = AtWorld(frame, camera, {0.2f, 0, 4});
  EXPECT_NEAR(overlap.r, 128, 2) << overlap;
  EXPECT_EQ(overlap.g, 0);
  EXPECT_NEAR(overlap.b, 128, 2) << overlap;
  EXPECT_EQ(AtWorld(frame, camera, {1.3f, 0, 4}), (Pixel{128, 0, 0}));  // red over the black background
  EXPECT_EQ(AtWorld(frame, camera, {-1.3f, 0, 6}), (Pixel{0, 0, 255}));

  // The same scene with the blue quad opaque: drawn first, with depth.
  blue.SetShader(platform::Shader::Find("Standard"));
  frame = Draw();
  EXPECT_NEAR(AtWorld(frame, camera, {0.2f, 0, 4}).b, 128, 2);
  // A property block turns the far quad green without touching the material.
  platform::MaterialPropertyBlock block;
  block.SetColor("_Color", Color(0, 1, 0, 1));
  far->GetComponent<platform::MeshRenderer>()->SetPropertyBlock(block);
  frame = Draw();
  EXPECT_EQ(AtWorld(frame, camera, {-1.3f, 0, 6}), (Pixel{0, 255, 0}));
  EXPECT_EQ(blue.color, Color(0, 0, 1, 1));
  // An additive quad adds its colour to what is behind.
  red.SetShader(platform::Shader::Find("Additive"));
  red.color = Color(1, 0, 0, 1);
  frame = Draw();
  EXPECT_EQ(AtWorld(frame, camera, {0.2f, 0, 4}), (Pixel{255, 255, 0}));
}

// Each channel within one step of the expected byte (rounding of halves).
void ExpectClose(Pixel actual, Pixel expected) {
  EXPECT_NEAR(actual.r, expected.r, 1) << actual;
  EXPECT_NEAR(actual.g, expected.g, 1) << actual;
  EXPECT_NEAR(actual.b, expected.b, 1) << actual;
}

TEST_P(GpuEffectsTest, EmissionGlowsUnlitOnlyWithItsKeyword) {
  // A dark scene: no ambient light, no lamps.
  platform::RenderSettings::SetAmbientLight(Color(0, 0, 0));
  const platform::Camera& camera = *LookFrom(Vector3::zero(), Vector3::forward());
  platform::Mesh* quad = Keep(platform::ProceduralMesh::Plane({2, 2}, 1));
  Material lens(platform::Shader::Find("Standard"));
  lens.color = Color(0.5f, 0.5f, 0.5f, 1);
  lens.SetColor("_EmissionColor", Color(0.8f, 0.2f, 0, 1));
  Place("Lens", quad, &lens, {0, 0, 4}, kFacingCamera);
  EXPECT_EQ(AtWorld(Draw(), camera, {0, 0, 4}), (Pixel{0, 0, 0}));
  lens.EnableKeyword("_EMISSION");
  ExpectClose(AtWorld(Draw(), camera, {0, 0, 4}), Pixel{204, 51, 0});
  // Added on top of the lit colour.
  platform::RenderSettings::SetAmbientLight(Color(0.2f, 0.2f, 0.2f));
  ExpectClose(AtWorld(Draw(), camera, {0, 0, 4}), Pixel{230, 77, 26});
  lens.DisableKeyword("_EMISSION");
  ExpectClose(AtWorld(Draw(), camera, {0, 0, 4}), Pixel{26, 26, 26});
}

TEST_P(GpuEffectsTest, UnlitVertexColourBlendsColourTimesVertexColour) {
  platform::RenderSettings::SetAmbientLight(Color(0, 0, 0));
  const platform::Camera& camera = *LookFrom(Vector3::zero(), Vector3::forward(), Color(0, 0, 1));
  platform::Mesh* quad = Keep(platform::ProceduralMesh::Plane({2, 2}, 1));
  quad->SetColors(std::vector<Color>(static_cast<std::size_t>(quad->vertexCount()), Color(1, 0.5f, 0, 0.5f)));
  Material effect(platform::Shader::Find("Unlit Vertex Color"));
  effect.color = Color(1, 1, 1, 1);
  Place("Effect", quad, &effect, {0, 0, 4}, kFacingCamera);
  // Half its colour over half the blue background, unlit in a dark scene.
  ExpectClose(AtWorld(Draw(), camera, {0, 0, 4}), Pixel{128, 64, 128});
  effect.color = Color(0, 1, 0, 1);
  ExpectClose(AtWorld(Draw(), camera, {0, 0, 4}), Pixel{0, 64, 128});
  EXPECT_EQ(renderer_->lastFrameStats().transparent, 1);
}

TEST_P(GpuEffectsTest, SoftEdgesFadeWhereTheOpaqueSceneIsClose) {
  const platform::Camera& camera = *LookFrom(Vector3::zero(), Vector3::forward());
  platform::Mesh* quad = Keep(platform::ProceduralMesh::Plane({2, 2}, 1));
  Material wall(platform::Shader::Find("Unlit"));
  wall.color = Color(0, 0, 1, 1);
  Material glow(platform::Shader::Find("Additive"));
  glow.color = Color(1, 0, 0, 1);
  glow.SetFloat("_SoftFade", 1.0f);
  Place("Wall", quad, &wall, {0, 0, 6}, kFacingCamera);
  Place("Glow", quad, &glow, {0, 0, 5.9f}, kFacingCamera);  // 0.1 m in front of the wall
  EXPECT_EQ(AtWorld(Draw(), camera, {0, 0, 6}), (Pixel{255, 0, 255}));
  glow.EnableKeyword("SOFT_EDGES");
  const Pixel soft = AtWorld(Draw(), camera, {0, 0, 6});
  EXPECT_NEAR(soft.r, 26, 4) << soft;  // a tenth of the fade distance: a tenth of the light
  EXPECT_EQ(soft.b, 255);
}

TEST_P(GpuEffectsTest, TexturesAreSampledWithTheirWrapAndFilter) {
  platform::RenderSettings::SetAmbientLight(Color(1, 1, 1));
  const platform::Camera& camera = *LookFrom(Vector3::zero(), Vector3::forward());
  platform::Mesh* quad = Keep(platform::ProceduralMesh::Plane({2, 2}, 1));
  // Two by two: red and green below, blue and white above.
  platform::Texture2D checker(2, 2);
  checker.SetFilterMode(platform::FilterMode::Point);
  const platform::Color32 pixels[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  ASSERT_TRUE(checker.SetPixels32(pixels));
  checker.Apply();
  Material textured(platform::Shader::Find("Unlit"));
  textured.SetMainTexture(&checker);
  Place("Quad", quad, &textured, {0, 0, 4}, kFacingCamera);
  auto frame = Draw();
  // The plane's texture coordinates run with x and with z before it is
  // turned to face the camera, so v runs up the screen.
  const Pixel lowLeft = AtWorld(frame, camera, {-0.5f, -0.5f, 4});
  const Pixel lowRight = AtWorld(frame, camera, {0.5f, -0.5f, 4});
  const Pixel highLeft = AtWorld(frame, camera, {-0.5f, 0.5f, 4});
  const Pixel highRight = AtWorld(frame, camera, {0.5f, 0.5f, 4});
  std::vector<Pixel> seen = {lowLeft, lowRight, highLeft, highRight};
  for (Pixel expected : {Pixel{255, 0, 0}, Pixel{0, 255, 0}, Pixel{0, 0, 255}, Pixel{255, 255, 255}})
    EXPECT_EQ(std::count(seen.begin(), seen.end(), expected), 1) << expected;
  // Tiled twice with repeat: a quarter of the quad shows the whole image.
  textured.SetVector("_MainTex_ST", {2, 2, 0, 0});
  frame = Draw();
  EXPECT_EQ(AtWorld(frame, camera, {-0.75f, -0.75f, 4}), AtWorld(frame, camera, {0.25f, 0.25f, 4}));
  EXPECT_NE(AtWorld(frame, camera, {-0.75f, -0.75f, 4}), AtWorld(frame, camera, {-0.25f, -0.75f, 4}));
}

TEST_P(GpuEffectsTest, BillboardsAndStripsFaceTheCamera) {
  // Seen from the side, so the quads only show if they turn toward the camera.
  const platform::Camera& camera = *LookFrom({-5, 0, 5}, Vector3::right());
  auto* particles = GameObject::Create("Particles")->AddComponent<platform::ParticleSystemRenderer>();
  particles->billboards.push_back({{0, 0.5f, 5}, 1.0f, 1.0f, 0.0f, Color(1, 0, 0, 1), {}});
  particles->FitBoundsToGeometry();
  EXPECT_EQ(particles->bounds().center(), Vector3(0, 0.5f, 5));
  auto* trail = GameObject::Create("Skid")->AddComponent<platform::TrailRenderer>();
  Material green(platform::Shader::Find("Additive"));
  green.color = Color(0, 1, 0, 1);
  trail->SetSharedMaterial(&green);
  trail->strip = {{{0, -1, 3}, 0.4f, Color::white()}, {{0, -1, 5}, 0.4f, Color::white()}, {{0, -1, 7}, 0.4f, Color::white()}};
  auto frame = Draw();
  EXPECT_EQ(renderer_->lastFrameStats().renderers, 2);
  EXPECT_EQ(AtWorld(frame, camera, {0, 0.5f, 5}), (Pixel{255, 0, 0}));
  EXPECT_EQ(AtWorld(frame, camera, {0, 0.5f, 5.8f}), (Pixel{0, 0, 0}));
  EXPECT_EQ(AtWorld(frame, camera, {0, -1, 4}), (Pixel{0, 255, 0}));
  EXPECT_EQ(AtWorld(frame, camera, {0, -1.4f, 4}), (Pixel{0, 0, 0}));
  // Turned 45 degrees about the view axis, a corner reaches further up.
  particles->billboards[0].rotation = 45;
  frame = Draw();
  EXPECT_EQ(AtWorld(frame, camera, {0, 1.15f, 5}), (Pixel{255, 0, 0}));
}

TEST_P(GpuEffectsTest, SpritesDrawTheirRegionOfTheTexture) {
  const platform::Camera& camera = *LookFrom(Vector3::zero(), Vector3::forward());
  // Left half red, right half blue; the sprite shows the right half, 2 m wide.
  platform::Texture2D sheet(2, 1);
  sheet.SetFilterMode(platform::FilterMode::Point);
  const platform::Color32 pixels[] = {{255, 0, 0, 255}, {0, 0, 255, 255}};
  ASSERT_TRUE(sheet.SetPixels32(pixels));
  auto* sprite = GameObject::Create("Sprite")->AddComponent<platform::SpriteRenderer>();
  sprite->sprite = platform::Sprite::Create(&sheet, 0.5f);
  sprite->sprite.x = 1;
  sprite->sprite.width = 1;
  sprite->transform().SetPosition({0, 0, 5});
  auto frame = Draw();
  EXPECT_EQ(AtWorld(frame, camera, {0.5f, 0.5f, 5}), (Pixel{0, 0, 255}));
  EXPECT_EQ(AtWorld(frame, camera, {-0.5f, -0.5f, 5}), (Pixel{0, 0, 255}));
  EXPECT_EQ(AtWorld(frame, camera, {1.5f, 0, 5}), (Pixel{0, 0, 0}));
  sprite->color = Color(1, 1, 1, 0.5f);
  EXPECT_EQ(AtWorld(Draw(), camera, {0, 0, 5}), (Pixel{0, 0, 128}));
}

TEST_P(GpuEffectsTest, LensFlaresAddDiscsTowardTheScreenCentre) {
  const platform::Camera& camera = *LookFrom(Vector3::zero(), Vector3::forward());
  platform::LensFlareData data;
  data.elements = {{0.0f, 0.2f, Color(1, 0, 0, 1)}, {1.0f, 0.1f, Color(0, 0, 1, 1)}};
  GameObject* lamp = GameObject::Create("Lamp");
  lamp->transform().SetPosition({1.5f, 1.0f, 5});
  lamp->transform().SetRotation(Quaternion::Euler(0, 180, 0));  // shining at the camera
  auto* light = lamp->AddComponent<platform::Light>();
  light->SetType(platform::LightType::Spot);
  light->SetSpotAngle(60);
  auto* flare = lamp->AddComponent<platform::LensFlareComponent>();
  flare->lensFlareData = &data;
  flare->attenuationByLightShape = false;
  auto frame = Draw();
  // Soft discs, brightest in their middle: red at the source, blue at the centre.
  const Pixel source = AtWorld(frame, camera, {1.5f, 1.0f, 5});
  EXPECT_GT(source.r, 200);
  EXPECT_EQ(source.g + source.b, 0);
  const Pixel centre = At(frame, kWidth, kWidth / 2, kHeight / 2);
  EXPECT_GT(centre.b, 150);
  EXPECT_EQ(centre.r + centre.g, 0);
  EXPECT_EQ(At(frame, kWidth, 5, kHeight - 5), (Pixel{0, 0, 0}));
  // Half the intensity: half the light, added.
  flare->intensity = 0.5f;
  EXPECT_NEAR(AtWorld(Draw(), camera, {1.5f, 1.0f, 5}).r, source.r / 2, 2);
  // By the light's shape: dimmer off the cone's axis, gone outside it.
  flare->intensity = 1.0f;
  flare->attenuationByLightShape = true;
  const int inCone = AtWorld(Draw(), camera, {1.5f, 1.0f, 5}).r;
  EXPECT_GT(inCone, 30);
  EXPECT_LT(inCone, source.r - 30);
  lamp->transform().SetRotation(Quaternion::identity());
  EXPECT_EQ(AtWorld(Draw(), camera, {1.5f, 1.0f, 5}), (Pixel{0, 0, 0}));
  flare->attenuationByLightShape = false;
  flare->SetEnabled(false);
  EXPECT_EQ(AtWorld(Draw(), camera, {1.5f, 1.0f, 5}), (Pixel{0, 0, 0}));
}

TEST_P(GpuEffectsTest, ABoxShadowsThePlaneAwayFromTheLight) {
  platform::RenderSettings::SetAmbientLight(Color(0.1f, 0.1f, 0.1f));
  platform::Mesh* plane = Keep(platform::ProceduralMesh::Plane({20, 20}, 1));
  platform::Mesh* box = Keep(platform::ProceduralMesh::Box());
  Material white;
  Place("Ground", plane, &white, Vector3::zero());
  Place("Box", box, &white, {0, 0.5f, 0});
  auto* sun = GameObject::Create("Sun")->AddComponent<platform::Light>();
  sun->SetType(platform::LightType::Directional);
  // Shining down and toward +x at 45 degrees: the shadow falls on +x.
  sun->transform().SetRotation(Quaternion::LookRotation(Vector3(1, -1, 0).normalized()));
  sun->SetShadows(platform::LightShadows::Soft);
  const platform::Camera& camera = *LookFrom({0, 6, -6}, Vector3(0, -1, 1).normalized());
  const Vector3 shadowed(1.0f, 0, 0);
  const Vector3 lit(-1.0f, 0, 0);
  auto frame = Draw();
  EXPECT_EQ(renderer_->lastFrameStats().shadowMaps, 1);
  const Pixel inShadow = AtWorld(frame, camera, shadowed);
  const Pixel inLight = AtWorld(frame, camera, lit);
  EXPECT_LT(inShadow.brightness(), inLight.brightness() / 3) << inShadow << " vs " << inLight;
  // The box's far side from the light does not shadow the plane in front of it.
  EXPECT_EQ(AtWorld(frame, camera, {0, 0, -1.5f}), inLight);

  sun->SetShadows(platform::LightShadows::None);
  frame = Draw();
  EXPECT_EQ(renderer_->lastFrameStats().shadowMaps, 0);
  EXPECT_EQ(AtWorld(frame, camera, shadowed), inLight);

  // A box that casts no shadow, or a plane that receives none, leaves it lit.
  sun->SetShadows(platform::LightShadows::Hard);
  auto* boxRenderer = platform::GameObject::Find("Box")->GetComponent<platform::MeshRenderer>();
  boxRenderer->shadowCastingMode = platform::ShadowCastingMode::Off;
  EXPECT_EQ(AtWorld(Draw(), camera, shadowed), inLight);
  boxRenderer->shadowCastingMode = platform::ShadowCastingMode::On;
  EXPECT_LT(AtWorld(Draw(), camera, shadowed).brightness(), inLight.brightness() / 3);
  platform::GameObject::Find("Ground")->GetComponent<platform::MeshRenderer>()->receiveShadows = false;
  EXPECT_EQ(AtWorld(Draw(), camera, shadowed), inLight);
}

TEST_P(GpuEffectsTest, ASpotLightLightsARoundPatchWithinItsRange) {
  platform::RenderSettings::SetAmbientLight(Color(0, 0, 0));
  platform::Mesh* plane = Keep(platform::ProceduralMesh::Plane({40, 40}, 4));
  Material white;
  Place("Ground", plane, &white, Vector3::zero());
  auto* spot = GameObject::Create("Spot")->AddComponent<platform::Light>();
  spot->SetType(platform::LightType::Spot);
  spot->SetRange(10);
  spot->SetSpotAngle(60);
  spot->transform().SetPosition({0, 3, 0});
  spot->transform().SetRotation(Quaternion::Euler(90, 0, 0));  // straight down
  const platform::Camera& camera = *LookFrom({6, 25, 0}, Vector3::down());
  auto frame = Draw();
  const Pixel centre = AtWorld(frame, camera, Vector3::zero());
  EXPECT_GT(centre.brightness(), 3 * 200) << centre;
  EXPECT_EQ(AtWorld(frame, camera, {12, 0, 0}), (Pixel{0, 0, 0}));
  // Round: the same light at the same distance in every direction, none
  // outside the cone (tan 30 degrees * 3 m = 1.73 m).
  const int ring = AtWorld(frame, camera, {1, 0, 0}).brightness();
  EXPECT_GT(ring, 0);
  for (Vector3 p : {Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, -1), Vector3(0.7071f, 0, 0.7071f)})
    EXPECT_NEAR(AtWorld(frame, camera, p).brightness(), ring, ring / 20) << p.x << ", " << p.z;
  EXPECT_EQ(AtWorld(frame, camera, {2.5f, 0, 0}), (Pixel{0, 0, 0}));

  // A point light of range 2 lights within 2 m of it only; disabled, nothing.
  spot->SetEnabled(false);
  auto* bulb = GameObject::Create("Bulb")->AddComponent<platform::Light>();
  bulb->SetType(platform::LightType::Point);
  bulb->SetRange(2);
  bulb->transform().SetPosition({8, 0.5f, 0});
  frame = Draw();
  EXPECT_GT(AtWorld(frame, camera, {8, 0, 0}).brightness(), 300);
  EXPECT_EQ(AtWorld(frame, camera, {10.5f, 0, 0}), (Pixel{0, 0, 0}));
  EXPECT_EQ(AtWorld(frame, camera, Vector3::zero()), (Pixel{0, 0, 0}));
}

TEST_P(GpuEffectsTest, ASpotLightCastsShadows) {
  platform::RenderSettings::SetAmbientLight(Color(0, 0, 0));
  platform::Mesh* plane = Keep(platform::ProceduralMesh::Plane({40, 40}, 4));
  platform::Mesh* box = Keep(platform::ProceduralMesh::Box({0.5f, 0.5f, 0.5f}));
  Material white;
  Place("Ground", plane, &white, Vector3::zero());
  Place("Blocker", box, &white, {0, 1.5f, 0});
  auto* spot = GameObject::Create("Spot")->AddComponent<platform::Light>();
  spot->SetType(platform::LightType::Spot);
  spot->SetRange(10);
  spot->SetSpotAngle(90);
  spot->SetShadows(platform::LightShadows::Hard);
  spot->transform().SetPosition({0, 3, 0});
  spot->transform().SetRotation(Quaternion::Euler(90, 0, 0));
  const platform::Camera& camera = *LookFrom({0, 25, 0.01f}, Vector3::down());
  auto frame = Draw();
  EXPECT_EQ(renderer_->lastFrameStats().shadowMaps, 1);
  // The blocker (shown from above) hides the plane's centre, but its shadow
  // is twice its size on the plane: 0.5 m to the side lies in it.
  EXPECT_LT(AtWorld(frame, camera, {0.4f, 0, 0}).brightness(), 30);
  EXPECT_GT(AtWorld(frame, camera, {1.5f, 0, 0}).brightness(), 300);
}

// Draws one line of text over the view every frame.
class TextDrawer : public platform::Behaviour {
  PLATFORM_TYPE(TextDrawer, platform::Behaviour, "Tests.TextDrawer", 0)
 public:
  const platform::Font* font = nullptr;
  platform::Vector2 baseline{20, 50};
  bool clip = false;
  platform::Rect clipRect;
  void LateUpdate() override {
    auto& list = platform::ScreenDrawList::current();
    if (clip)
      list.SetClip(clipRect);
    else
      list.ClearClip();
    list.DrawText(*font, "VEXA 123", baseline, 32, Color(1, 1, 1));
  }
};

TEST_P(GpuEffectsTest, TextCoversItsRectangleAndIsClipped) {
  auto font = platform::Font::LoadDefault(32);
  ASSERT_NE(font, nullptr);
  MakeCamera(Color(0, 0, 0));
  auto* drawer = GameObject::Create("Text")->AddComponent<TextDrawer>();
  drawer->font = font.get();
  const float width = font->MeasureWidth("VEXA 123", 32);
  // The line's box in image rows (top down) and columns.
  const int left = 20, right = static_cast<int>(std::ceil(20 + width));
  const int top = kHeight - static_cast<int>(std::ceil(50 + font->ascent()));
  const int bottom = kHeight - static_cast<int>(std::floor(50 - font->descent()));
  auto count = [&](const std::vector<std::uint8_t>& frame, int x0, int x1, bool inside) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool in = x >= x0 && x < x1 && y >= top && y < bottom;
        if (in == inside && At(frame, kWidth, x, y).brightness() > 60) ++n;
      }
    return n;
  };
  auto frame = Draw();
  EXPECT_GT(count(frame, left, right, true), 150);
  EXPECT_EQ(count(frame, left, right, false), 0);
  // Cut at the middle of the line: nothing on the right half.
  drawer->clip = true;
  const float middle = 20 + width / 2;
  drawer->clipRect = platform::Rect(0, 0, middle, kHeight);
  frame = Draw();
  EXPECT_GT(count(frame, left, static_cast<int>(middle), true), 50);
  EXPECT_EQ(count(frame, left, static_cast<int>(std::ceil(middle)), false), 0);
  // Not drawn in a frame, it is gone from the next.
  drawer->SetEnabled(false);
  frame = Draw();
  EXPECT_EQ(count(frame, 0, kWidth, true), 0);
}

TEST_P(GpuEffectsTest, ASkinnedStripBendsAndTheBakeMatchesTheGpuPose) {
  platform::RenderSettings::SetAmbientLight(Color(1, 1, 1));
  // A strip 0.4 m wide from y = 0 to y = 2 in the x-y plane, facing -z:
  // rows at y = 0, 1, 2; the lower bone moves the lower row, the upper the
  // upper row, the middle row half and half.
  auto mesh = std::make_unique<platform::Mesh>("Strip");
  mesh->SetVertices({{-0.2f, 0, 0}, {0.2f, 0, 0}, {-0.2f, 1, 0}, {0.2f, 1, 0}, {-0.2f, 2, 0}, {0.2f, 2, 0}});
  mesh->SetTriangles({0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3});
  mesh->RecalculateNormals();
  std::vector<platform::BoneWeight> weights(6);
  for (int i = 0; i < 6; ++i) {
    auto& w = weights[static_cast<std::size_t>(i)];
    w.boneIndex0 = 0;
    w.boneIndex1 = 1;
    const int row = i / 2;
    w.weight0 = row == 0 ? 1.0f : row == 1 ? 0.5f : 0.0f;
    w.weight1 = 1.0f - w.weight0;
  }
  mesh->SetBoneWeights(weights);
  GameObject* root = GameObject::Create("Skin");
  root->transform().SetPosition({0, -1, 5});
  GameObject* lower = GameObject::Create("Lower");
  lower->transform().SetParent(&root->transform(), false);
  GameObject* upper = GameObject::Create("Upper");
  upper->transform().SetParent(&lower->transform(), false);
  upper->transform().SetLocalPosition({0, 1, 0});
  mesh->SetBindposes({lower->transform().worldToLocalMatrix() * root->transform().localToWorldMatrix(),
                      upper->transform().worldToLocalMatrix() * root->transform().localToWorldMatrix()});
  mesh->RecalculateBounds();
  auto* skin = root->AddComponent<platform::SkinnedMeshRenderer>();
  skin->SetSharedMesh(mesh.get());
  skin->bones = {&lower->transform(), &upper->transform()};
  skin->localBounds = platform::Bounds({0, 1, 0}, {6, 6, 6});
  Material white(platform::Shader::Find("Unlit"));
  skin->SetSharedMaterial(&white);
  const platform::Camera& camera = *LookFrom(Vector3::zero(), Vector3::forward());

  auto frame = Draw();
  EXPECT_EQ(AtWorld(frame, camera, {0, 0.8f, 5}), (Pixel{255, 255, 255}));  // the straight tip
  // The upper bone turns 90 degrees about z: the upper row swings to the left.
  upper->transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
  frame = Draw();
  EXPECT_EQ(AtWorld(frame, camera, {0, 0.8f, 5}), (Pixel{0, 0, 0}));
  EXPECT_EQ(AtWorld(frame, camera, {-0.8f, 0, 5}), (Pixel{255, 255, 255}));

  platform::Mesh baked("Baked");
  skin->BakeMesh(baked);
  ASSERT_EQ(baked.vertexCount(), 6);
  // The top corners: the bone at (0, 1) turned the row (±0.2, 2) to (-1, 1 ± 0.2).
  EXPECT_NEAR(baked.vertices()[4].x, -1.0f, 1e-5f);
  EXPECT_NEAR(baked.vertices()[4].y, 0.8f, 1e-5f);
  EXPECT_NEAR(baked.vertices()[5].y, 1.2f, 1e-5f);
  std::vector<Vector3> posed;
  ASSERT_TRUE(renderer_->ReadPosedVertices(*skin, posed));
  ASSERT_EQ(posed.size(), 6u);
  for (std::size_t i = 0; i < posed.size(); ++i) {
    EXPECT_NEAR(posed[i].x, baked.vertices()[i].x, 1e-4f) << i;
    EXPECT_NEAR(posed[i].y, baked.vertices()[i].y, 1e-4f) << i;
    EXPECT_NEAR(posed[i].z, baked.vertices()[i].z, 1e-4f) << i;
  }
}

constexpr const char* kOffsetKernel = R"(#version 430
layout(local_size_x = 64) in;
layout(std430) buffer Vertices { float words[]; };
uniform int uStride;          // floats per vertex
uniform int uPositionOffset;  // floats
uniform int uCount;
uniform vec4 uOffset;
void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= uint(uCount)) return;
  uint at = i * uint(uStride) + uint(uPositionOffset);
  words[at] += uOffset.x;
  words[at + 1u] += uOffset.y;
  words[at + 2u] += uOffset.z;
}
)";

TEST_P(GpuEffectsTest, AComputeKernelMovesEveryVertexThroughTheRawVertexBuffer) {
  MakeCamera(Color(0, 0, 0));
  rt().Frame();  // the renderer's context is the compute device
  if (!platform::SystemInfo::supportsComputeShaders()) GTEST_SKIP() << "no compute shaders in this context";
  auto mesh = std::make_unique<platform::Mesh>("Cloud");
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  for (int i = 0; i < 129; ++i) vertices.emplace_back(0.1f * static_cast<float>(i), std::sin(0.3f * static_cast<float>(i)), 2.0f);
  for (int i = 0; i + 2 < 129; i += 3) triangles.insert(triangles.end(), {i, i + 1, i + 2});
  mesh->SetVertices(vertices);
  mesh->SetTriangles(triangles);
  mesh->RecalculateNormals();
  mesh->SetColors(std::vector<Color>(129, Color(1, 1, 1, 1)));

  platform::GraphicsBuffer buffer = mesh->GetVertexBuffer(0);
  ASSERT_TRUE(buffer.IsValid());
  const int stride = mesh->GetVertexBufferStride(0);
  EXPECT_EQ(buffer.stride(), stride);
  EXPECT_EQ(stride, 12 + 12 + 16);
  EXPECT_EQ(mesh->GetVertexAttributeOffset(platform::VertexAttribute::Position), 0);
  EXPECT_EQ(mesh->GetVertexAttributeOffset(platform::VertexAttribute::Color), 24);

  platform::ComputeShader shader("Offset", {{"Offset", kOffsetKernel}});
  const int kernel = shader.FindKernel("Offset");
  ASSERT_EQ(kernel, 0);
  unsigned gx = 0, gy = 0, gz = 0;
  ASSERT_TRUE(shader.GetKernelThreadGroupSizes(kernel, gx, gy, gz));
  EXPECT_EQ(gx, 64u);
  const Vector3 offset(0.5f, -1.25f, 3.0f);
  platform::CommandBuffer commands;
  commands.SetComputeIntParam(shader, "uStride", stride / 4);
  commands.SetComputeIntParam(shader, "uPositionOffset", 0);
  commands.SetComputeIntParam(shader, "uCount", 129);
  commands.SetComputeVectorParam(shader, "uOffset", {offset.x, offset.y, offset.z, 0});
  commands.SetComputeBufferParam(shader, kernel, "Vertices", buffer);
  commands.DispatchCompute(shader, kernel, (129 + 63) / 64, 1, 1);
  ASSERT_TRUE(platform::Graphics::ExecuteCommandBuffer(commands));

  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(129 * stride));
  ASSERT_TRUE(buffer.GetData(bytes));
  for (int i = 0; i < 129; ++i) {
    float p[3];
    std::memcpy(p, &bytes[static_cast<std::size_t>(i * stride)], sizeof p);
    const Vector3 expected = vertices[static_cast<std::size_t>(i)] + offset;  // the same work on the CPU
    EXPECT_EQ(p[0], expected.x) << i;
    EXPECT_EQ(p[1], expected.y) << i;
    EXPECT_EQ(p[2], expected.z) << i;
    float c[4];
    std::memcpy(c, &bytes[static_cast<std::size_t>(i * stride + 24)], sizeof c);
    EXPECT_EQ(c[3], 1.0f) << i;  // the rest of the record is untouched
  }
  EXPECT_EQ(shader.Dispatch(7, 1, 1, 1), false);
}

TEST_P(GpuEffectsTest, ALoadedSceneDrawsFramesWithoutAllocating) {
  platform::RenderSettings::SetAmbientLight(Color(0.2f, 0.2f, 0.2f));
  LookFrom({0, 5, -10}, Vector3(0, -0.4f, 1).normalized());
  platform::Mesh* box = Keep(platform::ProceduralMesh::Box());
  platform::Mesh* quad = Keep(platform::ProceduralMesh::Plane({1, 1}, 1));
  platform::Texture2D texture(4, 4, true);
  texture.Apply();
  Material lit;
  lit.SetMainTexture(&texture);
  lit.EnableKeyword("_EMISSION");
  Material glass(platform::Shader::Find("Transparent"));
  glass.color = Color(1, 1, 1, 0.5f);
  glass.EnableKeyword("SOFT_EDGES");
  for (int i = 0; i < 20; ++i) {
    GameObject* go = Place("Box", box, &lit, {static_cast<float>(i % 5) * 2 - 4, 0.5f, static_cast<float>(i / 5) * 2});
    platform::MaterialPropertyBlock block;
    block.SetColor("_Color", Color(0.1f * static_cast<float>(i % 10), 0.5f, 0.5f, 1));
    go->GetComponent<platform::MeshRenderer>()->SetPropertyBlock(block);
    Place("Glass", quad, &glass, {static_cast<float>(i % 5) - 2, 1.5f, static_cast<float>(i / 5)}, kFacingCamera);
  }
  auto* sun = GameObject::Create("Sun")->AddComponent<platform::Light>();
  sun->SetType(platform::LightType::Directional);
  sun->SetShadows(platform::LightShadows::Soft);
  sun->transform().SetRotation(Quaternion::Euler(50, 30, 0));
  for (int i = 0; i < 8; ++i) {
    auto* l = GameObject::Create("Lamp")->AddComponent<platform::Light>();
    l->SetType(i % 2 == 0 ? platform::LightType::Point : platform::LightType::Spot);
    l->SetShadows(i == 1 ? platform::LightShadows::Hard : platform::LightShadows::None);
    l->transform().SetPosition({static_cast<float>(i) - 4, 3, 2});
    l->transform().SetRotation(Quaternion::Euler(90, 0, 0));
  }
  auto font = platform::Font::LoadDefault(16);
  ASSERT_NE(font, nullptr);
  auto* drawer = GameObject::Create("Text")->AddComponent<TextDrawer>();
  drawer->font = font.get();
  for (int i = 0; i < 3; ++i) rt().Frame();  // everything on the GPU, every program built
  platform::AllocationScope scope;
  for (int i = 0; i < 3; ++i) rt().Frame();
  EXPECT_EQ(scope.count(), 0u) << scope.bytes() << " bytes";
  EXPECT_EQ(renderer_->lastFrameStats().renderers, 40);
  EXPECT_EQ(renderer_->lastFrameStats().shadowMaps, 2);
}

// A camera-facing particle 2 m wide at (0, 0, 5), seen from the origin.
platform::ParticleSystemRenderer* FacingParticle(Material* material, Color color = Color::white()) {
  auto* particles = GameObject::Create("Particles")->AddComponent<platform::ParticleSystemRenderer>();
  particles->SetSharedMaterial(material);
  particles->billboards.push_back({{0, 0, 5}, 2.0f, 2.0f, 0.0f, color, {}});
  particles->FitBoundsToGeometry();
  return particles;
}

// Each sprite drawn white, adding its alpha over black: bright at its core,
// falling off without a rise toward the sprite's edge, and nothing at all
// along the edge and in the corners, so no square shows.
TEST_P(GpuEffectsTest, ParticleSpritesFallOffToNothingBeforeTheirEdges) {
  const platform::Camera& camera = *LookFrom(Vector3::zero(), Vector3::forward());
  const struct {
    platform::ParticleSprite sprite;
    Vector3 core;                  // its brightest place on the 2 m sprite
    std::vector<Vector3> outward;  // directions from the core to the rim
  } rows[] = {
      {platform::ParticleSprite::SoftPuff, {0, 0, 5}, {{1, 0, 0}, {0, 1, 0}, {-0.7f, -0.7f, 0}}},
      {platform::ParticleSprite::Streak, {0, 0, 5}, {{1, 0, 0}, {0, -1, 0}}},
      {platform::ParticleSprite::FlameSheet, {0, -0.36f, 5}, {{1, 0, 0}, {0, 1, 0}, {0, -1, 0}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.sprite));
    std::unique_ptr<platform::Texture2D> texture = platform::MakeParticleSprite(row.sprite);
    Material add(platform::Shader::Find("Additive"));
    add.SetMainTexture(texture.get());
    platform::ParticleSystemRenderer* particle = FacingParticle(&add);
    const auto frame = Draw();
    EXPECT_GT(AtWorld(frame, camera, row.core).r, 230);
    for (const Vector3& direction : row.outward) {
      int last = 255;
      for (float d = 0.0f; d <= 1.5f; d += 0.05f) {
        const Vector3 at = row.core + direction * d;
        if (std::abs(at.x) > 0.98f || std::abs(at.y) > 0.98f) break;
        const int r = AtWorld(frame, camera, at).r;
        EXPECT_LE(r, last + 3) << "rises at " << d << " m out";
        last = std::min(last, r);
      }
    }
    for (const Vector3 edge : {Vector3(0.97f, 0.97f, 5), Vector3(-0.97f, 0.97f, 5), Vector3(0.97f, -0.97f, 5),
                               Vector3(-0.97f, -0.97f, 5), Vector3(0, 0.97f, 5), Vector3(0.97f, 0, 5),
                               Vector3(0, -0.97f, 5), Vector3(-0.97f, 0, 5)})
      EXPECT_LE(AtWorld(frame, camera, edge).brightness(), 3) << edge.x << ", " << edge.y;
    platform::DestroyImmediate(&particle->gameObject());
  }
}

// Smoke takes the light of the scene (it lightens with a lamp, even one
// behind it, and stays dark at night) where a spark adds its own whatever
// the light.
TEST_P(GpuEffectsTest, LitSmokeTakesTheScenesLightWhereSparksAddTheirOwn) {
  const platform::Camera& camera = *LookFrom(Vector3::zero(), Vector3::forward());
  Material smoke(platform::Shader::Find("Particles/Lit"));
  Material spark(platform::Shader::Find("Additive"));
  auto* sun = GameObject::Create("Sun")->AddComponent<platform::Light>();
  sun->SetType(platform::LightType::Directional);
  const struct {
    const char* scene;
    float ambient;
    float sun;           // intensity
    Vector3 shining;     // the sun's direction
    int smokeLow, smokeHigh;  // the smoke's red byte
  } rows[] = {
      {"night", 0.02f, 0.0f, {0, 0, 1}, 3, 8},
      {"overcast", 0.3f, 0.0f, {0, 0, 1}, 74, 80},
      {"sun behind the viewer", 0.3f, 0.7f, {0, 0, 1}, 245, 255},
      {"sun behind the smoke", 0.3f, 0.7f, {0, 0, -1}, 160, 172},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.scene);
    platform::RenderSettings::SetAmbientLight(Color(row.ambient, row.ambient, row.ambient));
    sun->SetIntensity(row.sun);
    sun->transform().SetRotation(Quaternion::LookRotation(row.shining, Vector3::up()));
    platform::ParticleSystemRenderer* puff = FacingParticle(&smoke);
    const int lit = AtWorld(Draw(), camera, {0, 0, 5}).r;
    EXPECT_GE(lit, row.smokeLow);
    EXPECT_LE(lit, row.smokeHigh);
    puff->SetSharedMaterial(&spark);
    EXPECT_EQ(AtWorld(Draw(), camera, {0, 0, 5}), (Pixel{255, 255, 255}));
    platform::DestroyImmediate(&puff->gameObject());
  }
}

// The billboards of one renderer blend back to front whatever their order
// in its array: the near red quad covers the far blue one.
TEST_P(GpuEffectsTest, BillboardsOfOneRendererBlendBackToFront) {
  const platform::Camera& camera = *LookFrom(Vector3::zero(), Vector3::forward());
  const platform::Billboard nearRed{{0.3f, 0, 4}, 1.0f, 1.0f, 0.0f, Color(1, 0, 0, 1), {}};
  const platform::Billboard farBlue{{-0.3f, 0, 6}, 1.5f, 1.5f, 0.0f, Color(0, 0, 1, 1), {}};
  for (const bool nearFirst : {true, false}) {
    SCOPED_TRACE(nearFirst ? "near first" : "far first");
    auto* particles = GameObject::Create("Particles")->AddComponent<platform::ParticleSystemRenderer>();
    particles->billboards = nearFirst ? std::vector{nearRed, farBlue} : std::vector{farBlue, nearRed};
    particles->FitBoundsToGeometry();
    const auto frame = Draw();
    EXPECT_EQ(AtWorld(frame, camera, {0.1f, 0, 4}), (Pixel{255, 0, 0}));
    EXPECT_EQ(AtWorld(frame, camera, {-0.6f, 0, 6}), (Pixel{0, 0, 255}));
    platform::DestroyImmediate(&particles->gameObject());
  }
}

// A stretched billboard runs along its axis, not up the view: one 2 m long
// along x and 0.2 m wide covers (0.8, 0) and leaves (0, 0.5) dark. Mesh-mode
// particles draw their mesh at each pose: two 0.5 m boxes, none between.
TEST_P(GpuEffectsTest, StretchedBillboardsRunAlongTheirAxisAndMeshParticlesDrawAtTheirPoses) {
  const platform::Camera& camera = *LookFrom(Vector3::zero(), Vector3::forward());
  Material white(platform::Shader::Find("Unlit"));
  white.color = Color(1, 1, 1, 1);
  auto* streak = GameObject::Create("Streak")->AddComponent<platform::ParticleSystemRenderer>();
  streak->SetSharedMaterial(&white);
  streak->billboards.push_back({{0, 0, 5}, 0.2f, 2.0f, 0.0f, Color::white(), {1, 0, 0}});
  streak->FitBoundsToGeometry();
  auto frame = Draw();
  EXPECT_EQ(AtWorld(frame, camera, {0.8f, 0, 5}), (Pixel{255, 255, 255}));
  EXPECT_EQ(AtWorld(frame, camera, {0, 0.5f, 5}), (Pixel{0, 0, 0}));
  platform::DestroyImmediate(&streak->gameObject());

  auto* pieces = GameObject::Create("Pieces")->AddComponent<platform::ParticleSystemRenderer>();
  pieces->SetSharedMaterial(&white);
  pieces->renderMode = platform::ParticleSystemRenderMode::Mesh;
  pieces->SetMesh(Keep(platform::ProceduralMesh::Box()));
  for (const float x : {-1.0f, 1.0f})
    pieces->meshPoses.push_back(platform::Matrix4x4::TRS({x, 0, 5}, Quaternion::Euler(0, 45, 0), Vector3::one() * 0.5f));
  pieces->SetWorldBounds(platform::Bounds({0, 0, 5}, {3, 1, 1}));
  frame = Draw();
  EXPECT_EQ(AtWorld(frame, camera, {-1, 0, 5}), (Pixel{255, 255, 255}));
  EXPECT_EQ(AtWorld(frame, camera, {1, 0, 5}), (Pixel{255, 255, 255}));
  EXPECT_EQ(AtWorld(frame, camera, {0, 0, 5}), (Pixel{0, 0, 0}));
  EXPECT_EQ(renderer_->lastFrameStats().drawCalls, 2);
  platform::DestroyImmediate(&pieces->gameObject());
}

INSTANTIATE_TEST_SUITE_P(Backends, GpuEffectsTest, platform_test::kBothBackends, platform_test::BackendName);

}  // namespace
