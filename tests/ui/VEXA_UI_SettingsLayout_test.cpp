// The settings sheet on a canvas of its own: a category sheet of five cards
// (each a vertical layout with a description and one row) or the three-card
// sheet, laid out for phones and desktop windows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vexa/platform/app/application.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "vexa/ui/VEXA_UI_SettingsLayout.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::RectTransform;
using Sheet = VEXA_UI_SettingsLayout;

// Builds a complete settings sheet in code, opens it at chosen screen sizes and compares the
// positions, sizes and visibility it writes with worked-out numbers. The order is fixed: Fresh
// when a table needs a new runtime, then the screen and platform, then Build, then any change to
// the pieces, and last Open, which wakes the sheet and lays it out. Build keeps pointers to the
// pieces in the fixture, so the tests can read them back or take one away. Nodes start centred at
// 100 by 40, so a piece the sheet should have placed but didn't stands out.
RectTransform* SheetNode(GameObject& parent, const std::string& name) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  RectTransform* rect = object->AddComponent<RectTransform>();
  rect->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {100, 40});
  return rect;
}

// Top-left placement as the sheet writes it: x right, y down.
struct SheetBox {
  float x, y, w, h;
};
// Anchored y grows upward, so it is negated: an anchored position of (236, -88) reads as x 236, y
// 88. sizeDelta equals the real size only while both anchors meet in one point, so this suits
// rects the sheet has placed, not stretched ones.
SheetBox BoxOf(const RectTransform* rect) {
  return {rect->anchoredPosition().x, -rect->anchoredPosition().y, rect->sizeDelta().x, rect->sizeDelta().y};
}

// Members are public because the strip functions in a table below reach them through a
// SettingsLayoutTest reference. Each TEST_F body is a derived class, and C++ doesn't let it use
// protected members through a reference to its base.
class SettingsLayoutTest : public platform_test::RuntimeTest {
 public:
  // With false, navigation, categoryButtons and shortcuts stay unset, and that absence is what
  // makes the sheet take its three-card form.
  void Build(bool categories) {
    canvasObject = GameObject::Create("Canvas");
    canvas = canvasObject->AddComponent<platform::Canvas>();
    canvasObject->AddComponent<RectTransform>();
    sheetRect = SheetNode(*canvasObject, "Sheet");
    GameObject& sheetObject = sheetRect->gameObject();
    // Kept inactive until Open, so the sheet doesn't wake before its references are assigned
    // further down.
    sheetObject.SetActive(false);
    sheet = sheetObject.AddComponent<Sheet>();

    RectTransform* header = SheetNode(sheetObject, "Header");
    close = SheetNode(header->gameObject(), "HeaderCloseButton");
    title = SheetNode(header->gameObject(), "Title")->gameObject().AddComponent<platform::Text>();
    // Larger than the compact form's cap of 32, so the cap can be seen to work.
    title->fontSize = 40;
    RectTransform* viewport = SheetNode(sheetObject, "Viewport");
    RectTransform* content = SheetNode(viewport->gameObject(), "Content");
    scroll = viewport->gameObject().AddComponent<platform::ScrollRect>();
    scroll->content = content;
    scroll->viewport = viewport;
    for (int i = 0; i < 5; ++i) {
      RectTransform* card = SheetNode(content->gameObject(), "Card" + std::to_string(i));
      card->gameObject().AddComponent<platform::VerticalLayoutGroup>()->childForceExpandHeight = false;
      RectTransform* description = SheetNode(card->gameObject(), "Description");
      description->gameObject().AddComponent<platform::Text>()->text = "About";
      description->gameObject().AddComponent<platform::LayoutElement>();
      RectTransform* row = SheetNode(card->gameObject(), "Row_" + std::to_string(i));
      row->gameObject().AddComponent<platform::LayoutElement>();
      rowLabels.push_back(SheetNode(row->gameObject(), "Label"));
      rowValues.push_back(SheetNode(row->gameObject(), "Value"));
      sheet->cards.emplace_back(card);
    }
    // Only the first card has a grid. Its three cells give three lines in one column or two lines
    // in two columns.
    RectTransform* gridRect = SheetNode(sheet->cards[0]->gameObject(), "Grid");
    grid = gridRect->gameObject().AddComponent<platform::GridLayoutGroup>();
    gridElement = gridRect->gameObject().AddComponent<platform::LayoutElement>();
    for (int i = 0; i < 3; ++i) SheetNode(gridRect->gameObject(), "Cell" + std::to_string(i));
    // The parent of rowValues[0] is the row itself, so the dropdown sits beside the first row's
    // label and value.
    GameObject& dropdownObject = SheetNode(*rowValues[0]->gameObject().parent(), "Choice")->gameObject();
    dropdown = dropdownObject.AddComponent<platform::Dropdown>();
    RectTransform* list = SheetNode(dropdownObject, "Template");
    SheetNode(list->gameObject(), "Item")->gameObject().AddComponent<platform::Toggle>();
    // The template is a pattern for the list that Show opens, so it stays hidden itself.
    list->gameObject().SetActive(false);
    dropdown->dropdownTemplate = list;

    RectTransform* bar = SheetNode(sheetObject, "Actions");
    for (int i = 0; i < 2; ++i) actions.push_back(SheetNode(bar->gameObject(), "Action" + std::to_string(i)));
    RectTransform* footer = SheetNode(sheetObject, "Footer");
    sheet->header = header;
    sheet->viewport = viewport;
    sheet->content = content;
    sheet->actionBar = bar;
    sheet->footer = footer;
    if (!categories) return;
    RectTransform* nav = SheetNode(sheetObject, "Navigation");
    sheet->navigation = nav;
    for (int i = 0; i < 5; ++i) {
      RectTransform* button = SheetNode(nav->gameObject(), "Category" + std::to_string(i));
      sheet->categoryButtons.emplace_back(button->gameObject().AddComponent<platform::Button>());
      buttonTexts.push_back(SheetNode(button->gameObject(), "Text")->gameObject().AddComponent<platform::Text>());
      marks.push_back(&SheetNode(button->gameObject(), "Selection")->gameObject());
      icons.push_back(SheetNode(button->gameObject(), "Icon")->gameObject().AddComponent<platform::Image>());
    }
    sheet->shortcuts = SheetNode(sheetObject, "Shortcuts");
  }

