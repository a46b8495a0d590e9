// The feature lab's widget kit, built headless on a 1280 x 720 canvas: the
// trees its operations make, the button's tints and shrinking label, the
// field, the scroll view's growing content and its ends, the pill's and the
// slider's parts, and the basic operations as the city map calls them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vexa/platform/input/input.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/font.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/ui/ui_components.h"
#include "vexa/featurelab/VEXA_FeatureLabPillVisual.h"
#include "tests/featurelab/featurelab_kit_fixture.h"

namespace {

using namespace platform;
using featurelab_test::ExpectNear;
using featurelab_test::KitTest;
using Kit = QuorvaneGames::VEXA_FeatureLabUIFactory;

// Every object at and below `object`, with its path from `object` ("" for
// itself, then "Text Area/Text").
void KitCollectTree(GameObject& object, const std::string& path, std::vector<std::pair<std::string, GameObject*>>& out) {
  // An object is added before its children, and children in sibling order. The tree test compares
  // the paths as an ordered list, so a change in this order would break it.
  out.emplace_back(path, &object);
  for (int i = 0; i < object.transform().childCount(); ++i) {
    // The recursion goes through the child transforms whether or not their objects are active.
    GameObject& child = object.transform().GetChild(i)->gameObject();
    KitCollectTree(child, path.empty() ? child.name() : path + "/" + child.name(), out);
  }
}

// The glyph quads a label adds to a draw list, and how many of them are bold.
struct KitDrawnGlyphs {
  int glyphs = 0, bold = 0;
  // The bounds start the wrong way round, so the first vertex sets both. With nothing drawn the
  // height comes out negative, which passes a "less than" check, so a test for a single line
  // should check the glyph count as well.
  float lowest = 1e9f, highest = -1e9f;
};
// Draws the label into a list of its own, apart from the canvas, and measures what was added. Bold
// glyphs are told by the atlas they are drawn from, not by the label's bold flag, so bold set by a
// tag inside the text counts too.
KitDrawnGlyphs KitDrawLabel(const Text& label) {
  ScreenDrawList list;
  label.Draw(list, 1.0f);
  KitDrawnGlyphs d;
  const Texture2D* boldAtlas = &Canvas::DefaultBoldFont()->atlas();
  for (const ScreenDrawList::Command& c : list.commands()) {
    // A glyph is a quad of two triangles, which makes six vertices: a command with 12 vertices
    // adds 2 glyphs.
    d.glyphs += c.vertexCount / 6;
    if (c.texture == boldAtlas) d.bold += c.vertexCount / 6;
    // A command holds a range of the shared vertex array, so the walk starts at its first vertex
    // and not at zero.
    for (int i = c.firstVertex; i < c.firstVertex + c.vertexCount; ++i) {
      d.lowest = std::min(d.lowest, list.vertices()[static_cast<std::size_t>(i)].y);
      d.highest = std::max(d.highest, list.vertices()[static_cast<std::size_t>(i)].y);
    }
  }
  return d;
}

// How many glyphs of the regular font with something to draw the text has.
int KitVisibleGlyphs(const std::string& text) {
  // Gives the expected count for KitDrawLabel, taken from the regular font and the text alone.
  // Tags are counted as ordinary characters, so the result fits only labels that show their text
  // as typed.
  const Font& regular = *Canvas::DefaultFont();
  int n = 0;
  // NextCodePoint moves pos past the character it reads, which is why the loop has no step of its
  // own. A character of several bytes counts once.
  for (std::size_t pos = 0; pos < text.size();) {
    const Font::Glyph& g = regular.GetGlyph(Font::NextCodePoint(text, pos));
    // A glyph with an empty box, as a space has, adds no quad and must not be counted.
    n += g.x1 > g.x0 && g.y1 > g.y0 ? 1 : 0;
  }
  return n;
}

// The corners run bottom left, top left, top right, bottom right, and y grows upwards. Index 1
// gives the top edge, as 0 gives the left and 2 the right in the two helpers below. This holds as
// long as the rectangle is not rotated.
float KitWorldTop(const RectTransform& rect) {
  Vector3 corners[4];
  rect.GetWorldCorners(corners);
  return corners[1].y;
}
float KitWorldLeft(const RectTransform& rect) {
  Vector3 corners[4];
  rect.GetWorldCorners(corners);
  return corners[0].x;
}
float KitWorldRight(const RectTransform& rect) {
  Vector3 corners[4];
  rect.GetWorldCorners(corners);
  return corners[2].x;
}

TEST_F(KitTest, EveryOperationBuildsItsNamedTreeOnTheInterfaceLayerWithNavigationOff) {
  // Scroll hands its content rectangle back through this reference. It is declared outside the
  // table because the row's lambda writes to it when it runs.
  RectTransform* content = nullptr;
  const struct {
    const char* operation;
    // The builders are stored and not run here, so a widget comes into being in its own pass of
    // the loop. They all return a Component pointer, so one table can hold widgets of different
    // types.
    std::function<Component*()> build;
    std::vector<std::string> below;  // the paths of every object it makes under its own
    int controls;                    // selectables in the tree
  } rows[] = {
      {"Rect", [&] { return Kit::Rect("W", parent()); }, {}, 0},
      {"Panel", [&] { return Kit::Panel("W", parent(), Kit::RowBg); }, {}, 0},
      {"Text",
       [&] { return Kit::Text("W", parent(), "t", 14, Kit::TextMain, TextAnchor::MiddleLeft, Kit::FontStyle::Normal); },
       {},
       0},
      {"TextButton", [&] { return Kit::TextButton("W", parent(), "Go", Kit::RowBg, Kit::TextMain, 14); }, {"Label"}, 1},
      {"Field", [&] { return Kit::Field("W", parent(), "Search"); }, {"Text Area", "Text Area/Placeholder", "Text Area/Text"}, 1},
      {"Scroll", [&] { return Kit::Scroll("W", parent(), content); }, {"Viewport", "Viewport/Content"}, 0},
      {"Pill", [&] { return Kit::Pill("W", parent()); }, {"Track", "Knob"}, 1},
      {"HSlider",
       [&] { return Kit::HSlider("W", parent()); },
       {"Background", "Fill Area", "Fill Area/Fill", "Handle Slide Area", "Handle Slide Area/Handle"},
       1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.operation);
    Component* widget = row.build();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->gameObject().name(), "W");
    EXPECT_EQ(widget->transform().parent(), &parent());
    std::vector<std::pair<std::string, GameObject*>> tree;
    KitCollectTree(widget->gameObject(), "", tree);
    std::vector<std::string> paths;
    for (const auto& [path, object] : tree) {
      // The widget itself has the empty path and is left out of the list, but its layer and its
      // rectangle are checked with the others.
      if (!path.empty()) paths.push_back(path);
      EXPECT_EQ(object->layer(), Kit::InterfaceLayer) << path;
      EXPECT_NE(object->GetComponent<RectTransform>(), nullptr) << path;
    }
    // This compares order as well as names. Sibling order is also drawing order, so a Knob made
    // before its Track would be drawn beneath it.
    EXPECT_EQ(paths, row.below);
    std::vector<Selectable*> controls;
    // The search takes in the widget's own object: a TextButton's one control is the Button on its
    // root, and the label below it is not a control.
    Selectable::FindAllBelow(widget->gameObject(), controls);
    EXPECT_EQ(static_cast<int>(controls.size()), row.controls);
    // Mode None keeps the arrow keys from moving the selection from one control to another.
    for (const Selectable* control : controls)
      EXPECT_EQ(control->navigation.mode, Navigation::Mode::None) << control->gameObject().name();
    // Switched off so that it is out of the way of the next widget, which has the same name and
    // parent.
    widget->gameObject().SetActive(false);
  }
  // A null control comes back as null, so the call can be wrapped around a lookup that found
  // nothing.
  EXPECT_EQ(Kit::NoNavigation(static_cast<Button*>(nullptr)), nullptr);
}

