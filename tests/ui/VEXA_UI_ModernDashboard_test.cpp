// The modern dashboard on a small canvas of its own: every readout it drives
// is a plain graphic under one object, the test vehicle is the player's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "vexa/effects/VEXA_BodyShellToggle.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPanel.h"
#include "tests/support/log_capture.h"
#include "tests/support/replay_director_access.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"
#include "vexa/ui/VEXA_UI_PageFader.h"

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;
using platform::Prefs;
using Dash = VEXA_UI_ModernDashboard;
constexpr std::string_view kKey = Dash::gaugeStylePrefKey;

// Anchors and pivot are in the middle, so `at` is the offset from the parent's centre. Nodes made
// without it lie on top of each other, which does no harm because nothing here is clicked by
// position.
GameObject* Node(GameObject& parent, const std::string& name, platform::Vector2 at = {}) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  object->AddComponent<platform::RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, at, {40, 20});
  return object;
}
platform::RectTransform* RectOf(GameObject* object) { return object->GetComponent<platform::RectTransform>(); }

int g_modernDashDropdownEvents = 0;
void CountModernDashDropdownEvent(int) { ++g_modernDashDropdownEvents; }

// Euler angles come back between 0 and 360, while the tests speak of a needle turned to either
// side. A needle at -120 is reported as 240 and becomes 240 - 360 = -120 again.
float ZAngle(const platform::RectTransform* rect) {
  float z = rect->localRotation().eulerAngles().z;
  return z > 180.0f ? z - 360.0f : z;
}

class ModernDashboardTest : public platform_test::RuntimeTest {
 protected:
  // The vehicle type is registered before a vehicle is spawned, and the vehicle is the player's
  // before the dashboard exists. The canvas is inactive when the dashboard is added, so its
  // enabling waits for Enable(), after Build has assigned every reference.
  ModernDashboardTest() {
    platform::Screen::SetSize(1280, 720);
    settings = VEXA_RuntimeSettings::VEXASettingsInstance();
    scene = VEXA_SceneManager::Instance();
    vehicle_test::RegisterTestVehicle();
    car = vehicle_test::SpawnTestVehicle();
    scene->activePlayerVehicle = car;
    canvas = GameObject::Create("VEXA UI Canvas");
    canvas->AddComponent<platform::Canvas>();
    canvas->SetActive(false);  // configured before it is enabled
    dash = canvas->AddComponent<Dash>();
    Build();
  }
  // These flags are static and outlive the fixture. A test that stops at a failed ASSERT could
  // leave one set, and the next dashboard would then start in photo mode, layout editing or a
  // replay.
  ~ModernDashboardTest() override {
    VEXA_PhotoMode::IsActive = false;
    VEXA_UI_MobileLayoutManager::IsAnyEditing = false;
    ReplayDirectorTestAccess::SetActive(false);
  }

  template <class T>
  T* Add(GameObject& parent, const char* name) {
    return Node(parent, name)->AddComponent<T>();
  }
  // The order of the parts matters to the lamp tests: in a compact lamp of three, 0 is the label,
  // 1 the dot and 2 the ring.
  std::vector<platform::Ref<platform::Graphic>> Lamp(const char* name, int parts) {
    std::vector<platform::Ref<platform::Graphic>> graphics;
    for (int i = 0; i < parts; ++i) graphics.emplace_back(Add<platform::Image>(*canvas, name));
    return graphics;
  }

