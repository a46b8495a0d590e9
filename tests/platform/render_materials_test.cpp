// Shaders, materials, property blocks and textures as data (no GPU).
#include <stb_image_write.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/decal_projector.h"
#include "vexa/platform/render/image_file.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/material_property_block.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/quality_settings.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::Color;
using platform::Material;
using platform::Shader;

TEST(ShaderTest, ShadersAreFoundByNameWithTheirWayOfDrawing) {
  struct Case {
    const char* name;
    bool lit;
    platform::ShaderBlend blend;
    bool depthWrite;
    int queue;
  };
  const Case cases[] = {
      {"Standard", true, platform::ShaderBlend::Opaque, true, 2000},
      {"Unlit", false, platform::ShaderBlend::Opaque, true, 2000},
      {"Transparent", true, platform::ShaderBlend::AlphaBlend, false, 3000},
      {"Additive", false, platform::ShaderBlend::Additive, false, 3000},
      {"Sprite", false, platform::ShaderBlend::AlphaBlend, false, 3000},
      {"Unlit Vertex Color", false, platform::ShaderBlend::AlphaBlend, false, 3000},
  };
  for (const Case& c : cases) {
    const Shader* s = Shader::Find(c.name);
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(s->name(), c.name);
    EXPECT_EQ(s->info().lit, c.lit) << c.name;
    EXPECT_EQ(s->info().blend, c.blend) << c.name;
    EXPECT_EQ(s->info().depthWrite, c.depthWrite) << c.name;
    EXPECT_EQ(s->renderQueue(), c.queue) << c.name;
    // Transparency is tied to the queue rather than to the blend: the expected value comes from
    // comparing the row's queue with the threshold, so 2000 and 3000 must fall on different sides
    // of it.
    EXPECT_EQ(s->isTransparent(), c.queue >= platform::RenderQueue::kTransparentQueueStart) << c.name;
    // A shader's index is its position in all(), and Find returns the very object stored there,
    // not a copy.
    EXPECT_EQ(&Shader::all()[static_cast<std::size_t>(s->index())], s);
  }
  // The lookup is case-sensitive, and neither a near miss nor an empty name falls back to a
  // default shader.
  EXPECT_EQ(Shader::Find("standard"), nullptr);
  EXPECT_EQ(Shader::Find(""), nullptr);
}

TEST(ShaderTest, PropertyIdsAreStablePerName) {
  const int color = Shader::PropertyToID("_Color");
  // Ids start above 0, which leaves 0 free to mean no property; PropertyName(0) below is empty for
  // that reason.
  EXPECT_GT(color, 0);
  EXPECT_EQ(Shader::PropertyToID("_Color"), color);
  const int fresh = Shader::PropertyToID("_SomethingNeverSeenBefore_WithALongName");
  EXPECT_NE(fresh, color);
  EXPECT_EQ(Shader::PropertyName(fresh), "_SomethingNeverSeenBefore_WithALongName");
  EXPECT_EQ(Shader::PropertyName(0), "");
  // An id that was never handed out reads as an empty name, however large it is, so callers need
  // no range check of their own.
  EXPECT_EQ(Shader::PropertyName(1 << 30), "");
}

// Global keywords belong to the runtime, so these tests need the fixture's runtime_, which the
// test below also replaces.
class KeywordTest : public platform_test::RuntimeTest {};

TEST_F(KeywordTest, MaterialAndGlobalKeywordsSwitchTheShadersOwnKeywords) {
  const Shader& transparent = *Shader::Find("Transparent");  // keywords "_EMISSION", "SOFT_EDGES"
  Material m(&transparent);
  // The mask has one bit for each keyword the shader declares, in declaration order: "_EMISSION"
  // is bit 0 and "SOFT_EDGES" is bit 1.
  EXPECT_EQ(transparent.KeywordMask(m.keywords), 0u);
  m.EnableKeyword("SOFT_EDGES");
  m.EnableKeyword("SOFT_EDGES");
  m.EnableKeyword("NOT_A_KEYWORD_OF_IT");
  // Enabling a keyword twice stores it once, while a keyword the shader does not declare is still
  // stored. That makes two entries, of which only "SOFT_EDGES" shows in the mask, as 0b10.
  EXPECT_EQ(m.keywords.size(), 2u);
  EXPECT_TRUE(m.IsKeywordEnabled("SOFT_EDGES"));
  EXPECT_EQ(transparent.KeywordMask(m.keywords), 0b10u);
  Shader::EnableKeyword("_EMISSION");
  EXPECT_TRUE(Shader::IsKeywordEnabled("_EMISSION"));
  // The mask joins both sources: bit 0 comes from the global keyword and bit 1 from the material,
  // giving 0b11.
  EXPECT_EQ(transparent.KeywordMask(m.keywords), 0b11u);
  m.DisableKeyword("SOFT_EDGES");
  Shader::DisableKeyword("_EMISSION");
  EXPECT_EQ(transparent.KeywordMask(m.keywords), 0u);
  // Global keywords do not outlive their runtime.
  Shader::EnableKeyword("_EMISSION");
  // The old runtime has to be gone before the new one is built. Assigning make_unique directly
  // would construct the second while the first was still alive.
  runtime_.reset();
  runtime_ = std::make_unique<platform::Runtime>();
  EXPECT_FALSE(Shader::IsKeywordEnabled("_EMISSION"));
}