TEST_F(KitTest, ATextButtonTintsItsBackgroundAndCentresItsLabel) {
  // The channels are low enough for the highlight to lighten them without reaching 1: the largest,
  // 0.6, becomes 0.69. A clipped channel would hide a wrong factor.
  const Color background{0.4f, 0.5f, 0.6f, 1.0f};
  Button* button = Kit::TextButton("Go", parent(), "GO", background, Kit::TextMain, 18);
  auto* image = button->GetComponent<Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(button->targetGraphic.get(), image);
  ExpectNear(image->color, background, "background");
  EXPECT_EQ(button->transition, Selectable::Transition::ColorTint);
  // The tints multiply the background colour, so a factor above one lightens it and one below
  // darkens it.
  ExpectNear(button->colors.highlightedColor, {1.15f, 1.15f, 1.15f, 1}, "highlighted");
  ExpectNear(button->colors.pressedColor, {0.85f, 0.85f, 0.85f, 1}, "pressed");
  // Compared with a newly made ColorBlock, so the test follows the platform's defaults instead of
  // repeating them.
  ExpectNear(button->colors.normalColor, ColorBlock{}.normalColor, "normal keeps the default");
  ExpectNear(button->colors.disabledColor, ColorBlock{}.disabledColor, "disabled keeps the default");

  auto* label = Find<Text>(*button, "Label");
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->supportsRichText());
  EXPECT_EQ(label->text, "GO");
  ExpectNear(label->color, Kit::TextMain, "label colour");
  EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
  EXPECT_FALSE(label->bold);
  // The label covers the whole button. If it took pointer hits, they would land on it and not on
  // the background image.
  EXPECT_FALSE(label->raycastTarget);
  const RectTransform& labelRect = *label->rectTransform();
  ExpectNear(labelRect.anchorMin(), {0, 0}, "label anchors");
  ExpectNear(labelRect.anchorMax(), {1, 1}, "label anchors");
  ExpectNear(labelRect.offsetMin(), {0, 0}, "label offsets");
  ExpectNear(labelRect.offsetMax(), {0, 0}, "label offsets");

  // The pointer over it and then held on it: the background lightens, then darkens.
  canvas->UpdateLayout();
  // The layout has to be up to date before the pointer moves, as the hit is found from the placed
  // rectangles. The button sits at the centre of the 1280 x 720 canvas, which is 640, 360.
  events->PointerMove(EventSystem::kMouseLeftId, {640, 360});
  rt().RunFor(0.25);
  // The quarter second lets the colour fade finish. 0.4, 0.5 and 0.6 times 1.15 give 0.46, 0.575
  // and 0.69.
  ExpectNear(image->drawnColor(), {0.46f, 0.575f, 0.69f, 1}, "highlighted background", 1e-3f);
  events->PointerDown(EventSystem::kMouseLeftId, {640, 360});
  rt().RunFor(0.25);
  // The pressed tint works on the background's own colour and not on the highlighted one: 0.4
  // times 0.85 is 0.34, while 0.46 times 0.85 would be 0.391.
  ExpectNear(image->drawnColor(), {0.34f, 0.425f, 0.51f, 1}, "pressed background", 1e-3f);
}

