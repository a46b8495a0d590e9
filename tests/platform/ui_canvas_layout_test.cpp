// Canvas parts that need no graphics context: label metrics from the font
// file, the scaler's factor, nested canvases, the kept draw data and
// world-space canvases' draw data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/font.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/render/world_ui_draw_list.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

// Drives canvases without a window and inspects what they compute: label sizes, scale factors,
// gathered graphics and draw lists. The fixture builds one screen canvas; tests hang objects below
// it and call UpdateLayout or Draw, or run a whole frame for world-space signs. Draw keeps the
// vertices it builds and appends them to the caller's list, so tests clear that list between calls
// and watch rebuildCount to tell a rebuild from a copy.
class CanvasLayoutTest : public platform_test::RuntimeTest {
 protected:
  CanvasLayoutTest() {
    // The scaler test relies on this width: 1280 against a reference of 1920 gives the canvas a
    // factor of 2/3.
    Screen::SetSize(1280, 720);
    root = GameObject::Create("Canvas");
    canvas = root->AddComponent<Canvas>();
  }
  Text* Label(const char* text, float width) {
    GameObject* object = GameObject::Create("Label", &root->transform());
    object->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {width, 100});
    auto* label = object->AddComponent<Text>();
    label->text = text;
    label->fontSize = 20.0f;
    return label;
  }
  GameObject* root;
  Canvas* canvas;
};

TEST_F(CanvasLayoutTest, LabelsMeasureFromTheFontAndWrapAtSpaces) {
  Text* one = Label("8", 400);
  Text* two = Label("88", 400);
  ASSERT_GT(one->preferredWidth(), 0.0f);
  // Two equal digits take twice the width of one, so no spacing may be added between or around
  // them.
  EXPECT_NEAR(two->preferredWidth(), 2.0f * one->preferredWidth(), 1e-3f);
  two->bold = true;
  EXPECT_GT(two->preferredWidth(), 2.0f * one->preferredWidth());  // bold digits are wider
  Text* lines = Label("alpha beta gamma", 400);
  const float single = lines->preferredHeight();
  lines->text = "alpha\nbeta";
  // The bound is 1.5 and not 2 because the height of a line and the distance between lines can
  // differ.
  EXPECT_GT(lines->preferredHeight(), single * 1.5f);
  // Wrapped into a narrow rectangle, the three words take three lines.
  Text* wrapped = Label("alpha beta gamma", 70);
  wrapped->horizontalOverflow = HorizontalWrapMode::Wrap;
  // Explicit breaks give the reference height first, so the wrapped text is compared with the
  // font's own three lines rather than with a fixed number.
  wrapped->text = "alpha\nbeta\ngamma";
  const float three = wrapped->preferredHeight();
  wrapped->text = "alpha beta gamma";
  EXPECT_NEAR(wrapped->preferredHeight(), three, 1e-3f);
  // A code point the font lacks still measures (as its missing-glyph shape).
  EXPECT_GT(Label("\xE2\x98\x83", 100)->preferredWidth(), 0.0f);
}

TEST_F(CanvasLayoutTest, TheScalerMatchesWidthHeightOrABlend) {
  auto* scaler = root->AddComponent<CanvasScaler>();
  EXPECT_EQ(scaler->ScaleFactorFor(1280, 720), 1.0f);  // constant pixel size
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  const struct {
    // With match 0 the factor is the width ratio, 1280 / 1920; with match 1 it is the height
    // ratio, 540 / 1080. The blend is geometric: ratios 1 and 0.5 at match 0.5 give the square
    // root of 0.5, about 0.707, and not the average 0.75. A width of zero falls back to 1, where
    // the blend itself would give 0.
    float match, width, height, factor;
  } rows[] = {{0.0f, 1280, 720, 2.0f / 3.0f}, {1.0f, 1920, 540, 0.5f}, {0.0f, 1920, 540, 1.0f},
              {0.5f, 1920, 540, 0.70710678f}, {0.5f, 0, 540, 1.0f}};
  for (const auto& r : rows) {
    scaler->matchWidthOrHeight = r.match;
    EXPECT_NEAR(scaler->ScaleFactorFor(r.width, r.height), r.factor, 1e-5f) << r.match << " " << r.width;
  }
  scaler->matchWidthOrHeight = 0.0f;
  canvas->UpdateLayout();
  EXPECT_NEAR(canvas->scaleFactor, 2.0f / 3.0f, 1e-5f);
}

