// Label text drawn headless: best fit, margins and rich text tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "vexa/platform/render/font.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

// Makes labels at the screen's centre and inspects the quads they emit. The labels of a test lie
// on top of each other, which does no harm, because each is drawn into a list of its own and not
// through the canvas.
class TextTest : public platform_test::RuntimeTest {
 protected:
  TextTest() {
    Screen::SetSize(1280, 720);
    root = GameObject::Create("Canvas");
    canvas = root->AddComponent<Canvas>();
  }
  // T picks the label type, Text by default or RichText for tags. Every label starts at font size
  // 20, the size that the best fit results are compared with.
  template <class T = Text>
  T* Label(const std::string& text, Vector2 size) {
    GameObject* object = GameObject::Create("Label", &root->transform());
    object->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, size);
    T* label = object->AddComponent<T>();
    label->text = text;
    label->fontSize = 20.0f;
    return label;
  }
  // The infinite start values let the first vertex set each bound. A label that draws nothing
  // keeps them, so its extents must not be used as numbers.
  struct Drawn {
    int glyphs = 0, boldGlyphs = 0;
    float left = std::numeric_limits<float>::infinity();
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -std::numeric_limits<float>::infinity();
  };
  Drawn Draw(const Text& label) {
    ScreenDrawList list;
    label.Draw(list, 1.0f);
    Drawn d;
    // A glyph counts as bold when its command uses the bold font's atlas, so this tells which font
    // was really drawn and not just which flag was set.
    const Texture2D* boldAtlas = &Canvas::DefaultBoldFont()->atlas();
    for (const ScreenDrawList::Command& c : list.commands()) {
      // Two triangles per glyph make six vertices. Characters without ink, such as spaces, are not
      // expected to add a quad.
      const int quads = c.vertexCount / 6;
      d.glyphs += quads;
      if (c.texture == boldAtlas) d.boldGlyphs += quads;
      for (int i = c.firstVertex; i < c.firstVertex + c.vertexCount; ++i) {
        const ScreenDrawList::Vertex& v = list.vertices()[static_cast<std::size_t>(i)];
        d.left = std::min(d.left, v.x);
        d.lowest = std::min(d.lowest, v.y);
        d.highest = std::max(d.highest, v.y);
      }
    }
    return d;
  }
  GameObject* root;
  Canvas* canvas;
};

TEST_F(TextTest, BestFitShrinksTheTextToItsBoxAndNeverBelowItsMinimum) {
  Text* label = Label("a sentence far too long for a small box at this size", {120, 60});
  label->horizontalOverflow = HorizontalWrapMode::Wrap;
  label->resizeTextForBestFit = true;
  label->resizeTextMinSize = 6;
  label->resizeTextMaxSize = 40;
  const float size = label->drawnFontSize();
  EXPECT_LT(size, 20.0f);
  EXPECT_GE(size, 6.0f);
  EXPECT_EQ(label->fontSize, 20.0f);
  // Best fit tries whole sizes, which is why the probe below can test the next larger one by
  // adding 1.
  EXPECT_EQ(size, std::floor(size));
  // It fits at that size and not one larger.
  Text* probe = Label(label->text, {120, 60});
  probe->horizontalOverflow = HorizontalWrapMode::Wrap;
  probe->fontSize = size;
  EXPECT_LE(probe->preferredHeight(), 60.0f);
  probe->fontSize = size + 1;
  EXPECT_GT(probe->preferredHeight(), 60.0f);
  label->resizeTextMinSize = 16;  // too long even at its minimum
  EXPECT_EQ(label->drawnFontSize(), 16.0f);
  label->resizeTextMinSize = 50;  // a minimum above the maximum uses the maximum
  EXPECT_EQ(label->drawnFontSize(), 40.0f);
  // A short text grows to the maximum; preferred sizes read fontSize.
  Text* shortLabel = Label("ok", {400, 200});
  // Taken before best fit is turned on, at font size 20. It must stay the same when the label is
  // later drawn at 40, or a layout that reads preferred sizes would change with the box it is
  // setting.
  const float preferred = shortLabel->preferredWidth();
  shortLabel->resizeTextForBestFit = true;
  EXPECT_EQ(shortLabel->drawnFontSize(), 40.0f);
  EXPECT_EQ(shortLabel->preferredWidth(), preferred);
}

TEST_F(TextTest, ABestFitLabelThatDoesNotWrapShrinksRatherThanWraps) {
  // The box is 200 high but only 100 wide, so the width is what limits the size. A fit that
  // checked the height alone would stay too large.
  Text* label = Label("one line that is far too wide", {100, 200});
  label->resizeTextForBestFit = true;
  label->resizeTextMinSize = 4;
  label->resizeTextMaxSize = 40;
  const Drawn d = Draw(*label);
  const float size = label->drawnFontSize();
  Text* probe = Label(label->text, {100, 200});
  probe->fontSize = size;
  EXPECT_LE(probe->preferredWidth(), 100.0f);
  // A second line would add about a line's height to the extent, so anything under one and a half
  // font sizes has to be a single line.
  EXPECT_LT(d.highest - d.lowest, size * 1.5f);  // one line
  label->resizeTextMinSize = 12;
  EXPECT_EQ(label->drawnFontSize(), 12.0f);
  probe->fontSize = 12;
  EXPECT_LT(Draw(*label).highest - Draw(*label).lowest, 12 * 1.5f);  // still one line, overflowing
}

