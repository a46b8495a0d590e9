// The city map overlay: what it builds once, its layout for a table of frame
// sizes, the rows, pins and details of the destinations, the player arrow,
// the marker leading to a tracked destination, the throttled distance text
// and the popup canvas it raises above itself and gives back.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/city/LindmoorNavigation.h"
#include "vexa/demo/city/LindmoorNavigationUI.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/widgets.h"
#include "vexa/ui/VEXA_UI_Informer.h"
#include "tests/demo/city/lindmoor_test_support.h"
#include "tests/support/runtime_fixture.h"

namespace demo_test {
namespace {

using platform::GameObject;
using platform::Vector2;
using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::Lindmoor::LindmoorNavigation;
using QuorvaneGames::Lindmoor::LindmoorNavigationUI;

std::vector<std::string>& OverlayMessages() { return LindmoorTestMessages::Lines(); }

// Exact comparison, alpha included: the expected colours are constants that are shown as they are,
// not computed.
bool OverlaySameColour(platform::Color a, platform::Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Fixture that builds one map with two destinations. Overlay() has to run before Part() and the
// accessors built on it, because it sets nav_ and ui_.
class NavigationUITest : public platform_test::RuntimeTest {
 protected:
  void SetUp() override {
    // This is also the canvas's reference size, so canvas units equal pixels until a test picks
    // another size.
    platform::Screen::SetSize(1920, 1080);
  }
  void TearDown() override {
    // Time scale and screen outlive a test, and an opened map stops time, so both are put back
    // here.
    platform::Time::SetTimeScale(1.0f);
    platform::Screen::Reset();
  }

  VEXA_CarController* Player(Vector3 at) { return LindmoorTestCar("OverlayCar", at, {}, {}, true); }

  // Destination 0: number 3, available, its slot blocked by nothing but
  // lacking ground; destination 1: number 8, planned.
  LindmoorNavigationUI* Overlay() {
    GameObject* object = GameObject::Create("City Map");
    nav_ = object->AddComponent<LindmoorNavigation>();
    LindmoorNavigation::Destination railway;
    railway.number = 3;
    railway.title = "Freight railway";
    railway.description = "A train.";
    railway.tip = "Wait at a crossing.";
    railway.entrance = {50.0f, 0.0f, 100.0f};
    // The arrival slot hangs 900 m up with no ground close beneath it, which is how a test gets a
    // refused travel.
    railway.arrivals = {{50.0f, 900.0f, 100.0f}};
    // A copy, so both destinations share entrance and slot and their pins lie on the same map
    // point; they differ in number, title and availability.
    LindmoorNavigation::Destination cliff = railway;
    cliff.number = 8;
    cliff.title = "Cliff edge";
    cliff.available = false;
    nav_->destinations = {railway, cliff};
    // Added after the destinations are set, so that the interface finds them when it builds its
    // rows and pins.
    ui_ = object->AddComponent<LindmoorNavigationUI>();
    rt().Frame();
    rt().Frame();
    return ui_;
  }
  // Looks down from the canvas by path and finds inactive parts as well, which the tests need
  // while the map is closed.
  platform::Transform& Part(const char* path) {
    platform::Transform* found = ui_->canvas()->transform().Find(path);
    EXPECT_NE(found, nullptr) << path;
    return *found;
  }
  platform::RectTransform& RectOf(const char* path) {
    return *Part(path).gameObject().GetComponent<platform::RectTransform>();
  }
  platform::Text& TextOf(const char* path) { return *Part(path).gameObject().GetComponent<platform::Text>(); }
  platform::Button& ButtonOf(const char* path) { return *Part(path).gameObject().GetComponent<platform::Button>(); }

  LindmoorNavigation* nav_ = nullptr;
  LindmoorNavigationUI* ui_ = nullptr;
  LindmoorTestMessages messages_;
};

constexpr const char* kFrame = "Safe Area/Map Overlay/Map Frame";
constexpr const char* kDetails = "Safe Area/Map Overlay/Map Frame/Selected Location";

// The order of the setup is part of the case: the popup exists before the map is built, so the map
// can find it and put it one above its own 250. Destroying the interface gives back both the order
// of 7 and the sorting flag.
TEST_F(NavigationUITest, TheOverlayCanvasSitsAboveTheHudAndRaisesThePopupOverItself) {
  GameObject* popupObject = GameObject::Create("Popup");
  auto* informer = popupObject->AddComponent<QuorvaneGames::VEXA_UI_Informer>();
  informer->cGroup = platform::Ref<platform::CanvasGroup>(popupObject->AddComponent<platform::CanvasGroup>());
  auto* popupCanvas = popupObject->AddComponent<platform::Canvas>();
  popupCanvas->sortingOrder = 7;
  Overlay();
  platform::Canvas* canvas = ui_->canvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->gameObject().name(), "Test Areas Canvas");
  EXPECT_EQ(canvas->sortingOrder, 250);
  auto* scaler = canvas->gameObject().GetComponent<platform::CanvasScaler>();
  ASSERT_NE(scaler, nullptr);
  EXPECT_EQ(scaler->referenceResolution, Vector2(1920.0f, 1080.0f));
  EXPECT_EQ(scaler->matchWidthOrHeight, 0.5f);
  EXPECT_TRUE(popupCanvas->overrideSorting);
  EXPECT_EQ(popupCanvas->sortingOrder, 251);
  EXPECT_FALSE(Part("Safe Area/Map Overlay").gameObject().activeSelf());

  rt().DestroyImmediate(ui_);
  EXPECT_FALSE(popupCanvas->overrideSorting);
  EXPECT_EQ(popupCanvas->sortingOrder, 7);
}

// The informer on a heads-up canvas, its panel on a child: only the panel
// is raised over the map, and the canvas it was given goes with the overlay.
TEST_F(NavigationUITest, ThePopupsOwnPanelIsRaisedNotTheCanvasTheInformerSitsOn) {
  GameObject* hud = GameObject::Create("Hud");
  auto* hudCanvas = hud->AddComponent<platform::Canvas>();
  hudCanvas->sortingOrder = 1;
  auto* informer = hud->AddComponent<QuorvaneGames::VEXA_UI_Informer>();
  GameObject* panel = GameObject::Create("Informer", &hud->transform());
  // The group names the object to raise. This panel has no canvas of its own, so one has to be
  // added, unlike in the test before, where an existing one was borrowed.
  informer->cGroup = platform::Ref<platform::CanvasGroup>(panel->AddComponent<platform::CanvasGroup>());
  Overlay();
  EXPECT_FALSE(hudCanvas->overrideSorting);
  EXPECT_EQ(hudCanvas->sortingOrder, 1);
  auto* raised = panel->GetComponent<platform::Canvas>();
  ASSERT_NE(raised, nullptr);
  EXPECT_TRUE(raised->overrideSorting);
  EXPECT_EQ(raised->sortingOrder, 251);
  rt().DestroyImmediate(ui_);
  rt().Frame();  // the added canvas goes at the end of the frame
  EXPECT_EQ(panel->GetComponent<platform::Canvas>(), nullptr);
}

TEST_F(NavigationUITest, TheFrameTakesTheWideMiddleOrStackedFormByItsWidth) {
  // In a row, -1 means that the value depends on the canvas size and is checked through W, H and L
  // alone.
  struct Row {
    int screenW, screenH;
    const char* form;
    float detailsX, detailsY, detailsW, detailsH;  // for the frame W, H the screen gives
    bool compact;
  };
  // 1920 × 1080 gives a 1920 × 1080 canvas; the others are read back from the canvas.
  const Row rows[] = {
      {1920, 1080, "wide", 1236.0f, 95.0f, 290.0f, 770.0f, false},
      {1920, 379, "wide, low", -1.0f, 95.0f, 290.0f, -1.0f, true},
      {900, 1800, "middle", -1.0f, 95.0f, 275.0f, -1.0f, false},
      {500, 2000, "stacked", 214.0f, -1.0f, -1.0f, -1.0f, true},
  };
  Overlay();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.form);
    platform::Screen::SetSize(row.screenW, row.screenH);
    rt().Frame();
    rt().Frame();
    // The scaler weighs width and height equally, so its scale is the square root of the product
    // of both ratios. 900 × 1800 gives 0.884 and a canvas of about 1018 × 2036, which makes W 986:
    // the middle form.
    const Vector2 canvas = ui_->canvas()->gameObject().GetComponent<platform::RectTransform>()->rect().size();
    // The frame is capped at 1540 by 880, and L is its height less 110. 1920 × 379 gives a canvas
    // about 640 high, so H is 600 and L 490, under the compact limit of 520.
    const float W = std::min(canvas.x - 32.0f, 1540.0f), H = std::min(canvas.y - 40.0f, 880.0f), L = H - 110.0f;
    EXPECT_EQ(RectOf(kFrame).sizeDelta(), Vector2(W, H));
    platform::RectTransform& details = RectOf(kDetails);
    platform::RectTransform& map = RectOf("Safe Area/Map Overlay/Map Frame/Map Area");
    const Vector2 at = details.anchoredPosition(), size = details.sizeDelta();
    // Details of 290 plus a margin of 14 make 304; the map gives up that much twice, 608 in total.
    // At W = 1540 the details start at 1236 and the map is 932 wide.
    if (W >= 1050.0f) {
      EXPECT_EQ(at, Vector2(W - 304.0f, -95.0f));
      EXPECT_EQ(size, Vector2(290.0f, L));
      EXPECT_EQ(map.sizeDelta().x, W - 608.0f);
    } else if (W > 740.0f) {
      EXPECT_EQ(at, Vector2(W - 287.0f, -95.0f));
      EXPECT_EQ(size, Vector2(275.0f, L));
      EXPECT_EQ(map.sizeDelta().x, W - 547.0f);
    } else {
      // The map above the details in the right-hand column.
      EXPECT_EQ(at, Vector2(214.0f, -(0.43f * L + 100.0f)));
      // Offsets count down from the top, hence the minus. With L at 770 the map is 331 high and
      // ends at 423, and the details begin at 431, a gap of 8.
      EXPECT_EQ(map.anchoredPosition(), Vector2(214.0f, -92.0f));
      EXPECT_EQ(map.sizeDelta(), Vector2(W - 226.0f, 0.43f * L));
    }
    if (row.detailsX >= 0.0f) {
      EXPECT_EQ(at.x, row.detailsX);
    }
    if (row.detailsH >= 0.0f) {
      EXPECT_EQ(size, Vector2(row.detailsW, row.detailsH));
    }
    // The form names are tied to the width limits here, so a row whose canvas lands in another
    // form fails instead of quietly testing the wrong branch.
    EXPECT_EQ(std::string(row.form) == "middle", W > 740.0f && W < 1050.0f);
    EXPECT_EQ(std::string(row.form) == "stacked", W <= 740.0f);
    // The height of the details decides, not the form: in the stacked form they share L with the
    // map and come out low even on a tall screen.
    const bool compact = size.y < 520.0f;
    EXPECT_EQ(compact, row.compact);
    EXPECT_EQ(Part("Safe Area/Map Overlay/Map Frame/Selected Location/Eyebrow").gameObject().activeSelf(), !compact);
    EXPECT_EQ(Part("Safe Area/Map Overlay/Map Frame/Selected Location/Tip").gameObject().activeSelf(), !compact);
    EXPECT_EQ(TextOf("Safe Area/Map Overlay/Map Frame/Selected Location/Title").fontSize, compact ? 23.0f : 29.0f);
  }
  // A new safe area lays the frame out again.
  platform::Screen::SetSize(1920, 1080);
  rt().Frame();
  // Back at 1920 × 1080 the frame is 1540 wide, so a width under 1000 shows that the safe area
  // alone caused the new layout.
  platform::Screen::SetSafeArea(platform::Rect(0.0f, 0.0f, 1000.0f, 1080.0f));
  rt().Frame();
  rt().Frame();
  EXPECT_LT(RectOf(kFrame).sizeDelta().x, 1000.0f);
  platform::Screen::ClearSafeArea();
}

