// The customization page's widgets: the deferred save of the sliders, the
// colour sliders' retry, the tab bar, the pick buttons and the upgrade
// button's readouts, acting on whatever car is the player's.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/platform/ui/ui.h"
#include "tests/ui/customization_fixture.h"
#include "vexa/ui/VEXA_UI_Customization.h"
#include "vexa/ui/VEXA_VehicleUpgrade_CustomizationManager.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Paint.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Performance.h"
#include "vexa/ui/VEXA_VehicleUpgrade_UpgradeManager.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using customization_test::CustomizationTest;
using platform::Color;
using platform::GameObject;
using platform::Vector2;

// The subscriber is a plain function without a context argument, so the count has to live outside
// the fixture. It carries over between tests; a test that reads it sets it to zero first.
int g_customizationSliderEvents = 0;
void CountCustomizationSliderEvent(float) { ++g_customizationSliderEvents; }

// The constructor fixes a 1280 by 720 screen, so the centre lies at (640, 360), and the click test
// takes its pointer positions from that. Widgets hang under `page`, which lets a test disable all
// of them through their parent.
class CustomizationWidgetTest : public CustomizationTest {
 protected:
  CustomizationWidgetTest() {
    platform::Screen::SetSize(1280, 720);
    scene = VEXA_SceneManager::Instance();
    page = GameObject::Create("Page");
  }
  // The slider test stops the clock, and a failed ASSERT leaves it early. Restoring the scale in
  // the destructor covers that exit too, so the next test starts with running time.
  ~CustomizationWidgetTest() override { platform::Time::SetTimeScale(1.0f); }

  // Call this after Register, as the tests do. The widgets look up the car through the scene's
  // `activePlayerVehicle`, so spawning alone would not connect them to it.
  VEXA_CarController* PlayerCar() {
    VEXA_CarController* car = Spawn();
    scene->activePlayerVehicle = car;
    return car;
  }
  // A slider of `range` on the page, inactive until the test shows it.
  template <class W>
  W* SliderWidget(float min, float max, platform::Slider** sliderOut) {
    GameObject* object = GameObject::Create("Slider", &page->transform());
    // The object is switched off before the widget is added, so the widget's enabling waits until
    // the test has set its fields. Activating it earlier would make it read the loadout with
    // default settings.
    object->SetActive(false);
    auto* slider = object->AddComponent<platform::Slider>();
    slider->SetRange(min, max);
    *sliderOut = slider;
    return object->AddComponent<W>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt().Frame();
  }

  VEXA_SceneManager* scene;
  GameObject* page;
};