  void Build() {
    Dash& d = *dash;
    // Just four styles have a root here. The fifth, number 4, is the compact gauge, which has
    // `telemetryRoot` instead and replaces the whole cluster.
    for (int i = 0; i < 4; ++i) d.gaugeStyleRoots.emplace_back(Node(*canvas, "Style " + std::to_string(i)));
    // The radial dial: the pivot at the middle, the first label 100 units to its left.
    d.needlePivot = RectOf(Node(*d.gaugeStyleRoots[0], "Pivot"));
    Add<platform::Text>(*Node(*d.gaugeStyleRoots[0], "Tick_0", {-100, 0}), "Label");
    // The pivot is off the centre on purpose of the radius check: the label at (10, 60) is 50
    // units from (10, 10). Measured from the parent's centre the distance would come out wrong.
    d.analogNeedlePivot = RectOf(Node(*d.gaugeStyleRoots[1], "Analog Pivot", {10, 10}));
    d.analogTicks.emplace_back(RectOf(Node(*d.gaugeStyleRoots[1], "Analog Tick", {10, 60})));
    d.analogTicks[0]->gameObject().AddComponent<platform::Text>();
    d.rpmFill = Add<platform::Image>(*d.gaugeStyleRoots[0], "Arc");
    d.digitalRpmFill = Add<platform::Image>(*d.gaugeStyleRoots[2], "Digital Bar");
    d.digitalRpmText = Add<platform::Text>(*d.gaugeStyleRoots[2], "Digital RPM");
    d.legacyClusterRoot = Node(*canvas, "Cluster");
    // This position and the height of 50 set below decide where the status panel goes in the
    // cluster styles. The compact gauge, at height 250 and 80 high, plays the same part for style
    // 4.
    GameObject* utility = Node(*canvas, "Utility", {300, -200});
    RectOf(utility)->SetSizeDelta({200, 50});
    d.legacyUtilityPanel = RectOf(utility);
    d.vehicleStatusPanel = RectOf(Node(*canvas, "Status"));
    d.telemetryRoot = Node(*canvas, "Compact", {0, 250});
    RectOf(d.telemetryRoot.get())->SetSizeDelta({400, 80});
    GameObject* tick = Node(*d.telemetryRoot, "Compact Tick");
    tick->AddComponent<platform::Text>();
    d.telemetryTicks.emplace_back(RectOf(tick));
    d.telemetryRpmFill = Add<platform::Image>(*d.telemetryRoot, "Compact Bar");
    d.telemetrySpeedText = Add<platform::Text>(*d.telemetryRoot, "Compact Speed");
    d.telemetrySpeedUnitText = Add<platform::Text>(*d.telemetryRoot, "Compact Unit");
    d.telemetryGearText = Add<platform::Text>(*d.telemetryRoot, "Compact Gear");
    d.telemetryAbsIndicator = Lamp("Compact ABS", 3);
    d.telemetryEspIndicator = Lamp("Compact ESP", 3);
    d.telemetryTcsIndicator = Lamp("Compact TCS", 3);
    d.absIndicator = Lamp("ABS", 2);
    d.espIndicator = Lamp("ESP", 1);
    d.tcsIndicator = Lamp("TCS", 1);
    d.speedText = Add<platform::Text>(*d.legacyClusterRoot, "Speed");
    d.speedUnitText = Add<platform::Text>(*d.legacyClusterRoot, "Unit");
    d.gearText = Add<platform::Text>(*d.legacyClusterRoot, "Gear");
    d.damageFill = Add<platform::Image>(*canvas, "Damage Bar");
    d.fuelFill = Add<platform::Image>(*canvas, "Fuel Bar");
    d.nosFill = Add<platform::Image>(*canvas, "Nitrous Bar");
    d.damagePercentText = Add<platform::Text>(*canvas, "Damage %");
    d.fuelPercentText = Add<platform::Text>(*canvas, "Fuel %");
    d.leftIndicatorImage = Add<platform::Image>(*canvas, "Left");
    d.rightIndicatorImage = Add<platform::Image>(*canvas, "Right");
    d.headlightImage = Add<platform::Image>(*canvas, "Headlight");
    d.recordingIndicator = Node(*canvas, "Recording");
    d.replayingIndicator = Node(*canvas, "Replaying");
    d.gearUpButton = Node(*canvas, "Gear Up");
    d.gearDownButton = Node(*canvas, "Gear Down");
    d.dnrpSelector = Node(*canvas, "DNRP");
    d.trailerDetachButton = Add<platform::Button>(*canvas, "Trailer");
    d.mechanicalRigButton = Add<platform::Button>(*canvas, "Rig");
    d.gaugeStyleDropdown = Add<platform::Dropdown>(*canvas, "Style Dropdown");
    // Five options, one for each rooted style and one for the compact gauge, so a style number is
    // also a valid index here.
    d.gaugeStyleDropdown->options.resize(5);
    g_modernDashDropdownEvents = 0;
    // The counter listens before the canvas is enabled, so events raised while the stored style is
    // loaded would be counted as well.
    d.gaugeStyleDropdown->onValueChanged.Subscribe(&CountModernDashDropdownEvent);
    d.settings = Node(*canvas, "Settings");
    d.settings->SetActive(false);
    d.customization = Node(*canvas, "Customization");
    d.customization->SetActive(false);
    // Tests use these positions: 0 is the cluster, 1 the compact gauge, 2 the recording indicator
    // and 3 an extra node that no readout writes to.
    d.hudRoots = {d.legacyClusterRoot, d.telemetryRoot, d.recordingIndicator, Node(*canvas, "Extra")};
  }

  // Activating the canvas runs the dashboard's setup; the LateUpdate that follows fills the
  // readouts, so a test can check them straight away.
  void Enable() {
    canvas->SetActive(true);
    dash->LateUpdate();
  }
  // This runs the dashboard's update alone. The clock stands still and other components do not
  // update; a test that needs those, such as the fade, calls rt().Frame() instead.
  void Frame() { dash->LateUpdate(); }
  // Returns the index of the single active root, -1 if there is none and -2 if several are active.
  // Once -2 is reached it stays, because it differs from -1, so two roots shown together cannot
  // pass for a valid style.
  int ActiveStyleRoot() const {
    int shown = -1;
    for (std::size_t i = 0; i < dash->gaugeStyleRoots.size(); ++i)
      if (dash->gaugeStyleRoots[i]->activeSelf()) shown = shown == -1 ? static_cast<int>(i) : -2;
    return shown;
  }

  VEXA_Settings* settings;
  VEXA_SceneManager* scene;
  VEXA_CarController* car;
  GameObject* canvas;
  Dash* dash;
};