TEST_F(KitTest, ATextButtonLabelShrinksDownToEightRatherThanWrap) {
  const struct {
    const char* label;
    Vector2 size;
    // The bounds are inclusive. Equal ones pin the size exactly, while 19 and 9 only say that the
    // label has shrunk from 20 without reaching the minimum of 8.
    float drawnAtMost, drawnAtLeast;
  } rows[] = {
      {"OK", {200, 40}, 20, 20},                       // fits at its own size
      {"RESET CATEGORY", {110, 40}, 19, 9},            // fits smaller
      {"A LABEL FAR TOO LONG FOR IT", {60, 30}, 8, 8},  // fits at no size: the minimum, on one line
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    Button* button = Kit::TextButton("B", parent(), row.label, Kit::RowBg, Kit::TextMain, 20);
    // The size is set after the button was built, so the label has to fit itself to its current
    // rectangle and not to the one it was made with.
    button->GetComponent<RectTransform>()->SetSizeDelta(row.size);
    auto* label = Find<Text>(*button, "Label");
    ASSERT_NE(label, nullptr);
    // Overflow keeps the text on one line. At the minimum size it runs past the button's edges
    // instead of breaking.
    EXPECT_EQ(label->horizontalOverflow, HorizontalWrapMode::Overflow);
    EXPECT_LE(label->drawnFontSize(), row.drawnAtMost);
    EXPECT_GE(label->drawnFontSize(), row.drawnAtLeast);
    const KitDrawnGlyphs drawn = KitDrawLabel(*label);
    // Every visible glyph is still drawn, so a label that fits at no size is not cut short.
    EXPECT_EQ(drawn.glyphs, KitVisibleGlyphs(row.label));
    // A second line would push the height over one and a half font sizes. For the last row the
    // limit is 12 at a size of 8.
    EXPECT_LT(drawn.highest - drawn.lowest, 1.5f * label->drawnFontSize()) << "one line";
    button->gameObject().SetActive(false);
  }
}

