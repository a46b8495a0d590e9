// Layout groups, the content size fitter, the forced layout and the layout
// check's work: maths on small rectangle trees, no drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

// Gives each test a 1280 x 720 canvas and helpers for building small trees under it. The helpers
// run no layout themselves: a test builds or changes its tree first and then asks for a layout,
// usually through the canvas.
class LayoutGroupsTest : public platform_test::RuntimeTest {
 protected:
  LayoutGroupsTest() {
    Screen::SetSize(1280, 720);
    root = GameObject::Create("Canvas");
    canvas = root->AddComponent<Canvas>();
  }
  // A null parent stands for the canvas root. All anchors meet in the parent's middle, so size is
  // the node's real size until a group or fitter changes it.
  GameObject* Node(const std::string& name, GameObject* parent, Vector2 size) {
    GameObject* object = GameObject::Create(name, &(parent != nullptr ? parent : root)->transform());
    object->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, size);
    return object;
  }
  // The 50 x 50 is only a starting size. A group that controls heights replaces it with the
  // preferred height given here.
  GameObject* Row(GameObject* parent, float preferredHeight) {
    GameObject* row = Node("Row", parent, {50, 50});
    row->AddComponent<LayoutElement>()->preferredHeight = preferredHeight;
    return row;
  }
  // A child's rectangle against its parent's: left edge, distance of its top
  // edge below the parent's top, width and height.
  struct Placed {
    float x, top, width, height;
  };
  // Rectangles are measured from their own pivot with y pointing up, so the local position is
  // added before the edges are compared. For a centred 300 x 200 parent (xMin -150, yMax 100) and
  // a 200 x 30 child at (-40, 75), x is -40 - 100 + 150 = 10 and top is 100 - (75 + 15) = 10.
  static Placed PlacedIn(const RectTransform& child) {
    const Rect parent = child.ParentRect();
    const Rect r = child.rect();
    const Vector3 p = child.localPosition();
    return {p.x + r.xMin() - parent.xMin(), parent.yMax() - (p.y + r.yMax()), r.width(), r.height()};
  }
  GameObject* root;
  Canvas* canvas;
};

