// The rebinding rows on the demo's action asset, driven by simulated key
// presses the way a player rebinds.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_InputActions.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/input/rebinding.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/ui/graphics.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "vexa/ui/VEXA_UI_RebindInput.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Key;

// Binding ids of the shipped asset.
constexpr const char* kThrottleW = "fc6a37bb-d128-4c6c-bb75-b35b89c2d4ae";
// A second binding of the same action as the one above: an id picks one binding, not the whole
// action.
constexpr const char* kThrottlePad = "9bbb38ed-f0f5-491b-ac37-d04af6b62e54";
// This id names the composite itself, not a part. In the steering action's list its parts are at
// index 1 and 2.
constexpr const char* kSteeringAD = "580395b2-bc57-4ea0-8e3e-efec10cd1bc5";
// The second composite of the same action, with its first part at index 4. Index 6 is the gamepad
// binding.
constexpr const char* kSteeringArrows = "67b95180-bd65-453d-a439-928c161beb10";
constexpr const char* kReplayF10 = "539ce4f3-b8aa-48d5-9f0a-f6604a5344c4";

// The rows work on the shared asset of VEXA_InputActions, so overrides and enabled actions outlast
// the row that caused them. Decorated rows also share one overlay and one prompt, so a test that
// starts several rebinds ends each before the next.
class RebindInputTest : public platform_test::RuntimeTest {
 protected:
  RebindInputTest() {
    asset_ = VEXA_InputActions::Instance()->inputActions;
    keys_ = &platform::InputSystem::Current().AddDevice<platform::Keyboard>();
    page_ = GameObject::Create("Rebind Page");
    overlay_ = GameObject::Create("Overlay", &page_->transform());
    overlay_->SetActive(false);
    prompt_ = GameObject::Create("Prompt", &page_->transform())->AddComponent<platform::Text>();
  }
  // The asset outlives the fixture, so the overrides are removed here and the next test starts
  // from the shipped bindings.
  ~RebindInputTest() override {
    if (asset_ != nullptr) asset_->RemoveAllBindingOverrides();
  }

  // A row on `action` of the shipped asset; with `decorated` it has the
  // page's overlay and prompt.
  VEXA_UI_RebindInput* Row(const char* action, const std::string& id, bool decorated = true) {
    // Each call adds a new row, and earlier rows stay on the page. The action reference is set
    // last because setting it refreshes the text: the label and the id must be in place by then,
    // and tests read the text straight after this call.
    GameObject* object = GameObject::Create(std::string("Row ") + action, &page_->transform());
    auto* text = GameObject::Create("BindingText", &object->transform())->AddComponent<platform::Text>();
    auto* row = object->AddComponent<VEXA_UI_RebindInput>();
    row->bindingText = text;
    if (decorated) {
      row->rebindOverlay = overlay_;
      row->rebindPrompt = prompt_;
    }
    row->bindingId = id;
    row->SetActionReference({asset_, action});
    return row;
  }
  // The name must exist in the asset, since the result is dereferenced unchecked.
  platform::InputAction& Action(const char* name) { return *asset_->FindAction(name); }
  static std::string Text(const VEXA_UI_RebindInput& row) { return row.bindingText->text; }
  // Pressed in one frame, released in the next.
  void Tap(Key key) {
    // The press and the release each get a frame of their own, so two taps in a row arrive as two
    // separate presses.
    platform::InputSystem::Current().Press((*keys_)[key]);
    rt().Frame();
    platform::InputSystem::Current().Release((*keys_)[key]);
    rt().Frame();
  }
  // The overrides as one string, to compare the asset before and after. With none left it reads
  // {"bindings":[]}.
  std::string Overrides() const { return asset_->SaveBindingOverridesAsJson(); }

  platform::InputActionAsset* asset_ = nullptr;
  platform::Keyboard* keys_ = nullptr;
  GameObject* page_ = nullptr;
  GameObject* overlay_ = nullptr;
  platform::Text* prompt_ = nullptr;
};

