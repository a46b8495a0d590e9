// The feature lab panel on a 1920 x 1080 canvas of constant pixel size: its
// chrome and rows, filtering, how rows read and write the live vehicle,
// cards, resets, toasts on real time, opening and closing, and photo mode.
// Clicks go through the event system at the widgets' screen centres.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/featurelab/VEXA_FeatureLabUI.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/input/input.h"
#include "vexa/platform/ui/ui.h"
#include "tests/featurelab/featurelab_panel_fixture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace featurelab_test {
namespace {

using PanelRow = VEXA_FeatureLabUI::Row;

// Counts the search field's change events.
struct LabSearchEvents : platform::Behaviour {
  PLATFORM_TYPE(LabSearchEvents, platform::Behaviour, "Tests.LabSearchEvents", 0)
 public:
  int changes = 0;
  // The text is ignored: a change to an empty string counts as much as any other. Only events
  // after the subscription are seen.
  void Changed(const std::string&) { ++changes; }
};

TEST_F(LabPanelTest, TheChromeSitsWhereTheScreenLayoutPutsIt) {
  MakePanel();
  // The canvas has a constant pixel size, so its units are screen pixels. The panel leaves 16 at
  // the left, top and bottom (1080 - 16 = 1064), and the toast and the selector bar are centred on
  // 1920 / 2 = 960.
  const struct {
    const char* path;
    Vector2 low, high;
  } placed[] = {
      {"Panel", {16, 16}, {496, 1064}},
      {"FeaturesButton", {1828 - 75, 1044 - 20}, {1828 + 75, 1044 + 20}},
      {"Toast", {960 - 210, 48 - 22}, {960 + 210, 48 + 22}},
      {"SelectorBar", {960 - 450, 110 - 48}, {960 + 450, 110 + 48}},
  };
  for (const auto& p : placed) {
    const auto [low, high] = ScreenRect(p.path);
    ExpectNear(low, p.low, std::string(p.path) + " lower left", 1e-3f);
    ExpectNear(high, p.high, std::string(p.path) + " upper right", 1e-3f);
  }
  const RichText* title = Get<RichText>("Panel/Header/Title");
  EXPECT_EQ(title->text, "FEATURE LAB");
  EXPECT_TRUE(title->bold);
  EXPECT_FLOAT_EQ(title->fontSize, 22.0f);
  EXPECT_EQ(Get<RichText>("FeaturesButton/Label")->text, "FEATURES  [TAB]");
  EXPECT_FLOAT_EQ(ToastAlpha(), 0.0f);
  // The bar's own rectangle is handed out, so code that fills it works on the object placed above.
  EXPECT_EQ(ui->SelectorBarRoot(), Get<RectTransform>("SelectorBar"));

  platform::Transform& rail = Obj("Panel/Rail")->transform();
  // The rail has one child for each of the ten categories, in the order of the labels. The number
  // is fixed here, so a new category means a change in this test.
  ASSERT_EQ(rail.childCount(), 10);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(rail.GetChild(i)->gameObject().name(), std::string("Cat_") + VEXA_FeatureLabCategoryLabels[i]);
  platform::Transform& list = Obj("Panel/List/Viewport/Content")->transform();
  // The list holds a row for every entry, whatever category is selected. Filtering switches rows
  // on and off and does not make or remove them, so a row's place is its place in the catalogue.
  ASSERT_EQ(static_cast<std::size_t>(list.childCount()), host->Entries().size());
  for (int i = 0; i < list.childCount(); ++i)
    EXPECT_EQ(list.GetChild(i)->gameObject().name(), "Row_" + host->Entries()[i]->id);
}

TEST_F(LabPanelTest, AnEventSystemIsMadeOnlyWhenTheSceneHasNone) {
  for (const bool sceneHasOne : {true, false}) {
    // The second pass needs a scene without the first pass's event system, or the panel would have
    // no reason to make one.
    FreshRuntime();
    MakePanel(sceneHasOne);
    EXPECT_EQ(platform::FindObjectsOfType<platform::EventSystem>().size(), 1u) << sceneHasOne;
    // The name belongs to the object the panel makes. It has to be missing when the scene brought
    // its own.
    GameObject* made = GameObject::Find("EventSystem");
    EXPECT_EQ(made != nullptr, !sceneHasOne);
    if (made != nullptr) {
      // An event system without an input module gets no pointer input, so the panel could not be
      // clicked.
      EXPECT_NE(made->GetComponent<platform::PointerInputModule>(), nullptr);
    }
  }
}

TEST_F(LabPanelTest, SearchingCrossesCategoriesAndARailClickReturnsToTheCategoryQuietly) {
  MakePanelWithCar();
  const std::string all = std::to_string(host->Entries().size());
  // Assists is the category selected at the start. The counter reads as the rows shown, then all
  // entries.
  EXPECT_EQ(ShownRows(), RowsOf(VEXA_FeatureLabCategory::Assists));
  EXPECT_EQ(Count(), std::to_string(RowsOf(VEXA_FeatureLabCategory::Assists).size()) + " / " + all);

  ui->SelectCategory(VEXA_FeatureLabCategory::Engine);
  Type("   ");
  EXPECT_EQ(ShownRows(), RowsOf(VEXA_FeatureLabCategory::Engine)) << "blanks filter nothing";
  // The filter ignores blanks, but the field is not empty, so the clear button still shows.
  EXPECT_TRUE(Obj("Panel/Search/Clear")->activeSelf());

  Type("co-driver");  // only in the steering helper's description
  // Engine is still the selected category, yet the row is found: a search runs over all entries
  // and over their descriptions.
  EXPECT_EQ(ShownRows(), std::vector<std::string>{"steering-helper"});
  EXPECT_EQ(Count(), "1 / " + all);

  // Subscribed after the typing above, so the count covers the rail click alone.
  auto* watcher = GameObject::Create("Watcher")->AddComponent<LabSearchEvents>();
  Get<platform::InputField>("Panel/Search")->onValueChanged.Subscribe(watcher, &LabSearchEvents::Changed);
  Click("Panel/Rail/Cat_Engine");
  EXPECT_EQ(Get<platform::InputField>("Panel/Search")->text(), "");
  // The field is emptied without its change event. With the event, the click would filter a second
  // time through the search.
  EXPECT_EQ(watcher->changes, 0);
  EXPECT_EQ(ShownRows(), RowsOf(VEXA_FeatureLabCategory::Engine));
  EXPECT_FALSE(Obj("Panel/Search/Clear")->activeSelf());
}

TEST_F(LabPanelTest, ARowFilteredOutClosesItsCardAndIsNoLongerRead) {
  MakePanelWithCar();
  // The lookup gives a const row while ToggleCard changes it, hence the cast. The row must be the
  // panel's own and not a copy, as the card is compared by address.
  PanelRow& row = const_cast<PanelRow&>(RowOf("abs-intensity"));
  ui->ToggleCard(row);
  ASSERT_EQ(ui->Expanded(), &row);
  const std::string shown = row.valueLabel->text;
  ui->SelectCategory(VEXA_FeatureLabCategory::Engine);
  EXPECT_EQ(ui->Expanded(), nullptr);
  EXPECT_FALSE(row.card->gameObject().activeSelf());

  const auto& entry = EntryAs<VEXA_FeatureLabSlider>(host->Entries(), "abs-intensity");
  // The new value goes to the far side of 0.5: 0.7 would become 0.1, and 0.5 would become 0.9. A
  // row that was still read would then show another text.
  entry.set(context, entry.get(context) > 0.5f ? 0.1f : 0.9f);
  ui->RefreshVisible();
  // The label keeps its old text, because a refresh of the visible rows passes over the hidden
  // ones.
  EXPECT_EQ(row.valueLabel->text, shown);
}

TEST_F(LabPanelTest, WithoutAVehicleTheOverlayBlocksTheListAndEveryRowIsFadedWithItsReason) {
  MakePanel();
  const CanvasGroup* overlay = Get<CanvasGroup>("Panel/EmptyState");
  EXPECT_FLOAT_EQ(overlay->alpha, 1.0f);
  EXPECT_TRUE(overlay->blocksRaycasts);
  ui->SelectCategory(VEXA_FeatureLabCategory::Engine);  // reads the engine rows too
  int read = 0;
  for (const PanelRow& row : ui->Rows()) {
    // Hidden rows are skipped, as they have not been read in this category and may not show their
    // state yet.
    if (!row.root->gameObject().activeSelf()) continue;
    ++read;
    EXPECT_FLOAT_EQ(row.group->alpha, 0.45f) << row.entry->id;
    EXPECT_EQ(row.cardReason->text, row.entry->availabilityReason) << row.entry->id;
    // The row's controls are switched off as well as faded, so the fade is not the only sign of
    // it.
    EXPECT_FALSE(row.ctrlGroup->interactable) << row.entry->id;
  }
  // Without this count the loop would pass even if no row was shown.
  EXPECT_GT(read, 0);

  // A click over the list lands on the overlay, not on a row.
  const auto [low, high] = ScreenRect("Panel/List");
  Click("Panel/Rail/Cat_Assists");
  // Halfway across and 20 below the list's upper edge is where the first row lies, so without the
  // overlay this click would open a card.
  ClickAt({(low.x + high.x) * 0.5f, high.y - 20});
  EXPECT_EQ(ui->Expanded(), nullptr);

  Click("Panel/ResetAll");
  // The reset of everything reports success without a vehicle too, unlike the reset of a single
  // entry.
  EXPECT_EQ(ToastText(), "All features reset");

  car = SpawnPlayer();
  // A few frames let the host find the new car and the panel read its rows again.
  Steps(4);
  EXPECT_FLOAT_EQ(overlay->alpha, 0.0f);
  EXPECT_FALSE(overlay->blocksRaycasts);
  // Assists is the category shown since the rail click, so this row is among those read again.
  EXPECT_FLOAT_EQ(RowOf("abs").group->alpha, 1.0f);
  EXPECT_TRUE(RowOf("abs").ctrlGroup->interactable);
}

TEST_F(LabPanelTest, AReadThatThrowsMarksOnlyItsOwnRow) {
  MakePanelWithCar();
  // The wheels rows read the first wheel; without it they throw.
  platform::DestroyImmediate(
      car->transform().Find(vehicle_test::kWheelNames[0])->gameObject().GetComponent<VEXA_WheelCollider>());
  // Choosing the category reads its rows at once, so the failing reads happen inside this call and
  // must not escape from it.
  ui->SelectCategory(VEXA_FeatureLabCategory::Wheels);
  const PanelRow& grip = RowOf("wheels-grip");
  // The reason begins with the fixed prefix and goes on with the message of the exception, which
  // has to name the missing component.
  EXPECT_EQ(grip.cardReason->text.rfind("binding error: ", 0), 0u) << grip.cardReason->text;
  EXPECT_NE(grip.cardReason->text.find("VEXA_WheelCollider"), std::string::npos) << grip.cardReason->text;

  ui->SelectCategory(VEXA_FeatureLabCategory::Assists);
  int readNormally = 0;
  for (const PanelRow& row : ui->Rows()) {
    if (!row.root->gameObject().activeSelf()) continue;
    EXPECT_EQ(row.cardReason->text.find("binding error"), std::string::npos) << row.entry->id;
    // An empty reason marks a row that was read and is available. At least one is needed to show
    // that the failure did not spread.
    if (row.cardReason->text.empty()) ++readNormally;
  }
  EXPECT_GT(readNormally, 0);
}

TEST_F(LabPanelTest, ARefreshWritesTheControlsWithoutTheirEvents) {
  MakePanelWithCar();
  // Beyond the slider's range: a write through the slider would clamp it.
  const auto& torque = EntryAs<VEXA_FeatureLabSlider>(host->Entries(), "engine-max-torque");
  // Written through the entry, which bypasses the slider and its range.
  torque.set(context, 5000.0f);
  ui->SelectCategory(VEXA_FeatureLabCategory::Engine);
  ui->RefreshAll();
  // If the refresh raised the slider's change event, the clamped value would be written back to
  // the car and this would read the end of the range.
  EXPECT_FLOAT_EQ(torque.get(context), 5000.0f);
  // The label is made from the value read from the car and not from where the slider stands.
  EXPECT_EQ(RowOf("engine-max-torque").valueLabel->text, "5000 Nm");
}

TEST_F(LabPanelTest, EditsWriteTheVehicleAndShowWhatItTook) {
  MakePanelWithCar();
  const auto& abs = EntryAs<VEXA_FeatureLabToggle>(host->Entries(), "abs");
  const bool before = abs.get(context);
  // SetIsOn raises the change event as a click would, so the write goes through the row's own
  // handler.
  RowOf("abs").toggle->SetIsOn(!before);
  EXPECT_EQ(abs.get(context), !before);

  ui->SelectCategory(VEXA_FeatureLabCategory::Engine);
  const PanelRow& torqueRow = RowOf("engine-max-torque");
  torqueRow.slider->SetValue(350.5f);
  EXPECT_FLOAT_EQ(EntryAs<VEXA_FeatureLabSlider>(host->Entries(), "engine-max-torque").get(context), 350.5f);
  // One decimal is shown here, while 5000 in the refresh test has none: the decimal appears when
  // there is something to show.
  EXPECT_EQ(torqueRow.valueLabel->text, "350.5 Nm");

  ui->SelectCategory(VEXA_FeatureLabCategory::Assists);
  const auto& esp = EntryAs<VEXA_FeatureLabEnum>(host->Entries(), "esp-mode");
  esp.set(context, 0);
  // The mode was written past the panel, so the row has to be read again before the click steps on
  // from it.
  ui->RefreshVisible();
  ASSERT_EQ(RowOf("esp-mode").enumLabel->text, "Normal");
  Click("Panel/List/Viewport/Content/Row_esp-mode/Head/Ctrl/Prev");
  // Stepping back from 0 lands on 1, so the choice wraps round instead of stopping or going below
  // zero.
  EXPECT_EQ(esp.get(context), 1);
  EXPECT_EQ(RowOf("esp-mode").enumLabel->text, "Sport");
}

TEST_F(LabPanelTest, ARefusedToggleFlipsBackAtOnce) {
  MakePanelWithCar();
  const PanelRow& row = RowOf("abs");
  const bool shown = row.toggle->isOn();
  // The write goes to a component the read does not see: the vehicle "refuses".
  const auto& abs = EntryAs<VEXA_FeatureLabToggle>(host->Entries(), "abs");
  VEXA_FeatureLabToggle refusing;
  // The read is the real one, so the value the toggle falls back to is the state of the car.
  refusing.get = abs.get;
  refusing.set = [](const VEXA_FeatureLabContext&, bool) {};
  const VEXA_FeatureLabEntry* original = row.entry;
  // The row now points to a local entry. It has to point back to the original before this function
  // ends, which is why the check in between is an EXPECT and not an ASSERT.
  const_cast<PanelRow&>(row).entry = &refusing;
  row.toggle->SetIsOn(!shown);
  // No frame is run in between: the handler reads the value back straight after the write and
  // corrects the toggle.
  EXPECT_EQ(row.toggle->isOn(), shown);
  const_cast<PanelRow&>(row).entry = original;
}

TEST_F(LabPanelTest, CardsOpenOneAtATimeAndResetToastsOnlyWhatWasRestored) {
  MakePanelWithCar();
  ui->SelectCategory(VEXA_FeatureLabCategory::Engine);
  const std::string torqueRow = "Panel/List/Viewport/Content/Row_engine-max-torque";
  Click(torqueRow + "/Head");
  ASSERT_EQ(ui->Expanded(), &RowOf("engine-max-torque"));
  EXPECT_EQ(Get<RichText>(torqueRow + "/Card/Hint")->text,
            "BEST TRIED WITH: Any VEXA vehicle (all have an engine).");

  const auto& torque = EntryAs<VEXA_FeatureLabSlider>(host->Entries(), "engine-max-torque");
  // Nothing has changed the torque yet, so this is also the value that the reset has to bring
  // back.
  const float captured = torque.get(context);
  torque.set(context, captured + 100.0f);
  Click(torqueRow + "/Card/Reset");
  EXPECT_FLOAT_EQ(torque.get(context), captured);
  // The toast uses the entry's display name, not its id.
  EXPECT_EQ(ToastText(), "Max Torque reset");

  const std::string rpmRow = "Panel/List/Viewport/Content/Row_engine-max-rpm";
  Click(rpmRow + "/Head");
  // Opening this card closes the torque card, as the panel keeps a single expanded row.
  EXPECT_EQ(ui->Expanded(), &RowOf("engine-max-rpm"));
  EXPECT_FALSE(Obj(torqueRow + "/Card")->activeSelf());
  Click(rpmRow + "/Head");
  // A second click on the same head closes the card and leaves no row expanded.
  EXPECT_EQ(ui->Expanded(), nullptr);
  EXPECT_FALSE(Obj(rpmRow + "/Card")->activeSelf());

  // Without a vehicle the host refuses the reset: no toast.
  ui->ShowToast("before");
  platform::Destroy(&car->gameObject());
  // The car goes at the end of a frame and not inside the call, and the host has to notice that it
  // is gone.
  Steps(2);
  PanelRow& row = const_cast<PanelRow&>(RowOf("engine-max-torque"));
  ui->ToggleCard(row);
  Click(torqueRow + "/Card/Reset");
  EXPECT_EQ(ToastText(), "before");
}

TEST_F(LabPanelTest, RunToastsDoneOrTheFailure) {
  MakePanelWithCar();
  const auto& action = EntryAs<VEXA_FeatureLabAction>(host->Entries(), "wheels-deflate");
  ui->SelectCategory(VEXA_FeatureLabCategory::Wheels);
  const std::string run = "Panel/List/Viewport/Content/Row_wheels-deflate/Head/Ctrl/Run";
  Click(run);
  EXPECT_EQ(ToastText(), action.name + " \u2014 done");

  platform::DestroyImmediate(
      car->transform().Find(vehicle_test::kWheelNames[0])->gameObject().GetComponent<VEXA_WheelCollider>());
  // The expected text is taken from the action itself, so the test does not depend on the exact
  // wording. This works because the action fails in the same way when it is run again.
  std::string message;
  try {
    action.invoke(context);
  } catch (const std::exception& e) {
    message = e.what();
  }
  // If the action did not throw, there would be no failure to show, and the test stops here.
  ASSERT_FALSE(message.empty());
  Click(run);
  EXPECT_EQ(ToastText(), action.name + " failed: " + message);
}

TEST_F(LabPanelTest, AToastHoldsForRealTimeThenFadesAlsoWhileTheGameIsFrozen) {
  // Frame time follows the real clock here, so the two run alike.
  platform::Time::SetCaptureDeltaTime(0.0f);
  MakePanel();
  // The second pass freezes the game, so scaled time stands still and only the real clock can end
  // the toast.
  for (const float scale : {1.0f, 0.0f}) {
    platform::Time::SetTimeScale(scale);
    ui->ShowToast("one");
    rt().RunFor(1.0);
    ui->ShowToast("two");  // restarts the hold
    EXPECT_EQ(ToastText(), "two");
    rt().RunFor(2.1);
    // At this point 3.1 seconds have passed since the first toast but 2.1 since the second. It is
    // still fully shown, so the hold counts from the latest one.
    EXPECT_FLOAT_EQ(ToastAlpha(), 1.0f) << scale;
    rt().RunFor(0.3);
    // At 2.4 seconds the toast is part of the way through its fade, so the hold ends between 2.1
    // and 2.4.
    EXPECT_GT(ToastAlpha(), 0.0f) << scale;
    EXPECT_LT(ToastAlpha(), 1.0f) << scale;
    rt().RunFor(0.5);
    // At 2.9 seconds the fade is over.
    EXPECT_FLOAT_EQ(ToastAlpha(), 0.0f) << scale;
  }
  // The scale is static and the last pass leaves it at zero, which would freeze later tests.
  platform::Time::SetTimeScale(1.0f);
}

TEST_F(LabPanelTest, TheActionCloseAndFloatingButtonOpenAndHideThePanel) {
  MakePanelWithCar();
  const CanvasGroup* panel = Get<CanvasGroup>("Panel");
  GameObject* button = Obj("FeaturesButton");
  // Four signs have to change together: the panel's own state, its alpha, whether it takes clicks,
  // and the floating button, which shows exactly when the panel does not.
  const auto expectOpen = [&](bool open, const char* after) {
    EXPECT_EQ(ui->PanelVisible(), open) << after;
    EXPECT_FLOAT_EQ(panel->alpha, open ? 1.0f : 0.0f) << after;
    EXPECT_EQ(panel->blocksRaycasts, open) << after;
    EXPECT_EQ(button->activeSelf(), !open) << after;
  };
  expectOpen(true, "start");
  // The action's event is raised directly, so no key is needed. The test after this one goes
  // through the keyboard.
  VEXA_InputManager::OnFeatureLab.Invoke();
  Steps(1);
  expectOpen(false, "the action");
  Click("FeaturesButton");
  Steps(1);
  expectOpen(true, "the floating button");
  Click("Panel/Header/Close");
  Steps(1);
  expectOpen(false, "close");
  VEXA_InputManager::OnFeatureLab.Invoke();
  Steps(1);
  expectOpen(true, "the action again");

  // Hiding while the search is edited ends the edit.
  Click("Panel/Search");
  ASSERT_TRUE(Get<platform::InputField>("Panel/Search")->isFocused());
  // A field left focused in a hidden panel would go on taking the keys.
  ui->SetPanelVisible(false);
  EXPECT_FALSE(Get<platform::InputField>("Panel/Search")->isFocused());
}

TEST_F(LabPanelTest, TabOnTheKeyboardTogglesThePanelButNotWhileTheSearchHasFocus) {
  MakePanelWithCar();
  // The key reaches the panel by way of the input manager, so without one the taps would do
  // nothing.
  ASSERT_NE(VEXA_InputManager::Instance(), nullptr);
  platform::InputSystem& input = platform::InputSystem::Current();
  platform::InputControl& tab = *input.AddDevice<platform::Keyboard>().TryGetChildControl("tab");
  // Press and release get a frame of their own, so a tap is seen as one new press and the next tap
  // counts again.
  const auto tap = [&] {
    input.Press(tab);
    Steps(1);
    input.Release(tab);
    Steps(1);
  };
  tap();
  EXPECT_FALSE(ui->PanelVisible());
  tap();
  EXPECT_TRUE(ui->PanelVisible());
  Click("Panel/Search");
  ASSERT_TRUE(Get<platform::InputField>("Panel/Search")->isFocused());
  tap();
  // The tap is ignored because the keys belong to the search field while it is edited.
  EXPECT_TRUE(ui->PanelVisible());
}

TEST_F(LabPanelTest, PhotoModeHidesThePanelAndButtonAndLeavingRestoresThem) {
  MakePanelWithCar();
  // Both states are tried, because leaving photo mode must bring back what was there before and
  // not simply open the panel.
  for (const bool open : {true, false}) {
    ui->SetPanelVisible(open);
    VEXA_PhotoMode::IsActive = true;
    Steps(1);
    EXPECT_FLOAT_EQ(Get<CanvasGroup>("Panel")->alpha, 0.0f) << open;
    EXPECT_FALSE(Get<CanvasGroup>("Panel")->blocksRaycasts) << open;
    // The floating button is hidden too, although a closed panel would otherwise show it.
    EXPECT_FALSE(Obj("FeaturesButton")->activeSelf()) << open;
    // Cleared inside the loop: the flag is static, and the panel restores itself when it sees the
    // flag drop.
    VEXA_PhotoMode::IsActive = false;
    Steps(1);
    EXPECT_FLOAT_EQ(Get<CanvasGroup>("Panel")->alpha, open ? 1.0f : 0.0f) << open;
    EXPECT_EQ(Obj("FeaturesButton")->activeSelf(), !open) << open;
  }
}

TEST_F(LabPanelTest, AClickOnThePillSwitchesTheCarsABS) {
  MakePanelWithCar();
  const auto& abs = EntryAs<VEXA_FeatureLabToggle>(host->Entries(), "abs");
  abs.set(context, true);
  // The pill has to show the car's state before the click, since a click turns round what the pill
  // shows. If it still showed off, the click would write true.
  ui->RefreshVisible();
  // This click passes through the event system and the pill's own graphics, while the edit test
  // above sets the toggle directly.
  Click("Panel/List/Viewport/Content/Row_abs/Head/Ctrl/Toggle");
  EXPECT_FALSE(abs.get(context));
  EXPECT_FALSE(RowOf("abs").toggle->isOn());
}

}  // namespace
}  // namespace featurelab_test