TEST_F(TextTest, MarginsMoveAndNarrowTheTextArea) {
  Text* plain = Label("W", {200, 60});
  Text* inset = Label("W", {200, 60});
  inset->margin = Vector4(10, 0, 6, 0);
  EXPECT_NEAR(Draw(*inset).left - Draw(*plain).left, 10.0f, 1e-3f);
  // A line wraps where it would in a box 16 narrower.
  plain->text = inset->text = "aaaa bbbb cccc dddd eeee ffff";
  plain->horizontalOverflow = inset->horizontalOverflow = HorizontalWrapMode::Wrap;
  // The width of three words decides where the first line breaks. With 16 of margin, the three
  // boxes leave the text 12 less, 4 less and 4 more than that, so two cases break after the second
  // word and the last after the third. In the middle case, leaving out either the 10 or the 6
  // would already let the third word fit.
  const float words = Label("aaaa bbbb cccc", {400, 60})->preferredWidth();
  for (float width : {words + 4.0f, words + 12.0f, words + 20.0f}) {
    plain->GetComponent<RectTransform>()->SetSizeDelta({width - 16.0f, 60});
    inset->GetComponent<RectTransform>()->SetSizeDelta({width, 60});
    EXPECT_NEAR(inset->preferredHeight(), plain->preferredHeight(), 1e-3f) << width;
  }
}

TEST_F(TextTest, RichTextTagsStyleTheTextAndBadTagsDrawAsText) {
  const Font& regular = *Canvas::DefaultFont();
  // Counts the characters that have ink in the regular font. A rejected tag is drawn letter by
  // letter, so its expected count depends on the font and cannot be written as a fixed number.
  // NextCodePoint moves pos on, which is why the loop has no increment.
  const auto glyphsOf = [&](const std::string& s) {
    int n = 0;
    for (std::size_t pos = 0; pos < s.size();) {
      const Font::Glyph& g = regular.GetGlyph(Font::NextCodePoint(s, pos));
      n += g.x1 > g.x0 && g.y1 > g.y0 ? 1 : 0;
    }
    return n;
  };
  Text* boldAB = Label("AB", {400, 100});
  boldAB->bold = true;
  // The first two rows are valid tags, which vanish from the output. The next ones must show up as
  // typed: a size that is no number, a tag left open, a close without an open, an unknown tag, and
  // sizes just outside the accepted range. The last row gives a valid tag to a plain Text, which
  // does not read tags at all.
  const struct {
    const char* text;
    bool rich;
    int glyphs;      // drawn quads
    int boldGlyphs;  // of them in bold
  } rows[] = {
      {"<b>AB</b>", true, 2, 2},
      {"A<size=32>B</size>", true, 2, 0},
      {"<size=abc>X", true, glyphsOf("<size=abc>X"), 0},
      {"<b>X", true, glyphsOf("<b>X"), 0},
      {"X</b>", true, glyphsOf("X</b>"), 0},
      {"<i>X</i>", true, glyphsOf("<i>X</i>"), 0},
      {"<size=0>X</size>", true, glyphsOf("<size=0>X</size>"), 0},
      {"<size=1001>X</size>", true, glyphsOf("<size=1001>X</size>"), 0},
      {"<b>X</b>", false, glyphsOf("<b>X</b>"), 0},
  };
  for (const auto& r : rows) {
    Text* label = r.rich ? Label<RichText>(r.text, {400, 100}) : Label<Text>(r.text, {400, 100});
    const Drawn d = Draw(*label);
    EXPECT_EQ(d.glyphs, r.glyphs) << r.text;
    EXPECT_EQ(d.boldGlyphs, r.boldGlyphs) << r.text;
    label->gameObject().SetActive(false);
  }
  // Measured as the text shown.
  EXPECT_NEAR(Label<RichText>("<b>AB</b>", {400, 100})->preferredWidth(), boldAB->preferredWidth(), 1e-3f);
  // A line is as high as its largest size, so one letter at 32 makes the whole line as high as a
  // label set to 32.
  Text* big = Label<RichText>("A<size=32>B</size>", {400, 100});
  Text* line32 = Label("AB", {400, 100});
  line32->fontSize = 32;
  EXPECT_NEAR(big->preferredHeight(), line32->preferredHeight(), 1e-3f);
  // B drawn at 32: taller than the A at 20.
  Text* justB = Label<RichText>("<size=32>B</size>", {400, 100});
  Text* justA = Label<RichText>("A", {400, 100});
  // The sizes differ by 32 / 20 = 1.6. The bound of 1.4 leaves room for A and B not being equally
  // tall.
  EXPECT_GT(Draw(*justB).highest - Draw(*justB).lowest, 1.4f * (Draw(*justA).highest - Draw(*justA).lowest));
  // Nested tags and tags across lines.
  Text* nested = Label<RichText>("<b>A<size=30>B\nC</size>D</b>E", {400, 100});
  EXPECT_EQ(Draw(*nested).boldGlyphs, 4);
  EXPECT_EQ(Draw(*nested).glyphs, 5);
}

}  // namespace