TEST_F(KitTest, AFieldHasAClippedInsetTextAreaWithItsPlaceholderAndText) {
  InputField* field = Kit::Field("Search", parent(), "Search all features...");
  field->GetComponent<RectTransform>()->SetSizeDelta({300, 36});
  auto* background = field->GetComponent<Image>();
  ASSERT_NE(background, nullptr);
  ExpectNear(background->color, {1, 1, 1, 0.06f}, "background");
  EXPECT_EQ(field->targetGraphic.get(), background);

  auto* area = Find<RectTransform>(*field, "Text Area");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(field->textViewport.get(), area);
  EXPECT_NE(area->gameObject().GetComponent<RectMask2D>(), nullptr);
  ExpectNear(area->anchorMin(), {0, 0}, "area anchors");
  ExpectNear(area->anchorMax(), {1, 1}, "area anchors");
  // The area is stretched to the field, so the offsets are insets from its edges. The upper right
  // one is negative because inwards is left and down from there.
  ExpectNear(area->offsetMin(), {12, 4}, "area offsets");
  ExpectNear(area->offsetMax(), {-12, -4}, "area offsets");
  // 300 less 12 on both sides leaves 276, and 36 less 4 above and below leaves 28.
  EXPECT_NEAR(area->rect().width(), 276, 1e-3f);
  EXPECT_NEAR(area->rect().height(), 28, 1e-3f);

  const struct {
    const char* path;
    // The field's own links are held against the labels found by path. A field linked to another
    // label would take text that never shows in this tree.
    const Graphic* bound;
    const char* text;
    Color colour;
  } labels[] = {
      {"Text Area/Placeholder", field->placeholder.get(), "Search all features...", Kit::TextDim},
      {"Text Area/Text", field->textComponent.get(), "", Kit::TextMain},
  };
  for (const auto& row : labels) {
    SCOPED_TRACE(row.path);
    auto* label = Find<Text>(*field, row.path);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(row.bound, label);
    // A field must show what was typed, tags included, so its labels are plain and not the rich
    // text used for the other kit labels.
    EXPECT_EQ(ui_components::As<RichText>(label), nullptr) << "a plain label";
    EXPECT_EQ(label->text, row.text);
    EXPECT_EQ(label->fontSize, 15);
    ExpectNear(label->color, row.colour, "colour");
    EXPECT_EQ(label->alignment, TextAnchor::MiddleLeft);
    // The labels fill the text area, so they share its inset and are clipped at its mask.
    EXPECT_NEAR(label->rectTransform()->rect().width(), 276, 1e-3f);
  }
  EXPECT_EQ(field->navigation.mode, Navigation::Mode::None);
}