TEST(MaterialTest, PropertiesReadTheirValueTheShadersDefaultOrNothing) {
  Material m;  // "Standard"
  EXPECT_TRUE(m.HasProperty("_Color"));
  EXPECT_TRUE(m.HasProperty("_EmissionColor"));  // declared by the shader
  EXPECT_TRUE(m.HasProperty(Shader::PropertyToID("_MainTex")));
  EXPECT_FALSE(m.HasProperty("_SoftFade"));  // only blended shaders have it
  EXPECT_EQ(m.GetColor("_EmissionColor"), Color(0, 0, 0, 1));
  EXPECT_EQ(m.GetVector("_MainTex_ST"), platform::Vector4(1, 1, 0, 0));
  // A property that neither the material nor its shader knows reads as zero, without an error.
  EXPECT_EQ(m.GetFloat("_Unknown"), 0.0f);
  EXPECT_EQ(m.mainTexture(), nullptr);
  // "_Color" is the main colour.
  m.SetColor("_Color", Color(0.5f, 0, 0, 1));
  EXPECT_EQ(m.color, Color(0.5f, 0, 0, 1));
  // "_Color" is written to the color field and must not also land in the colors list, or the
  // material would hold two values for one property.
  EXPECT_TRUE(m.colors.empty());
  // By name or by id: the same property.
  const int emission = Shader::PropertyToID("_EmissionColor");
  m.SetColor(emission, Color(1, 1, 0, 1));
  EXPECT_EQ(m.GetColor("_EmissionColor"), Color(1, 1, 0, 1));
  // Setting a name the shader does not declare adds it to the material, after which HasProperty
  // finds it.
  m.SetVector("_Wind", {1, 2, 3, 4});
  EXPECT_TRUE(m.HasProperty("_Wind"));
  EXPECT_EQ(m.GetVector(Shader::PropertyToID("_Wind")), platform::Vector4(1, 2, 3, 4));
  platform::Texture2D texture(2, 2);
  m.SetMainTexture(&texture);
  EXPECT_EQ(m.GetTexture("_MainTex"), &texture);
  // A copy has its own values and shares the texture.
  Material copy(m);
  copy.SetColor("_EmissionColor", Color(0, 0, 1, 1));
  EXPECT_EQ(m.GetColor("_EmissionColor"), Color(1, 1, 0, 1));
  EXPECT_EQ(copy.mainTexture(), &texture);
  // The queue follows the shader unless set.
  EXPECT_EQ(m.GetRenderQueue(), 2000);
  m.SetShader(Shader::Find("Additive"));
  EXPECT_EQ(m.shader, "Additive");
  EXPECT_EQ(m.GetRenderQueue(), 3000);
  m.renderQueue = 2450;
  // A queue set on the material wins over the shader's: 2450 here, although "Additive" alone would
  // give 3000.
  EXPECT_EQ(m.GetRenderQueue(), 2450);
  m.shader = "No such shader";
  // -1 means the queue is not set. It has to be put back here, or the 2450 from above would hide
  // the fallback of 2000 that a material without a known shader gets.
  m.renderQueue = -1;
  EXPECT_EQ(m.shaderObject(), nullptr);
  EXPECT_EQ(m.GetRenderQueue(), 2000);
}