TEST_F(ModernDashboardTest, EngineRevolutionsDriveTheArcNeedlesAndBars) {
  // Set before enabling, so the scale is built for 9000 and the shares below come out as simple
  // fractions.
  car->maxEngineRPM = 9000.0f;
  Enable();
  struct Row {
    float rpm, fill, angle, share;
  };
  // With s as the share of full scale, the needle stands at 120 - 240 * s degrees and the arc
  // fills (60 + 240 * s) / 360. At 2250 rpm s is 0.25, which gives 60 degrees and 120 / 360 = 1/3.
  // The arc thus starts at 60 / 360 even at rest. 12000 rpm is held at full scale.
  const Row rows[] = {{4500, 0.5f, 0.0f, 0.5f}, {2250, 1.0f / 3.0f, 60.0f, 0.25f}, {0, 60.0f / 360.0f, 120.0f, 0.0f},
                      {9000, 300.0f / 360.0f, -120.0f, 1.0f}, {12000, 300.0f / 360.0f, -120.0f, 1.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rpm);
    car->engineRPM = row.rpm;
    Frame();
    EXPECT_NEAR(dash->rpmFill->fillAmount, row.fill, 1e-5f);
    EXPECT_NEAR(ZAngle(dash->needlePivot.get()), row.angle, 1e-3f);
    EXPECT_NEAR(ZAngle(dash->analogNeedlePivot.get()), row.angle, 1e-3f);
    EXPECT_NEAR(dash->digitalRpmFill->fillAmount, row.share, 1e-6f);
    EXPECT_NEAR(dash->telemetryRpmFill->fillAmount, row.share, 1e-6f);
  }
  // The digital text is only built while it is shown.
  dash->SetGaugeStyle(2);
  car->engineRPM = 4500.0f;
  Frame();
  EXPECT_EQ(dash->digitalRpmText->text, "4500");
}

TEST_F(ModernDashboardTest, SpeedAndGearReadoutsRoundHalfToEvenAndRebuildOnlyOnChange) {
  Enable();
  struct Row {
    float speed;
    bool mph;
    const char *text, *unit;
  };
  // Halves go to the even neighbour: 6.5 gives 6 and 7.5 gives 8. Each row's text differs from the
  // one before, so a readout that failed to refresh would be caught. 100 km/h is about 62.1 mph.
  const Row rows[] = {{6.5f, false, "6", "KM/H"}, {7.5f, false, "8", "KM/H"}, {2.5f, false, "2", "KM/H"},
                      {100.0f, true, "62", "MPH"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.speed);
    car->speed = row.speed;
    settings->useMPH = row.mph;
    Frame();
    EXPECT_EQ(dash->speedText->text, row.text);
    EXPECT_EQ(dash->telemetrySpeedText->text, row.text);
    EXPECT_EQ(dash->speedUnitText->text, row.unit);
    EXPECT_EQ(dash->telemetrySpeedUnitText->text, row.unit);
  }
  settings->useMPH = false;

  struct GearRow {
    int direction;
    bool neutral;
    int gear;
    const char* text;
  };
  // Reverse comes from the direction and neutral hides the gear: the second row has gear 2 and
  // still reads N. Forward gears count from zero, so gear 2 is shown as D3.
  const GearRow gears[] = {{-1, false, 0, "R"}, {1, true, 2, "N"}, {1, false, 2, "D3"}, {1, false, 0, "D1"}};
  for (const GearRow& row : gears) {
    car->direction = row.direction;
    car->NGearNow = row.neutral;
    car->currentGear = row.gear;
    Frame();
    EXPECT_EQ(dash->gearText->text, row.text);
    EXPECT_EQ(dash->telemetryGearText->text, row.text);
  }

  // A readout overwritten from outside stays until its value changes: the
  // cached text is not rebuilt for the same whole number.
  car->speed = 50.2f;
  Frame();
  // The mark goes into the cache, not the label. 50.2 and 49.9 both round to 50, so the text is
  // not rebuilt and the mark reaches the label; 51.0 is a new whole number and replaces it.
  dash->cachedSpeedText = "stale";
  car->speed = 49.9f;
  Frame();
  EXPECT_EQ(dash->speedText->text, "stale");
  car->speed = 51.0f;
  Frame();
  EXPECT_EQ(dash->speedText->text, "51");
}