TEST_F(CustomizationWidgetTest, ASuspensionSliderShowsTheLoadoutAndADragSavesOnceAfterItSettles) {
  Register();
  VEXA_CarController* car = PlayerCar();
  // The fraction separates the two readouts: the slider has to keep 41234.4 while the label shows
  // the whole number 41234.
  CustomizerOf(*car).GetLoadout()->customizationData->suspensionSpringForceFront = 41234.4f;
  platform::Slider* slider = nullptr;
  auto* widget = SliderWidget<VEXA_UI_CustomizationSlider>(10000.0f, 90000.0f, &slider);
  widget->customizationClass = VEXA_UI_CustomizationSlider::CustomizationClass::SuspensionSprings_Front;
  widget->sliderValue = GameObject::Create("Value", &page->transform())->AddComponent<platform::Text>();
  // Subscribed before the object is activated, so an event raised while the widget loads its first
  // value would be counted. The expected zero means the slider is filled silently; a notifying
  // write would look like a drag by the player.
  slider->onValueChanged.Subscribe(&CountCustomizationSliderEvent);
  g_customizationSliderEvents = 0;
  widget->gameObject().SetActive(true);
  EXPECT_FLOAT_EQ(slider->value(), 41234.4f);
  EXPECT_EQ(g_customizationSliderEvents, 0);
  EXPECT_EQ(widget->sliderValue->text, "41234");

  // The second pass runs with the time scale at zero. The save still has to come after the same
  // number of frames, so the delay must be measured in unscaled time and works in a paused game.
  for (const float timeScale : {1.0f, 0.0f}) {
    platform::Time::SetTimeScale(timeScale);
    platform::Prefs::DeleteKey(saveName);
    for (int frame = 0; frame < 120; ++frame) {  // a drag of 2 s
      // The value moves without an event and OnSlider is called by hand, which gives exactly one
      // change per frame. Each change restarts the delay, so nothing may be stored during the
      // drag. The last frame sets 30000 + 100 * 119 = 41900.
      slider->SetValueWithoutNotify(30000.0f + 100.0f * static_cast<float>(frame));
      widget->OnSlider();
      rt().Frame();
      ASSERT_FALSE(HasStored()) << timeScale << " frame " << frame;
    }
    // The wheel already has the last value although nothing is stored yet: a change is applied at
    // once and just the writing is put off.
    EXPECT_FLOAT_EQ(car->FrontAxle()->leftWheelCollider->SuspensionSpring(), 41900.0f);
    EXPECT_EQ(widget->sliderValue->text, "41900");
    // The frame that ended the drag loop counts as well, so 1 + 7 = 8 frames of 1/60 s have
    // passed.
    Frames(7);  // 0.133 s after the last change
    EXPECT_FALSE(HasStored()) << timeScale;
    // Ten frames, about 0.167 s, have now gone by, so the delay must end between the eighth and
    // the tenth frame. Changing the delay in the widget means changing these two counts.
    Frames(2);
    EXPECT_TRUE(HasStored()) << timeScale;
    // With the key removed, a second save during the next half second would bring it back and be
    // noticed.
    platform::Prefs::DeleteKey(saveName);
    Frames(30);
    EXPECT_FALSE(HasStored()) << timeScale;  // once
  }

  // With automatic saving off, the same change must leave the store empty even after 30 frames,
  // well past the delay.
  CustomizerOf(*car).autoSave = false;
  widget->OnSlider();
  Frames(30);
  EXPECT_FALSE(HasStored());
}

TEST_F(CustomizationWidgetTest, DisablingThePageSavesAPendingChangeAtOnce) {
  Register();
  PlayerCar();
  platform::Slider* slider = nullptr;
  auto* widget = SliderWidget<VEXA_UI_CustomizationSlider>(-5.0f, 5.0f, &slider);
  widget->gameObject().SetActive(true);
  platform::Prefs::DeleteKey(saveName);
  slider->SetValueWithoutNotify(2.0f);
  widget->OnSlider();
  EXPECT_FALSE(HasStored());
  // The page is the parent of the slider's object, so the widget is disabled through the
  // hierarchy. No frame has run since the change, which means that the save can come from the
  // disabling alone and not from the delay running out.
  page->SetActive(false);
  EXPECT_TRUE(HasStored());
}

TEST_F(CustomizationWidgetTest, SwitchingCarsMidDragSavesTheOldCarBeforeTheNewOneChanges) {
  // The third argument is the key under which the checks below find each car's record. Each Spawn
  // follows its own Register, so the two cars get different keys.
  Register({}, {}, "OldCar");
  VEXA_CarController* old = Spawn();
  Register({}, {}, "NewCar");
  VEXA_CarController* next = Spawn();
  scene->activePlayerVehicle = old;
  platform::Slider* slider = nullptr;
  auto* widget = SliderWidget<VEXA_UI_CustomizationSlider>(-5.0f, 5.0f, &slider);
  widget->gameObject().SetActive(true);
  platform::Prefs::DeleteKey("OldCar");
  platform::Prefs::DeleteKey("NewCar");
  slider->SetValueWithoutNotify(3.0f);
  widget->OnSlider();
  // The change to 3.0 is still waiting and no frame runs before the next OnSlider. That call has
  // to notice the other car, store the old one first and then apply -2.0 to the new one.
  scene->activePlayerVehicle = next;
  slider->SetValueWithoutNotify(-2.0f);
  widget->OnSlider();
  ASSERT_TRUE(platform::Prefs::HasKey("OldCar"));
  // The slider already reads -2.0 when this record is written, so the 3.0 must come from the old
  // car's own loadout and not from the widget's current value.
  EXPECT_NE(platform::Prefs::GetString("OldCar").find("\"cambersFront\":3.0"), std::string::npos);
  // The new car's change has just begun its own delay, so its key must still be absent.
  EXPECT_FALSE(platform::Prefs::HasKey("NewCar"));
  EXPECT_FLOAT_EQ(old->FrontAxle()->leftWheelCollider->camber, 3.0f);
  EXPECT_FLOAT_EQ(next->FrontAxle()->leftWheelCollider->camber, -2.0f);
}