  // A new runtime and sheet for the next case of a table.
  void Fresh() {
    // The old runtime is destroyed before the next one is made; assigning directly would build the
    // new one while the old still lived. The vectors are cleared because Build appends to them,
    // and index 0 would otherwise still point into the destroyed sheet. Single pointers need no
    // reset, since Build overwrites them. Screen size and platform are set after this call.
    runtime_.reset();
    runtime_ = std::make_unique<platform::Runtime>();
    rowLabels.clear();
    rowValues.clear();
    actions.clear();
    buttonTexts.clear();
    marks.clear();
    icons.clear();
  }

  // Activation wakes the sheet, which checks its references and lays itself out at once, so the
  // tests can read sizes without running a frame.
  void Open() { sheetRect->gameObject().SetActive(true); }

  GameObject* canvasObject = nullptr;
  platform::Canvas* canvas = nullptr;
  RectTransform* sheetRect = nullptr;
  Sheet* sheet = nullptr;
  RectTransform* close = nullptr;
  platform::Text* title = nullptr;
  platform::ScrollRect* scroll = nullptr;
  platform::GridLayoutGroup* grid = nullptr;
  platform::LayoutElement* gridElement = nullptr;
  platform::Dropdown* dropdown = nullptr;
  // Label and value i belong to the row of card i.
  std::vector<RectTransform*> rowLabels, rowValues, actions;
  std::vector<platform::Text*> buttonTexts;
  std::vector<GameObject*> marks;
  std::vector<platform::Image*> icons;
};

// W and H are the sheet's size before scale is applied. rowHeight also tells the test which row
// form to expect: 88 means stacked.
struct SheetCase {
  const char* name;
  int screenW, screenH;
  bool mobile;
  bool setSafe;
  platform::Rect safe;
  float W, H, scale;
  float anchorX;
  SheetBox viewport;
  float buttonWidth;
  SheetBox fourthButton;
  float rowHeight;
  int gridColumns;
};