TEST_F(NavigationUITest, RowsPinsAndDetailsShowTheSelectionAndWhatIsPlanned) {
  Player({0.0f, 0.6f, 0.0f});
  Overlay();
  const char* rowPath = "Safe Area/Map Overlay/Map Frame/Locations/Locations List/Viewport/Content/Location 3";
  const char* plannedRowPath = "Safe Area/Map Overlay/Map Frame/Locations/Locations List/Viewport/Content/Location 8";
  EXPECT_EQ(TextOf((std::string(rowPath) + "/Label").c_str()).text, "03   Freight railway");
  EXPECT_EQ(TextOf((std::string(plannedRowPath) + "/Label").c_str()).text, "08   Cliff edge\n     COMING LATER");
  const char* pin3 = "Safe Area/Map Overlay/Map Frame/Map Area/Map/Map Pin 3";
  const char* pin8 = "Safe Area/Map Overlay/Map Frame/Map Area/Map/Map Pin 8";
  // Both helpers look the part up again at each call, so they give the colour after the latest
  // click.
  auto colour = [&](const std::string& path) { return Part(path.c_str()).gameObject().GetComponent<platform::Image>()->color; };
  auto label = [&](const std::string& path) { return TextOf((path + "/Label").c_str()).color; };
  // Destination 0 is selected.
  EXPECT_TRUE(OverlaySameColour(colour(rowPath), LindmoorNavigationUI::Accent));
  EXPECT_TRUE(OverlaySameColour(label(rowPath), LindmoorNavigationUI::Background));
  EXPECT_TRUE(OverlaySameColour(colour(pin3), LindmoorNavigationUI::Accent));
  EXPECT_TRUE(OverlaySameColour(colour(pin8), LindmoorNavigationUI::Planned));
  EXPECT_TRUE(OverlaySameColour(label(pin8), platform::Color::white()));
  // The pin is placed by its anchor, a fraction of the map, so it stays on its point when the map
  // is resized.
  EXPECT_EQ(RectOf(pin3).anchorMin(), LindmoorNavigation::MapPoint({50.0f, 0.0f, 100.0f}, nav_->mapBounds));
  EXPECT_TRUE(ButtonOf("Safe Area/Map Overlay/Map Frame/Selected Location/Travel Here").interactable);

  // A row click selects the planned area: its pin in the accent colour, both buttons off.
  ButtonOf(plannedRowPath).onClick.Invoke();
  rt().Frame();
  EXPECT_EQ(nav_->SelectedIndex(), 1);
  EXPECT_TRUE(OverlaySameColour(colour(pin8), LindmoorNavigationUI::Accent));
  EXPECT_TRUE(OverlaySameColour(colour(rowPath), LindmoorNavigationUI::Background));
  EXPECT_EQ(TextOf("Safe Area/Map Overlay/Map Frame/Selected Location/Status").text, "LOCATION CONFIRMED\nCOMING LATER");
  EXPECT_FALSE(ButtonOf("Safe Area/Map Overlay/Map Frame/Selected Location/Travel Here").interactable);
  EXPECT_FALSE(ButtonOf("Safe Area/Map Overlay/Map Frame/Selected Location/Set Destination").interactable);

  // "Travel Here" on a refused travel shows the reason.
  ButtonOf(pin3).onClick.Invoke();
  rt().Frame();
  // The message is there without another frame, and there is exactly one: the refusal is reported
  // during the click.
  ButtonOf("Safe Area/Map Overlay/Map Frame/Selected Location/Travel Here").onClick.Invoke();
  ASSERT_EQ(OverlayMessages().size(), 1u);
  EXPECT_EQ(OverlayMessages()[0], "Arrival ground is not clear and level enough for this vehicle.");
}