TEST_F(LayoutGroupsTest, GroupsPlaceTheirChildren) {
  struct Case {
    const char* name;
    std::function<GameObject*()> build;  // the group's object
    std::vector<Placed> expected;        // the children that take part, in sibling order
  };
  // The lambdas build nothing yet. The loop below calls them one at a time, so each group is laid
  // out in its own round.
  const Case cases[] = {
      {"vertical, padding 10, spacing 5, sizes kept",
       [&] {
         GameObject* g = Node("Group", nullptr, {300, 200});
         auto* v = g->AddComponent<VerticalLayoutGroup>();
         v->padding = {10, 10, 10, 10};
         v->spacing = 5;
         // With control and expansion both off, the rows keep their 200 x 30. Each top is the one
         // before plus 30 + 5: 10, 45, 80.
         v->childControlWidth = v->childControlHeight = false;
         v->childForceExpandWidth = v->childForceExpandHeight = false;
         for (int i = 0; i < 3; ++i) Node("Row", g, {200, 30});
         return g;
       },
       {{10, 10, 200, 30}, {10, 45, 200, 30}, {10, 80, 200, 30}}},
      {"vertical, padding 6, spacing 4, controlled heights, widths stretched",
       [&] {
         GameObject* g = Node("Group", nullptr, {300, 200});
         auto* v = g->AddComponent<VerticalLayoutGroup>();
         v->padding = {6, 6, 6, 6};
         v->spacing = 4;
         // Only the height expansion is switched off. The other settings keep their defaults,
         // which stretch the rows to 300 - 2 * 6 = 288. The tops advance by 20 + 4: 6, 30, 54.
         v->childForceExpandHeight = false;
         for (int i = 0; i < 3; ++i) Row(g, 20);
         return g;
       },
       {{6, 6, 288, 20}, {6, 30, 288, 20}, {6, 54, 288, 20}}},
      {"horizontal 300 wide, spacing 10, widths controlled and expanded",
       [&] {
         GameObject* g = Node("Group", nullptr, {300, 40});
         auto* h = g->AddComponent<HorizontalLayoutGroup>();
         // Two gaps of 10 leave 280 of the 300 for three cells, so each is 280 / 3 wide. The third
         // starts after two cells and two gaps, at 560 / 3 + 20. The height of 40 is filled as
         // well.
         h->spacing = 10;
         for (int i = 0; i < 3; ++i) Node("Cell", g, {10, 10});
         return g;
       },
       {{0, 0, 280.0f / 3, 40}, {280.0f / 3 + 10, 0, 280.0f / 3, 40}, {560.0f / 3 + 20, 0, 280.0f / 3, 40}}},
      {"an inactive child and an ignored one take no room",
       [&] {
         GameObject* g = Node("Group", nullptr, {300, 200});
         auto* v = g->AddComponent<VerticalLayoutGroup>();
         v->spacing = 5;
         v->childForceExpandHeight = false;
         // Of these four rows only the first and the last count, which puts the last at 30 + 5 =
         // 35. If the skipped rows still cost their spacing, it would land at 45.
         Row(g, 30);
         Row(g, 30)->SetActive(false);
         Row(g, 30)->GetComponent<LayoutElement>()->ignoreLayout = true;
         Row(g, 30);
         return g;
       },
       {{0, 0, 300, 30}, {0, 35, 300, 30}}},
      {"grid 310 wide, 150 x 40 cells, spacing (10, 6)",
       [&] {
         GameObject* g = Node("Grid", nullptr, {310, 300});
         auto* grid = g->AddComponent<GridLayoutGroup>();
         grid->cellSize = {150, 40};
         // Two cells and one gap need 150 + 10 + 150 = 310, exactly the grid's width, so two
         // columns just fit. The fifth cell opens the third row at 2 * (40 + 6) = 92.
         grid->spacing = {10, 6};
         for (int i = 0; i < 5; ++i) Node("Cell", g, {10, 10});
         return g;
       },
       {{0, 0, 150, 40}, {160, 0, 150, 40}, {0, 46, 150, 40}, {160, 46, 150, 40}, {0, 92, 150, 40}}},
      {"a grid whose cell and spacing have no width takes one column",
       [&] {
         GameObject* g = Node("Grid", nullptr, {310, 300});
         auto* grid = g->AddComponent<GridLayoutGroup>();
         grid->cellSize = {0, 40};
         // A cell plus its spacing is 0 wide here, so working out the column count by dividing by
         // that sum would divide by zero. One column is expected, with the second cell at 40.
         grid->spacing = {0, 0};
         for (int i = 0; i < 2; ++i) Node("Cell", g, {10, 10});
         return g;
       },
       {{0, 0, 0, 40}, {0, 40, 0, 40}}},
      {"a grid of the largest fixed column count puts its cells in one row",
       [&] {
         GameObject* g = Node("Grid", nullptr, {310, 300});
         auto* grid = g->AddComponent<GridLayoutGroup>();
         grid->cellSize = {50, 20};
         grid->spacing = {10, 4};
         grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
         // With the largest int, adding even 1 to the column count would overflow. The three cells
         // should simply stand side by side, 50 + 10 apart.
         grid->constraintCount = std::numeric_limits<int>::max();
         for (int i = 0; i < 3; ++i) Node("Cell", g, {10, 10});
         return g;
       },
       {{0, 0, 50, 20}, {60, 0, 50, 20}, {120, 0, 50, 20}}},
  };
  for (const Case& c : cases) {
    GameObject* group = c.build();
    canvas->UpdateLayout();
    // Only children that take part are collected, so that index i means the same child here and in
    // the expected list.
    std::vector<const RectTransform*> laidOut;
    for (std::size_t i = 0; i < group->childCount(); ++i)
      if (LayoutUtility::TakesPart(*group->child(i))) laidOut.push_back(group->child(i)->GetComponent<RectTransform>());
    // This has to stop the test on a mismatch, because the loop below indexes the expected list by
    // the number of children found.
    ASSERT_EQ(laidOut.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < laidOut.size(); ++i) {
      const Placed got = PlacedIn(*laidOut[i]);
      const Placed& want = c.expected[i];
      EXPECT_NEAR(got.x, want.x, 1e-3f) << c.name << " child " << i;
      EXPECT_NEAR(got.top, want.top, 1e-3f) << c.name << " child " << i;
      EXPECT_NEAR(got.width, want.width, 1e-3f) << c.name << " child " << i;
      EXPECT_NEAR(got.height, want.height, 1e-3f) << c.name << " child " << i;
    }
    // Hidden so that this group plays no part in the layouts of the cases that follow.
    group->SetActive(false);
  }
}