TEST(MaterialTest, LoadedPropertiesAreFoundByIdAndRoundTrip) {
  Material m;
  ASSERT_TRUE(platform::FromJson(nlohmann::json::parse(R"({"shader": "Transparent", "keywords": ["SOFT_EDGES"],
      "floats": [{"name": "_SoftFade", "value": 2}], "vectors": [{"name": "_Wind", "value": {"x": 1, "y": 0, "z": 0, "w": 0}}]})"),
                                 m));
  // The JSON holds only names, while this lookup goes by id, so loading must leave the entries in
  // a state where ids find them. Reading by name alone would not show that.
  EXPECT_EQ(m.GetFloat(Shader::PropertyToID("_SoftFade")), 2.0f);
  EXPECT_EQ(m.GetVector("_Wind").x, 1.0f);
  EXPECT_TRUE(m.IsKeywordEnabled("SOFT_EDGES"));
  Material back;
  ASSERT_TRUE(platform::FromJson(nlohmann::json::parse(platform::ToJsonText(m)), back));
  EXPECT_EQ(back.GetFloat("_SoftFade"), 2.0f);
  EXPECT_EQ(back.keywords, m.keywords);
}

TEST(MaterialPropertyBlockTest, ValuesOverrideByIdAndKind) {
  platform::MaterialPropertyBlock block;
  EXPECT_TRUE(block.isEmpty());
  block.SetFloat("_SoftFade", 3.0f);
  block.SetColor("_Color", Color(1, 0, 0, 1));
  block.SetColor("_Color", Color(0, 1, 0, 1));
  // The second "_Color" replaced the first, so two entries remain after three calls.
  EXPECT_EQ(block.entries().size(), 2u);
  EXPECT_EQ(block.GetColor(Shader::PropertyToID("_Color")), Color(0, 1, 0, 1));
  EXPECT_EQ(block.GetFloat(Shader::PropertyToID("_SoftFade")), 3.0f);
  // Asked as another kind, a value reads as nothing.
  EXPECT_EQ(block.GetFloat(Shader::PropertyToID("_Color")), 0.0f);
  // Setting a name again as another kind replaces it.
  block.SetFloat("_Color", 1.0f);
  // The slot now holds a float, so reading it as a colour gives all zeros, alpha included. The
  // earlier green must not survive beside the float.
  EXPECT_EQ(block.GetColor(Shader::PropertyToID("_Color")), Color(0, 0, 0, 0));
  block.Clear();
  EXPECT_TRUE(block.isEmpty());
}

class RendererMaterialTest : public platform_test::RuntimeTest {};

TEST_F(RendererMaterialTest, RenderersKeepACopyOfTheirBlockAndMakeTheirOwnMaterials) {
  auto* renderer = platform::GameObject::Create("Thing")->AddComponent<platform::MeshRenderer>();
  platform::MaterialPropertyBlock block;
  block.SetColor("_Color", Color(1, 0, 0, 1));
  renderer->SetPropertyBlock(block);
  // Changing the caller's block after the hand-over must not reach the renderer, which is why the
  // block read back below is still red.
  block.SetColor("_Color", Color(0, 0, 1, 1));
  EXPECT_TRUE(renderer->HasPropertyBlock());
  platform::MaterialPropertyBlock read;
  renderer->GetPropertyBlock(read);
  EXPECT_EQ(read.GetColor(Shader::PropertyToID("_Color")), Color(1, 0, 0, 1));

  // With no shared material in the first slot there is nothing to copy, so the answer is null
  // rather than a default material.
  EXPECT_EQ(renderer->material(), nullptr);
  Material shared;
  Material second;
  renderer->sharedMaterials = {&shared, &second};
  Material* own = renderer->material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, &shared);
  EXPECT_EQ(renderer->material(), own);  // made once
  own->SetColor("_Color", Color(0, 1, 0, 1));
  EXPECT_EQ(shared.color, Color::white());
  // Asking for the whole list copies each remaining slot and keeps copies already made: slot 0 is
  // still own, and slot 1 gets its first copy.
  const std::vector<Material*>& all = renderer->materials();
  EXPECT_EQ(all[0], own);
  EXPECT_NE(all[1], &second);
  EXPECT_EQ(renderer->materials()[1], all[1]);
  // The flags default as a renderer's should.
  EXPECT_EQ(renderer->shadowCastingMode, platform::ShadowCastingMode::On);
  EXPECT_TRUE(renderer->receiveShadows);
}