TEST_F(KitTest, TheScrollContentGrowsWithItsRowsAndScrollingStopsAtTheFirstAndLastRow) {
  RectTransform* content = nullptr;
  ScrollRect* scroll = Kit::Scroll("List", parent(), content);
  ASSERT_NE(content, nullptr);
  scroll->GetComponent<RectTransform>()->SetSizeDelta({300, 200});  // x 490..790, y 260..460
  EXPECT_FALSE(scroll->horizontal);
  EXPECT_TRUE(scroll->vertical);
  // Clamped stops the content dead at its ends with no overshoot, so the positions below can be
  // checked straight after a scroll, with no frames run.
  EXPECT_EQ(scroll->movementType, ScrollRect::MovementType::Clamped);
  EXPECT_EQ(scroll->scrollSensitivity, 25);
  EXPECT_EQ(scroll->content.get(), content);

  auto* viewport = Find<Image>(*scroll, "Viewport");
  ASSERT_NE(viewport, nullptr);
  EXPECT_EQ(scroll->viewport.get(), viewport->rectTransform());
  EXPECT_NE(viewport->gameObject().GetComponent<RectMask2D>(), nullptr);
  ExpectNear(viewport->color, {0, 0, 0, 0.01f}, "viewport");
  // The image is almost invisible but takes pointer hits, so the wheel also works over the padding
  // and the gaps between rows.
  EXPECT_TRUE(viewport->raycastTarget);
  EXPECT_NEAR(viewport->rectTransform()->rect().width(), 300, 1e-3f);
  EXPECT_EQ(&content->transform().parent()->gameObject(), &viewport->gameObject());
  // The content hangs from the viewport's top edge with its pivot there, so it grows downwards and
  // the first row stays in place when rows are added.
  ExpectNear(content->anchorMin(), {0, 1}, "content anchors");
  ExpectNear(content->anchorMax(), {1, 1}, "content anchors");
  ExpectNear(content->pivot(), {0.5f, 1}, "content pivot");
  ExpectNear(content->offsetMin(), {0, 0}, "content offsets");
  ExpectNear(content->offsetMax(), {0, 0}, "content offsets");

  // A spacing of 4, a padding of 6 and controlled heights: the rows get the height they ask for,
  // and the content grows to hold them.
  Kit::VLayout(*content, 4, 6, true);
  const auto addRows = [&](int count) {
    for (int i = 0; i < count; ++i) {
      RectTransform* row = Kit::Rect("Row", content->transform());
      row->gameObject().AddComponent<LayoutElement>()->preferredHeight = 40;
      row->gameObject().AddComponent<Image>();
    }
    // The heights are worked out in the layout pass, so without this the checks would read the
    // size from before the rows were added.
    canvas->UpdateLayout();
  };
  addRows(10);
  // Ten rows have nine gaps: 6 + 400 + 36 + 6 = 448.
  EXPECT_NEAR(content->rect().height(), 6 + 10 * 40 + 9 * 4 + 6, 1e-3f);
  addRows(2);
  // Twelve rows have eleven gaps: 6 + 480 + 44 + 6 = 536. The two new rows add 2 x 44 = 88.
  const float height = 6 + 12 * 40 + 11 * 4 + 6;
  EXPECT_NEAR(content->rect().height(), height, 1e-3f);

  // Down as far as it goes: the last row's padding at the viewport's bottom;
  // sideways never; back up: the first row's at its top.
  events->PointerMove(EventSystem::kMouseLeftId, {640, 360});
  events->Scroll(EventSystem::kMouseLeftId, {0, -120});
  // One wheel step of 120 moves the content by the sensitivity of 25. The viewport's top is at
  // 460, so the difference is how far the content has been scrolled up.
  EXPECT_NEAR(KitWorldTop(*content) - 460, 25, 1e-3f);
  // Thirty steps could cover 750, far more than there is to scroll, so the content must have been
  // stopped at its end. The sideways part goes along to show that it has no effect.
  for (int i = 0; i < 30; ++i) events->Scroll(EventSystem::kMouseLeftId, {120, -120});
  // The furthest scroll is the content less the viewport: 536 - 200 = 336.
  EXPECT_NEAR(KitWorldTop(*content) - 460, height - 200, 1e-3f);
  EXPECT_NEAR(KitWorldLeft(*content), 490, 1e-3f);
  for (int i = 0; i < 30; ++i) events->Scroll(EventSystem::kMouseLeftId, {0, 120});
  // Back at zero and not below it, although the steps up could also cover 750.
  EXPECT_NEAR(KitWorldTop(*content) - 460, 0, 1e-3f);
}

TEST_F(KitTest, APillIsATrackAndAKnobAtItsRightEnd) {
  Toggle* pill = Kit::Pill("Toggle", parent());
  const RectTransform& rect = *pill->GetComponent<RectTransform>();
  // No size is set in this test, so 56 x 26 is what the factory itself gives a pill.
  EXPECT_NEAR(rect.rect().width(), 56, 1e-4f);
  EXPECT_NEAR(rect.rect().height(), 26, 1e-4f);
  auto* track = Find<Image>(*pill, "Track");
  auto* knob = Find<Image>(*pill, "Knob");
  ASSERT_NE(track, nullptr);
  ASSERT_NE(knob, nullptr);
  EXPECT_NEAR(track->rectTransform()->rect().width(), 56, 1e-4f);
  EXPECT_NEAR(track->rectTransform()->rect().height(), 26, 1e-4f);
  ExpectNear(knob->rectTransform()->anchorMin(), {1, 0.5f}, "knob anchor");
  ExpectNear(knob->rectTransform()->anchorMax(), {1, 0.5f}, "knob anchor");
  ExpectNear(knob->rectTransform()->sizeDelta(), {20, 20}, "knob size");
  // The knob is anchored to the middle of the right edge. With the pivot in its middle, its centre
  // lies 13 in from the end and its edge 3, the same margin that a knob of 20 leaves above and
  // below in a height of 26.
  ExpectNear(knob->rectTransform()->anchoredPosition(), {-13, 0}, "knob position");
  EXPECT_EQ(pill->targetGraphic.get(), track);
  // A toggle shows and hides its graphic by itself. The pill leaves that link empty, since its
  // look is the work of the pill visual.
  EXPECT_EQ(pill->graphic.get(), nullptr);
  auto* visual = pill->GetComponent<QuorvaneGames::VEXA_FeatureLabPillVisual>();
  ASSERT_NE(visual, nullptr);
  // The visual works on these three links, so they have to name the parts of this very pill.
  EXPECT_EQ(visual->toggle.get(), pill);
  EXPECT_EQ(visual->track.get(), track);
  EXPECT_EQ(visual->knob.get(), knob);
}