TEST_F(ModernDashboardTest, StatusBarsShowTheirPercentagesOrADash) {
  auto* tank = car->gameObject().AddComponent<VEXA_FuelTank>();
  // Adding the component is not enough: the dashboard finds the tank through the vehicle's addons
  // manager.
  car->OtherAddonsManager()->SetFuelTank(tank);
  VEXA_Damage* damage = car->Damage().get();
  ASSERT_NE(damage, nullptr);
  // Damage is what the zones have lost on average: four zones at 58 of 100 leave 42%.
  damage->zoneHealth.assign(4, 58.0f);
  Enable();
  tank->fuelTankFillAmount = 0.76f;
  Frame();
  EXPECT_EQ(dash->damagePercentText->text, "42%");
  EXPECT_NEAR(dash->damageFill->fillAmount, 0.42f, 1e-5f);
  EXPECT_EQ(dash->fuelPercentText->text, "76%");

  // A disabled component counts as absent. The texts show a dash instead of 0%, which would claim
  // an empty tank or an undamaged car, while the bars have no such sign and go to zero.
  tank->SetEnabled(false);
  damage->SetEnabled(false);
  Frame();
  EXPECT_EQ(dash->fuelPercentText->text, "\u2014");
  EXPECT_EQ(dash->damagePercentText->text, "\u2014");
  EXPECT_EQ(dash->damageFill->fillAmount, 0.0f);
  EXPECT_EQ(dash->fuelFill->fillAmount, 0.0f);

  // No player vehicle: both percentages, the compact speed and gear read a
  // dash and the compact lamps are off (only their labels show).
  tank->SetEnabled(true);
  damage->SetEnabled(true);
  // This frame brings the numbers back first. The dashes checked below then come from the lost
  // vehicle and are not left over from the disabled components.
  Frame();
  scene->activePlayerVehicle = nullptr;
  Frame();
  for (const platform::Text* text : {dash->damagePercentText.get(), dash->fuelPercentText.get(),
                                     dash->telemetrySpeedText.get(), dash->telemetryGearText.get()})
    EXPECT_EQ(text->text, "\u2014") << text->gameObject().name();
  EXPECT_EQ(dash->telemetryRpmFill->fillAmount, 0.0f);
  for (const auto* lamp : {&dash->telemetryAbsIndicator, &dash->telemetryEspIndicator, &dash->telemetryTcsIndicator}) {
    EXPECT_TRUE((*lamp)[0]->enabled());
    EXPECT_FALSE((*lamp)[1]->enabled());
    EXPECT_FALSE((*lamp)[2]->enabled());
    EXPECT_EQ((*lamp)[0]->color, dash->indicatorIdleColor);
  }
}

TEST_F(ModernDashboardTest, LampsBlinkOnUnscaledTimeAndCompactLampsShowThreeStates) {
  const Color idle = dash->indicatorIdleColor, active = dash->indicatorActiveColor;
  // The low end of the blink lies 40% of the way from the idle to the active colour, so an engaged
  // lamp does not fall back to looking idle.
  const Color forty = idle + (active - idle) * 0.4f;
  struct Row {
    float speed, time;
    Color expected;
  };
  // The colour swings back and forth with speed * time: 6 * 1/6 = 1 is the bright end and 6 * 1/3
  // = 2 is the dim end again. At speed 0 the phase stays at zero whatever the time, so the lamp
  // rests at the dim end.
  const Row rows[] = {{6, 1.0f / 6.0f, active}, {6, 1.0f / 3.0f, forty}, {0, 0.7f, forty}, {0, 0.0f, forty}};
  for (const Row& row : rows) {
    dash->indicatorBlinkSpeed = row.speed;
    const Color c = dash->BlinkColor(row.time);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i], row.expected[i], 1e-6f) << row.speed << " at " << row.time;
  }
  dash->indicatorBlinkSpeed = 6.0f;

  Enable();
  VEXA_Stability* stability = car->Stability().get();
  ASSERT_NE(stability, nullptr);
  // One system for each state: ABS is on but not engaged, ESP is off and TCS is engaged.
  stability->ABS = true;
  stability->ABSEngaged = false;
  stability->ESP = false;
  stability->ESPIndicatorEngaged = false;
  stability->TCS = true;
  stability->TCSEngaged = true;
  Frame();
  // Ready, not engaged: the label and the ring in the ready colour, no dot.
  const auto& abs = dash->telemetryAbsIndicator;
  EXPECT_TRUE(abs[0]->enabled());
  EXPECT_FALSE(abs[1]->enabled());
  EXPECT_TRUE(abs[2]->enabled());
  EXPECT_EQ(abs[0]->color, Dash::kLampReadyColor);
  EXPECT_EQ(abs[2]->color, Dash::kLampReadyColor);
  // Switched off: only the label, in the idle colour.
  const auto& esp = dash->telemetryEspIndicator;
  EXPECT_TRUE(esp[0]->enabled());
  EXPECT_FALSE(esp[1]->enabled());
  EXPECT_FALSE(esp[2]->enabled());
  EXPECT_EQ(esp[0]->color, idle);
  // Engaged: all three, in the blinking colour; the big lamps blink with it.
  const Color blink = dash->BlinkColor(platform::Time::unscaledTime());
  // The exact comparison of colours holds because Frame() does not move the clock, so the lamps
  // were coloured at the same unscaled time that is read here.
  for (const auto& graphic : dash->telemetryTcsIndicator) {
    EXPECT_TRUE(graphic->enabled());
    EXPECT_EQ(graphic->color, blink);
  }
  EXPECT_EQ(dash->tcsIndicator[0]->color, blink);
  // The big lamps know no ready state: ABS is switched on, and yet its big lamp keeps the idle
  // colour that a switched-off system has.
  EXPECT_EQ(dash->absIndicator[0]->color, idle);
  EXPECT_EQ(dash->absIndicator[1]->color, idle);
}

