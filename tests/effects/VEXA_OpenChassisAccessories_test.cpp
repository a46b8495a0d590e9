// The open chassis accessories' rotors and the rear leaf visual's six shapes.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/demo/VEXA_DemoOpenChassis.h"
#include "vexa/effects/VEXA_OpenChassisAccessories.h"
#include "vexa/effects/VEXA_OpenChassisRig.h"
#include "vexa/effects/VEXA_RearLeafVisual.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::GameObject;
using platform::Quaternion;
using platform::Transform;
using platform::Vector3;
using QuorvaneGames::VEXA_Engine;
using QuorvaneGames::VEXA_OpenChassisAccessories;
using QuorvaneGames::VEXA_OpenChassisRig;
using QuorvaneGames::VEXA_RearLeafVisual;

// The turn of a rotor from identity about its local Y, in degrees within [0, 360).
float TurnAboutY(const Transform& rotor) {
  const Quaternion q = rotor.localRotation();
  // Doubling atan2 gives an angle from -360 to 360 degrees. The 720 is added first because fmod
  // keeps the sign of its input: -90 becomes 630 and then 270. The reading holds only for a turn
  // purely about Y.
  float degrees = 2.0f * std::atan2(q.y, q.w) * 57.29578f;
  degrees = std::fmod(degrees + 720.0f, 360.0f);
  return degrees;
}

class AccessoriesTest : public platform_test::RuntimeTest {
 public:
  void SetUp() override {
    // The engine of a woken demo car (an engine needs its vehicle root).
    QuorvaneGames::VEXA_DemoCarOptions options;
    options.audio = false;
    options.useGravity = false;
    QuorvaneGames::VEXA_DemoOpenChassis::Register("AccessoriesTest", {}, options);
    GameObject* root = platform::Instantiate(*platform::Resources::LoadTemplate("AccessoriesTest"));
    root->SetActive(true);
    engine = root->GetComponentInChildren<VEXA_Engine>(true);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->isActiveAndEnabled());
    accessories = root->AddComponent<VEXA_OpenChassisAccessories>();
    accessories->engine = engine;
    for (const char* name : {"Fan", "Crank", "Pump", "Alternator"})
      rotors.push_back(&GameObject::Create(name, &root->transform())->transform());
    accessories->fan = rotors[0];
    accessories->crankPulley = rotors[1];
    accessories->waterPumpPulley = rotors[2];
    accessories->alternatorPulley = rotors[3];
    engine->engineRunning = true;
    // At 1000 rpm the crank turns 6000 degrees per second, which makes 60 degrees in the 0.01 s
    // steps used below. No frame runs between this write and Turn.
    engine->engineRPM = 1000.0f;
  }
  // The angles are wrapped into [0, 360), so a small backward turn reads as nearly 360 and fails a
  // check against 0.
  void ExpectTurns(float fan, float crank, float pump, float alternator) {
    EXPECT_NEAR(TurnAboutY(*rotors[0]), fan, 0.05f);
    EXPECT_NEAR(TurnAboutY(*rotors[1]), crank, 0.05f);
    EXPECT_NEAR(TurnAboutY(*rotors[2]), pump, 0.05f);
    EXPECT_NEAR(TurnAboutY(*rotors[3]), alternator, 0.05f);
  }
  VEXA_Engine* engine = nullptr;
  VEXA_OpenChassisAccessories* accessories = nullptr;
  std::vector<Transform*> rotors;
};

TEST_F(AccessoriesTest, RunningEngineTurnsEveryRotorByItsRatio) {
  accessories->Turn(0.01f);
  // Set against the crank's 60 degrees, the pump's 81.82 is a ratio of about 1.364 and the
  // alternator's 112.5 is 1.875. The fan's 54 degrees in 0.01 s is 900 rpm.
  ExpectTurns(54.0f, 60.0f, 81.82f, 112.5f);
}