TEST_F(KitTest, ASliderRunsLeftToRightOverASixHighBarWithAnEighteenWideHandle) {
  Slider* slider = Kit::HSlider("Slider", parent());
  slider->GetComponent<RectTransform>()->SetSizeDelta({200, 22});  // x 540..740
  auto* background = Find<Image>(*slider, "Background");
  auto* fillArea = Find<RectTransform>(*slider, "Fill Area");
  auto* fill = Find<Image>(*slider, "Fill Area/Fill");
  auto* slideArea = Find<RectTransform>(*slider, "Handle Slide Area");
  auto* handle = Find<Image>(*slider, "Handle Slide Area/Handle");
  ASSERT_TRUE(background && fillArea && fill && slideArea && handle);
  ExpectNear(background->color, {1, 1, 1, 0.08f}, "background");
  ExpectNear(fill->color, Kit::Accent, "fill");
  ExpectNear(handle->color, {1, 1, 1, 1}, "handle");
  // Both bars are anchored to the two ends at half height, so they follow the slider's width and
  // keep their own height of 6 whatever the slider's height is.
  for (const RectTransform* bar : {background->rectTransform(), fillArea}) {
    ExpectNear(bar->anchorMin(), {0, 0.5f}, bar->name());
    ExpectNear(bar->anchorMax(), {1, 0.5f}, bar->name());
    EXPECT_NEAR(bar->rect().width(), 200, 1e-3f) << bar->name();
    EXPECT_NEAR(bar->rect().height(), 6, 1e-3f) << bar->name();
  }
  // The slide area is as wide as the bar, so the handle's centre reaches both ends and half of the
  // handle hangs over: at value 1 its right edge is at 740 + 9 = 749.
  EXPECT_NEAR(slideArea->rect().width(), 200, 1e-3f);
  EXPECT_NEAR(handle->rectTransform()->rect().width(), 18, 1e-3f);
  // The width of 18 is fixed, while the height of 22 is the slider's own.
  EXPECT_NEAR(handle->rectTransform()->rect().height(), 22, 1e-3f);
  EXPECT_EQ(slider->targetGraphic.get(), handle);
  EXPECT_EQ(slider->fillRect.get(), fill->rectTransform());
  EXPECT_EQ(slider->handleRect.get(), handle->rectTransform());
  EXPECT_EQ(slider->direction, Slider::Direction::LeftToRight);

  // The place follows from 540 + 200 x value, so 0.25 gives 590.
  const struct {
    float value, x;  // the fill's right end and the handle's centre
  } rows[] = {{0, 540}, {0.25f, 590}, {1, 740}};
  for (const auto& row : rows) {
    // No layout pass is run after this, so the fill and the handle have to move with the value at
    // once.
    slider->SetValue(row.value);
    EXPECT_NEAR(KitWorldRight(*fill->rectTransform()), row.x, 1e-3f) << row.value;
    EXPECT_NEAR(handle->rectTransform()->position().x, row.x, 1e-3f) << row.value;
  }
}