TEST_F(ModernDashboardTest, AMenuHidesTheReadoutsAndTheyComeBackAsTheyWere) {
  Enable();
  // This root must still be hidden after the menu closes. Hiding therefore has to remember the
  // state of each root; showing all of them again would switch this one on.
  dash->hudRoots[3]->SetActive(false);  // hidden before the menu
  dash->settings->SetActive(true);
  Frame();
  for (const auto& root : dash->hudRoots) EXPECT_FALSE(root->activeSelf()) << root->name();

  // While a replay, photo mode or layout editing runs nothing changes.
  dash->settings->SetActive(false);
  // The menu is already closed, so without the flag this frame would bring the roots back. That
  // they stay hidden shows that the dashboard leaves them alone while one of these modes runs.
  for (bool* flag : {&VEXA_PhotoMode::IsActive, &VEXA_UI_MobileLayoutManager::IsAnyEditing}) {
    *flag = true;
    Frame();
    for (const auto& root : dash->hudRoots) EXPECT_FALSE(root->activeSelf()) << root->name();
    *flag = false;
  }
  ReplayDirectorTestAccess::SetActive(true);
  Frame();
  EXPECT_FALSE(dash->hudRoots[0]->activeSelf());
  ReplayDirectorTestAccess::SetActive(false);

  // Picking the compact style while hidden keeps everything hidden and
  // shows the compact gauge, not the cluster, once the menu closes.
  dash->settings->SetActive(true);
  Frame();
  // The cluster was visible when the menu opened, so its remembered state says shown. Picking
  // style 4 now must change what is remembered for both gauges without activating either;
  // otherwise closing the menu would bring the cluster back.
  dash->SetGaugeStyle(4);
  EXPECT_FALSE(dash->legacyClusterRoot->activeSelf());
  EXPECT_FALSE(dash->telemetryRoot->activeSelf());
  dash->settings->SetActive(false);
  Frame();
  EXPECT_FALSE(dash->legacyClusterRoot->activeSelf());
  EXPECT_TRUE(dash->telemetryRoot->activeSelf());
  EXPECT_FALSE(dash->recordingIndicator->activeSelf());  // off before the menu (no recorder)
  EXPECT_FALSE(dash->hudRoots[3]->activeSelf());         // hidden before the menu
  // The flag is cleared once the roots are back. If it stayed set, the next menu would not record
  // their states anew.
  EXPECT_FALSE(dash->hudHidden);

  // Without a usable vehicle the readouts hide only when the scene asks.
  car->canControl = false;
  Frame();
  EXPECT_TRUE(dash->telemetryRoot->activeSelf());
  // The car is still the player's here but cannot be controlled, and with this setting that counts
  // as having no player vehicle.
  scene->disableUIWhenNoPlayerVehicle = true;
  Frame();
  EXPECT_FALSE(dash->telemetryRoot->activeSelf());
}

TEST_F(ModernDashboardTest, PageOperationsCloseThroughTheFaderAndRespectLayoutEditing) {
  Enable();
  // While the layout is being edited the request is dropped, not kept for later: the page stays
  // closed after this call, and the options input below opens it with a single toggle.
  VEXA_UI_MobileLayoutManager::IsAnyEditing = true;
  dash->ToggleSettings();
  EXPECT_FALSE(dash->settings->activeSelf());
  VEXA_UI_MobileLayoutManager::IsAnyEditing = false;
  dash->VEXA_InputManager_OnOptions();
  EXPECT_TRUE(dash->settings->activeSelf());

  auto* fader = dash->settings->AddComponent<VEXA_UI_PageFader>();
  // Opening one page closes the other. The fader was added to the settings page just before, so
  // that page stays active while it fades and both are active for a while.
  dash->OpenCustomization();
  EXPECT_TRUE(dash->customization->activeSelf());
  EXPECT_TRUE(dash->settings->activeSelf());  // fading out, disabled once the fade ends
  EXPECT_EQ(fader->fading(), VEXA_UI_PageFader::Fade::Out);
  // The fade needs the whole runtime to advance, not just the dashboard. The limit of 120 frames
  // makes a fade that does not end fail the next check instead of hanging the test.
  for (int i = 0; i < 120 && dash->settings->activeSelf(); ++i) rt().Frame();
  EXPECT_FALSE(dash->settings->activeSelf());
  dash->CloseCustomization();  // no fader: at once
  EXPECT_FALSE(dash->customization->activeSelf());
}