TEST_F(CanvasLayoutTest, ANestedCanvasDrawsWithItsParentUnlessItOverridesSorting) {
  GameObject* child = GameObject::Create("Nested", &root->transform());
  child->AddComponent<RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  auto* nested = child->AddComponent<Canvas>();
  GameObject* box = GameObject::Create("Box", &child->transform());
  box->AddComponent<RectTransform>();
  box->AddComponent<Image>();
  canvas->UpdateLayout();
  // The image under the nested canvas is gathered by the outer one, and the nested canvas stays
  // out of the enabled list, so the image is not drawn twice.
  EXPECT_EQ(canvas->graphics().size(), 1u);
  EXPECT_EQ(Canvas::EnabledCanvases().size(), 1u);
  nested->overrideSorting = true;
  // Each canvas gathers its own graphics, so both need a layout pass before the image has moved
  // from one list to the other.
  canvas->UpdateLayout();
  nested->UpdateLayout();
  EXPECT_TRUE(canvas->graphics().empty());
  EXPECT_EQ(nested->graphics().size(), 1u);
  EXPECT_EQ(Canvas::EnabledCanvases().size(), 2u);
}

TEST_F(CanvasLayoutTest, KeptDrawDataIsRebuiltOnlyWhenSomethingDrawnChanges) {
  GameObject* box = GameObject::Create("Box", &root->transform());
  box->AddComponent<RectTransform>();
  auto* image = box->AddComponent<Image>();
  Text* label = Label("12", 200);
  ScreenDrawList list;
  canvas->Draw(list);
  std::uint64_t built = canvas->rebuildCount();
  const std::size_t vertices = list.vertices().size();
  // Draw appends, so without clearing, the vertex count would double and the comparison below
  // would fail.
  list.Clear();
  canvas->Draw(list);
  EXPECT_EQ(canvas->rebuildCount(), built);
  EXPECT_EQ(list.vertices().size(), vertices);  // the kept vertices, copied
  // The rows add up: each change is made on top of the earlier ones. Colour, fill and text are
  // written as plain fields with no setter call, so the draw has to notice them. The fill amount
  // counts although this test does not set the image to Filled.
  const std::function<void()> changes[] = {
      [&] { image->color = Color(1, 0, 0, 1); },
      [&] { image->fillAmount = 0.5f; },
      [&] { label->text = "13"; },
      [&] { box->GetComponent<RectTransform>()->SetAnchoredPosition({5, 0}); },
      [&] { box->SetActive(false); },
  };
  for (const auto& change : changes) {
    change();
    list.Clear();
    canvas->Draw(list);
    const auto now = canvas->rebuildCount();
    // One rebuild per change, and none on the draw that follows: the rebuild must record the new
    // state or it would repeat on every draw.
    EXPECT_EQ(now, built + 1);
    list.Clear();
    canvas->Draw(list);
    EXPECT_EQ(canvas->rebuildCount(), now);
    built = now;
  }
}

