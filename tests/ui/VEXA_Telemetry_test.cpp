// The telemetry overlay's labels, read from the shared test vehicle without
// running its steps (the test sets the fields the overlay reads).
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/ui/VEXA_Telemetry.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;

// The fixture builds in a fixed order: the vehicle type is registered before it is spawned, the
// car becomes the active player vehicle, and the overlay exists before the first label because
// Label() parents each text to it. Both pointers are set in the constructor body, so Label() and
// Wheels() cannot be used earlier.
class TelemetryTest : public platform_test::RuntimeTest {
 protected:
  TelemetryTest() {
    vehicle_test::RegisterTestVehicle();
    car = vehicle_test::SpawnTestVehicle();
    VEXA_SceneManager::Instance()->activePlayerVehicle = car;
    overlay = GameObject::Create("Telemetry")->AddComponent<VEXA_Telemetry>();
    overlay->ABS = Label("ABS");
    overlay->ESP = Label("ESP");
    overlay->TCS = Label("TCS");
    overlay->gear = Label("Gear");
    overlay->physicalSpeed = Label("Speed");
    overlay->engineRPM = Label("RPM");
    overlay->controllable = Label("Controllable");
    overlay->throttle_P = Label("Throttle P");
    overlay->steer_V = Label("Steer V");
    // Six rows are more than the overlay fills, which lets a test see that the rows past the
    // fourth stay untouched.
    overlay->wheelInfos.resize(6);
    for (VEXA_Telemetry::WheelInfo& row : overlay->wheelInfos) {
      row.wheelName = Label("Name");
      row.RPM_Wheel = Label("Wheel RPM");
      row.Sideways_Wheel = Label("Sideways");
      row.GroundHit_Wheel = Label("Ground");
    }
  }
  platform::Text* Label(const char* name) {
    return GameObject::Create(name, &overlay->transform())->AddComponent<platform::Text>();
  }
  std::vector<platform::Ref<VEXA_WheelCollider>> Wheels() { return car->AllWheelColliders(); }

  VEXA_CarController* car;
  VEXA_Telemetry* overlay;
};

// The flags are written straight into the module and no simulation step runs before Update(), so
// the labels reflect exactly these values. ESP stays false to show that each label follows its own
// flag.
TEST_F(TelemetryTest, AssistsReadTheStabilityModuleOrNotEquipped) {
  VEXA_Stability* stability = car->Stability().get();
  ASSERT_NE(stability, nullptr);
  stability->ABSEngaged = true;
  stability->ESPEngaged = false;
  stability->TCSEngaged = true;
  overlay->Update();
  EXPECT_EQ(overlay->ABS->text, "ABS: Engaged");
  EXPECT_EQ(overlay->ESP->text, "ESP: Not Engaged");
  EXPECT_EQ(overlay->TCS->text, "TCS: Engaged");
  // Immediate destruction makes the module missing for the very next Update(), which must then
  // tell "not equipped" apart from "not engaged".
  platform::DestroyImmediate(stability);
  overlay->Update();
  EXPECT_EQ(overlay->ABS->text, "ABS: Not Equipped");
  EXPECT_EQ(overlay->ESP->text, "ESP: Not Equipped");
  EXPECT_EQ(overlay->TCS->text, "TCS: Not Equipped");
}

TEST_F(TelemetryTest, GearSpeedAndInputs) {
  struct Row {
    int direction;
    bool neutral;
    int gear;
    float speed, throttle, steer;
    const char *gearText, *speedText, *throttleText, *steerText;
  };
  const Row rows[] = {
      {-1, false, 0, -12.4f, 0.0f, -0.333f, "Gear: R", "Speed: -12", "Player Throttle: 0.00", "Vehicle Steer: -0.33"},
      {1, true, 2, 0.2f, 1.0f, 0.0f, "Gear: N", "Speed: 0", "Player Throttle: 1.00", "Vehicle Steer: 0.00"},
      {1, false, 2, 87.5f, 1.0f, 1.0f, "Gear: 3", "Speed: 88", "Player Throttle: 1.00", "Vehicle Steer: 1.00"},
      {-1, true, 2, -3.0f, 0.5f, 0.005f, "Gear: R", "Speed: -3", "Player Throttle: 0.50", "Vehicle Steer: 0.01"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.gearText);
    car->direction = row.direction;
    car->NGearNow = row.neutral;
    car->currentGear = row.gear;
    car->speed = row.speed;
    car->throttleInput_P = row.throttle;
    car->steerInput_V = row.steer;
    overlay->Update();
    EXPECT_EQ(overlay->gear->text, row.gearText);
    EXPECT_EQ(overlay->physicalSpeed->text, row.speedText);
    EXPECT_EQ(overlay->throttle_P->text, row.throttleText);
    EXPECT_EQ(overlay->steer_V->text, row.steerText);
  }
  EXPECT_EQ(overlay->controllable->text, "Controllable: True");
  car->SetCanControl(false);
  overlay->Update();
  EXPECT_EQ(overlay->controllable->text, "Controllable: False");
}