TEST_F(KitTest, VLayoutStretchesChildWidthsAndControlsTheirHeightsOnlyWhenAsked) {
  const struct {
    bool controlHeights;
    // A preferred height that differs from the height as made tells which of the two the layout
    // used.
    float rowHeight;  // rows ask for 30 and are made 17 high
  } rows[] = {{true, 30}, {false, 17}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.controlHeights);
    RectTransform* list = Kit::Rect("List", parent());
    list->SetSizeDelta({300, 400});
    VerticalLayoutGroup* group = Kit::VLayout(*list, 4, 6, row.controlHeights);
    ASSERT_EQ(list->gameObject().GetComponent<VerticalLayoutGroup>(), group);
    EXPECT_EQ(group->spacing, 4);
    EXPECT_EQ(group->padding.left, 6);
    EXPECT_EQ(group->padding.right, 6);
    EXPECT_EQ(group->padding.top, 6);
    EXPECT_EQ(group->padding.bottom, 6);
    std::vector<RectTransform*> children;
    for (int i = 0; i < 2; ++i) {
      RectTransform* child = Kit::Rect("Row", list->transform());
      // The width of 50 must give way to the list's in both passes. The height of 17 survives only
      // when heights are not controlled.
      child->SetSizeDelta({50, 17});
      child->gameObject().AddComponent<LayoutElement>()->preferredHeight = 30;
      children.push_back(child);
    }
    canvas->UpdateLayout();
    const float top = KitWorldTop(*list);
    // 300 less the padding of 6 on both sides is 288.
    for (const RectTransform* child : children) EXPECT_NEAR(child->rect().width(), 288, 1e-3f);
    for (const RectTransform* child : children) EXPECT_NEAR(child->rect().height(), row.rowHeight, 1e-3f);
    EXPECT_NEAR(top - KitWorldTop(*children[0]), 6, 1e-3f);
    // The second row begins below the padding, the first row and one gap: 6 + 30 + 4 = 40 with
    // controlled heights, and 6 + 17 + 4 = 27 without.
    EXPECT_NEAR(top - KitWorldTop(*children[1]), 6 + row.rowHeight + 4, 1e-3f);
    // Switched off so that the next list can be laid out in the same place without this one.
    list->gameObject().SetActive(false);
  }
}

TEST_F(KitTest, AKitTextWrapsAndLetsThePointerThrough) {
  const struct {
    Kit::FontStyle style;
    bool bold;
  } rows[] = {{Kit::FontStyle::Normal, false}, {Kit::FontStyle::Bold, true}};
  for (const auto& row : rows) {
    RichText* text = Kit::Text("Tip", parent(), "one two three four five six", 16, Kit::TextDim,
                               TextAnchor::MiddleLeft, row.style);
    // The width of 70 is too narrow for the six words at size 16, while 200 leaves height for the
    // lines.
    text->rectTransform()->SetSizeDelta({70, 200});
    EXPECT_EQ(text->text, "one two three four five six");
    EXPECT_EQ(text->fontSize, 16);
    ExpectNear(text->color, Kit::TextDim, "colour");
    EXPECT_EQ(text->alignment, TextAnchor::MiddleLeft);
    EXPECT_EQ(text->bold, row.bold);
    EXPECT_EQ(text->horizontalOverflow, HorizontalWrapMode::Wrap);
    const KitDrawnGlyphs drawn = KitDrawLabel(*text);
    // The limit is 40 from the lowest to the highest vertex, more than two lines of this size
    // would be expected to take.
    EXPECT_GT(drawn.highest - drawn.lowest, 2.5f * 16) << "wrapped on three lines or more";

    canvas->UpdateLayout();
    PointerEventData at;
    // The point is the canvas centre, inside the text's rectangle. Nothing else active lies there,
    // so an empty hit list means that the text itself let the pointer through.
    at.position = {640, 360};
    std::vector<RaycastResult> hits;
    events->RaycastAll(at, hits);
    EXPECT_TRUE(hits.empty());
    text->gameObject().SetActive(false);
  }
}

TEST_F(KitTest, FillAnchorsToTheWholeParentWithZeroOffsets) {
  RectTransform* frame = Kit::Rect("Frame", parent());
  frame->SetSizeDelta({400, 300});
  RectTransform* inner = Kit::Rect("Inner", frame->transform());
  // Anchors, pivot and offsets are all given odd values first, so Fill has to overwrite what it
  // finds and cannot rely on a fresh rectangle.
  inner->SetLayout({0.2f, 0.3f}, {0.4f, 0.5f}, {0, 1}, {7, -9}, {11, 13});
  Kit::Fill(*inner);
  ExpectNear(inner->anchorMin(), {0, 0}, "anchors");
  ExpectNear(inner->anchorMax(), {1, 1}, "anchors");
  ExpectNear(inner->offsetMin(), {0, 0}, "offsets");
  ExpectNear(inner->offsetMax(), {0, 0}, "offsets");
  EXPECT_NEAR(inner->rect().width(), 400, 1e-3f);
  EXPECT_NEAR(inner->rect().height(), 300, 1e-3f);
  // The edges are compared as well as the size, since a rectangle of the right size could still be
  // shifted by the odd pivot.
  EXPECT_NEAR(KitWorldTop(*inner), KitWorldTop(*frame), 1e-3f);
  EXPECT_NEAR(KitWorldLeft(*inner), KitWorldLeft(*frame), 1e-3f);
}