// Each kind of change, made to a canvas that has settled, rebuilds the kept
// draw data once: what a steady canvas no longer walks (moves, resizes and
// switches anywhere in its tree or above it, the graphics' and groups'
// settings) still reaches it.
TEST_F(CanvasLayoutTest, KeptDrawDataNoticesEveryKindOfChangeOnceAnywhereInTheTree) {
  // Stage (no rectangle) > Canvas > Panel (group, mask) > Box (stretched over
  // the panel), Label, Second; Canvas > Nested (a canvas of its own) > Badge.
  GameObject* stage = GameObject::Create("Stage");
  root->transform().SetParent(&stage->transform(), false);
  GameObject* panel = GameObject::Create("Panel", &root->transform());
  auto* panelRect = panel->AddComponent<RectTransform>();
  panelRect->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {300, 200});
  auto* group = panel->AddComponent<CanvasGroup>();
  auto* mask = panel->AddComponent<RectMask2D>();
  GameObject* box = GameObject::Create("Box", &panel->transform());
  // Stretched anchors with a size of -20 make the box 280 x 180 in the 300 x 200 panel. When a row
  // widens the panel to 360, the box grows to 340 though nothing on the box is touched.
  box->AddComponent<RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-20, -20});
  auto* image = box->AddComponent<Image>();
  GameObject* labelObject = GameObject::Create("Label", &panel->transform());
  // At 150 up and 40 high the label spans 130 to 170, above the panel's top edge at 100 and so
  // outside its mask; its changes still count.
  labelObject->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 150}, {200, 40});
  auto* label = labelObject->AddComponent<Text>();
  label->text = "Volume";
  GameObject* second = GameObject::Create("Second", &panel->transform());
  second->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 0}, {20, 20});
  second->AddComponent<Image>()->color = Color(0, 1, 0, 1);
  GameObject* nestedObject = GameObject::Create("Nested", &root->transform());
  nestedObject->AddComponent<RectTransform>();
  auto* nested = nestedObject->AddComponent<Canvas>();
  nested->overrideSorting = true;
  GameObject* badge = GameObject::Create("Badge", &nestedObject->transform());
  badge->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {30, 30});
  badge->AddComponent<Image>();

  struct Change {
    const char* name;
    std::function<void()> make;
  };
  // The rows build on one another, so their order matters: enabling the image is a change because
  // the row before disabled it. A row that left the state as it was would not rebuild and would
  // fail.
  const Change changes[] = {
      {"the image's tint", [&] { image->SetTint(Color(0.5f, 0.5f, 0.5f, 1)); }},
      {"the label's alignment", [&] { label->alignment = TextAnchor::MiddleRight; }},
      {"the panel moved by its transform", [&] { panel->transform().SetLocalPosition({10, 0, 0}); }},
      {"the panel resized, the box stretching with it", [&] { panelRect->SetSizeDelta({360, 200}); }},
      {"the panel's pivot", [&] { panelRect->SetPivot({0, 0.5f}); }},
      {"the panel scaled", [&] { panel->transform().SetLocalScale({2, 1, 1}); }},
      {"the stage above the canvas moved", [&] { stage->transform().SetLocalPosition({0, 25, 0}); }},
      {"the group's alpha", [&] { group->alpha = 0.5f; }},
      {"the image disabled", [&] { image->SetEnabled(false); }},
      {"the image enabled again", [&] { image->SetEnabled(true); }},
      {"the mask disabled", [&] { mask->SetEnabled(false); }},
      {"the box hidden", [&] { box->SetActive(false); }},
      {"the box shown again", [&] { box->SetActive(true); }},
      {"the second image moved first", [&] { second->transform().SetSiblingIndex(0); }},
      {"an image added", [&] {
         GameObject* added = GameObject::Create("Added", &panel->transform());
         added->AddComponent<RectTransform>();
         added->AddComponent<Image>();
       }},
      {"the nested canvas drawing with this one", [&] { nested->overrideSorting = false; }},
  };
  ScreenDrawList list;
  // Two draws settle the canvas, so that the first row starts from kept data and not from the
  // initial build.
  canvas->Draw(list);
  list.Clear();
  canvas->Draw(list);
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const std::uint64_t built = canvas->rebuildCount();
    change.make();
    list.Clear();
    canvas->Draw(list);
    EXPECT_EQ(canvas->rebuildCount(), built + 1);
    list.Clear();
    canvas->Draw(list);
    EXPECT_EQ(canvas->rebuildCount(), built + 1);
  }
  // The badge draws with this canvas now.
  const std::vector<Graphic*>& drawn = canvas->graphics();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), badge->GetComponent<Image>()), drawn.end());
}