TEST_F(NavigationUITest, ArrowMarkerAndDistanceFollowThePlayerOnUnscaledTime) {
  auto* cameraObject = GameObject::Create("Main Camera");
  cameraObject->SetTag("MainCamera");
  auto* camera = cameraObject->AddComponent<platform::Camera>();
  cameraObject->transform().SetPosition({50.0f, 2.0f, 70.0f});  // looking along +z at the entrance
  // The car is 40 m from the entrance and the camera 30 m, so the 40 m in the label shows that the
  // distance is taken from the vehicle.
  VEXA_CarController* car = Player({50.0f, 0.6f, 60.0f});
  car->transform().SetRotation(platform::Quaternion::Euler(0.0f, 30.0f, 0.0f));
  Overlay();
  platform::RectTransform& arrow = RectOf("Safe Area/Map Overlay/Map Frame/Map Area/Map/Player");
  EXPECT_EQ(arrow.anchorMin(), LindmoorNavigation::MapPoint({50.0f, 0.6f, 60.0f}, nav_->mapBounds));
  // A turn of 30 degrees to the right is clockwise on the map and so negative about z: -30 reads
  // as 330.
  EXPECT_NEAR(arrow.localRotation().eulerAngles().z, 330.0f, 0.01f);

  // Tracking with the entrance ahead: its number; behind: ">" at the edge.
  nav_->SetDestination(0);
  rt().RunFor(0.2);
  ASSERT_TRUE(Part("Safe Area/Destination Marker").gameObject().activeSelf());
  EXPECT_EQ(TextOf("Safe Area/Destination Marker/Icon").text, "3");
  EXPECT_EQ(TextOf("Safe Area/Destination Marker/Label").text, "Freight railway\n40 m");
  // Behind the camera and off to its side.
  cameraObject->transform().SetPositionAndRotation({80.0f, 2.0f, 70.0f}, platform::Quaternion::Euler(0.0f, 180.0f, 0.0f));
  rt().RunFor(0.2);
  EXPECT_EQ(TextOf("Safe Area/Destination Marker/Icon").text, ">");
  const Vector2 edge = RectOf("Safe Area/Destination Marker").anchoredPosition();
  const platform::Rect safe = RectOf("Safe Area").rect();
  // Reaching one margin is enough: 180 from the sides, 170 from the bottom or 120 from the top of
  // the safe area.
  EXPECT_TRUE(std::fabs(edge.x) >= safe.xMax() - 180.0f - 1e-3f || edge.y <= safe.yMin() + 170.0f + 1e-3f ||
              edge.y >= safe.yMax() - 120.0f - 1e-3f);
  EXPECT_TRUE(camera != nullptr);

  // The distance text at time scale 0: at most ten writes a second.
  nav_->OpenMap();
  ASSERT_TRUE(nav_->IsOpen());
  rt().Frame();
  EXPECT_FALSE(Part("Safe Area/Destination Marker").gameObject().activeSelf());
  // Counting from here leaves out the earlier writes; one either side of ten allows for where the
  // second begins within the interval.
  const int before = ui_->distanceWrites();
  rt().RunFor(1.0);
  const int writes = ui_->distanceWrites() - before;
  EXPECT_GE(writes, 9);
  EXPECT_LE(writes, 11);
  EXPECT_EQ(TextOf("Safe Area/Map Overlay/Map Frame/Selected Location/Distance").text, "40 m \u00B7 direct distance");
  nav_->CloseMap();
  // Without a player vehicle there is nothing to measure from, and the text changes even though
  // the map is closed again.
  QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle = {};
  rt().RunFor(0.2);
  EXPECT_EQ(TextOf("Safe Area/Map Overlay/Map Frame/Selected Location/Distance").text, "No active vehicle");
}

}  // namespace
}  // namespace demo_test
