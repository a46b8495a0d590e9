// Skinning, blend shapes, LOD groups, sprites, fonts, the screen draw list and
// compute without a GPU context, as data.
#include <gtest/gtest.h>

#include <vector>

#include "vexa/platform/render/compute_shader.h"
#include "vexa/platform/render/font.h"
#include "vexa/platform/render/lod_group.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::Vector3;

class SkinTest : public platform_test::RuntimeTest {
 protected:
  // A unit quad in the x-y plane with one blend shape of two frames that
  // lifts its upper corners by 1 m (frame at 50) and then 3 m (frame at 100).
  std::unique_ptr<platform::Mesh> ShapedQuad() {
    auto mesh = std::make_unique<platform::Mesh>("Quad");
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    mesh->SetTriangles({0, 3, 2, 0, 2, 1});
    const std::vector<Vector3> up1 = {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}};
    const std::vector<Vector3> up3 = {{0, 0, 0}, {0, 0, 0}, {0, 3, 0}, {0, 3, 0}};
    EXPECT_TRUE(mesh->AddBlendShapeFrame("Lift", 50, up1));
    EXPECT_TRUE(mesh->AddBlendShapeFrame("Lift", 100, up3));
    mesh->RecalculateBounds();
    return mesh;
  }
};

TEST_F(SkinTest, BlendShapesAreNamedFramesOfOffsets) {
  auto mesh = ShapedQuad();
  EXPECT_EQ(mesh->blendShapeCount(), 1);
  EXPECT_EQ(mesh->GetBlendShapeName(0), "Lift");
  EXPECT_EQ(mesh->GetBlendShapeIndex("Lift"), 0);
  EXPECT_EQ(mesh->GetBlendShapeIndex("Sink"), -1);
  EXPECT_EQ(mesh->GetBlendShapeFrameCount(0), 2);
  EXPECT_EQ(mesh->GetBlendShapeFrameWeight(0, 1), 100.0f);
  std::vector<Vector3> dv, dn;
  mesh->GetBlendShapeFrameVertices(0, 1, dv, dn);
  EXPECT_EQ(dv[2], Vector3(0, 3, 0));
  EXPECT_EQ(dn.size(), 4u);
  // Refused: offsets of the wrong count, weights that do not rise.
  EXPECT_FALSE(mesh->AddBlendShapeFrame("Lift", 200, {{0, 0, 0}}));
  EXPECT_FALSE(mesh->AddBlendShapeFrame("Lift", 80, std::vector<Vector3>(4)));
  EXPECT_EQ(mesh->GetBlendShapeFrameCount(0), 2);
  // New vertices of another count drop the shapes that no longer fit.
  mesh->SetVertices({{0, 0, 0}});
  EXPECT_EQ(mesh->blendShapeCount(), 0);
}

TEST_F(SkinTest, BakingSumsTheWeightedFramesBetweenTheirWeights) {
  auto mesh = ShapedQuad();
  auto* skin = platform::GameObject::Create("Skin")->AddComponent<platform::SkinnedMeshRenderer>();
  skin->SetSharedMesh(mesh.get());
  struct Case {
    float weight;
    float top;  // y of the upper corners
  };
  for (const Case c : {Case{0, 1}, Case{25, 1.5f}, Case{50, 2}, Case{75, 3}, Case{100, 4}}) {
    skin->SetBlendShapeWeight(0, c.weight);
    EXPECT_EQ(skin->GetBlendShapeWeight(0), c.weight);
    platform::Mesh baked;
    skin->BakeMesh(baked);
    EXPECT_NEAR(baked.vertices()[2].y, c.top, 1e-6f) << c.weight;
    EXPECT_NEAR(baked.vertices()[0].y, 0.0f, 1e-6f) << c.weight;
    EXPECT_EQ(baked.triangles(), mesh->triangles());
  }
  // A shape the mesh does not have takes no weight.
  skin->SetBlendShapeWeight(3, 50);
  EXPECT_EQ(skin->GetBlendShapeWeight(3), 0.0f);
  // With useScale the object's scale is in the bake.
  skin->SetBlendShapeWeight(0, 0);
  skin->transform().SetLocalScale({2, 2, 2});
  platform::Mesh scaled;
  skin->BakeMesh(scaled, true);
  EXPECT_EQ(scaled.vertices()[2], Vector3(2, 2, 0));
  platform::Mesh unscaled;
  skin->BakeMesh(unscaled, false);
  EXPECT_EQ(unscaled.vertices()[2], Vector3(1, 1, 0));
}