TEST_F(LayoutGroupsTest, AFitterGivesTheContentItsPreferredHeightAndGrowsWithEachRow) {
  GameObject* content = Node("Content", nullptr, {300, 10});
  auto* rect = content->GetComponent<RectTransform>();
  rect->SetPivot({0.5f, 1.0f});
  // Taken after the pivot is set, since moving the pivot can shift the edge. The last check
  // compares against this value.
  const float top = rect->localPosition().y + rect->rect().yMax();
  auto* v = content->AddComponent<VerticalLayoutGroup>();
  v->padding = {0, 0, 4, 4};
  v->spacing = 2;
  v->childForceExpandHeight = false;
  content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  for (int i = 0; i < 3; ++i) Row(content, 30);
  canvas->UpdateLayout();
  // The vertical padding is 8, the three rows take 90 and the two gaps 4, which makes 102. A
  // fourth row adds 30 + 2 and brings it to 134.
  EXPECT_NEAR(rect->rect().height(), 8 + 3 * 30 + 2 * 2, 1e-4f);
  Row(content, 30);
  canvas->UpdateLayout();
  EXPECT_NEAR(rect->rect().height(), 8 + 4 * 30 + 3 * 2, 1e-4f);
  // Pivoted at its top, it grew downward.
  EXPECT_NEAR(rect->localPosition().y + rect->rect().yMax(), top, 1e-4f);
}

TEST_F(LayoutGroupsTest, AnAspectFitterTakesTheLargestCentredRectOfItsRatioOrLeavesABadRatioAlone) {
  GameObject* frame = Node("Frame", nullptr, {400, 300});
  // A not-a-number value fails every comparison, so a plain test for ratio <= 0 would let it
  // through. That is why it has a case of its own beside zero, the negative ratio and infinity.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // At ratio 2 the full width of 400 gives a height of 200, leaving 50 above and below. At 0.5
  // that width would need a height of 800, so the height of 300 decides instead: 150 wide, with
  // 125 left on each side.
  const struct {
    float ratio;
    AspectRatioFitter::AspectMode mode;
    Placed expected;  // in the 400 x 300 frame
  } cases[] = {
      {2.0f, AspectRatioFitter::AspectMode::FitInParent, {0, 50, 400, 200}},
      {0.5f, AspectRatioFitter::AspectMode::FitInParent, {125, 0, 150, 300}},
      {4.0f / 3.0f, AspectRatioFitter::AspectMode::FitInParent, {0, 0, 400, 300}},
      // Left as built: 60 x 40 about its pivot in the middle.
      {2.0f, AspectRatioFitter::AspectMode::None, {185, 140, 60, 40}},
      {0.0f, AspectRatioFitter::AspectMode::FitInParent, {185, 140, 60, 40}},
      {-1.0f, AspectRatioFitter::AspectMode::FitInParent, {185, 140, 60, 40}},
      {nan, AspectRatioFitter::AspectMode::FitInParent, {185, 140, 60, 40}},
      {inf, AspectRatioFitter::AspectMode::FitInParent, {185, 140, 60, 40}},
  };
  for (const auto& c : cases) {
    GameObject* map = Node("Map", frame, {60, 40});
    // For the cases left alone, this pivot explains the expected place: it lies in the frame's
    // middle, 200 from the left and 150 from the top. The rectangle starts 0.25 * 60 = 15 left of
    // it and 0.25 * 40 = 10 above it, at (185, 140).
    map->GetComponent<RectTransform>()->SetPivot({0.25f, 0.75f});  // the centring holds for any pivot
    auto* fitter = map->AddComponent<AspectRatioFitter>();
    fitter->aspectRatio = c.ratio;
    fitter->aspectMode = c.mode;
    canvas->UpdateLayout();
    const Placed got = PlacedIn(*map->GetComponent<RectTransform>());
    EXPECT_NEAR(got.x, c.expected.x, 1e-3f) << c.ratio;
    EXPECT_NEAR(got.top, c.expected.top, 1e-3f) << c.ratio;
    EXPECT_NEAR(got.width, c.expected.width, 1e-3f) << c.ratio;
    EXPECT_NEAR(got.height, c.expected.height, 1e-3f) << c.ratio;
    DestroyImmediate(map);
  }
}