TEST_F(RendererMaterialTest, OwnCopiesAreDrawnWhileTheSharedMaterialsStayAsTheyAre) {
  auto* renderer = platform::GameObject::Create("Thing")->AddComponent<platform::MeshRenderer>();
  Material body, trim, other;
  renderer->sharedMaterials = {&body, &trim};
  // This check has to come before the first call to materials(), since that call is what makes the
  // copies.
  EXPECT_EQ(renderer->drawnMaterial(0), &body);  // no copy asked for yet
  EXPECT_FALSE(renderer->holdsOwnCopies());
  Material* own = renderer->materials()[0];
  EXPECT_TRUE(renderer->holdsOwnCopies());
  own->SetColor("_Color", Color(0, 0, 1, 1));
  EXPECT_EQ(renderer->sharedMaterials[0], &body);
  EXPECT_EQ(body.color, Color::white());
  EXPECT_EQ(renderer->drawnMaterial(0), own);
  EXPECT_EQ(renderer->drawnMaterial(1), renderer->materials()[1]);
  // A slot past the end of the list draws nothing and gives null instead of reading out of range.
  EXPECT_EQ(renderer->drawnMaterial(2), nullptr);
  // Another shared material in the slot drops the copy until one is asked for again.
  renderer->sharedMaterials[0] = &other;
  // drawnMaterial compares the slot's present shared material with the one the copy was made from,
  // so writing straight into the public list is noticed without a setter.
  EXPECT_EQ(renderer->drawnMaterial(0), &other);
  EXPECT_FALSE(renderer->holdsOwnCopies());
  Material* second = renderer->material();
  EXPECT_NE(second, own);
  EXPECT_EQ(renderer->drawnMaterial(0), second);
  EXPECT_TRUE(renderer->holdsOwnCopies());
  // An empty slot needs no copy; a new slot with a material does.
  renderer->sharedMaterials.push_back(nullptr);
  // holdsOwnCopies asks whether each slot with a material has a copy of that material. Slot 1
  // still has its copy of trim, and the null slot has nothing to copy.
  EXPECT_TRUE(renderer->holdsOwnCopies());
  renderer->sharedMaterials.push_back(&body);
  // The body in the new slot 3 has no copy yet, and one such slot is enough to turn the answer to
  // false.
  EXPECT_FALSE(renderer->holdsOwnCopies());
  // A copy of a renderer starts without copies of its own.
  auto* copy = platform::Instantiate(*renderer);
  // Instantiate carries over the shared list but not the copies, so the new renderer draws &other
  // where the original draws second.
  EXPECT_EQ(copy->drawnMaterial(0), &other);
  EXPECT_FALSE(copy->holdsOwnCopies());

  // A one-slot renderer answers from its first slot's record alone: it must
  // follow the slot's material as the lists do, also back to the copied one.
  auto* glass = platform::GameObject::Create("Glass")->AddComponent<platform::MeshRenderer>();
  glass->sharedMaterials = {&body};
  EXPECT_FALSE(glass->holdsOwnCopies());
  Material* lit = glass->material();
  EXPECT_TRUE(glass->holdsOwnCopies());
  EXPECT_EQ(glass->drawnMaterial(0), lit);
  glass->sharedMaterials[0] = &other;
  EXPECT_FALSE(glass->holdsOwnCopies());
  EXPECT_EQ(glass->drawnMaterial(0), &other);
  glass->sharedMaterials[0] = &body;
  EXPECT_TRUE(glass->holdsOwnCopies());
  // The copy was only set aside while the slot held another material. As material() was not called
  // in between, putting body back brings the same copy into use again.
  EXPECT_EQ(glass->drawnMaterial(0), lit);
  glass->sharedMaterials[0] = nullptr;
  EXPECT_TRUE(glass->holdsOwnCopies());
  // An empty slot draws nothing even though a copy of its former material was made; the slot's
  // present content decides.
  EXPECT_EQ(glass->drawnMaterial(0), nullptr);
  // Cut down from two slots to one, it keeps the first slot's copy.
  renderer->sharedMaterials.resize(1);
  EXPECT_TRUE(renderer->holdsOwnCopies());
  EXPECT_EQ(renderer->drawnMaterial(0), second);
}