TEST_F(SkinTest, BonesMoveTheirVerticesFromTheBindPose) {
  // One bone at (0, 1, 0); its vertex follows it when the bone moves by 2 m in x
  // and turns 90 degrees about z.
  auto mesh = std::make_unique<platform::Mesh>("Single");
  mesh->SetVertices({{0, 2, 0}, {1, 0, 0}, {0, 0, 0}});
  mesh->SetTriangles({0, 1, 2});
  platform::BoneWeight full;
  full.weight0 = 1;
  mesh->SetBoneWeights({full, full, full});
  auto* root = platform::GameObject::Create("Root");
  auto* bone = platform::GameObject::Create("Bone");
  bone->transform().SetPosition({0, 1, 0});
  mesh->SetBindposes({bone->transform().worldToLocalMatrix()});
  auto* skin = root->AddComponent<platform::SkinnedMeshRenderer>();
  skin->SetSharedMesh(mesh.get());
  skin->bones = {&bone->transform()};
  platform::Mesh baked;
  skin->BakeMesh(baked);
  EXPECT_EQ(baked.vertices()[0], Vector3(0, 2, 0));  // at rest: as modelled
  bone->transform().SetPosition({2, 1, 0});
  bone->transform().SetRotation(platform::Quaternion::Euler(0, 0, 90));
  skin->BakeMesh(baked);
  EXPECT_NEAR(baked.vertices()[0].x, 1.0f, 1e-5f);
  EXPECT_NEAR(baked.vertices()[0].y, 1.0f, 1e-5f);
  // Without bones the mesh is drawn as it is.
  skin->bones.clear();
  skin->BakeMesh(baked);
  EXPECT_EQ(baked.vertices()[0], Vector3(0, 2, 0));
}

TEST_F(SkinTest, LodGroupsShowOneLevel) {
  auto* a = platform::GameObject::Create("A")->AddComponent<platform::MeshRenderer>();
  auto* b = platform::GameObject::Create("B")->AddComponent<platform::MeshRenderer>();
  auto* free = platform::GameObject::Create("C")->AddComponent<platform::MeshRenderer>();
  auto* group = platform::GameObject::Create("Group")->AddComponent<platform::LODGroup>();
  group->SetLODs({{0.5f, {platform::Ref<platform::Renderer>(a)}}, {0.1f, {platform::Ref<platform::Renderer>(b)}}});
  EXPECT_EQ(group->currentLOD(), 0);
  EXPECT_FALSE(group->Hides(a));
  EXPECT_TRUE(group->Hides(b));
  EXPECT_FALSE(group->Hides(free));
  group->ForceLOD(1);
  EXPECT_TRUE(group->Hides(a));
  EXPECT_FALSE(group->Hides(b));
  group->ForceLOD(7);
  EXPECT_EQ(group->currentLOD(), 1);
  group->ForceLOD(-1);  // released
  EXPECT_EQ(group->currentLOD(), 0);
}

TEST_F(SkinTest, SpritesCoverTheirRegionAtTheirPixelsPerUnit) {
  platform::Texture2D sheet(200, 100);
  platform::Sprite sprite = platform::Sprite::Create(&sheet, 100);
  sprite.x = 100;
  sprite.width = 100;
  float uv[4];
  sprite.UvRect(uv);
  EXPECT_EQ(uv[0], 0.5f);
  EXPECT_EQ(uv[2], 1.0f);
  EXPECT_EQ(uv[3], 1.0f);
  auto* r = platform::GameObject::Create("Sprite")->AddComponent<platform::SpriteRenderer>();
  r->sprite = sprite;
  r->transform().SetPosition({5, 0, 0});
  EXPECT_EQ(r->kind(), platform::RendererKind::Sprite);
  EXPECT_EQ(r->bounds().min(), Vector3(4.5f, -0.5f, 0));
  EXPECT_EQ(r->bounds().max(), Vector3(5.5f, 0.5f, 0));
}