TEST_F(KitTest, RectKeepsItsLocalPlacementUnderAPlacedParent) {
  RectTransform* frame = Kit::Rect("Frame", parent());
  // The frame is moved, doubled and turned. A child that kept its world placement when it was
  // parented would get a local scale of 0.5 and a rotation of -30 degrees, and the checks below
  // would fail.
  frame->SetAnchoredPosition({100, 50});
  frame->SetLocalScale({2, 2, 2});
  frame->SetLocalRotation(Quaternion::Euler(0, 0, 30));
  RectTransform* child = Kit::Rect("Child", frame->transform());
  EXPECT_EQ(child->gameObject().name(), "Child");
  EXPECT_EQ(child->transform().parent(), &frame->transform());
  EXPECT_EQ(child->gameObject().layer(), Kit::InterfaceLayer);
  // With no graphic on it, a plain rectangle draws nothing and cannot catch the pointer.
  EXPECT_EQ(child->gameObject().componentCount(), 2u) << "its transform and its rectangle only";
  EXPECT_NEAR(child->localPosition().magnitude(), 0, 1e-4f);
  EXPECT_NEAR((child->localScale() - Vector3::one()).magnitude(), 0, 1e-5f);
  EXPECT_NEAR(Quaternion::Angle(child->localRotation(), Quaternion::identity()), 0, 1e-3f);
  // The parent and the child share one position, so the frame's offset of 100, 50 is not applied
  // twice.
  EXPECT_NEAR((child->position() - frame->position()).magnitude(), 0, 1e-3f);
}

TEST_F(KitTest, AKitLabelDrawsItsTagsAsStyleWhileAFieldShowsTagsAsTyped) {
  RichText* heading = Kit::Text("Heading", parent(), "<b>X</b>", 20, Kit::TextMain, TextAnchor::MiddleLeft,
                                Kit::FontStyle::Normal);
  // Moved up by 200 to be clear of the field, which is clicked at the canvas centre further down.
  heading->rectTransform()->SetAnchoredPosition({0, 200});
  const KitDrawnGlyphs shown = KitDrawLabel(*heading);
  // The string has eight characters, but the tags are taken out and one bold X is left to draw.
  EXPECT_EQ(shown.glyphs, 1);
  EXPECT_EQ(shown.bold, 1);

  InputField* field = Kit::Field("Search", parent(), "Search");
  field->GetComponent<RectTransform>()->SetSizeDelta({300, 36});
  auto& keyboard = InputSystem::Current().AddDevice<Keyboard>();
  // A frame runs with the new keyboard before it is used, and the layout pass after it places the
  // field for the click.
  rt().Frame();
  canvas->UpdateLayout();
  events->PointerMove(EventSystem::kMouseLeftId, {640, 360});
  events->PointerDown(EventSystem::kMouseLeftId, {640, 360});
  // Down and up at the same point make a click, which gives the field its focus.
  events->PointerUp(EventSystem::kMouseLeftId, {640, 360});
  rt().Frame();
  ASSERT_TRUE(field->isFocused());
  InputSystem::Current().QueueText(keyboard, "<b>");
  // Queued text reaches the field when the next frame reads the input.
  rt().Frame();
  EXPECT_EQ(field->text(), "<b>");
  const Text& typed = *field->textComponent;
  // Searching backwards from position 0 is a test for the start of the string. The label may show
  // more than was typed, so the glyph count below is taken from the label's own text.
  EXPECT_EQ(typed.text.rfind("<b>", 0), 0u) << typed.text;
  const KitDrawnGlyphs drawn = KitDrawLabel(typed);
  EXPECT_EQ(drawn.glyphs, KitVisibleGlyphs(typed.text));
  // A tag that was acted on would have switched the font, or would have gone missing from the
  // glyph count above.
  EXPECT_EQ(drawn.bold, 0);
  // Ends the edit, so that no field is left holding the keyboard.
  field->DeactivateInputField();
}

}  // namespace