// Keeps the strings of the last event and counts the events, so a test can tell an event with
// empty strings from no event.
struct RebindShown {
  std::string text, layout, path;
  int raised = 0;
  void On(VEXA_UI_RebindInput*, const std::string& t, const std::string& l, const std::string& p) {
    text = t;
    layout = l;
    path = p;
    ++raised;
  }
};

TEST_F(RebindInputTest, TheTextIsTheDisplayStringAndTheEventCarriesLayoutAndPath) {
  struct Case {
    const char* action;
    const char* id;
    const char* text;
    const char* layout;
    const char* path;
  };
  // The path is split for the listener: <Keyboard>/w arrives as layout "Keyboard" and path "w".
  // Ids or actions that cannot be found still raise the event, with three empty strings.
  const Case cases[] = {
      {"Vehicle/Throttle", kThrottleW, "W", "Keyboard", "w"},
      {"Vehicle/Throttle", kThrottlePad, "Right Trigger", "Gamepad", "rightTrigger"},
      {"Vehicle/Steering", kSteeringAD, "A/D", "", ""},  // a composite names its parts
      {"Optional/Replay", kReplayF10, "F10", "Keyboard", "f10"},
      {"Vehicle/Throttle", "44444444-4444-4444-8444-444444444444", "", "", ""},  // no such binding
      {"Vehicle/Throttle", "not a guid", "", "", ""},
      {"Vehicle/Throttle", "", "", "", ""},
      {"Vehicle/NoSuchAction", kThrottleW, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.id);
    VEXA_UI_RebindInput* row = Row(c.action, c.id);
    RebindShown shown;
    // Subscribed after Row, whose own refresh is therefore not counted: the single event comes
    // from the explicit call below.
    row->updateBindingUIEvent.Subscribe(&shown, &RebindShown::On);
    row->UpdateBindingDisplay();
    EXPECT_EQ(shown.raised, 1);
    EXPECT_EQ(Text(*row), c.text);
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.layout, c.layout);
    EXPECT_EQ(shown.path, c.path);
    // The listener ends with this pass while the row lives on, so it must not stay subscribed.
    row->updateBindingUIEvent.Unsubscribe(&shown, &RebindShown::On);
  }
}

TEST_F(RebindInputTest, TheSteeringCompositeWalksBothPartsWithTheirPrompts) {
  VEXA_UI_RebindInput* row = Row("Vehicle/Steering", kSteeringAD);
  // Started on a composite, the rebind asks for its parts one after the other, and the overlay
  // stays up until the last one is bound.
  row->StartInteractiveRebind();
  ASSERT_NE(row->ongoingRebind(), nullptr);
  EXPECT_TRUE(overlay_->activeSelf());
  EXPECT_EQ(prompt_->text, "Binding 'negative'. Waiting for Axis input...");
  Tap(Key::J);
  // The first key ends only the first part: an operation for the second one is already waiting.
  ASSERT_NE(row->ongoingRebind(), nullptr);
  EXPECT_EQ(prompt_->text, "Binding 'positive'. Waiting for Axis input...");
  Tap(Key::L);
  EXPECT_EQ(row->ongoingRebind(), nullptr);
  EXPECT_FALSE(overlay_->activeSelf());
  EXPECT_EQ(Text(*row), "J/L");
  const std::vector<platform::InputBinding>& bindings = Action("Vehicle/Steering").bindings();
  // Index 0 is the composite, so the parts bound by J and L are found at 1 and 2.
  EXPECT_EQ(bindings[1].effectivePath(), "<Keyboard>/j");
  EXPECT_EQ(bindings[2].effectivePath(), "<Keyboard>/l");
}