TEST_F(SkinTest, FontsLayTextOutAndTheDrawListBelongsToItsFrame) {
  auto font = platform::Font::LoadDefault(32);
  ASSERT_NE(font, nullptr);
  EXPECT_GT(font->ascent(), 20.0f);
  EXPECT_GT(font->descent(), 4.0f);
  const float one = font->MeasureWidth("VEXA", 32);
  EXPECT_GT(one, 50.0f);
  EXPECT_FLOAT_EQ(font->MeasureWidth("VEXA", 16), one / 2);
  EXPECT_FLOAT_EQ(font->MeasureWidth("VEXAVEXA", 32), 2 * one);
  // A broken UTF-8 sequence reads as one '?' per bad byte; Latin-1 letters are baked.
  EXPECT_FLOAT_EQ(font->MeasureWidth("\xff", 32), font->MeasureWidth("?", 32));
  std::size_t pos = 0;
  EXPECT_EQ(platform::Font::NextCodePoint("\xc3\xa9", pos), 0xe9);
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(font->atlas().width(), font->atlas().height());
  // Greek letters, the em dash, the arrows and the minus sign are baked glyphs
  // of their own; a code point outside every range draws as '?'.
  const float question = font->MeasureWidth("?", 32);
  for (const char* baked : {"\xce\xb2", "\xce\x94", "\xe2\x80\x94", "\xe2\x86\x92", "\xe2\x88\x92", "\xc3\xbf"}) {
    SCOPED_TRACE(baked);
    EXPECT_NE(&font->GetGlyph([&] { std::size_t at = 0; return platform::Font::NextCodePoint(baked, at); }()),
              &font->GetGlyph('?'));
    EXPECT_GT(font->MeasureWidth(baked, 32), 0.0f);
  }
  EXPECT_NE(font->MeasureWidth("\xe2\x80\x94", 32), question);  // an em dash is wider than '?'
  EXPECT_EQ(&font->GetGlyph(0x4e2d), &font->GetGlyph('?'));
  EXPECT_EQ(&font->GetGlyph(0x2028), &font->GetGlyph('?'));

  auto& list = platform::ScreenDrawList::current();
  const float advance = list.DrawText(*font, "VEXA 123", {10, 10}, 32, platform::Color(1, 1, 1));
  EXPECT_FLOAT_EQ(advance, font->MeasureWidth("VEXA 123", 32));
  list.SetClip(platform::Rect(0, 0, 50, 50));
  list.DrawQuad(nullptr, platform::Rect(0, 0, 10, 10), platform::Rect(0, 0, 1, 1), platform::Color(1, 0, 0));
  ASSERT_EQ(list.commands().size(), 2u);
  EXPECT_EQ(list.commands()[0].vertexCount, 7 * 6);  // no quad for the space
  EXPECT_TRUE(list.commands()[1].clipped);
  rt().Frame();
  list.DrawQuad(nullptr, platform::Rect(0, 0, 10, 10), platform::Rect(0, 0, 1, 1), platform::Color(1, 0, 0));
  EXPECT_EQ(list.commands().size(), 1u);  // a new frame starts the list empty
  EXPECT_FALSE(list.commands()[0].clipped);

  EXPECT_EQ(platform::Font::Load("/no/such/font.ttf"), nullptr);
}

TEST_F(SkinTest, ComputeWithoutAContextDoesNothingAndSaysSo) {
  EXPECT_FALSE(platform::SystemInfo::supportsComputeShaders());
  platform::ComputeShader shader("Nothing", {{"Main", "#version 430\nlayout(local_size_x = 1) in;\nvoid main() {}\n"}});
  EXPECT_TRUE(shader.HasKernel("Main"));
  EXPECT_EQ(shader.FindKernel("Other"), -1);
  EXPECT_FALSE(shader.Dispatch(0, 1, 1, 1));
  platform::Mesh mesh;
  mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  mesh.SetTriangles({0, 1, 2});
  EXPECT_FALSE(mesh.GetVertexBuffer(0).IsValid());
  EXPECT_EQ(mesh.GetVertexBufferStride(0), 12);
  EXPECT_EQ(mesh.GetVertexAttributeOffset(platform::VertexAttribute::Normal), -1);
  platform::GraphicsBuffer buffer(platform::GraphicsBuffer::Target::Structured, 4, 16);
  EXPECT_FALSE(buffer.IsValid());
  std::vector<std::uint8_t> bytes(16);
  EXPECT_FALSE(buffer.GetData(bytes));
  EXPECT_EQ(platform::ComputeShader::Find("Nothing"), nullptr);
}

}  // namespace

namespace {

class BlendShapeBakeTest : public platform_test::RuntimeTest {};

TEST_F(BlendShapeBakeTest, ASingleFrameShapeScalesLinearlyBeyondItsWeightAndScaleIsOptional) {
  platform::Mesh mesh("Bar");
  mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  mesh.SetTriangles({0, 2, 1});
  ASSERT_TRUE(mesh.AddBlendShapeFrame("Push", 100.0f, {{0, 0, 0}, {0, 0, 2}, {0, 0, 0}}));
  platform::GameObject* object = platform::GameObject::Create("Skin");
  object->transform().SetLocalScale({2, 3, 4});
  auto* renderer = object->AddComponent<platform::SkinnedMeshRenderer>();
  renderer->SetSharedMesh(&mesh);
  renderer->SetBlendShapeWeight(0, 150.0f);
  EXPECT_EQ(renderer->GetBlendShapeWeight(0), 150.0f);  // percent, not clamped
  platform::Mesh baked;
  renderer->BakeMesh(baked, false);
  EXPECT_EQ(baked.vertices()[1], Vector3(1, 0, 3));  // 1.5 x the frame's offset
  renderer->BakeMesh(baked, true);
  EXPECT_EQ(baked.vertices()[1], Vector3(2, 0, 12));
  EXPECT_EQ(baked.vertices()[2], Vector3(2, 3, 0));
  // Frames carry tangent offsets too, read back by shape and frame.
  ASSERT_TRUE(mesh.AddBlendShapeFrame("Twist", 100.0f, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {},
                                      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  std::vector<Vector3> dv, dn, dt;
  mesh.GetBlendShapeFrameVertices(mesh.GetBlendShapeIndex("Twist"), 0, dv, dn, dt);
  EXPECT_EQ(dt[1], Vector3(0, 1, 0));
  EXPECT_EQ(dn[1], Vector3::zero());
}

}  // namespace
