/*
 * Drives the dashboard buttons, two kinds of slider and the message popup on small hand-built
 * object trees. Button clicks are observed through g_sent: the fixture empties it and subscribes
 * plain functions to the static input events, and those append strings that the tests compare. The
 * button and gear tests share a spawned car, set as the active player vehicle, whose gearbox,
 * stability and trailer hitch the widgets read or change. The popup tests use a second fixture
 * with fixed 0.1 s frames and raise messages through the static scene events or call the popup
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/effects/VEXA_BodyShellToggle.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/ui/VEXA_UI_DashboardButton.h"
#include "vexa/ui/VEXA_UI_Informer.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using Type = VEXA_UI_DashboardButton::ButtonType;
using Transmission = VEXA_Gearbox::TransmissionType;
using Gear = VEXA_Gearbox::SemiAutomaticDNRPGear;

// What the input events raised, as "Name" or "Name:argument".
std::vector<std::string> g_sent;
// These are free functions because Subscribe gets a bare function pointer here; with no object to
// write to, they need a list at namespace scope.
void Abs() { g_sent.push_back("OnABS"); }
void Options() { g_sent.push_back("OnOptions"); }
void Camera() { g_sent.push_back("OnChangedCamera"); }
// The enum is written as its integer, so expectations such as "OnGearToggle:2" depend on the
// values of TransmissionType; renumbering the enum breaks them.
void Toggle(Transmission t) { g_sent.push_back("OnGearToggle:" + std::to_string(static_cast<int>(t))); }
void Automatic(Gear g) { g_sent.push_back("OnAutomaticGear:" + std::to_string(static_cast<int>(g))); }

class DashboardWidgetsTest : public platform_test::RuntimeTest {
 protected:
  DashboardWidgetsTest() {
    // The list is global and outlives a test, so entries from the previous test must go before
    // anything is clicked.
    g_sent.clear();
    platform::Screen::SetSize(1280, 720);
    scene = VEXA_SceneManager::Instance();
    vehicle_test::RegisterTestVehicle();
    car = vehicle_test::SpawnTestVehicle();
    // No button is ever handed the car. The active player vehicle is the one link the fixture sets
    // between them.
    scene->activePlayerVehicle = car;
    VEXA_InputManager::OnABS.Subscribe(&Abs);
    VEXA_InputManager::OnOptions.Subscribe(&Options);
    VEXA_InputManager::OnChangedCamera.Subscribe(&Camera);
    VEXA_InputManager::OnGearToggle.Subscribe(&Toggle);
    VEXA_InputManager::OnAutomaticGear.Subscribe(&Automatic);
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<platform::Canvas>();
  }

  // buttonType is assigned after AddComponent, so anything the component does while being added
  // still sees the default type. The badge starts inactive, which means a lit badge is proof of a
  // refresh. Without a badge, imageOn stays unset and the click has to cope with that.
  VEXA_UI_DashboardButton* MakeButton(Type type, bool withBadge = true) {
    GameObject* object = GameObject::Create("Button", &canvas->transform());
    object->AddComponent<platform::RectTransform>();
    object->AddComponent<platform::Image>();
    object->AddComponent<platform::Button>();
    auto* button = object->AddComponent<VEXA_UI_DashboardButton>();
    button->buttonType = type;
    if (withBadge) {
      GameObject* badge = GameObject::Create("On", &object->transform());
      badge->SetActive(false);
      button->imageOn = badge;
    }
    return button;
  }
  // Calls the handler directly instead of going through an event system, so position and overlap
  // of the buttons play no part, and the interactable check has to come from the button itself.
  static void Click(VEXA_UI_DashboardButton* button) {
    platform::PointerEventData data;
    button->OnPointerClick(data);
  }

  VEXA_SceneManager* scene;
  VEXA_CarController* car;
  GameObject* canvas;
};

// An empty string in the table marks a type that must raise no input event at all. The whole list
// is compared, so a second, unexpected event fails a row just as a missing one does.
TEST_F(DashboardWidgetsTest, EachButtonTypeSendsItsInputEvent) {
  const std::pair<Type, const char*> rows[] = {
      {Type::ABS, "OnABS"},
      {Type::Low, ""},
      {Type::GearToggle, "OnGearToggle:1"},
      {Type::GearToggleDNRP, "OnGearToggle:2"},
      {Type::GearToggleManual, "OnGearToggle:0"},
      {Type::AutomaticGear_P, "OnAutomaticGear:3"},
      {Type::AutomaticGear_D, "OnAutomaticGear:0"},
      {Type::Options, "OnOptions"},
      {Type::ChangeCamera, "OnChangedCamera"},
      {Type::TurnHelper, ""},
  };
  for (const auto& [type, sent] : rows) {
    g_sent.clear();
    Click(MakeButton(type));
    // Testing the first character turns an empty C string into an empty list rather than a list
    // holding one empty string.
    const std::vector<std::string> expected = *sent ? std::vector<std::string>{sent} : std::vector<std::string>{};
    EXPECT_EQ(g_sent, expected) << static_cast<int>(type);
  }
  EXPECT_EQ(VEXA_UI_DashboardButton().buttonType, Type::ChangeCamera);
}

// ABS is on while the badge is forced off, so any refresh would light the badge. That it stays
// dark shows the click stopped before both the event and the refresh. The second click on the same
// button shows that the flag alone made the difference.
TEST_F(DashboardWidgetsTest, ANonInteractableButtonNeitherSendsNorRefreshesItsBadge) {
  VEXA_UI_DashboardButton* abs = MakeButton(Type::ABS);
  car->Stability()->ABS = true;
  abs->imageOn->SetActive(false);
  abs->GetComponent<platform::Button>()->interactable = false;
  Click(abs);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_FALSE(abs->imageOn->activeSelf());
  abs->GetComponent<platform::Button>()->interactable = true;
  Click(abs);
  EXPECT_EQ(g_sent, std::vector<std::string>{"OnABS"});
}

TEST_F(DashboardWidgetsTest, BadgesFollowTheStateTheirCommandToggles) {
  VEXA_UI_DashboardButton* automatic = MakeButton(Type::GearToggleAutomatic);
  VEXA_UI_DashboardButton* toggle = MakeButton(Type::GearToggle);
  for (Transmission t : {Transmission::Automatic, Transmission::Manual, Transmission::Automatic_DNRP}) {
    car->Gearbox()->transmissionType = t;
    automatic->CheckImage();
    toggle->CheckImage();
    EXPECT_EQ(automatic->imageOn->activeSelf(), t == Transmission::Automatic);
    EXPECT_FALSE(toggle->imageOn->activeSelf());  // no badge rule
  }
  // Refreshed when the player vehicle changes.
  car->Gearbox()->transmissionType = Transmission::Automatic;
  // The loop ended on Automatic_DNRP, which left the badge dark, and CheckImage is not called
  // after the type changes. Only the event can have lit it.
  VEXA_Events::Event_OnVehicleChanged();
  EXPECT_TRUE(automatic->imageOn->activeSelf());
}

TEST_F(DashboardWidgetsTest, TheTrailerButtonOnlyDetachesAnAttachedTrailer) {
  VEXA_UI_DashboardButton* trail = MakeButton(Type::TrailAttachDetach);
  // Lit by hand although nothing is hitched, so that the click has a wrong badge to correct.
  trail->imageOn->SetActive(true);
  VEXA_TrailerAttacher* hitch = car->OtherAddonsManager()->TrailAttacher().get();
  ASSERT_NE(hitch, nullptr);
  Click(trail);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_FALSE(trail->imageOn->activeSelf());

  // The link is set by hand on both ends, hitch to trailer and trailer to car. Detaching must
  // clear both, or one side would keep pointing at the other.
  auto* trailer = GameObject::Create("Trailer")->AddComponent<VEXA_TrailerController>();
  trailer->carController = car;
  hitch->attachedTrailer = trailer;
  trail->CheckImage();
  EXPECT_TRUE(trail->imageOn->activeSelf());
  Click(trail);
  EXPECT_EQ(hitch->attachedTrailer.get(), nullptr);
  EXPECT_EQ(trailer->carController.get(), nullptr);
  EXPECT_FALSE(trail->imageOn->activeSelf());
}

TEST_F(DashboardWidgetsTest, TheRigButtonTogglesAnActiveBodyShell) {
  VEXA_UI_DashboardButton* rig = MakeButton(Type::MechanicalRigVisibility, false);
  Click(rig);  // none: nothing
  // The shell is parented to the car because the button receives no reference to it.
  auto* shell = GameObject::Create("Shell", &car->transform())->AddComponent<VEXA_BodyShellToggle>();
  Click(rig);
  EXPECT_TRUE(shell->ShellHidden());
  shell->SetEnabled(false);  // disabling shows the shell again
  // A disabled toggle must be passed over. Had this click still flipped it, ShellHidden would be
  // true.
  Click(rig);
  EXPECT_FALSE(shell->ShellHidden());
  EXPECT_TRUE(g_sent.empty());
}

// The slider position is cut down to a whole number, not rounded: 2.8 counts as 2 and 1.9 as 1. A
// range ending at 3.99 therefore yields the four steps 0 to 3, and an event goes out only when the
// step changes.
TEST_F(DashboardWidgetsTest, TheGearSliderSendsAGearOncePerWholeStep) {
  GameObject* object = GameObject::Create("DNRP", &canvas->transform());
  object->AddComponent<platform::RectTransform>();
  auto* slider = object->AddComponent<platform::Slider>();
  slider->SetRange(0.0f, 3.99f);
  // Set before the gear component is added, so that it starts at step 2 and its first Update sees
  // no change to send.
  slider->SetValueWithoutNotify(2.8f);
  auto* gear = object->AddComponent<VEXA_UI_DashboardSlider>();
  EXPECT_EQ(gear->sliderValue, 2);
  gear->Update();
  EXPECT_TRUE(g_sent.empty());
  slider->SetValue(3.2f);
  gear->Update();
  EXPECT_EQ(g_sent, std::vector<std::string>{"OnAutomaticGear:3"});
  // All three values cut down to 3, the step already sent, so the list keeps its single entry.
  for (float v : {3.0f, 3.5f, 3.9f}) {
    slider->SetValue(v);
    gear->Update();
  }
  EXPECT_EQ(g_sent.size(), 1u);
  slider->SetValue(1.9f);
  gear->Update();
  EXPECT_EQ(g_sent.back(), "OnAutomaticGear:1");
}

TEST_F(DashboardWidgetsTest, ASliderClampsRoundsAndSetsFromThePointer) {
  GameObject* object = GameObject::Create("Slider", &canvas->transform());
  auto* rect = object->AddComponent<platform::RectTransform>();
  // Centred on a 1280 by 720 screen and 200 wide, the slider runs from x = 540 to x = 740.
  rect->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200.0f, 20.0f});
  GameObject* fill = GameObject::Create("Fill", &object->transform());
  auto* slider = object->AddComponent<platform::Slider>();
  slider->fillRect = fill->AddComponent<platform::RectTransform>();
  slider->SetRange(0.0f, 10.0f);
  int changes = 0;
  struct Counter {
    int* n;
    void On(float) { ++*n; }
  } counter{&changes};
  slider->onValueChanged.Subscribe(&counter, &Counter::On);
  // 12 is clamped to the maximum of 10 and notifies once. The silent set that follows moves the
  // fill to 2.5 / 10 = 0.25 but leaves the count at 1.
  slider->SetValue(12.0f);
  EXPECT_EQ(slider->value(), 10.0f);
  slider->SetValueWithoutNotify(2.5f);
  EXPECT_EQ(changes, 1);
  EXPECT_FLOAT_EQ(slider->fillRect->anchorMax().x, 0.25f);
  slider->wholeNumbers = true;
  slider->SetValue(3.4f);
  EXPECT_EQ(slider->value(), 3.0f);
  // A pointer three quarters along the slider (the screen is 1280 wide).
  platform::PointerEventData data;
  // x = 690 lies 150 of 200 units along, which gives 7.5 on the 0 to 10 range and 8 with whole
  // numbers on.
  data.position = {640.0f + 50.0f, 360.0f};
  slider->OnPointerDown(data);
  EXPECT_EQ(slider->value(), 8.0f);
  slider->interactable = false;
  // The left end would give 0, so a value still at 8 shows the drag was ignored.
  data.position = {540.0f, 360.0f};
  slider->OnDrag(data);
  EXPECT_EQ(slider->value(), 8.0f);
}

// The popup component sits on the canvas root and not on the panel it hides, so it stays active
// and keeps listening while the panel is off.
class InformerTest : public platform_test::RuntimeTest {
 protected:
  InformerTest() {
    platform::FrameRate::SetTargetFrameRate(10);  // 0.1 s frames
    GameObject* root = GameObject::Create("Canvas");
    root->AddComponent<platform::Canvas>();
    informer = root->AddComponent<VEXA_UI_Informer>();
    GameObject* panel = GameObject::Create("Panel", &root->transform());
    informer->cGroup = panel->AddComponent<platform::CanvasGroup>();
    GameObject* label = GameObject::Create("Text", &panel->transform());
    informer->informerText = label->AddComponent<platform::Text>();
    animator = label->AddComponent<platform::Animator>();
    panel->SetActive(false);
  }
  bool Shown() const { return informer->cGroup->gameObject().activeSelf(); }
  VEXA_UI_Informer* informer;
  platform::Animator* animator;
};

// With the time scale at 0, scaled time stands still, so the popup can only vanish if it counts
// unscaled time. The second message comes 1.5 s after the first and restarts the 2 s timer, so the
// panel goes at 3.5 s and not at 2 s. Loop limits such as 1.45 and 1.85 fall between two frames,
// so float rounding cannot add or drop one.
TEST_F(InformerTest, EachMessageRestartsTheTimeInUnscaledTime) {
  informer->timer = 2.0f;
  platform::Time::SetTimeScale(0.0f);
  rt().Frame();
  const float start = platform::Time::unscaledTime();
  VEXA_Events::Event_OnVEXAUIInformer("first");
  EXPECT_TRUE(Shown());
  EXPECT_EQ(animator->playCount(), 1u);
  while (platform::Time::unscaledTime() < start + 1.45f) rt().Frame();
  VEXA_Events::Event_OnVEXAUIInformer("second");
  EXPECT_EQ(animator->playCount(), 2u);
  EXPECT_EQ(informer->informerText->text, "second");
  const float second = platform::Time::unscaledTime();
  // Up through 3.4 s after the first message, gone at 3.5 s.
  while (platform::Time::unscaledTime() < second + 1.85f) {
    rt().Frame();
    ASSERT_TRUE(Shown()) << platform::Time::unscaledTime() - start;
  }
  rt().Frame();
  EXPECT_NEAR(platform::Time::unscaledTime() - start, 3.5f, 1e-3f);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(informer->time, 0.0f);
  // The time scale is static state, so it is put back to normal for whatever runs next.
  platform::Time::SetTimeScale(1.0f);
}

TEST_F(InformerTest, ATimerOfZeroShowsAMessageForOneFrame) {
  informer->timer = 0.0f;
  informer->Display("now");
  EXPECT_TRUE(Shown());
  informer->Update();
  EXPECT_FALSE(Shown());
}

TEST_F(InformerTest, WithoutAPopupOrItsPartsAMessageChangesNothing) {
  EXPECT_EQ(VEXA_UI_Informer::Instance(), informer);
  informer->informerText = nullptr;
  informer->Display("dropped");
  EXPECT_FALSE(Shown());
  // Other listeners may exist, so the test compares counts instead of expecting zero. After the
  // DestroyImmediate below, informer dangles and must not be used again.
  const int listeners = VEXA_Events::OnVEXAUIInformer.Count();
  platform::DestroyImmediate(&informer->gameObject());
  EXPECT_EQ(VEXA_UI_Informer::Instance(), nullptr);
  EXPECT_EQ(VEXA_Events::OnVEXAUIInformer.Count(), listeners - 1);
  VEXA_Events::Event_OnVEXAUIInformer("nobody");  // nobody listens: nothing happens
}

TEST_F(InformerTest, TheCreditsLineNamesTheMaker) {
  auto* credits = informer->gameObject().AddComponent<VEXA_UI_CreditsText>();
  credits->text = informer->informerText;
  rt().Frame();
  // rfind with start position 0 can only match at the front, which makes this a prefix test; the
  // rest of the line is left unchecked.
  EXPECT_EQ(informer->informerText->text.rfind("Quorvane Games | ", 0), 0u);
}

}  // namespace