TEST_F(SettingsLayoutTest, CategorySheetFitsEachScreen) {
  // The sheet is 1280 / 1.2 - 24 = 1042.67 wide on the landscape phone, and the wide form takes
  // 260 of that for navigation and margins, leaving 782.67 for the viewport.
  const float wideV = 1042.6667f - 260.0f;
  // The sheet takes the screen less 24 in each direction, up to 1120 by 740: 480 - 24 = 456 on the
  // portrait phone, where 776 of height is cut to 740. The left inset leaves a safe area from 40
  // to 1920, whose centre is 980 instead of 960, so the sheet moves right by 20. An empty safe
  // area must give the same result as none at all.
  const SheetCase cases[] = {
      // Portrait phone: compact, buttons in rows of three, rows stacked.
      {"portrait phone", 480, 800, true, false, {}, 456, 740, 1, 0, {12, 222, 432, 416}, 144, {0, 48, 144, 48}, 88, 1},
      // Landscape phone: fitted to 1/1.2 of the screen, wide, rows side by side.
      {"landscape phone", 1280, 720, true, false, {}, 1042.6667f, 576, 1.2f, 0, {236, 88, wideV, 576 - 164}, 196,
       {12, 184, 196, 48}, 48, 2},
      {"desktop", 1920, 1080, false, false, {}, 1120, 740, 1, 0, {236, 88, 860, 576}, 196, {12, 184, 196, 48}, 48, 2},
      {"left inset", 1920, 1080, false, true, {40, 0, 1880, 1080}, 1120, 740, 1, 20, {236, 88, 860, 576}, 196,
       {12, 184, 196, 48}, 48, 2},
      {"zero safe area", 1920, 1080, false, true, {0, 0, 0, 0}, 1120, 740, 1, 0, {236, 88, 860, 576}, 196,
       {12, 184, 196, 48}, 48, 2},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Screen, platform and safe area come before Open because the first layout reads them and no
    // frame runs afterwards to correct it.
    platform::Screen::SetSize(c.screenW, c.screenH);
    if (c.mobile) platform::Application::SetPlatformOverride(platform::RuntimePlatform::Android);
    if (c.setSafe) platform::Screen::SetSafeArea(c.safe);
    Build(true);
    Open();

    EXPECT_NEAR(sheetRect->sizeDelta().x, c.W, 0.01f);
    EXPECT_NEAR(sheetRect->sizeDelta().y, c.H, 0.01f);
    EXPECT_NEAR(sheetRect->localScale().x, c.scale, 1e-5f);
    EXPECT_NEAR(sheetRect->anchoredPosition().x, c.anchorX, 1e-3f);
    EXPECT_NEAR(sheetRect->anchoredPosition().y, 0.0f, 1e-3f);
    const SheetBox view = BoxOf(sheet->viewport.get());
    EXPECT_NEAR(view.x, c.viewport.x, 0.01f);
    EXPECT_NEAR(view.y, c.viewport.y, 0.01f);
    EXPECT_NEAR(view.w, c.viewport.w, 0.01f);
    EXPECT_NEAR(view.h, c.viewport.h, 0.01f);
    // The fourth button tells the two forms apart: it starts the second row of three on the
    // portrait phone, and is further down a single column in the wide form.
    const SheetBox fourth = BoxOf(sheet->categoryButtons[3]->GetComponent<RectTransform>());
    EXPECT_NEAR(BoxOf(sheet->categoryButtons[0]->GetComponent<RectTransform>()).w, c.buttonWidth, 0.01f);
    EXPECT_NEAR(fourth.x, c.fourthButton.x, 0.01f);
    EXPECT_NEAR(fourth.y, c.fourthButton.y, 0.01f);
    // Stacked rows put the value under the label; side by side beside it.
    const SheetBox label = BoxOf(rowLabels[0]);
    const SheetBox value = BoxOf(rowValues[0]);
    // The card takes 40 of the width from its rows: 432 - 40 = 392 on the portrait phone, 860 - 40
    // = 820 on the desktop.
    const float rowWidth = c.viewport.w - 40.0f;
    if (c.rowHeight == 88) {
      EXPECT_NEAR(label.w, rowWidth, 0.01f);
      EXPECT_EQ(value.x, 0.0f);
      EXPECT_EQ(value.y, 40.0f);
    } else {
      // The value starts at 30% of the row but no further than 170. On the desktop 0.3 x 820 =
      // 246, so the cap applies, as it does on the landscape phone.
      EXPECT_NEAR(value.x, std::min(0.3f * rowWidth, 170.0f), 0.01f);
      EXPECT_EQ(value.y, 0.0f);
    }
    auto* rowElement = rowLabels[0]->gameObject().parent()->GetComponent<platform::LayoutElement>();
    EXPECT_EQ(rowElement->preferredHeight, c.rowHeight);
    EXPECT_EQ(grid->constraintCount, c.gridColumns);
    // Three cells in two columns need ceil(1.5) = 2 lines, so 104; one column needs 3 lines, so
    // 156. The division is done in float because 3 / 2 in integers would lose the half-filled
    // line.
    EXPECT_EQ(gridElement->preferredHeight, std::ceil(3.0f / static_cast<float>(c.gridColumns)) * 52.0f);
  }
}

