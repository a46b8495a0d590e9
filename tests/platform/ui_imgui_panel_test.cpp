// Immediate-mode panels through the host's seam, headless and without a
// renderer: the panel pass runs once per frame after the late pass, a
// disabled button never reports a press, toggles and text fields write their
// bound values back, a scroll view keeps its position, and the drawing
// transform scales every drawn rectangle.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/imgui/panel.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::PanelHost;
using platform::PanelItem;
using platform::Rect;
namespace Panel = platform::Panel;

// Runs a test's drawing code inside the panel pass and, when given a log, notes the order of its
// two callbacks. The log is not owned: it has to outlive the frames that run while order points at
// it.
class PanelDrawer : public platform::Behaviour {
  PLATFORM_TYPE(PanelDrawer, platform::Behaviour, "Tests.PanelDrawer", 0)

 public:
  std::function<void()> draw;
  std::vector<std::string>* order = nullptr;

 protected:
  void LateUpdate() override {
    if (order != nullptr) order->push_back("LateUpdate");
  }
  void OnGUI() override {
    if (order != nullptr) order->push_back("OnGUI");
    if (draw) draw();
  }
};

class PanelHostTest : public platform_test::RuntimeTest {
 protected:
  // Tests reach the host through this reference: they queue input with the calls ending in Next
  // and read back the items that the last frame recorded.
  PanelHostTest() : host_(rt().AddService<PanelHost>()) {}
  // The callback is kept and runs again on each later frame, so whatever it captures by reference
  // has to stay alive while frames run.
  PanelDrawer& AddDrawer(std::function<void()> draw) {
    auto* drawer = platform::GameObject::Create("Panel")->AddComponent<PanelDrawer>();
    drawer->draw = std::move(draw);
    return *drawer;
  }
  PanelHost& host_;
};

TEST_F(PanelHostTest, ThePanelPassRunsOncePerFrameAfterTheLatePassWithoutARenderer) {
  std::vector<std::string> order;
  PanelDrawer& drawer = AddDrawer([] {
    Panel::BeginArea(Rect(0, 0, 200, 100));
    Panel::Label("hello");
    Panel::EndArea();
  });
  drawer.order = &order;
  rt().RunFrames(3);
  // A second panel pass within a frame would show here as two OnGUI entries in a row.
  EXPECT_EQ(order, (std::vector<std::string>{"LateUpdate", "OnGUI", "LateUpdate", "OnGUI", "LateUpdate", "OnGUI"}));
  EXPECT_EQ(host_.frames(), 3u);
  ASSERT_NE(host_.FindLast("hello"), nullptr);
  EXPECT_GT(host_.FindLast("hello")->rect.width(), 0.0f);
  // Outside the pass the calls draw nothing and report nothing.
  EXPECT_FALSE(Panel::Button("hello"));
}

TEST_F(PanelHostTest, GreekLettersAndDashesAreGlyphsOfTheirOwnNotTheFallback) {
  // A missing glyph would draw as '?' and measure as wide as it.
  AddDrawer([] {
    Panel::BeginArea(Rect(0, 0, 400, 200));
    // Each label repeats one character four times, so the widths compare glyph with glyph.
    for (const char* text : {"????", "\xe2\x80\x94\xe2\x80\x94\xe2\x80\x94\xe2\x80\x94", "\xce\x94\xce\x94\xce\x94\xce\x94"})
      Panel::Label(text);
    Panel::EndArea();
  });
  rt().RunFrames(1);
  const PanelItem* fallback = host_.FindLast("????");
  const PanelItem* dashes = host_.FindLast("\xe2\x80\x94\xe2\x80\x94\xe2\x80\x94\xe2\x80\x94");
  const PanelItem* deltas = host_.FindLast("\xce\x94\xce\x94\xce\x94\xce\x94");
  ASSERT_TRUE(fallback != nullptr && dashes != nullptr && deltas != nullptr);
  // Had these strings fallen back to '?', they would be as wide as the first label. The factors
  // ask for a clear difference, not one that rounding could produce.
  EXPECT_GT(dashes->rect.width(), fallback->rect.width() * 1.5f);
  EXPECT_GT(deltas->rect.width(), fallback->rect.width() * 1.1f);
}

TEST_F(PanelHostTest, ADisabledButtonNeverReportsAPressAndAnEnabledOneReportsOnce) {
  int enabledPresses = 0;
  int disabledPresses = 0;
  AddDrawer([&] {
    Panel::BeginArea(Rect(10, 10, 200, 200), Panel::DefaultBoxStyle());
    if (Panel::Button("Go", 0, 28)) ++enabledPresses;
    // The setting holds for the calls after it, so it is put back to true before the area ends.
    Panel::SetEnabled(false);
    if (Panel::Button("Stop", 0, 28)) ++disabledPresses;
    Panel::SetEnabled(true);
    Panel::EndArea();
  });
  rt().Frame();
  // Both presses are queued before the same frame, so one pass settles them: the first raises its
  // counter, the second ends up in missedPresses.
  host_.PressNext("Go");
  host_.PressNext("Stop");
  rt().Frame();
  EXPECT_EQ(enabledPresses, 1);
  EXPECT_EQ(disabledPresses, 0);
  EXPECT_EQ(host_.missedPresses(), std::vector<std::string>{"Stop"});
  rt().RunFrames(2);
  EXPECT_EQ(enabledPresses, 1);  // a press counts in one frame only
  ASSERT_NE(host_.FindLast("Stop"), nullptr);
  EXPECT_FALSE(host_.FindLast("Stop")->enabled);
  EXPECT_TRUE(host_.FindLast("Go")->enabled);
  // The 28 passed to the button comes back as its height.
  EXPECT_FLOAT_EQ(host_.FindLast("Go")->rect.height(), 28.0f);
}