TEST_F(CustomizationWidgetTest, AColourSliderWithoutItsManagerRetriesEveryFrameUntilTheManagerExists) {
  Register();
  VEXA_CarController* car = PlayerCar();
  // The object is held by reference before its manager is destroyed, so that a new manager can
  // later be put on the same object.
  GameObject& paintObject = CustomizerOf(*car).PaintManager()->gameObject();
  platform::DestroyImmediate(CustomizerOf(*car).PaintManager());  // the car has no paint manager for now
  GameObject* object = GameObject::Create("Picker", &page->transform());
  auto* picker = object->AddComponent<VEXA_ColorPickerBySliders>();
  picker->colorType = VEXA_ColorPickerBySliders::ColorType::Paint;
  picker->redSlider = object->AddComponent<platform::Slider>();
  picker->greenSlider = GameObject::Create("G", &object->transform())->AddComponent<platform::Slider>();
  picker->blueSlider = GameObject::Create("B", &object->transform())->AddComponent<platform::Slider>();
  rt().Frame();
  // These writes raise no event, so the picker can learn of them just by reading its sliders in
  // its frame update.
  picker->redSlider->SetValueWithoutNotify(0.8f);
  picker->greenSlider->SetValueWithoutNotify(0.1f);
  picker->blueSlider->SetValueWithoutNotify(0.3f);
  // Three frames without a manager must neither fail nor mark the colour as delivered. If the
  // picker took it as done here, the frame after the manager's return would paint nothing.
  Frames(3);
  EXPECT_EQ(BodyColor(*car), body.color);
  paintObject.AddComponent<VEXA_VehicleUpgrade_PaintManager>()->GetAllPainters();
  // No slider has moved since the failed tries, so one frame suffices only if the colour was kept
  // for another try.
  rt().Frame();
  EXPECT_EQ(BodyColor(*car), Color(0.8f, 0.1f, 0.3f, 1.0f));
}

TEST_F(CustomizationWidgetTest, OpeningAColourPickerOnACarWithoutPaintChangesAndStoresNothing) {
  Register();
  VEXA_CarController* car = PlayerCar();
  platform::Prefs::DeleteKey(saveName);
  GameObject* object = GameObject::Create("Picker", &page->transform());
  object->SetActive(false);
  auto* picker = object->AddComponent<VEXA_ColorPickerBySliders>();
  picker->redSlider = object->AddComponent<platform::Slider>();
  picker->greenSlider = GameObject::Create("G", &object->transform())->AddComponent<platform::Slider>();
  picker->blueSlider = GameObject::Create("B", &object->transform())->AddComponent<platform::Slider>();
  object->SetActive(true);
  // Twenty frames are a third of a second, longer than the delay the suspension test measures, so
  // a deferred save started by opening the picker would have reached the store by now.
  Frames(20);
  EXPECT_EQ(BodyColor(*car), body.color);
  EXPECT_TRUE(VEXA_CustomizationLoadout::IsNoPaint(CustomizerOf(*car).GetLoadout()->paint));
  EXPECT_FALSE(HasStored());
}