TEST_F(CanvasLayoutTest, AWorldSpaceCanvasKeepsItsRectDrawsInItsOwnPlaneAndTakesNoPointers) {
  // Two signs in the world, 200 x 50 interface pixels each, one scaled and turned.
  struct Sign {
    GameObject* object;
    Image* panel;
  };
  auto makeSign = [](const char* name, Vector3 at) {
    GameObject* object = GameObject::Create(name);
    auto* world = object->AddComponent<Canvas>();
    world->renderMode = Canvas::RenderMode::WorldSpace;
    object->AddComponent<CanvasScaler>()->scaleFactor = 3.0f;  // ignored in world space
    // A size of 200 x 50 about a centred pivot puts the corners at x = -100 and 100 and y = -25
    // and 25, which the vertex checks rely on.
    object->GetComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 50});
    object->transform().SetLocalPosition(at);
    GameObject* panelObject = GameObject::Create("Panel", &object->transform());
    panelObject->AddComponent<RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    panelObject->AddComponent<RectMask2D>();  // masks do not clip in world space
    return Sign{object, panelObject->AddComponent<Image>()};
  };
  const Sign near = makeSign("Near", {0, 0, 4});
  const Sign far = makeSign("Far", {5, 1, 20});
  // Scale and turn belong in the batch's matrix; the vertices stay in interface pixels, so this
  // sign passes the same corner checks as the near one.
  far.object->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  far.object->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
  EXPECT_TRUE(near.panel->onWorldSpaceCanvas());
  Text* screenLabel = Label("screen", 100);
  EXPECT_FALSE(screenLabel->onWorldSpaceCanvas());
  // The label has to go before the frame runs, or the screen canvas would have something to draw
  // and the screen-list check below would fail.
  DestroyImmediate(&screenLabel->gameObject());

  auto* events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  rt().Frame();
  for (const Sign& sign : {near, far}) {
    EXPECT_EQ(sign.object->GetComponent<Canvas>()->scaleFactor, 1.0f);
    EXPECT_EQ(sign.object->GetComponent<RectTransform>()->rect().size(), Vector2(200, 50));
  }
  // One batch per sign, in enable order, each in its canvas's own plane
  // (interface pixels about its pivot) with the canvas's pose.
  const WorldUiDrawList& list = WorldUiDrawList::current();
  ASSERT_EQ(list.batches().size(), 2u);
  for (std::size_t b = 0; b < 2; ++b) {
    const WorldUiDrawList::Batch& batch = list.batches()[b];
    const Sign& sign = b == 0 ? near : far;
    EXPECT_EQ(batch.toWorld, sign.object->transform().localToWorldMatrix());
    ASSERT_EQ(batch.commandCount, 1);
    // Batches share one command list and one vertex list, so indexes go through firstCommand and
    // firstVertex rather than starting at zero.
    const ScreenDrawList::Command& c = list.list().commands()[static_cast<std::size_t>(batch.firstCommand)];
    EXPECT_FALSE(c.clipped);
    // One image is two triangles with no shared vertices, hence six.
    ASSERT_EQ(c.vertexCount, 6);
    for (int i = c.firstVertex; i < c.firstVertex + c.vertexCount; ++i) {
      const ScreenDrawList::Vertex& v = list.list().vertices()[static_cast<std::size_t>(i)];
      EXPECT_NEAR(std::abs(v.x), 100.0f, 1e-3f);
      EXPECT_NEAR(std::abs(v.y), 25.0f, 1e-3f);
    }
  }
  // Nothing of them reaches the screen list or the pointers.
  EXPECT_TRUE(ScreenDrawList::current().isEmpty() || ScreenDrawList::current().frame() != Time::frameCount());
  std::vector<RaycastResult> hits;
  PointerEventData probe;
  probe.position = {0, 0};
  events->RaycastAll(probe, hits);
  EXPECT_TRUE(hits.empty());
  // The next frame starts the list again: still two batches.
  rt().Frame();
  // The reference was taken after the first frame, so this also needs current() to keep handing
  // out the same object. Without a fresh start the lists would hold 4 batches and 24 vertices.
  EXPECT_EQ(list.batches().size(), 2u);
  EXPECT_EQ(list.list().vertices().size(), 12u);
}

}  // namespace