TEST_F(LayoutGroupsTest, AnAspectFitterFollowsItsParentOnceAndASteadyCanvasRunsNoPass) {
  GameObject* frame = Node("Frame", nullptr, {400, 300});
  GameObject* map = Node("Map", frame, {10, 10});
  auto* fitter = map->AddComponent<AspectRatioFitter>();
  fitter->aspectRatio = 2.0f;
  fitter->aspectMode = AspectRatioFitter::AspectMode::FitInParent;
  canvas->UpdateLayout();
  const RectTransform& rect = *map->GetComponent<RectTransform>();
  EXPECT_NEAR(rect.rect().width(), 400.0f, 1e-3f);
  EXPECT_NEAR(rect.rect().height(), 200.0f, 1e-3f);
  // Only the parent changes here, and the fitter has to follow it: 600 wide at ratio 2 gives a
  // height of 300.
  frame->GetComponent<RectTransform>()->SetSizeDelta({600, 400});
  canvas->UpdateLayout();
  EXPECT_NEAR(rect.rect().width(), 600.0f, 1e-3f);
  EXPECT_NEAR(rect.rect().height(), 300.0f, 1e-3f);
  // Both counters are read once the tree has settled. The updates after this must leave them as
  // they are, so checking for changes may not itself count as a pass.
  const std::uint64_t passes = canvas->layoutPassCount(), fits = fitter->layoutCount();
  for (int frameIndex = 0; frameIndex < 3; ++frameIndex) canvas->UpdateLayout();
  EXPECT_EQ(canvas->layoutPassCount(), passes);
  EXPECT_EQ(fitter->layoutCount(), fits);
  // A new ratio is a setting of its own: one more pass.
  fitter->aspectRatio = 3.0f;
  // The first call does the work and the second must find none, so two calls add one pass. The
  // height becomes 600 / 3 = 200.
  canvas->UpdateLayout();
  canvas->UpdateLayout();
  EXPECT_EQ(canvas->layoutPassCount(), passes + 1);
  EXPECT_NEAR(rect.rect().height(), 200.0f, 1e-3f);
}

TEST_F(LayoutGroupsTest, AForcedLayoutReadsAWrappedLabelsHeight) {
  GameObject* card = Node("Card", nullptr, {160, 10});
  auto* v = card->AddComponent<VerticalLayoutGroup>();
  v->padding = {5, 5, 5, 5};
  GameObject* labelObject = Node("Label", card, {10, 10});
  auto* label = labelObject->AddComponent<Text>();
  label->text = "several words that cannot share one line at this width";
  label->fontSize = 16;
  label->horizontalOverflow = HorizontalWrapMode::Wrap;
  // This lays out the card on the spot, without an update of the canvas. The label gets 160 - 5 -
  // 5 = 150 of width, and its text wraps at that width.
  LayoutRebuilder::ForceRebuildLayoutImmediate(*card->GetComponent<RectTransform>());
  EXPECT_NEAR(labelObject->GetComponent<RectTransform>()->rect().width(), 150, 1e-4f);
  const float wrapped = label->preferredHeight();
  // Overflow mode is switched on just long enough to measure the text as a single line. Wrapping
  // has to be restored before the card's preferred size is read below, since that depends on the
  // label's current mode.
  label->horizontalOverflow = HorizontalWrapMode::Overflow;
  const float oneLine = label->preferredHeight();
  label->horizontalOverflow = HorizontalWrapMode::Wrap;
  EXPECT_GT(wrapped, 2.5f * oneLine);
  // Axis 1 is the vertical one, so the card wants the wrapped label's height plus 5 of padding at
  // the top and 5 at the bottom.
  EXPECT_NEAR(LayoutUtility::GetPreferredSize(*card->GetComponent<RectTransform>(), 1), wrapped + 10, 1e-3f);
}