TEST(MaterialTest, LitShadersAlsoCallTheirMainColourBaseColor) {
  struct Case {
    const char* shader;
    bool alias;
  };
  const Case cases[] = {{"Standard", true}, {"Transparent", true}, {"Unlit", false}, {"Sprite", false}};
  for (const Case& c : cases) {
    Material m(Shader::Find(c.shader));
    // This has to be asked before SetColor, because setting an undeclared property adds it and
    // HasProperty would then be true for each shader.
    EXPECT_EQ(m.HasProperty("_BaseColor"), c.alias) << c.shader;
    m.SetColor("_BaseColor", Color(0.2f, 0.4f, 0.6f, 1.0f));
    // With the alias the write lands in the main colour. Without it the value is stored under its
    // own name, so GetColor below returns it in both cases.
    EXPECT_EQ(m.color == Color(0.2f, 0.4f, 0.6f, 1.0f), c.alias) << c.shader;
    EXPECT_EQ(m.GetColor("_BaseColor"), Color(0.2f, 0.4f, 0.6f, 1.0f)) << c.shader;
  }
}

TEST(TextureTest, PixelsAreKeptBottomUpUntilMadeUnreadable) {
  platform::Texture2D t(3, 2);
  EXPECT_EQ(t.width(), 3);
  EXPECT_EQ(t.GetPixel(0, 0), Color(0, 0, 0, 0));
  t.SetPixel(2, 1, Color(1, 0, 0, 1));
  // Pixels are stored row after row from the bottom, so (2, 1) in a texture 3 wide is index 1 * 3
  // + 2 = 5.
  EXPECT_EQ(t.GetPixels32()[5], platform::Color32(255, 0, 0, 255));
  // 3 * 2 pixels of four bytes each make 24.
  EXPECT_EQ(t.GetRawTextureData().size(), 24u);
  // Clamping or wrapping (5, 5) would both land on (2, 1), the red pixel, so the clear colour
  // proves that a read outside the texture does neither.
  EXPECT_EQ(t.GetPixel(5, 5), Color(0, 0, 0, 0));
  // Five pixels do not fill 3 x 2 = 6, and a wrong count is refused as a whole.
  const std::vector<platform::Color32> wrong(5);
  EXPECT_FALSE(t.SetPixels32(wrong));
  const std::uint64_t before = t.version();
  t.SetWrapMode(platform::TextureWrapMode::Clamp);
  t.Apply(false, true);
  // Both calls must raise the version, the wrap mode as well as Apply, so it has to grow by at
  // least two.
  EXPECT_GT(t.version(), before + 1);
  EXPECT_FALSE(t.isReadable());
  EXPECT_TRUE(t.GetPixels32().empty());
  EXPECT_EQ(t.pixelData().size(), 6u);  // the renderer still has them
  // Sides are forced into the range from 1 to kMaxSide rather than refused: 0 becomes 1, and
  // 100000 becomes the maximum.
  EXPECT_EQ(platform::Texture2D(0, 100000).width(), 1);
  EXPECT_EQ(platform::Texture2D(0, 100000).height(), platform::Texture2D::kMaxSide);
}

// The runtime from the base class is needed for ResourceStore::Current(), which the tests point at
// the temporary folder.
class TextureFileTest : public platform_test::RuntimeTest {
 protected:
  platform_test::TempFolder folder_;
};

TEST_F(TextureFileTest, PngFilesLoadWithTheirTopRowLast) {
  // A 2 x 2 PNG: red, green on top; blue, white below.
  const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  // The last argument is the row stride in bytes, 2 pixels * 4 = 8. The function returns 0 when it
  // cannot write.
  ASSERT_NE(stbi_write_png((folder_ / "Checker.png").string().c_str(), 2, 2, 4, rgba, 8), 0);
  auto t = platform::Texture2D::LoadPng(folder_ / "Checker.png");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->name(), "Checker");
  // Loading flips the rows: the file's lower row, blue and white, becomes indices 0 and 1, and its
  // upper row, red and green, becomes 2 and 3.
  EXPECT_EQ(t->GetPixels32()[0], platform::Color32(0, 0, 255, 255));     // lower left
  EXPECT_EQ(t->GetPixels32()[3], platform::Color32(0, 255, 0, 255));     // upper right
  // Alpha is kept as stored, 128, and the colour is not multiplied by it.
  EXPECT_EQ(t->GetPixels32()[1], platform::Color32(255, 255, 255, 128));

  // By resource name below the resources root; names leaving it are refused.
  platform::ResourceStore::Current()->SetRoot(folder_.path());
  EXPECT_NE(platform::Texture2D::LoadResource("Checker"), nullptr);
  // One name for each way to fail: climbing out of the root, an absolute path, an empty path
  // segment, and a well-formed name with no file behind it.
  for (const char* bad : {"../Checker", "/etc/passwd", "a//b", "Missing"}) {
    EXPECT_EQ(platform::Texture2D::LoadResource(bad), nullptr) << bad;
  }
  // Not a PNG, a damaged one, one too large: refused with a reason.
  const std::uint8_t notPng[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
  EXPECT_EQ(platform::Texture2D::FromPng(notPng, false, "gif"), nullptr);
  auto bytes = platform::Files::ReadAllBytes(folder_ / "Checker.png").value;
  bytes.resize(bytes.size() / 2);
  EXPECT_FALSE(platform::DecodePng(bytes).ok());
  // The header of a 100000 x 1 image: refused before any pixel is read.
  auto header = platform::Files::ReadAllBytes(folder_ / "Checker.png").value;
  // The width follows the 8-byte signature and the header chunk's length and type, so it sits at
  // bytes 16 to 19, highest byte first: 0x000186a0 = 100000.
  header[16] = 0, header[17] = 1, header[18] = 0x86, header[19] = 0xa0;
  const platform::DecodedImage huge = platform::DecodePng(header);
  EXPECT_FALSE(huge.ok());
}