TEST_F(SettingsLayoutTest, ThreeCardSheetTakesTwoColumnsFromInnerWidth720) {
  // Desktop at scale 1: the inner width is the screen width less 2 x 24.
  const struct {
    // 748 leaves 700 inside and gives one column of 700. 768 leaves exactly 720 and gives two of
    // (720 - 16) / 2 = 352, so the limit itself already counts as wide enough.
    int screenW;
    int columns;
  } cases[] = {{748, 1}, {768, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screenW);
    Fresh();
    platform::Screen::SetSize(c.screenW, 700);
    Build(false);
    Open();
    const float inner = static_cast<float>(c.screenW) - 48.0f;
    const float cardWidth = (inner - 16.0f * static_cast<float>(c.columns - 1)) / static_cast<float>(c.columns);
    EXPECT_NEAR(BoxOf(sheet->cards[0].get()).w, cardWidth, 0.01f);
    const SheetBox second = BoxOf(sheet->cards[1].get());
    // With two columns the second card stands beside the first at 352 + 16 = 368 and y 0; with one
    // it goes below it at x 0.
    EXPECT_NEAR(second.x, c.columns == 1 ? 0.0f : cardWidth + 16.0f, 0.01f);
    EXPECT_NEAR(second.y, c.columns == 1 ? 620.0f : 0.0f, 0.01f);
    // Every card is shown; the title is capped by the compact form.
    EXPECT_TRUE(sheet->cards[4]->gameObject().activeSelf());
    EXPECT_EQ(title->fontSize, 32.0f);
  }
}

TEST_F(SettingsLayoutTest, SelectingACategoryMarksItsButtonAndShowsItsCard) {
  platform::Screen::SetSize(1920, 1080);
  Build(true);
  Open();
  // Card, bold text, selection mark and icon tint must all change together, for the four buttons
  // left unselected as well as for the chosen one.
  sheet->SelectCategory(2);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const bool selected = i == 2;
    EXPECT_EQ(sheet->cards[static_cast<std::size_t>(i)]->gameObject().activeSelf(), selected);
    EXPECT_EQ(buttonTexts[static_cast<std::size_t>(i)]->bold, selected);
    EXPECT_EQ(marks[static_cast<std::size_t>(i)]->activeSelf(), selected);
    const platform::Color tint = icons[static_cast<std::size_t>(i)]->color;
    // The parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(tint, selected ? (platform::Color{1.0f, 0.506f, 0.0f, 1.0f}) : (platform::Color{0.64f, 0.69f, 0.75f, 1.0f}));
  }
  // An index outside the list is ignored, not clamped: clamping would have moved the selection to
  // 0 or 4.
  for (int outside : {-1, 5}) {
    sheet->SelectCategory(outside);
    EXPECT_EQ(sheet->selectedCategory, 2);
    EXPECT_TRUE(sheet->cards[2]->gameObject().activeSelf());
  }
}

TEST_F(SettingsLayoutTest, SelectingWithoutNavigationChangesNothing) {
  platform::Screen::SetSize(1920, 1080);
  Build(false);
  Open();
  // Without category buttons the player couldn't bring a hidden card back, so the call must leave
  // every card showing.
  sheet->SelectCategory(1);
  EXPECT_EQ(sheet->selectedCategory, 0);
  for (const auto& card : sheet->cards) EXPECT_TRUE(card->gameObject().activeSelf());
}

TEST_F(SettingsLayoutTest, ASteadyFrameLaysOutNothingAndAResizeLaysOutAgain) {
  platform::Screen::SetSize(1920, 1080);
  Build(true);
  Open();
  // Two frames let the layouts that follow opening finish. The count is compared with this settled
  // value, so the test doesn't depend on how many of them there were.
  rt().RunFrames(2);
  const int settled = sheet->layoutCount();
  rt().RunFrames(3);
  EXPECT_EQ(sheet->layoutCount(), settled);
  platform::Screen::SetSize(1280, 720);
  rt().RunFrames(1);
  // Exactly one more: the resize is noticed within a frame and doesn't lay out twice.
  EXPECT_EQ(sheet->layoutCount(), settled + 1);
}