TEST_F(TelemetryTest, WheelRowsFollowTheWheelCountUpToFour) {
  // A copy of the original four wheels is kept, because the loop below replaces the car's own
  // list.
  const std::vector<platform::Ref<VEXA_WheelCollider>> four = Wheels();
  ASSERT_EQ(four.size(), 4u);
  struct Row {
    std::vector<platform::Ref<VEXA_WheelCollider>> wheels;
    std::size_t filled;
  };
  // The second list repeats two wheels to reach six; four rows are filled and the fifth and sixth
  // stay blank.
  const Row rows[] = {{{four[0], four[1]}, 2}, {{four[0], four[1], four[2], four[3], four[0], four[1]}, 4}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.wheels.size());
    // Blanking the names first proves that this Update() wrote them. Both cases start with the
    // same two wheels, so old text would otherwise pass.
    for (VEXA_Telemetry::WheelInfo& info : overlay->wheelInfos) info.wheelName->text.clear();
    car->SetAllWheelColliders(row.wheels);
    overlay->Update();
    for (std::size_t i = 0; i < overlay->wheelInfos.size(); ++i) {
      const std::string& name = overlay->wheelInfos[i].wheelName->text;
      if (i < row.filled)
        EXPECT_EQ(name, "Name: " + row.wheels[i]->gameObject().name()) << i;
      else
        EXPECT_EQ(name, "") << i;
    }
  }
  // A search limited to position 0 is a prefix check; the slip value itself is left open.
  EXPECT_EQ(overlay->wheelInfos[0].Sideways_Wheel->text.rfind("Slip_Sd: ", 0), 0u);
}

// The rows form a sequence and must keep their order: the last one expects the text that the row
// before it left behind. The contact record and the grounded flag are set by hand, with no physics
// step between them and Update() to overwrite them.
TEST_F(TelemetryTest, TheGroundLabelNamesTheGroundOnlyWhileTheWheelTouchesIt) {
  VEXA_WheelCollider* wheel = Wheels()[0].get();
  GameObject* road = GameObject::Create("Road");
  auto* ground = road->AddComponent<platform::BoxCollider>();
  platform::Text* label = overlay->wheelInfos[0].GroundHit_Wheel.get();
  struct Row {
    platform::Collider* collider;
    bool grounded;
    const char* text;
  };
  const Row rows[] = {
      {ground, true, "Hit: Road"},
      {ground, false, "Hit: "},    // in the air: the last ground, no name
      {ground, true, "Hit: Road"},
      {nullptr, true, "Hit: Road"},  // no collider in the record: the label keeps its text
  };
  for (const Row& row : rows) {
    wheel->wheelHit.collider_ = platform::Ref<platform::Collider>(row.collider);
    wheel->isGrounded = row.grounded;
    overlay->Update();
    EXPECT_EQ(label->text, row.text);
  }
}

// SetNumber() may skip its work when the value, prefix and format are the same and the label still
// holds the text it wrote. Allocation counts reveal the skip, since the resulting text would look
// the same either way.
TEST_F(TelemetryTest, ANumberIsWrittenOnlyWhenItOrItsLabelChanged) {
  platform::Text* label = overlay->engineRPM.get();
  // A value too long for a string's inline room: formatting it allocates.
  const float big = 1e20f;
  overlay->SetNumber(label, "Force: ", big, "F0");
  EXPECT_EQ(label->text, "Force: 100000000000000000000");
  platform::AllocationScope scope;
  overlay->SetNumber(label, "Force: ", big, "F0");
  EXPECT_EQ(scope.count(), 0u) << "an unchanged value is not formatted again";
  // Someone else wrote the label: it is written again.
  label->text = "RPM: ?";
  overlay->SetNumber(label, "Force: ", big, "F0");
  EXPECT_EQ(label->text, "Force: 100000000000000000000");
  // Not-a-number equals itself; another format or prefix writes.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  overlay->SetNumber(label, "RPM: ", nan, "F0");
  EXPECT_EQ(label->text, "RPM: NaN");
  // The count restarts here because the writes since the scope began were allowed to allocate.
  scope.Restart();
  // By floating-point rules NaN differs from itself, so a plain comparison would format it again
  // on each call.
  overlay->SetNumber(label, "RPM: ", nan, "F0");
  EXPECT_EQ(scope.count(), 0u);
  overlay->SetNumber(label, "RPM: ", 2.5f, "F");
  EXPECT_EQ(label->text, "RPM: 2.50");
  // A null label must be accepted; the check is simply that the call returns.
  overlay->SetNumber(nullptr, "RPM: ", 1.0f, "F0");
}

TEST_F(TelemetryTest, AFrameAllocatesNothingOnceTheLabelsWereWritten) {
  // Every field changes with i, so the measured frames really have new text to write and cannot
  // pass by skipping.
  auto drive = [&](int i) {
    car->engineRPM = 1000.0f + 37.0f * static_cast<float>(i);
    car->speed = 0.5f * static_cast<float>(i);
    car->throttleInput_P = static_cast<float>(i % 2);
    car->steerInput_V = -0.01f * static_cast<float>(i);
    car->direction = i % 3 == 0 ? -1 : 1;
  };
  // Three warm-up frames cover both directions and both throttle values, giving the label strings
  // their room before counting starts.
  for (int i = 0; i < 3; ++i) {
    drive(i);
    overlay->Update();
  }
  platform::AllocationScope scope;
  for (int i = 3; i < 33; ++i) {
    drive(i);
    overlay->Update();
  }
  EXPECT_EQ(scope.count(), 0u);
  // The last frame has i = 32, so 1000 + 37 * 32 = 2184. This shows that the labels were still
  // being updated while nothing was allocated.
  EXPECT_EQ(overlay->engineRPM->text, "Engine RPM: 2184");
}

}  // namespace