TEST_F(CustomizationWidgetTest, TabsAreInteractableExactlyForTheManagersOfThePlayersCar) {
  Register();
  VEXA_CarController* car = PlayerCar();
  auto* bar = page->AddComponent<VEXA_UI_Customizer>();
  std::vector<platform::Button*> tabs;
  // The list holds the addresses of the bar's slots, so the loop can fill them. Its order gives
  // the indices used below: position 2 is the customization tab.
  for (auto* slot : {&bar->paintsButton, &bar->wheelsButton, &bar->customizationButton, &bar->upgradesButton,
                     &bar->spoilersButton, &bar->sirensButton, &bar->decalsButton, &bar->neonsButton}) {
    *slot = GameObject::Create("Tab", &page->transform())->AddComponent<platform::Button>();
    tabs.push_back(slot->get());
  }
  rt().Frame();
  for (platform::Button* tab : tabs) EXPECT_TRUE(tab->interactable);
  // The manager goes together with its whole object. On the next frame just tab 2 may turn grey,
  // which shows that each tab follows its own manager and that the state is read again after
  // start-up.
  platform::DestroyImmediate(&CustomizerOf(*car).CustomizationManager()->gameObject());
  rt().Frame();
  for (std::size_t i = 0; i < tabs.size(); ++i) EXPECT_EQ(tabs[i]->interactable, i != 2) << i;
  scene->activePlayerVehicle = nullptr;
  rt().Frame();
  for (platform::Button* tab : tabs) EXPECT_FALSE(tab->interactable);
}

TEST_F(CustomizationWidgetTest, PickButtonsSendTheirTableColourAndDecalLocationsReachHiddenPanels) {
  EXPECT_EQ(VEXA_UI_Color::ColorOf(VEXA_UI_Color::PickedColor::Orange), Color(1.0f, 0.5f, 0.0f, 1.5f));
  EXPECT_EQ(VEXA_UI_Color::ColorOf(VEXA_UI_Color::PickedColor::Pink), Color(1.0f, 0.0f, 0.5f, 1.0f));
  EXPECT_EQ(VEXA_UI_Color::ColorOf(static_cast<VEXA_UI_Color::PickedColor>(9)), Color(0.0f, 0.0f, 0.0f, 0.0f));

  GameObject* hidden = GameObject::Create("Hidden", &page->transform());
  hidden->SetActive(false);
  auto* shown = page->AddComponent<VEXA_UI_Decal>();
  auto* onHidden = hidden->AddComponent<VEXA_UI_Decal>();
  // The setter stands on an object of its own, outside the page, so it cannot reach the panels
  // through its parents or children. Both panels must get location 3, the inactive one included.
  auto* setter = GameObject::Create("Side")->AddComponent<VEXA_UI_DecalSetLocation>();
  setter->SetLocation(3);
  setter->Upgrade();  // needs no car
  EXPECT_EQ(shown->location, 3);
  EXPECT_EQ(onHidden->location, 3);

  Register();
  VEXA_CarController* car = PlayerCar();
  auto* red = page->AddComponent<VEXA_UI_Color>();
  red->_pickedColor = VEXA_UI_Color::PickedColor::Red;
  red->OnClick();
  EXPECT_EQ(BodyColor(*car), Color::red());
  // No frame has run since the click, so a picked colour is stored at once, unlike a dragged
  // slider.
  ASSERT_TRUE(HasStored());
  // Deleting has to undo both effects of the click: the stored record goes and the body returns to
  // its original colour without a respawn.
  page->AddComponent<VEXA_UI_DeleteCustomization>()->OnClick();
  EXPECT_FALSE(HasStored());
  EXPECT_EQ(BodyColor(*car), body.color);
}