TEST_F(RebindInputTest, DisablingTheRowBetweenThePartsStopsTheWalk) {
  VEXA_UI_RebindInput* row = Row("Vehicle/Steering", kSteeringAD);
  row->StartInteractiveRebind();
  Tap(Key::J);
  ASSERT_NE(row->ongoingRebind(), nullptr);
  // Disabling cancels the operation that waits for the second part and takes the overlay down with
  // it.
  row->SetEnabled(false);
  EXPECT_EQ(row->ongoingRebind(), nullptr);
  EXPECT_FALSE(overlay_->activeSelf());
  Tap(Key::L);
  const std::vector<platform::InputBinding>& bindings = Action("Vehicle/Steering").bindings();
  // Each part is applied as soon as its key arrives, so J survives the cancel, while the later L
  // finds nothing listening and the default d stays.
  EXPECT_EQ(bindings[1].effectivePath(), "<Keyboard>/j");
  EXPECT_EQ(bindings[2].effectivePath(), "<Keyboard>/d");
}

TEST_F(RebindInputTest, ThePromptNamesTheControlTypeTheOperationExpects) {
  // An action of its own that takes any control.
  platform::InputActionAsset own;
  // Added without an expected control type, so the prompt has no type to name.
  platform::InputAction& any = own.AddActionMap("Test").AddAction("Any", platform::InputActionType::Value, "<Keyboard>/k");
  const std::string anyId = any.bindings()[0].id.ToString();

  VEXA_UI_RebindInput* replay = Row("Optional/Replay", kReplayF10);
  replay->StartInteractiveRebind();
  EXPECT_EQ(prompt_->text, "Waiting for Button input...");
  // Ends the rebind before the next row starts one with the same prompt and overlay.
  replay->SetEnabled(false);

  VEXA_UI_RebindInput* untyped = Row("Test/Any", anyId);
  // Row points at the shipped asset, so the reference is set again, to the asset that has this
  // action and the binding id.
  untyped->SetActionReference({&own, "Test/Any"});
  untyped->StartInteractiveRebind();
  EXPECT_EQ(prompt_->text, "Waiting for input...");
  // The asset is local to this test and the row is not, so the rebind must end before the asset
  // goes.
  untyped->SetEnabled(false);
}

// The listener is a free function, so its count is global and the test sets it to 0 before use.
int g_rebindStarts = 0;
void CountRebindStart(VEXA_UI_RebindInput*, platform::InputActionRebindingOperation*) { ++g_rebindStarts; }

TEST_F(RebindInputTest, WithoutOverlayPromptAndStartListenerTheTextSaysItWaits) {
  VEXA_UI_RebindInput* bare = Row("Optional/Replay", kReplayF10, false);
  bare->StartInteractiveRebind();
  // With no overlay, prompt or start listener the row's own label is the last place to tell the
  // player that a key is expected.
  EXPECT_EQ(Text(*bare), "<Waiting...>");
  Tap(Key::F9);
  EXPECT_EQ(Text(*bare), "F9");

  // A start listener is told instead.
  g_rebindStarts = 0;
  bare->startRebindEvent.Subscribe(&CountRebindStart);
  bare->StartInteractiveRebind();
  EXPECT_EQ(g_rebindStarts, 1);
  // The label keeps F9 although a rebind is waiting: with a listener to announce it, the row
  // leaves its text alone.
  EXPECT_EQ(Text(*bare), "F9");
  bare->SetEnabled(false);
}

struct RebindStops {
  int count = 0;
  void On(VEXA_UI_RebindInput*, platform::InputActionRebindingOperation*) { ++count; }
};

TEST_F(RebindInputTest, StartingAgainCancelsTheRunningRebindFirst) {
  VEXA_UI_RebindInput* row = Row("Vehicle/Throttle", kThrottleW);
  RebindStops stops;
  row->stopRebindEvent.Subscribe(&stops, &RebindStops::On);
  row->StartInteractiveRebind();
  // Compared with null and then left alone, since the second start cancels this operation.
  const platform::InputActionRebindingOperation* first = row->ongoingRebind();
  ASSERT_NE(first, nullptr);
  row->StartInteractiveRebind();
  // The cancelled rebind raises its stop event too. The tap below completes the second one, which
  // makes two.
  EXPECT_EQ(stops.count, 1);
  ASSERT_NE(row->ongoingRebind(), nullptr);
  // The replacement must already be listening, not merely exist, or the tap of T would be lost.
  EXPECT_TRUE(row->ongoingRebind()->started());
  Tap(Key::T);
  EXPECT_EQ(stops.count, 2);
  EXPECT_EQ(Text(*row), "T");
}