TEST_F(ModernDashboardTest, TheReplayBadgeDefersToAShownReplayPanel) {
  GameObject* holder = Node(*canvas, "Replay Panel");
  // The panel is inactive before the dashboard is enabled, so a search that skips inactive
  // children would miss it.
  holder->SetActive(false);
  auto* panel = holder->AddComponent<VEXA_UI_ReplayPanel>();
  Enable();
  auto* recorder = car->gameObject().AddComponent<VEXA_Recorder>();
  // The recorder is set to Record, yet during the replay the recording indicator must stay off:
  // the replay takes precedence over the recorder's mode.
  car->OtherAddonsManager()->SetRecorder(recorder);
  recorder->mode = VEXA_Recorder::RecorderMode::Record;

  ReplayDirectorTestAccess::SetActive(true);
  Frame();  // the panel is not working: the badge shows
  EXPECT_TRUE(dash->replayingIndicator->activeSelf());
  EXPECT_FALSE(dash->recordingIndicator->activeSelf());
  EXPECT_EQ(dash->replayPanel.get(), panel);  // found among the canvas's children, inactive included
  // A panel that shows itself for the running replay tells it: no badge.
  GameObject::Create("Replay Director")->AddComponent<VEXA_ReplayDirector>();
  holder->SetActive(true);
  // An ASSERT, because the missing badge checked next means something only if the panel really is
  // shown.
  ASSERT_TRUE(panel->IsShown());
  Frame();
  EXPECT_FALSE(dash->replayingIndicator->activeSelf());
  panel->SetEnabled(false);  // a disabled panel does not count as shown
  Frame();
  EXPECT_TRUE(dash->replayingIndicator->activeSelf());

  // Photo mode during the replay: no badge or gear control is written.
  dash->gearUpButton->SetActive(true);
  // The frame before had just turned the badge on, and the panel is still disabled, so an ordinary
  // update would show it again. That it stays off proves that photo mode skips the write.
  dash->replayingIndicator->SetActive(false);
  VEXA_PhotoMode::IsActive = true;
  Frame();
  EXPECT_FALSE(dash->replayingIndicator->activeSelf());
  EXPECT_TRUE(dash->gearUpButton->activeSelf());
  VEXA_PhotoMode::IsActive = false;

  // After the replay: turned off once, then the recorder rule.
  dash->replayingIndicator->SetActive(true);
  ReplayDirectorTestAccess::SetActive(false);
  recorder->mode = VEXA_Recorder::RecorderMode::Neutral;
  // The dashboard had taken over the badge for the replay, so it switches it off and gives it up,
  // which clears `replayIndicatorOwned`. From the next frame on the recorder's mode decides, and
  // Play shows the badge again.
  Frame();
  EXPECT_FALSE(dash->replayingIndicator->activeSelf());
  EXPECT_FALSE(dash->replayIndicatorOwned);
  recorder->mode = VEXA_Recorder::RecorderMode::Play;
  Frame();
  EXPECT_TRUE(dash->replayingIndicator->activeSelf());
}

TEST_F(ModernDashboardTest, VehicleActionsFollowTheTrailerAndTheBodyShell) {
  Enable();
  EXPECT_FALSE(dash->trailerDetachButton->interactable);
  VEXA_TrailerAttacher* hitch = car->OtherAddonsManager()->TrailAttacher().get();
  ASSERT_NE(hitch, nullptr);
  auto* trailer = GameObject::Create("Trailer")->AddComponent<VEXA_TrailerController>();
  // The button follows the hitch's current trailer on each frame, so attaching and detaching need
  // no notice to the dashboard.
  hitch->attachedTrailer = trailer;
  Frame();
  EXPECT_TRUE(dash->trailerDetachButton->interactable);
  hitch->attachedTrailer = nullptr;
  Frame();
  EXPECT_FALSE(dash->trailerDetachButton->interactable);

  // The body-shell toggle is found when the vehicle changes (inactive included).
  EXPECT_FALSE(dash->mechanicalRigButton->interactable);
  GameObject* shellObject = GameObject::Create("Shell", &car->transform());
  shellObject->SetActive(false);
  auto* shell = shellObject->AddComponent<VEXA_BodyShellToggle>();
  // The shell was added after the dashboard had looked at this car. Taking the car away for one
  // frame and giving it back counts as a change of vehicle and starts a new search.
  scene->activePlayerVehicle = nullptr;
  Frame();
  scene->activePlayerVehicle = car;
  Frame();
  EXPECT_EQ(dash->actionBodyShell.get(), shell);
  // Finding the toggle is not enough: the button also needs it to be active and enabled, which the
  // two steps below check one at a time.
  EXPECT_FALSE(dash->mechanicalRigButton->interactable);
  shellObject->SetActive(true);
  Frame();
  EXPECT_TRUE(dash->mechanicalRigButton->interactable);
  shell->SetEnabled(false);
  Frame();
  EXPECT_FALSE(dash->mechanicalRigButton->interactable);
}

