/*
 * Exercises the touch layout editor, which lets controls be dragged, stores their places and
 * applies them again, and the component that fits a panel into the screen's safe area. A session
 * runs from EnterEditMode through drags to ExitEditMode, which stores, or CancelEditMode, which
 * puts the controls back. Places are kept as fractions of the container, clamped to stay inside it
 * and turned into anchors and offsets when applied. Stored values live in Prefs in the fixture's
 * data folder, so starting a second runtime there plays the part of the next launch. The static
 * IsAnyEditing flag and the scene's active vehicle are shared with the touch aggregate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_MobileInputs.h"
#include "vexa/drivers/mobile/VEXA_UIController.h"
#include "vexa/drivers/mobile/VEXA_UI_DraggableControl.h"
#include "vexa/drivers/mobile/VEXA_UI_Joystick.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileSafeArea.h"
#include "vexa/drivers/mobile/VEXA_UI_SteeringWheelController.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Prefs;
using platform::RectTransform;
using platform::Vector2;
using Kind = VEXA_Settings::MobileController;
using Manager = VEXA_UI_MobileLayoutManager;

// One container unit equals one pixel here, so a fraction of 0.2 is 200 units across but 120 units
// up.
constexpr float kWidth = 1000.0f;  // the screen, and so the controls container
constexpr float kHeight = 600.0f;

// Builds the key that holds one axis of a control: "Throttle" with "_x" gives
// VEXA_MobileLayout_Throttle_x. A change of the editor's key format would orphan saved layouts and
// make these checks fail.
std::string Key(const std::string& name, const char* axis) { return "VEXA_MobileLayout_" + name + axis; }

GameObject* MakeRect(GameObject& parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                     Vector2 position, Vector2 size) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  object->AddComponent<RectTransform>()->SetLayout(anchorMin, anchorMax, {0.5f, 0.5f}, position, size);
  return object;
}

// The touch interface of a scene on a 1000 x 600 screen: a canvas whose
// "Mobile" root stretches over the screen and holds the buttons and the
// thumbstick (all 100 pixels, anchored at the lower left), the touch
// aggregate, a controllable player vehicle, and a layout editor that finds
// its container through the aggregate. Each runtime has the data folder of
// the fixture, so a second runtime reads what the first one stored.
class MobileLayoutTest : public ::testing::Test {
 protected:
  MobileLayoutTest() { StartRuntime(); }
  ~MobileLayoutTest() override { runtime_.reset(); }

  void StartRuntime() {
    // The old runtime has to be gone before another one opens the same data folder. The raw
    // pointers of the fixture refer to its objects, so they are invalid from here until they are
    // set again below.
    runtime_.reset();
    platform::RuntimeOptions options;
    options.dataFolder = folder_.path();
    // Keeps what an earlier runtime left in the folder. The tests that start a second runtime
    // depend on it.
    options.freshDataFolder = false;
    runtime_ = std::make_unique<platform::Runtime>(options);
    platform::Screen::SetSize(static_cast<int>(kWidth), static_cast<int>(kHeight));
    settings = VEXA_RuntimeSettings::VEXASettingsInstance();
    settings->mobileControllerEnabled = true;
    settings->mobileController = Kind::TouchScreen;
    scene = VEXA_SceneManager::Instance();
    GameObject* car = GameObject::Create("Car");
    // The scene has no ground, so without this the car would fall while frames run.
    car->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
    vehicle = car->AddComponent<VEXA_CarController>();
    vehicle->canControl = true;
    scene->activePlayerVehicle = vehicle;

    events = GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
    canvas = GameObject::Create("VEXA UI Canvas")->AddComponent<platform::Canvas>();
    mobile = MakeRect(canvas->gameObject(), "Mobile", {0, 0}, {1, 1}, {}, {});
    left = Button("Left", {100, 100});
    right = Button("Right", {250, 100});
    throttle = Button("Throttle", {900, 100});
    GameObject* stickObject = MakeRect(*mobile, "Joystick", {0, 0}, {0, 0}, {150, 400}, {100, 100});
    stickObject->AddComponent<platform::Image>();
    joystick = stickObject->AddComponent<VEXA_UI_Joystick>();
    joystick->backgroundSprite = stickObject->GetComponent<RectTransform>();
    inputs = canvas->gameObject().AddComponent<VEXA_MobileInputs>();
    inputs->mobileCanvas = mobile;
    inputs->left = left;
    inputs->right = right;
    inputs->throttle = throttle;
    inputs->joystick = joystick;
    // Several tests wake an editor and drop controls without running a frame, so the container
    // needs its computed size already here.
    canvas->UpdateLayout();
  }

  // A 100-pixel button with its pivot on a point of the container.
  VEXA_UIController* Button(const char* name, Vector2 at) {
    GameObject* object = MakeRect(*mobile, name, {0, 0}, {0, 0}, at, {100, 100});
    object->AddComponent<platform::Image>();
    object->AddComponent<platform::Button>();
    return object->AddComponent<VEXA_UIController>();
  }

  // The editor wakes once `configure` has set its fields.
  Manager* MakeManager(const std::function<void(Manager&)>& configure = {}) {
    GameObject* object = GameObject::Create("Layout Editor");
    // At wake the editor looks for its container, collects the controls and hides its overlay. A
    // component on an inactive object does not wake yet, which leaves room to set the fields that
    // steer this.
    object->SetActive(false);
    Manager* manager = object->AddComponent<Manager>();
    if (configure) configure(*manager);
    object->SetActive(true);
    return manager;
  }

  static RectTransform* RectOf(const platform::Component* c) { return c->GetComponent<RectTransform>(); }
  // The position counts from the centre of the container, so the throttle placed at (900, 100)
  // reads (900 - 500, 100 - 300) = (400, -200), a value many checks below use.
  static Vector2 Pivot(const platform::Component* c) {
    const platform::Vector3 p = RectOf(c)->localPosition();
    return {p.x, p.y};
  }
  // A container point: its local space has the origin at the centre.
  static Vector2 Local(Vector2 fraction) { return {(fraction.x - 0.5f) * kWidth, (fraction.y - 0.5f) * kHeight}; }
  // The screen point under a fraction of the container.
  static Vector2 ScreenAt(Vector2 fraction) { return {fraction.x * kWidth, fraction.y * kHeight}; }

  // Stands for a finished finger drag without any pointers: DragTo moves the control, and
  // CommitDrag gives it new anchors where it lies.
  void Drop(Manager* layout, const platform::Component* control, Vector2 fraction) {
    layout->DragTo(RectOf(control), Local(fraction));
    layout->CommitDrag(RectOf(control));
  }

  // A new editor that moves one control and stores the layout on exit.
  Manager* EditAndSave(const platform::Component* control, Vector2 fraction) {
    Manager* layout = MakeManager();
    // This frame starts the editor, which is when a stored layout is applied, so the edit comes
    // after the load.
    runtime_->Frame();
    layout->EnterEditMode();
    Drop(layout, control, fraction);
    layout->ExitEditMode();
    return layout;
  }

  platform_test::TempFolder folder_;
  std::unique_ptr<platform::Runtime> runtime_;
  VEXA_Settings* settings = nullptr;
  VEXA_SceneManager* scene = nullptr;
  VEXA_CarController* vehicle = nullptr;
  platform::EventSystem* events = nullptr;
  platform::Canvas* canvas = nullptr;
  GameObject* mobile = nullptr;
  VEXA_UIController *left = nullptr, *right = nullptr, *throttle = nullptr;
  VEXA_UI_Joystick* joystick = nullptr;
  VEXA_MobileInputs* inputs = nullptr;
};

TEST_F(MobileLayoutTest, WakeFindsTheMovableControlsUnderTheTouchCanvas) {
  MakeRect(*mobile, "Label", {}, {}, {}, {});  // carries no control
  // A control below a control is no direct child of the container.
  MakeRect(left->gameObject(), "Inner", {}, {}, {}, {})->AddComponent<VEXA_UIController>();
  Manager* layout = MakeManager();
  EXPECT_EQ(layout->controlsContainer.get(), mobile->GetComponent<RectTransform>());
  std::vector<std::string> ids;
  for (const auto& entry : layout->controls) ids.push_back(entry.id);
  // The ids are the object names in child order. Later checks rely on this order when they index
  // the list.
  EXPECT_EQ(ids, (std::vector<std::string>{"Left", "Right", "Throttle", "Joystick"}));
  // The factory entry is recorded at wake and holds the authored placement that RestoreDefaults
  // goes back to.
  EXPECT_EQ(layout->controls[0].factory.anchoredPosition, Vector2(100, 100));
  EXPECT_EQ(layout->controls[0].factory.sizeDelta, Vector2(100, 100));
}

// Dropped controls are anchored to the third of the container they lie in,
// at the pivot where they were dropped, their size kept.
TEST_F(MobileLayoutTest, ADroppedControlIsAnchoredToTheThirdItLiesIn) {
  Manager* layout = MakeManager();
  struct Case {
    Vector2 drop;
    Vector2 anchor;
  };
  // The borders lie at 1/3 and 2/3, so 0.3 falls in the first third, 0.35 and 0.65 in the middle
  // one and 0.7 in the last. The drops keep clear of the edge limits, 0.062 across and about 0.103
  // up for this button, so clamping does not disturb them.
  const Case cases[] = {
      {{0.2f, 0.2f}, {0.0f, 0.0f}}, {{0.5f, 0.2f}, {0.5f, 0.0f}}, {{0.8f, 0.2f}, {1.0f, 0.0f}},
      {{0.2f, 0.5f}, {0.0f, 0.5f}}, {{0.5f, 0.5f}, {0.5f, 0.5f}}, {{0.8f, 0.5f}, {1.0f, 0.5f}},
      {{0.2f, 0.8f}, {0.0f, 1.0f}}, {{0.5f, 0.8f}, {0.5f, 1.0f}}, {{0.8f, 0.8f}, {1.0f, 1.0f}},
      {{0.9f, 0.15f}, {1.0f, 0.0f}}, {{0.3f, 0.7f}, {0.0f, 1.0f}}, {{0.35f, 0.65f}, {0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "drop at (" << c.drop.x << ", " << c.drop.y << ")");
    // The same button is dropped again and again, so a drop also has to work from the anchors that
    // the one before it left.
    Drop(layout, throttle, c.drop);
    const RectTransform* rect = RectOf(throttle);
    EXPECT_EQ(rect->anchorMin(), c.anchor);
    EXPECT_EQ(rect->anchorMax(), c.anchor);
    // The offset counts from the new anchor: a drop at 0.9 with its anchor at 1.0 gives 1000 *
    // (0.9 - 1.0) = -100.
    EXPECT_NEAR(rect->anchoredPosition().x, kWidth * (c.drop.x - c.anchor.x), 1e-3f);
    EXPECT_NEAR(rect->anchoredPosition().y, kHeight * (c.drop.y - c.anchor.y), 1e-3f);
    EXPECT_EQ(rect->rect().size(), Vector2(100, 100));
    const Vector2 n = layout->GetNormalized(rect);
    EXPECT_NEAR(n.x, c.drop.x, 1e-6f);
    EXPECT_NEAR(n.y, c.drop.y, 1e-6f);
  }
  // The centre: anchored at the middle with no offset.
  Drop(layout, throttle, {0.5f, 0.5f});
  EXPECT_EQ(RectOf(throttle)->anchoredPosition(), Vector2::zero());
  EXPECT_TRUE(layout->dirty);
}

TEST_F(MobileLayoutTest, ControlsStayEdgePaddingInsideAndOversizedOnesAreCentred) {
  // A 1000-unit wide container: the screen is 1000 pixels wide.
  Manager* layout = MakeManager();
  RectTransform* rect = RectOf(throttle);
  struct Case {
    float width, pivot, scale, padding;
    float lo, hi;  // the allowed fractions
  };
  // A control needs pivot * width * |scale| + padding units on its left and (1 - pivot) * width *
  // |scale| + padding on its right. In the third row that is 12 and 212 of 1000 units, so the
  // range is 0.012 to 0.788. Where the lower limit exceeds the upper one, their mean is used.
  const Case cases[] = {
      {200, 0.5f, 1.0f, 12, 0.112f, 0.888f},  // 100 + 12 on either side
      {1100, 0.5f, 1.0f, 12, 0.5f, 0.5f},     // larger than the room: the middle
      {200, 0.0f, 1.0f, 12, 0.012f, 0.788f},  // pivot on the left edge
      {100, 0.5f, -2.0f, 12, 0.112f, 0.888f}, // mirrored and doubled: 200 units
      {200, 0.5f, 1.0f, 0, 0.1f, 0.9f},
      {1000, 0.0f, 1.0f, 12, 0.0f, 0.0f},     // lo 0.012 above hi -0.012: their mean
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " pivot " << c.pivot << " scale " << c.scale);
    layout->edgePadding = c.padding;
    rect->SetPivot({c.pivot, 0.5f});
    rect->SetSizeDelta({c.width, 100});
    rect->SetLocalScale({c.scale, 1, 1});
    const float inf = std::numeric_limits<float>::infinity();
    // Infinite and huge inputs are held to the same range as plain ones, since a stored value can
    // contain them.
    for (float x : {-inf, -5.0f, 0.0f, 0.5f, 1.0f, 7.0f, 1e30f, inf}) {
      const float clamped = layout->ClampNormalized(rect, x, 0.5f).x;
      EXPECT_GE(clamped, c.lo - 1e-6f) << x;
      EXPECT_LE(clamped, c.hi + 1e-6f) << x;
    }
    // The loop above shows that the limits are not exceeded; these two show that they are reached.
    EXPECT_NEAR(layout->ClampNormalized(rect, -1, 0.5f).x, c.lo, 1e-6f);
    EXPECT_NEAR(layout->ClampNormalized(rect, 2, 0.5f).x, c.hi, 1e-6f);
  }
  // A value that is no number lands at the middle of the range.
  layout->edgePadding = 12;
  rect->SetPivot({0.5f, 0.5f});
  rect->SetSizeDelta({200, 100});
  rect->SetLocalScale({1, 1, 1});
  // A NaN fails each ordered comparison, so a plain minimum and maximum could let it through into
  // the layout. The range here is 0.112 to 0.888, with its middle at 0.5.
  EXPECT_NEAR(layout->ClampNormalized(rect, std::nanf(""), 0.5f).x, 0.5f, 1e-6f);
}

TEST_F(MobileLayoutTest, DraggingWithTheFingerMovesTheControlByTheFingersPath) {
  Manager* layout = MakeManager();
  layout->EnterEditMode();
  const Vector2 start = ScreenAt({0.9f, 1.0f / 6.0f}) + Vector2(10, 5);  // off the throttle's pivot
  events->PointerDown(1, start);
  EXPECT_FALSE(throttle->isPressing);  // the button is suspended
  events->PointerMove(1, start + Vector2(-20, 0));  // the drag begins here
  // The path from (890, 105) to (590, 255) is (-300, 150) and takes the pivot from (900, 100) to
  // (600, 250). The 20 pixels before the drag began are not counted, and holding the button off
  // its pivot causes no jump.
  events->PointerMove(1, start + Vector2(-320, 150));
  // From (900, 100) by the path after the drag began, in the container's
  // centred local space.
  EXPECT_NEAR(Pivot(throttle).x, 900 - 300 - 500, 1e-3f);
  EXPECT_NEAR(Pivot(throttle).y, 100 + 150 - 300, 1e-3f);
  EXPECT_EQ(RectOf(throttle)->anchorMin(), Vector2::zero());  // not re-anchored while moving
  // Lifting the finger commits the drag, which changes the anchors but leaves the control where it
  // is.
  events->PointerUp(1, start + Vector2(-320, 150));
  EXPECT_EQ(RectOf(throttle)->anchorMin(), Vector2(0.5f, 0.5f));  // (0.6, 0.4167): the middle third
  EXPECT_NEAR(Pivot(throttle).x, 100.0f, 1e-3f);
  EXPECT_TRUE(layout->dirty);
  // A drag far out of the container is held inside it.
  events->PointerDown(2, ScreenAt({0.6f, 0.4166667f}));
  events->PointerMove(2, ScreenAt({0.6f, 0.4166667f}) + Vector2(20, 0));
  events->PointerMove(2, {5000, -5000});
  events->PointerUp(2, {5000, -5000});
  const Vector2 n = layout->GetNormalized(RectOf(throttle));
  // The button is 100 units wide, so its pivot has to stay 50 + 12 = 62 units away from an edge,
  // with 12 being the editor's default padding.
  EXPECT_NEAR(n.x, 1.0f - 62.0f / kWidth, 1e-5f);
  EXPECT_NEAR(n.y, 62.0f / kHeight, 1e-5f);
  EXPECT_EQ(RectOf(throttle)->anchorMin(), Vector2(1.0f, 0.0f));
}

// Entering a session switches off the controls and the aggregate and takes control from the
// vehicle. Leaving has to bring back the state from before and not simply switch everything on,
// which is why one scheme's buttons start out hidden here.
TEST_F(MobileLayoutTest, EditingHoldsTheVehicleAndSuspendsTheControls) {
  GameObject* hud = GameObject::Create("Speedometer");
  GameObject* overlay = GameObject::Create("Editor Overlay");
  Manager* layout = MakeManager([&](Manager& m) {
    m.editorOverlay = overlay;
    m.hideWhileEditing = {hud};
  });
  EXPECT_FALSE(overlay->activeSelf());  // hidden at wake
  settings->mobileController = Kind::Joystick;
  runtime_->Frame();  // the aggregate hides the steering buttons, shows the stick
  EXPECT_FALSE(left->gameObject().activeSelf());
  // This finger stays down for the rest of the test, so the zero throttle during the session shows
  // that a held button cannot drive the vehicle.
  events->PointerDown(1, ScreenAt({0.9f, 1.0f / 6.0f}));
  runtime_->RunFrames(3);
  EXPECT_GT(inputs->throttleInput, 0.0f);

  layout->ToggleEditMode();
  EXPECT_TRUE(layout->IsEditing);
  EXPECT_TRUE(Manager::IsAnyEditing);
  EXPECT_FALSE(vehicle->canControl);
  EXPECT_EQ(inputs->throttleInput, 0.0f);
  EXPECT_FALSE(inputs->enabled());
  EXPECT_EQ(throttle->input, 0.0f);
  for (const platform::Behaviour* control : std::initializer_list<const platform::Behaviour*>{left, right, throttle, joystick})
    EXPECT_FALSE(control->enabled()) << control->name();
  // Steering follows the controller kind; hidden objects swap places.
  EXPECT_FALSE(left->gameObject().activeSelf());
  EXPECT_TRUE(joystick->gameObject().activeSelf());
  EXPECT_FALSE(hud->activeSelf());
  EXPECT_TRUE(overlay->activeSelf());
  // The left and right buttons are hidden by the joystick scheme but get a drag handle as well,
  // which makes four.
  EXPECT_EQ(layout->draggers.size(), 4u);
  EXPECT_TRUE(throttle->GetComponent<VEXA_UI_DraggableControl>()->enabled());
  runtime_->RunFrames(3);
  EXPECT_EQ(inputs->throttleInput, 0.0f);
  EXPECT_FALSE(vehicle->canControl);

  layout->ToggleEditMode();
  EXPECT_FALSE(layout->IsEditing);
  EXPECT_FALSE(Manager::IsAnyEditing);
  EXPECT_TRUE(vehicle->canControl);
  EXPECT_TRUE(inputs->enabled());
  for (const platform::Behaviour* control : std::initializer_list<const platform::Behaviour*>{left, right, throttle, joystick})
    EXPECT_TRUE(control->enabled()) << control->name();
  EXPECT_FALSE(throttle->GetComponent<VEXA_UI_DraggableControl>()->enabled());
  EXPECT_FALSE(left->gameObject().activeSelf());  // as before editing
  EXPECT_TRUE(hud->activeSelf());
  EXPECT_FALSE(overlay->activeSelf());

  // A second session reuses the handles.
  layout->EnterEditMode();
  layout->ExitEditMode();
  EXPECT_EQ(layout->draggers.size(), 4u);
  // Handles are disabled at the end of a session and kept on the control, so entering again must
  // not add a second one.
  EXPECT_EQ(throttle->gameObject().GetComponents<VEXA_UI_DraggableControl>().size(), 1u);
}

TEST_F(MobileLayoutTest, AVehicleThatWasNotControllableStaysSoAndANewPlayerIsHeld) {
  Manager* layout = MakeManager();
  vehicle->canControl = false;
  // The editor remembers whether the vehicle was controllable when the session began, and the exit
  // returns to that state. Switching control on regardless would wake a vehicle that something
  // else had stopped.
  layout->EnterEditMode();
  layout->ExitEditMode();
  EXPECT_FALSE(vehicle->canControl);

  vehicle->canControl = true;
  layout->EnterEditMode();
  GameObject* other = GameObject::Create("Other Car");
  other->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
  auto* next = other->AddComponent<VEXA_CarController>();
  next->canControl = true;
  // The player changes in the middle of a session. In the next frame the editor gives control back
  // to the first vehicle and takes it from the new one, so the exit has just the new one to
  // release.
  scene->activePlayerVehicle = next;
  runtime_->Frame();  // the held vehicle follows the player
  EXPECT_TRUE(vehicle->canControl);
  EXPECT_FALSE(next->canControl);
  layout->ExitEditMode();
  EXPECT_TRUE(next->canControl);
  // Disabling the editor while editing ends it, with saving.
  layout->EnterEditMode();
  Drop(layout, throttle, {0.5f, 0.5f});
  layout->SetEnabled(false);
  EXPECT_FALSE(layout->IsEditing);
  EXPECT_TRUE(next->canControl);
  // The key proves that the session ended as an exit and not as a cancel, which would have stored
  // nothing.
  EXPECT_TRUE(Prefs::HasKey(Key("Throttle", "_x")));
}

TEST_F(MobileLayoutTest, CancelPutsEveryControlBackAndStoresNothing) {
  Manager* layout = MakeManager();
  runtime_->Frame();
  layout->EnterEditMode();
  Drop(layout, throttle, {0.5f, 0.8f});
  Drop(layout, left, {0.8f, 0.5f});
  layout->CancelEditMode();
  EXPECT_FALSE(layout->IsEditing);
  // Cancel brings back both the place and the anchors from before the session; the drops had moved
  // the anchors to other thirds.
  EXPECT_EQ(Pivot(throttle), Vector2(400, -200));
  EXPECT_EQ(RectOf(throttle)->anchorMin(), Vector2::zero());
  EXPECT_EQ(Pivot(left), Vector2(-400, -200));
  // The version key is written along with a saved layout, so its absence shows that no save took
  // place.
  EXPECT_FALSE(Prefs::HasKey(Manager::versionKey));
  EXPECT_FALSE(Prefs::HasKey(Key("Throttle", "_x")));
  EXPECT_TRUE(vehicle->canControl);
  layout->CancelEditMode();  // not editing: nothing
  EXPECT_EQ(Pivot(throttle), Vector2(400, -200));
}

TEST_F(MobileLayoutTest, RestoreDefaultsThenCancelKeepsTheFactoryLayoutAndNoKeys) {
  // The saved session leaves the throttle moved, so the next session begins from that placement
  // and a cancel would normally return to it. RestoreDefaults has to replace this return point
  // too, or the cancel would bring back a layout whose keys are gone.
  Manager* layout = EditAndSave(throttle, {0.5f, 0.8f});
  ASSERT_TRUE(Prefs::HasKey(Key("Throttle", "_x")));

  layout->EnterEditMode();
  Drop(layout, left, {0.8f, 0.8f});
  layout->RestoreDefaults();
  // The factory layout without keys is already the stored state, so nothing is left to save.
  EXPECT_FALSE(layout->dirty);
  layout->CancelEditMode();
  EXPECT_EQ(Pivot(throttle), Vector2(400, -200));
  EXPECT_EQ(RectOf(throttle)->anchorMin(), Vector2::zero());
  EXPECT_EQ(Pivot(left), Vector2(-400, -200));
  for (const char* name : {"Left", "Right", "Throttle", "Joystick"}) {
    EXPECT_FALSE(Prefs::HasKey(Key(name, "_x"))) << name;
    EXPECT_FALSE(Prefs::HasKey(Key(name, "_y"))) << name;
  }
  EXPECT_FALSE(Prefs::HasKey(Manager::versionKey));
}

TEST_F(MobileLayoutTest, ALayoutSavedOnExitIsReadBackByTheNextRun) {
  EditAndSave(throttle, {0.5f, 0.8f});
  EXPECT_EQ(Prefs::GetInt(Manager::versionKey), 1);
  EXPECT_NEAR(Prefs::GetFloat(Key("Throttle", "_x")), 0.5f, 1e-6f);
  EXPECT_NEAR(Prefs::GetFloat(Key("Throttle", "_y")), 0.8f, 1e-6f);
  EXPECT_NEAR(Prefs::GetFloat(Key("Left", "_x")), 0.1f, 1e-6f);  // every control is stored

  StartRuntime();
  MakeManager();
  EXPECT_EQ(Pivot(throttle), Vector2(400, -200));  // factory until the editor starts
  runtime_->Frame();
  EXPECT_EQ(RectOf(throttle)->anchorMin(), Vector2(0.5f, 1.0f));
  EXPECT_NEAR(Pivot(throttle).x, 0.0f, 1e-3f);
  // The fraction 0.8 lies 0.3 above the middle, which is 0.3 * 600 = 180 units in centred
  // coordinates.
  EXPECT_NEAR(Pivot(throttle).y, 0.3f * kHeight, 1e-3f);
}

TEST_F(MobileLayoutTest, ANameWithAQuoteAndASemicolonIsStoredLikeAnyOther) {
  // The name becomes part of the key unchanged, so the store has to treat quotes and semicolons as
  // plain text. The check of the throttle's key below shows that the other entries survive the
  // write.
  const std::string name = "Nitrous'; DROP TABLE prefs; --\"";
  VEXA_UIController* nos = Button(name.c_str(), {700, 300});
  EditAndSave(nos, {0.2f, 0.8f});
  EXPECT_NEAR(Prefs::GetFloat(Key(name, "_x")), 0.2f, 1e-6f);
  EXPECT_TRUE(Prefs::HasKey(Key("Throttle", "_x")));

  StartRuntime();
  // StartRuntime builds just the standard controls. This button has to be added again before the
  // editor wakes, since the list of controls is collected then.
  nos = Button(name.c_str(), {700, 300});
  MakeManager();
  runtime_->Frame();
  EXPECT_EQ(RectOf(nos)->anchorMin(), Vector2(0.0f, 1.0f));
  EXPECT_NEAR(Pivot(nos).x, 0.2f * kWidth - 500, 1e-3f);
}

TEST_F(MobileLayoutTest, RotatingTheScreenReappliesTheStoredLayout) {
  Manager* layout = EditAndSave(throttle, {0.8f, 0.2f});

  // Portrait: the container is 600 x 1000 from the next canvas layout on.
  platform::Screen::SetSize(600, 1000);
  platform::Screen::SetOrientation(platform::ScreenOrientation::Portrait);
  // The canvas has to take the new size before the editor can see that the container differs from
  // lastContainerSize and apply the stored fractions again, so more than one frame is run.
  runtime_->RunFrames(2);
  EXPECT_EQ(layout->lastContainerSize, Vector2(600, 1000));
  const Vector2 n = layout->GetNormalized(RectOf(throttle));
  // Fractions survive the rotation, not units: 0.8 across was 800 of 1000 and is now 480 of 600,
  // or -120 from the anchor on the right.
  EXPECT_NEAR(n.x, 0.8f, 1e-5f);
  EXPECT_NEAR(n.y, 0.2f, 1e-5f);
  EXPECT_NEAR(RectOf(throttle)->anchoredPosition().x, 600 * (0.8f - 1.0f), 1e-3f);
  EXPECT_NEAR(RectOf(throttle)->anchoredPosition().y, 1000 * 0.2f, 1e-3f);
  // Every control was stored: the left button too, held inside the
  // narrower container.
  const Vector2 l = layout->GetNormalized(RectOf(left));
  // The left button was stored at 0.1, which is now 60 of 600 units and less than the 62 it needs,
  // so it is moved in to 62 / 600. Upward it has 1000 units, and 100 / 600 of that is well inside.
  EXPECT_NEAR(l.x, 62.0f / 600, 1e-5f);
  EXPECT_NEAR(l.y, 100.0f / 600, 1e-5f);
}

// A stored pair is placed like a drop there: out-of-range, huge and infinite
// values are clamped into the container.
TEST_F(MobileLayoutTest, StoredValuesAreClampedLikeADrop) {
  const float inf = std::numeric_limits<float>::infinity();
  const float lo = 62.0f / kWidth, hi = 1.0f - 62.0f / kWidth;
  const float loY = 62.0f / kHeight, hiY = 1.0f - 62.0f / kHeight;
  struct Case {
    float x, y, nx, ny;
  };
  const Case cases[] = {
      {inf, -inf, hi, loY}, {1e30f, -1e30f, hi, loY}, {-3.0f, 40.0f, lo, hiY}, {0.5f, 0.5f, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored (" << c.x << ", " << c.y << ")");
    // The version has to be 1, or the editor would delete the pair instead of loading it.
    ASSERT_TRUE(Prefs::SetInt(Manager::versionKey, 1));
    ASSERT_TRUE(Prefs::SetFloat(Key("Throttle", "_x"), c.x));
    ASSERT_TRUE(Prefs::SetFloat(Key("Throttle", "_y"), c.y));
    Manager* layout = MakeManager();
    // Loads directly, so the case does not need a frame to start the editor.
    layout->LoadLayout();
    const RectTransform* rect = RectOf(throttle);
    const Vector2 n = layout->GetNormalized(rect);
    EXPECT_NEAR(n.x, c.nx, 1e-5f);
    EXPECT_NEAR(n.y, c.ny, 1e-5f);
    // An infinite fraction turned into an offset would be infinite as well, so the clamp has to
    // come before the placement.
    EXPECT_TRUE(std::isfinite(rect->anchoredPosition().x) && std::isfinite(rect->anchoredPosition().y));
    EXPECT_EQ(rect->anchorMin(), Manager::AnchorForNormalized(c.nx, c.ny));
    // Removes this case's editor, so the next case works with its own one alone.
    platform::DestroyImmediate(&layout->gameObject());
  }
}

TEST_F(MobileLayoutTest, AStoredLayoutOfAnotherVersionIsDeletedAndOnlyCompletePairsLoad) {
  ASSERT_TRUE(Prefs::SetInt(Manager::versionKey, 2));
  ASSERT_TRUE(Prefs::SetFloat(Key("Throttle", "_x"), 0.5f));
  ASSERT_TRUE(Prefs::SetFloat(Key("Throttle", "_y"), 0.5f));
  ASSERT_TRUE(Prefs::SetFloat("Unrelated", 3.0f));
  MakeManager();
  runtime_->Frame();
  EXPECT_FALSE(Prefs::HasKey(Manager::versionKey));
  EXPECT_FALSE(Prefs::HasKey(Key("Throttle", "_x")));
  EXPECT_FALSE(Prefs::HasKey(Key("Throttle", "_y")));
  // Cleaning up covers the version key and the keys of the controls and leaves other entries of
  // the store untouched.
  EXPECT_TRUE(Prefs::HasKey("Unrelated"));
  EXPECT_EQ(Pivot(throttle), Vector2(400, -200));

  // Version 1 with only half a pair: that control keeps its placement.
  ASSERT_TRUE(Prefs::SetInt(Manager::versionKey, 1));
  ASSERT_TRUE(Prefs::SetFloat(Key("Throttle", "_x"), 0.5f));
  ASSERT_TRUE(Prefs::SetFloat(Key("Left", "_x"), 0.5f));
  ASSERT_TRUE(Prefs::SetFloat(Key("Left", "_y"), 0.5f));
  // The new runtime puts the controls back at their authored places and reads the values written
  // above from the data folder.
  StartRuntime();
  MakeManager();
  runtime_->Frame();
  EXPECT_EQ(Pivot(throttle), Vector2(400, -200));
  // The complete pair (0.5, 0.5) is the centre of the container, the origin of its local space.
  EXPECT_EQ(Pivot(left), Vector2::zero());
}

TEST_F(MobileLayoutTest, MisconfiguredEditorsWarnAndStayInert) {
  platform_test::LogCapture log;
  {  // No container, and no touch canvas to take one from.
    inputs->mobileCanvas = nullptr;
    Manager* layout = MakeManager();
    EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                             "VEXA: 'Layout Editor' has no controls container assigned and none could be found. Mobile "
                             "control layout editing is disabled."));
    layout->EnterEditMode();
    EXPECT_FALSE(layout->IsEditing);
    runtime_->Frame();
    // Editors further down find their container through the aggregate again, so the canvas has to
    // be put back.
    inputs->mobileCanvas = mobile;
  }
  {  // A container without movable controls.
    GameObject* empty = MakeRect(canvas->gameObject(), "Empty Panel", {0, 0}, {1, 1}, {}, {});
    MakeRect(*empty, "Label", {}, {}, {}, {});
    // The container is assigned here, so the search through the aggregate does not replace the
    // empty panel with the real one.
    Manager* layout = MakeManager([&](Manager& m) { m.controlsContainer = empty->GetComponent<RectTransform>(); });
    EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                             "VEXA: 'Layout Editor' found no movable mobile controls under 'Empty Panel'. Movable "
                             "controls must be direct children carrying VEXA_UIController, VEXA_UI_Joystick, or "
                             "VEXA_UI_SteeringWheelController."));
    layout->EnterEditMode();
    EXPECT_FALSE(layout->IsEditing);
  }
  {  // Two controls of one name: only the first is movable.
    VEXA_UIController* twin = Button("Throttle", {500, 300});
    Manager* layout = MakeManager();
    EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                             "VEXA: two mobile controls under 'Mobile' are both named 'Throttle'. Layout is stored per "
                             "name, so they would share one saved position. Rename one of them."));
    ASSERT_EQ(layout->controls.size(), 4u);
    // Index 2 is the first throttle in child order. The twin was added after the joystick and is
    // left out, so it gets no handle and stays enabled during the session.
    EXPECT_EQ(layout->controls[2].rect.get(), RectOf(throttle));
    layout->EnterEditMode();
    EXPECT_EQ(twin->GetComponent<VEXA_UI_DraggableControl>(), nullptr);
    EXPECT_TRUE(twin->enabled());
    layout->ExitEditMode();
  }
  {  // Entering while disabled or inactive.
    Manager* layout = MakeManager();
    // Drops what waking this editor logged, so the count at the end of the block covers the two
    // refusals.
    log.Clear();
    layout->SetEnabled(false);
    layout->EnterEditMode();
    EXPECT_FALSE(layout->IsEditing);
    EXPECT_FALSE(Manager::IsAnyEditing);
    // A refused entry must leave the vehicle alone, because no exit will follow that could give
    // control back.
    EXPECT_TRUE(vehicle->canControl);
    layout->SetEnabled(true);
    layout->gameObject().SetActive(false);
    layout->EnterEditMode();
    EXPECT_FALSE(layout->IsEditing);
    // One warning comes from the disabled component and one from the inactive object.
    EXPECT_EQ(log.Count(platform::LogKind::Warning,
                        "VEXA: cannot open the mobile control layout editor while 'Layout Editor' is inactive or "
                        "disabled."),
              2u);
  }
}

// --- safe area ---------------------------------------------------------------

class MobileSafeAreaTest : public MobileLayoutTest {
 protected:
  // A panel with authored offsets of 5 pixels each way, fitted on a phone.
  VEXA_UI_MobileSafeArea* Fit(int width, int height, const platform::Rect& safe, float padding, bool horizontal,
                              bool vertical) {
    // The screen and the safe area are set before the panel is activated, because the first fit
    // runs at wake.
    platform::Screen::SetSize(width, height);
    platform::Screen::SetSafeArea(safe);
    GameObject* panel = MakeRect(canvas->gameObject(), "Safe Panel", {0, 0}, {1, 1}, {}, {});
    RectTransform* rect = panel->GetComponent<RectTransform>();
    // The offsets are in place before the component wakes, so it can take them as the authored
    // ones and restore them with a fit.
    rect->SetOffsetMin({5, 5});
    rect->SetOffsetMax({-5, -5});
    panel->SetActive(false);
    auto* area = panel->AddComponent<VEXA_UI_MobileSafeArea>();
    area->extraPadding = padding;
    area->applyHorizontal = horizontal;
    area->applyVertical = vertical;
    panel->SetActive(true);
    return area;
  }
};

TEST_F(MobileSafeAreaTest, AnchorsFollowTheSafeAreaWithItsPadding) {
  struct Case {
    const char* what;
    platform::Rect safe;
    float padding;
    bool horizontal, vertical;
    Vector2 min, max;
  };
  // An anchor is the safe edge moved inward by the padding, divided by the screen size: 20 / 1080
  // on the left and (1080 - 20) / 1080 on the right. An axis that is switched off spans 0 to 1. In
  // the row that is 3 pixels wide, 20 a side would make the edges cross, so 1 pixel is taken from
  // each and 501 to 502 remains.
  const Case cases[] = {
      {"full screen, 20 padding", {0, 0, 1080, 2400}, 20, true, true, {20.0f / 1080, 20.0f / 2400},
       {1060.0f / 1080, 2380.0f / 2400}},
      {"vertical off", {0, 0, 1080, 2400}, 20, true, false, {20.0f / 1080, 0}, {1060.0f / 1080, 1}},
      {"horizontal off", {0, 0, 1080, 2400}, 20, false, true, {0, 20.0f / 2400}, {1, 2380.0f / 2400}},
      {"a notch and a bar", {0, 100, 1080, 2200}, 0, true, true, {0, 100.0f / 2400}, {1, 2300.0f / 2400}},
      {"3 pixels wide: 1 pixel a side", {500, 0, 3, 2400}, 20, true, true, {501.0f / 1080, 20.0f / 2400},
       {502.0f / 1080, 2380.0f / 2400}},
      {"no size: the full screen", {0, 0, 0, 0}, 0, true, true, {0, 0}, {1, 1}},
      {"negative padding: none", {0, 0, 1080, 2400}, -4, true, true, {0, 0}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEXA_UI_MobileSafeArea* area = Fit(1080, 2400, c.safe, c.padding, c.horizontal, c.vertical);
    const RectTransform* rect = area->rectTransformCached.get();
    EXPECT_TRUE(area->applied);
    EXPECT_NEAR(rect->anchorMin().x, c.min.x, 1e-6f);
    EXPECT_NEAR(rect->anchorMin().y, c.min.y, 1e-6f);
    EXPECT_NEAR(rect->anchorMax().x, c.max.x, 1e-6f);
    EXPECT_NEAR(rect->anchorMax().y, c.max.y, 1e-6f);
    // Only the anchors carry the safe area. The authored 5 pixels stay on top of it as a further
    // inset.
    EXPECT_EQ(rect->offsetMin(), Vector2(5, 5));
    EXPECT_EQ(rect->offsetMax(), Vector2(-5, -5));
    // Removes the panel, so the rows do not pile up on the canvas.
    platform::DestroyImmediate(&area->gameObject());
  }
}

TEST_F(MobileSafeAreaTest, ItRefitsOnlyWhenTheScreenChanges) {
  VEXA_UI_MobileSafeArea* area = Fit(1080, 2400, {0, 0, 1080, 2400}, 20, true, true);
  RectTransform* rect = area->rectTransformCached.get();
  // Moved by hand: kept while nothing about the screen changes.
  rect->SetAnchors({0.25f, 0.25f}, {0.75f, 0.75f});
  rect->SetOffsetMin({1, 1});
  // The values set by hand act as a marker: a needless fit would overwrite them with 20 / 1080 and
  // 5.
  runtime_->RunFrames(2);
  EXPECT_EQ(rect->anchorMin(), Vector2(0.25f, 0.25f));

  // Each change refits, with the authored offsets back.
  platform::Screen::SetOrientation(platform::ScreenOrientation::PortraitUpsideDown);
  // Size and safe area are as before, so the changed orientation alone is enough for a new fit.
  runtime_->Frame();
  EXPECT_NEAR(rect->anchorMin().x, 20.0f / 1080, 1e-6f);
  EXPECT_EQ(rect->offsetMin(), Vector2(5, 5));
  platform::Screen::SetSafeArea({0, 0, 1080, 2300});
  runtime_->Frame();
  // The safe area ends at 2300 on a screen 2400 high, so the top anchor is (2300 - 20) / 2400.
  EXPECT_NEAR(rect->anchorMax().y, 2280.0f / 2400, 1e-6f);
  platform::Screen::SetSize(2400, 1080);
  platform::Screen::ClearSafeArea();
  // With the safe area cleared the whole new screen counts, which gives 20 / 2400 on the left and
  // (1080 - 20) / 1080 at the top.
  runtime_->Frame();
  EXPECT_NEAR(rect->anchorMin().x, 20.0f / 2400, 1e-6f);
  EXPECT_NEAR(rect->anchorMax().y, 1060.0f / 1080, 1e-6f);
  EXPECT_EQ(area->lastScreenWidth, 2400);
  // A forced fit always runs.
  rect->SetAnchors({0.25f, 0.25f}, {0.75f, 0.75f});
  // The screen has not changed since the last fit, so the argument alone makes this one run.
  area->Apply(true);
  EXPECT_NEAR(rect->anchorMin().x, 20.0f / 2400, 1e-6f);
}

}  // namespace