// Each kind of change to a settled tree is laid out by the next check, which
// leaves the tree settled: a further check runs no pass. The card (a fitted
// vertical group 300 wide) holds rows A and B, 30 high, and a holder 40
// high whose inner panel stretches over it and splits its width between
// two cells in a horizontal group. A change of the card's padding narrows
// the holder in the pass itself, and the inner group follows in that pass.
TEST_F(LayoutGroupsTest, EachKindOfChangeIsLaidOutByOneCheckThatLeavesTheTreeSettled) {
  // The parts of one card that the cases change or measure. The cell is the first of the two in
  // the inner group.
  struct Tree {
    GameObject* card;
    VerticalLayoutGroup* group;
    GameObject* a;
    GameObject* b;
    RectTransform* cell;
  };
  // Every case gets a fresh card with known figures: a height of 30 + 30 + 40 = 100, and 300 / 2 =
  // 150 for each inner cell.
  auto build = [this] {
    Tree t{};
    t.card = Node("Card", nullptr, {300, 10});
    t.group = t.card->AddComponent<VerticalLayoutGroup>();
    t.group->childForceExpandHeight = false;
    t.card->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    t.a = Row(t.card, 30);
    t.b = Row(t.card, 30);
    GameObject* holder = Row(t.card, 40);
    GameObject* inner = GameObject::Create("Inner", &holder->transform());
    inner->AddComponent<RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    inner->AddComponent<HorizontalLayoutGroup>();
    t.cell = Node("Cell", inner, {10, 10})->GetComponent<RectTransform>();
    Node("Cell", inner, {10, 10});
    return t;
  };
  struct Case {
    const char* name;
    std::function<void(Tree&)> change;
    float cardHeight, cellWidth;
  };
  // Heights start from 100. Raising A to 50 gives 120, spacing of 5 in two gaps gives 110, losing
  // a row of 30 gives 70 and adding one gives 130. The cells change only in the last two cases: a
  // 400 wide card gives 200 each, while a left padding of 100 leaves 200 to share, 100 each.
  const Case cases[] = {
      {"a layout element's preferred height", [](Tree& t) { t.a->GetComponent<LayoutElement>()->preferredHeight = 50; },
       120, 150},
      {"the group's spacing", [](Tree& t) { t.group->spacing = 5; }, 110, 150},
      {"a row hidden", [](Tree& t) { t.b->SetActive(false); }, 70, 150},
      {"a row left out of the layout", [](Tree& t) { t.a->GetComponent<LayoutElement>()->ignoreLayout = true; }, 70,
       150},
      {"a row added", [this](Tree& t) { Row(t.card, 30); }, 130, 150},
      {"the card widened from outside",
       [](Tree& t) {
         RectTransform* rect = t.card->GetComponent<RectTransform>();
         // The height is passed back unchanged because the fitter decides it; only the width comes
         // from outside.
         rect->SetSizeDelta({400, rect->sizeDelta().y});
       },
       100, 200},
      {"the card's padding, narrowing its rows", [](Tree& t) { t.group->padding.left = 100; }, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree = build();
    canvas->UpdateLayout();
    // The starting figures are asserted first, since the expected results are worked out from
    // them.
    ASSERT_NEAR(tree.card->GetComponent<RectTransform>()->rect().height(), 100, 1e-3f);
    ASSERT_NEAR(tree.cell->rect().width(), 150, 1e-3f);
    c.change(tree);
    canvas->UpdateLayout();
    EXPECT_NEAR(tree.card->GetComponent<RectTransform>()->rect().height(), c.cardHeight, 1e-3f);
    EXPECT_NEAR(tree.cell->rect().width(), c.cellWidth, 1e-3f);
    // The inner group depends on widths that the outer one sets during the pass. Had it been left
    // a step behind, this further check would run another pass and the count would rise.
    const std::uint64_t passes = canvas->layoutPassCount();
    canvas->UpdateLayout();
    EXPECT_EQ(canvas->layoutPassCount(), passes);
    DestroyImmediate(tree.card);
  }
  // A row moved first is placed first.
  Tree tree = build();
  canvas->UpdateLayout();
  // Neither a size nor the number of children changes, so the new order alone has to trigger the
  // layout. B moves to the top and A follows at 30.
  tree.b->transform().SetAsFirstSibling();
  canvas->UpdateLayout();
  EXPECT_NEAR(PlacedIn(*tree.b->GetComponent<RectTransform>()).top, 0, 1e-3f);
  EXPECT_NEAR(PlacedIn(*tree.a->GetComponent<RectTransform>()).top, 30, 1e-3f);
}

// A list like a settings page: a fitted vertical content of rows, each a
// horizontal group holding a label.
class LayoutWorkTest : public LayoutGroupsTest {
 protected:
  // The last of the six rows starts hidden, so tests can see what showing it costs. No layout runs
  // here; the first one belongs to the test.
  LayoutWorkTest() {
    GameObject* content = Node("Content", nullptr, {400, 10});
    contentGroup = content->AddComponent<VerticalLayoutGroup>();
    contentGroup->childForceExpandHeight = false;
    fitter = content->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 6; ++i) {
      GameObject* row = Node("Row", content, {10, 10});
      rows.push_back(row->AddComponent<HorizontalLayoutGroup>());
      GameObject* labelObject = Node("Label", row, {10, 10});
      labels.push_back(labelObject->AddComponent<Text>());
      labels.back()->text = "row " + std::to_string(i);
    }
    rows.back()->gameObject().SetActive(false);
  }
  // One count per row in list order, the hidden row included. Comparing two snapshots shows which
  // row was laid out and also that the others were not.
  std::vector<std::uint64_t> Counts() const {
    std::vector<std::uint64_t> counts;
    for (const LayoutGroup* row : rows) counts.push_back(row->layoutCount());
    return counts;
  }
  VerticalLayoutGroup* contentGroup;
  ContentSizeFitter* fitter;
  std::vector<HorizontalLayoutGroup*> rows;
  std::vector<Text*> labels;
};