TEST_F(ModernDashboardTest, TheScaleRoundsToATidyStepAndLaysOutItsLabels) {
  // With this off, `maxRPM` is the maximum, so the rows can be set without touching the car.
  dash->autoMaxRPM = false;
  Enable();
  struct Row {
    float max, step;
    int divisions;
  };
  // The step is chosen so that a moderate number of divisions covers the maximum: 4200 takes nine
  // steps of 500 and ends at 4500. For 600, three steps of 250 would do, but the scale keeps four
  // and ends at 1000.
  const Row rows[] = {{9000, 1000, 9}, {4200, 500, 9}, {30000, 5000, 6}, {1100, 250, 5}, {7500, 1000, 8},
                      {600, 250, 4},   {60000, 5000, 12}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.max);
    dash->maxRPM = row.max;
    dash->ResolveGaugeScale(car);
    EXPECT_EQ(dash->gaugeFullScale, row.step * static_cast<float>(row.divisions));
    int active = 0;
    for (const auto& tick : dash->radialTickPool) active += tick->gameObject().activeSelf() ? 1 : 0;
    // Both ends of the scale carry a label, hence one more than there are divisions.
    EXPECT_EQ(active, row.divisions + 1);
    // Taking the compact labels away from the same counter must end at zero, so both gauges show
    // equally many.
    for (const auto& tick : dash->telemetryTickPool) active -= tick->gameObject().activeSelf() ? 1 : 0;
    EXPECT_EQ(active, 0);
  }
  // Pools only grow: 60000 made 13 labels, and a smaller scale hides the surplus.
  dash->maxRPM = 1100.0f;
  dash->ResolveGaugeScale(car);
  // An ASSERT guards the index 12 used on the next line.
  ASSERT_EQ(dash->radialTickPool.size(), 13u);
  EXPECT_FALSE(dash->radialTickPool[12]->gameObject().activeSelf());
  // Labels are in thousands without trailing zeros: the step of 250 reads 0.25, and the second one
  // reads 0.5.
  const char* labels[] = {"0", "0.25", "0.5", "0.75", "1", "1.25"};
  // The sweep of 240 degrees runs clockwise from 210 to -30, so five divisions are 48 degrees
  // apart.
  const float angles[] = {210, 162, 114, 66, 18, -30};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const platform::RectTransform* tick = dash->radialTickPool[static_cast<std::size_t>(i)].get();
    const float a = angles[i] * 3.14159265f / 180.0f;
    // The radius of 100 is the distance Build put between the pivot and the first label; the
    // dashboard measured it instead of having it set.
    EXPECT_NEAR(tick->anchoredPosition().x, 100.0f * std::cos(a), 1e-3f);
    EXPECT_NEAR(tick->anchoredPosition().y, 100.0f * std::sin(a), 1e-3f);
    EXPECT_EQ(tick->gameObject().GetComponentInChildren<platform::Text>(true)->text, labels[i]);
    const platform::RectTransform* compact = dash->telemetryTickPool[static_cast<std::size_t>(i)].get();
    // Compact labels are spread by anchor and not by position, so they keep their share of the
    // width when the gauge is resized. With equal anchors the label hangs on a point and is not
    // stretched.
    EXPECT_EQ(compact->anchorMin(), platform::Vector2(static_cast<float>(i) / 5.0f, 0.5f));
    EXPECT_EQ(compact->anchorMax(), compact->anchorMin());
    EXPECT_EQ(compact->GetComponent<platform::Text>()->text, labels[i]);
  }
  EXPECT_EQ(dash->radialTickPool[3]->gameObject().name(), "Tick_3");
  // The analog dial measured its own radius (50) around its own pivot.
  EXPECT_NEAR(dash->analogTickRadius, 50.0f, 1e-4f);

  // The vehicle's maximum counts only above 1; the same maximum rebuilds nothing.
  dash->autoMaxRPM = true;
  dash->maxRPM = 9000.0f;
  // A maximum of 1 is still too small to count, so the scale falls back to `maxRPM` and stays at
  // 9000. At 4200 the car's own value takes over and rounds up to 4500.
  car->maxEngineRPM = 1.0f;
  dash->ResolveGaugeScale(car);
  EXPECT_EQ(dash->gaugeFullScale, 9000.0f);
  car->maxEngineRPM = 4200.0f;
  dash->ResolveGaugeScale(car);
  EXPECT_EQ(dash->gaugeFullScale, 4500.0f);
  // A label moved by hand serves as a marker: a rebuild would put it back on the circle. The
  // second vehicle has the same maximum, so the marker must survive the change of vehicle.
  dash->radialTickPool[0]->SetAnchoredPosition({1, 1});
  auto* other = vehicle_test::SpawnTestVehicle();
  other->maxEngineRPM = 4200.0f;
  dash->ResolveGaugeScale(other);
  EXPECT_EQ(dash->radialTickPool[0]->anchoredPosition(), platform::Vector2(1, 1));
}