TEST_F(AccessoriesTest, StoppedEnginesAndNegativeValuesTurnNothing) {
  struct Case {
    const char* what;
    std::function<void(AccessoriesTest&)> edit;
  };
  const Case cases[] = {
      {"off", [](AccessoriesTest& t) { t.engine->engineRunning = false; }},
      {"disabled", [](AccessoriesTest& t) { t.engine->SetEnabled(false); }},
      {"inactive", [](AccessoriesTest& t) {
         // The engine's object switched off, its running flag still set.
         t.engine->gameObject().SetActive(false);
         // Set again after the switch-off, so the flag is true whatever deactivation did to it.
         // The zero turn must then come from the inactive object and not from the flag.
         t.engine->engineRunning = true;
       }},
      {"negative", [](AccessoriesTest& t) {
         t.engine->engineRPM = -500.0f;
         t.accessories->fanRPM = -10.0f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.edit(*this);
    accessories->Turn(0.01f);
    ExpectTurns(0.0f, 0.0f, 0.0f, 0.0f);
  }
  // Negative ratios stop only their own pulley.
  TearDown();
  SetUp();
  // Only the two ratios change, so the fan and crank must still make their 54 and 60 degrees. A
  // negative ratio yields 0, not a backward turn.
  accessories->waterPumpRatio = -1.0f;
  accessories->alternatorRatio = -2.0f;
  accessories->Turn(0.01f);
  ExpectTurns(54.0f, 60.0f, 0.0f, 0.0f);
}

// Hangs one leaf visual on a demo car that stays inactive through SetUp. A test finishes its
// edits, then activates the car and runs one frame, because the visual checks its references when
// it starts and not when it is added.
class RearLeafTest : public platform_test::RuntimeTest {
 public:
  void SetUp() override {
    QuorvaneGames::VEXA_DemoCarOptions options;
    options.audio = false;
    options.useGravity = false;
    // The callback switches the root off in the template, so the new car does not wake yet and the
    // visual can be added and filled in first.
    QuorvaneGames::VEXA_DemoOpenChassis::Register("RearLeafTest", {}, options, {},
                                                  [](GameObject& root) { root.SetActive(false); });
    car = platform::Instantiate(*platform::Resources::LoadTemplate("RearLeafTest"));
    rig = car->GetComponent<VEXA_OpenChassisRig>();
    axle = car->transform().FindDeep("OC_RearAxle");
    eye = &GameObject::Create("Eye", car->transform().FindDeep("OC_Shackle_RR"))->transform();
    eye->SetLocalPosition({0.0f, 0.14f, 0.0f});
    GameObject* leafObject = GameObject::Create("Leaf", &car->transform());
    leafObject->transform().SetLocalPosition({0.54f, 0.3f, -1.45f});
    renderer = leafObject->AddComponent<platform::SkinnedMeshRenderer>();
    visual = car->AddComponent<VEXA_RearLeafVisual>();
    visual->rig = rig;
    visual->axle = axle;
    VEXA_RearLeafVisual::Leaf leaf;
    leaf.renderer = renderer;
    leaf.rearEye = eye;
    leaf.axlePoint = {0.54f, -0.05f, 0.0f};
    visual->leaves.push_back(leaf);
  }
  void GiveMesh(const std::vector<std::string>& shapes) {
    auto mesh = std::make_unique<platform::Mesh>();
    mesh->SetVertices({{0, 0, 0}, {0, 0, 1}, {0, 0.01f, 0}});
    mesh->SetTriangles({0, 1, 2});
    for (const std::string& name : shapes) mesh->AddBlendShapeFrame(name, 100.0f, {{0, 0.1f, 0}, {0, 0, 0}, {0, 0, 0}});
    renderer->SetSharedMesh(
        static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(std::move(mesh))));
  }
  // Takes the neutral references from where the seat and eye are now.
  void CaptureRest() {
    // Both references are stored in the leaf mesh's local space, so a car moved or turned as a
    // whole still counts as neutral.
    const Transform& mesh = renderer->transform();
    VEXA_RearLeafVisual::Leaf& leaf = visual->leaves[0];
    leaf.restCenter = mesh.InverseTransformPoint(axle->TransformPoint(leaf.axlePoint));
    leaf.restRear = mesh.InverseTransformPoint(eye->position());
  }
  float Weight(int slot) const {
    // A slot is the visual's own numbering, which shapes translates into the mesh's blend shape
    // index. The tests assert ready before they call this.
    return renderer->GetBlendShapeWeight(visual->leaves[0].shapes[static_cast<std::size_t>(slot)]);
  }
  GameObject* car = nullptr;
  VEXA_OpenChassisRig* rig = nullptr;
  Transform* axle = nullptr;
  Transform* eye = nullptr;
  platform::SkinnedMeshRenderer* renderer = nullptr;
  VEXA_RearLeafVisual* visual = nullptr;
};

const std::vector<std::string> kAllShapes{"dz", "dx", "backdy", "backdz", "rollSin", "rollCos"};

TEST_F(RearLeafTest, NeutralSeatsAndEyesGiveZeroAndAnAxleTurnGivesTheRollShapes) {
  platform_test::LogCapture log;
  GiveMesh(kAllShapes);
  car->SetActive(true);
  rt().RunFrames(1);
  ASSERT_TRUE(visual->ready);
  ASSERT_TRUE(rig->PoseValid()) << rig->ValidationError();
  // Captured after the frame that posed the rig, so the references match the posed axle and eye.
  // The update that follows must then find no offset in any slot.
  CaptureRest();
  visual->UpdateLeaves();
  for (int slot = 0; slot < 6; ++slot) EXPECT_NEAR(Weight(slot), 0.0f, 1e-3f) << slot;

  // The axle turned 10 degrees about the leaf mesh's y axis (here the root's).
  axle->SetRotation(Quaternion::AngleAxis(10.0f, renderer->transform().up()) * axle->rotation());
  visual->UpdateLeaves();
  // Slot 4 carries 100 * sin(10 degrees) = 17.36 and slot 5 carries 100 * (cos(10 degrees) - 1) =
  // -1.52, so both are 0 for an unturned axle.
  EXPECT_NEAR(Weight(4), 17.36f, 0.01f);
  EXPECT_NEAR(Weight(5), -1.52f, 0.01f);

  // A degenerate axle direction.
  axle->SetLocalScale({1e-7f, 1.0f, 1.0f});
  visual->UpdateLeaves();
  EXPECT_NEAR(Weight(4), 0.0f, 1e-6f);
  // Without a usable direction the sine and cosine both count as 0, which gives 100 * 0 = 0 and
  // 100 * (0 - 1) = -100 instead of NaN.
  EXPECT_NEAR(Weight(5), -100.0f, 1e-4f);
  EXPECT_FALSE(log.Contains("Rear leaf visual: "));
}

TEST_F(RearLeafTest, InvalidRigPoseKeepsTheWeightsQuietly) {
  platform_test::LogCapture log;
  GiveMesh(kAllShapes);
  car->SetActive(true);
  rt().RunFrames(1);
  ASSERT_TRUE(visual->ready);
  // A marker value: an update that wrote this slot would replace it, so finding exactly 42 later
  // shows that the weight was left alone.
  renderer->SetBlendShapeWeight(visual->leaves[0].shapes[0], 42.0f);
  platform::DestroyImmediate(&car->transform().FindDeep("OC_PropSlip")->gameObject());
  rt().RunFrames(1);
  EXPECT_FALSE(rig->PoseValid());
  EXPECT_EQ(Weight(0), 42.0f);
  // Unlike a failed start check, an invalid rig pose neither disables the visual nor logs its
  // error.
  EXPECT_TRUE(visual->enabled());
  EXPECT_FALSE(log.Contains("Rear leaf visual: "));
}

TEST_F(RearLeafTest, StartChecks) {
  struct Case {
    const char* what;
    std::function<void(RearLeafTest&)> edit;
    std::string message;
  };
  const Case cases[] = {
      {"missing shape", [](RearLeafTest& t) { t.GiveMesh({"dz", "dx", "backdy", "backdz", "rollSin"}); },
       "Use a calibrated leaf mesh containing rollCos."},
      {"no axle",
       [](RearLeafTest& t) {
         t.GiveMesh(kAllShapes);
         t.visual->axle = nullptr;
       },
       "Assign the mechanical rig, axle and calibrated leaves."},
      {"no mesh", [](RearLeafTest&) {}, "A calibrated leaf or rear eye is missing."},
      {"no eye",
       [](RearLeafTest& t) {
         t.GiveMesh(kAllShapes);
         t.visual->leaves[0].rearEye = nullptr;
       },
       "A calibrated leaf or rear eye is missing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A capture per case keeps an earlier message from satisfying a later check, which matters
    // because the last two cases expect the same text.
    platform_test::LogCapture log;
    TearDown();
    SetUp();
    c.edit(*this);
    car->SetActive(true);
    rt().RunFrames(1);
    EXPECT_FALSE(visual->ready);
    EXPECT_FALSE(visual->enabled());
    EXPECT_TRUE(log.Contains(platform::LogKind::Error, "Rear leaf visual: " + c.message));
  }
}

}  // namespace