TEST_F(PanelHostTest, AToggleAndATextFieldWriteTheirBoundValuesBack) {
  bool on = false;
  std::string name = "first";
  int changes = 0;
  AddDrawer([&] {
    Panel::BeginArea(Rect(0, 0, 300, 200));
    // Each call returns true only in the frame that changes its value, so the two edits below
    // bring changes to 2.
    if (Panel::Toggle(on, "Enabled")) ++changes;
    if (Panel::TextField(name, "Name", 200)) ++changes;
    Panel::EndArea();
  });
  rt().Frame();
  host_.SetToggleNext("Enabled", true);
  host_.SetTextNext("Name", "second");
  rt().Frame();
  EXPECT_TRUE(on);
  EXPECT_EQ(name, "second");
  EXPECT_EQ(changes, 2);
  // A frame with nothing queued must neither undo the values nor count as another change.
  rt().Frame();
  EXPECT_TRUE(on);
  EXPECT_EQ(name, "second");
  EXPECT_EQ(changes, 2);
  // The edit was addressed by the label "Name", but the recorded item carries the field's content,
  // so it is looked up by "second".
  ASSERT_NE(host_.FindLast("second"), nullptr);
  EXPECT_EQ(host_.FindLast("second")->kind, PanelItem::Kind::TextField);
}

TEST_F(PanelHostTest, AScrollViewKeepsItsPositionAcrossFrames) {
  platform::Vector2 scroll(0.0f, 40.0f);
  AddDrawer([&] {
    Panel::BeginArea(Rect(0, 0, 300, 120));
    // The position belongs to the test and is passed in on each frame. Thirty rows give the view,
    // 100 high, enough content to be scrolled by 40.
    Panel::BeginScrollView(scroll, 100);
    for (int i = 0; i < 30; ++i) Panel::Label("row " + std::to_string(i));
    Panel::EndScrollView();
    Panel::EndArea();
  });
  rt().RunFrames(4);
  EXPECT_FLOAT_EQ(scroll.y, 40.0f);
  const PanelItem* view = nullptr;
  for (const PanelItem& item : host_.lastFrame())
    if (item.kind == PanelItem::Kind::ScrollView) view = &item;
  ASSERT_NE(view, nullptr);
  const PanelItem* first = host_.FindLast("row 0");
  ASSERT_NE(first, nullptr);
  // Scrolled down by 40, the first row starts 40 above the view's top edge. It is still recorded
  // although it lies outside the view.
  EXPECT_NEAR(first->rect.y(), view->rect.y() - 40.0f, 1.0f);
  // Moving it from outside sticks as well.
  scroll.y = 10.0f;
  rt().RunFrames(2);
  EXPECT_FLOAT_EQ(scroll.y, 10.0f);
  EXPECT_NEAR(host_.FindLast("row 0")->rect.y(), view->rect.y() - 10.0f, 1.0f);
}

TEST_F(PanelHostTest, ADrawingTransformOfTwoDoublesEveryDrawnRectangle) {
  float scale = 1.0f;
  AddDrawer([&] {
    // The scale is read anew in each pass, so changing the captured variable between two frames is
    // enough.
    Panel::SetScale(scale);
    Panel::BeginArea(Rect(10, 20, 300, 200), Panel::DefaultBoxStyle());
    Panel::Label("Title");
    Panel::Space(10);
    Panel::BeginHorizontal();
    Panel::Label("Left", Panel::DefaultLabelStyle(), 80);
    Panel::Button("Right", 60, 24);
    Panel::EndHorizontal();
    Panel::Button("Wide", 0, 30);
    Panel::EndArea();
  });
  rt().Frame();
  // Copied, so that the unscaled items are still there to compare with after the next frame.
  const std::vector<PanelItem> plain = host_.lastFrame();
  scale = 2.0f;
  rt().Frame();
  const std::vector<PanelItem>& scaled = host_.lastFrame();
  // Items are paired by index below, so both frames have to record the same number of them.
  ASSERT_EQ(plain.size(), scaled.size());
  ASSERT_GE(plain.size(), 5u);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(plain[i].text);
    // The button drawn 60 by 24 at scale 1, for example, should come out 120 by 48. The tolerance
    // of 1.5 allows for rounding.
    EXPECT_NEAR(scaled[i].rect.x(), 2.0f * plain[i].rect.x(), 1.5f);
    EXPECT_NEAR(scaled[i].rect.y(), 2.0f * plain[i].rect.y(), 1.5f);
    EXPECT_NEAR(scaled[i].rect.width(), 2.0f * plain[i].rect.width(), 1.5f);
    EXPECT_NEAR(scaled[i].rect.height(), 2.0f * plain[i].rect.height(), 1.5f);
  }
}

}  // namespace