TEST_F(CustomizationWidgetTest, UpgradeStatTextsReadCurrentAndNextAgainstStock) {
  Register();
  VEXA_CarController* car = PlayerCar();
  VEXA_VehicleUpgrade_UpgradeManager& upgrades = *CustomizerOf(*car).UpgradeManager();
  auto* widget = page->AddComponent<VEXA_UI_Upgrade>();
  using C = VEXA_UI_Upgrade::UpgradeClass;
  struct Case {
    C upgradeClass;
    float stock, efficiency, current;
    int level;
    const char* text;
  };
  // The gain from stock to stock * efficiency is spread over five levels. Engine: 200 * 1.25 =
  // 250, so a level is worth 10 and 210 leads to 220. Handling is shown as a share of stock: 0.065
  // / 0.05 = 130%, and the next level, 0.07, gives 140%. At level 5 there is no next value.
  // Without stock, 8.0 is the base: a gain of 2 over five levels gives 8.40.
  const std::vector<Case> cases = {
      {C::Engine, 200.0f, 1.25f, 210.0f, 1, "210 > 220 Nm"},
      {C::Speed, 180.0f, 1.1f, 194.4f, 4, "194 > 198 km/h"},
      {C::Handling, 0.05f, 1.5f, 0.065f, 3, "130 > 140%"},
      {C::Brake, 4000.0f, 1.2f, 4800.0f, 5, "4800 Nm"},
      {C::Engine, -1.0f, 1.25f, 8.0f, 0, "8.00 > 8.40 Nm"},  // no stock: the current value is the base
  };
  for (const Case& c : cases) {
    // The numbers are written straight into the upgrade and the car, and the level is passed to
    // StatText as an argument. The text is therefore checked without raising any real level.
    widget->upgradeClass = c.upgradeClass;
    switch (c.upgradeClass) {
      case C::Engine:
        upgrades.Engine()->defEngine = c.stock, upgrades.Engine()->efficiency = c.efficiency;
        car->Engine()->maximumTorqueAsNM = c.current;
        break;
      case C::Speed:
        upgrades.Speed()->defMaxSpeed = c.stock, upgrades.Speed()->efficiency = c.efficiency;
        car->Engine()->maximumSpeed = c.current;
        break;
      case C::Handling:
        upgrades.Handling()->defHandling = c.stock, upgrades.Handling()->efficiency = c.efficiency;
        car->Stability()->tractionHelperStrength = c.current;
        break;
      case C::Brake:
        upgrades.Brake()->defBrake = c.stock, upgrades.Brake()->efficiency = c.efficiency;
        car->FrontAxle()->maxBrakeTorque = c.current;
        break;
    }
    EXPECT_EQ(widget->StatText(c.level), c.text) << c.text;
  }
  // Below 10 a value keeps two decimals; from 10 on it is whole, with halves going to the even
  // neighbour, so 10.5 gives 10 and 11.5 gives 12.
  for (const auto& [value, text] : std::vector<std::pair<float, const char*>>{
           {9.994f, "9.99"}, {7.5f, "7.50"}, {10.5f, "10"}, {11.5f, "12"}, {12.5f, "12"}, {13.5f, "14"}})
    EXPECT_EQ(VEXA_UI_Upgrade::FormatStat(value), text) << value;
}

TEST_F(CustomizationWidgetTest, AnUpgradeButtonAtTheTopLevelShowsAFullBarNoPreviewAndIgnoresClicks) {
  Register();
  VEXA_CarController* car = PlayerCar();
  VEXA_VehicleUpgrade_UpgradeManager& upgrades = *CustomizerOf(*car).UpgradeManager();
  // Five calls bring the brake to level 5, the top one, before the widget is enabled, so its first
  // refresh already sees the full level.
  for (int i = 0; i < 5; ++i) upgrades.UpgradeBrake();
  GameObject* object = GameObject::Create("Brake", &page->transform());
  object->SetActive(false);
  auto* widget = object->AddComponent<VEXA_UI_Upgrade>();
  widget->upgradeClass = VEXA_UI_Upgrade::UpgradeClass::Brake;
  widget->levelText = object->AddComponent<platform::Text>();
  widget->levelSlider = GameObject::Create("Bar", &object->transform())->AddComponent<platform::Slider>();
  widget->previewFill = GameObject::Create("Next", &object->transform())->AddComponent<platform::Image>();
  widget->statText = GameObject::Create("Stat", &object->transform())->AddComponent<platform::Text>();
  widget->levelSlider->onValueChanged.Subscribe(&CountCustomizationSliderEvent);
  g_customizationSliderEvents = 0;
  object->SetActive(true);
  const platform::Slider& bar = *widget->levelSlider;
  EXPECT_EQ(widget->levelText->text, "5");
  EXPECT_FALSE(bar.interactable);
  EXPECT_EQ(bar.minValue, 0.0f);
  EXPECT_EQ(bar.maxValue, 5.0f);
  EXPECT_TRUE(bar.wholeNumbers);
  EXPECT_EQ(bar.value(), 5.0f);
  EXPECT_EQ(g_customizationSliderEvents, 0);
  // No sixth level exists to preview. For the same reason the stat text must lack the " > " that
  // separates the current value from the next.
  EXPECT_FALSE(widget->previewFill->enabled());
  const std::string stat = widget->statText->text;
  EXPECT_EQ(stat.find(" > "), std::string::npos);
  const float torque = car->FrontAxle()->maxBrakeTorque;
  platform::Prefs::DeleteKey(saveName);
  widget->OnClick();
  EXPECT_EQ(upgrades.BrakeLevel(), 5);
  EXPECT_EQ(car->FrontAxle()->maxBrakeTorque, torque);
  EXPECT_EQ(widget->statText->text, stat);
}