// A loaded material that names a shader no shader has still loads, with a
// warning naming the material and the shader; a known shader loads quietly.
TEST_F(TextureFileTest, AMaterialNamingAnUnknownShaderLoadsWithAWarning) {
  platform::ResourceStore::Current()->SetRoot(folder_.path());
  const struct {
    const char* name;
    const char* shader;
    bool warned;
  } rows[] = {{"Glass", "Glas", true}, {"Paint", "Standard", false}, {"Nameless", "", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The stream is a temporary that ends with this statement, which flushes and closes the file
    // before Load reads it.
    std::ofstream(folder_ / (std::string(row.name) + ".json"))
        << R"({"type": "platform.Material", "fields": {"shader": ")" << row.shader << R"("}})";
    // The capture has to exist before Load, or the warning would be logged unseen. A new one in
    // each round keeps the counts apart.
    platform_test::LogCapture log;
    const Material* material = platform::Resources::Load<Material>(row.name);
    ASSERT_NE(material, nullptr);
    // The unknown name stays in the material as it was written and is not replaced by a default
    // shader.
    EXPECT_EQ(material->shader, row.shader);
    EXPECT_EQ(log.Count(platform::LogKind::Warning), row.warned ? 1u : 0u);
    if (row.warned) {
      EXPECT_TRUE(log.Contains(std::string("'") + row.name + "': no shader is named '" + row.shader + "'"));
    }
  }
}

TEST(RenderPipelineTest, TheRendererOffersNoDecalsAndADepthTexture) {
  platform::Runtime runtime;
  EXPECT_FALSE(platform::RenderPipeline::supportsDecals());
  EXPECT_FALSE(platform::RenderPipeline::isDeferred());
  EXPECT_TRUE(platform::RenderPipeline::depthTextureAvailable());
  platform::RenderPipeline::SetSupportsDecals(true);
  EXPECT_TRUE(platform::RenderPipeline::supportsDecals());
  // Reset puts the flag back to its starting value, so the change made above does not reach later
  // users of the pipeline.
  platform::RenderPipeline::Reset();
  EXPECT_FALSE(platform::RenderPipeline::supportsDecals());
}

TEST(QualitySettingsTest, LevelsSetShadowsAndLights) {
  platform::Runtime runtime;
  EXPECT_EQ(platform::QualitySettings::names()[platform::QualitySettings::GetQualityLevel()], "High");
  EXPECT_EQ(platform::QualitySettings::pixelLightCount(), 8);
  platform::QualitySettings::SetQualityLevel(0);
  EXPECT_EQ(platform::QualitySettings::shadows(), platform::ShadowQuality::Disable);
  EXPECT_EQ(platform::QualitySettings::pixelLightCount(), 0);
  // A level past the end is clamped to the last one, whose index is the number of names less one.
  platform::QualitySettings::SetQualityLevel(99);
  EXPECT_EQ(platform::QualitySettings::GetQualityLevel(),
            static_cast<int>(platform::QualitySettings::names().size()) - 1);
  // The light count is capped at 8, so 20 is lowered rather than refused; in the same way a
  // negative shadow distance below becomes 0.
  platform::QualitySettings::SetPixelLightCount(20);
  EXPECT_EQ(platform::QualitySettings::pixelLightCount(), 8);
  platform::QualitySettings::SetShadowDistance(-5);
  EXPECT_EQ(platform::QualitySettings::shadowDistance(), 0.0f);
}

}  // namespace