TEST_F(RebindInputTest, TheActionIsEnabledAgainOnlyIfItWasBefore) {
  // The action belongs to the shared asset, so its state carries over between passes: the Disable
  // at the end of the first gives the second its disabled start.
  for (const bool enabledBefore : {true, false}) {
    SCOPED_TRACE(enabledBefore);
    platform::InputAction& throttle = Action("Vehicle/Throttle");
    if (enabledBefore) throttle.Enable();
    VEXA_UI_RebindInput* row = Row("Vehicle/Throttle", kThrottleW);
    row->StartInteractiveRebind();
    EXPECT_FALSE(throttle.enabled());  // disabled while it waits
    Tap(Key::Escape);                  // cancelled
    EXPECT_EQ(row->ongoingRebind(), nullptr);
    EXPECT_EQ(throttle.enabled(), enabledBefore);
    // Escape cancels and is not taken as the new key, so the text is still the default.
    EXPECT_EQ(Text(*row), "W");
    throttle.Disable();
    row->SetEnabled(false);
  }
}

TEST_F(RebindInputTest, AnIdThatNamesNoBindingIsLoggedAndChangesNothing) {
  // One override is put in first, so "changes nothing" is checked against real content and a reset
  // that cleared too much would show.
  ASSERT_TRUE(asset_->LoadBindingOverridesFromJson(
      std::string(R"({"bindings": [{"id": ")") + kThrottleW + R"(", "path": "<Keyboard>/t"}]})"));
  const std::string before = Overrides();
  // The first id is well formed but matches no binding, the second is no guid at all. Both must
  // end in the same error.
  for (const char* id : {"44444444-4444-4444-8444-444444444444", "not a guid"}) {
    SCOPED_TRACE(id);
    VEXA_UI_RebindInput* row = Row("Vehicle/Throttle", id);
    platform_test::LogCapture log;
    row->StartInteractiveRebind();
    row->ResetToDefault();
    // Starting and resetting look the binding up separately, so each logs the error once: two in
    // all.
    EXPECT_EQ(log.Count(platform::LogKind::Error,
                        std::string("Cannot find binding with ID '") + id + "' on 'Vehicle/Throttle'"),
              2u);
    EXPECT_EQ(row->ongoingRebind(), nullptr);
    EXPECT_FALSE(overlay_->activeSelf());
    EXPECT_EQ(Overrides(), before);
  }
}

TEST_F(RebindInputTest, ResettingTheCompositeRemovesBothPartsAndLeavesTheOtherBindings) {
  platform::InputAction& steering = Action("Vehicle/Steering");
  // Overrides on both parts of the A/D composite, and below on two bindings outside it that the
  // reset must not touch.
  steering.ApplyBindingOverride(1, "<Keyboard>/j");
  steering.ApplyBindingOverride(2, "<Keyboard>/l");
  steering.ApplyBindingOverride(4, "<Keyboard>/u");  // a part of the arrows
  steering.ApplyBindingOverride(6, "<Gamepad>/rightStick/x");
  VEXA_UI_RebindInput* row = Row("Vehicle/Steering", kSteeringAD);
  EXPECT_EQ(Text(*row), "J/L");
  // Resetting a composite goes through its parts and has to stop where they end, or the arrows'
  // override at index 4 would be lost too.
  row->ResetToDefault();
  EXPECT_EQ(Text(*row), "A/D");
  const std::vector<platform::InputBinding>& b = steering.bindings();
  EXPECT_FALSE(b[1].hasOverrides());
  EXPECT_FALSE(b[2].hasOverrides());
  EXPECT_EQ(b[4].effectivePath(), "<Keyboard>/u");
  EXPECT_EQ(b[6].effectivePath(), "<Gamepad>/rightStick/x");
}

TEST_F(RebindInputTest, ANewBindingRefreshesTheEnabledRowsOfTheSameAsset) {
  VEXA_UI_RebindInput* ad = Row("Vehicle/Steering", kSteeringAD);
  VEXA_UI_RebindInput* arrows = Row("Vehicle/Steering", kSteeringArrows);
  VEXA_UI_RebindInput* throttle = Row("Vehicle/Throttle", kThrottleW);
  VEXA_UI_RebindInput* resting = Row("Vehicle/Throttle", kThrottleW);
  resting->SetEnabled(false);
  // No binding displays as "stale", so a label that still says it was not refreshed.
  for (VEXA_UI_RebindInput* row : {arrows, throttle, resting}) row->bindingText->text = "stale";

  // A rebind changes one action: its rows refresh.
  Action("Vehicle/Steering").ApplyBindingOverride(4, "<Keyboard>/u");
  // Index 4 is the negative part of the arrows, so only the left half of the text changes.
  EXPECT_EQ(Text(*arrows), "U/Right Arrow");
  // The throttle row shares the asset but not the action, so a change to steering passes it by.
  EXPECT_EQ(Text(*throttle), "stale");

  // An import changes the asset: every enabled row on it refreshes.
  ASSERT_TRUE(asset_->LoadBindingOverridesFromJson(
      std::string(R"({"bindings": [{"id": ")") + kThrottleW + R"(", "path": "<Keyboard>/t"}]})"));
  EXPECT_EQ(Text(*throttle), "T");
  EXPECT_EQ(Text(*ad), "A/D");
  EXPECT_EQ(Text(*resting), "stale");
  resting->SetEnabled(true);
  EXPECT_EQ(Text(*resting), "stale");  // enabling alone does not refresh
}

TEST_F(RebindInputTest, TheResetButtonResetsEveryRow) {
  VEXA_UI_RebindInput* throttle = Row("Vehicle/Throttle", kThrottleW);
  VEXA_UI_RebindInput* steering = Row("Vehicle/Steering", kSteeringAD);
  Action("Vehicle/Throttle").ApplyBindingOverride(0, "<Keyboard>/t");
  Action("Vehicle/Steering").ApplyBindingOverride(2, "<Keyboard>/l");
  auto* reset = page_->AddComponent<VEXA_UI_RebindInputReset>();
  // The empty slot sits between two rows, so the steering row is reset only if the loop carries on
  // past it.
  reset->rebindInputs = {throttle, nullptr, steering};
  reset->OnClick();
  // Checks the asset as well as the labels: no override may be left on it.
  EXPECT_EQ(Overrides(), R"({"bindings":[]})");
  EXPECT_EQ(Text(*throttle), "W");
  EXPECT_EQ(Text(*steering), "A/D");
}

TEST_F(RebindInputTest, ABindingMadeOnARowIsBackAfterTheSceneLoadsAgain) {
  // Called for its effect: this scene needs a manager, because it is the manager that saves the
  // bindings when the scene goes.
  VEXA_SceneManager::Instance();
  VEXA_UI_RebindInput* row = Row("Vehicle/Throttle", kThrottleW);
  row->StartInteractiveRebind();
  Tap(Key::T);
  ASSERT_EQ(Text(*row), "T");

  platform::SceneManager::RegisterScene("Again", "Scenes/Again", [](platform::Scene&) {});
  platform::SceneManager::LoadScene("Again");
  rt().Frame();  // the old scene's manager saves as it goes
  rt().Frame();
  // Cleared after the old manager has saved and before the new one loads. Then the override
  // checked below can only come from the saved data, not from the asset still in memory.
  asset_->RemoveAllBindingOverrides();
  VEXA_SceneManager::Instance();  // the new scene's manager loads
  EXPECT_EQ(Action("Vehicle/Throttle").bindings()[0].effectivePath(), "<Keyboard>/t");
}

}  // namespace