TEST_F(SettingsLayoutTest, AnOpenListIsMovedBackInsideTheSafeArea) {
  platform::Screen::SetSize(1920, 1080);
  Build(true);
  Open();
  rt().RunFrames(1);
  dropdown->options = {{"One", {}}, {"Two", {}}};
  dropdown->Show();
  ASSERT_TRUE(dropdown->IsExpanded());
  auto* list = dropdown->list()->GetComponent<RectTransform>();
  platform::Vector3 corners[4];
  // Its bottom edge 30 pixels below the screen: moved up by 30.
  list->GetWorldCorners(corners);
  // Shifts the list so that its bottom edge, read from corners[0], lands at -30 wherever it
  // opened: from 200, the shift is -230.
  list->transform().SetPosition(list->transform().position() + platform::Vector3{0, -30.0f - corners[0].y, 0});
  const platform::Vector3 below = list->transform().position();
  // Called directly, with no frame in between, so the movement measured is from this call alone.
  sheet->ClampDropdowns();
  EXPECT_NEAR(list->transform().position().y, below.y + 30.0f, 1e-3f);
  // Inside: left where it is.
  const platform::Vector3 inside = list->transform().position();
  sheet->ClampDropdowns();
  // Compared exactly, because a clamp that nudged a list already inside would make it creep a
  // little each time.
  EXPECT_EQ(list->transform().position(), inside);
}

TEST_F(SettingsLayoutTest, ASheetMissingAReferenceWarnsAndDisablesItself) {
  platform_test::LogCapture log;
  Build(true);
  // Cleared after Build but before Open, since the references are checked when the sheet wakes.
  sheet->footer = nullptr;
  Open();
  EXPECT_EQ(log.Count(platform::LogKind::Warning, Sheet::kMissingReferences), 1u);
  EXPECT_FALSE(sheet->enabled());
  EXPECT_FALSE(sheet->ready());
}

TEST_F(SettingsLayoutTest, AMissingPieceIsReportedOnceAndTheRestLaidOut) {
  // Each case takes one piece away before the sheet wakes.
  const struct {
    const char* name;
    const char* warned;  // the object the warning names
    // A function rather than a pointer to the piece, because each row builds its own sheet and the
    // piece doesn't exist yet when the table is written.
    void (*strip)(SettingsLayoutTest&);
  } cases[] = {
      {"card without description", "Card1",
       [](SettingsLayoutTest& t) { platform::DestroyImmediate(t.sheet->cards[1]->transform().Find("Description")->gameObject().GetComponent<platform::Text>()); }},
      {"row without layout element", "Row_1",
       [](SettingsLayoutTest& t) { platform::DestroyImmediate(t.rowLabels[1]->gameObject().parent()->GetComponent<platform::LayoutElement>()); }},
      {"grid without layout element", "Grid", [](SettingsLayoutTest& t) { platform::DestroyImmediate(t.gridElement); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Capturing starts before Open so that a warning given while waking is counted too.
    platform_test::LogCapture log;
    platform::Screen::SetSize(1920, 1080);
    Build(true);
    c.strip(*this);
    Open();
    // Going to card 1, back to 0 and to 1 again lays out both cards named in the table more than
    // once, so a count of 1 proves that the warning isn't repeated. Ending on card 1 leaves it
    // shown for the checks below.
    sheet->SelectCategory(1);
    sheet->SelectCategory(0);
    sheet->SelectCategory(1);
    EXPECT_EQ(log.Count(platform::LogKind::Warning, c.warned), 1u);
    EXPECT_TRUE(sheet->enabled());
    // The card still gets its width and its rows, the action bar its actions.
    EXPECT_NEAR(BoxOf(sheet->cards[1].get()).w, 860.0f, 0.01f);
    EXPECT_GT(BoxOf(sheet->cards[1].get()).h, 0.0f);
    EXPECT_NEAR(BoxOf(rowValues[1]).x, 170.0f, 0.01f);
    EXPECT_NEAR(BoxOf(actions[1]).x, 198.0f, 0.01f);
  }
}

}  // namespace