TEST_F(LayoutWorkTest, ASteadyCanvasRunsNoLayoutPassAndAllocatesNothing) {
  // The list is created once and only cleared between draws, so its storage can be reused. The two
  // draws before the measurement take care of work that is needed just once, such as the first
  // layout.
  ScreenDrawList list;
  canvas->Draw(list);
  list.Clear();
  canvas->Draw(list);
  const std::uint64_t passes = canvas->layoutPassCount();
  EXPECT_GE(passes, 1u);
  // Read after the expectation above, so that only the hundred draws lie between the two readings.
  const std::uint64_t before = AllocationCounter::ThreadCount();
  for (int frame = 0; frame < 100; ++frame) {
    list.Clear();
    canvas->Draw(list);
  }
  EXPECT_EQ(AllocationCounter::ThreadCount(), before);
  EXPECT_EQ(canvas->layoutPassCount(), passes);
}

TEST_F(LayoutWorkTest, AChangedLabelLaysOutItsRowAndTheGroupsAboveOnce) {
  // The tree is settled before the counters are read, so any later increase is due to the new
  // label.
  canvas->UpdateLayout();
  canvas->UpdateLayout();
  const std::uint64_t passes = canvas->layoutPassCount();
  const std::vector<std::uint64_t> before = Counts();
  const std::uint64_t content = contentGroup->layoutCount(), fitted = fitter->layoutCount();
  // The change travels upwards: the longer text alters what row 2 asks for, which concerns the
  // content group and its fitter. Each of them runs once, and the other rows keep their counts.
  labels[2]->text = "a longer label of row two";
  canvas->UpdateLayout();
  canvas->UpdateLayout();
  EXPECT_EQ(canvas->layoutPassCount(), passes + 1);
  std::vector<std::uint64_t> expected = before;
  expected[2] += 1;
  EXPECT_EQ(Counts(), expected);
  EXPECT_EQ(contentGroup->layoutCount(), content + 1);
  EXPECT_EQ(fitter->layoutCount(), fitted + 1);
  // A hidden row shown again is laid out again, and the content grows.
  const float height = contentGroup->GetComponent<RectTransform>()->rect().height();
  rows.back()->gameObject().SetActive(true);
  canvas->UpdateLayout();
  // The earlier count was taken while the row was hidden, and nothing may have been added to it
  // until the row was shown.
  EXPECT_EQ(rows.back()->layoutCount(), before.back() + 1);
  EXPECT_GT(contentGroup->GetComponent<RectTransform>()->rect().height(), height);
}

}  // namespace
