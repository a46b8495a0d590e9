// Images as maths on rectangles, no drawing: the triangles a radial fill
// covers, the nine pieces of a sliced image, a raw image's texture
// coordinates, and the content version of a graphic that draws its own quads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

class ImagesTest : public platform_test::RuntimeTest {
 protected:
  ImagesTest() {
    Screen::SetSize(1280, 720);
    root = GameObject::Create("Canvas");
    canvas = root->AddComponent<Canvas>();
  }
  // A rectangle of that size centred on the screen.
  GameObject* Node(const char* name, Vector2 size) {
    GameObject* object = GameObject::Create(name, &root->transform());
    object->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, size);
    return object;
  }
  const ScreenDrawList& Drawn() {
    list.Clear();
    canvas->Draw(list);
    return list;
  }
  // The drawn quads' bounds (six vertices each).
  struct Piece {
    float x0, y0, x1, y1, u0, v0, u1, v1;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
  };
  std::vector<Piece> Pieces() {
    const auto& v = Drawn().vertices();
    std::vector<Piece> pieces;
    for (std::size_t q = 0; q + 6 <= v.size(); q += 6) {
      Piece p{v[q].x, v[q].y, v[q].x, v[q].y, v[q].u, v[q].v, v[q].u, v[q].v};
      for (std::size_t i = q; i < q + 6; ++i) {
        p.x0 = std::min(p.x0, v[i].x), p.x1 = std::max(p.x1, v[i].x);
        p.y0 = std::min(p.y0, v[i].y), p.y1 = std::max(p.y1, v[i].y);
        p.u0 = std::min(p.u0, v[i].u), p.u1 = std::max(p.u1, v[i].u);
        p.v0 = std::min(p.v0, v[i].v), p.v1 = std::max(p.v1, v[i].v);
      }
      pieces.push_back(p);
    }
    return pieces;
  }
  GameObject* root;
  Canvas* canvas;
  ScreenDrawList list;
};

// Whether a point lies inside any drawn triangle (on its edge counts).
bool Covered(const std::vector<ScreenDrawList::Vertex>& v, float x, float y) {
  for (std::size_t i = 0; i + 3 <= v.size(); i += 3) {
    auto side = [&](std::size_t a, std::size_t b) {
      return (v[b].x - v[a].x) * (y - v[a].y) - (v[b].y - v[a].y) * (x - v[a].x);
    };
    const float d0 = side(i, i + 1), d1 = side(i + 1, i + 2), d2 = side(i + 2, i);
    const bool degenerate = d0 == 0.0f && d1 == 0.0f && d2 == 0.0f;
    if (!degenerate && ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0))) return true;
  }
  return false;
}