TEST_F(CustomizationWidgetTest, ClickingTheUpgradesTabThenTheEngineButtonRaisesTheEngineOnce) {
  Register();
  VEXA_CarController* car = PlayerCar();
  auto* events = GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
  (void)events;
  page->AddComponent<platform::Canvas>();
  auto* bar = page->AddComponent<VEXA_UI_Customizer>();
  // Anchors and pivot are all in the middle, so `at` is the offset of the new object's centre from
  // its parent's centre.
  const auto rect = [&](GameObject& parent, const char* name, Vector2 at) {
    GameObject* object = GameObject::Create(name, &parent.transform());
    object->AddComponent<platform::RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, at,
                                                               {120.0f, 50.0f});
    object->AddComponent<platform::Image>();
    return object;
  };
  GameObject* upgradesPanel = rect(*page, "Upgrades", {0.0f, 0.0f});
  // The engine button lies under this panel, so it is out of reach until the tab has opened the
  // panel. That makes the order of the two clicks matter.
  upgradesPanel->SetActive(false);
  bar->upgrades = upgradesPanel;
  GameObject* tabObject = rect(*page, "UpgradesTab", {-300.0f, 200.0f});
  auto* tabButton = tabObject->AddComponent<platform::Button>();
  auto* tab = tabObject->AddComponent<VEXA_UI_CustomizerTab>();
  tab->panel = upgradesPanel;
  tabButton->onClick.Subscribe(tab, &VEXA_UI_CustomizerTab::OnClick);
  bar->upgradesButton = tabButton;
  GameObject* engineObject = rect(*upgradesPanel, "Engine", {0.0f, 0.0f});
  auto* engineButton = engineObject->AddComponent<platform::Button>();
  auto* engine = engineObject->AddComponent<VEXA_UI_Upgrade>();
  engine->statText = GameObject::Create("Stat", &engineObject->transform())->AddComponent<platform::Text>();
  engineButton->onClick.Subscribe(engine, &VEXA_UI_Upgrade::OnClick);
  rt().Frame();

  // Press and release each get a frame of their own, as with a real pointer. The level check below
  // also shows that the pair counts as a single click.
  const auto click = [&](Vector2 at) {
    events->PointerDown(platform::EventSystem::kMouseLeftId, at);
    rt().Frame();
    events->PointerUp(platform::EventSystem::kMouseLeftId, at);
    rt().Frame();
  };
  click({340.0f, 560.0f});  // the tab, 300 left of and 200 above the centre
  ASSERT_TRUE(upgradesPanel->activeSelf());
  const std::string before = engine->statText->text;
  platform::Prefs::DeleteKey(saveName);
  // The button is centred in the panel and the panel on the page, so it lies at the middle of the
  // screen, half of 1280 by 720. The key was deleted after the tab click, so the record found
  // below comes from this one.
  click({640.0f, 360.0f});
  EXPECT_EQ(CustomizerOf(*car).UpgradeManager()->EngineLevel(), 1);
  EXPECT_NE(engine->statText->text, before);
  EXPECT_TRUE(HasStored());
}

}  // namespace