TEST_F(ModernDashboardTest, PickingAStyleStoresItAndShowsOnlyItsRoot) {
  Enable();
  dash->SetGaugeStyle(2);
  EXPECT_EQ(Prefs::GetInt(kKey, -1), 2);
  EXPECT_EQ(ActiveStyleRoot(), 2);
  EXPECT_EQ(dash->gaugeStyleDropdown->value(), 2);
  // The dropdown follows the pick silently, so a listener is not told of a choice that came from
  // the code.
  EXPECT_EQ(g_modernDashDropdownEvents, 0);
  EXPECT_TRUE(dash->legacyClusterRoot->activeSelf());
  EXPECT_FALSE(dash->telemetryRoot->activeSelf());
  // The status panel sits 12 units below its anchor (50 high).
  EXPECT_EQ(dash->vehicleStatusPanel->anchoredPosition(), platform::Vector2(300, -262));

  dash->SetGaugeStyle(4);
  // Style 4 has no root of its own, so all four are off and the compact gauge stands in for them.
  EXPECT_EQ(ActiveStyleRoot(), -1);
  EXPECT_FALSE(dash->legacyClusterRoot->activeSelf());
  EXPECT_TRUE(dash->telemetryRoot->activeSelf());
  EXPECT_EQ(dash->vehicleStatusPanel->anchoredPosition(), platform::Vector2(0, 250 - 80 - 12));
}

// The style stored before the dashboard is enabled, and what it shows.
TEST_F(ModernDashboardTest, AStoredStyleIsClampedAndFallsBackWithoutItsRoot) {
  struct Row {
    const char* name;
    std::function<void()> store;
    bool compact;      // the compact gauge is assigned
    int shown;         // the style root shown (-1: none, the compact gauge)
    int warnings;      // warnings naming the key
    std::string kept;  // the stored text afterwards
  };
  // Numbers out of range go to the nearest style: 9 to 4 and -3 to 0. Style 4 without its gauge
  // shows style 0. A value of the wrong type is not converted: the authored style, 1, stays and
  // one warning names the key. The stored value is left as it was in every row.
  const Row rows[] = {
      {"in range", [] { Prefs::SetInt(kKey, 3); }, true, 3, 0, "3"},
      {"compact", [] { Prefs::SetInt(kKey, 4); }, true, -1, 0, "4"},
      {"compact without its gauge", [] { Prefs::SetInt(kKey, 4); }, false, 0, 0, "4"},
      {"too large", [] { Prefs::SetInt(kKey, 9); }, true, -1, 0, "9"},
      {"negative", [] { Prefs::SetInt(kKey, -3); }, true, 0, 0, "-3"},
      {"float", [] { Prefs::SetFloat(kKey, 2.0f); }, true, 1, 1, ""},
      {"text", [] { Prefs::SetString(kKey, "2"); }, true, 1, 1, "2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from an inactive canvas, because the stored style is read when the dashboard
    // is enabled.
    canvas->SetActive(false);
    dash->gaugeStyle = Dash::GaugeStyle::Analog;  // the authored style
    GameObject* compact = dash->telemetryRoot.get() != nullptr ? dash->telemetryRoot.get() : nullptr;
    if (!row.compact) dash->telemetryRoot = nullptr;
    row.store();
    // The capture starts after the row has written its value, so it counts just what enabling the
    // dashboard logs.
    platform_test::LogCapture log;
    canvas->SetActive(true);
    EXPECT_EQ(ActiveStyleRoot(), row.shown);
    EXPECT_EQ(dash->gaugeStyleDropdown->value(), row.shown == -1 ? 4 : row.shown);
    EXPECT_EQ(log.Count(platform::LogKind::Warning, kKey), static_cast<std::size_t>(row.warnings));
    // The float row leaves `kept` empty, since its value has to be read back with the float
    // getter.
    if (row.kept.empty())
      EXPECT_EQ(Prefs::GetFloat(kKey, -1.0f), 2.0f);
    else if (row.name == std::string("text"))
      EXPECT_EQ(Prefs::GetString(kKey), row.kept);
    else
      EXPECT_EQ(std::to_string(Prefs::GetInt(kKey, -100)), row.kept);
    // The gauge is put back for the rows that follow; the row without it had cleared the
    // reference.
    dash->telemetryRoot = compact;
  }
}

TEST_F(ModernDashboardTest, ARefusedStoreWriteWarnsAndThePickedStyleStillShows) {
  Enable();
  // Refusing writes makes the store of the picked style fail. The pick must still take effect on
  // screen, with one warning and no key left behind.
  Prefs::current()->SetWriteFailureForTesting(true);
  platform_test::LogCapture log;
  dash->SetGaugeStyle(3);
  // Switched off before the first check, so the refusal does not last beyond the call under test.
  Prefs::current()->SetWriteFailureForTesting(false);
  EXPECT_EQ(ActiveStyleRoot(), 3);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, kKey), 1u);
  EXPECT_FALSE(Prefs::HasKey(kKey));
}

TEST_F(ModernDashboardTest, ASteadyFrameAllocatesNothing) {
  car->speed = 42.0f;
  car->engineRPM = 3000.0f;
  Enable();
  // The first frames build the texts and fill the caches, which may allocate. After them speed and
  // revolutions stay the same, so the measured frame has nothing to rebuild.
  for (int i = 0; i < 3; ++i) Frame();
  // The count belongs to this thread, so allocations made elsewhere cannot disturb the comparison.
  const std::uint64_t before = platform::AllocationCounter::ThreadCount();
  Frame();
  EXPECT_EQ(platform::AllocationCounter::ThreadCount(), before);
}

}  // namespace