TEST_F(ImagesTest, ARadialFillCoversTheSweptPartOfItsSquare) {
  Image* image = Node("Arc", {100, 100})->AddComponent<Image>();
  image->type = Image::Type::Filled;
  image->fillMethod = Image::FillMethod::Radial360;
  image->fillOrigin = Image::Origin360Bottom;
  // s and t: fractions of the square from its lower left corner.
  const struct {
    const char* name;
    float amount;
    bool clockwise;
    std::function<bool(float s, float t)> inside;
  } cases[] = {
      {"an eighth: centre, bottom midpoint, lower left", 0.125f, true,
       [](float s, float t) { return s < 0.5f && t < s; }},
      {"a quarter clockwise: the lower left quarter", 0.25f, true, [](float s, float t) { return s < 0.5f && t < 0.5f; }},
      {"a half: the left half", 0.5f, true, [](float s, float) { return s < 0.5f; }},
      {"a quarter counter-clockwise: the lower right quarter", 0.25f, false,
       [](float s, float t) { return s > 0.5f && t < 0.5f; }},
      {"three quarters clockwise: all but the lower right", 0.75f, true,
       [](float s, float t) { return !(s > 0.5f && t < 0.5f); }},
      {"nothing", 0.0f, true, [](float, float) { return false; }},
      {"the whole square", 1.0f, true, [](float, float) { return true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    image->fillAmount = c.amount;
    image->fillClockwise = c.clockwise;
    const std::vector<ScreenDrawList::Vertex>& v = Drawn().vertices();
    if (c.amount == 0.0f) {
      EXPECT_TRUE(v.empty());
    }
    // Sample points off every edge and diagonal of the pieces.
    for (int i = 0; i < 16; ++i) {
      for (int j = 0; j < 16; ++j) {
        const float s = (static_cast<float>(i) + 0.3f) / 16.0f, t = (static_cast<float>(j) + 0.6f) / 16.0f;
        EXPECT_EQ(Covered(v, 590.0f + 100.0f * s, 310.0f + 100.0f * t), c.inside(s, t)) << s << ", " << t;
      }
    }
  }
}

TEST_F(ImagesTest, ASlicedImageKeepsItsCornersAtTheBorderAndShrinksThemInASmallRect) {
  Texture2D texture(32, 32);
  Image* image = Node("Card", {100, 40})->AddComponent<Image>();
  image->type = Image::Type::Sliced;
  image->sprite = Sprite::Create(&texture);
  const struct {
    const char* name;
    Vector2 size;
    Vector4 border;
    int pieces;
    Vector2 corner;  // the lower left piece
    Vector2 centre;  // the largest piece
  } cases[] = {
      {"an 8-pixel border", {100, 40}, {8, 8, 8, 8}, 9, {8, 8}, {84, 24}},
      {"two borders wider than the rect", {10, 10}, {8, 8, 8, 8}, 4, {5, 5}, {5, 5}},
      {"no border: one simple quad", {100, 40}, {0, 0, 0, 0}, 1, {100, 40}, {100, 40}},
      {"a left border only: two columns", {100, 40}, {8, 0, 0, 0}, 2, {8, 40}, {92, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    image->GetComponent<RectTransform>()->SetSizeDelta(c.size);
    image->sprite.border = c.border;
    const std::vector<Piece> pieces = Pieces();
    ASSERT_EQ(static_cast<int>(pieces.size()), c.pieces);
    const Piece& first = pieces.front();
    EXPECT_NEAR(first.width(), c.corner.x, 1e-3f);
    EXPECT_NEAR(first.height(), c.corner.y, 1e-3f);
    const Piece& largest = *std::max_element(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
      return a.width() * a.height() < b.width() * b.height();
    });
    EXPECT_NEAR(largest.width(), c.centre.x, 1e-3f);
    EXPECT_NEAR(largest.height(), c.centre.y, 1e-3f);
    // The corner takes the border's texels whatever size it draws at.
    EXPECT_NEAR(first.u1, c.border.x > 0 ? c.border.x / 32.0f : 1.0f, 1e-6f);
  }
  // The pieces tile the rectangle: their areas add up to its own.
  image->GetComponent<RectTransform>()->SetSizeDelta({100, 40});
  image->sprite.border = {8, 6, 4, 2};
  float area = 0.0f;
  for (const Piece& p : Pieces()) area += p.width() * p.height();
  EXPECT_NEAR(area, 100.0f * 40.0f, 1e-2f);
}

TEST_F(ImagesTest, ARawImageDrawsItsUvRectOfTheWholeTextureAndIsClippedByAMask) {
  Texture2D texture(64, 32);
  GameObject* frame = Node("Frame", {50, 100});
  frame->AddComponent<RectMask2D>();
  GameObject* picture = GameObject::Create("Map", &frame->transform());
  picture->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {100, 100});
  auto* raw = picture->AddComponent<RawImage>();
  raw->texture = &texture;
  raw->uvRect = Rect(0.5f, 0.0f, 0.5f, 1.0f);
  std::vector<Piece> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_FLOAT_EQ(pieces[0].u0, 0.5f);
  EXPECT_FLOAT_EQ(pieces[0].u1, 1.0f);
  EXPECT_FLOAT_EQ(pieces[0].v0, 0.0f);
  EXPECT_FLOAT_EQ(pieces[0].v1, 1.0f);
  EXPECT_FLOAT_EQ(pieces[0].width(), 100.0f);
  const ScreenDrawList::Command& command = list.commands().front();
  EXPECT_EQ(command.texture, &texture);
  EXPECT_TRUE(command.clipped);
  EXPECT_FLOAT_EQ(command.clip.width(), 50.0f);
  // The default uv rectangle is the whole texture; no texture draws plain colour.
  raw->uvRect = Rect(0, 0, 1, 1);
  EXPECT_FLOAT_EQ(Pieces()[0].u0, 0.0f);
  raw->texture = nullptr;
  Drawn();
  EXPECT_EQ(list.commands().front().texture, nullptr);
  // It takes pointers over its rectangle like every graphic.
  EXPECT_TRUE(raw->raycastTarget);
}

// A bar chart that draws its own quads from samples it is given.
class Bars : public Graphic {
  PLATFORM_TYPE(Bars, Graphic, "Tests.Bars", 0)

 public:
  std::vector<float> samples;
  void Draw(ScreenDrawList& list, float) const override {
    const Vector3 at = transform().position();
    for (std::size_t i = 0; i < samples.size(); ++i)
      list.DrawQuad(nullptr, Rect(at.x + 10.0f * static_cast<float>(i), at.y, 8.0f, samples[i]), Rect(0, 0, 1, 1),
                    color);
  }
};

TEST_F(ImagesTest, ASelfDrawnGraphicIsRebuiltOnceForItsRaisedContentVersion) {
  auto* bars = Node("Graph", {100, 100})->AddComponent<Bars>();
  bars->samples = {10};
  EXPECT_EQ(Drawn().vertices().size(), 6u);
  const std::uint64_t builds = canvas->rebuildCount();
  // New samples without a raise: the kept draw data stays.
  bars->samples.push_back(20);
  EXPECT_EQ(Drawn().vertices().size(), 6u);
  EXPECT_EQ(canvas->rebuildCount(), builds);
  // Raised twice before the next draw: one build, with both samples.
  bars->SetVerticesDirty();
  bars->samples.push_back(30);
  bars->SetVerticesDirty();
  EXPECT_EQ(Drawn().vertices().size(), 18u);
  EXPECT_EQ(canvas->rebuildCount(), builds + 1);
  Drawn();
  EXPECT_EQ(canvas->rebuildCount(), builds + 1);
}

}  // namespace
