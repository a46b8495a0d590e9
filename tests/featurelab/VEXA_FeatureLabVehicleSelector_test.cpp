// The feature lab's vehicle bar in the panel's slot: the swap that keeps the
// car's place and motion, the first spawn, the buttons and their names, the
// highlight, the spawn anchor, and a bar without a panel.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/featurelab/VEXA_FeatureLabVehicleSelector.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/physics/rigidbody.h"
#include "tests/featurelab/featurelab_panel_fixture.h"
#include "tests/support/log_capture.h"
#include "vexa/ui/VEXA_Customizer.h"

namespace featurelab_test {
namespace {

using platform::TemplateRef;
using platform::Vector3;

// Drives the vehicle bar through Spawn and through clicks, then checks the active car, the button
// row and the host's spawn anchor. The fixture registers two templates, and each test adds its own
// bar, whose start-up work happens during the Steps that follow. Templates, names and spawn point
// are therefore set before the first step. The active car changes with each successful spawn, so
// the tests ask for it again afterwards instead of keeping the old pointer.
class LabBarTest : public LabPanelTest {
 protected:
  LabBarTest() {
    // Two templates that differ in their engine, so captured defaults tell them apart.
    RegisterCarTemplate("LabCar", 400.0f);
    RegisterCarTemplate("Sedan01", 650.0f);
  }
  // The torque is captured by value, so the callback stays valid after this call returns. A
  // template without an engine is left as it is.
  static void RegisterCarTemplate(const std::string& name, float torque) {
    vehicle_test::TestVehicleOptions options;
    options.damage = options.particles = options.audio = false;
    vehicle_test::RegisterTestVehicle(name, options, [torque](platform::GameObject& root) {
      if (auto* engine = root.GetComponentInChildren<VEXA_Engine>(true)) engine->maximumTorqueAsNM = torque;
    });
  }
  // Names pair with templates by index, and the list may be shorter: a template without a name
  // falls back to one made from its own.
  VEXA_FeatureLabVehicleSelector* AddBar(std::vector<TemplateRef> templates, std::vector<std::string> names = {}) {
    auto* bar = GameObject::Create("VehicleBar")->AddComponent<VEXA_FeatureLabVehicleSelector>();
    bar->templates = std::move(templates);
    bar->displayNames = std::move(names);
    return bar;
  }
  static VEXA_CarController* Player() { return VEXA_SceneManager::Instance()->activePlayerVehicle.get(); }
  static void ExpectVectorNear(Vector3 actual, Vector3 expected, const char* what, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
  }
};

TEST_F(LabBarTest, ASwapKeepsThePlaceHeadingAndMotionOfTheOldCar) {
  MakePanelWithCar();
  VEXA_FeatureLabVehicleSelector* bar = AddBar({TemplateRef("LabCar"), TemplateRef("Sedan01")});
  Steps(2);
  VEXA_CarController* old = Player();
  ASSERT_NE(old, nullptr);
  // The pitch of 5 degrees must be lost in the swap while the heading of 30 stays, so the new car
  // stands level.
  old->transform().SetRotation(platform::Quaternion::Euler(5.0f, 30.0f, 0.0f));
  platform::Rigidbody& oldBody = *old->Rigid();
  // The velocity follows the pitched forward axis and so has a vertical part, which must carry
  // over although the new car is level.
  oldBody.SetVelocity(old->transform().forward() * 20.0f);
  oldBody.SetAngularVelocity({0.0f, 0.5f, 0.0f});
  const Vector3 position = old->transform().position();
  const Vector3 velocity = oldBody.velocity();
  // The raw pointer dangles once the old car is destroyed, while this reference then reads null,
  // so only the reference is used after the next step.
  const platform::Ref<VEXA_CarController> oldRef(old);

  bar->Spawn(1);
  VEXA_CarController* spawned = Player();
  ASSERT_NE(spawned, old);
  ASSERT_NE(spawned, nullptr);
  // The new car is placed half a unit above the old one. No step runs between Spawn and these
  // checks, so physics has not moved it yet.
  ExpectVectorNear(spawned->transform().position(), position + Vector3{0.0f, 0.5f, 0.0f}, "position");
  const Vector3 euler = spawned->transform().eulerAngles();
  EXPECT_NEAR(euler.y, 30.0f, 1e-3f);
  EXPECT_NEAR(std::fmod(euler.x + 360.0f, 360.0f), 0.0f, 1e-3f);
  EXPECT_NEAR(std::fmod(euler.z + 360.0f, 360.0f), 0.0f, 1e-3f);
  ExpectVectorNear(spawned->Rigid()->velocity(), velocity, "velocity");
  ExpectVectorNear(spawned->Rigid()->angularVelocity(), {0.0f, 0.5f, 0.0f}, "spin");
  EXPECT_TRUE(spawned->canControl);
  ASSERT_TRUE(spawned->Engine());
  EXPECT_TRUE(spawned->Engine()->engineRunning);
  VEXA_Customizer* customizer = spawned->gameObject().GetComponentInChildren<VEXA_Customizer>(true);
  ASSERT_NE(customizer, nullptr);
  EXPECT_FALSE(customizer->autoSave);
  EXPECT_EQ(bar->SelectedIndex(), 1);
  EXPECT_EQ(ToastText(), "Sedan spawned");

  Steps(1);
  EXPECT_EQ(oldRef.get(), nullptr) << "the old car is gone at the end of the frame";
  // The host captures defaults two physics steps after a vehicle change, so these steps must come
  // before the reset below.
  Steps(4);
  // The host holds the new car's defaults.
  const auto& torque = EntryAs<VEXA_FeatureLabSlider>(host->Entries(), "engine-max-torque");
  // 100 belongs to neither template, so the 650 read after the reset can only be Sedan01's
  // captured default. Defaults left over from LabCar would give 400.
  torque.set(context, 100.0f);
  ASSERT_TRUE(host->ResetEntry(&torque));
  EXPECT_FLOAT_EQ(torque.get(context), 650.0f);
}

TEST_F(LabBarTest, ButtonsAreNamedByIndexAndAfterTheirTemplatesWhereNoNameIsGiven) {
  MakePanelWithCar();
  // The empty template in the middle gets no button but keeps its index, so the two buttons are
  // Vehicle_0 and Vehicle_2. The single name covers index 0, and index 2 shows "Sedan", made from
  // "Sedan01".
  VEXA_FeatureLabVehicleSelector* bar =
      AddBar({TemplateRef("LabCar"), TemplateRef(), TemplateRef("Sedan01")}, {"First"});
  Steps(2);
  ASSERT_EQ(bar->Buttons().size(), 2u);
  EXPECT_EQ(Get<RichText>("SelectorBar/Bg/Vehicle_0/Label")->text, "First");
  EXPECT_EQ(Get<RichText>("SelectorBar/Bg/Vehicle_2/Label")->text, "Sedan");
  EXPECT_EQ(bar->DisplayName(1), "");

  // The scene started with a car: nothing spawned, nothing highlighted.
  EXPECT_EQ(bar->SelectedIndex(), -1);
  for (const auto& button : bar->Buttons())
    ExpectNear(button->GetComponent<platform::Image>()->color, VEXA_FeatureLabUIFactory::RowBg, "before a click");

  Click("SelectorBar/Bg/Vehicle_2");
  // The selection is the template index 2, not the button's position 1 in Buttons().
  EXPECT_EQ(bar->SelectedIndex(), 2);
  ExpectNear(Get<platform::Image>("SelectorBar/Bg/Vehicle_2")->color, {1.0f, 0.478f, 0.0f, 0.25f}, "clicked");
  ExpectNear(Get<platform::Image>("SelectorBar/Bg/Vehicle_0")->color, VEXA_FeatureLabUIFactory::RowBg, "other");

  VEXA_CarController* clicked = Player();
  // -1, 3 and 99 lie outside the three templates, 3 being the first index past the end, and 1 is
  // in range but empty. Each must leave both the car and the selection alone.
  for (const int index : {-1, 1, 3, 99}) {
    bar->Spawn(index);
    EXPECT_EQ(Player(), clicked) << index;
    EXPECT_EQ(bar->SelectedIndex(), 2) << index;
  }
}

TEST_F(LabBarTest, WithoutACarTheFirstTemplateSpawnsAtTheSpawnPointWhichBecomesTheAnchor) {
  for (const bool withPoint : {true, false}) {
    FreshRuntime();
    // The constructor ran only once, before the loop, so each pass registers its template again in
    // its fresh runtime.
    RegisterCarTemplate("LabCar", 400.0f);
    MakePanel();
    ASSERT_FALSE(host->spawnAnchor);
    VEXA_FeatureLabVehicleSelector* bar = AddBar({TemplateRef("LabCar")});
    platform::GameObject* point = GameObject::Create("SpawnPoint");
    point->transform().SetPosition({10.0f, 2.0f, -4.0f});
    point->transform().SetRotation(platform::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    // The point exists in both passes and only the assignment differs, so the second pass also
    // shows that an unassigned point is ignored and no anchor is set.
    if (withPoint) bar->spawnPoint = platform::Ref<platform::Transform>(&point->transform());
    Steps(1);
    VEXA_CarController* first = Player();
    ASSERT_NE(first, nullptr) << withPoint;
    // Spawned in this frame's start, it has fallen for one physics step since.
    ExpectVectorNear(first->transform().position(), withPoint ? Vector3{10.0f, 2.5f, -4.0f} : Vector3{0.0f, 1.5f, 0.0f},
                     "first spawn", 0.01f);
    // The heading comes from the spawn point too, and is 0 without one.
    EXPECT_NEAR(first->transform().eulerAngles().y, withPoint ? 90.0f : 0.0f, 1e-3f);
    EXPECT_EQ(host->spawnAnchor.get(), withPoint ? &point->transform() : nullptr);
    EXPECT_EQ(bar->SelectedIndex(), 0);
  }
}

TEST_F(LabBarTest, WithoutAPanelThereIsNoBarAndNothingIsLoggedButSpawnWorks) {
  // Capturing starts before the car and the bar exist, so messages from their start-up count as
  // well.
  platform_test::LogCapture log;
  car = SpawnPlayer();
  VEXA_FeatureLabVehicleSelector* bar = AddBar({TemplateRef("LabCar"), TemplateRef("Sedan01")});
  // Runs past the bar's whole wait for a panel, so the checks below see the state after it has
  // given up.
  Steps(VEXA_FeatureLabVehicleSelector::kPanelWaitFrames + 5);
  EXPECT_TRUE(bar->Buttons().empty());
  EXPECT_EQ(log.Count(platform::LogKind::Warning) + log.Count(platform::LogKind::Error), 0u);
  bar->Spawn(1);
  EXPECT_NE(Player(), car);
  // A result of 0 from rfind with position 0 means the name begins with "Sedan01"; whatever
  // follows is ignored.
  EXPECT_EQ(Player()->gameObject().name().rfind("Sedan01", 0), 0u) << Player()->gameObject().name();
}

}  // namespace
}  // namespace featurelab_test
